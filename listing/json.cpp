#include "listing/json.h"

#include <cstdio>

#include "hostdata/dates.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/scanning.h"
#include "platform/cp437.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "store/textfile.h"

namespace listing {

namespace {

void put(Pass& pass, std::string_view text) { store::writeRaw(pass.output.writer, text); }
void putLine(Pass& pass, std::string_view text) {
  put(pass, text);
  put(pass, store::lineEnd(pass.output.writer));
}

bool isCalendarDate(int year, int month, int day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (month == 2 && day == 29) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1];
}

std::string isoDate(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d\"", year, month, day);
  return buf;
}

std::string settingsDate(const settings::StoredDate& d) {
  const hostdata::CalendarDate c = d.get();
  if (!isCalendarDate(c.year, c.month, c.day)) return "null";
  return isoDate(c.year, c.month, c.day);
}

std::string madeTime() {
  const platform::LocalDateTime t = platform::services.localTime();
  const int offset = t.utcOffsetMinutes;
  const int magnitude = offset < 0 ? -offset : offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d\"", t.year, t.month, t.day, t.hour,
                t.minute, t.second, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return buf;
}

std::string excludedAttributes() {
  std::string letters;
  for (unsigned n = 1; n <= 24; ++n) {
    if (!settings::live.allowedAttributes.has(n)) letters += static_cast<char>(64 + n);
  }
  return letters;
}

// Extended description lines as stored; a file without a chain has its
// two further lines instead, as the text listing shows them.
void putExtendedDescription(Pass& pass, const hostdata::FileEntry& entry) {
  static hostdata::DescriptionLines desc;
  put(pass, "\"extendedDescription\": [");
  bool first = true;
  auto item = [&](std::string_view line) {
    if (!first) put(pass, ", ");
    first = false;
    put(pass, jsonString(line));
  };
  if (entry.edfRecord != 0) {
    if (hostdata::readExtendedDescription(entry.edfRecord, desc)) {
      for (size_t i = 0; i < desc.count(); ++i) item(desc.line(i));
    }
  } else if (!entry.extraLines[0].empty()) {
    for (const std::string& extra : entry.extraLines) {
      if (!extra.empty()) item(extra);
    }
  }
  put(pass, "]");
}

void putFile(Pass& pass, const hostdata::FileEntry& entry, bool first) {
  std::string line = first ? "" : ",";
  line += store::lineEnd(pass.output.writer);
  line += "      {";
  line += "\"name\": " + jsonString(entry.fileName);
  line += ", \"size\": " + std::to_string(int64_t(entry.sizeBlocks) * 128);
  line += ", \"downloads\": " + std::to_string(entry.downloads);
  line += ", \"date\": " + jsonFileDate(entry.fileDate);
  const bool plus = entry.plusMarks[0] || entry.plusMarks[1] || entry.plusMarks[2];
  line += std::string(", \"marks\": {\"plus\": ") + (plus ? "true" : "false") +
          ", \"star\": " + (entry.starMark ? "true" : "false") + "}";
  line += ", \"description\": " + jsonString(entry.description) + ", ";
  put(pass, line);
  putExtendedDescription(pass, entry);
  put(pass, "}");
}

}  // namespace

std::string jsonString(std::string_view cp437) {
  std::string out = "\"";
  out.reserve(cp437.size() + 8);
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == '"') {
      out += "\\\"";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      out.append(platform::cp437GlyphUtf8(b));
    }
  }
  out += '"';
  return out;
}

std::string jsonFileDate(const uint8_t fileDate[3]) {
  const int year = hostdata::fullYear(fileDate[0]);
  if (!isCalendarDate(year, fileDate[1], fileDate[2])) return "null";
  return isoDate(year, fileDate[1], fileDate[2]);
}

void beginJsonDocument(Pass& pass) {
  openListingOutput(pass);
  if (pass.progress.creatingFile) pass.progress.creatingFile(settings::live.outputFileName.str());
  putLine(pass, "{");
  putLine(pass, std::string("  \"program\": ") + jsonString(kProgramName) + ",");
  putLine(pass, std::string("  \"version\": ") + jsonString(kProgramVersion) + ",");
  putLine(pass, "  \"made\": " + madeTime() + ",");
  putLine(pass, "  \"settings\": {");
  putLine(pass, "    \"accessLevel\": " + std::to_string(settings::live.maxAccess.get()) + ",");
  putLine(pass, "    \"excludedAttributes\": " + jsonString(excludedAttributes()) + ",");
  putLine(pass, "    \"dateRange\": {\"after\": " + settingsDate(settings::live.oldestDate) +
                    ", \"through\": " + settingsDate(settings::live.newestDate) + "},");
  putLine(pass, std::string("    \"sortOrder\": ") + (settings::live.sortType == 1 ? "\"date\"" : "\"name\""));
  putLine(pass, "  },");
  put(pass, "  \"areas\": [");
}

void writeJsonArea(Pass& pass, const hostdata::FileArea& area) {
  PassCounters& c = pass.counters;
  c.currentAreaName = area.name;
  if (pass.progress.areaStarted) pass.progress.areaStarted(area.name);
  ++c.areasListed;
  if (pass.progress.areaNumber) pass.progress.areaNumber(c.areasListed);
  c.areaByteTotal = 0;
  c.areaFileCount = 0;

  const std::string nl(store::lineEnd(pass.output.writer));
  put(pass, (pass.output.jsonAreaWritten ? "," : "") + nl);
  pass.output.jsonAreaWritten = true;
  putLine(pass, "    {\"name\": " + jsonString(area.name) + ", \"description\": " + jsonString(area.title) +
                    ", \"accessLevel\": " + std::to_string(area.accessLevel) + ",");
  put(pass, "     \"files\": [");
  const hostdata::AreaDbHeader& header = hostdata::areaDb.header;
  if (header.fileCount != 0) {
    auto visit = [&pass, &c](hostdata::FileEntry& entry) {
      if (!fileDateInRange(entry)) return;
      if (pass.progress.building) pass.progress.building(c.currentAreaName);
      putFile(pass, entry, c.areaFileCount == 0);
      ++c.filesListed;
      ++c.areaFileCount;
      c.areaByteTotal += int64_t(entry.sizeBlocks) * 128;
      if (pass.progress.filesListed) pass.progress.filesListed(c.filesListed);
    };
    if (settings::live.sortType == 1) {
      hostdata::walkDateOrder(hostdata::readDateChainFirst(), visit);
    } else {
      hostdata::walkNameOrder(hostdata::readNameTreeRoot(), visit);
    }
  }
  if (c.areaFileCount > 0) put(pass, nl + "     ");
  put(pass, "],");
  put(pass, nl);
  put(pass, "     \"fileCount\": " + std::to_string(c.areaFileCount) + ", \"bytes\": " +
                std::to_string(c.areaByteTotal) + "}");
  if (pass.progress.building) pass.progress.building(area.name);
}

void endJsonDocument(Pass& pass) {
  const std::string nl(store::lineEnd(pass.output.writer));
  if (pass.output.jsonAreaWritten) put(pass, nl + "  ");
  putLine(pass, "],");
  putLine(pass, "  \"areaCount\": " + std::to_string(pass.counters.areasListed) + ",");
  putLine(pass, "  \"fileCount\": " + std::to_string(pass.counters.filesListed));
  putLine(pass, "}");
  closeListingOutput(pass);
  // FILE_ID.DIZ is made as for any listing; nothing of a mask reaches the
  // document.
  store::TextWriter unused;
  store::memoryTextWrite(unused, "unused");
  expandMaskFile(pass, settings::live.dizMaskName.str(), unused);
}

}  // namespace listing
