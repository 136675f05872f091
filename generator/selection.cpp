// Placeholder until area selection lands: every area is selected.
#include "generator/selection.h"

namespace generator {

void addIncludeName(const std::string&) {}
void addExcludeName(const std::string&) {}
void addIncludeListFile(const std::string&) {}
void addExcludeListFile(const std::string&) {}
void applyIncludeList() {}
void applyStoredExcludeList() {}
bool isAreaSelected(const hostdata::FileArea&) { return true; }
void removeListTemporaries() {}

}  // namespace generator
