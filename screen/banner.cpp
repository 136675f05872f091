/*
 * Draws the title banner and the settings panel into the screen model, turning a file set's
 * configuration into short texts. Panel lines are placed in full-screen coordinates and clipped at
 * the right edge; some are laid out here, others come from the setting table. A table setting with
 * a column of its own is placed there, while one with column 0 continues from where the cursor
 * stands, so that part depends on the order of drawing.
 */
#include "screen/banner.h"

#include "hostdata/dates.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "screen/screen.h"
#include "settings/settingtable.h"
#include "store/program.h"
#include "store/text.h"

namespace screen {

namespace {

// A label in normalColor, then its value in `valueRole`, at (col, row) of
// the full screen. Values never run onto the next row.
void entry(int col, int row, const std::string& label, const std::string& value,
           ColorRole valueRole = ColorRole::value) {
  gotoXY(col, row);
  useColor(ColorRole::normal);
  writeClipped(label);
  useColor(valueRole);
  writeClipped(value);
}

std::string outputName(const settings::FileSetConfig& cfg) {
  if (cfg.outputFileName.empty()) return "CRT/Redirected";
  return platform::namePart(cfg.outputFileName.str());
}

// The name takes the warning colour unless findFile returns 0, so a list that is not found stands
// out.
ColorRole listNameRole(const std::string& name) {
  return platform::findFile(name) == 0 ? ColorRole::value : ColorRole::warning;
}

// The entries of the setting table that follow another entry on `row`:
// the label, "." up to column 64, a blank and the value.
void followingEntries(const settings::FileSetConfig& cfg, int row) {
  for (const settings::Setting& s : settings::settingTable()) {
    // Column 0 marks a setting that has no place of its own; it is drawn at the cursor, so the
    // entry before it on the row must be the last thing drawn.
    if (!s.panel.label || s.panel.column != 0 || s.panel.row != row) continue;
    useColor(ColorRole::normal);
    writeClipped(s.panel.label);
    while (cursorColumn() < 64) writeChar('.');
    useColor(ColorRole::value);
    // The dots stop in column 63, the blank takes column 64 and the value starts in 65, whatever
    // the length of the text before.
    writeClipped(" " + settings::panelValueText(s, cfg));
  }
}

}  // namespace

void drawTitleBanner() {
  fullScreen();
  useColor(ColorRole::frame);
  gotoXY(1, 1);
  clearToLineEnd();
  gotoXY(1, 2);
  clearToLineEnd();
  gotoXY(1, 3);
  writeText(store::centerText(store::kProgramLine));
  lineEnd();
  clearToLineEnd();
  gotoXY(1, 5);
}

std::string excludedAttributeLetters(const ByteSet<4, 0>& allowed) {
  std::string letters;
  for (unsigned i = 1; i <= 24; ++i)
    if (!allowed.has(i)) letters += static_cast<char>(64 + i);
  return letters;
}

WrapLine wrapLine(const settings::FileSetConfig& cfg, bool high) {
  std::string inSet, outSet;
  unsigned from = high ? 128 : 33;
  unsigned to = high ? 254 : 127;
  for (unsigned c = from; c <= to; ++c) (cfg.wrapCharSet.has(c) ? inSet : outSet) += static_cast<char>(c);
  WrapLine line;
  // The shorter list is shown, a tie going to "No Wrap". The low range has 95 characters, so its
  // shorter list holds at most 47 and needs no cutting.
  if (inSet.size() < outSet.size()) {
    line.label = high ? "Wrap Hi....... " : "Wrap Low...... ";
    line.list = inSet;
  } else {
    line.label = high ? "No Wrap Hi.... " : "No Wrap Low... ";
    line.list = outSet;
  }
  // A 15-character label at column 6 leaves columns 21 to 80, 60 cells. The shorter high list can
  // hold up to 63 of the 127 characters; one of 61 is cut to 56 plus three dots.
  if (high && line.list.size() > 60) line.list = line.list.substr(0, 56) + "...";
  return line;
}

void drawSettingsPanel(const settings::FileSetConfig& cfg) {
  fullScreen();
  const int r = kSettingsPanelRow;
  const bool dayFirst = settings::datesDayFirst(cfg);

  entry(6, r + 1, "File Set.............. ", cfg.fileSetName.str());
  entry(42, r + 1, "Output................ ", outputName(cfg));
  entry(6, r + 2, "Max file access....... ", std::to_string(cfg.maxAccess.get()));
  entry(42, r + 2, "Exclude Attributes.... ", excludedAttributeLetters(cfg.allowedAttributes));
  for (const settings::Setting& s : settings::settingTable()) {
    if (s.panel.label && s.panel.column != 0) {
      entry(s.panel.column, r + s.panel.row, s.panel.label, settings::panelValueText(s, cfg));
    }
  }

  std::string include = cfg.includeListName.str();
  std::string exclude = cfg.excludeListName.str();
  entry(6, r + 9, "Include Dirs List Name. ", include, listNameRole(include));
  entry(6, r + 10, "Exclude Dirs List Name. ", exclude, listNameRole(exclude));

  WrapLine low = wrapLine(cfg, false);
  WrapLine high = wrapLine(cfg, true);
  entry(6, r + 11, low.label, low.list);
  entry(6, r + 12, high.label, high.list);

  entry(6, r + 13, "Oldest Files.... ", hostdata::longDateText(cfg.oldestDate.get(), dayFirst));
  // The 13 is the table's own row number, without r; the call relies on the cursor left by the
  // entry above.
  followingEntries(cfg, 13);
  entry(6, r + 14, "Newest Files.... ", hostdata::longDateText(cfg.newestDate.get(), dayFirst));
}

void drawRunDisplay(const settings::FileSetConfig& cfg) {
  drawTitleBanner();
  // drawSectionTitle keeps the current row, so the row is chosen here.
  gotoXY(4, kSettingsPanelRow);
  drawSectionTitle("Settings ");
  drawSettingsPanel(cfg);
  gotoXY(4, kStatusPanelRow);
  drawSectionTitle("Status ");
}

}  // namespace screen
