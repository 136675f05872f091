// Placeholder until the screen lands: the status lines draw nothing yet.
#include "generator/status.h"

namespace generator {

void showAreaNumber(int) {}
void showFilesListed(int) {}
void showCacheUsed(long) {}
void showFlushing(long) {}
void endFlushing() {}
void showFreeMemory(const std::string&) {}
void showBuilding(const std::string&) {}
void showCreatingFile(const std::string&) {}

}  // namespace generator
