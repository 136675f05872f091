// Area figure texts and the column key. (Placeholder until the full layout
// module lands; it replaces this file.)
#include "generator/layout.h"

#include "generator/settings.h"
#include "store/textutil.h"

namespace generator {

std::string fileCountText(int32_t fileCount) { return store::padRight(std::to_string(fileCount), 2); }

// Tenths become a ratio without needless zeros: 15 gives "1.5:1", 5 gives ".5:1" and 20 gives
// "2:1". The value is widened to int first, so negating -32768 cannot overflow.
std::string costText(int16_t costTenths) {
  if (costTenths == 0) return "Free!";
  int value = costTenths;
  std::string text = value < 0 ? "-" : "";
  if (value < 0) value = -value;
  text += std::to_string(value / 10) + "." + std::to_string(value % 10);
  if (text[0] == '0') text.erase(0, 1);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + ":1";
}

std::string freeText(int16_t freeKilobytes) { return std::to_string(freeKilobytes) + "k"; }

// Each title piece must keep the width that autoDescColumnValue adds for it, or descriptions no
// longer start under their title.
void buildColumnKey(store::LineStore& dest) {
  if (settings.dirInfoOnly) return;
  std::string key = " Filename    ";
  if (settings.showStatus) key += "St";
  if (settings.showSizes) key += "   Size";
  if (settings.showDownloads) key += "  Dl";
  if (settings.showDates) key += "    Date   ";
  key += " Description";
  store::appendLine(dest, key);

  if (settings.underlineChar < 32) return;
  const char u = static_cast<char>(settings.underlineChar);
  std::string under = std::string(12, u) + " ";
  if (settings.showStatus) under += std::string(2, u);
  if (settings.showSizes) under += " " + std::string(6, u);
  if (settings.showDownloads) under += " " + std::string(3, u);
  if (settings.showDates) under += "  " + std::string(8, u) + "  ";
  // The description's underline fills the line up to 75 characters; with all columns shown, 13 + 2
  // + 7 + 4 + 12 = 38 are taken and 37 remain.
  if (under.size() < 75) under += std::string(75 - under.size(), u);
  store::appendLine(dest, under);
}

}  // namespace generator
