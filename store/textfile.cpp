#include "store/textfile.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/exit.h"

namespace store {
namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;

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

int readTextLines(TextReader& r, std::vector<std::string>& lines, size_t maxLines, size_t maxLen, TextSource source,
                  bool emptyIsOneLine) {
  lines.clear();
  // A CP437 character takes at most 3 bytes in UTF-8, and a byte-order
  // mark 3 more: read enough bytes for maxLen characters.
  const size_t rawLimit = source == TextSource::Sysop ? maxLen * 3 + 3 : maxLen;
  std::string line;
  bool first = true;
  while (lines.size() < maxLines && ((first && emptyIsOneLine) || !textEof(r))) {
    first = false;
    int code = readTextLine(r, line, rawLimit);
    if (code != 0) return code;
    lines.push_back(line);
  }
  if (r.error != 0) return r.error;
  if (source == TextSource::Sysop) {
    platform::warnUnmappedCharacters(r.file.path, platform::linesToCp437(lines, maxLen, rawLimit));
  }
  return 0;
}

std::vector<std::string> readAllTextLines(const std::string& path, TextSource source) {
  std::vector<std::string> lines;
  TextReader in;
  int code = openTextRead(in, path);
  if (code != 0) platform::runtimeError(code, "opening " + path);
  code = readTextLines(in, lines, SIZE_MAX, 255, source);
  if (code != 0) platform::runtimeError(code, "reading " + path);
  closeTextRead(in);
  return lines;
}

int closeTextRead(TextReader& r) {
  if (r.file.fd < 0) return 0;
  return platform::closeFile(r.file);
}

int createTextWrite(TextWriter& w, const std::string& path) {
  w = TextWriter{};
  int code = platform::createFile(w.file, path);
  w.isOpen = code == 0;
  return code;
}

int appendTextWrite(TextWriter& w, const std::string& path) {
  w = TextWriter{};
  int code = platform::openAppend(w.file, path);
  if (code != 0) code = platform::createFile(w.file, path);
  w.isOpen = code == 0;
  return code;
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

bool writesAsStored(const TextWriter& w) { return w.encoding == TextEncoding::Cp437 && !w.lfLineEnds; }

std::string_view lineEnd(const TextWriter& w) { return w.lfLineEnds ? "\n" : "\r\n"; }

namespace {

// A CR that is no line end: in UTF-8 its glyph, so the layout holds.
void writeLoneCr(TextWriter& w) {
  if (w.encoding == TextEncoding::Cp437) {
    w.buffer.push_back('\r');
  } else {
    w.buffer.append(platform::cp437GlyphUtf8('\r'));
  }
}

// Line ends are CR LF pairs; a CR is held until the next byte shows which
// it is, also across calls.
void writeEncoded(TextWriter& w, std::string_view text) {
  const bool html = w.encoding == TextEncoding::Html;
  const bool cp437 = w.encoding == TextEncoding::Cp437;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (w.pendingCr) {
      w.pendingCr = false;
      if (b == '\n') {
        w.buffer.append(lineEnd(w));
        ++i;
        continue;
      }
      writeLoneCr(w);
    }
    if (b == '\r') {
      w.pendingCr = true;
      ++i;
      continue;
    }
    if (cp437) {
      // Only the line ends change: copy up to the next CR.
      size_t end = text.find('\r', i);
      if (end == std::string_view::npos) end = n;
      w.buffer.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (b >= 0x20 && b < 0x7F && !(html && (b == '<' || b == '>' || b == '&'))) {
      size_t end = i + 1;
      while (end < n) {
        const auto c = static_cast<uint8_t>(text[end]);
        if (c < 0x20 || c >= 0x7F || (html && (c == '<' || c == '>' || c == '&'))) break;
        ++end;
      }
      w.buffer.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (b == '\t') {
      w.buffer.push_back('\t');
    } else if (b == '<') {
      w.buffer.append("&lt;");
    } else if (b == '>') {
      w.buffer.append("&gt;");
    } else if (b == '&') {
      w.buffer.append("&amp;");
    } else {
      w.buffer.append(platform::cp437GlyphUtf8(b));  // a lone LF too; 0x00 has none
    }
    ++i;
  }
}

}  // namespace

void writeRaw(TextWriter& w, std::string_view text) {
  if (w.pendingCr) {
    w.pendingCr = false;
    writeLoneCr(w);
  }
  w.buffer.append(text);
  if (w.buffer.size() >= kWriteChunk) flushTextWrite(w);
}

void writeText(TextWriter& w, std::string_view text) {
  if (!writesAsStored(w)) {
    writeEncoded(w, text);
    if (w.buffer.size() >= kWriteChunk) flushTextWrite(w);
    return;
  }
  if (text.size() >= kWriteChunk / 4 && !w.toMemory) {
    // A large piece goes out as it is, without a copy into the buffer.
    flushTextWrite(w);
    if (w.error == 0 && w.isOpen) w.error = platform::writeBytes(w.file, text.data(), text.size());
    return;
  }
  w.buffer.append(text);
  if (w.buffer.size() >= kWriteChunk) flushTextWrite(w);
}

void memoryTextWrite(TextWriter& w, const std::string& name) {
  w = TextWriter{};
  w.file.path = name;
  w.isOpen = true;
  w.attached = true;
  w.toMemory = true;
}

int flushTextWrite(TextWriter& w) {
  if (w.toMemory) {
    w.memory += w.buffer;
  } else if (!w.buffer.empty() && w.error == 0 && w.isOpen) {
    w.error = platform::writeBytes(w.file, w.buffer.data(), w.buffer.size());
  }
  w.buffer.clear();
  return w.error;
}

int closeTextWrite(TextWriter& w) {
  if (w.pendingCr) {
    w.pendingCr = false;
    writeLoneCr(w);
  }
  int code = flushTextWrite(w);
  if (w.isOpen && !w.attached) {
    int closeCode = platform::closeFile(w.file);
    if (code == 0) code = closeCode;
  }
  w.isOpen = false;
  return code;
}

}  // namespace store
