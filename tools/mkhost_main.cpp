// quillory-mkhost: builds a host from a description, or generates a large
// one. See tools/README.md.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/filesbbswriter.h"
#include "tools/hostbuilder.h"
#include "tools/hostdescription.h"
#include "tools/hostgenerator.h"

namespace {

// Turns command-line parameters into one of two jobs: reading a host description and writing it,
// or generating a host of a given size. Either result can be written as a host or as a tree of
// FILES.BBS directories. main first strips --files-bbs into two globals, then looks for --help and
// --generate, and only then hands the rest to runGenerator or to its own short parse. The globals
// must therefore be set before runGenerator starts, as it reads them to pick its writer.
// Diagnostics go to stderr and the closing summary to stdout.
const char kUsage[] =
    "Usage: quillory-mkhost [--quiet] [--files-bbs[=LAYOUT]] DESCRIPTION.txt OUTDIR\n"
    "       quillory-mkhost --generate [--quiet] [--files-bbs[=LAYOUT]] [options] OUTDIR\n"
    "Options may come in any order.\n"
    "  --files-bbs[=LAYOUT] write a tree of FILES.BBS directories (and AREAS.TXT)\n"
    "                       instead of a host; LAYOUT: words joined by commas of\n"
    "                       counters listers bar plus blank headings lowercase\n"
    "                       utf8 lf crlf noend (plain: none; default: bar, CR LF)\n"
    "Generator options:\n"
    "  --areas N            number of areas (10)\n"
    "  --files N            files per area (100)\n"
    "  --edf-share F        share of files with an extended description, 0..1 (0.33)\n"
    "  --edf-lines A-B      lines per extended description (3-15)\n"
    "  --seed N             seed; the same seed gives the same host (1)\n"
    "  --nodes N            node count (1)\n"
    "  --dos X:\\DIR         stored paths on drive X: = OUTDIR, home DIR (C:\\BBS)\n"
    "  --linux-paths        stored paths are absolute Linux paths\n"
    "  --lowercase          on-disk names in lower case\n"
    "  --placeholders       create the file directories with sparse files\n"
    "  --date-order newest|oldest|input   order of the date chains (newest)\n"
    "  --edf-plain          store descriptions without compression\n"
    "Exit codes: 0 written, 1 description errors, 2 usage or write failure.\n";

// Returns the usage exit code, so callers can write "return usage(...)". A null reason prints only
// the usage text.
int usage(const char* why) {
  if (why) std::fprintf(stderr, "quillory-mkhost: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Accepts a whole decimal number within lo..hi, both included. out is written only on success.
bool toInt(const char* s, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  // An empty string leaves end at its terminator just as a full parse does, so it needs its own
  // test. "12x" stops at the x and fails through *end.
  if (!*s || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The output directory as the summary names it: absolute, no trailing "/".
std::string shownOutDir(const std::string& dir) {
  // The error_code overload reports failure instead of throwing; the name is then shown as it was
  // given. A parameter such as "out/" keeps its slash through normalisation, so it is trimmed
  // afterwards, while the root "/" stays because the loop stops at one character.
  std::error_code ec;
  std::string outDir = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (ec) outDir = dir;
  while (outDir.size() > 1 && outDir.back() == '/') outDir.pop_back();
  return outDir;
}

void printSummary(const tools::HostOptions& o, const std::string& dir, const tools::HostStats& s) {
  const std::string outDir = shownOutDir(dir);
  std::printf("Wrote %d areas, %lld files, %lld description records into %s\n", s.areas,
              static_cast<long long>(s.files), static_cast<long long>(s.edfRecords), outDir.c_str());
  // Only DOS-style paths need a drive mapping to be found again, so hosts with Linux paths get no
  // second line.
  if (o.pathStyle == tools::PathStyle::Dos)
    std::printf("Read it with: QUILLORY_DRIVES=\"%c=%s\" VUZIZ='%s'\n", o.drive, outDir.c_str(),
                tools::dosHomePath(o).c_str());
}

// --files-bbs[=LAYOUT] taken out of the parameters; false on a bad layout.
bool takeFilesBbs(std::vector<char*>& args, bool& tree, tools::FilesBbsLayout& layout, std::string& error) {
  // Every parameter that is not --files-bbs is kept in its order, the program name included. args
  // is replaced only after all layouts have parsed, so a failure leaves it as it was.
  std::vector<char*> rest;
  for (char* a : args) {
    const std::string s = a;
    if (s == "--files-bbs" || s.rfind("--files-bbs=", 0) == 0) {
      tree = true;
      // "--files-bbs=" is 12 characters long, so "--files-bbs=bar,lf" passes "bar,lf". Both the
      // bare option and one with nothing after "=" pass an empty layout.
      if (!tools::parseFilesBbsLayout(s.size() > 12 ? s.substr(12) : std::string(), layout, error)) return false;
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

// Set by main through takeFilesBbs before either mode runs; runGenerator takes no parameter for
// them.
bool filesBbsTree = false;
tools::FilesBbsLayout filesBbsLayout;

void printTreeSummary(const std::string& dir, const tools::HostStats& s) {
  const std::string outDir = shownOutDir(dir);
  std::printf("Wrote %d FILES.BBS areas, %lld files into %s\n", s.areas, static_cast<long long>(s.files), outDir.c_str());
  std::printf("Read it with: quillory --files-bbs='%s/AREAS.TXT'\n", outDir.c_str());
}

// The parameters but --generate, which may stand anywhere among them.
int runGenerator(int argc, char** argv) {
  tools::GeneratorOptions g;
  std::string outDir;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Taking a value advances i, so the loop does not read it again as an option or as the output
    // directory. It yields null when the option is the last parameter.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n = 0;
    const char* v = nullptr;
    if (a == "--areas") {
      if (!(v = value()) || !toInt(v, 0, 100000, n)) return usage("--areas needs a number 0..100000");
      g.areas = static_cast<int>(n);
    } else if (a == "--files") {
      if (!(v = value()) || !toInt(v, 0, 10000000, n)) return usage("--files needs a number 0..10000000");
      g.filesPerArea = static_cast<int>(n);
    } else if (a == "--edf-share") {
      char* end = nullptr;
      if (!(v = value())) return usage("--edf-share needs a number");
      g.edfShare = std::strtod(v, &end);
      if (*end || g.edfShare < 0 || g.edfShare > 1) return usage("--edf-share needs a number 0..1");
    } else if (a == "--edf-lines") {
      int lo = 0, hi = 0;
      // Both numbers must be read: "3-15" gives lo 3 and hi 15, while "5" converts only one and is
      // refused.
      if (!(v = value()) || std::sscanf(v, "%d-%d", &lo, &hi) != 2 || lo < 1 || hi < lo || hi > 400)
        return usage("--edf-lines needs A-B with 1 <= A <= B <= 400");
      g.edfLinesMin = lo;
      g.edfLinesMax = hi;
    } else if (a == "--seed") {
      if (!(v = value()) || !toInt(v, 0, 0x7FFFFFFFFFFFFFFFLL, n)) return usage("--seed needs a number");
      g.seed = static_cast<uint64_t>(n);
    } else if (a == "--nodes") {
      if (!(v = value()) || !toInt(v, 1, 32767, n)) return usage("--nodes needs a number 1..32767");
      g.host.nodeCount = static_cast<int16_t>(n);
    } else if (a == "--dos") {
      // The length test comes first so that v[1] is a real character. "c:\BBS" becomes drive C
      // with home "BBS", and "C:\" leaves an empty home, the top of the output directory.
      if (!(v = value()) || std::strlen(v) < 2 || v[1] != ':') return usage("--dos needs a path such as C:\\BBS");
      g.host.pathStyle = tools::PathStyle::Dos;
      g.host.drive = static_cast<char>(v[0] >= 'a' && v[0] <= 'z' ? v[0] - 'a' + 'A' : v[0]);
      g.host.homeDir = v + 2;
      while (!g.host.homeDir.empty() && (g.host.homeDir[0] == '\\' || g.host.homeDir[0] == '/'))
        g.host.homeDir.erase(0, 1);
    } else if (a == "--linux-paths") {
      // This and --dos set the same fields, so the later of the two on the command line wins.
      g.host.pathStyle = tools::PathStyle::Linux;
      g.host.homeDir = "";
    } else if (a == "--lowercase") {
      g.host.lowerCaseOnDisk = true;
    } else if (a == "--placeholders") {
      g.host.placeholders = true;
    } else if (a == "--edf-plain") {
      g.host.edfStyle = tools::EdfStyle::Plain;
    } else if (a == "--date-order") {
      v = value();
      // A missing value becomes an empty string, which matches no order and ends in the usage
      // message.
      std::string o = v ? v : "";
      if (o == "newest") g.host.dateOrder = tools::DateOrder::NewestFirst;
      else if (o == "oldest") g.host.dateOrder = tools::DateOrder::OldestFirst;
      else if (o == "input") g.host.dateOrder = tools::DateOrder::Input;
      else return usage("--date-order is newest, oldest or input");
    } else if (a == "--quiet") {
      quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else if (outDir.empty()) {
      outDir = a;
    } else {
      return usage("only one output directory");
    }
  }
  if (outDir.empty()) return usage("no output directory");
  std::string error;
  tools::HostStats stats;
  if (filesBbsTree) {
    // One area at a time, as a host is generated.
    tools::FilesBbsTreeWriter w;
    bool ok = tools::beginFilesBbsTree(w, filesBbsLayout, outDir);
    // Each area is generated, written and dropped before the next, so memory does not grow with
    // the number of areas. The first failure ends the loop, and the tree is finished only when
    // every area was written.
    for (int i = 0; ok && i < g.areas; ++i) ok = tools::writeFilesBbsArea(w, tools::generateArea(g, i));
    if (!(ok && tools::finishFilesBbsTree(w))) {
      std::fprintf(stderr, "quillory-mkhost: %s\n", w.error.c_str());
      return 2;
    }
    if (!quiet) printTreeSummary(outDir, w.stats);
    return 0;
  }
  if (!tools::generateHost(g, outDir, error, &stats)) {
    std::fprintf(stderr, "quillory-mkhost: %s\n", error.c_str());
    return 2;
  }
  if (!quiet) printSummary(g.host, outDir, stats);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --generate count wherever they stand: options in any order.
  std::vector<char*> all(argv, argv + argc);
  std::string layoutError;
  // This runs before the search for --help, so a bad layout is reported even when --help is also
  // given.
  if (!takeFilesBbs(all, filesBbsTree, filesBbsLayout, layoutError)) return usage(layoutError.c_str());
  argc = static_cast<int>(all.size());
  // argv now points into all, which must stay alive and unresized for the rest of main.
  argv = all.data();
  // The program name is kept at index 0 because runGenerator starts reading at 1.
  std::vector<char*> rest{argv[0]};
  bool generate = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--generate") == 0) {
      generate = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (generate) return runGenerator(static_cast<int>(rest.size()), rest.data());

  // Without --generate, --quiet is the only option left to accept here. A lone "-" counts as a
  // plain parameter.
  std::vector<std::string> args;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0)
      quiet = true;
    else if (argv[i][0] == '-' && argv[i][1] != '\0')
      return usage((std::string("unknown option ") + argv[i]).c_str());
    else
      args.push_back(argv[i]);
  }
  if (args.size() != 2) return usage(nullptr);

  tools::DescriptionResult d = tools::readHostDescription(args[0]);
  // Warnings do not stop the build. Errors are all printed before the exit with 1, so nothing is
  // written from a faulty description; a description that cannot be read ends the same way.
  for (const auto& w : d.warnings) std::fprintf(stderr, "%s: warning: %s\n", args[0].c_str(), w.c_str());
  for (const auto& e : d.errors) std::fprintf(stderr, "%s: %s\n", args[0].c_str(), e.c_str());
  if (!d.ok()) return 1;

  std::string error;
  tools::HostStats stats;
  // Both writers take the same parsed host, but the tree writer also gets the layout. A failure in
  // either exits with 2, which sets it apart from description errors.
  if (filesBbsTree) {
    if (!tools::writeFilesBbsTree(d.host, filesBbsLayout, args[1], error, &stats)) {
      std::fprintf(stderr, "quillory-mkhost: %s\n", error.c_str());
      return 2;
    }
    if (!quiet) printTreeSummary(args[1], stats);
    return 0;
  }
  if (!tools::writeHost(d.host, args[1], error, &stats)) {
    std::fprintf(stderr, "quillory-mkhost: %s\n", error.c_str());
    return 2;
  }
  if (!quiet) printSummary(d.host.options, args[1], stats);
  return 0;
}
