// Descriptors 0, 1 and 2: standard input, output and error.
//
// A program started with one of them closed (`quillory 255 >&-`, a cron
// line or a daemon that closed its own) would give that number to the next
// file it opens, and every write meant for standard output or error would
// land in that file: the host's CONFIG.SL2, say. So before anything else is
// opened, each of them that is not open is opened on /dev/null (as cron,
// daemons and coreutils do), and every descriptor the program opens is
// kept above them.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open, and
// remembers which were closed. The first thing the program does.
void openClosedStandardStreams();

// True when standard output was closed when the program started: what is
// meant for it cannot reach anyone (its /dev/null takes it).
bool standardOutputWasClosed();
// For what is about to be written to standard output: when it was closed,
// "Runtime error 101 writing standard output" with the line "standard
// output is closed", before anything is written.
void refuseClosedStandardOutput();

// A descriptor just opened, kept off 0, 1 and 2: one of those numbers is
// moved to a number above them (close-on-exec) and closed; any other is
// given back as it is. -1 with errno set when it cannot be moved (it is
// closed then); -1 stays -1.
int aboveStandardStreams(int fd);
// A second descriptor of the same open file, above 0, 1 and 2
// (close-on-exec); -1 with errno set when none can be had.
int duplicateDescriptor(int fd);

}  // namespace platform
