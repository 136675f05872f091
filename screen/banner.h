// The title banner (rows 1-4) and the run display: the "Settings " panel
// that lists the live settings::live, and the frame of the "Status " panel.
#pragma once

#include <string>

#include "settings/settings.h"

namespace screen {

// Rows 1-4; leaves the cursor at column 1 of row 5.
void drawTitleBanner();

// The 14 rows under the "Settings " title, from `cfg`.
void drawSettingsPanel(const settings::FileSetConfig& cfg);

// Banner, "Settings " title and panel, "Status " title.
void drawRunDisplay(const settings::FileSetConfig& cfg);

// The same for the live settings record.
inline void drawSettingsPanel() { drawSettingsPanel(settings::live); }
inline void drawRunDisplay() { drawRunDisplay(settings::live); }

// The texts of the panel (tested on their own).
// The letters A..X of the attributes 1..24 that are not allowed.
std::string excludedAttributeLetters(const ByteSet<4, 0>& allowed);
struct WrapLine {
  std::string label;
  std::string list;
};
WrapLine wrapLine(const settings::FileSetConfig& cfg, bool high);

}  // namespace screen
