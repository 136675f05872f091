#include "app/options.h"

#include <algorithm>
#include <string_view>

namespace app {
namespace {

// Every "--" option, for the one a typo meant (keep it beside the parsing
// below): its name and what its value is (empty: it takes none).
struct KnownOption {
  const char* name;
  const char* value;
  bool valueOptional = false;  // --zip and --zip=ARCHIVE
};
constexpr KnownOption kKnownOptions[] = {
    {"help", ""},
    {"version", ""},
    {"quiet", ""},
    {"strict", ""},
    {"verbose", ""},
    {"charset", "cp437|utf-8"},
    {"newline", "crlf|lf"},
    {"format", "text|html|json|atom"},
    {"feed-entries", "N"},
    {"base-url", "URL"},
    {"threads", "N"},
    {"zip", "ARCHIVE", true},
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

// "--name=value": true and the value when `arg` is that option.
bool valueOption(std::string_view arg, std::string_view name, std::string& value) {
  if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=') return false;
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

bool valueOption(std::string_view arg, std::string_view name, std::optional<std::string>& value) {
  std::string given;
  if (!valueOption(arg, name, given)) return false;
  value = std::move(given);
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
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--zip") {
      options.zip = true;
      options.zipArchive.clear();
    } else if (valueOption(arg, "--zip", options.zipArchive)) {
      options.zip = true;
    } else if (valueOption(arg, "--charset", options.charset)) {
      options.charsetGiven = true;
    } else if (valueOption(arg, "--newline", options.newline) ||
               valueOption(arg, "--format", options.format) ||
               valueOption(arg, "--feed-entries", options.feedEntries) ||
               valueOption(arg, "--base-url", options.baseUrl) || valueOption(arg, "--threads", options.threads)) {
    } else {
      options.unknown.emplace_back(arg);
    }
  }
  rest.push_back(nullptr);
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
