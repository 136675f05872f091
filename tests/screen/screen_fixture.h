// A screen with a palette whose eight roles all differ.
#pragma once

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/services.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "support/screen_capture.h"

namespace testsupport {

// The high half of each byte is the background and the low half the foreground; as no two are
// equal, an attribute check tells which role painted a cell.
constexpr uint8_t kNormal = 0x17, kBar = 0x61, kValue = 0x1F, kFrame = 0x13, kAccent = 0x1E, kWarning = 0x1C,
                  kIndicator = 0x4F, kMenuText = 0x1B;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetServices();
    platform::resetConsoleHooks();
    platform::resetVideo();
    screen::resetScreen();
    // The bar goes in as 0xE1 and must come out as kBar, 0xE1 & 0x7F = 0x61.
    const uint8_t host[8] = {kNormal, 0xE1, kValue, kFrame, kAccent, kWarning, kIndicator, kMenuText};
    screen::setPaletteFromHost(host);
  }
  void TearDown() override {
    platform::resetConsoleHooks();
    platform::resetServices();
  }
};

}  // namespace testsupport
