/*
 * Turns file names into HTML ids, keeps those ids unique within an area or page, and wraps a
 * file's laid-out text in spans that carry its id. The id makers share one escaping routine and
 * differ in the prefix they put before the name. Uniqueness rests on a FileIds state that
 * clearFileIds must reset for each new area or page, and its order flag picks between remembering
 * the last id and a hash table. The markup writer splits the text at a column such as
 * descriptionColumnOf returns, then goes through the further lines one by one.
 */
#include "listing/fileanchors.h"

#include <algorithm>
#include <cstring>

namespace listing {

void appendIdSafeText(std::string& out, std::string_view text, bool keepDot, char escape) {
  static const char kHex[] = "0123456789ABCDEF";
  // Which bytes are kept, with the dot and without it.
  struct KeptTable {
    bool withDot[256] = {};
    bool withoutDot[256] = {};
    KeptTable() {
      for (int b = 0; b < 256; ++b) {
        withoutDot[b] = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_';
        withDot[b] = withoutDot[b] || b == '.';
      }
    }
  };
  // Built once, on the first call, and only read after that.
  static const KeptTable table;
  const bool* const keptByte = keepDot ? table.withDot : table.withoutDot;
  auto kept = [keptByte](unsigned char b) { return keptByte[b]; };
  // Most names are kept whole: appended a run at a time.
  size_t at = 0;
  while (at < text.size()) {
    size_t run = at;
    while (run < text.size() && kept(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + at, run - at);
    if (run == text.size()) break;
    const auto b = static_cast<unsigned char>(text[run]);
    // A blank (0x20) with "~" as the escape becomes "~20". Neither "~" nor, without keepDot, "."
    // is itself kept, so two different names cannot give the same text.
    const char escaped[3] = {escape, kHex[b >> 4], kHex[b & 15]};
    out.append(escaped, 3);
    at = run + 1;
  }
}

std::string idSafeText(std::string_view text, bool keepDot, char escape) {
  std::string part;
  part.reserve(text.size());
  appendIdSafeText(part, text, keepDot, escape);
  return part;
}

std::string fileIdPart(std::string_view fileName) { return idSafeText(fileName, true, '~'); }

void makeSiteFileId(std::string& id, std::string_view fileName) {
  id.assign("file-");
  appendIdSafeText(id, fileName, true, '~');
}

std::string siteFileId(std::string_view fileName) {
  std::string id;
  makeSiteFileId(id, fileName);
  return id;
}

std::string pageFileId(std::string_view areaAnchor, std::string_view fileName) {
  constexpr std::string_view kArea = "area-";
  // The page writer passes an empty file name to get just the "file-GAMES/" part, and puts the
  // finished name part after it.
  if (areaAnchor.substr(0, kArea.size()) == kArea) areaAnchor.remove_prefix(kArea.size());
  return "file-" + std::string(areaAnchor) + "/" + fileIdPart(fileName);
}

namespace {

uint64_t idHash(const std::string& id) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : id) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Zero marks a free slot, so no id may hash to it.
  return h == 0 ? 1 : h;
}

// Needs a free slot, or the probe never ends, and a power of two as the size, or the mask skips
// slots.
void putHash(std::vector<uint64_t>& slots, uint64_t h) {
  for (size_t i = h & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
    if (slots[i] == 0) {
      slots[i] = h;
      return;
    }
  }
}

// True when the id was not given yet (it is given now).
bool give(FileIds& ids, const std::string& id) {
  // Grows before the probe, so a free slot is always left to end it. With 64 slots, 57 ids fit and
  // the call for a 58th doubles the table (580 > 576).
  if ((ids.used + 1) * 10 > ids.slots.size() * 9) {
    std::vector<uint64_t> grown(ids.slots.empty() ? 64 : ids.slots.size() * 2, 0);
    for (uint64_t h : ids.slots) {
      if (h != 0) putHash(grown, h);
    }
    ids.slots.swap(grown);
  }
  const uint64_t h = idHash(id);
  for (size_t i = h & (ids.slots.size() - 1);; i = (i + 1) & (ids.slots.size() - 1)) {
    // Equal hashes count as the same id. Should two different ids share one, the later only gets a
    // suffix it did not need; no id is given twice.
    if (ids.slots[i] == h) return false;
    if (ids.slots[i] == 0) {
      ids.slots[i] = h;
      ++ids.used;
      return true;
    }
  }
}

}  // namespace

void clearFileIds(FileIds& ids, bool namesInOrder) {
  ids.namesInOrder = namesInOrder;
  ids.last.clear();
  ids.lastCopies = 0;
  ids.slots.clear();
  ids.slots.shrink_to_fit();
  ids.used = 0;
}

void makeUniqueFileId(FileIds& ids, std::string& id) {
  if (ids.namesInOrder) {
    // The count of 0 tells a cleared state from one whose last id was empty. `last` keeps the id
    // without its suffix, so a third copy still matches and gets "/3". An equal id that does not
    // come right after its twin goes unnoticed here.
    if (id != ids.last || ids.lastCopies == 0) {
      ids.last.assign(id);
      ids.lastCopies = 1;
      return;
    }
    id += '/';
    id += std::to_string(++ids.lastCopies);
    return;
  }
  if (give(ids, id)) return;
  const size_t base = id.size();
  for (int copy = 2;; ++copy) {
    // Cuts off the suffix that was just refused, so "/3" replaces "/2" and is not added to it.
    id.resize(base);
    id += '/';
    id += std::to_string(copy);
    if (give(ids, id)) return;
  }
}

std::string uniqueFileId(FileIds& ids, const std::string& id) {
  std::string unique = id;
  makeUniqueFileId(ids, unique);
  return unique;
}

size_t descriptionColumnOf(std::string_view firstLine, std::string_view markedDescription) {
  // Without this the subtraction below would wrap around and substr would throw.
  if (markedDescription.size() > firstLine.size()) return 0;
  if (firstLine.substr(firstLine.size() - markedDescription.size()) != markedDescription) return 0;
  return firstLine.size() - markedDescription.size();
}

namespace {

// A piece of the file's text as the stores hold it: a zero byte after a
// CR or TAB of stored text marks it as the byte's glyph, which the writer
// shows and drops the mark; a piece ends where the next may begin with a
// mark, and the writer holds the byte before it until it sees.
void writePiece(store::TextWriter& w, std::string_view text) {
  if (!text.empty()) store::writeText(w, text);
}

constexpr std::string_view kBlanks =
    "                                                                                ";

}  // namespace

void writeFileMarkup(store::TextWriter& w, const std::string& id, std::string_view text, size_t descriptionColumn) {
  store::writeRaw(w, "<span class=\"f\" id=\"");
  // Written raw, so the id must need no escaping; those made here hold only letters, digits and
  // ".", "-", "_", "~", "/".
  store::writeRaw(w, id);
  store::writeRaw(w, "\"><span class=\"n\">");
  const size_t firstEnd = text.find("\r\n");
  // Held to the first line, so a column that is too large leaves the description empty and the
  // substr calls in range.
  const size_t column = std::min(descriptionColumn, firstEnd == std::string_view::npos ? text.size() : firstEnd);
  writePiece(w, text.substr(0, column));
  store::writeRaw(w, "</span><span class=\"d\">");
  if (firstEnd == std::string_view::npos) {
    writePiece(w, text.substr(column));
  } else {
    writePiece(w, text.substr(column, firstEnd + 2 - column));
    std::string_view rest = text.substr(firstEnd + 2);
    while (!rest.empty()) {
      const size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 2);
      // A line of blanks alone, without a line end, finds nothing (npos), and min makes that its
      // whole length.
      const size_t blanks = std::min(line.find_first_not_of(' '), line.size());
      if (blanks > 0) {
        // Blanks are the same bytes in every encoding: written raw, with
        // their markup in one piece when they are as few as a line's.
        constexpr std::string_view kOpen = "<span class=\"i\">";
        constexpr std::string_view kClose = "</span>";
        if (blanks <= kBlanks.size()) {
          char piece[kOpen.size() + kBlanks.size() + kClose.size()];
          std::memcpy(piece, kOpen.data(), kOpen.size());
          std::memset(piece + kOpen.size(), ' ', blanks);
          std::memcpy(piece + kOpen.size() + blanks, kClose.data(), kClose.size());
          store::writeRaw(w, std::string_view(piece, kOpen.size() + blanks + kClose.size()));
        } else {
          store::writeRaw(w, kOpen);
          for (size_t left = blanks; left > 0;) {
            const size_t n = std::min(left, kBlanks.size());
            store::writeRaw(w, kBlanks.substr(0, n));
            left -= n;
          }
          store::writeRaw(w, kClose);
        }
      }
      writePiece(w, line.substr(blanks));
      rest.remove_prefix(line.size());
    }
  }
  store::writeRaw(w, "</span></span>");
}

}  // namespace listing
