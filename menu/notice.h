// Failures said in the menu: one line on the prompt line (screen row 8) in
// warningColor, the bell, and a key awaited, so that no action that failed
// looks as if it had worked.
#pragma once

#include <string>
#include <vector>

namespace menu {

// Says `text` (cut to the screen's width) and waits for a key. The window,
// cursor and colour are put back as they were; the prompt line is left
// cleared for its owner to draw again.
void sayOnPromptLine(const std::string& text);

// "<Linux path>: <reason>", as the file layers describe a failure, with
// the path shortened to its name part: "P.CFG: the file is read-only".
std::string fileAndReason(const std::string& failure);

// The same, always naming `file` first: a failure of its directory (no
// temporary could be made there) reads "P.CFG: home: Permission denied".
std::string failureOf(const std::string& file, const std::string& failure);

// A Run from the menu that failed: its message lines, as a batch run
// writes them to standard error, under the banner in warningColor (the
// last ones when there are more than fit), the bell, and a key awaited
// before the menu comes back.
void showRunFailure(const std::vector<std::string>& lines);
// A Run from the menu that finished but warned (an area skipped, a list
// name that is no area): the same display, so that what a batch run would
// have said on standard error is seen before the menu comes back.
void showRunWarnings(const std::vector<std::string>& lines);

}  // namespace menu
