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

int valueColumnOf(const std::vector<PageField>& fields) {
  return static_cast<int>(std::string(fields.front().label).size()) + 4;
}

// Value texts wider than the window (a long stored path) stop at its edge
// instead of running into the next row's label.
void writeInRow(const std::string& text) { screen::writeClipped(text); }

// Path / Filenames.

std::string namePartOf(const PString<12>& field) { return fileNamePart(field.str()); }

const PString<12>& maskField(const FileSetConfig& cfg, size_t field) {
  switch (field) {
    case 1: return cfg.configFileName;
    case 2: return cfg.dirMaskName;
    case 3: return cfg.headerMaskName;
    case 4: return cfg.footnoteMaskName;
    default: return cfg.dizMaskName;
  }
}

void drawExtensionColumn(const FileSetConfig& cfg, const std::vector<PageField>&, int valueColumn) {
  screen::useColor(ColorRole::normal);
  for (size_t field = 1; field <= 5; ++field) {
    screen::gotoXY(valueColumn + 10, static_cast<int>(field) + 2);
    writeInRow(" ext: " + fileExtension(maskField(cfg, field).str()));
  }
}

void afterPathStore(FileSetConfig& cfg, const std::vector<PageField>& fields, int valueColumn, size_t field,
                    const std::string& text, const std::string& oldText) {
  if (field != 0 || text == oldText) return;
  applyFileSetNameRule(cfg, cfg.fileSetName.str());
  for (size_t mask = 2; mask <= 5; ++mask) drawFieldValue(cfg, fields, valueColumn, mask);
}

const std::vector<PageField> kPathFields = {
    {"File Set Name........... ", 8, [](const FileSetConfig& c) { return fileNamePart(c.fileSetName.str()); },
     // Only a name part: the set's file and its masks stay in programDir.
     [](FileSetConfig& c, const std::string& t) { c.fileSetName = settings::fileSetNamePart(t); }},
    {"Config File Name........ ", 8, [](const FileSetConfig& c) { return namePartOf(c.configFileName); },
     [](FileSetConfig& c, const std::string& t) { c.configFileName = t + ".CFG"; }},
    {"Directory Mask Name..... ", 8, [](const FileSetConfig& c) { return namePartOf(c.dirMaskName); },
     [](FileSetConfig& c, const std::string& t) { c.dirMaskName = t + ".MSK"; }},
    {"List Header Mask Name... ", 8, [](const FileSetConfig& c) { return namePartOf(c.headerMaskName); },
     [](FileSetConfig& c, const std::string& t) { c.headerMaskName = t + ".HDR"; }},
    {"Footnote Mask Name...... ", 8, [](const FileSetConfig& c) { return namePartOf(c.footnoteMaskName); },
     [](FileSetConfig& c, const std::string& t) { c.footnoteMaskName = t + ".FTN"; }},
    {"FILE_ID.DIZ Mask Name... ", 8, [](const FileSetConfig& c) { return namePartOf(c.dizMaskName); },
     [](FileSetConfig& c, const std::string& t) { c.dizMaskName = t + ".DIZ"; }},
    {"Include Directory List.. ", 47, [](const FileSetConfig& c) { return c.includeListName.str(); },
     [](FileSetConfig& c, const std::string& t) { c.includeListName = t; }},
    {"Exclude Directory List.. ", 47, [](const FileSetConfig& c) { return c.excludeListName.str(); },
     [](FileSetConfig& c, const std::string& t) { c.excludeListName = t; }},
    {"Output File Name........ ", 47, [](const FileSetConfig& c) { return c.outputFileName.str(); },
     [](FileSetConfig& c, const std::string& t) { c.outputFileName = t; }, true},
};

// In/Exclude Limiters.

void storeAccessLevel(FileSetConfig& c, const std::string& t) {
  long n = 0;
  if (!readWholeNumber(t, n)) return;  // not a number: the level stays
  c.maxAccess = static_cast<uint16_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

void storeOldestDate(FileSetConfig& c, const std::string& t) {
  hostdata::CalendarDate d;
  if (readTypedDate(t, settings::typedDatesDayFirst(c), d)) c.oldestDate.set(d);
}

const std::vector<PageField> kLimiterFields = {
    {"Maximum Access Level... ", 3, [](const FileSetConfig& c) { return std::to_string(c.maxAccess.get()); },
     storeAccessLevel},
    {"Exclude Attributes..... ", 24, [](const FileSetConfig& c) { return screen::excludedAttributeLetters(c.allowedAttributes); },
     [](FileSetConfig& c, const std::string& t) { storeExcludedAttributes(c.allowedAttributes, t); }},
    {"Begining Date Range.... ", 30,
     [](const FileSetConfig& c) { return hostdata::longDateText(c.oldestDate.get(), settings::typedDatesDayFirst(c)); },
     storeOldestDate},
};

}  // namespace

void applyFileSetNameRule(FileSetConfig& cfg, const std::string& name) {
  cfg.dirMaskName = name + ".MSK";
  cfg.headerMaskName = name + ".HDR";
  cfg.footnoteMaskName = name + ".FTN";
  cfg.dizMaskName = name + ".DIZ";
}

void drawFieldValue(const FileSetConfig& cfg, const std::vector<PageField>& fields, int valueColumn, size_t field) {
  std::string text = " " + fields[field].valueText(cfg);
  const size_t room = static_cast<size_t>(fields[field].width) + 2;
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
  const std::vector<PageField>& fields;
  FieldPageExtras extras;
  int valueColumn;
  size_t current = 0;
  size_t previous = 0;
  std::string oldText;
  EditResult edit;

  FieldPage(FileSetConfig& record, const std::vector<PageField>& pageFields, const FieldPageExtras& pageExtras)
      : cfg(record), fields(pageFields), extras(pageExtras), valueColumn(valueColumnOf(pageFields)) {}

  Step open() override {
    screen::workWindow(true);
    for (size_t i = 0; i < fields.size(); ++i) {
      screen::useColor(ColorRole::normal);
      screen::gotoXY(4, static_cast<int>(i) + 2);
      writeInRow(fields[i].label);
      screen::gotoXY(valueColumn, static_cast<int>(i) + 2);
      writeInRow(" " + fields[i].valueText(cfg) + " ");
    }
    if (extras.afterDrawing) extras.afterDrawing(cfg, fields, valueColumn);
    return editCurrent();
  }

  Step editCurrent() {
    editor.upperCase = !fields[current].keepsCase;
    drawFieldValue(cfg, fields, valueColumn, previous);
    screen::gotoXY(valueColumn, static_cast<int>(current) + 2);
    oldText = fields[current].valueText(cfg);
    return Step::openScreen(lineEditorScreen(oldText, fields[current].width, edit));
  }

  // Never on top: its editor takes the keys.
  Step onKey(Key) override { return Step::stayHere(); }

  Step uncovered() override {
    const size_t n = fields.size();
    // Stored however the edit ended: a cancel gives back the value text.
    fields[current].store(cfg, edit.text);
    if (extras.afterStoring) extras.afterStoring(cfg, fields, valueColumn, current, edit.text, oldText);
    previous = current;
    if (edit.end == EditEnd::up) {
      current = current == 0 ? n - 1 : current - 1;
    } else if (edit.end == EditEnd::down || edit.end == EditEnd::enter) {
      current = current + 1 == n ? 0 : current + 1;
    }
    if (edit.cancelled()) return Step::closeThis();
    return editCurrent();
  }
};

}  // namespace

std::unique_ptr<MenuScreen> fieldPageScreen(FileSetConfig& cfg, const std::vector<PageField>& fields,
                                            const FieldPageExtras& extras) {
  return std::make_unique<FieldPage>(cfg, fields, extras);
}

void runFieldPage(FileSetConfig& cfg, const std::vector<PageField>& fields, const FieldPageExtras& extras) {
  runScreens(fieldPageScreen(cfg, fields, extras));
}

namespace {

std::unique_ptr<MenuScreen> pathPageScreen(FileSetConfig& cfg) {
  FieldPageExtras extras;
  extras.afterDrawing = drawExtensionColumn;
  extras.afterStoring = afterPathStore;
  return fieldPageScreen(cfg, kPathFields, extras);
}

// Page `page` (1..5) of the list as a screen.
std::unique_ptr<MenuScreen> pageScreen(FileSetConfig& cfg, int page) {
  switch (page) {
    case 1: return pathPageScreen(cfg);
    case 2: return areaPickerScreen(cfg, AreaList::include);
    case 3: return areaPickerScreen(cfg, AreaList::exclude);
    case 4: return fieldPageScreen(cfg, kLimiterFields);
    default: return formatPageScreen(cfg);
  }
}

}  // namespace

void editPathPage(FileSetConfig& cfg) { runScreens(pathPageScreen(cfg)); }

void editLimitersPage(FileSetConfig& cfg) { runFieldPage(cfg, kLimiterFields); }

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
    screen::workWindow(true);
    drawPageList(current);
    return Step::stayHere();
  }

  Step onKey(Key key) override {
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
        screen::fullScreen();
        highlightMenuItem(kItemXConfig);
        showConfigPage();
      }
      return Step::closeThis();
    }
    if (next != 0) {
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

void runXConfig(FileSetConfig& cfg, XConfigCaller caller) { runScreens(xConfigScreen(cfg, caller)); }

}  // namespace menu
