#include "app/options.h"

#include <algorithm>
#include <string_view>

#include "app/cmdline.h"

namespace app {
namespace {

// Every "--" option, described once: the parsing below and the option a
// typo meant both read this. `value` is what its value is (empty: it takes
// none); where it goes: `flag` is set when it is given (with or without a
// value), `text` or `given` take the value.
struct KnownOption {
  const char* name;
  const char* value;
  bool LinuxOptions::*flag = nullptr;
  std::string LinuxOptions::*text = nullptr;
  std::optional<std::string> LinuxOptions::*given = nullptr;
  bool valueOptional = false;  // --zip and --zip=ARCHIVE
  // A count (`value` "N"): the numbers it takes, both ends included.
  int32_t least = 0;
  int32_t most = 0;
};
using O = LinuxOptions;
const KnownOption kKnownOptions[] = {
    {.name = "help", .value = "", .flag = &O::help},
    {.name = "version", .value = "", .flag = &O::version},
    {.name = "quiet", .value = "", .flag = &O::quiet},
    {.name = "strict", .value = "", .flag = &O::strict},
    {.name = "verbose", .value = "", .flag = &O::verbose},
    {.name = "charset", .value = "cp437|utf-8", .flag = &O::charsetGiven, .text = &O::charset},
    {.name = "newline", .value = "crlf|lf", .text = &O::newline},
    {.name = "format", .value = "text|html|json|atom", .text = &O::format},
    {.name = "feed-entries", .value = "N", .given = &O::feedEntries, .least = 1, .most = 100000},
    {.name = "base-url", .value = "URL", .given = &O::baseUrl},
    {.name = "title", .value = "TEXT", .given = &O::title},
    {.name = "threads", .value = "N", .given = &O::threads, .least = 0, .most = 1024},
    {.name = "files-bbs", .value = "PATH", .given = &O::filesBbs},
    {.name = "zip", .value = "ARCHIVE", .flag = &O::zip, .text = &O::zipArchive, .valueOptional = true},
};

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Edits from one name to the other: a letter put in, left out, changed, or
// two neighbours swapped ("strcit" is one from "strict").
size_t editsBetween(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t changed = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The option a typed name most likely meant: the fewest edits away (a
// beginning of three letters or more counts as one), within one edit for
// a name of four letters or fewer and two for a longer one. Null: none.
const KnownOption* nearestOption(const std::string& typedName) {
  if (typedName.empty()) return nullptr;
  const size_t most = typedName.size() <= 4 ? 1 : 2;
  const KnownOption* best = nullptr;
  size_t bestEdits = most + 1;
  for (const KnownOption& o : kKnownOptions) {
    const std::string name = o.name;
    size_t edits = editsBetween(typedName, name);
    if (typedName.size() >= 3 && name.compare(0, typedName.size(), typedName) == 0) edits = std::min<size_t>(edits, 1);
    if (edits < bestEdits) {
      best = &o;
      bestEdits = edits;
    }
  }
  return best;
}

// Takes `arg` into `options` when it is option `o`: "--name" for an option
// that takes no value (or may go without one), "--name=value" for one that
// takes a value. False: `arg` is not this option.
bool takeOption(const KnownOption& o, std::string_view arg, LinuxOptions& options) {
  const std::string_view name = o.name;
  if (arg.substr(0, 2) != "--" || arg.substr(2, name.size()) != name) return false;
  const std::string_view after = arg.substr(2 + name.size());
  const bool takesValue = *o.value != '\0';
  if (after.empty() && (!takesValue || o.valueOptional)) {
    if (o.flag) options.*o.flag = true;
    if (o.text) (options.*o.text).clear();
    return true;
  }
  if (!takesValue || after.empty() || after[0] != '=') return false;
  const std::string value(after.substr(1));
  if (o.flag) options.*o.flag = true;
  if (o.text) options.*o.text = value;
  if (o.given) options.*o.given = value;
  return true;
}

}  // namespace

void splitLinuxOptions(int argc, char** argv, LinuxOptions& options, std::vector<char*>& rest) {
  rest.clear();
  if (argc > 0) rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // -v and -h are no toggles: the short options, upper-cased or not.
    if (arg == "-v" || arg == "-V") {
      options.verbose = true;
      continue;
    }
    if (arg == "-h" || arg == "-H") {
      options.help = true;
      continue;
    }
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      rest.push_back(argv[i]);
      continue;
    }
    bool known = false;
    for (const KnownOption& o : kKnownOptions) {
      if (takeOption(o, arg, options)) {
        known = true;
        break;
      }
    }
    if (!known) options.unknown.emplace_back(arg);
  }
  rest.push_back(nullptr);
}

bool readCount(const std::string& option, const std::string& text, int32_t& n, std::string& range) {
  for (const KnownOption& o : kKnownOptions) {
    if (option != o.name || std::string_view(o.value) != "N") continue;
    range = "a number from " + std::to_string(o.least) + " to " + std::to_string(o.most);
    // Six digits at the most: more, even leading zeros, are refused.
    long v = 0;
    if (text.size() > 6 || !wholeNumber(text, false, v) || v < o.least || v > o.most) return false;
    n = static_cast<int32_t>(v);
    return true;
  }
  range.clear();
  return false;
}

std::string unknownOptionMessage(const std::string& typed) {
  const std::string said = "unknown option \"" + typed + "\"";
  std::string_view body(typed);
  if (body.substr(0, 2) == "--") body.remove_prefix(2);
  const size_t equals = body.find('=');
  const KnownOption* meant = nearestOption(lowerAscii(body.substr(0, equals)));
  if (!meant) return said + " (quillory --help lists the options)";
  // The value typed goes with the option meant; one that needs a value and
  // got none is shown with what it takes.
  std::string suggestion = std::string("--") + meant->name;
  const std::string value = equals == std::string_view::npos ? std::string() : std::string(body.substr(equals + 1));
  const bool takesValue = *meant->value != '\0';
  if (takesValue && !value.empty()) {
    suggestion += "=" + value;
  } else if (takesValue && !meant->valueOptional) {
    suggestion += std::string("=") + meant->value;
  }
  return said + "; did you mean " + suggestion + "?";
}

}  // namespace app
