#include "store/textfile.h"

#include "platform/exit.h"
#include "platform/tempfiles.h"

namespace store {
namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr size_t kLineLimit = 255;
constexpr char kCtrlZ = 26;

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

int forEachTextLine(const std::string& path, CtrlZ ctrlZ, const std::function<bool(const std::string&)>& onLine) {
  TextReader in;
  int code = openTextRead(in, path);
  if (code != 0) return code;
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
      } else if (line.size() < kLineLimit) {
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

int createPrivateTextWrite(TextWriter& w, const std::string& path) {
  w = TextWriter{};
  int code = platform::createExclusiveFile(w.file, path);
  w.isOpen = code == 0;
  return code;
}

int appendPrivateTextWrite(TextWriter& w, const std::string& path) {
  w = TextWriter{};
  int code = platform::appendNoFollow(w.file, path);
  w.isOpen = code == 0;
  return code;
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

void writeText(TextWriter& w, std::string_view text) {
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
  int code = flushTextWrite(w);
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
