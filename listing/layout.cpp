#include "listing/layout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "listing/readahead.h"
#include "listing/walk.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "store/sizes.h"
#include "store/text.h"

namespace listing {
namespace {

using store::LineStore;

const std::string kRule(78, static_cast<char>(0xC4));

bool isMarkerLine(std::string_view trimmed) {
  return trimmed.size() >= 4 && static_cast<unsigned char>(trimmed[0]) == 0xFF &&
         static_cast<unsigned char>(trimmed[1]) == 0xF0 && static_cast<unsigned char>(trimmed[2]) == 0xF0 &&
         static_cast<unsigned char>(trimmed[3]) == 0xFF;
}

// The size column: formatSize with its second decimal removed (12.34k
// gives 12.3k). Written into `buf` (room for store::kFormatSizeRoom);
// returns the length.
size_t sizeColumnText(int64_t bytes, char* buf) {
  size_t n = store::formatSizeTo(bytes, buf);
  // "W.DDu": drop the second D. The "0.0k" of a negative size stays.
  if (n >= 5 && buf[n - 4] == '.') {
    buf[n - 2] = buf[n - 1];
    --n;
  }
  return n;
}

// "12-31-93" (USA) or "31-12-93": numbers without leading zeros, the year
// as stored. Written into `buf` (room for 12 characters); returns the length.
size_t dateColumnText(const uint8_t fileDate[3], char* buf) {
  const bool dayFirst = settings::datesDayFirst(settings::live);
  const uint8_t first = dayFirst ? fileDate[2] : fileDate[1];
  const uint8_t second = dayFirst ? fileDate[1] : fileDate[2];
  char* o = std::to_chars(buf, buf + 3, first).ptr;
  *o++ = '-';
  o = std::to_chars(o, o + 3, second).ptr;
  *o++ = '-';
  o = std::to_chars(o, o + 3, fileDate[0]).ptr;
  return static_cast<size_t>(o - buf);
}

// Appends text to the wrap buffer, which holds at most 30,400 bytes.
void addToWrapBuffer(std::string& buffer, std::string_view text) {
  size_t room = static_cast<size_t>(store::kWrapBufferLimit) - std::min(buffer.size(), size_t(store::kWrapBufferLimit));
  buffer.append(text, 0, std::min(room, text.size()));
}

// The wrap buffer's memory: checked (exit 203 when short), or with
// `memoryAsked` only noted for the one who checks.
void askWrapMemory(bool* memoryAsked) {
  if (memoryAsked) {
    *memoryAsked = true;
  } else {
    store::checkWrapBufferMemory();
  }
}

void buildExtendedDescription(LineStore& dest, LineBuffers& buffers, bool marksStoredText,
                              const hostdata::FileEntry& entry, const hostdata::DescriptionLines* lines,
                              bool* memoryAsked) {
  const int column = effectiveDescColumn();
  bool linesRead = false;
  bool extraRan = false;
  if (entry.edfRecord != 0) {
    if (!lines) return;
    const hostdata::DescriptionLines& desc = *lines;
    linesRead = !desc.empty();
    // Asked once for the whole description: most hold no control byte.
    const bool marked = marksStoredText && store::needsMarks(desc.joined());

    // First pass: marker lines go out at once; the others decide whether
    // the text is re-wrapped and how wide it is.
    bool wrap = true;
    bool joinedAsStored = true;  // no marker line, nothing to trim
    size_t maxLen = 0;
    const size_t count = desc.count();
    // Where each line's text starts once leading characters of code 32 or
    // below are gone (at least one character stays); marker lines get
    // npos after they are written.
    std::vector<size_t>& textStart = buffers.textStart;
    textStart.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const std::string_view line = desc.line(i);
      size_t t = 0;
      while (line.size() - t > 1 && static_cast<unsigned char>(line[t]) <= 32) ++t;
      std::string_view trimmed = line.substr(t);
      if (t) joinedAsStored = false;
      if (isMarkerLine(trimmed)) {
        textStart[i] = std::string::npos;
        joinedAsStored = false;
        dest.bytes.push_back(' ');
        store::appendStoredText(dest.bytes, trimmed, marked);
        dest.bytes.append("\r\n");
        continue;
      }
      textStart[i] = t;
      maxLen = std::max(maxLen, trimmed.size());
      if (trimmed.empty() || !settings::live.wrapCharSet.has(static_cast<unsigned char>(trimmed[0]))) wrap = false;
    }

    if (wrap) {
      askWrapMemory(memoryAsked);
      if (joinedAsStored) {
        // The decoded text already holds each line followed by a blank.
        std::string_view joined = desc.joined();
        wrapText(joined.substr(0, std::min(joined.size(), size_t(store::kWrapBufferLimit))), dest, column - 1, marked);
      } else {
        std::string& buffer = buffers.wrap;
        buffer.clear();
        for (size_t i = 0; i < count; ++i) {
          if (textStart[i] == std::string::npos) continue;
          addToWrapBuffer(buffer, desc.line(i).substr(textStart[i]));
          addToWrapBuffer(buffer, " ");
        }
        wrapText(buffer, dest, column - 1, marked);
      }
    } else {
      size_t indent = 0;
      if (maxLen + static_cast<size_t>(column) < 78) {
        indent = static_cast<size_t>(column);
      } else if (maxLen < 78) {
        indent = 78 - maxLen;
      }
      for (size_t i = 0; i < count; ++i) {
        if (textStart[i] == std::string::npos) continue;
        dest.bytes.append(indent, ' ');
        store::appendStoredText(dest.bytes, desc.line(i), marked);
        dest.bytes.append("\r\n");
      }
    }
  } else if (!entry.extraLines[0].empty()) {
    askWrapMemory(memoryAsked);
    std::string& buffer = buffers.wrap;
    buffer.clear();
    for (const std::string& extra : entry.extraLines) {
      if (extra.empty()) continue;
      std::string text;
      for (char c : store::trimLeft(extra)) {
        if (static_cast<unsigned char>(c) >= 32) text += c;
      }
      addToWrapBuffer(buffer, text + " ");
    }
    wrapText(buffer, dest, column - 1);
    extraRan = true;
  }

  if (settings::live.blankLineAfterEdf && (linesRead || extraRan)) store::appendLine(dest, "");
}

}  // namespace

int autoDescColumnValue() {
  int column = 15;
  if (settings::live.showStatus) column += 2;
  if (settings::live.showSizes) column += 7;
  if (settings::live.showDownloads) column += 4;
  if (settings::live.showDates) column += 11;
  return column;
}

int effectiveDescColumn() {
  if (settings::live.descColumn == 0) return autoDescColumnValue();
  return settings::live.descColumn;
}

std::string fileCountText(int32_t fileCount) { return store::padRight(std::to_string(fileCount), 2); }

std::string costText(int16_t costTenths) {
  if (costTenths == 0) return "Free!";
  int v = costTenths;
  bool negative = v < 0;
  int magnitude = negative ? -v : v;
  std::string text = std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
  if (negative) text = "-" + text;
  if (!text.empty() && text[0] == '0') text.erase(0, 1);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.erase(text.size() - 2);
  return text + ":1";
}

std::string freeText(int16_t freeKilobytes) { return std::to_string(freeKilobytes) + "k"; }

void wrapText(std::string_view text, LineStore& dest, int indent, bool markStored) {
  // Asked once for the whole text: most descriptions need no mark.
  const bool marked = markStored && store::needsMarks(text);
  int width = 76 - indent;
  if (width < 1) width = 1;  // a damaged column must not stall the wrap
  const size_t w = static_cast<size_t>(width);
  const size_t n = text.size();
  const size_t blanks = static_cast<size_t>(std::max(indent, 0));
  std::string& out = dest.bytes;
  // An unmarked line is put together here behind the indent, which is
  // written once, and appended in one piece. A line takes at most w + 1
  // characters and a hyphen or the blank, then CR LF.
  char line[256];
  const bool inOnePiece = !marked && blanks + w + 3 <= sizeof line;
  if (inOnePiece) std::fill_n(line, blanks, ' ');
  size_t p = 0;
  while (p < n) {
    // The last blank at p + 1 .. p + w; the byte after the text counts as
    // no blank.
    size_t k = 0;
    const size_t top = std::min(p + w, n - 1);
    if (top > p) {
      const void* blank = memrchr(text.data() + p + 1, ' ', top - p);
      if (blank) k = static_cast<size_t>(static_cast<const char*>(blank) - text.data()) - p;
    }
    size_t begin = p;
    size_t end;
    bool hyphen = k == 0;
    if (hyphen) {
      end = p + std::min(w, n - p);
      p += w;
    } else {
      end = p + k + 1;
      p += k + 1;
    }
    // Leading characters of code 32 or below go, keeping at least one.
    size_t length = end - begin + (hyphen ? 1 : 0);
    while (length > 1 && begin < end && static_cast<unsigned char>(text[begin]) <= 32) {
      ++begin;
      --length;
    }
    if (inOnePiece) {
      char* o = std::copy_n(text.data() + begin, end - begin, line + blanks);
      if (hyphen) *o++ = '-';
      *o++ = '\r';
      *o++ = '\n';
      out.append(line, static_cast<size_t>(o - line));
      continue;
    }
    out.append(blanks, ' ');
    if (marked) {
      store::appendStoredText(out, text.substr(begin, end - begin), true);
    } else {
      out.append(text, begin, end - begin);
    }
    if (hyphen) out.push_back('-');
    out.append("\r\n");
  }
}

bool layoutReadsDescriptions() { return !settings::live.dirInfoOnly && !settings::live.shortDescriptions; }

AheadLayout layoutAhead() { return settings::live.dirInfoOnly ? nullptr : layOutFile; }

void noteFileLaidOut(Pass& pass, const PreparedFile& file) {
  if (!settings::live.shortDescriptions && pass.progress.areaStarted) {
    pass.progress.areaStarted(pass.progress.context, pass.counters.currentAreaName);
  }
  if (file.memoryAsked) store::checkWrapBufferMemory();
}

void buildFileLines(Pass& pass, const PreparedFile& file) {
  if (settings::live.dirInfoOnly) return;
  noteFileLaidOut(pass, file);
  if (file.ready == ReadyText::AsStored) {
    // Laid out by the walk's helper as it read the file ahead.
    pass.stores.areaFilesStore.bytes.append(file.text);
    return;
  }
  layOutFile(pass.stores.areaFilesStore, pass.buffers, pass.stores.marksStoredText, file.entry, file.description, nullptr);
}

void layOutFile(LineStore& destStore, LineBuffers& buffers, bool marksStoredText, const hostdata::FileEntry& entry,
                const hostdata::DescriptionLines* description, bool* memoryAsked) {
  // Put together in one piece and appended once: a host may hold a million
  // files. The pass keeps the line's buffer between files.
  std::string& scratch = buffers.fileLine;
  const size_t room = entry.fileName.size() + entry.description.size() + 128;
  if (scratch.size() < room) scratch.resize(room);
  char* const line = scratch.data();
  char* o = line;
  auto padded = [&o](const char* text, size_t length, size_t width, bool left) {
    size_t fill = length < width ? width - length : 0;
    if (left) o = std::fill_n(o, fill, ' ');
    o = std::copy_n(text, length, o);
    if (!left) o = std::fill_n(o, fill, ' ');
  };
  padded(entry.fileName.data(), entry.fileName.size(), 13, false);
  if (settings::live.showStatus) {
    bool plus = entry.plusMarks[0] || entry.plusMarks[1] || entry.plusMarks[2];
    *o++ = plus ? '+' : ' ';
    *o++ = entry.starMark ? '*' : ' ';
  }
  if (settings::live.showSizes) {
    char size[store::kFormatSizeRoom];
    padded(size, sizeColumnText(int64_t(entry.sizeBlocks) * 128, size), 7, true);
  }
  if (settings::live.showDownloads) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, entry.downloads).ptr;
    padded(digits, static_cast<size_t>(end - digits), 4, true);
  }
  if (settings::live.showDates) {
    char date[12];
    padded(date, dateColumnText(entry.fileDate, date), 10, true);
  }
  *o++ = ' ';
  *o++ = ' ';
  o = std::copy_n(entry.description.data(), entry.description.size(), o);
  std::string& dest = destStore.bytes;
  const std::string_view built(line, static_cast<size_t>(o - line));
  if (marksStoredText && store::needsMarks(built)) {
    // The columns between never hold a control byte: marking the line
    // marks the name and the description (laid out as stored, so the
    // columns are those of the code page 437 line).
    store::appendStoredText(dest, built, true);
    dest.append("\r\n");
  } else {
    *o++ = '\r';
    *o++ = '\n';
    dest.append(line, static_cast<size_t>(o - line));
  }
  if (!settings::live.shortDescriptions) {
    buildExtendedDescription(destStore, buffers, marksStoredText, entry, description, memoryAsked);
  }
}

void buildColumnKey(LineStore& dest) {
  if (settings::live.dirInfoOnly) return;
  std::string key = " Filename    ";
  if (settings::live.showStatus) key += "St";
  if (settings::live.showSizes) key += "   Size";
  if (settings::live.showDownloads) key += "  Dl";
  if (settings::live.showDates) key += "    Date   ";
  key += " Description";
  store::appendLine(dest, key);

  const char u = static_cast<char>(settings::live.underlineChar);
  if (settings::live.underlineChar < 32) return;
  std::string under = std::string(12, u) + " ";
  if (settings::live.showStatus) under += std::string(2, u);
  if (settings::live.showSizes) under += " " + std::string(6, u);
  if (settings::live.showDownloads) under += " " + std::string(3, u);
  if (settings::live.showDates) under += "  " + std::string(8, u) + "  ";
  if (under.size() < 75) under += std::string(75 - under.size(), u);
  store::appendLine(dest, under);
}

void buildAreaHeader(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  if (settings::live.fileInfoOnly) return;
  LineStore& dest = pass.stores.areaHeaderStore;
  store::appendLine(dest, "");
  store::appendLine(dest, kRule);
  store::appendStoredText(dest.bytes, store::centerText(area.name), pass.stores.marksStoredText);
  dest.bytes.append("\r\n");
  store::appendStoredText(dest.bytes, store::centerText(area.title), pass.stores.marksStoredText);
  dest.bytes.append("\r\n");
  std::string totals = store::padRight("Files: " + fileCountText(header.fileCount), 20);
  totals += "Size: " + store::formatSize(pass.counters.areaByteTotal);
  totals = store::padRight(totals, 49);
  totals += "Cost: " + costText(header.costTenths);
  totals = store::padRight(totals, 67);
  totals += "Free: " + freeText(header.freeKilobytes);
  store::appendLine(dest, totals);
  store::appendLine(dest, "");
  store::appendLine(dest, kRule);
  if (header.fileCount >= 1) buildColumnKey(dest);
}

}  // namespace listing
