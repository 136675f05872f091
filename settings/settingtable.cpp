/*
 * Holds the table that describes each setting once, with the lookups and value texts that work
 * from it. A row ties a byte of FileSetConfig, through a member pointer, to its kind, its letters
 * and its labels. The lookups scan from the top and hand out the first matching row of the
 * constant table, so their results stay valid for the whole run. The row's kind then decides how
 * the byte is shown and whether it is flipped or typed; the value itself comes from the record the
 * caller passes in.
 */
#include "settings/settingtable.h"

#include <array>

namespace settings {

namespace {

using K = SettingKind;
using C = FileSetConfig;

// A 0 or nullptr keeps a row out of one use. The format option numbers must cover 1..14 once each,
// and toggle letters must differ among themselves, as must option letters. The array size has to
// follow the number of rows: a spare element would be a zeroed row, of kind onOff but without a
// field. The first row is offOn because its byte means short while its label says long, so a
// stored 1 shows "Off".
const std::array<Setting, 15> kSettings = {{
    {&C::shortDescriptions, K::offOn, '1', "Long / Short file descriptions.", "long/short descriptions", 4,
     "Long Descriptions..... ", {6, 5, "Long Descriptions..... "}},
    {&C::blankLineAfterEdf, K::onOff, 'B', "Add / Don't add blank line after extended file descriptions.",
     "blank line after extended descriptions", 2, "EDF Blank Line........ ", {42, 8, "Blank Line After EDF.. "}},
    {&C::showEmptyDirs, K::onOff, 'Y', "Show / Don't show  Empty directories.", "show empty areas", 7,
     "Show Empty Dirs....... ", {6, 7, "Show Empty Dirs....... "}},
    {&C::fileInfoOnly, K::onOff, 'F', "Show / Don't show directory info (turn off for FILES.BBS).",
     "directory info off", 6, "Files Only............ ", {6, 6, "File Info Only........ "}},
    {&C::dirInfoOnly, K::onOff, 'O', "Show / Don't show file listings (turn off for dir info only).",
     "file listings off", 5, "Directory Only........ ", {42, 6, "Directory Info Only... "}},
    {&C::showStatus, K::onOff, 'S', "Show / Don't show file status flags for files in listing.", "status flags", 9,
     "File Status Info...... ", {6, 3, "On-Line Status........ "}},
    {&C::showSizes, K::onOff, 'Z', "Show / Don't show file sizes of listed files.", "sizes", 10,
     "File Size Info........ ", {42, 3, "File Sizes............ "}},
    {&C::showDownloads, K::onOff, 'U', "Show / Don't show the number of times a file has been downloaded.",
     "download counts", 11, "File Download Count... ", {6, 4, "Times D/Led........... "}},
    {&C::showDates, K::onOff, 'D', "Show / Don't show file dates for files in list.", "dates", 12,
     "Show File Dates....... ", {42, 4, "File Dates............ "}},
    // In the panel after the oldest date, on its row, filled with "." up to
    // column 64.
    {&C::dateFormat, K::dateOrder, 'E', "Use USA / European date format.", "USA/European dates", 13,
     "Date Format........... ", {0, 13, " Date Format"}},
    {&C::sortType, K::sortOrder, 'R', "Alpha-Sort / Date-Sort of listed files.", "alpha/date sort", 8,
     "File Sort Type........ ", {42, 7, "Sort Type............. "}},
    {nullptr, K::saveRequest, 'W', "Write (save) runtime config.", "save the settings as the file set", 0, nullptr, {}},
    // Set on the command line by the options -U:, -W: and -E:.
    {&C::underlineChar, K::character, 0, nullptr, nullptr, 1, "Underline Char........ ",
     {6, 8, "Underline character... "}, 'U', "X          underline character of the column key (a character or code)"},
    {&C::descColumn, K::column, 0, nullptr, nullptr, 3, "Indent Column......... ", {42, 5, "Description Column.... "},
     'W', "NN         column of extended descriptions (0..75, 0 = worked out)"},
    // The panel shows the wrap set as two lists of its own (rows 11 and 12).
    {nullptr, K::characterSet, 0, nullptr, nullptr, 14, "Word Wrap Char Set.... ", {}, 'E',
     "CHARS      flip the characters' membership of the wrap set"},
}};

}  // namespace

std::string onOffText(uint8_t b) { return b ? "On" : "Off"; }
std::string offOnText(uint8_t b) { return b ? "Off" : "On"; }
std::string sortTypeText(uint8_t v) { return v ? "Date-Sort" : "Alpha-Sort"; }
std::string dateFormatText(uint8_t v) { return v ? "European" : "USA"; }
void toggleFlag(uint8_t& b) { b = b ? 0 : 1; }

std::span<const Setting> settingTable() { return kSettings; }

// The match is exact and the letters in the table are capitals, so 'b' finds nothing. The test for
// 0 keeps rows without a toggle from answering to a zero letter.
const Setting* settingOfToggle(char letter) {
  for (const Setting& s : kSettings)
    if (s.toggle != 0 && s.toggle == letter) return &s;
  return nullptr;
}

// Kept apart from the toggles because U, W and E occur in both columns: U as a toggle is
// showDownloads, as an option underlineChar.
const Setting* settingOfOption(char letter) {
  for (const Setting& s : kSettings)
    if (s.option != 0 && s.option == letter) return &s;
  return nullptr;
}

// Stay within 1..14: 0 would match the save row, which has no formatLabel, and 15 falls through to
// the wrap set's row.
const Setting& formatSetting(int option) {
  for (const Setting& s : kSettings)
    if (s.formatOption == option) return s;
  return kSettings.back();  // no such option: callers ask for 1..14 only
}

// Two rows have no field; the null test keeps a null argument from matching the first of them.
const Setting* settingOfField(uint8_t FileSetConfig::*field) {
  for (const Setting& s : kSettings)
    if (s.field != nullptr && s.field == field) return &s;
  return nullptr;
}

// These four kinds have a byte that toggleFlag can flip. The wrap set and the save request are
// neither switch nor typed, and their rows have no field to access.
bool isSwitch(SettingKind kind) {
  return kind == K::onOff || kind == K::offOn || kind == K::sortOrder || kind == K::dateOrder;
}

bool isTyped(SettingKind kind) { return kind == K::character || kind == K::column; }

namespace {

std::string switchText(SettingKind kind, uint8_t b) {
  switch (kind) {
    case K::offOn: return offOnText(b);
    case K::sortOrder: return sortTypeText(b);
    case K::dateOrder: return dateFormatText(b);
    default: return onOffText(b);
  }
}

}  // namespace

// The wrap set and the save request must return before the default case, which reads through
// s.field, null in their rows. A column of 12 gives "12", while a character gives the single raw
// byte stored.
std::string formatValueText(const Setting& s, const FileSetConfig& cfg) {
  switch (s.kind) {
    case K::character: return std::string(1, static_cast<char>(cfg.*s.field));
    case K::column: return std::to_string(cfg.*s.field);
    case K::characterSet: return "...";
    case K::saveRequest: return {};
    default: return switchText(s.kind, cfg.*s.field);
  }
}

// Differs from formatValueText only for a character below 32: 31 shows "None", 32 shows a blank.
std::string panelValueText(const Setting& s, const FileSetConfig& cfg) {
  // A code below 32 turns the underline line off.
  if (s.kind == K::character && cfg.*s.field < 32) return "None";
  return formatValueText(s, cfg);
}

}  // namespace settings
