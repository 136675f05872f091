// Text files read line by line and written through a buffer.
//
// A line ends at CR LF, at a lone LF or at a lone CR; a line longer than
// the reader's limit is cut and the rest of it skipped, as a 255-character
// string read would. The end of the file is reached when nothing is left
// after the last line end, so a file "A<CR><LF>" holds one line and an empty
// file none (readers that want one empty line from an empty file, such as
// the list masks, read once before testing the end).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/tempfiles.h"
#include "platform/writebehind.h"

namespace store {

struct TextReader {
  platform::DosFile file;
  std::string buffer;
  size_t pos = 0;
  bool fileDone = false;  // no more bytes to read from the file
  int error = 0;          // first read error
};

// DOS error code of the open (0 = open).
int openTextRead(TextReader& r, const std::string& path);
// True when no character is left.
bool textEof(TextReader& r);
// Reads one line (without its line end), cut to maxLen. Returns the DOS
// error code of a failed read, else 0.
int readTextLine(TextReader& r, std::string& line, size_t maxLen = 255);
int closeTextRead(TextReader& r);

// What a line-by-line read of a list or included file does at a Ctrl-Z.
enum class CtrlZ { IsText, EndsTheFile };

// Files the sysop writes (masks, list files, files a mask includes) may be
// UTF-8 from a Linux editor: such a file is decoded to code page 437 as it
// is read (platform::linesToCp437), so lengths count characters. The
// program's own files (the list temporaries) are read as stored.
enum class TextSource {
  AsStored,
  Sysop,  // UTF-8 or CP437, told by reading the file first
  Utf8,   // a sysop's file already known to be UTF-8 (isUtf8TextFile)
};

// True when every line of the file is valid UTF-8 and one at least holds a
// multi-byte sequence (false when it cannot be opened): a sysop's file to
// decode. A caller that reads the same file again and again asks once.
bool isUtf8TextFile(const std::string& path, CtrlZ ctrlZ);

// Reads the text file at `path` as a stream: `onLine` gets each line in
// turn (cut to 255 characters), and returns false to stop the read there.
// Memory stays flat whatever the file's size. A Sysop file is read twice:
// first to tell whether it is UTF-8, then line by line, decoded when it is
// (a character without a CP437 form becomes '?', with one warning naming
// the file and line). Returns the DOS error code of the open (nothing is
// read then); a read failure ends the run through the unchecked-I/O exit.
// When the open fails and `failedOpen` is given, it gets the file as the
// open left it (where, and why: for the failure's second line).
int forEachTextLine(const std::string& path, CtrlZ ctrlZ, const std::function<bool(const std::string&)>& onLine,
                    TextSource source = TextSource::AsStored, platform::DosFile* failedOpen = nullptr);

// Up to `maxLines` lines of an open text file, each cut to maxLen
// characters (the masks: at most 50 lines). With `emptyIsOneLine` an empty
// file gives one empty line. A character of a Sysop file without a CP437
// form becomes '?' and one warning names the file and line. Returns the
// DOS error code of a failed read, else 0.
int readTextLines(TextReader& r, std::vector<std::string>& lines, size_t maxLines, size_t maxLen,
                  TextSource source, bool emptyIsOneLine = false);

// What a writer makes of the CP437 text given to writeText.
enum class TextEncoding {
  Cp437,  // the bytes as they are
  Utf8,   // each byte as its glyph in UTF-8 (TAB and line ends stay)
  Html,   // UTF-8 with <, > and & escaped
};

// Text from the host (names, titles, descriptions) is stored text: in
// UTF-8 and HTML none of its bytes may act as a control character, or a
// description holding CR LF would print a line of its own. A UTF-8 or HTML
// writer drops zero bytes, and a CR or TAB followed by a zero byte is that
// byte's glyph, not a line end or a tab; storedTextMarked puts such a zero
// after each CR and TAB of stored text (and drops the text's own zero
// bytes, which have no glyph and never reach a listing). At most twice the
// bytes; `out` needs that room. The code page 437 listing keeps the stored
// bytes as they are and is never marked.
char* storedTextMarked(std::string_view text, char* out);
void appendStoredText(std::string& out, std::string_view text, bool marked);
// True when `text` holds a byte that marking changes (CR, TAB, zero): most
// stored text holds none and is copied as it is.
bool needsMarks(std::string_view text);

struct TextWriter {
  platform::DosFile file;
  TextEncoding encoding = TextEncoding::Cp437;
  bool lfLineEnds = false;  // CR LF written as LF
  bool pendingCr = false;   // a CR whose next byte is not seen yet
  bool pendingTab = false;  // the same for a TAB (UTF-8 and HTML)
  // Bytes not written yet: the first `used` of `buffer`. The storage is
  // kept between flushes, so encoding writes straight into it.
  std::string buffer;
  size_t used = 0;
  int error = 0;       // first write error
  int64_t bytesWritten = 0;  // bytes handed on (to the file or to memory)
  bool isOpen = false;
  bool attached = false;  // standard output: never closed here
  bool toMemory = false;  // collect into `memory` instead of writing
  std::string memory;
  // When set, full buffers are written by its thread while more are made.
  std::unique_ptr<platform::WriteBehind> behind;
};

int createTextWrite(TextWriter& w, const std::string& path);
// A temporary of the run: made as linuxDir + baseName + ".QTMP-XXXXXX"
// (platform::createTempFile: exclusive, mode 0600, locked, removed by a
// signal), or appended to through its own descriptor.
int createPrivateTextWrite(TextWriter& w, platform::TempFile& t, const std::string& linuxDir,
                           const std::string& baseName);
int appendPrivateTextWrite(TextWriter& w, const platform::TempFile& t);
// Writes to a file opened elsewhere; closeTextWrite closes it.
void adoptTextWrite(TextWriter& w, const platform::DosFile& file);
// Writes to an already open descriptor (standard output).
void attachTextWrite(TextWriter& w, int fd, const std::string& name);
// Collects everything written in w.memory.
void memoryTextWrite(TextWriter& w, const std::string& name);
// Set after the writer is opened (opening resets it).
void setTextEncoding(TextWriter& w, TextEncoding encoding, bool lfLineEnds);
// From here the writer's buffers go out in large pieces written by a
// thread of their own (platform::WriteBehind) while the caller goes on; a
// failure shows at the next flush or at the close, as before. Not when
// the run may start no helper thread or the system gives none: then the
// caller's own thread writes.
void startWriteBehind(TextWriter& w);
// Waits until the thread has written everything handed to it and stops
// it (nothing when none was started); the writer's first error.
int finishWriteBehind(TextWriter& w);
// True when the writer passes its text on unchanged.
bool writesAsStored(const TextWriter& w);
void writeText(TextWriter& w, std::string_view text);
// Markup (ASCII or UTF-8) written as it is, whatever the encoding.
void writeRaw(TextWriter& w, std::string_view text);
// The line end this writer writes: "\r\n" or "\n".
std::string_view lineEnd(const TextWriter& w);
// Replaces bytes already written at `position` (a file writer: not for
// standard output); returns the DOS error code.
int overwriteTextAt(TextWriter& w, int64_t position, std::string_view bytes);
// Writes the buffer out; returns the first error so far.
int flushTextWrite(TextWriter& w);
// Flushes and closes; returns the first error (write or close).
int closeTextWrite(TextWriter& w);
// Closes without writing what is still buffered (output that is given up);
// never fails.
void abandonTextWrite(TextWriter& w);

}  // namespace store
