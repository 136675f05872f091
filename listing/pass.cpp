#include "listing/pass.h"

#include "listing/archive.h"
#include "listing/feed.h"
#include "listing/site.h"
#include "listing/html.h"
#include "listing/json.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/selection.h"
#include "listing/walk.h"
#include "platform/cp437.h"
#include "platform/standardstreams.h"
#include "settings/settings.h"
#include "store/linestore.h"

namespace listing {
namespace {

// Frees the pass's stores however the pass ends.
struct StoresGuard {
  explicit StoresGuard(store::StoreState& s) : stores(s) { store::allocateStores(stores); }
  ~StoresGuard() { store::freeStores(stores); }
  StoresGuard(const StoresGuard&) = delete;
  StoresGuard& operator=(const StoresGuard&) = delete;
  store::StoreState& stores;
};

// The text form (CP437 or UTF-8) and the HTML page. The walk gives each
// area's totals first, so its header goes out before its files, and the
// file lines move on into the output as they come: no area is held whole,
// however many files it has.
bool areaShown(const Pass& pass) {
  // An area that lists no file is left out unless empty ones are shown.
  return settings::live.fileInfoOnly || settings::live.showEmptyDirs || pass.counters.areaFileCount > 0;
}

// File lines gathered up to this size go on into the output.
constexpr int32_t kAreaFilesPiece = store::kBigStoreLimit / 2;

void moveAreaFiles(Pass& pass) {
  store::StoreState& stores = pass.stores;
  if (pass.output.format.form == ListingForm::Html) noteAreaBytes(pass.output.page, storeTextBytes(stores.areaFilesStore, stores.marksStoredText));
  store::appendStore(stores, stores.areaFilesStore);
}

void textAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::StoreState& stores = pass.stores;
  store::clearStore(stores.areaFilesStore);
  buildShownAreaHeader(pass, area, header);
  if (pass.output.format.form == ListingForm::Html) {
    noteAreaStart(pass.output.page, area, pass.counters.areaFileCount);
    if (!settings::live.fileInfoOnly) noteAreaBytes(pass.output.page, storeTextBytes(stores.areaHeaderStore, stores.marksStoredText));
  }
  if (!settings::live.fileInfoOnly) store::appendStore(stores, stores.areaHeaderStore);
}

// A listing written as the walk goes gets the text of a file that the
// walk's helpers made ready as it is written, after what the stores still
// hold, without passing through them.
bool textWritesFilesStraight(const Pass& pass) { return pass.stores.directOutput != nullptr; }

void textFile(Pass& pass, const hostdata::FileArea&, const hostdata::FileEntry& entry) {
  if (pass.output.format.form == ListingForm::Html) noteFileStart(pass.output.page, entry.fileName, store::storeCount(pass.stores.areaFilesStore));
  if (const ReadAheadFile* file = fileTextAhead(pass, entry); file && file->textAsWritten) {
    if (store::storeCount(pass.stores.areaFilesStore) != 0) moveAreaFiles(pass);
    writeReadyBodyText(pass, file->text, file->storedBytes);
    return;
  }
  buildFileLines(pass, entry);
  if (store::storeCount(pass.stores.areaFilesStore) >= kAreaFilesPiece) moveAreaFiles(pass);
}

bool textAreaEnd(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  if (!settings::live.dirInfoOnly) moveAreaFiles(pass);
  store::clearStore(pass.stores.areaFilesStore);
  if (pass.output.format.form == ListingForm::Html) noteAreaEnd(pass.output.page, pass.counters.areaFileCount);
  return areaShown(pass);
}

const ListingSink kTextSink = {beginStreamedOutput, textAreaBegin, textFile, textAreaEnd, assembleOutput, true,
                               layoutReadsDescriptions, layoutAhead, textWritesFilesStraight};

}  // namespace

bool buildShownAreaHeader(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::clearStore(pass.stores.areaHeaderStore);
  if (settings::live.fileInfoOnly) return true;
  // An area that lists no file is left out unless empty ones are shown.
  const bool shown = settings::live.showEmptyDirs || pass.counters.areaFileCount > 0;
  if (shown && pass.masks.dirMaskLoaded) {
    buildMaskAreaHeader(pass, area);
  } else if (shown) {
    buildAreaHeader(pass, area, header);
  }
  return shown;
}

HtmlPage pageAreasAhead(Pass& pass) {
  HtmlPage page;
  store::StoreState& stores = pass.stores;
  countAreasAhead(pass, [&](const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
    // What textAreaBegin and the files put into the body: the header that
    // is shown, and a line or more for every file unless files are off.
    buildShownAreaHeader(pass, area, header);
    uint64_t bytes = storeTextBytes(stores.areaHeaderStore, stores.marksStoredText);
    if (!settings::live.dirInfoOnly) bytes += static_cast<uint64_t>(pass.counters.areaFileCount);
    noteAreaText(page, area, pass.counters.areaFileCount, bytes);
  });
  store::clearStore(stores.areaHeaderStore);
  return page;
}

void runPass(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas) {
  if (settings::outputPath().empty()) platform::refuseClosedStandardOutput();
  refuseOwnFileAsOutput();
  checkArchiveTarget(pass.output);
  checkDizTarget();
  beginDownloadArchive(pass);
  pass.stores.hooks = pass.progress.storeHooks;
  // In UTF-8 and HTML a stored CR LF must not become a line end.
  pass.stores.marksStoredText = pass.output.format.utf8 || pass.output.format.form == ListingForm::Html;
  StoresGuard guard(pass.stores);
  loadDirMask(pass);
  if (pass.progress.passStarted) pass.progress.passStarted(pass.progress.context);
  selectAreas(pass, given, hostAreas);
  const ListingForm form = pass.output.format.form;
  const bool site = form == ListingForm::Html && outputIsSiteDirectory(settings::outputPath());
  walkListing(pass, form == ListingForm::Json   ? jsonSink()
                    : form == ListingForm::Atom ? atomSink()
                    : site                      ? siteSink()
                                                : kTextSink);
}

}  // namespace listing
