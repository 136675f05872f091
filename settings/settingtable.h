// The settings of the record that the command line toggles, that X-Config's
// List Format Options page edits and that the "Settings " panel shows, each
// described once: the command line, X-Config, the panel, the TOGGLES help
// page and --help are all driven from settingTable().
//
// The other fields (names, paths, the access level, attributes and dates)
// are commands and options of their own on the command line and fields of
// X-Config's field pages: they are described once in the second table
// below, recordFieldTable().
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "settings/settings.h"

namespace settings {

// What a stored byte shows.
std::string onOffText(uint8_t b);      // "On" for any non-zero byte
std::string offOnText(uint8_t b);      // the other way round
std::string sortTypeText(uint8_t v);   // "Date-Sort" for any non-zero byte, else "Alpha-Sort"
std::string dateFormatText(uint8_t v); // "European" for any non-zero byte, else "USA"
// A non-zero byte becomes 0, a zero byte 1.
void toggleFlag(uint8_t& b);

// sortType and dateFormat are 0 or 1 unless a file set from elsewhere
// stored another byte, which is read two ways, on purpose:
// - the walk takes date order only for 1, and the masks and the JSON
//   document say what the walk did; the panel and X-Config name any
//   non-zero byte "Date-Sort" (sortTypeText).
// - the listing, the masks and the panel show dates day first for any
//   non-zero byte; dates typed as date limiters on the command line, and
//   X-Config's date field (shown and typed), are day first only for 1.
inline bool walksByDate(const FileSetConfig& c) { return c.sortType == 1; }
inline bool datesDayFirst(const FileSetConfig& c) { return c.dateFormat != 0; }
inline bool typedDatesDayFirst(const FileSetConfig& c) { return c.dateFormat == 1; }

enum class SettingKind : uint8_t {
  onOff,         // a switch shown "On" / "Off"
  offOn,         // a switch shown "Off" / "On" (shortDescriptions as "Long Descriptions")
  sortOrder,     // a switch shown by sortTypeText
  dateOrder,     // a switch shown by dateFormatText
  character,     // typed: one character, whose code is stored
  column,        // typed: a column number, in the row's ranges
  characterSet,  // the wrap set, with an editor of its own
  saveRequest,   // the -W toggle: saves the settings, is no field of the record
};

// An entry of the "Settings " panel: label in normalColor at (column,
// kSettingsPanelRow + row), its value right after it.
struct PanelEntry {
  int column = 0;
  int row = 0;
  const char* label = nullptr;  // nullptr: the panel draws this setting in a form of its own
};

// The numbers a typed number setting takes, both ends included.
struct ValueRange {
  long least = 0;
  long most = 0;
};
inline bool inRange(ValueRange r, long n) { return n >= r.least && n <= r.most; }

// How a value typed for the setting is read, where it is typed.
enum class ValueParser : uint8_t {
  none,               // nothing typed: a switch, or the -W toggle
  characterOrCode,    // command line: a number is a code (kept mod 256), else the first character;
                      // X-Config: the first character typed; nothing typed leaves it unchanged
  number,             // a whole number, in commandLineRange on the command line and
                      // xconfigRange on List Format Options; others leave it unchanged
  flipCharacters,     // each character from code 32 on flips its membership of the set
};

struct Setting {
  uint8_t FileSetConfig::*field = nullptr;  // nullptr for the wrap set and the -W toggle
  SettingKind kind = SettingKind::onOff;
  char toggle = 0;                    // the command-line toggle -X or /X; 0: none
  const char* togglesPage = nullptr;  // its line of the TOGGLES help page, after "   -X,/X    "
  const char* usage = nullptr;        // its words in the toggles of --help
  int formatOption = 0;               // 1..14 on List Format Options; 0: not there
  const char* formatLabel = nullptr;
  PanelEntry panel = {};
  char option = 0;                    // the command-line option -X:value; 0: none
  const char* optionUsage = nullptr;  // its line of the commands of --help, after "  -X:"
  ValueParser parser = ValueParser::none;
  // The command line and List Format Options take different columns: the
  // command line also 0 (worked out) and up to 75, the page 1..70 only.
  ValueRange commandLineRange = {};
  ValueRange xconfigRange = {};
};

// In the order of the toggles in the help texts; the settings without a
// toggle last.
std::span<const Setting> settingTable();

// The setting of a toggle letter, or nullptr.
const Setting* settingOfToggle(char letter);
// The setting of an option letter (-X:value), or nullptr.
const Setting* settingOfOption(char letter);
// The setting of List Format Options option 1..14.
const Setting& formatSetting(int option);
// The setting of a record field, or nullptr.
const Setting* settingOfField(uint8_t FileSetConfig::*field);

bool isSwitch(SettingKind kind);  // toggled by toggleFlag
bool isTyped(SettingKind kind);   // edited as text

// The value as X-Config shows it (and the line editor starts from).
std::string formatValueText(const Setting& s, const FileSetConfig& cfg);
// The value as the "Settings " panel shows it.
std::string panelValueText(const Setting& s, const FileSetConfig& cfg);

// The record's other fields, in the order of X-Config's Path / Filenames
// and In/Exclude Limiters pages: what a page shows and how typed text is
// read back, and the range the command line takes where it sets the same
// field itself.
enum class FieldParser : uint8_t {
  fileSetName,  // a name part; the set's file and masks are named after it
  namePart,     // a name part, stored with the row's extension
  path,         // a path as typed
  accessLevel,  // a whole number: commandLineRange as a parameter, held to xconfigRange in X-Config
  attributes,   // the letters A..X of the attributes excluded
  oldestDate,   // a date typed in the record's order
};

enum class FieldPage : uint8_t { pathsAndNames, limiters };

struct RecordField {
  FieldPage page = FieldPage::pathsAndNames;
  const char* xconfigLabel = nullptr;
  int width = 0;  // the most characters typed
  FieldParser parser = FieldParser::path;
  PString<12> FileSetConfig::*name = nullptr;  // namePart: the stored name
  const char* extension = nullptr;             // namePart: ".CFG", ".MSK", ...
  PString<78> FileSetConfig::*path = nullptr;  // path: the stored path
  // Typed letters are upper-cased, but in a field that keeps the spelling
  // (the output file: links to a listing on the web are case-sensitive).
  bool keepsCase = false;
  // The access level: a parameter of 1..255 (a 0 is no level there), any
  // number in X-Config, held to 0..255.
  ValueRange commandLineRange = {};
  ValueRange xconfigRange = {};
};

std::span<const RecordField> recordFieldTable();
// The rows of one X-Config page, in their order on it.
std::span<const RecordField> fieldsOfPage(FieldPage page);
// The row of the access level.
const RecordField& accessLevelField();

}  // namespace settings
