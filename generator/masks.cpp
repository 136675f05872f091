// Placeholder until the mask files land: no mask is used.
#include "generator/masks.h"

namespace generator {
MaskState masks;
void resetMasks() { masks = MaskState{}; }
void loadDirMask() { masks.dirMaskLoaded = false; }
void buildMaskAreaHeader(const hostdata::FileArea&) {}
void expandMaskFile(const std::string&, store::TextWriter&) {}
}  // namespace generator
