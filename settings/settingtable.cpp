/*
 * Keeps two constant tables and the small functions that search them and turn stored values into
 * display text. A caller finds a row by toggle letter, option letter, page option or record field,
 * then reads or changes the record through the row's member pointer. The tables hold no values of
 * their own: the current value comes from the FileSetConfig passed in. Rows are handed out as
 * pointers, references and spans into the tables, which last as long as the program. Several
 * functions depend on row order, so a row can't be moved freely.
 */
#include "settings/settingtable.h"

#include <array>

namespace settings {

namespace {

using K = SettingKind;
using C = FileSetConfig;

const std::array<Setting, 15> kSettings = {{
    {.field = &C::shortDescriptions,
     .kind = K::offOn,
     .toggle = '1',
     .togglesPage = "Long / Short file descriptions.",
     .usage = "long/short descriptions",
     .formatOption = 4,
     .formatLabel = "Long Descriptions..... ",
     .panel = {6, 5, "Long Descriptions..... "}},
    {.field = &C::blankLineAfterEdf,
     .kind = K::onOff,
     .toggle = 'B',
     .togglesPage = "Add / Don't add blank line after extended file descriptions.",
     .usage = "blank line after extended descriptions",
     .formatOption = 2,
     .formatLabel = "EDF Blank Line........ ",
     .panel = {42, 8, "Blank Line After EDF.. "}},
    {.field = &C::showEmptyDirs,
     .kind = K::onOff,
     .toggle = 'Y',
     .togglesPage = "Show / Don't show  Empty directories.",
     .usage = "show empty areas",
     .formatOption = 7,
     .formatLabel = "Show Empty Dirs....... ",
     .panel = {6, 7, "Show Empty Dirs....... "}},
    {.field = &C::fileInfoOnly,
     .kind = K::onOff,
     .toggle = 'F',
     .togglesPage = "Show / Don't show directory info (turn off for FILES.BBS).",
     .usage = "directory info off",
     .formatOption = 6,
     .formatLabel = "Files Only............ ",
     .panel = {6, 6, "File Info Only........ "}},
    {.field = &C::dirInfoOnly,
     .kind = K::onOff,
     .toggle = 'O',
     .togglesPage = "Show / Don't show file listings (turn off for dir info only).",
     .usage = "file listings off",
     .formatOption = 5,
     .formatLabel = "Directory Only........ ",
     .panel = {42, 6, "Directory Info Only... "}},
    {.field = &C::showStatus,
     .kind = K::onOff,
     .toggle = 'S',
     .togglesPage = "Show / Don't show file status flags for files in listing.",
     .usage = "status flags",
     .formatOption = 9,
     .formatLabel = "File Status Info...... ",
     .panel = {6, 3, "On-Line Status........ "}},
    {.field = &C::showSizes,
     .kind = K::onOff,
     .toggle = 'Z',
     .togglesPage = "Show / Don't show file sizes of listed files.",
     .usage = "sizes",
     .formatOption = 10,
     .formatLabel = "File Size Info........ ",
     .panel = {42, 3, "File Sizes............ "}},
    {.field = &C::showDownloads,
     .kind = K::onOff,
     .toggle = 'U',
     .togglesPage = "Show / Don't show the number of times a file has been downloaded.",
     .usage = "download counts",
     .formatOption = 11,
     .formatLabel = "File Download Count... ",
     .panel = {6, 4, "Times D/Led........... "}},
    {.field = &C::showDates,
     .kind = K::onOff,
     .toggle = 'D',
     .togglesPage = "Show / Don't show file dates for files in list.",
     .usage = "dates",
     .formatOption = 12,
     .formatLabel = "Show File Dates....... ",
     .panel = {42, 4, "File Dates............ "}},
    // In the panel after the oldest date, on its row, filled with "." up to
    // column 64.
    {.field = &C::dateFormat,
     .kind = K::dateOrder,
     .toggle = 'E',
     .togglesPage = "Use USA / European date format.",
     .usage = "USA/European dates",
     .formatOption = 13,
     .formatLabel = "Date Format........... ",
     .panel = {0, 13, " Date Format"}},
    {.field = &C::sortType,
     .kind = K::sortOrder,
     .toggle = 'R',
     .togglesPage = "Alpha-Sort / Date-Sort of listed files.",
     .usage = "alpha/date sort",
     .formatOption = 8,
     .formatLabel = "File Sort Type........ ",
     .panel = {42, 7, "Sort Type............. "}},
    {.kind = K::saveRequest,
     .toggle = 'W',
     .togglesPage = "Write (save) runtime config.",
     .usage = "save the settings as the file set"},
    // Set on the command line by the options -U:, -W: and -E:.
    {.field = &C::underlineChar,
     .kind = K::character,
     .formatOption = 1,
     .formatLabel = "Underline Char........ ",
     .panel = {6, 8, "Underline character... "},
     .option = 'U',
     .optionUsage = "X          underline character of the column key (a character or code)",
     .parser = ValueParser::characterOrCode},
    // 0 on the command line asks for the column to be worked out from the
    // listing's layout; the page takes typed columns only.
    {.field = &C::descColumn,
     .kind = K::column,
     .formatOption = 3,
     .formatLabel = "Indent Column......... ",
     .panel = {42, 5, "Description Column.... "},
     .option = 'W',
     .optionUsage = "NN         column of extended descriptions (0..75, 0 = worked out)",
     .parser = ValueParser::number,
     .commandLineRange = {0, 75},
     .xconfigRange = {1, 70}},
    // The panel shows the wrap set as two lists of its own (rows 11 and 12).
    {.kind = K::characterSet,
     .formatOption = 14,
     .formatLabel = "Word Wrap Char Set.... ",
     .option = 'E',
     .optionUsage = "CHARS      flip the characters' membership of the wrap set",
     .parser = ValueParser::flipCharacters},
}};

}  // namespace

std::string onOffText(uint8_t b) { return b ? "On" : "Off"; }
// For a field stored in the opposite sense to its label: shortDescriptions at 1 makes "Long
// Descriptions" read "Off".
std::string offOnText(uint8_t b) { return b ? "Off" : "On"; }
std::string sortTypeText(uint8_t v) { return v ? "Date-Sort" : "Alpha-Sort"; }
std::string dateFormatText(uint8_t v) { return v ? "European" : "USA"; }
// Any non-zero byte counts as set, so a stored 2 goes to 0 first and a second toggle gives 1,
// never 2 again.
void toggleFlag(uint8_t& b) { b = b ? 0 : 1; }

std::span<const Setting> settingTable() { return kSettings; }

// Letters are compared exactly, so 'B' finds blankLineAfterEdf and 'b' finds nothing. The test for
// 0 keeps a zero letter from matching the rows that have no toggle, the first of which is the
// underline character.
const Setting* settingOfToggle(char letter) {
  for (const Setting& s : kSettings)
    if (s.toggle != 0 && s.toggle == letter) return &s;
  return nullptr;
}

// Works like settingOfToggle but over the option letters, so 'E' gives the wrap set here and
// dateFormat there.
const Setting* settingOfOption(char letter) {
  for (const Setting& s : kSettings)
    if (s.option != 0 && s.option == letter) return &s;
  return nullptr;
}

// An option of 0 would match the save request, whose formatOption stays 0, before the fallback is
// reached; any other number outside 1..14 ends at the wrap set's row.
const Setting& formatSetting(int option) {
  for (const Setting& s : kSettings)
    if (s.formatOption == option) return s;
  return kSettings.back();  // no such option: callers ask for 1..14 only
}

// The save request and the wrap set have a null field, so without the null test a null argument
// would return the save request.
const Setting* settingOfField(uint8_t FileSetConfig::*field) {
  for (const Setting& s : kSettings)
    if (s.field != nullptr && s.field == field) return &s;
  return nullptr;
}

// Every kind accepted here has a field in its row, so its byte can be passed to toggleFlag. The
// save request has a toggle letter but no field, which is why it is left out.
bool isSwitch(SettingKind kind) {
  return kind == K::onOff || kind == K::offOn || kind == K::sortOrder || kind == K::dateOrder;
}

// The wrap set is neither a switch nor typed, so code that branches on these two tests has to
// handle it separately.
bool isTyped(SettingKind kind) { return kind == K::character || kind == K::column; }

namespace {

// The default covers onOff; formatValueText deals with the kinds that aren't switches before it
// calls this.
std::string switchText(SettingKind kind, uint8_t b) {
  switch (kind) {
    case K::offOn: return offOnText(b);
    case K::sortOrder: return sortTypeText(b);
    case K::dateOrder: return dateFormatText(b);
    default: return onOffText(b);
  }
}

}  // namespace

// The kinds without a field return before anything reads through s.field, since reading through a
// null member pointer is undefined. A new kind without a field needs its own case here, or it
// would fall into the default and do that.
std::string formatValueText(const Setting& s, const FileSetConfig& cfg) {
  switch (s.kind) {
    // The byte is used as a character code: 45 gives "-".
    case K::character: return std::string(1, static_cast<char>(cfg.*s.field));
    // The byte is promoted to int, so 45 gives the digits "45" here.
    case K::column: return std::to_string(cfg.*s.field);
    case K::characterSet: return "...";
    case K::saveRequest: return {};
    default: return switchText(s.kind, cfg.*s.field);
  }
}

// Differs from the X-Config text only for the underline character: 31 shows "None", 32 shows a
// blank. The kind is tested first, so rows without a field are never read through.
std::string panelValueText(const Setting& s, const FileSetConfig& cfg) {
  // A code below 32 turns the underline line off.
  if (s.kind == K::character && cfg.*s.field < 32) return "None";
  return formatValueText(s, cfg);
}

namespace {

using P = FieldParser;

// Rows are grouped by page, the paths and names first and then the limiters, because fieldsOfPage
// cuts the table by position. Rows with neither a name nor a path pointer are told apart by their
// parser alone. A name part of 8 characters plus its 4-character extension makes 12, matching
// PString<12>.
const std::array<RecordField, 12> kRecordFields = {{
    {.xconfigLabel = "File Set Name........... ", .width = 8, .parser = P::fileSetName},
    {.xconfigLabel = "Config File Name........ ", .width = 8, .parser = P::namePart, .name = &C::configFileName,
     .extension = ".CFG"},
    {.xconfigLabel = "Directory Mask Name..... ", .width = 8, .parser = P::namePart, .name = &C::dirMaskName,
     .extension = ".MSK"},
    {.xconfigLabel = "List Header Mask Name... ", .width = 8, .parser = P::namePart, .name = &C::headerMaskName,
     .extension = ".HDR"},
    {.xconfigLabel = "Footnote Mask Name...... ", .width = 8, .parser = P::namePart, .name = &C::footnoteMaskName,
     .extension = ".FTN"},
    {.xconfigLabel = "FILE_ID.DIZ Mask Name... ", .width = 8, .parser = P::namePart, .name = &C::dizMaskName,
     .extension = ".DIZ"},
    {.xconfigLabel = "Include Directory List.. ", .width = 47, .parser = P::path, .path = &C::includeListName},
    {.xconfigLabel = "Exclude Directory List.. ", .width = 47, .parser = P::path, .path = &C::excludeListName},
    {.xconfigLabel = "Output File Name........ ", .width = 47, .parser = P::path, .path = &C::outputFileName,
     .keepsCase = true},
    {.page = FieldPage::limiters,
     .xconfigLabel = "Maximum Access Level... ",
     .width = 3,
     .parser = P::accessLevel,
     .commandLineRange = {1, 255},
     .xconfigRange = {0, 255}},
    {.page = FieldPage::limiters, .xconfigLabel = "Exclude Attributes..... ", .width = 24, .parser = P::attributes},
    {.page = FieldPage::limiters, .xconfigLabel = "Begining Date Range.... ", .width = 30, .parser = P::oldestDate},
}};

// Index of the first limiter row, equal to the number of path and name rows before it (0..8).
// Adding or removing one of those rows means changing this number too.
constexpr size_t kLimiterRowsStart = 9;

}  // namespace

std::span<const RecordField> recordFieldTable() { return kRecordFields; }

// The page member of the rows isn't consulted: limiters gets rows 9..11 and any other value gets
// rows 0..8.
std::span<const RecordField> fieldsOfPage(FieldPage page) {
  const std::span<const RecordField> all = kRecordFields;
  return page == FieldPage::limiters ? all.subspan(kLimiterRowsStart) : all.first(kLimiterRowsStart);
}

// Relies on the access level being the first limiter row; another row put ahead of it would be
// returned instead, with its own ranges.
const RecordField& accessLevelField() { return kRecordFields[kLimiterRowsStart]; }

}  // namespace settings
