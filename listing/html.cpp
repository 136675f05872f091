#include "listing/html.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hostdata/dates.h"
#include "listing/pagestyle.h"
#include "platform/cp437.h"
#include "settings/settings.h"
#include "settings/settingtable.h"

namespace listing {

namespace {

void writeLine(store::TextWriter& w, std::string_view markup) {
  store::writeRaw(w, markup);
  store::writeRaw(w, store::lineEnd(w));
}

// An area's name or title: stored text, every control byte its glyph.
void writeStored(store::TextWriter& w, std::string_view text) {
  std::string marked;
  store::appendStoredText(marked, text, true);
  store::writeText(w, marked);
}

}  // namespace

std::string anchorFor(const std::string& areaName) { return "area-" + idSafeText(areaName, false, '.'); }

void noteAreaStart(HtmlPage& page, const hostdata::FileArea& area, int32_t listedFiles) {
  HtmlArea a;
  a.name = area.name;
  a.title = area.title;
  a.listedFiles = listedFiles;
  a.bodyOffset = page.bodyBytes;
  // An include list may name an area twice: each part gets its own id.
  const std::string base = anchorFor(area.name);
  a.anchor = base;
  int copy = 1;
  auto taken = [&page](const std::string& id) {
    return std::any_of(page.areas.begin(), page.areas.end(), [&id](const HtmlArea& x) { return x.anchor == id; });
  };
  while (taken(a.anchor)) a.anchor = base + "-" + std::to_string(++copy);
  page.areas.push_back(std::move(a));
  page.areaOpen = true;
  clearFileIds(page.areaFileIds, !settings::walksByDate(settings::live));
}

void noteAreaBytes(HtmlPage& page, uint64_t textBytes) { page.bodyBytes += textBytes; }

void noteFileStart(HtmlPage& page, std::string_view fileName, uint64_t pendingBytes) {
  // No file line is listed with only the areas.
  if (!page.areaOpen || settings::live.dirInfoOnly) return;
  page.fileOffsets.push_back(page.bodyBytes + pendingBytes);
  page.fileIds += uniqueFileId(page.areaFileIds, fileIdPart(fileName));
  page.fileIds += '\n';
}

void noteAreaEnd(HtmlPage& page, int32_t listedFiles) {
  if (!page.areaOpen) return;
  page.areaOpen = false;
  HtmlArea& a = page.areas.back();
  a.listedFiles = listedFiles;
  // Nothing of it reached the body, so no anchor was written for it.
  if (a.bodyOffset == page.bodyBytes) page.areas.pop_back();
}

void noteAreaText(HtmlPage& page, const hostdata::FileArea& area, int32_t listedFiles, uint64_t textBytes) {
  if (textBytes == 0) return;
  noteAreaStart(page, area, listedFiles);
  noteAreaBytes(page, textBytes);
  noteAreaEnd(page, listedFiles);
}

std::string todayTitle(std::string_view lead) {
  return std::string(lead) + ", " +
         hostdata::longDateText(hostdata::dates.today, settings::datesDayFirst(settings::live));
}

PageTitle pageTitle(const std::string& boardTitle) {
  if (boardTitle.empty()) return {todayTitle("File listing"), ""};
  return {"", boardTitle};
}

PageTitle areaPageTitle(const std::string& areaName, const std::string& boardTitle) {
  PageTitle title = pageTitle(boardTitle);
  title.cp437 = areaName + " - " + title.cp437;
  return title;
}

void appendEscapedHtml(std::string& out, std::string_view utf8) {
  // Most names and descriptions hold nothing to escape: appended a run at
  // a time, the run found in one pass over the bytes.
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    const char* run = p;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the block that holds one.
    for (; end - run >= 16; run += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
      if (_mm_movemask_epi8(hit) != 0) break;
    }
#endif
    while (run < end && *run != '&' && *run != '<' && *run != '>' && *run != '"') ++run;
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) return;
    switch (*run) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
    p = run + 1;
  }
}

std::string escapedHtml(std::string_view utf8) {
  std::string out;
  appendEscapedHtml(out, utf8);
  return out;
}

void writeTitleText(store::TextWriter& w, const PageTitle& title) {
  if (!title.cp437.empty()) store::writeText(w, title.cp437);
  if (!title.boardTitle.empty()) store::writeRaw(w, escapedHtml(title.boardTitle));
}

void writeHeading(store::TextWriter& w, const PageTitle& title) {
  if (title.boardTitle.empty()) return;
  writeLine(w, "<h1>" + escapedHtml(title.boardTitle) + "</h1>");
}

bool isUsableBoardTitle(std::string_view title) {
  if (title.empty() || !platform::isValidUtf8(title)) return false;
  for (char c : title) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::string pageOpening(std::string_view nl) {
  const std::string n(nl);
  return "<!DOCTYPE html>" + n + "<html lang=\"en\">" + n + "<head>" + n + "<meta charset=\"utf-8\">" + n +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" + n + "<title>";
}

void writeAreaLinks(store::TextWriter& w, const std::vector<AreaLink>& links, bool storedText) {
  writeLine(w, "<nav>");
  writeLine(w, "<ul>");
  auto text = [&w, storedText](std::string_view cp437) {
    if (storedText) {
      writeStored(w, cp437);
    } else {
      store::writeText(w, cp437);
    }
  };
  for (const AreaLink& a : links) {
    store::writeRaw(w, "<li><a href=\"" + a.href + "\">");
    text(a.name);
    store::writeRaw(w, "</a> ");
    text(a.title);
    store::writeRaw(w, " (" + std::to_string(a.files) + (a.files == 1 ? " file)" : " files)"));
    writeLine(w, "</li>");
  }
  writeLine(w, "</ul>");
  writeLine(w, "</nav>");
}

void writePageHead(store::TextWriter& w, const HtmlPage& page, const PageTitle& title) {
  store::writeRaw(w, pageOpening(store::lineEnd(w)));
  writeTitleText(w, title);
  writeLine(w, "</title>");
  store::writeRaw(w, "<style>");
  store::writeRaw(w, pageStyle());
  writeLine(w, "</style>");
  writeLine(w, "</head>");
  writeLine(w, "<body>");
  writeHeading(w, title);
  if (!page.areas.empty()) {
    std::vector<AreaLink> links;
    links.reserve(page.areas.size());
    for (const HtmlArea& a : page.areas) links.push_back({"#" + a.anchor, a.name, a.title, a.listedFiles});
    writeAreaLinks(w, links, true);
  }
  // The parser drops one line end right after <pre>: this one, so that the
  // listing's own first line, empty or not, stays.
  writeLine(w, "<pre>");
}

size_t pageHeadRoom(size_t areas) {
  // A link: about 50 bytes of markup, an id of up to 40, a name of 8 and a
  // title of 40 characters at up to 5 bytes each ("&amp;").
  constexpr size_t kPerArea = 400;
  constexpr size_t kFixed = 4096;
  return kFixed + areas * kPerArea;
}

std::string paddedPageHead(const HtmlPage& page, const PageTitle& title, size_t room, bool lfLineEnds) {
  store::TextWriter w;
  store::memoryTextWrite(w, "page head");
  store::setTextEncoding(w, store::TextEncoding::Html, lfLineEnds);
  writePageHead(w, page, title);
  store::closeTextWrite(w);
  std::string head = std::move(w.memory);
  // Blanks before the <pre>, where they are nothing but white space.
  const std::string pre = "<pre>" + std::string(store::lineEnd(w));
  if (head.size() > room) return {};
  head.insert(head.size() - pre.size(), room - head.size(), ' ');
  return head;
}

namespace {

// The anchors of the areas and files whose text starts where the body has
// got to (an area's before its first file's).
void writeAnchorsDue(store::TextWriter& w, HtmlPage& page) {
  for (;;) {
    const bool area = page.nextAnchor < page.areas.size() && page.areas[page.nextAnchor].bodyOffset <= page.copied;
    const bool file = page.nextFile < page.fileOffsets.size() && page.fileOffsets[page.nextFile] <= page.copied;
    if (!area && !file) return;
    // A file's text goes up to the next anchor.
    closePageFile(w, page);
    if (area && (!file || page.areas[page.nextAnchor].bodyOffset <= page.fileOffsets[page.nextFile])) {
      store::writeRaw(w, "<a id=\"" + page.areas[page.nextAnchor].anchor + "\"></a>");
      ++page.nextAnchor;
    } else {
      // Its area's anchor is the last written.
      const size_t end = page.fileIds.find('\n', page.nextFileId);
      const std::string_view name = std::string_view(page.fileIds).substr(page.nextFileId, end - page.nextFileId);
      store::writeRaw(w, "<span class=\"f\" id=\"" + pageFileId(page.nextAnchor > 0 ? page.areas[page.nextAnchor - 1].anchor : "", "") +
                             std::string(name) + "\">");
      page.fileOpen = true;
      page.nextFileId = end + 1;
      ++page.nextFile;
      // What is written goes, so a page written as the walk goes keeps few.
      if (page.nextFile >= 4096 && page.nextFile * 2 >= page.fileOffsets.size()) {
        page.fileOffsets.erase(page.fileOffsets.begin(), page.fileOffsets.begin() + static_cast<std::ptrdiff_t>(page.nextFile));
        page.fileIds.erase(0, page.nextFileId);
        page.nextFile = 0;
        page.nextFileId = 0;
      }
    }
  }
}

// How much of the body comes before the next anchor (all of it: none due).
uint64_t bytesBeforeNextAnchor(const HtmlPage& page) {
  uint64_t next = UINT64_MAX;
  if (page.nextAnchor < page.areas.size()) next = page.areas[page.nextAnchor].bodyOffset;
  if (page.nextFile < page.fileOffsets.size()) next = std::min(next, page.fileOffsets[page.nextFile]);
  return next == UINT64_MAX ? UINT64_MAX : next - page.copied;
}

}  // namespace

void writePageBody(store::TextWriter& w, HtmlPage& page, std::string_view text) {
  while (!text.empty()) {
    writeAnchorsDue(w, page);
    const uint64_t upTo = bytesBeforeNextAnchor(page);
    if (upTo < text.size()) {
      store::writeText(w, text.substr(0, upTo));
      page.copied += upTo;
      text.remove_prefix(upTo);
      continue;
    }
    store::writeText(w, text);
    page.copied += text.size();
    break;
  }
}

void writeReadyPageBody(store::TextWriter& w, HtmlPage& page, std::string_view ready, uint64_t storedBytes) {
  writeAnchorsDue(w, page);
  store::writeRaw(w, ready);
  page.copied += storedBytes;
}

void closePageFile(store::TextWriter& w, HtmlPage& page) {
  if (!page.fileOpen) return;
  store::writeRaw(w, "</span>");
  page.fileOpen = false;
}

void writePageEnd(store::TextWriter& w) {
  writeLine(w, "</pre>");
  writeLine(w, "</body>");
  writeLine(w, "</html>");
}

}  // namespace listing
