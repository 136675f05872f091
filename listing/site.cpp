/*
 * Turns one listing pass into a directory of linked web pages. walkListing drives it through the
 * sink's hooks: beginSite makes the state and reads the old manifest, siteAreaEnd writes one page
 * as each area closes, and endSite writes the style sheet and the index, then drops stale pages.
 * The hooks share a SiteState held in the pass's formState, so beginSite has to run before any
 * hook that calls site(). Pages are built whole in memory and then handed to replaceSiteFile.
 */
#include "listing/site.h"

#include "hostdata/dates.h"
#include "listing/html.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "settings/settings.h"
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

struct SiteState {
  std::string dir;  // Linux path with a trailing "/"
  std::vector<SitePage> pages;
  // Base names without ".html", as sitePageName compares them; "index" is put in first so that no
  // area page can take the index's name.
  std::set<std::string> taken;
  std::vector<std::string> previous;  // the pages of the last manifest
};

// The site's state is the pass's: made when the site begins, dropped with
// the pass.
SiteState& site(Pass& pass) { return *static_cast<SiteState*>(pass.output.formState.get()); }

std::string longTitle() {
  return "File listing, " + hostdata::longDateText(hostdata::dates.today, settings::live.dateFormat != 0);
}

// One whole file of the site, replaced through a temporary beside it.
void replaceSiteFile(const SiteState& s, const std::string& name, const std::string& bytes) {
  std::string failure;
  const int code = platform::replaceFileContents(s.dir + name, bytes.data(), bytes.size(), &failure);
  if (code != 0) platform::runtimeErrorWithDetail(code, "writing " + s.dir + name, "  " + failure);
}

// A page's writer: UTF-8, HTML-escaped, the run's line ends.
void openPage(store::TextWriter& w, const Pass& pass, const std::string& title) {
  // The encoding is set before the line end is asked for, since it carries the LF choice. Tags go
  // through writeRaw, and names and titles through writeText, which escapes them.
  store::memoryTextWrite(w, "page");
  store::setTextEncoding(w, store::TextEncoding::Html, pass.output.format.lfLineEnds);
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, "<!DOCTYPE html>" + nl + "<html lang=\"en\">" + nl + "<head>" + nl + "<meta charset=\"utf-8\">" +
                         nl + "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" + nl +
                         "<title>");
  store::writeText(w, title);
  store::writeRaw(w, "</title>" + nl + "<link rel=\"stylesheet\" href=\"" + kStyleName + "\">" + nl + "</head>" + nl +
                         "<body>" + nl);
}

// Ends the page and moves its bytes out of the writer, so the writer has to go through openPage
// again before further use.
std::string closePage(store::TextWriter& w) {
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, "</body>" + nl + "</html>" + nl);
  store::closeTextWrite(w);
  return std::move(w.memory);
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

// Fills the list of pages that endSite may delete. Lines that do not look like an area page are
// dropped here, and without a manifest the list stays empty, so nothing is deleted.
void readManifest(SiteState& s) {
  const std::string path = s.dir + kManifestName;
  if (!store::fileExists(path)) return;
  store::forEachTextLine(path, store::CtrlZ::IsText, [&s](const std::string& line) {
    if (isSitePageName(line)) s.previous.push_back(line);
    return true;
  });
}

void beginSite(Pass& pass) {
  // Has to come before site(), which dereferences formState.
  pass.output.formState = std::make_shared<SiteState>();
  SiteState& s = site(pass);
  const std::string output = settings::outputPath();
  const platform::ResolvedPath resolved = platform::resolvePath(output);
  if (!resolved.ok) platform::runtimeError(platform::kDosPathNotFound, "creating " + output);
  s.dir = resolved.path;
  // File names are appended straight to dir, so it has to end in a separator.
  platform::addTrailingSeparator(s.dir);
  if (!platform::isLinuxDirectory(s.dir) && !platform::makeSiteDirectory(s.dir)) {
    platform::runtimeErrorWithDetail(platform::kDosPathNotFound, "creating " + output,
                                     platform::failureDetail(s.dir, platform::kDosPathNotFound));
  }
  s.taken.insert("index");
  readManifest(s);
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, output);
}

void siteAreaBegin(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  store::clearStore(pass.stores.areaFilesStore);
}

void siteFile(Pass& pass, const hostdata::FileArea&, const hostdata::FileEntry& entry) { buildFileLines(pass, entry); }

bool siteAreaEnd(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::StoreState& stores = pass.stores;
  // Built at the area's end, when the walk has counted the files, so the counters hold the area's
  // totals.
  const bool shown = buildShownAreaHeader(pass, area, header);
  std::string text;
  if (!settings::live.fileInfoOnly) text += store::storeText(stores.areaHeaderStore);
  if (!settings::live.dirInfoOnly) text += store::storeText(stores.areaFilesStore);
  // Both stores are emptied even for an area that is not shown, so its text cannot run into the
  // next page.
  store::clearStore(stores.areaHeaderStore);
  store::clearStore(stores.areaFilesStore);
  // On false, walkArea takes the area back out of areasListed; no page is written and no name is
  // used up.
  if (!shown) return false;
  SiteState& s = site(pass);
  SitePage page;
  page.areaName = area.name;
  page.title = area.title;
  page.file = sitePageName(area.name, s.taken) + ".html";
  page.files = pass.counters.areaFileCount;
  store::TextWriter w;
  openPage(w, pass, area.name + " - " + longTitle());
  const std::string nl(store::lineEnd(w));
  store::writeRaw(w, "<nav><a href=\"" + std::string(kIndexName) + "\">All areas</a></nav>" + nl);
  writePre(w, text);
  replaceSiteFile(s, page.file, closePage(w));
  // Recorded after the file is replaced, so the index and the manifest name pages already written.
  s.pages.push_back(std::move(page));
  return true;
}

// Expands a mask into a plain memory writer, without the Html encoding: writePre escapes the text
// later, and doing both would escape "&" twice.
std::string maskText(Pass& pass, const std::string& name) {
  store::TextWriter w;
  store::memoryTextWrite(w, "mask");
  expandMaskFile(pass, name, w);
  store::closeTextWrite(w);
  return std::move(w.memory);
}

void endSite(Pass& pass) {
  SiteState& s = site(pass);
  replaceSiteFile(s, kStyleName, std::string(pageStyle()));
  store::TextWriter w;
  openPage(w, pass, longTitle());
  const std::string nl(store::lineEnd(w));
  writePre(w, maskText(pass, settings::live.headerMaskName.str()) + "\r\n" + store::centerText(store::kProgramLine) + "\r\n");
  if (!s.pages.empty()) {
    store::writeRaw(w, "<nav>" + nl + "<ul>" + nl);
    for (const SitePage& p : s.pages) {
      store::writeRaw(w, "<li><a href=\"" + p.file + "\">");
      store::writeText(w, p.areaName);
      store::writeRaw(w, "</a> ");
      store::writeText(w, p.title);
      store::writeRaw(w, " (" + std::to_string(p.files) + (p.files == 1 ? " file)" : " files)") + "</li>" + nl);
    }
    store::writeRaw(w, "</ul>" + nl + "</nav>" + nl);
  }
  // A footnote mask that is also the header mask was written once, above.
  if (settings::live.footnoteMaskName.str() != settings::live.headerMaskName.str()) {
    writePre(w, maskText(pass, settings::live.footnoteMaskName.str()));
  }
  replaceSiteFile(s, kIndexName, closePage(w));
  // Pages of areas no longer listed that this program wrote, and nothing else.
  std::set<std::string> now;
  std::string manifest;
  for (const SitePage& p : s.pages) {
    now.insert(p.file);
    manifest += p.file + "\n";
  }
  // With a.html and b.html in the old manifest and only a.html written now, b.html is deleted; a
  // name used again this run is kept.
  for (const std::string& old : s.previous) {
    if (!now.count(old)) platform::unlinkLinuxFile(s.dir + old);
  }
  // Written after the deletions: until then the old manifest still names the pages to be removed.
  replaceSiteFile(s, kManifestName, manifest);
  // FILE_ID.DIZ is made as for any listing.
  store::TextWriter unused;
  // The expanded text lands in a writer that is not read, so it reaches no page.
  store::memoryTextWrite(unused, "unused");
  expandMaskFile(pass, settings::live.dizMaskName.str(), unused);
  // Frees the state that `s` refers to, so nothing may use `s` after this.
  pass.output.formState.reset();
}

// The values are positional and have to follow the order of ListingSink's members.
const ListingSink kSiteSink = {beginSite, siteAreaBegin, siteFile, siteAreaEnd, endSite, false, layoutReadsDescriptions,
                               layoutAhead};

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

const ListingSink& siteSink() { return kSiteSink; }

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
