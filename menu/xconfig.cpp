/*
 * Edits a FileSetConfig, held by reference, through a list of pages. XConfigScreen puts the chosen
 * page on the loop's stack; a FieldPage in turn puts a line editor over itself, and when that
 * closes, uncovered() stores the text, runs the page's hook and opens the editor on the next
 * field. fieldValueText and storeFieldText are the two directions of one conversion picked by the
 * field's parser, so a change to one usually needs a change to the other. Edits reach the record
 * field by field, so leaving a page does not undo earlier ones.
 */
#include "menu/xconfig.h"

#include <memory>
#include <string>

#include "menu/editor.h"
#include "menu/menubar.h"
#include "menu/menuscreen.h"
#include "menu/xconfig_areas.h"
#include "menu/xconfig_format.h"
#include "menu/xconfig_values.h"
#include "screen/banner.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "settings/settingtable.h"

namespace menu {

const char* const kXConfigPageNames[kXConfigPageCount] = {
    " Path / Filenames    ", " Include Directories ", " Exclude Directories ", " In/Exclude Limiters ",
    " List Format Options ",
};

namespace {

using screen::ColorRole;
using settings::FileSetConfig;
using namespace screen::keys;

// Pages count from 1: page 1 is element 0 of the names and stands on window row 2.
void drawPageName(int page, ColorRole role) {
  screen::useColor(role);
  screen::gotoXY(kPageListColumn, page + 1);
  screen::writeText(kXConfigPageNames[page - 1]);
  screen::useColor(ColorRole::normal);
}

void drawPageList(int current) {
  for (int page = 1; page <= kXConfigPageCount; ++page) drawPageName(page, ColorRole::normal);
  drawPageName(current, ColorRole::bar);
}

// Labels start at column 4, so a first label of 20 characters puts the values at column 24, right
// behind it. That label sets the column for the whole page, and `fields` must not be empty.
int valueColumnOf(std::span<const PageField> fields) {
  return static_cast<int>(std::string(fields.front().xconfigLabel).size()) + 4;
}

// Value texts wider than the window (a long stored path) stop at its edge
// instead of running into the next row's label.
void writeInRow(const std::string& text) { screen::writeClipped(text); }

// Path / Filenames.

void drawExtensionColumn(const FileSetConfig& cfg, std::span<const PageField> fields, int valueColumn) {
  // Relies on the page's field order: fields 1 to 5, counted from 0, must have a `name` member
  // pointer. Field i stands on row i + 2, here rows 3 to 7.
  screen::useColor(ColorRole::normal);
  for (size_t field = 1; field <= 5; ++field) {
    screen::gotoXY(valueColumn + 10, static_cast<int>(field) + 2);
    writeInRow(" ext: " + fileExtension((cfg.*fields[field].name).str()));
  }
}

// Runs after storeFieldText, so cfg.fileSetName already holds the reduced name part and not the
// raw typed text. A new set name renames the four masks, which must be fields 2 to 5 to be redrawn
// here. Unchanged text returns early, so merely passing through the field keeps mask names that
// were set by hand.
void afterPathStore(FileSetConfig& cfg, std::span<const PageField> fields, int valueColumn, size_t field,
                    const std::string& text, const std::string& oldText) {
  if (fields[field].parser != settings::FieldParser::fileSetName || text == oldText) return;
  applyFileSetNameRule(cfg, cfg.fileSetName.str());
  for (size_t mask = 2; mask <= 5; ++mask) drawFieldValue(cfg, fields, valueColumn, mask);
}

// In/Exclude Limiters: a level that is no number stays; one out of range
// is held to it.
void storeAccessLevel(const PageField& f, FileSetConfig& c, const std::string& t) {
  long n = 0;
  if (!readWholeNumber(t, n)) return;
  const settings::ValueRange r = f.xconfigRange;
  // Limited while still a long, before the cast to 16 bits could wrap it. With a range of 0 to
  // 100, -5 would give 0 and 70000 would give 100.
  c.maxAccess = static_cast<uint16_t>(n < r.least ? r.least : (n > r.most ? r.most : n));
}

// A text that is no date leaves the stored one alone. The day and month order comes from the same
// setting fieldValueText uses, so a date shown and accepted unchanged is read in the order it was
// written.
void storeOldestDate(FileSetConfig& c, const std::string& t) {
  hostdata::CalendarDate d;
  if (readTypedDate(t, settings::typedDatesDayFirst(c), d)) c.oldestDate.set(d);
}

}  // namespace

// Serves both as the text on the page and as the editor's starting text. Since a cancelled edit is
// stored too, storeFieldText has to accept what this returns without altering the value.
std::string fieldValueText(const PageField& f, const FileSetConfig& c) {
  using P = settings::FieldParser;
  switch (f.parser) {
    case P::fileSetName: return fileNamePart(c.fileSetName.str());
    case P::namePart: return fileNamePart((c.*f.name).str());
    case P::path: return (c.*f.path).str();
    case P::accessLevel: return std::to_string(c.maxAccess.get());
    case P::attributes: return screen::excludedAttributeLetters(c.allowedAttributes);
    case P::oldestDate: return hostdata::longDateText(c.oldestDate.get(), settings::typedDatesDayFirst(c));
  }
  return {};
}

void storeFieldText(const PageField& f, FileSetConfig& c, const std::string& t) {
  using P = settings::FieldParser;
  switch (f.parser) {
    // Only a name part: the set's file and its masks stay in programDir.
    case P::fileSetName: c.fileSetName = settings::fileSetNamePart(t); break;
    // The field's own extension is added to whatever was typed: "NEWS" with the extension ".HDR"
    // is stored as "NEWS.HDR".
    case P::namePart: c.*f.name = t + f.extension; break;
    case P::path: c.*f.path = t; break;
    case P::accessLevel: storeAccessLevel(f, c, t); break;
    case P::attributes: storeExcludedAttributes(c.allowedAttributes, t); break;
    case P::oldestDate: storeOldestDate(c, t); break;
  }
}

namespace {
}  // namespace

// Overwrites all four mask names. `name` must come without an extension: "NEW" gives NEW.MSK, but
// "NEW.CFG" would give NEW.CFG.MSK.
void applyFileSetNameRule(FileSetConfig& cfg, const std::string& name) {
  cfg.dirMaskName = name + ".MSK";
  cfg.headerMaskName = name + ".HDR";
  cfg.footnoteMaskName = name + ".FTN";
  cfg.dizMaskName = name + ".DIZ";
}

void drawFieldValue(const FileSetConfig& cfg, std::span<const PageField> fields, int valueColumn, size_t field) {
  std::string text = " " + fieldValueText(fields[field], cfg);
  const size_t room = static_cast<size_t>(fields[field].width) + 2;
  // Pads to the field's width plus a blank on either side, which wipes what a longer earlier value
  // left behind. For width 8, " NEW" gets 6 more blanks to make 10.
  if (text.size() < room) text.append(room - text.size(), ' ');
  screen::useColor(ColorRole::normal);
  screen::gotoXY(valueColumn, static_cast<int>(field) + 2);
  writeInRow(text);
}

namespace {

// A field page as a screen: always editing one field, in a line editor it
// opens over itself; the editor's end says where to go next.
struct FieldPage : MenuScreen {
  FileSetConfig& cfg;
  std::span<const PageField> fields;
  FieldPageExtras extras;
  int valueColumn;
  size_t current = 0;
  // The field whose edit ended last; editCurrent redraws it before the next editor opens.
  size_t previous = 0;
  std::string oldText;
  // Given to the line editor and read in uncovered(), so it is a member that outlives the call to
  // editCurrent.
  EditResult edit;

  FieldPage(FileSetConfig& record, std::span<const PageField> pageFields, const FieldPageExtras& pageExtras)
      : cfg(record), fields(pageFields), extras(pageExtras), valueColumn(valueColumnOf(pageFields)) {}

  Step open() override {
    screen::workWindow(true);
    for (size_t i = 0; i < fields.size(); ++i) {
      screen::useColor(ColorRole::normal);
      screen::gotoXY(4, static_cast<int>(i) + 2);
      writeInRow(fields[i].xconfigLabel);
      screen::gotoXY(valueColumn, static_cast<int>(i) + 2);
      writeInRow(" " + fieldValueText(fields[i], cfg) + " ");
    }
    if (extras.afterDrawing) extras.afterDrawing(cfg, fields, valueColumn);
    return editCurrent();
  }

  Step editCurrent() {
    // The editor's settings are shared between fields, so the case rule is set again for each
    // edit.
    editor.upperCase = !fields[current].keepsCase;
    // Redrawn from the record, so the row shows what was really stored, such as a level held to
    // its range, and not what was typed. On the first call this is field 0 itself.
    drawFieldValue(cfg, fields, valueColumn, previous);
    screen::gotoXY(valueColumn, static_cast<int>(current) + 2);
    oldText = fieldValueText(fields[current], cfg);
    return Step::openScreen(lineEditorScreen(oldText, fields[current].width, edit));
  }

  // Never on top: its editor takes the keys.
  Step onKey(Key) override { return Step::stayHere(); }

  Step uncovered() override {
    const size_t n = fields.size();
    // Stored however the edit ended: a cancel gives back the value text.
    storeFieldText(fields[current], cfg, edit.text);
    // The hook comes after the store because it works from the record, and gets `oldText` to tell
    // a real change from a visit.
    if (extras.afterStoring) extras.afterStoring(cfg, fields, valueColumn, current, edit.text, oldText);
    previous = current;
    if (edit.end == EditEnd::up) {
      // Both directions wrap: with 6 fields, up from 0 goes to 5 and down from 5 goes to 0. Other
      // ends leave `current` where it is.
      current = current == 0 ? n - 1 : current - 1;
    } else if (edit.end == EditEnd::down || edit.end == EditEnd::enter) {
      current = current + 1 == n ? 0 : current + 1;
    }
    if (edit.cancelled()) return Step::closeThis();
    return editCurrent();
  }
};

}  // namespace

// The screen keeps a reference to `cfg` and a span over `fields`, so both must outlive it;
// `extras` is copied.
std::unique_ptr<MenuScreen> fieldPageScreen(FileSetConfig& cfg, std::span<const PageField> fields,
                                            const FieldPageExtras& extras) {
  return std::make_unique<FieldPage>(cfg, fields, extras);
}

// Runs the page in a loop of its own and returns once an edit is cancelled, for callers that are
// not themselves a screen on the stack.
void runFieldPage(FileSetConfig& cfg, std::span<const PageField> fields, const FieldPageExtras& extras) {
  runScreens(fieldPageScreen(cfg, fields, extras));
}

namespace {

std::unique_ptr<MenuScreen> pathPageScreen(FileSetConfig& cfg) {
  FieldPageExtras extras;
  extras.afterDrawing = drawExtensionColumn;
  extras.afterStoring = afterPathStore;
  return fieldPageScreen(cfg, settings::fieldsOfPage(settings::FieldPage::pathsAndNames), extras);
}

// Page `page` (1..5) of the list as a screen.
std::unique_ptr<MenuScreen> pageScreen(FileSetConfig& cfg, int page) {
  switch (page) {
    case 1: return pathPageScreen(cfg);
    case 2: return areaPickerScreen(cfg, AreaList::include);
    case 3: return areaPickerScreen(cfg, AreaList::exclude);
    case 4: return fieldPageScreen(cfg, settings::fieldsOfPage(settings::FieldPage::limiters));
    default: return formatPageScreen(cfg);
  }
}

}  // namespace

void editPathPage(FileSetConfig& cfg) { runScreens(pathPageScreen(cfg)); }

void editLimitersPage(FileSetConfig& cfg) { runFieldPage(cfg, settings::fieldsOfPage(settings::FieldPage::limiters)); }

namespace {

// The page list: Up, Down, Home, End, PgUp and PgDn move the bar, Enter
// opens the page under it, Esc leaves.
struct XConfigScreen : MenuScreen {
  FileSetConfig& cfg;
  XConfigCaller caller;
  int current = 1;

  XConfigScreen(FileSetConfig& record, XConfigCaller by) : cfg(record), caller(by) {}

  Step open() override {
    drawMenuItem(kItemXConfig);
    screen::openSection("X-Config - " + cfg.fileSetName.str() + " ");
    screen::workWindow(true);
    drawPageList(current);
    return Step::stayHere();
  }

  // The page closed: the list is back.
  Step uncovered() override {
    // The page drew over this window, so the list is drawn afresh; `current` was kept, which puts
    // the bar back on the page just left.
    screen::workWindow(true);
    drawPageList(current);
    return Step::stayHere();
  }

  Step onKey(Key key) override {
    // 0 means no move, which is free to use because pages count from 1.
    int next = 0;
    if (key.extended()) {
      switch (key.scan) {
        case kHome:
        case kPgUp:
          next = 1;
          break;
        case kEnd:
        case kPgDn:
          next = kXConfigPageCount;
          break;
        case kUp: next = current == 1 ? kXConfigPageCount : current - 1; break;
        case kDown: next = current == kXConfigPageCount ? 1 : current + 1; break;
        default: break;
      }
    } else if (key.code == kEnter) {
      return Step::openScreen(pageScreen(cfg, current));
    } else if (key.code == kEsc) {
      // The file-set manager redraws its own screen.
      if (caller == XConfigCaller::setupMenu) {
        // Undoes what open() did to the menu screen: the bar item is highlighted again and its
        // help page comes back.
        screen::fullScreen();
        highlightMenuItem(kItemXConfig);
        showConfigPage();
      }
      return Step::closeThis();
    }
    if (next != 0) {
      // Only two rows are redrawn. The old one goes first, so that when both are the same page, as
      // with Home on page 1, the bar is still there at the end.
      drawPageName(current, ColorRole::normal);
      drawPageName(next, ColorRole::bar);
      current = next;
    }
    return Step::stayHere();
  }
};

}  // namespace

std::unique_ptr<MenuScreen> xConfigScreen(FileSetConfig& cfg, XConfigCaller caller) {
  return std::make_unique<XConfigScreen>(cfg, caller);
}

// Blocks until the page list is left with Esc; xConfigScreen is the form for a caller already
// inside the loop.
void runXConfig(FileSetConfig& cfg, XConfigCaller caller) { runScreens(xConfigScreen(cfg, caller)); }

}  // namespace menu
