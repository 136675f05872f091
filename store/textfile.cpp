#include "store/textfile.h"

#include <errno.h>

#include <cstdint>
#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/tempfiles.h"
#include "platform/threads.h"

namespace store {
namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kLineLimit = 255;
constexpr char kCtrlZ = 26;
// A CP437 character takes at most 3 bytes in UTF-8, and a byte-order mark
// 3 more: a sysop's line is read with room for 255 characters.
constexpr size_t kSysopLineBytes = kLineLimit * 3 + 3;
// Encoded text goes out in larger writes: the kernel takes them faster.
constexpr size_t kEncodedChunk = 512 * 1024;
// Text written as stored goes out in writes of this size too: pieces
// smaller than half of it are gathered first. A listing goes out in pieces
// of some 32 KB, and a write costs the kernel about as much again as the
// copy into this buffer.
constexpr size_t kStoredChunk = 256 * 1024;
// With a thread writing behind, pieces of this size: several are held at
// once (one filled, one waiting, one being written). Each hand-over costs
// both threads a wake-up, so pieces are as large as the memory allows.
constexpr size_t kBehindChunk = 384 * 1024;

// When the buffer goes out.
size_t flushAt(const TextWriter& w) {
  if (w.behind) return kBehindChunk;
  return writesAsStored(w) ? kStoredChunk : kEncodedChunk;
}

// Makes at least one unread byte available unless the file is done.
bool fill(TextReader& r) {
  if (r.pos < r.buffer.size()) return true;
  if (r.fileDone) return false;
  r.buffer.resize(kReadChunk);
  size_t got = 0;
  int code = platform::readBytes(r.file, r.buffer.data(), kReadChunk, got);
  r.buffer.resize(got);
  r.pos = 0;
  if (code != 0) {
    r.error = code;
    r.fileDone = true;
  } else if (got == 0) {
    r.fileDone = true;
  }
  return r.pos < r.buffer.size();
}
}  // namespace

int openTextRead(TextReader& r, const std::string& path) {
  r = TextReader{};
  return platform::openExisting(r.file, path);
}

bool textEof(TextReader& r) { return !fill(r); }

int readTextLine(TextReader& r, std::string& line, size_t maxLen) {
  line.clear();
  while (fill(r)) {
    char c = r.buffer[r.pos++];
    if (c == '\n') break;
    if (c == '\r') {
      if (fill(r) && r.buffer[r.pos] == '\n') ++r.pos;
      break;
    }
    if (line.size() < maxLen) line += c;
  }
  return r.error;
}

namespace {

// The lines of a file as stored, each cut to `limit` bytes.
int forEachRawLine(const std::string& path, CtrlZ ctrlZ, size_t limit,
                   const std::function<bool(const std::string&)>& onLine, platform::DosFile* failedOpen = nullptr) {
  TextReader in;
  int code = openTextRead(in, path);
  if (code != 0) {
    if (failedOpen) *failedOpen = in.file;
    return code;
  }
  const bool endAtCtrlZ = ctrlZ == CtrlZ::EndsTheFile;
  std::string line;
  bool more = true;
  while (more && !textEof(in)) {
    if (endAtCtrlZ && in.buffer[in.pos] == kCtrlZ) break;
    line.clear();
    // readTextLine, with a Ctrl-Z ending the line and the file.
    bool ended = false;
    while (!ended && fill(in)) {
      char c = in.buffer[in.pos++];
      if (c == '\n') break;
      if (c == '\r') {
        if (fill(in) && in.buffer[in.pos] == '\n') ++in.pos;
        break;
      }
      if (endAtCtrlZ && c == kCtrlZ) {
        ended = true;
      } else if (line.size() < limit) {
        line += c;
      }
    }
    if (in.error != 0) {
      const platform::DosFile failed = in.file;
      closeTextRead(in);
      platform::runtimeError(in.error, "reading " + path, failed);
    }
    more = onLine(line) && !ended;
  }
  if (in.error != 0) {
    const platform::DosFile failed = in.file;
    closeTextRead(in);
    platform::runtimeError(in.error, "reading " + path, failed);
  }
  closeTextRead(in);
  return 0;
}

}  // namespace

bool isUtf8TextFile(const std::string& path, CtrlZ ctrlZ) {
  bool utf8 = true;
  bool multiByte = false;
  int code = forEachRawLine(path, ctrlZ, kSysopLineBytes, [&](const std::string& line) {
    utf8 = platform::isUtf8Line(line, kSysopLineBytes, multiByte);
    return utf8;
  });
  return code == 0 && utf8 && multiByte;
}

int forEachTextLine(const std::string& path, CtrlZ ctrlZ, const std::function<bool(const std::string&)>& onLine,
                    TextSource source, platform::DosFile* failedOpen) {
  if (source == TextSource::Sysop) source = isUtf8TextFile(path, ctrlZ) ? TextSource::Utf8 : TextSource::AsStored;
  if (source == TextSource::AsStored) return forEachRawLine(path, ctrlZ, kLineLimit, onLine, failedOpen);
  size_t number = 0;
  size_t firstUnmapped = 0;
  int code = forEachRawLine(path, ctrlZ, kSysopLineBytes, [&](const std::string& raw) {
    ++number;
    std::string line = raw;
    if (platform::utf8LineToCp437(line, number == 1) && firstUnmapped == 0) firstUnmapped = number;
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    return onLine(line);
  }, failedOpen);
  platform::warnUnmappedCharacters(path, static_cast<int>(firstUnmapped));
  return code;
}

int readTextLines(TextReader& r, std::vector<std::string>& lines, size_t maxLines, size_t maxLen, TextSource source,
                  bool emptyIsOneLine) {
  lines.clear();
  // A CP437 character takes at most 3 bytes in UTF-8, and a byte-order
  // mark 3 more: read enough bytes for maxLen characters.
  const size_t rawLimit = source != TextSource::AsStored ? maxLen * 3 + 3 : maxLen;
  std::string line;
  bool first = true;
  while (lines.size() < maxLines && ((first && emptyIsOneLine) || !textEof(r))) {
    first = false;
    int code = readTextLine(r, line, rawLimit);
    if (code != 0) return code;
    lines.push_back(line);
  }
  if (r.error != 0) return r.error;
  if (source != TextSource::AsStored) {
    platform::warnUnmappedCharacters(r.file.path, platform::linesToCp437(lines, maxLen, rawLimit));
  }
  return 0;
}


int closeTextRead(TextReader& r) {
  if (r.file.fd < 0) return 0;
  return platform::closeFile(r.file);
}

namespace {

// A fresh writer on the file that `open` opens.
int openTextWrite(TextWriter& w, const std::string& path, int (*open)(platform::DosFile&, const std::string&)) {
  w = TextWriter{};
  int code = open(w.file, path);
  w.isOpen = code == 0;
  return code;
}

}  // namespace

char* storedTextMarked(std::string_view text, char* out) {
  for (const char c : text) {
    if (c == '\0') continue;
    *out++ = c;
    if (c == '\r' || c == '\t') *out++ = '\0';
  }
  return out;
}

bool needsMarks(std::string_view text) {
  // Most text holds no control byte at all.
  if (!platform::holdsControlByte(text)) return false;
  const size_t n = text.size();
  return std::memchr(text.data(), '\r', n) || std::memchr(text.data(), '\t', n) || std::memchr(text.data(), 0, n);
}

void appendStoredText(std::string& out, std::string_view text, bool marked) {
  if (!marked || !needsMarks(text)) {
    out.append(text);
    return;
  }
  const size_t at = out.size();
  out.resize(at + text.size() * 2);
  out.resize(static_cast<size_t>(storedTextMarked(text, out.data() + at) - out.data()));
}

int createTextWrite(TextWriter& w, const std::string& path) {
  return openTextWrite(w, path, platform::createFile);
}

int createPrivateTextWrite(TextWriter& w, platform::TempFile& t, const std::string& linuxDir,
                           const std::string& baseName) {
  w = TextWriter{};
  int code = platform::createTempFile(t, linuxDir, baseName);
  if (code != 0) {
    w.file.path = linuxDir + baseName;  // where it was to be made
    w.file.linuxPath = w.file.path;
    w.file.sysError = t.file.sysError;
    return code;
  }
  w.file = t.file;
  t.file.fd = -1;  // the writer closes it; the hold keeps the lock
  w.isOpen = true;
  return 0;
}

int appendPrivateTextWrite(TextWriter& w, const platform::TempFile& t) {
  w = TextWriter{};
  w.file = platform::appendToTempFile(t);
  if (w.file.fd < 0) return platform::dosErrorFromErrno(w.file.sysError, platform::IoOp::Open);
  w.isOpen = true;
  return 0;
}

void adoptTextWrite(TextWriter& w, const platform::DosFile& file) {
  w = TextWriter{};
  w.file = file;
  w.isOpen = file.fd >= 0;
}

void attachTextWrite(TextWriter& w, int fd, const std::string& name) {
  w = TextWriter{};
  w.file.fd = fd;
  w.file.writable = true;
  w.file.path = name;
  w.isOpen = true;
  w.attached = true;
}

void setTextEncoding(TextWriter& w, TextEncoding encoding, bool lfLineEnds) {
  w.encoding = encoding;
  w.lfLineEnds = lfLineEnds;
}

void startWriteBehind(TextWriter& w) {
  if (w.toMemory || !w.isOpen || w.file.fd < 0 || w.behind) return;
  if (platform::helperThreadsAllowed(1) == 0) return;
  auto behind = std::make_unique<platform::WriteBehind>(w.file.fd, w.file.linuxPath);
  if (behind->started()) w.behind = std::move(behind);
}

bool writesAsStored(const TextWriter& w) { return w.encoding == TextEncoding::Cp437 && !w.lfLineEnds; }

std::string_view lineEnd(const TextWriter& w) { return w.lfLineEnds ? "\n" : "\r\n"; }

namespace {

// Room for `n` more bytes after what the buffer holds; the storage only
// grows (zeroed once), so nothing is cleared again between flushes.
// It doubles, but not past a little over the largest chunk: a writer with
// a thread behind it keeps several buffers.
char* bufferTail(TextWriter& w, size_t n) {
  // Text as stored goes out before the buffer holds a chunk and a half
  // (what is gathered is below a chunk, each piece gathered below half one).
  const size_t usualMost = w.behind                ? kBehindChunk + kReadChunk
                           : writesAsStored(w)     ? kStoredChunk + kStoredChunk / 2
                                                   : kEncodedChunk + kReadChunk;
  if (w.buffer.size() < w.used + n) {
    w.buffer.resize(std::max(w.used + n, std::min(w.buffer.size() * 2, usualMost)));
  }
  return w.buffer.data() + w.used;
}

void appendBytes(TextWriter& w, std::string_view bytes) {
  std::memcpy(bufferTail(w, bytes.size()), bytes.data(), bytes.size());
  w.used += bytes.size();
}

// A CR that is no line end: in UTF-8 its glyph, so the layout holds.
void writeLoneCr(TextWriter& w) {
  if (w.encoding == TextEncoding::Cp437) {
    appendBytes(w, "\r");
  } else {
    appendBytes(w, platform::cp437GlyphUtf8('\r'));
  }
}

// A TAB held back at the end of a piece whose mark never came: a tab.
void writePendingTab(TextWriter& w) {
  w.pendingTab = false;
  appendBytes(w, "\t");
}

// What each byte needs in an encoding: kept as it is, its glyph, or a
// look of its own (CR, LF, TAB, zero, and in HTML <, > and &).
enum ByteClass : uint8_t { kKeep, kGlyph, kSpecial };

struct ClassTable {
  ByteClass utf8[256];
  ByteClass html[256];
  ClassTable() {
    for (int b = 0; b < 256; ++b) {
      ByteClass c = (b >= 0x20 && b < 0x7F) ? kKeep : kGlyph;
      if (b == '\r' || b == '\n' || b == '\t' || b == 0) c = kSpecial;
      utf8[b] = c;
      html[b] = (b == '<' || b == '>' || b == '&') ? kSpecial : c;
    }
  }
};

const ClassTable& classes() {
  static const ClassTable table;
  return table;
}

// Line ends are CR LF pairs; a CR is held until the next byte shows which
// it is, also across calls. Encoded straight into the buffer, with room
// for the worst case (5 bytes a byte: "&amp;").
void writeEncoded(TextWriter& w, std::string_view text) {
  const bool cp437 = w.encoding == TextEncoding::Cp437;
  const bool html = w.encoding == TextEncoding::Html;
  const ByteClass* cls = w.encoding == TextEncoding::Html ? classes().html : classes().utf8;
  // Looked up once: a page writes its text in many small pieces.
  static const std::string_view crGlyph = platform::cp437GlyphUtf8('\r');
  static const std::string_view lfGlyph = platform::cp437GlyphUtf8('\n');
  static const std::string_view tabGlyph = platform::cp437GlyphUtf8('\t');
  const std::string_view eol = lineEnd(w);
  const bool crlf = !w.lfLineEnds;
  // At most five bytes for one ("&amp;"), a line end held back, and the 15
  // bytes a run copy may write past its end.
  char* const base = bufferTail(w, text.size() * 5 + 8 + 16);
  char* o = base;
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  const auto* const end = in + text.size();
  auto put = [&o](std::string_view piece) {
    std::memcpy(o, piece.data(), piece.size());
    o += piece.size();
  };
  while (in < end) {
    const uint8_t b = *in;
    if (w.pendingTab) {
      // A TAB that ended the last piece: its mark may begin this one.
      w.pendingTab = false;
      if (b == 0) {
        put(tabGlyph);
        ++in;
        continue;
      }
      *o++ = '\t';
    }
    if (w.pendingCr) {
      w.pendingCr = false;
      if (b == '\n') {
        put(eol);
        ++in;
        continue;
      }
      if (cp437) {
        *o++ = '\r';
      } else {
        put(crGlyph);
      }
    }
    if (b == '\r') {
      w.pendingCr = true;
      ++in;
      continue;
    }
    if (cp437) {
      // Only the line ends change: the run up to the next CR as it is.
      const void* cr = std::memchr(in, '\r', static_cast<size_t>(end - in));
      const size_t run = cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - in) : static_cast<size_t>(end - in);
      std::memcpy(o, in, run);
      o += run;
      in += run;
      continue;
    }
    // Most of a listing is printable ASCII: copied as it is.
    const size_t run = platform::copyPrintableRun(reinterpret_cast<const char*>(in), reinterpret_cast<const char*>(end),
                                                  html ? std::string_view("<>&") : std::string_view(), o);
    o += run;
    in += run;
    if (in == end) break;
    const uint8_t c = *in;
    if (c == '\r') {
      // Most often a line end, whole in this piece.
      if (end - in >= 2 && in[1] == '\n') {
        if (crlf) {
          o[0] = '\r';
          o[1] = '\n';
          o += 2;
        } else {
          *o++ = '\n';
        }
        in += 2;
      }
      continue;
    }
    switch (cls[c]) {
      case kKeep:
        *o++ = static_cast<char>(c);
        ++in;
        break;
      case kGlyph: {
        const std::string_view g = platform::cp437GlyphUtf8(c);
        put(g);
        ++in;
        break;
      }
      case kSpecial:
        if (c == '\n') {
          put(lfGlyph);  // a lone LF
        } else if (c == '\t') {
          // A TAB of stored text carries its mark, a zero byte, after it.
          if (in + 1 == end) {
            w.pendingTab = true;
          } else if (in[1] == 0) {
            put(tabGlyph);
            ++in;
          } else {
            *o++ = '\t';
          }
        } else if (c == '<') {
          put("&lt;");
        } else if (c == '>') {
          put("&gt;");
        } else if (c == '&') {
          put("&amp;");
        }  // a zero byte has no glyph
        ++in;
        break;
    }
  }
  w.used += static_cast<size_t>(o - base);
}

}  // namespace

// Waits for the thread's writes and writes directly from here on; the
// first error of the writer.
int finishWriteBehind(TextWriter& w) {
  if (!w.behind) return w.error;
  int sysError = 0;
  const int code = w.behind->finish(sysError);
  w.behind.reset();
  if (code != 0 && w.error == 0) {
    w.error = code;
    w.file.sysError = sysError;
  }
  if (w.error != 0 && w.file.sysError == EPIPE) platform::stopOnBrokenPipe();
  return w.error;
}

void writeRaw(TextWriter& w, std::string_view text) {
  if (w.pendingCr) {
    w.pendingCr = false;
    writeLoneCr(w);
  }
  if (w.pendingTab) writePendingTab(w);
  appendBytes(w, text);
  if (w.used >= flushAt(w)) flushTextWrite(w);
}

void writeText(TextWriter& w, std::string_view text) {
  if (!writesAsStored(w)) {
    // In slices, so the buffer stays near its chunk size.
    constexpr size_t kSlice = 16 * 1024;
    for (size_t at = 0; at < text.size(); at += kSlice) {
      writeEncoded(w, text.substr(at, kSlice));
      if (w.used >= flushAt(w)) flushTextWrite(w);
    }
    return;
  }
  if (w.behind) {
    // Copied into the buffers the thread writes from.
    appendBytes(w, text);
    if (w.used >= kBehindChunk) flushTextWrite(w);
    return;
  }
  if (text.size() >= kStoredChunk / 2 && !w.toMemory) {
    // A large piece goes out as it is, without a copy into the buffer.
    flushTextWrite(w);
    if (w.error == 0 && w.isOpen) {
      w.error = platform::writeBytes(w.file, text.data(), text.size());
      if (w.error == 0) w.bytesWritten += static_cast<int64_t>(text.size());
    }
    return;
  }
  appendBytes(w, text);
  if (w.used >= kStoredChunk) flushTextWrite(w);
}

void memoryTextWrite(TextWriter& w, const std::string& name) {
  w = TextWriter{};
  w.file.path = name;
  w.isOpen = true;
  w.attached = true;
  w.toMemory = true;
}

int overwriteTextAt(TextWriter& w, int64_t position, std::string_view bytes) {
  if (flushTextWrite(w) != 0) return w.error;
  // Everything before it is written first; the rest goes out directly.
  if (finishWriteBehind(w) != 0) return w.error;
  if (w.toMemory) {
    w.memory.replace(static_cast<size_t>(position), bytes.size(), bytes);
    return 0;
  }
  return platform::writeBytesAt(w.file, position, bytes.data(), bytes.size());
}

int flushTextWrite(TextWriter& w) {
  if (w.behind && !w.toMemory) {
    if (w.used != 0 && w.error == 0 && w.isOpen) {
      w.error = w.behind->handOver(w.buffer, w.used, w.file.sysError);
      if (w.error == 0) w.bytesWritten += static_cast<int64_t>(w.used);
      // The reader of the listing went away: as a write of our own would.
      if (w.error != 0 && w.file.sysError == EPIPE) platform::stopOnBrokenPipe();
    }
    w.used = 0;
    return w.error;
  }
  if (w.toMemory) {
    w.memory.append(w.buffer.data(), w.used);
    w.bytesWritten += static_cast<int64_t>(w.used);
  } else if (w.used != 0 && w.error == 0 && w.isOpen) {
    w.error = platform::writeBytes(w.file, w.buffer.data(), w.used);
    if (w.error == 0) w.bytesWritten += static_cast<int64_t>(w.used);
  }
  w.used = 0;
  return w.error;
}

void abandonTextWrite(TextWriter& w) {
  w.behind.reset();  // its writes end before the file is closed
  if (w.isOpen && !w.attached) platform::closeFile(w.file);
  w = TextWriter{};
}

int closeTextWrite(TextWriter& w) {
  if (w.pendingCr) {
    w.pendingCr = false;
    writeLoneCr(w);
  }
  if (w.pendingTab) writePendingTab(w);
  flushTextWrite(w);
  int code = finishWriteBehind(w);
  if (w.isOpen && !w.attached) {
    int writeError = w.file.sysError;
    int closeCode = platform::closeFile(w.file);
    // The reason kept is the one of the error returned: the first.
    if (code == 0) {
      code = closeCode;
    } else {
      w.file.sysError = writeError;
    }
  }
  w.isOpen = false;
  return code;
}

}  // namespace store
