#include "listing/site.h"

#include <cstdint>
#include <map>
#include <memory>

#include "listing/charts.h"
#include "listing/fileanchors.h"
#include "listing/html.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "listing/searchindex.h"
#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "hostdata/dates.h"
#include "store/diskfiles.h"
#include "store/linestore.h"
#include "store/textfile.h"
#include "store/program.h"
#include "store/text.h"

namespace listing {
namespace {

constexpr char kIndexName[] = "index.html";
constexpr char kStyleName[] = "quillory.css";
constexpr char kManifestName[] = ".quillory-site";

// What endSite needs of a page already written: its link, its label and its count for the index,
// and its file name for the manifest.
struct SitePage {
  std::string areaName;  // CP437
  std::string title;     // CP437
  std::string file;      // e.g. "uploads.html"
  int32_t files = 0;
};

// The page of the area being listed, written into its replacement as the
// walk goes.
struct OpenPage {
  TextReplacement file;
  SitePage page;
  bool preOpen = false;  // "<pre>" written: the area has text
  FileIds ids;           // the files' ids given in the page
  int64_t unflushed = 0; // file text written since the last flush
};

constexpr size_t kNoPage = SIZE_MAX;
constexpr size_t kAzPiece = 8 * 1024;

struct SiteState {
  std::string dir;  // Linux path with a trailing "/"
  std::string nl;   // the run's line end
  int lockFd = -1;  // the site directory's lock, held for the whole pass
  std::vector<SitePage> pages;
  std::set<std::string> taken;
  std::set<std::string> manifest;  // what the manifest names: the last run's pages and this run's
  std::optional<OpenPage> open;
  int64_t pageBytes = 0;
  int32_t pagesWritten = 0;
  int32_t pagesRemoved = 0;
  std::map<int32_t, int64_t> filesByMonth;  // YYYYMM: files of that month, for the index's chart
  // The search's index and the A-Z pages, written as the walk goes (a
  // letter's page begun with its first file).
  std::unique_ptr<TextReplacement> searchFile;
  std::vector<std::string> searchAreaNames;  // CP437, one a page, as numbered in the index
  int64_t filesIndexed = 0;
  std::vector<std::unique_ptr<TextReplacement>> azFiles;
  std::vector<std::string> azNames;  // each letter's page as written
  std::vector<size_t> azOpenPage;  // the page whose list is open on each letter's page
  // Made again for each file, their storage kept for the pass.
  std::string description;  // the file's description as the layout marks it
  std::string id;           // the file's id on its page
  IndexedFile indexed;      // its name and description for the index
  std::string row;          // its line of the index, then its A-Z item

  SiteState() = default;
  SiteState(const SiteState&) = delete;
  SiteState& operator=(const SiteState&) = delete;
  ~SiteState() {
    open.reset();
    azFiles.clear();
    searchFile.reset();
    platform::releaseDirectoryLock(lockFd);
  }
};

// The site's state is the pass's: made when the site begins, dropped with
// the pass (a page half written goes, and the directory's lock with it).
SiteState& site(Pass& pass) { return *static_cast<SiteState*>(pass.output.formState.get()); }

// One whole file of the site, replaced through a temporary beside it.
void replaceSiteFile(const SiteState& s, const std::string& name, const std::string& bytes) {
  std::string failure;
  const int code = platform::replaceFileContents(s.dir + name, bytes.data(), bytes.size(), &failure);
  if (code != 0) platform::runtimeErrorWithDetail(code, "writing " + s.dir + name, "  " + failure);
}

// A page's writer (UTF-8, HTML-escaped, the run's line ends) gets its head.
void startPage(store::TextWriter& w, const Pass& pass, const PageTitle& title) {
  store::setTextEncoding(w, store::TextEncoding::Html, pass.output.format.lfLineEnds);
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, pageOpening(nl));
  writeTitleText(w, title);
  store::writeRaw(w, "</title>" + nl + "<link rel=\"stylesheet\" href=\"" + kStyleName + "\">" + nl + "</head>" +
                         nl + "<body>" + nl);
  writeHeading(w, pageTitle(pass.output.boardTitle));
}

void endPage(store::TextWriter& w) {
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, "</body>" + nl + "</html>" + nl);
}

// CP437 text inside <pre>; the parser drops one line end right after the
// tag, so one is written there to keep the text's own first line.
void writePre(store::TextWriter& w, const std::string& text) {
  if (text.empty()) return;
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, "<pre>" + nl);
  store::writeText(w, text);
  store::writeRaw(w, "</pre>" + nl);
}

void readManifest(SiteState& s) {
  const std::string path = s.dir + kManifestName;
  if (!store::fileExists(path)) return;
  store::forEachTextLine(path, store::CtrlZ::IsText, [&s](const std::string& line) {
    if (isSitePageName(line)) s.manifest.insert(line);
    return true;
  });
}

// True when the file of that name in the site is one of this program's
// pages: named by the manifest, a file of its own (no link) and still
// beginning as the pages do.
bool isOwnPage(const SiteState& s, const std::string& file) {
  if (!s.manifest.count(file)) return false;
  const std::string path = s.dir + file;
  return platform::regularFileStartsWith(path, pageOpening("\r\n")) ||
         platform::regularFileStartsWith(path, pageOpening("\n"));
}

// Why the page name `file` cannot be used, or "" when it can: the site
// writes only over its own pages, and never beside a name that differs
// from it only in case (a web server on a case-blind file system would
// serve one for the other).
std::string clashOf(const SiteState& s, const std::string& file) {
  bool there = false;
  for (const std::string& name : platform::namesInAnyCase(s.dir, file)) {
    if (name != file) return name + " is there";
    there = true;
  }
  if (!there || isOwnPage(s, file)) return "";
  if (!s.manifest.count(file)) return "it is not one of Quillory's pages";
  return "it is no longer a page Quillory wrote";
}

// The area's page name: the one made from its name, or the next free one
// when a file that is not the site's own holds it (with a warning).
std::string pageFileFor(SiteState& s, const std::string& areaName) {
  std::string file = sitePageName(areaName, s.taken) + ".html";
  for (std::string why = clashOf(s, file); !why.empty(); why = clashOf(s, file)) {
    const std::string next = sitePageName(areaName, s.taken) + ".html";
    platform::writeWarning("the page " + s.dir + file + " of the area " + areaName + " is written as " + next +
                           ": " + why);
    file = next;
  }
  return file;
}

// The manifest names a page before the page is made, so that a run
// stopped at any point leaves nothing that a later run would not remove.
void noteInManifest(SiteState& s, const std::string& file) {
  if (!s.manifest.insert(file).second) return;
  int sysError = 0;
  const int code = platform::appendToLinuxFile(s.dir + kManifestName, file + "\n", sysError);
  if (code != 0) {
    platform::runtimeErrorWithDetail(code, "writing " + s.dir + kManifestName,
                                     platform::failureDetail(s.dir + kManifestName, code, sysError));
  }
}

void beginSite(Pass& pass) {
  pass.output.formState = std::make_shared<SiteState>();
  SiteState& s = site(pass);
  const std::string output = settings::outputPath();
  const platform::ResolvedPath resolved = platform::resolvePath(output);
  if (!resolved.ok) platform::runtimeError(platform::kDosPathNotFound, "creating " + output);
  s.dir = resolved.path;
  s.nl = pass.output.format.lfLineEnds ? "\n" : "\r\n";
  platform::addTrailingSeparator(s.dir);
  if (!platform::isLinuxDirectory(s.dir) && !platform::makeSiteDirectory(s.dir)) {
    platform::runtimeErrorWithDetail(platform::kDosPathNotFound, "creating " + output,
                                     platform::failureDetail(s.dir, platform::kDosPathNotFound));
  }
  // Runs into one site follow each other: the last to finish leaves its
  // whole site, and none removes a page another's index links to.
  int sysError = 0;
  s.lockFd = platform::lockDirectory(s.dir, sysError);
  if (s.lockFd < 0) {
    const int code = platform::dosErrorFromErrno(sysError, platform::IoOp::Open);
    platform::runtimeErrorWithDetail(code, "locking " + output, platform::failureDetail(s.dir, code, sysError));
  }
  // The index, the style sheet and the manifest keep their names, so they
  // cannot step aside as a page does: held by a link, the run stops before
  // writing anything, and never writes into whatever the link names.
  for (const char* own : {kIndexName, kStyleName, kManifestName, kSearchIndexName}) {
    const std::string path = s.dir + own;
    if (platform::isSymbolicLink(path)) {
      platform::runtimeErrorWithDetail(platform::kDosAccessDenied, "writing " + output + own,
                                       "  " + path + ": a link; the site writes only files of its own");
    }
  }
  s.taken.insert("index");
  // The A-Z pages' names are never an area's.
  for (const std::string& az : azPageNames()) s.taken.insert(az.substr(0, az.size() - 5));
  readManifest(s);
  s.searchFile = std::make_unique<TextReplacement>();
  beginTextReplacement(*s.searchFile, s.dir + kSearchIndexName);
  // Written as it is made (UTF-8 already), in pieces of 64 KB.
  store::setTextEncoding(s.searchFile->writer, store::TextEncoding::Cp437, false);
  s.azFiles.resize(azPageNames().size());
  s.azNames.resize(azPageNames().size());
  s.azOpenPage.assign(azPageNames().size(), kNoPage);
  pass.output.sitePagesWritten = 0;
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, output);
}

void openPre(OpenPage& open) {
  if (open.preOpen) return;
  open.preOpen = true;
  store::writeRaw(open.file.writer, "<pre>" + std::string(store::lineEnd(open.file.writer)));
}

void flushPage(OpenPage& open) {
  const int code = store::flushTextWrite(open.file.writer);
  if (code != 0) platform::runtimeError(code, "writing " + open.file.writer.file.path, open.file.writer.file);
  open.unflushed = 0;
}

// The area's text goes on into its page: "<pre>" before the first of it.
// `marked`: the stores mark stored text (always for a page), and the
// writer keeps the marks' glyphs.
void writePageText(OpenPage& open, store::LineStore& text, bool marked) {
  if (store::storeCount(text) == 0) return;
  openPre(open);
  store::writeStoreTo(text, open.file.writer, marked);
  flushPage(open);
}

// With the area's totals known first, its page is begun before its files:
// the header, then the files as they come, so no area is held whole.
void siteAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::StoreState& stores = pass.stores;
  store::clearStore(stores.areaFilesStore);
  const bool shown = buildShownAreaHeader(pass, area, header);
  if (!shown) {
    store::clearStore(stores.areaHeaderStore);
    return;
  }
  SiteState& s = site(pass);
  OpenPage& open = s.open.emplace();
  open.page.areaName = area.name;
  open.page.title = area.title;
  open.page.file = pageFileFor(s, area.name);
  clearFileIds(open.ids, !settings::walksByDate(settings::live));
  noteInManifest(s, open.page.file);
  s.searchAreaNames.push_back(area.name);
  beginTextReplacement(open.file, s.dir + open.page.file);
  startPage(open.file.writer, pass, areaPageTitle(area.name, pass.output.boardTitle));
  store::writeRaw(open.file.writer, "<nav><a href=\"" + std::string(kIndexName) + "\">All areas</a></nav>" +
                                   std::string(store::lineEnd(open.file.writer)));
  if (settings::live.fileInfoOnly) {
    store::clearStore(stores.areaHeaderStore);
  } else {
    writePageText(open, stores.areaHeaderStore, stores.marksStoredText);
  }
}

// File text written up to this size goes on into the page's file.
constexpr int32_t kPagePiece = store::kBigStoreLimit / 2;

// A letter's A-Z page: its own name, or as an area's page does, the next
// free one when a file that is not the site's own holds it (a warning).
std::string azPageFileFor(SiteState& s, size_t letter) {
  std::string file = azPageNames()[letter];
  const std::string base = file.substr(0, file.size() - 5);
  for (std::string why = clashOf(s, file); !why.empty(); why = clashOf(s, file)) {
    const std::string next = sitePageName(base, s.taken) + ".html";
    platform::writeWarning("the A-Z page " + s.dir + file + " is written as " + next + ": " + why);
    file = next;
  }
  return file;
}

// The file's line in the search's index and its item on its letter's
// A-Z page (begun with the letter's first file).
void indexFile(const Pass& pass, SiteState& s, const hostdata::FileEntry& entry, const std::string& id) {
  const size_t page = s.searchAreaNames.size() - 1;
  const std::string& pageFile = s.open->page.file;
  makeIndexedFile(s.indexed, entry.fileName, entry.description);
  s.row.clear();
  appendSearchRow(s.row, page, s.indexed, id);
  store::writeRaw(s.searchFile->writer, s.row);
  ++s.filesIndexed;
  const size_t letter = azPageIndex(entry.fileName);
  if (!s.azFiles[letter]) {
    const std::string name = azPageFileFor(s, letter);
    s.azNames[letter] = name;
    noteInManifest(s, name);
    s.azFiles[letter] = std::make_unique<TextReplacement>();
    beginTextReplacement(*s.azFiles[letter], s.dir + name);
    store::TextWriter head;
    store::memoryTextWrite(head, "page");
    PageTitle title = pageTitle(pass.output.boardTitle);
    title.cp437 = "Files " + azPageLabel(letter) + " - " + title.cp437;
    startPage(head, pass, title);
    store::writeRaw(head, "<nav><a href=\"" + std::string(kIndexName) + "\">All areas</a></nav>" + s.nl);
    store::closeTextWrite(head);
    store::setTextEncoding(s.azFiles[letter]->writer, store::TextEncoding::Cp437, false);
    store::writeRaw(s.azFiles[letter]->writer, head.memory);
  }
  store::TextWriter& w = s.azFiles[letter]->writer;
  if (s.azOpenPage[letter] != page) {
    if (s.azOpenPage[letter] != kNoPage) store::writeRaw(w, azAreaEnd(s.nl));
    store::writeRaw(w, azAreaStart(pageFile, s.open->page.areaName, s.nl));
    s.azOpenPage[letter] = page;
  }
  s.row.clear();
  appendAzItem(s.row, pageFile, id, s.indexed, s.nl);
  store::writeRaw(w, s.row);
  // Up to 27 of them are open at once: each goes out in pieces of 8 KB.
  if (w.used >= kAzPiece) {
    const int code = store::flushTextWrite(w);
    if (code != 0) platform::runtimeError(code, "writing " + w.file.path, w.file);
  }
}

// Each file goes into the page as it comes, with its id and the markup
// that lets a narrow screen stack it (listing/fileanchors.h).
void siteFile(Pass& pass, const hostdata::FileArea&, const PreparedFile& file) {
  const hostdata::FileEntry& entry = file.entry;
  store::LineStore& lines = pass.stores.areaFilesStore;
  buildFileLines(pass, file);
  SiteState& s = site(pass);
  if (!s.open || store::storeCount(lines) == 0) return;
  OpenPage& open = *s.open;
  openPre(open);
  const std::string_view text = lines.bytes;
  s.description.clear();
  store::appendStoredText(s.description, entry.description, pass.stores.marksStoredText);
  const size_t column = descriptionColumnOf(text.substr(0, text.find("\r\n")), s.description);
  makeSiteFileId(s.id, entry.fileName);
  makeUniqueFileId(open.ids, s.id);
  writeFileMarkup(open.file.writer, s.id, text, column);
  indexFile(pass, s, entry, s.id);
  const int year = hostdata::fullYear(entry.fileDate[0]);
  if (hostdata::isCalendarDate(year, entry.fileDate[1], entry.fileDate[2])) ++s.filesByMonth[year * 100 + entry.fileDate[1]];
  open.unflushed += store::storeCount(lines);
  store::clearStore(lines);
  if (open.unflushed >= kPagePiece) flushPage(open);
}

bool siteAreaEnd(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  SiteState& s = site(pass);
  if (!s.open) {
    store::clearStore(pass.stores.areaFilesStore);
    return false;
  }
  OpenPage& open = *s.open;
  if (!settings::live.dirInfoOnly) writePageText(open, pass.stores.areaFilesStore, pass.stores.marksStoredText);
  store::clearStore(pass.stores.areaFilesStore);
  if (open.preOpen) store::writeRaw(open.file.writer, "</pre>" + std::string(store::lineEnd(open.file.writer)));
  endPage(open.file.writer);
  finishTextReplacement(open.file);
  s.pageBytes += open.file.writer.bytesWritten;
  ++s.pagesWritten;
  open.page.files = pass.counters.areaFileCount;
  s.pages.push_back(std::move(open.page));
  s.open.reset();
  return true;
}

std::string maskText(Pass& pass, MaskRole role) {
  store::TextWriter w;
  store::memoryTextWrite(w, "mask");
  expandMaskFile(pass, role, w);
  store::closeTextWrite(w);
  return std::move(w.memory);
}

// The pictures of the board: files per area, new files per month.
std::string boardCharts(const SiteState& s, const std::string& nl) {
  std::vector<ChartBar> areas;
  for (const SitePage& p : s.pages) areas.push_back({platform::cp437ToUtf8(p.areaName), p.files});
  std::string html = "<figure>" + nl + "<figcaption>Files in each area</figcaption>" + nl +
                     barChartSvg("chart-areas", "Files in each area", areaBars(areas, 30)) + nl + "</figure>" + nl;
  const std::vector<ChartBar> months = lastMonths(s.filesByMonth);
  if (!months.empty()) {
    const std::string title = "New files each month, " + months.front().label + " to " + months.back().label;
    html += "<figure>" + nl + "<figcaption>" + title + "</figcaption>" + nl + monthChartSvg("chart-months", title, months) +
            nl + "</figure>" + nl;
  }
  return html;
}

// The A-Z pages, each with every file of its letter that the walk gave so
// far, by area; each named in the manifest before it is made. Written as
// they come (UTF-8 already), so each holds at most 64 KB in memory.
std::vector<std::string> finishAzPages(SiteState& s) {
  std::vector<std::string> written;
  for (size_t letter = 0; letter < s.azFiles.size(); ++letter) {
    if (!s.azFiles[letter]) continue;
    TextReplacement& az = *s.azFiles[letter];
    store::writeRaw(az.writer, azAreaEnd(s.nl) + "</body>" + s.nl + "</html>" + s.nl);
    finishTextReplacement(az);
    s.pageBytes += az.writer.bytesWritten;
    ++s.pagesWritten;
    written.push_back(s.azNames[letter]);
    s.azFiles[letter].reset();
  }
  return written;
}

void endSite(Pass& pass) {
  SiteState& s = site(pass);
  replaceSiteFile(s, kStyleName, std::string(pageStyle()));
  const std::vector<std::string> azPages = finishAzPages(s);
  std::vector<std::string> pageFiles;
  for (const SitePage& p : s.pages) pageFiles.push_back(p.file);
  store::writeRaw(s.searchFile->writer, searchPagesLine(pageFiles, s.searchAreaNames));
  finishTextReplacement(*s.searchFile);
  s.searchFile.reset();
  store::TextWriter w;
  store::memoryTextWrite(w, "page");
  startPage(w, pass, pageTitle(pass.output.boardTitle));
  writePre(w, maskText(pass, MaskRole::Header) + "\r\n" + store::centerText(store::kProgramLine) + "\r\n");
  const std::string nl(store::lineEnd(w));
  if (s.filesIndexed > 0) store::writeRaw(w, searchMarkup(nl) + azLinks(azPages, nl));
  if (!s.pages.empty()) {
    std::vector<AreaLink> links;
    links.reserve(s.pages.size());
    for (const SitePage& p : s.pages) links.push_back({p.file, p.areaName, p.title, p.files});
    writeAreaLinks(w, links, false);
    store::writeRaw(w, boardCharts(s, nl));
  }
  // A footnote mask that is also the header mask was written once, above.
  if (!sameMaskFile(MaskRole::Footnote, MaskRole::Header)) writePre(w, maskText(pass, MaskRole::Footnote));
  endPage(w);
  store::closeTextWrite(w);
  replaceSiteFile(s, kIndexName, w.memory);
  s.pageBytes += static_cast<int64_t>(w.memory.size());
  ++s.pagesWritten;
  // Pages of areas no longer listed that this program wrote, and nothing
  // else: a file named in the manifest that is no longer its page stays.
  std::set<std::string> now;
  std::string manifest;
  for (const SitePage& p : s.pages) {
    now.insert(p.file);
    manifest += p.file + "\n";
  }
  for (const std::string& az : azPages) {
    now.insert(az);
    manifest += az + "\n";
  }
  for (const std::string& old : s.manifest) {
    if (now.count(old) || !isOwnPage(s, old)) continue;
    platform::unlinkLinuxFile(s.dir + old);
    ++s.pagesRemoved;
  }
  replaceSiteFile(s, kManifestName, manifest);
  pass.output.bytesWritten = s.pageBytes;
  pass.output.sitePagesWritten = s.pagesWritten;
  pass.output.sitePagesRemoved = s.pagesRemoved;
  endListingForm(pass, FormOutput::OwnFiles);
  pass.output.formState.reset();
}



}  // namespace

bool outputIsSiteDirectory(const std::string& output) {
  // back() on an empty string is undefined, so this test comes first.
  if (output.empty()) return false;
  const char last = output.back();
  // A trailing separator decides without a look at the disk, so a directory that does not exist
  // yet counts too; beginSite makes it.
  if (last == '/' || last == '\\') return true;
  const platform::ResolvedPath r = platform::resolvePath(output);
  return r.ok && platform::isLinuxDirectory(r.path);
}

// What the text form needs, but its text always as the stores hold it.
ListingSink siteSink() {
  return {beginSite, siteAreaBegin, siteFile, siteAreaEnd, endSite,
          {.totalsFirst = true, .descriptions = layoutReadsDescriptions(), .layout = layoutAhead()}};
}

std::string sitePageName(const std::string& areaName, std::set<std::string>& taken) {
  std::string base;
  bool gap = false;
  for (char c : areaName) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool capital = c >= 'A' && c <= 'Z';
    if (letter || capital) {
      // The dash waits for the next kept character, so none stands at either end: "C++ Files!"
      // gives "c-files". CP437 bytes above 127 count as gaps.
      if (gap && !base.empty()) base += '-';
      gap = false;
      base += capital ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      gap = true;
    }
  }
  if (base.empty()) base = "area";
  std::string name = base;
  // Tries numbers until one is free: with "files" and "files-2" taken, a further "Files" becomes
  // "files-3".
  for (int n = 2; taken.count(name); ++n) name = base + "-" + std::to_string(n);
  taken.insert(name);
  return name;
}

bool isSitePageName(const std::string& name) {
  const std::string suffix = ".html";
  // The size test refuses a bare ".html" and keeps the subtraction from wrapping.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  if (name == kIndexName) return false;
  for (size_t i = 0; i + suffix.size() < name.size(); ++i) {
    const char c = name[i];
    // Refusing "/" and any further "." keeps the names endSite deletes directly inside the site's
    // directory.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace listing
