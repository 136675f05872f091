// Area selection (interface; the implementation arrives with the area
// selection work).
#pragma once

#include <string>

#include "hostdata/fileareas.h"

namespace generator {

void addIncludeName(const std::string& name);
void addExcludeName(const std::string& name);
void addIncludeListFile(const std::string& path);
void addExcludeListFile(const std::string& path);
void applyIncludeList();
void applyStoredExcludeList();
bool isAreaSelected(const hostdata::FileArea& area);
void removeListTemporaries();

}  // namespace generator
