// The live status lines under the "Status " panel title (rows R+1..R+4,
// R = kStatusPanelRow): labels in accentColor, values in valueColor, at fixed
// columns, so the rows update in place. The terminal follows at most every
// few dozen milliseconds; showBuilding, showFilesListed and showAreaAndFreeMemory,
// called for every file, reach the screen model only then, or when anything
// else uses the screen (screen::settleScreen).
#pragma once

#include <string>

namespace screen {

void showAreaNumber(int areasListed);
void showFilesListed(int filesListed);
void showCacheUsed(long listingStoreFill);
// "Flushing Cache to Disk" while a store is written to a file.
void showFlushing(long listingStoreFill);
// Removes the flushing message again; the cursor ends at column 1 of R+2.
void endFlushing();
// "Free Memory: " and the area being processed ("Processing: ").
void showAreaAndFreeMemory(const std::string& areaName);
void showBuilding(const std::string& areaName);
void showCreatingFile(const std::string& outputFileName);

}  // namespace screen
