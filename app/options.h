// The program's Linux options: parameters that begin with "--". They are
// taken out of the command line before anything else looks at it (so they
// are never upper-cased, never taken as area names, and never make a run
// interactive) and act on how the program runs, not on the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct LinuxOptions {
  bool help = false;       // --help, -h
  bool version = false;    // --version
  bool quiet = false;      // --quiet: no warnings
  bool strict = false;     // --strict: every warning is an error (exit 65)
  bool verbose = false;    // --verbose, -v: a summary of the run on standard error
  std::string charset = "cp437";  // --charset=cp437|utf-8
  bool charsetGiven = false;      // --charset= was given (its default is no choice)
  std::string newline = "crlf";   // --newline=crlf|lf
  std::string format = "text";    // --format=text|html|json
  bool zip = false;               // --zip[=ARCHIVE]: the download archive
  std::string zipArchive;         // ARCHIVE; empty: beside the output, .ZIP
  // Given or not: an empty value given is a usage error.
  std::optional<std::string> feedEntries;  // --feed-entries=N: the Atom feed's most entries
  std::optional<std::string> baseUrl;      // --base-url=URL: the HTML page the feed links to
  std::optional<std::string> title;        // --title=TEXT: the board's name on the pages and the feed
  std::optional<std::string> threads;      // --threads=N: the most helper threads (0: none)
  std::optional<std::string> filesBbs;     // --files-bbs=PATH: a tree of FILES.BBS directories instead of the host
  std::vector<std::string> unknown;  // "--" parameters not recognised, as typed
};

// Splits argv: the "--" options (and -v, short for --verbose, -h for
// --help) into `options`, every other parameter (argv[0] first) into
// `rest`, in order.
void splitLinuxOptions(int argc, char** argv, LinuxOptions& options, std::vector<char*>& rest);

// The value of a count option ("feed-entries", "threads", or the variable
// of the environment that stands for one): a whole number of six digits at
// the most in the option's range. False when it is none; `range` says what
// the option takes ("a number from 0 to 1024").
bool readCount(const std::string& option, const std::string& text, int32_t& n, std::string& range);

// The usage error of a "--" parameter that is no option, as typed, with
// the option nearest to it when one is near enough to be the one meant:
// unknown option "--fromat=html"; did you mean --format=html?
std::string unknownOptionMessage(const std::string& typed);

}  // namespace app
