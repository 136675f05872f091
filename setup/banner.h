// The title banner (rows 1-4) and the run display: the "Settings " panel
// that lists the live settings, and the frame of the "Status " panel.
#pragma once

#include <string>

#include "generator/settings.h"

namespace setup {

// Rows 1-4; leaves the cursor at column 1 of row 5.
void drawTitleBanner();

// The 14 rows under the "Settings " title, from `cfg`.
void drawSettingsPanel(const generator::FileSetConfig& cfg);

// Banner, "Settings " title and panel, "Status " title.
void drawRunDisplay(const generator::FileSetConfig& cfg);

// The same for the live settings record.
inline void drawSettingsPanel() { drawSettingsPanel(generator::settings); }
inline void drawRunDisplay() { drawRunDisplay(generator::settings); }

// The texts of the panel (tested on their own).
std::string excludedAttributeLetters(const generator::FileSetConfig& cfg);
struct WrapLine {
  std::string label;
  std::string list;
};
WrapLine wrapLine(const generator::FileSetConfig& cfg, bool high);

}  // namespace setup
