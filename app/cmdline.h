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

// The parameters, once for the run (before its first pass); without any,
// the run is interactive.
void applyParameters();

// One parameter as given (it is upper-cased here, but for the name of the
// output file). A parameter that changes nothing, or names what does not
// exist, gets a warning that quotes it as typed.
void applyParameter(const std::string& parameter);

// descColumn worked out from the shown columns, when autoDescColumn is set.
void updateDescColumn();

// descColumn (when worked out), configFileName, and the -W save when asked.
void finishSettings();

// What became of one "-R:" limiter.
enum class LimiterResult {
  Taken,
  NotADate,     // no date, or a count that is no number: no date limit applies
  AfterToday,   // a date later than today: no date limit applies
  UnknownUnit,  // a relative limiter of no unit Y, M or D: no date changed
};

// A whole decimal number: digits only, after one sign when `signAllowed`;
// at most nine digits, beyond any value the program takes.
bool wholeNumber(const std::string& text, bool signAllowed, long& value);

// One "-R:" limiter: the text after its first three characters.
LimiterResult parseDateLimiter(const std::string& text);

}  // namespace app
