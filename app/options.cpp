/*
 * Splits the command line in one pass: "--" options land in a LinuxOptions, the other parameters
 * keep their order in a second list. Values are stored as typed, unchecked, and a repeated option
 * overwrites its earlier value.
 */
#include "app/options.h"

#include <string_view>

namespace app {
namespace {

// "--name=value": true and the value when `arg` is that option.
bool valueOption(std::string_view arg, std::string_view name, std::string& value) {
  // The length test comes first so that arg[name.size()] is in range; requiring "=" there keeps
  // "--zipper=x" from matching "--zip".
  if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=') return false;
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

}  // namespace

void splitLinuxOptions(int argc, char** argv, LinuxOptions& options, std::vector<char*>& rest) {
  rest.clear();
  if (argc > 0) rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // -v is no toggle: the one short option, upper-cased or not.
    if (arg == "-v" || arg == "-V") {
      options.verbose = true;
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
      // A later bare --zip drops an archive named earlier: "--zip=A --zip" leaves the name empty.
      options.zipArchive.clear();
    } else if (valueOption(arg, "--zip", options.zipArchive)) {
      options.zip = true;
    } else if (valueOption(arg, "--charset", options.charset) || valueOption(arg, "--newline", options.newline) ||
               valueOption(arg, "--format", options.format) ||
               valueOption(arg, "--feed-entries", options.feedEntries) ||
               valueOption(arg, "--base-url", options.baseUrl)) {
    } else {
      options.unknown.emplace_back(arg);
    }
  }
  // The null ends the list as it does in argv, so the parameter count is rest.size() - 1.
  rest.push_back(nullptr);
}

}  // namespace app
