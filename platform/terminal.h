// Standard output: whether it is a terminal, and raw writes to it.
#pragma once

#include <string_view>

namespace platform {

bool stdoutIsTerminal();
int stdoutDescriptor();
// Writes all of `bytes` to standard output; false when it could not.
bool writeStdout(std::string_view bytes);

}  // namespace platform
