// A screen of the set-up menu as a value: it draws itself when it opens and
// turns each key into a step for the menu's one loop (runScreens in
// setupmenu.cpp), which keeps the open screens as a stack: the top menu,
// over it LOAD, ... The loop reads the keys, so the terminal's size and a
// hang-up are watched in one place for every screen.
#pragma once

#include <cstdint>
#include <memory>

namespace menu {

// One key as the keyboard gives it: a character code, or 0 and the scan
// code of a key without one.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool extended() const { return code == 0; }
};

struct MenuScreen;

// What a key asks of the loop.
struct Step {
  enum Kind : uint8_t { stay, open, close, finish } kind = stay;
  std::unique_ptr<MenuScreen> opened;  // for open: the screen put on top

  static Step stayHere() { return {}; }
  static Step closeThis() { return {close, nullptr}; }
  static Step finishMenu() { return {finish, nullptr}; }
  static Step openScreen(std::unique_ptr<MenuScreen> s) { return {open, std::move(s)}; }
};

struct MenuScreen {
  virtual ~MenuScreen() = default;
  // Draws the screen as it opens (a screen with nothing to show may close
  // at once).
  virtual Step open() = 0;
  virtual Step onKey(Key key) = 0;
  // The screen it opened has closed (and put back what it covered).
  virtual Step uncovered() { return Step::stayHere(); }
};

// Runs `first` and what it opens until it closes (true) or a screen
// finishes the menu (false: Run was chosen).
bool runScreens(std::unique_ptr<MenuScreen> first);

// The next key, whole.
Key readKey();

}  // namespace menu
