/*
 * Drives a program inside tmux by building shell command lines. Each session has its own directory
 * holding the socket and the configuration, and tmux() puts that socket into each command, so
 * sessions stay apart. After start, the test sends keys and then polls the captured pane until the
 * expected text or the program's end shows up.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

int sessionCounter = 0;

// Up to 30 s: sanitizer builds under a parallel test run are slow.
template <typename Done>
bool poll(Done done) {
  // Checks at once, then every 50 ms: 600 rounds make the 30 s, plus the time the checks take.
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens: it's
  // becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TmuxSession::TmuxSession(bool alternateScreen) {
  // The process id separates parallel test processes, the counter the sessions within one.
  dir_ = (fs::temp_directory_path() /
          ("quillory-tmux-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)))
             .string() +
         "/";
  fs::create_directories(dir_);
  std::ofstream conf(dir_ + "tmux.conf");
  // remain-on-exit keeps the pane after its program ends, so waitForEnd can still query it and
  // capture can read the last screen.
  conf << "set -g status off\n"
       << "set -g remain-on-exit on\n"
       << "set -g default-terminal tmux-256color\n";
  if (!alternateScreen) conf << "set -g alternate-screen off\n";
}

TmuxSession::~TmuxSession() {
  // The server goes first, as its socket lies in the directory removed next.
  runCommand(tmux() + " kill-server 2>/dev/null");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TmuxSession::closeTerminal() { runCommand(tmux() + " kill-server 2>/dev/null"); }

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string TmuxSession::tmux() const { return "tmux -S " + shellQuote(dir_ + "sock"); }

bool TmuxSession::start(const std::string& command, int columns, int rows) {
  std::string line = tmux() + " -f " + shellQuote(dir_ + "tmux.conf") + " new-session -d -x " +
                     std::to_string(columns) + " -y " + std::to_string(rows) + " " + shellQuote(command);
  return std::system(line.c_str()) == 0;
}

bool TmuxSession::runToEnd(const std::string& command) { return start(command) && waitForEnd(); }

bool TmuxSession::waitForEnd() const {
  // pane_dead prints as 1 once the program has ended; rfind at position 0 tests only the start of
  // the output.
  return poll([&] { return runCommand(tmux() + " display -p -t 0 '#{pane_dead}' 2>/dev/null").rfind("1", 0) == 0; });
}

void TmuxSession::keys(const std::vector<std::string>& names) {
  for (const std::string& k : names) runCommand(tmux() + " send-keys -t 0 " + shellQuote(k));
}

void TmuxSession::type(const std::string& text) { sendText(text); }

// Passed unquoted, so the shell splits "Right Enter" into two keys; quoting is left to the caller.
void TmuxSession::sendKeys(const std::string& keys) { runCommand(tmux() + " send-keys -t 0 " + keys); }

void TmuxSession::sendText(const std::string& text) {
  // With -l tmux types the characters as they are: "Enter" gives five letters, not the key.
  runCommand(tmux() + " send-keys -t 0 -l " + shellQuote(text));
}

void TmuxSession::resize(int columns, int rows) {
  runCommand(tmux() + " resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::capture() const { return capture(false); }

std::string TmuxSession::capture(bool withAttributes) const {
  return runCommand(tmux() + " capture-pane -p " + (withAttributes ? "-e " : "") + "-t 0");
}

// The capture has one line per pane row, so text that wraps onto the next row is not found.
bool TmuxSession::waitFor(const std::string& text) const {
  return poll([&] { return capture().find(text) != std::string::npos; });
}

bool TmuxSession::waitForGone(const std::string& text) const {
  return poll([&] { return capture().find(text) == std::string::npos; });
}

}  // namespace testsupport
