// The X-Config editor and the file-set manager on the in-memory screen:
// a palette whose roles differ, the default settings, scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/editor.h"
#include "menu/menubar.h"
#include "menu/xconfig.h"
#include "screen/screen_fixture.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"

namespace testsupport {

constexpr int kCtrlY = 25;

class XConfigScreen : public ScreenTest {
 protected:
  settings::FileSetConfig cfg;
  void SetUp() override {
    ScreenTest::SetUp();
    hostdata::dates.today = {2026, 12, 23, 3};
    settings::resetFileSetConfig();
    std::memcpy(static_cast<void*>(&cfg), &settings::live, sizeof cfg);
    menu::editor = menu::EditorState{};
    menu::drawMenuBar();
  }
  // Runs `body` on the keys; true when it returned by itself, false when it
  // was still waiting for keys when they ran out.
  template <typename F>
  bool runOn(const std::vector<int>& keys, F&& body) {
    scriptKeys(keys);
    int code = exitCodeOf(body);
    EXPECT_TRUE(code == -1 || code == kKeysRanOut) << "stopped with " << code;
    return code == -1;
  }
  static std::string bytesOf(const settings::FileSetConfig& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  // Screen row of work-window row r.
  static int row(int r) { return r + 8; }
};

}  // namespace testsupport
