/*
 * Constant texts that get external linkage from the header's extern declarations.
 */
#include "store/program.h"

namespace store {

const char kProgramLine[] = "Quillory v0.99.9\xE1";
const char kProgramName[] = "Quillory";
const char kProgramVersion[] = "0.99.9";

}  // namespace store
