// The command line: "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]".
//
// Every parameter is upper-cased (a..z only) before it is looked at; what
// it changes is applied on top of the file set loaded at start. Parameters
// are applied on the first pass only; the settings are finished on every
// pass.
#pragma once

#include <string>

namespace app {

struct CommandLineState {
  // Only the first "-" and the first "+" dated limiter of a run count.
  bool oldestDateApplied = false;
  bool newestDateApplied = false;
};
extern CommandLineState commandLine;

// The command-line step of a pass: applyParameters, then finishSettings.
void applyCommandLine();

// The parameters (first pass only); without any, the run is interactive.
void applyParameters();

// One parameter as given (it is upper-cased here).
void applyParameter(const std::string& parameter);

// descColumn worked out from the shown columns, when autoDescColumn is set.
void updateDescColumn();

// descColumn (when worked out), configFileName, and the -W save when asked.
void finishSettings();

// One "-R:" limiter: the text after its first three characters.
void parseDateLimiter(const std::string& text);

}  // namespace app
