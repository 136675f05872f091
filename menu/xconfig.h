// The X-Config editor: a frame of five pages over one settings record.
//
// Every change goes straight into the record handed in; the editor itself
// never reads or writes a settings file. Positions are (column, row) of the
// work window (row 1 is screen row 9).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "settings/settings.h"
#include "settings/settingtable.h"

namespace menu {

struct MenuScreen;

// Who opened X-Config: the menu on the live settings, or the file-set
// manager's Edit on a record of its own.
enum class XConfigCaller : uint8_t { setupMenu, fileSetManager };

// The page list on `cfg` as a screen of the menu's loop: it closes when
// the operator leaves it with Esc, and then puts the menu screen back
// (X-Config highlighted, the CONFIG page shown), unless opened by the
// file-set manager, which redraws its own screen. `cfg` must outlive it.
std::unique_ptr<MenuScreen> xConfigScreen(settings::FileSetConfig& cfg, XConfigCaller caller);
// The same on its own, run by the menu's loop until it closes.
void runXConfig(settings::FileSetConfig& cfg, XConfigCaller caller);

// The five page names (21 characters each), at column 29 of rows 2-6.
constexpr int kXConfigPageCount = 5;
extern const char* const kXConfigPageNames[kXConfigPageCount];
constexpr int kPageListColumn = 29;

// One field of a field page (a row of the record's field table): its
// label at column 4, its value text drawn at the page's value column,
// edited with its width as the editor's maxLen, and put back into the
// record however the edit ended.
using PageField = settings::RecordField;
std::string fieldValueText(const PageField& field, const settings::FileSetConfig& cfg);
void storeFieldText(const PageField& field, settings::FileSetConfig& cfg, const std::string& text);

// What a page adds to the shared loop: text drawn once the fields are
// drawn, and a step after a field was stored (given the text stored and
// the value text the edit began with).
struct FieldPageExtras {
  void (*afterDrawing)(const settings::FileSetConfig&, std::span<const PageField>, int valueColumn) = nullptr;
  void (*afterStoring)(settings::FileSetConfig&, std::span<const PageField>, int valueColumn, size_t field,
                       const std::string& text, const std::string& oldText) = nullptr;
};

// A field page: always editing one field; Up, Down and Enter move
// around the page (wrapping), Esc ends it. The value column is the length
// of the first label + 4.
// As a screen of the menu's loop, and run on its own; `cfg` and `fields`
// must outlive the screen.
std::unique_ptr<MenuScreen> fieldPageScreen(settings::FileSetConfig& cfg, std::span<const PageField> fields,
                                            const FieldPageExtras& extras = {});
void runFieldPage(settings::FileSetConfig& cfg, std::span<const PageField> fields,
                  const FieldPageExtras& extras = {});

// Draws field `field` (0-based) in normalColor: a blank and its value
// text, filled with blanks to width + 2 characters.
void drawFieldValue(const settings::FileSetConfig& cfg, std::span<const PageField> fields, int valueColumn,
                    size_t field);

// The Path / Filenames and In/Exclude Limiters pages.
void editPathPage(settings::FileSetConfig& cfg);
void editLimitersPage(settings::FileSetConfig& cfg);

// The name rule of the Path / Filenames page: a changed file-set name
// gives the four mask names that name and their fixed extensions.
void applyFileSetNameRule(settings::FileSetConfig& cfg, const std::string& name);

}  // namespace menu
