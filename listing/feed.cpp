#include "listing/feed.h"

#include <algorithm>
#include <set>
#include <vector>

#include "hostdata/dates.h"
#include "listing/fileanchors.h"
#include "listing/html.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/site.h"
#include "listing/walk.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "store/textfile.h"
#include "store/program.h"

namespace listing {
namespace {

constexpr char kNoAuthority[] = "quillory.invalid";

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void appendPercentEncoded(std::string& out, std::string_view cp437);
void appendPercentEncodedBytes(std::string& out, std::string_view bytes);

// One entry kept for the feed. `order` is the file's place in the walk:
// of two files of one date, the one listed first comes first.
struct FeedEntry {
  int32_t day = 0;  // YYYYMMDD
  uint64_t order = 0;
  std::string area;
  size_t areaIndex = 0;  // the area's place in the walk (FeedState::areas)
  std::string name;
  std::vector<std::string> lines;  // CP437: the description, then the extended lines
  uint8_t fileDate[3] = {0, 0, 0};
};

// a comes before b in the feed.
bool comesFirst(const FeedEntry& a, const FeedEntry& b) {
  if (a.day != b.day) return a.day > b.day;
  return a.order < b.order;
}

// The bounded heap: its front is the entry that would be dropped first.
struct FeedState {
  std::vector<FeedEntry> heap;
  // Where each area walked so far is in the HTML: its anchor in the one
  // page and its page in a site, named as those forms name them, in the
  // same order.
  struct AreaPlace {
    std::string anchor;
    std::string siteFile;
  };
  std::vector<AreaPlace> areas;
  std::set<std::string> anchorsTaken;
  std::set<std::string> pagesTaken;
};

// The feed's state is the pass's: made when the feed begins, dropped with
// the pass.
FeedState& feed(Pass& pass) { return *static_cast<FeedState*>(pass.output.formState.get()); }

// The description as the listing has it: the line (without zero bytes,
// which have no glyph), then the extended lines as stored, else the file's
// two further lines. A zero byte inside one of those ends a line there, as
// the feed has always shown it.
std::vector<std::string> entryLines(const PreparedFile& file) {
  const hostdata::FileEntry& entry = file.entry;
  std::vector<std::string> lines(1);
  for (char c : entry.description) {
    if (c != '\0') lines[0] += c;
  }
  auto add = [&lines](std::string_view line) {
    lines.emplace_back();
    for (char c : line) {
      if (c == '\0') {
        lines.emplace_back();
      } else {
        lines.back() += c;
      }
    }
  };
  if (entry.edfRecord != 0) {
    if (const hostdata::DescriptionLines* desc = file.description) {
      for (size_t i = 0; i < desc->count(); ++i) add(desc->line(i));
    }
  } else {
    for (const std::string& extra : entry.extraLines) {
      if (!extra.empty()) add(extra);
    }
  }
  return lines;
}

void put(Pass& pass, std::string_view text) { store::writeRaw(pass.output.writer, text); }

void beginFeed(Pass& pass) {
  pass.output.formState = std::make_shared<FeedState>();
  feed(pass).heap.reserve(static_cast<size_t>(std::min<int32_t>(pass.output.feedEntries, 4096)));
  openListingOutput(pass);
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, settings::live.outputFileName.str());
}

// A file the walk hands is one that may be among the newest (a damaged
// date has no place in time: it is in the listing, not in the feed).
void feedFile(Pass& pass, const hostdata::FileArea& area, const PreparedFile& file) {
  const hostdata::FileEntry& entry = file.entry;
  FeedState& f = feed(pass);
  FeedEntry candidate;
  candidate.day = calendarDay(entry.fileDate);
  if (candidate.day == 0) return;
  // The file's place in the walk: the files not taken are counted too.
  candidate.order = static_cast<uint64_t>(pass.counters.filesListed);
  const size_t most = static_cast<size_t>(pass.output.feedEntries);
  if (f.heap.size() >= most && !comesFirst(candidate, f.heap.front())) return;
  candidate.area = area.name;
  candidate.areaIndex = f.areas.size();
  candidate.name = entry.fileName;
  candidate.lines = entryLines(file);
  std::copy(entry.fileDate, entry.fileDate + 3, candidate.fileDate);
  if (f.heap.size() >= most) {
    std::pop_heap(f.heap.begin(), f.heap.end(), comesFirst);
    f.heap.back() = std::move(candidate);
  } else {
    f.heap.push_back(std::move(candidate));
  }
  std::push_heap(f.heap.begin(), f.heap.end(), comesFirst);
}

// An area is in the feed only through its files. Its place in the HTML is
// named as the one page and the site name it: an area gets an anchor and a
// page when they show it (listing/html.h, listing/site.h), and a name given
// before takes "-2" (a page that steps aside for a file not the site's own
// is not followed here).
bool feedAreaEnd(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader&) {
  FeedState& f = feed(pass);
  const bool files = pass.counters.areaFileCount > 0;
  FeedState::AreaPlace place;
  if (files || (!settings::live.fileInfoOnly && settings::live.showEmptyDirs)) {
    const std::string base = anchorFor(area.name);
    place.anchor = base;
    for (int copy = 2; f.anchorsTaken.count(place.anchor); ++copy) place.anchor = base + "-" + std::to_string(copy);
    f.anchorsTaken.insert(place.anchor);
  }
  if (files || settings::live.fileInfoOnly || settings::live.showEmptyDirs) {
    if (f.pagesTaken.empty()) f.pagesTaken.insert("index");
    place.siteFile = sitePageName(area.name, f.pagesTaken) + ".html";
  }
  f.areas.push_back(std::move(place));
  return files;
}

std::string attribute(const std::string& ascii) {
  std::string out;
  appendXmlText(out, ascii);
  return out;
}

// The output's name as a relative reference (a path segment, every byte
// outside the unreserved set percent-encoded, so a name in UTF-8 is sent
// as its UTF-8 bytes), resolved against the base URL by RFC 3986's rules
// (5.2): the base's scheme and authority, its path merged with the name
// and its dot segments removed, its query and fragment dropped.
std::string selfUrl(const std::string& base, const std::string& outputName) {
  std::string reference;
  appendPercentEncodedBytes(reference, outputName);
  const size_t authorityStart = base.find("//") + 2;
  const size_t pathStart = std::min(base.find_first_of("/?#", authorityStart), base.size());
  const size_t pathEnd = std::min(base.find_first_of("?#", pathStart), base.size());
  const std::string basePath = base.substr(pathStart, pathEnd - pathStart);
  // Merged: a base with an authority and no path is the root.
  const std::string merged = basePath.empty() ? "/" + reference : basePath.substr(0, basePath.rfind('/') + 1) + reference;
  // Dot segments ("." and "..") removed, as 5.2.4 does.
  std::vector<std::string> segments;
  size_t at = 1;
  for (;;) {
    const size_t slash = merged.find('/', at);
    const std::string segment = merged.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string path;
  for (const std::string& segment : segments) path += "/" + segment;
  return base.substr(0, pathStart) + path;
}

// Where an entry's file is: in a site (a base URL ending in "/", the
// site's directory) on its area's page, else in the one page.
std::string fileLink(const FeedState& f, const std::string& base, const FeedEntry& e) {
  const std::string page = base.substr(0, base.find('#'));
  const FeedState::AreaPlace& place = f.areas[e.areaIndex];
  if (!page.empty() && page.back() == '/') return page + place.siteFile + "#" + siteFileId(e.name);
  return page + "#" + pageFileId(place.anchor, e.name);
}

void endFeed(Pass& pass) {
  FeedState& f = feed(pass);
  std::sort(f.heap.begin(), f.heap.end(), comesFirst);
  const std::string nl(store::lineEnd(pass.output.writer));
  const std::string& base = pass.output.baseUrl;
  const std::string authority = tagAuthority(base);
  const std::string outputName = platform::namePart(settings::outputPath());
  const platform::LocalDateTime& t = pass.startTime;
  const std::string offset = hostdata::utcOffsetText(t.utcOffsetMinutes);

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nl;
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\">" + nl;
  out += "  <title>";
  if (pass.output.boardTitle.empty()) {
    appendXmlText(out, todayTitle("New files"));
  } else {
    // UTF-8 as given; only "&", "<" and ">" need escaping here.
    out += escapedHtml(pass.output.boardTitle);
  }
  out += "</title>" + nl;
  out += "  <id>tag:" + authority + ",1980:allfiles";
  if (!outputName.empty()) {
    out += '/';
    appendPercentEncodedBytes(out, outputName);
  }
  out += "</id>" + nl;
  out += "  <updated>" + hostdata::isoDateTimeText(t) + "</updated>" + nl;
  out += "  <author><name>";
  appendXmlText(out, store::kProgramName);
  out += "</name></author>" + nl;
  out += std::string("  <generator version=\"") + store::kProgramVersion + "\">" + store::kProgramName + "</generator>" + nl;
  if (!base.empty()) {
    out += "  <link rel=\"alternate\" type=\"text/html\" href=\"" + attribute(base) + "\"/>" + nl;
    if (!outputName.empty()) {
      out += "  <link rel=\"self\" type=\"application/atom+xml\" href=\"" + attribute(selfUrl(base, outputName)) +
             "\"/>" + nl;
    }
  }
  put(pass, out);
  for (const FeedEntry& e : f.heap) {
    out.clear();
    const int year = e.day / 10000;
    const int month = e.day / 100 % 100;
    const int day = e.day % 100;
    out += "  <entry>" + nl;
    out += "    <title>";
    appendXmlText(out, e.name + " (" + e.area + ")");
    out += "</title>" + nl;
    out += "    <id>" + fileTagUri(authority, e.area, e.name, e.fileDate) + "</id>" + nl;
    out += "    <updated>" + hostdata::isoDateText(year, month, day) + "T00:00:00" + offset + "</updated>" + nl;
    if (!base.empty()) {
      out += "    <link rel=\"alternate\" type=\"text/html\" href=\"" + attribute(fileLink(f, base, e)) + "\"/>" + nl;
    }
    out += "    <content type=\"text\">";
    for (size_t i = 0; i < e.lines.size(); ++i) {
      if (i > 0) out += '\n';
      appendXmlText(out, e.lines[i]);
    }
    out += "</content>" + nl;
    out += "  </entry>" + nl;
    put(pass, out);
  }
  put(pass, "</feed>" + nl);
  pass.output.formState.reset();
  // No list mask reaches the document; FILE_ID.DIZ is made as for any listing.
  endListingForm(pass, FormOutput::Listing);
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

constexpr char kHex[] = "0123456789ABCDEF";

void appendPercentByte(std::string& out, unsigned char b) {
  out += '%';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void appendPercentEncoded(std::string& out, std::string_view cp437) {
  for (char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
      continue;
    }
    const std::string_view utf8 = c < 0x80 ? std::string_view(&ch, 1) : platform::cp437GlyphUtf8(c);
    for (unsigned char b : utf8) appendPercentByte(out, b);
  }
}

// Bytes of a Linux name as they are (UTF-8 stays UTF-8).
void appendPercentEncodedBytes(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      appendPercentByte(out, c);
    }
  }
}

}  // namespace

ListingSink atomSink(const Pass& pass) {
  // The feed keeps the newest files, each with its description.
  return {beginFeed, nullptr, feedFile, feedAreaEnd, endFeed, {.descriptions = true, .newestFiles = pass.output.feedEntries}};
}

// Only "&", "<" and ">" need escaping here: a quote or an apostrophe in
// the feed is text, and no attribute value holds one (a base URL that
// did is refused, a name is percent-encoded).
void appendXmlText(std::string& out, std::string_view cp437) {
  platform::appendEscapedUtf8(out, cp437, "&<>", [](uint8_t b) -> std::string_view {
    switch (b) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      default: return "\t";
    }
  });
}

std::string fileTagUri(const std::string& authority, const std::string& area, const std::string& name,
                       const uint8_t fileDate[3]) {
  std::string out;
  const int year = hostdata::fullYear(fileDate[0]);
  if (!hostdata::isCalendarDate(year, fileDate[1], fileDate[2])) return "";
  out = "tag:" + authority + "," + hostdata::isoDateText(year, fileDate[1], fileDate[2]) + ":";
  appendPercentEncoded(out, area);
  out += '/';
  appendPercentEncoded(out, name);
  return out;
}

bool isUsableBaseUrl(const std::string& url) {
  const std::string lower = lowerAscii(url);
  size_t start = 0;
  if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return false;
  }
  if (start >= url.size() || url[start] == '/') return false;
  return std::all_of(url.begin(), url.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\';
  });
}

std::string tagAuthority(const std::string& baseUrl) {
  if (!isUsableBaseUrl(baseUrl)) return kNoAuthority;
  const size_t start = baseUrl.find("//") + 2;
  size_t end = baseUrl.find_first_of("/?#", start);
  if (end == std::string::npos) end = baseUrl.size();
  std::string host = lowerAscii(baseUrl.substr(start, end - start));
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  const size_t colon = host.find(':');
  if (colon != std::string::npos) host = host.substr(0, colon);
  // A DNS name: labels of letters, digits and inner hyphens.
  bool ok = !host.empty() && host.size() <= 253;
  size_t label = 0;
  for (size_t i = 0; ok && i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      ok = i > label && host[label] != '-' && host[i - 1] != '-';
      label = i + 1;
    } else {
      const char c = host[i];
      ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    }
  }
  return ok ? host : kNoAuthority;
}

}  // namespace listing
