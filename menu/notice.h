// What the menu did, on the prompt line (screen row 8). A failure: one line
// in warningColor, the bell, and a key awaited, so that no action that
// failed looks as if it had worked. An action that worked: one line in the
// prompt line's colours until the next key ("Saved DAILY.CFG").
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace menu {

struct MenuScreen;

// A failure as a screen of the menu's loop: says `text` (cut to the
// screen's width) and closes at a key. The window, cursor and colour are
// put back as they were; the prompt line is left cleared for its owner to
// draw again.
std::unique_ptr<MenuScreen> promptLineNotice(const std::string& text);

// An action that worked: `text` on the prompt line until the next key,
// which then acts as always.
void sayDone(const std::string& text);

// `done` said for a file set just written as `file` in the program
// directory, with the masks that set names which are not there yet:
// "Saved NEW.CFG; masks missing: NEW.MSK/.HDR/.FTN/.DIZ".
void sayFileSetWritten(const std::string& done, const std::string& file);

// "NEW.MSK/.HDR, NEWS.FTN": names of one stem after the first say only
// their extension.
std::string maskNamesText(const std::vector<std::string>& names);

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
