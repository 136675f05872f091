/*
 * Renders the listing as a JSON document through callbacks that jsonSink hands to the walk. They
 * must run in nesting order: document start, then for an area its start, files and end, then
 * document end, because each leaves brackets open for a later one to close. Commas and line breaks
 * are decided from the pass's counters, so the output depends on when the walk raises them. A
 * file's object comes from appendJsonFile, either here or ahead of time through layOutJsonFile,
 * and putFile adds the separators around it in both cases.
 */
#include "listing/json.h"

#include <charconv>

#include "hostdata/dates.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/walk.h"
#include "platform/cp437.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "store/program.h"
#include "store/textfile.h"

namespace listing {

namespace {

void put(Pass& pass, std::string_view text) { store::writeRaw(pass.output.writer, text); }
void putLine(Pass& pass, std::string_view text) {
  put(pass, text);
  put(pass, store::lineEnd(pass.output.writer));
}

// The result carries its own quotes, or is the bare word null, so callers insert it without
// quoting it again.
std::string settingsDate(const settings::StoredDate& d) {
  const hostdata::CalendarDate c = d.get();
  if (!hostdata::isCalendarDate(c.year, c.month, c.day)) return "null";
  return '"' + hostdata::isoDateText(c.year, c.month, c.day) + '"';
}

// The range as the walk applies it; a bound nobody set is null: the oldest
// date left at its 1970-01-01 default, the newest left at today.
std::string oldestBound() {
  const hostdata::CalendarDate c = settings::live.oldestDate.get();
  if (c.year == 1970 && c.month == 1 && c.day == 1) return "null";
  return settingsDate(settings::live.oldestDate);
}

std::string newestBound() {
  const hostdata::CalendarDate c = settings::live.newestDate.get();
  const hostdata::CalendarDate& today = hostdata::dates.today;
  // Both years go through fullYear so that they are compared in the same form. Today's date alone
  // does not mean an unset bound: with newestLimitGiven it is still written out.
  bool isToday = hostdata::fullYear(c.year) == hostdata::fullYear(today.year) && c.month == today.month &&
                 c.day == today.day;
  if (isToday && !settings::live.newestLimitGiven) return "null";
  return settingsDate(settings::live.newestDate);
}

std::string madeTime() { return '"' + hostdata::isoDateTimeText(platform::services.localTime()) + '"'; }

// The setting holds the allowed attributes, so the letters are those missing from it: 1 gives 'A'
// (65) and 24 gives 'X' (88). With all 24 allowed the result is an empty string.
std::string excludedAttributes() {
  std::string letters;
  for (unsigned n = 1; n <= 24; ++n) {
    if (!settings::live.allowedAttributes.has(n)) letters += static_cast<char>(64 + n);
  }
  return letters;
}

void appendNumber(std::string& out, int64_t n) {
  // An int64_t takes at most 20 characters with its sign, so the conversion cannot run out of
  // room. to_chars writes no terminator, hence the length from the end pointer.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// Appends "YYYY-MM-DD" in quotes, or null.
void appendFileDate(std::string& out, const uint8_t fileDate[3]) {
  // The bytes are year, month, day. The date is checked before any digit is made, because the
  // arithmetic below gives real digits only for two-digit months and days.
  const int year = hostdata::fullYear(fileDate[0]);
  if (!hostdata::isCalendarDate(year, fileDate[1], fileDate[2])) {
    out += "null";
    return;
  }
  // Ten date characters and two quotes fill the array exactly, with no terminator, so it is
  // appended by size. For 1993 the hundreds digit is 1993 / 100 % 10 = 9.
  char d[12] = {'"',
                static_cast<char>('0' + year / 1000 % 10),
                static_cast<char>('0' + year / 100 % 10),
                static_cast<char>('0' + year / 10 % 10),
                static_cast<char>('0' + year % 10),
                '-',
                static_cast<char>('0' + fileDate[1] / 10),
                static_cast<char>('0' + fileDate[1] % 10),
                '-',
                static_cast<char>('0' + fileDate[2] / 10),
                static_cast<char>('0' + fileDate[2] % 10),
                '"'};
  out.append(d, sizeof d);
}

// Extended description lines as stored; a file without a chain has its
// two further lines instead, as the text listing shows them.
void appendExtendedDescription(std::string& out, const hostdata::FileEntry& entry,
                               const hostdata::DescriptionLines* desc) {
  out += "\"extendedDescription\": [";
  bool first = true;
  auto item = [&](std::string_view line) {
    if (!first) out += ", ";
    first = false;
    appendJsonString(out, line);
  };
  // A file with a chain but no lines passed in gets an empty array; it does not fall back to
  // extraLines. Without a chain, an empty first extra line leaves the array empty whatever the
  // second holds.
  if (entry.edfRecord != 0) {
    if (desc) {
      for (size_t i = 0; i < desc->count(); ++i) item(desc->line(i));
    }
  } else if (!entry.extraLines[0].empty()) {
    for (const std::string& extra : entry.extraLines) {
      if (!extra.empty()) item(extra);
    }
  }
  out += "]";
}

// One file's object, from its extended description (read already: null
// when it has none).
void appendJsonFile(std::string& line, const hostdata::FileEntry& entry, const hostdata::DescriptionLines* desc) {
  line += "      {\"name\": ";
  appendJsonString(line, entry.fileName);
  line += ", \"size\": ";
  // Widened to 64 bits before the multiplication, so a large block count does not overflow a
  // narrower type; 10 blocks give 1280 bytes.
  appendNumber(line, int64_t(entry.sizeBlocks) * 128);
  line += ", \"downloads\": ";
  appendNumber(line, entry.downloads);
  line += ", \"date\": ";
  appendFileDate(line, entry.fileDate);
  const bool plus = entry.plusMarks[0] || entry.plusMarks[1] || entry.plusMarks[2];
  line += plus ? ", \"marks\": {\"plus\": true" : ", \"marks\": {\"plus\": false";
  line += entry.starMark ? ", \"star\": true}" : ", \"star\": false}";
  line += ", \"description\": ";
  appendJsonString(line, entry.description);
  line += ", ";
  appendExtendedDescription(line, entry, desc);
  line += '}';
}

// What the walk's helpers lay a file out with: its object.
void layOutJsonFile(store::LineStore& dest, LineBuffers&, bool, const hostdata::FileEntry& entry,
                    const hostdata::DescriptionLines* desc, bool*) {
  // Nothing is wrapped here, so the wrap memory flag is left untouched. No comma is added either:
  // whether the file is its area's first is settled in putFile.
  appendJsonFile(dest.bytes, entry, desc);
}

// One file as one line of the document, put together in the pass's line
// buffer and written once.
void putFile(Pass& pass, const PreparedFile& file, bool first) {
  std::string& line = pass.buffers.fileLine;
  line.clear();
  // The comma goes before the line break, so it ends the previous object's line. That way no
  // object needs to know whether another follows.
  if (!first) line += ',';
  line += store::lineEnd(pass.output.writer);
  if (file.ready != ReadyText::None) {
    line += file.text;
  } else {
    appendJsonFile(line, file.entry, file.description);
  }
  put(pass, line);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view cp437) {
  out += '"';
  // Whatever byte reaches the callback besides the quote and the backslash comes out as \t, so
  // adding a character to the escaped set needs its own case here.
  platform::appendEscapedUtf8(out, cp437, "\"\\", [](uint8_t b) -> std::string_view {
    if (b == '"') return "\\\"";
    if (b == '\\') return "\\\\";
    return "\\t";
  });
  out += '"';
}

std::string jsonString(std::string_view cp437) {
  std::string out;
  appendJsonString(out, cp437);
  return out;
}

std::string jsonFileDate(const uint8_t fileDate[3]) {
  std::string out;
  appendFileDate(out, fileDate);
  return out;
}

namespace {

void beginJsonDocument(Pass& pass) {
  // The output must be open before anything else, as both the text and the line ending come from
  // its writer.
  openListingOutput(pass);
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, settings::live.outputFileName.str());
  putLine(pass, "{");
  putLine(pass, std::string("  \"program\": ") + jsonString(store::kProgramName) + ",");
  putLine(pass, std::string("  \"version\": ") + jsonString(store::kProgramVersion) + ",");
  putLine(pass, "  \"made\": " + madeTime() + ",");
  putLine(pass, "  \"settings\": {");
  putLine(pass, "    \"accessLevel\": " + std::to_string(settings::live.maxAccess.get()) + ",");
  putLine(pass, "    \"excludedAttributes\": " + jsonString(excludedAttributes()) + ",");
  putLine(pass, "    \"dateRange\": {\"after\": " + oldestBound() + ", \"through\": " + newestBound() + "},");
  putLine(pass, std::string("    \"sortOrder\": ") + (settings::walksByDate(settings::live) ? "\"date\"" : "\"name\""));
  putLine(pass, "  },");
  // Left without a line end: beginJsonArea supplies it, and with no areas the bracket closes on
  // this same line as [].
  put(pass, "  \"areas\": [");
}

void beginJsonArea(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader&) {
  const std::string nl(store::lineEnd(pass.output.writer));
  // Every area begun is in the document: the walk has counted this one.
  put(pass, (pass.counters.areasListed > 1 ? "," : "") + nl);
  putLine(pass, "    {\"name\": " + jsonString(area.name) + ", \"description\": " + jsonString(area.title) +
                    ", \"accessLevel\": " + std::to_string(area.accessLevel) + ",");
  put(pass, "     \"files\": [");
}

void writeJsonFile(Pass& pass, const hostdata::FileArea&, const PreparedFile& file) {
  // The file count must still exclude this file, so 0 marks the first. The area count works the
  // other way: it already includes the current area when beginJsonArea tests it.
  putFile(pass, file, pass.counters.areaFileCount == 0);
}

// Every selected area is in the document, with or without files.
bool endJsonArea(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  const PassCounters& c = pass.counters;
  const std::string nl(store::lineEnd(pass.output.writer));
  // The last file's line is still open, so it is ended before the bracket; an area without files
  // closes as [] on one line.
  if (c.areaFileCount > 0) put(pass, nl + "     ");
  put(pass, "],");
  put(pass, nl);
  // No line end after the brace, since a following area puts its comma directly behind it.
  put(pass, "     \"fileCount\": " + std::to_string(c.areaFileCount) + ", \"bytes\": " +
                std::to_string(c.areaByteTotal) + "}");
  return true;
}

void endJsonDocument(Pass& pass) {
  const std::string nl(store::lineEnd(pass.output.writer));
  // Ends the last area's open line; without areas there is none to end.
  if (pass.counters.areasListed > 0) put(pass, nl + "  ");
  putLine(pass, "],");
  putLine(pass, "  \"areaCount\": " + std::to_string(pass.counters.areasListed) + ",");
  putLine(pass, "  \"fileCount\": " + std::to_string(pass.counters.filesListed));
  putLine(pass, "}");
  // No list mask reaches the document; FILE_ID.DIZ is made as for any listing.
  endListingForm(pass, FormOutput::Listing);
}

}  // namespace

// The sink is built on the first call and lasts until the program ends, so the reference may be
// kept. The callbacks are given by position and must follow the order of ListingSink's fields.
const ListingSink& jsonSink() {
  // Every file has its extended description.
  static const ListingSink sink = {beginJsonDocument, beginJsonArea, writeJsonFile, endJsonArea, endJsonDocument,
                                   {.descriptions = true, .layout = layOutJsonFile}};
  return sink;
}

}  // namespace listing
