// A program in a real terminal emulator: tmux runs a shell command in an
// 80 x 25 pane on a private server; the test sends keys and reads the
// pane as the user would see it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class TmuxSession {
 public:
  // Without the alternate screen, what a program leaves on the terminal
  // after it ends stays readable in the pane.
  explicit TmuxSession(bool alternateScreen = true);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();
  // A directory for the test's files, removed with the session.
  const std::string& dir() const { return dir_; }

  // Starts `command` (a shell command line) in an 80 x 25 pane, or one of
  // the size given.
  bool start(const std::string& command, int columns = 80, int rows = 25);
  // Starts it and waits for it to end.
  bool runToEnd(const std::string& command);
  // Waits until the pane's program has ended.
  bool waitForEnd() const;
  // tmux key names ("Enter", "Right", "Escape") or literal text.
  void sendKeys(const std::string& keys);
  void sendText(const std::string& text);
  // tmux key names one after another, and literal text. Keys that reach
  // the program back to back are still read one by one (an Esc followed by
  // a key that does not continue a key sequence is an Esc, then that key),
  // so nothing waits between them: what a key did, the test waits for on
  // the screen (waitFor).
  void keys(const std::vector<std::string>& names);
  void type(const std::string& text);
  std::string capture() const;
  // With the colours and attributes as escape sequences.
  std::string capture(bool withAttributes) const;
  // Closes the terminal as a closed window does: the tmux server goes, and
  // with it the pane's terminal (the programs in it are hung up).
  void closeTerminal();
  // Gives the pane (the terminal) a new size.
  void resize(int columns, int rows);
  // Waits up to 30 s until the pane shows `text`; false when it never did.
  bool waitFor(const std::string& text) const;
  // Waits until the pane no longer shows `text`.
  bool waitForGone(const std::string& text) const;

 private:
  std::string tmux() const;
  std::string dir_;
};

// The text in single quotes for a shell command line.
std::string shellQuote(const std::string& s);

}  // namespace testsupport
