#include "listing/html.h"

#include <algorithm>
#include <cstring>

#include "hostdata/dates.h"
#include "settings/settings.h"
#include "settings/settingtable.h"

namespace listing {

namespace {

// Dark like the board's screen; line-height 1 and no letter spacing join
// the box-drawing characters without gaps.
const char kStyle[] =
    "html{background:#000}"
    "body{margin:0;padding:1em 2em;background:#000;color:#aaa;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace}"
    "nav{margin-bottom:1.5em}"
    "nav ul{list-style:none;margin:0;padding:0;columns:2 24em}"
    "a{color:#5ff}a:visited{color:#5af}"
    "pre{margin:0;font-family:inherit;font-size:16px;line-height:1;letter-spacing:0;"
    "font-variant-ligatures:none}";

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

uint64_t storeTextBytes(const store::LineStore& s, bool marked) {
  if (marked) return s.bytes.size();
  // Zero bytes are rare: found with memchr.
  uint64_t zeros = 0;
  const char* p = s.bytes.data();
  const char* const end = p + s.bytes.size();
  while (const void* z = std::memchr(p, 0, static_cast<size_t>(end - p))) {
    ++zeros;
    p = static_cast<const char*>(z) + 1;
  }
  return s.bytes.size() - zeros;
}

std::string anchorFor(const std::string& areaName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string id = "area-";
  for (char ch : areaName) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_') {
      id += ch;
    } else {
      id += '.';
      id += kHex[b >> 4];
      id += kHex[b & 15];
    }
  }
  return id;
}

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
}

void noteAreaBytes(HtmlPage& page, uint64_t textBytes) { page.bodyBytes += textBytes; }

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

std::string_view pageStyle() { return kStyle; }

std::string todayTitle(std::string_view lead) {
  return std::string(lead) + ", " +
         hostdata::longDateText(hostdata::dates.today, settings::datesDayFirst(settings::live));
}

std::string pageTitle() { return todayTitle("File listing"); }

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

void writePageHead(store::TextWriter& w, const HtmlPage& page, const std::string& title) {
  store::writeRaw(w, pageOpening(store::lineEnd(w)));
  store::writeText(w, title);
  writeLine(w, "</title>");
  store::writeRaw(w, "<style>");
  store::writeRaw(w, kStyle);
  writeLine(w, "</style>");
  writeLine(w, "</head>");
  writeLine(w, "<body>");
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

std::string paddedPageHead(const HtmlPage& page, const std::string& title, size_t room, bool lfLineEnds) {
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

// The anchors of the areas whose text starts where the body has got to.
void writeAnchorsDue(store::TextWriter& w, HtmlPage& page) {
  while (page.nextAnchor < page.areas.size() && page.areas[page.nextAnchor].bodyOffset <= page.copied) {
    store::writeRaw(w, "<a id=\"" + page.areas[page.nextAnchor].anchor + "\"></a>");
    ++page.nextAnchor;
  }
}

}  // namespace

void writePageBody(store::TextWriter& w, HtmlPage& page, std::string_view text) {
  while (!text.empty()) {
    writeAnchorsDue(w, page);
    if (page.nextAnchor < page.areas.size()) {
      const HtmlArea& a = page.areas[page.nextAnchor];
      const uint64_t upTo = a.bodyOffset - page.copied;
      if (upTo < text.size()) {
        store::writeText(w, text.substr(0, upTo));
        page.copied += upTo;
        text.remove_prefix(upTo);
        continue;
      }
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

void writePageEnd(store::TextWriter& w) {
  writeLine(w, "</pre>");
  writeLine(w, "</body>");
  writeLine(w, "</html>");
}

}  // namespace listing
