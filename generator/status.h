// The live status lines below the "Status " panel title.
#pragma once

#include <string>

namespace generator {

void showAreaNumber(int areasListed);
void showFilesListed(int filesListed);
void showCacheUsed(long listingStoreFill);
void showFlushing(long listingStoreFill);
void endFlushing();
void showFreeMemory(const std::string& areaName);
void showBuilding(const std::string& areaName);
void showCreatingFile(const std::string& outputFileName);

}  // namespace generator
