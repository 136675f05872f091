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
// piece; false when it could not be read or written.
bool copyFileToStdoutAsUtf8(const std::string& linuxPath);
// The same for a file that is UTF-8 already: copied as it is.
// The whole file, as it is, after what standard output has had, by the
// system's own copy where it can; 0 or the errno of the failure.
int sendFileToStdout(const std::string& linuxPath);
bool copyFileToStdout(const std::string& linuxPath);

}  // namespace platform
