/*
 * Turns a host description into a HostModel, one line at a time. A line is split into words, its
 * first word picks a handler, and the handler writes into the model held by Parser. Parser also
 * remembers the current area and file, so an area line must precede its file lines, and a file
 * line the edf, edfraw and extra lines that add to it. Problems are collected with their line
 * number and parsing goes on with the next line, so one run can report several; the caller must
 * check ok() before using the model. A setting given twice keeps the later valid value.
 */
#include "tools/hostdescription.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include "store/text.h"
#include "tools/cp437.h"

namespace tools {
namespace {

// One word of a line. hasValue, not an empty value, tells "title=" from the plain word "title".
// Quotes leave no trace here, so a quoted plain word and a bare one are treated alike.
struct Word {
  std::string key;    // empty for a plain word
  std::string value;  // the word, or the value after "="
  bool hasValue = false;
};

// The state carried from line to line. Recording an error does not stop anything by itself; each
// handler decides whether to return or go on with its next word.
struct Parser {
  DescriptionResult result;
  int lineNo = 0;
  // Points into result.host.areas and would dangle once that vector grows, so doArea sets it again
  // right after appending.
  AreaModel* area = nullptr;
  // Points into the current area's files. It is null from the start of an area until its first
  // file line.
  FileModel* file = nullptr;

  void error(const std::string& what) { result.errors.push_back("line " + std::to_string(lineNo) + ": " + what); }
  void warning(const std::string& what) {
    result.warnings.push_back("line " + std::to_string(lineNo) + ": " + what);
  }
};

// Reads a quoted string starting at line[i] == '"'; i ends after the
// closing quote. Text between escapes is converted from UTF-8.
bool readQuoted(Parser& p, const std::string& line, size_t& i, std::string& out) {
  // Plain text gathers here so that a multi-byte UTF-8 character reaches the conversion whole
  // rather than byte by byte.
  std::string pendingUtf8;
  auto flush = [&] {
    out += utf8ToCp437(pendingUtf8);
    pendingUtf8.clear();
  };
  ++i;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      ++i;
      flush();
      return true;
    }
    // An escaped quote does not end the string, so a path that ends in a backslash must double it:
    // "C:\" runs on past its last quote, while "C:\\" gives C:\.
    if (c == '\\' && i + 1 < line.size()) {
      char n = line[i + 1];
      if (n == '"' || n == '\\') {
        pendingUtf8.push_back(n);
        i += 2;
        continue;
      }
      if (n == 'x' && i + 3 < line.size() && store::hexDigit(line[i + 2]) >= 0 && store::hexDigit(line[i + 3]) >= 0) {
        // Text before the escape is converted first, which keeps the order of the output and keeps
        // the raw byte out of the UTF-8 conversion. For \xDA the byte is 13 * 16 + 10 = 218.
        flush();
        out.push_back(static_cast<char>(store::hexDigit(line[i + 2]) * 16 + store::hexDigit(line[i + 3])));
        i += 4;
        continue;
      }
    }
    pendingUtf8.push_back(c);
    ++i;
  }
  p.error("missing closing quote");
  flush();
  return false;
}

// The carriage return counts as blank so that lines ending in CR LF parse like lines ending in LF;
// std::getline removes only the LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words, converting values but not keys to code page 437. An empty result means
// a blank line, a comment line or an error already recorded, and parseLine ignores all three, so a
// line with broken quoting has no partial effect.
std::vector<Word> splitWords(Parser& p, const std::string& line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // Tested only where a word begins, so the "#" in A#1 is part of the word.
    if (i >= line.size() || line[i] == '#') break;
    Word w;
    if (line[i] == '"') {
      if (!readQuoted(p, line, i, w.value)) return {};
      words.push_back(w);
      continue;
    }
    // A bare word stops at "=" as well as at a blank, because only then is it known whether it was
    // a key or a whole word.
    std::string bare;
    while (i < line.size() && !isBlank(line[i]) && line[i] != '=' && line[i] != '"') bare.push_back(line[i++]);
    if (i < line.size() && line[i] == '=') {
      w.key = bare;
      w.hasValue = true;
      ++i;
      if (i < line.size() && line[i] == '"') {
        if (!readQuoted(p, line, i, w.value)) return {};
      } else {
        // Once past the "=", only a blank ends a bare value, so it may itself contain "=", "#" or
        // a quote after its first character.
        std::string v;
        while (i < line.size() && !isBlank(line[i])) v.push_back(line[i++]);
        w.value = utf8ToCp437(v);
      }
    } else if (i < line.size() && line[i] == '"') {
      p.error("unexpected quote after \"" + bare + "\"");
      return {};
    } else {
      w.value = utf8ToCp437(bare);
    }
    words.push_back(w);
  }
  return words;
}

// Reads an optionally signed decimal or 0x number and leaves out untouched on failure. The whole
// text must be digits: "12a" fails, since a is a digit only in base 16, and so does "0x" with
// nothing after it.
bool parseInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    int d = store::hexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    // Checks before multiplying, as signed overflow is undefined in C++. The test is the
    // rearranged form of v * base + d <= max.
    if (v > (std::numeric_limits<int64_t>::max() - d) / base) return false;
    v = v * base + d;
  }
  out = negative ? -v : v;
  return true;
}

// Both bounds are inclusive. out changes only on success; on failure the error is already
// recorded, so callers need not report it again.
bool number(Parser& p, const Word& w, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v = 0;
  if (!w.hasValue || !parseInteger(w.value, v)) {
    p.error(w.key + " needs a number");
    return false;
  }
  if (v < lo || v > hi) {
    p.error(w.key + "=" + w.value + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return false;
  }
  out = v;
  return true;
}

// Stores the number only when it is valid, so a rejected setting leaves the field's earlier value.
// The cast does no checking of its own: lo and hi must lie within what the field can hold.
template <typename T>
void setNumber(Parser& p, const Word& w, int64_t lo, int64_t hi, T& field) {
  int64_t v = 0;
  if (number(p, w, lo, hi, v)) field = static_cast<T>(v);
}

// Shortens text to its field with a warning, not an error, so the host stays usable. Values are
// already in code page 437 here, one byte to a character, so cutting by bytes cannot split a
// character.
std::string cut(Parser& p, const std::string& what, const std::string& text, size_t capacity) {
  if (text.size() <= capacity) return text;
  p.warning(what + " \"" + text + "\" cut to " + std::to_string(capacity) + " characters");
  return text.substr(0, capacity);
}

// Builds a bit mask in which A is bit 1 and X is bit 24; bit 0 is never set. "AB" gives 2 + 4 = 6,
// in either case and any order, and a repeated letter changes nothing.
bool parseAttributes(Parser& p, const Word& w, uint32_t& out) {
  uint32_t set = 0;
  // Must come before the letter loop, because n, o and e are themselves valid attribute letters
  // and would set three bits.
  if (w.value == "none" || w.value == "NONE") {
    out = 0;
    return true;
  }
  for (char c : w.value) {
    char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (u < 'A' || u > 'X') {
      p.error(w.key + ": attribute letters are A..X, not \"" + std::string(1, c) + "\"");
      return false;
    }
    set |= 1u << (u - 'A' + 1);
  }
  out = set;
  return true;
}

// Accepts a byte count with an optional k, m or g. None of these is a hexadecimal digit, so a
// suffix also works after a 0x number: 0x10k is 16 * 1024 = 16384.
bool parseSize(Parser& p, const Word& w, int64_t& out) {
  std::string v = w.value;
  int64_t scale = 1;
  if (!v.empty()) {
    char last = v.back();
    if (last == 'k' || last == 'K') scale = 1024;
    if (last == 'm' || last == 'M') scale = 1024 * 1024;
    if (last == 'g' || last == 'G') scale = 1024LL * 1024 * 1024;
    if (scale != 1) v.pop_back();
  }
  int64_t n = 0;
  // The limit of 2^40 bytes is divided by the scale, so the product below cannot overflow. With g
  // the largest number accepted is 1024.
  if (!parseInteger(v, n) || n < 0 || n > (int64_t{1} << 40) / scale) {
    p.error("size=" + w.value + " is no size in bytes");
    return false;
  }
  out = n * scale;
  return true;
}

bool isCalendarDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes kDays below.
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Sets the full year and the three date bytes together, or leaves the file's date alone after an
// error. Only the shape of the date is enforced; an impossible day is stored with a warning.
void parseDate(Parser& p, const Word& w, FileModel& f) {
  std::vector<int64_t> parts;
  std::string piece;
  // The added "-" closes the last part, so the loop needs no extra step after it. An empty part,
  // as in 1993--10, fails to parse and rejects the whole date.
  std::string v = w.value + "-";
  for (char c : v) {
    if (c == '-') {
      int64_t n = 0;
      if (!parseInteger(piece, n) || n < 0) {
        parts.clear();
        break;
      }
      parts.push_back(n);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  // Month and day may go up to 255 because each is stored in one byte, not because such values are
  // real dates.
  if (parts.size() != 3 || parts[0] > 9999 || parts[1] > 255 || parts[2] > 255) {
    p.error("date=" + w.value + " is no date (YYYY-MM-DD or YY-MM-DD)");
    return;
  }
  int year = static_cast<int>(parts[0]);
  // The position of the first "-" decides, not the value: 93-01-05 has it at 2 and means 1993,
  // while in 0093-01-05 it is at 4 and the year stays 93.
  bool twoDigits = w.value.find('-') <= 2;
  // Short years pivot at 70: 70 becomes 1970 and 69 becomes 2069.
  int full = twoDigits ? (year >= 70 ? 1900 + year : 2000 + year) : year;
  f.fullYear = full;
  f.date[0] = static_cast<uint8_t>(full % 100);
  f.date[1] = static_cast<uint8_t>(parts[1]);
  f.date[2] = static_cast<uint8_t>(parts[2]);
  if (!isCalendarDate(full, static_cast<int>(parts[1]), static_cast<int>(parts[2])))
    p.warning("date=" + w.value + " is no calendar date (written as given)");
}

// Used as a condition inside the setting chains below. When it fails, the chain runs on to its
// last branch, which therefore excludes the keys tested this way; otherwise a missing value would
// also be reported as an unknown setting. A new key that uses needValue must be added to that
// exclusion.
bool needValue(Parser& p, const Word& w) {
  if (!w.hasValue) p.error(w.key.empty() ? "\"" + w.value + "\" needs a value" : w.key + " needs a value");
  return w.hasValue;
}

// Shared by the extra= setting and the extra directive, so the limit of two counts both forms
// together.
void addExtra(Parser& p, FileModel& f, const std::string& text) {
  if (f.extraLines.size() >= 2) {
    p.error("a file has at most two extra lines");
    return;
  }
  f.extraLines.push_back(cut(p, "extra line", text, 60));
}

// Applies the settings from left to right, starting after the directive word. A bad one is
// reported and the rest are still applied. Flags must stand alone: "placeholders=1" is reported as
// unknown.
void doConfig(Parser& p, const std::vector<Word>& words) {
  HostOptions& o = p.result.host.options;
  for (size_t k = 1; k < words.size(); ++k) {
    const Word& w = words[k];
    std::string key = w.hasValue ? w.key : w.value;
    if (key == "nodes") setNumber(p, w, -32768, 32767, o.nodeCount);
    else if (key == "version") setNumber(p, w, -32768, 32767, o.configVersion);
    else if (key == "pause") setNumber(p, w, 0, 255, o.pauseMethod);
    else if (key == "configsize") setNumber(p, w, 0, 1 << 20, o.configSize);
    else if (key == "noderecords") setNumber(p, w, 0, 65536, o.nodeRecords);
    else if (key == "edfchunk") setNumber(p, w, 1, 250, o.edfChunk);
    else if (key == "freerecords") setNumber(p, w, 0, 100000, o.freeRecords);
    else if (key == "placeholders" && !w.hasValue) o.placeholders = true;
    else if (key == "datechain" && needValue(p, w)) {
      if (w.value == "newest") o.dateOrder = DateOrder::NewestFirst;
      else if (w.value == "oldest") o.dateOrder = DateOrder::OldestFirst;
      else if (w.value == "input") o.dateOrder = DateOrder::Input;
      else p.error("datechain is newest, oldest or input");
    } else if (key == "edf" && needValue(p, w)) {
      if (w.value == "compressed") o.edfStyle = EdfStyle::Compressed;
      else if (w.value == "plain") o.edfStyle = EdfStyle::Plain;
      else p.error("edf is compressed or plain");
    } else if (key != "datechain" && key != "edf") {
      p.error("unknown config setting \"" + key + "\"");
    }
  }
}

void doColors(Parser& p, const std::vector<Word>& words) {
  ColourSet& c = p.result.host.options.colours;
  for (size_t k = 1; k < words.size(); ++k) {
    const Word& w = words[k];
    // Picks the field to write, or null for an unknown name. A word without "=" has an empty key,
    // so it ends up null as well.
    uint8_t* field = w.key == "normal"      ? &c.normal
                     : w.key == "barfg"     ? &c.barForeground
                     : w.key == "barbg"     ? &c.barBackground
                     : w.key == "value"     ? &c.value
                     : w.key == "frame"     ? &c.frame
                     : w.key == "accent"    ? &c.accent
                     : w.key == "warning"   ? &c.warning
                     : w.key == "indicator" ? &c.indicator
                     : w.key == "menutext"  ? &c.menuText
                                            : nullptr;
    if (!field) {
      p.error("unknown colour \"" + (w.hasValue ? w.key : w.value) + "\"");
      continue;
    }
    setNumber(p, w, 0, 255, *field);
  }
}

void doDosPaths(Parser& p, const std::vector<Word>& words) {
  HostOptions& o = p.result.host.options;
  if (words.size() != 2 || words[1].hasValue) {
    p.error("dospaths needs one path such as C:\\BBS");
    return;
  }
  const std::string& v = words[1].value;
  char drive = v.empty() ? 0 : v[0];
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  // The length test comes first, so v[1] is read only when it exists.
  if (v.size() < 2 || drive < 'A' || drive > 'Z' || v[1] != ':') {
    p.error("dospaths needs a drive letter and a colon, as in C:\\BBS");
    return;
  }
  o.pathStyle = PathStyle::Dos;
  o.drive = drive;
  o.homeDir = v.substr(2);
  while (!o.homeDir.empty() && (o.homeDir[0] == '\\' || o.homeDir[0] == '/')) o.homeDir.erase(0, 1);
  while (!o.homeDir.empty() && (o.homeDir.back() == '\\' || o.homeDir.back() == '/')) o.homeDir.pop_back();
}

// Appends an area and makes it current. The area stays in the model even when one of its later
// settings is wrong.
void doArea(Parser& p, const std::vector<Word>& words) {
  if (words.size() < 2 || words[1].hasValue) {
    p.error("area needs a name");
    return;
  }
  auto& areas = p.result.host.areas;
  areas.emplace_back();
  AreaModel& a = areas.back();
  p.area = &a;
  // Without this, an edf or extra line placed before the new area's first file would be added to a
  // file of the previous area.
  p.file = nullptr;
  a.name = cut(p, "area name", words[1].value, 8);
  for (size_t k = 2; k < words.size(); ++k) {
    const Word& w = words[k];
    const std::string key = w.hasValue ? w.key : w.value;
    uint32_t attrs = 0;
    int64_t v = 0;
    if (key == "access") setNumber(p, w, 0, 65535, a.accessLevel);
    else if (key == "attrs" && needValue(p, w)) parseAttributes(p, w, a.attributes);
    else if (key == "title" && needValue(p, w)) a.title = cut(p, "title", w.value, 40);
    else if (key == "free") setNumber(p, w, -32768, 32767, a.freeKilobytes);
    else if (key == "cost") setNumber(p, w, -32768, 32767, a.costTenths);
    else if (key == "dbdir" && needValue(p, w)) a.dbDir = w.value;
    else if (key == "filedir" && needValue(p, w)) a.fileDir = w.value;
    else if (key == "dirtitle" && needValue(p, w)) a.dirTitle = cut(p, "title", w.value, 40);
    else if (key == "diraccess") {
      // Goes through a local variable, so dirAccessLevel is assigned only when a valid number was
      // given; dirattrs does the same with attrs.
      if (number(p, w, 0, 65535, v)) a.dirAccessLevel = static_cast<uint16_t>(v);
    } else if (key == "dirattrs" && needValue(p, w)) {
      if (parseAttributes(p, w, attrs)) a.dirAttributes = attrs;
    } else if (key == "filecount") setNumber(p, w, -2147483647LL - 1, 2147483647LL, a.fileCountOverride);
    else if (key == "nodb" && !w.hasValue) a.writeDatabase = false;
    else if (key == "noedf" && !w.hasValue) a.writeEdf = false;
    else if (key != "attrs" && key != "title" && key != "dbdir" && key != "filedir" && key != "dirtitle" &&
             key != "dirattrs")
      p.error("unknown area setting \"" + key + "\"");
  }
}

// Appends a file to the current area and makes it the target of the text lines that follow. The
// checks run before the append, so a line without a name adds no file.
void doFile(Parser& p, const std::vector<Word>& words) {
  if (!p.area) {
    p.error("file before any area");
    return;
  }
  if (words.size() < 2 || words[1].hasValue) {
    p.error("file needs a name");
    return;
  }
  p.area->files.emplace_back();
  FileModel& f = p.area->files.back();
  p.file = &f;
  f.name = cut(p, "file name", words[1].value, 12);
  for (size_t k = 2; k < words.size(); ++k) {
    const Word& w = words[k];
    const std::string key = w.hasValue ? w.key : w.value;
    if (key == "size" && needValue(p, w)) parseSize(p, w, f.sizeBytes);
    else if (key == "blocks") setNumber(p, w, 0, 2147483647LL, f.sizeBlocks);
    else if (key == "date" && needValue(p, w)) parseDate(p, w, f);
    else if (key == "dl") setNumber(p, w, -2147483647LL - 1, 2147483647LL, f.downloads);
    else if (key == "desc" && needValue(p, w)) f.description = cut(p, "description", w.value, 40);
    else if (key == "extra" && needValue(p, w)) addExtra(p, f, w.value);
    else if (key == "plus") {
      int64_t which = 1;
      // A bare "plus" skips the number check and keeps which at 1. The range 1..3 keeps the index
      // within 0..2: plus=3 sets plusMarks[2], and plus=4 is an error that sets nothing.
      if (!w.hasValue || number(p, w, 1, 3, which)) f.plusMarks[which - 1] = 1;
    } else if (key == "star" && !w.hasValue) f.starMark = 1;
    else if (key == "edfrecord") setNumber(p, w, -2147483647LL - 1, 2147483647LL, f.edfRecordOverride);
    else if (key == "nofile" && !w.hasValue) f.placeholder = false;
    else if (key != "size" && key != "date" && key != "desc" && key != "extra")
      p.error("unknown file setting \"" + key + "\"");
  }
}

// Handles edf, edfraw and extra lines, told apart by what. Pieces are appended in input order, and
// the raw flag stays with each piece so that both kinds can be mixed within one file.
void doFileText(Parser& p, const std::vector<Word>& words, const std::string& what) {
  if (!p.file) {
    p.error(what + " before any file");
    return;
  }
  if (words.size() != 2 || words[1].hasValue) {
    p.error(what + " needs one quoted text");
    return;
  }
  if (what == "extra") {
    addExtra(p, *p.file, words[1].value);
    return;
  }
  EdfPiece piece;
  piece.raw = what == "edfraw";
  piece.text = words[1].value;
  if (!piece.raw && piece.text.size() > 255) p.warning("edf line cut to 255 characters");
  p.file->edf.push_back(piece);
}

// An error inside a handler ends at most this line; the next one is parsed as usual.
void parseLine(Parser& p, const std::string& line) {
  std::vector<Word> words = splitWords(p, line);
  if (words.empty()) return;
  if (words[0].hasValue) {
    p.error("a line begins with a directive, not \"" + words[0].key + "=\"");
    return;
  }
  const std::string& d = words[0].value;
  if (d == "config") doConfig(p, words);
  else if (d == "colors" || d == "colours") doColors(p, words);
  else if (d == "dospaths") doDosPaths(p, words);
  else if (d == "linuxpaths") {
    // linuxpaths and dospaths write the same two options, so when both appear the later one wins.
    // Without a directory the home is reset to empty, which also undoes an earlier dospaths home.
    p.result.host.options.pathStyle = PathStyle::Linux;
    p.result.host.options.homeDir = words.size() > 1 ? words[1].value : "";
  } else if (d == "datadir") {
    if (words.size() == 2 && !words[1].hasValue && !words[1].value.empty())
      p.result.host.options.dataDir = words[1].value;
    else
      p.error("datadir needs one directory");
  } else if (d == "lowercase") {
    if (words.size() == 1)
      p.result.host.options.lowerCaseOnDisk = true;
    else
      p.error("lowercase takes no words");
  }
  else if (d == "area") doArea(p, words);
  else if (d == "file") doFile(p, words);
  else if (d == "edf" || d == "edfraw" || d == "extra") doFileText(p, words, d);
  else p.error("unknown directive \"" + d + "\"");
}

}  // namespace

// The path defaults are set before the first line is read, so any directive can replace them.
DescriptionResult parseHostDescription(const std::string& text) {
  Parser p;
  p.result.host.options.pathStyle = PathStyle::Linux;
  p.result.host.options.homeDir = "";
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ++p.lineNo;
    parseLine(p, line);
  }
  // Given only when there are no errors, since a rejected area line could itself be why the list
  // is empty.
  if (p.result.host.areas.empty() && p.result.errors.empty()) p.result.warnings.push_back("the host has no areas");
  return p.result;
}

// Reads the whole file into memory and parses it. Binary mode hands the bytes over unchanged. An
// empty file is no error here: it parses as empty text and yields the warning about missing areas.
DescriptionResult readHostDescription(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DescriptionResult r;
    r.errors.push_back("cannot read " + path);
    return r;
  }
  std::ostringstream all;
  all << in.rdbuf();
  return parseHostDescription(all.str());
}

}  // namespace tools
