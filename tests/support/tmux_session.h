// A program in a real terminal emulator: tmux runs a shell command in an
// 80 x 25 pane on a private server; the test sends keys and reads the
// pane as the user would see it.
#pragma once

#include <string>

namespace testsupport {

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();
  // A directory for the test's files, removed with the session.
  const std::string& dir() const { return dir_; }

  // Starts `command` (a shell command line) in an 80 x 25 pane.
  bool start(const std::string& command);
  // tmux key names ("Enter", "Right", "Escape") or literal text.
  void sendKeys(const std::string& keys);
  void sendText(const std::string& text);
  std::string capture() const;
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
