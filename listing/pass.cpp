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

// The text form (CP437 or UTF-8) and the HTML page: each area's header and
// file lines go through the stores into the output.
void textAreaBegin(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  store::clearStore(pass.stores.areaFilesStore);
}

void textFile(Pass& pass, const hostdata::FileArea&, const hostdata::FileEntry& entry) { buildFileLines(pass, entry); }

bool textAreaEnd(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  const PassCounters& c = pass.counters;
  store::StoreState& stores = pass.stores;
  const bool shown = buildShownAreaHeader(pass, area, header);
  if (pass.output.format.form == ListingForm::Html) {
    uint64_t bytes = 0;
    if (!settings::live.fileInfoOnly) bytes += storeTextBytes(stores.areaHeaderStore);
    if (!settings::live.dirInfoOnly) bytes += storeTextBytes(stores.areaFilesStore);
    noteAreaText(pass.output.page, area, c.areaFileCount, bytes);
  }
  if (!settings::live.fileInfoOnly) store::appendStore(stores, stores.areaHeaderStore);
  if (!settings::live.dirInfoOnly) store::appendStore(stores, stores.areaFilesStore);
  return shown;
}

const ListingSink kTextSink = {beginStreamedOutput, textAreaBegin, textFile, textAreaEnd, assembleOutput};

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

void runPass(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas) {
  refuseOwnFileAsOutput();
  checkArchiveTarget(pass.output);
  pass.stores.hooks = pass.progress.storeHooks;
  StoresGuard guard(pass.stores);
  loadDirMask(pass);
  if (pass.progress.passStarted) pass.progress.passStarted();
  selectAreas(pass, given, hostAreas);
  const ListingForm form = pass.output.format.form;
  const bool site = form == ListingForm::Html && outputIsSiteDirectory(settings::outputPath());
  walkListing(pass, form == ListingForm::Json   ? jsonSink()
                    : form == ListingForm::Atom ? atomSink()
                    : site                      ? siteSink()
                                                : kTextSink);
}

}  // namespace listing
