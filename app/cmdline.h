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

// The whole step of a pass: parameters (first pass), descColumn, the
// configFileName, the -W save, the set-up menu when interactive, and the
// line stores.
void applyCommandLine();

// One parameter as given (it is upper-cased here).
void applyParameter(const std::string& parameter);

// Steps 2 to 4: descColumn, configFileName, the save when asked.
void finishSettings();

// One "-R:" limiter: the text after its first three characters.
void parseDateLimiter(const std::string& text);

// The column worked out from the shown columns (39 with all four).
int autoDescColumnValue();

}  // namespace app
