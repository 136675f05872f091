// Standard output: whether it is a terminal, and raw writes to it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool stdoutIsTerminal();
int stdoutDescriptor();
// Writes all of `bytes` to standard output; false when it could not.
bool writeStdout(std::string_view bytes);
// Copies the CP437 file at `linuxPath` to standard output as UTF-8, piece by
// piece; 0, or the errno of the failure to read or write it.
int copyFileToStdoutAsUtf8(const std::string& linuxPath);
// The same for a file that is UTF-8 already: copied as it is, by the
// system's own copy where it can.
int copyFileToStdout(const std::string& linuxPath);

}  // namespace platform
