#include "listing/pass.h"

#include "listing/archive.h"
#include "listing/feed.h"
#include "listing/site.h"
#include "listing/textsink.h"
#include "listing/html.h"
#include "listing/json.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/page.h"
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

void runPass(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas,
             PlanChoice choice) {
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
  // How the listing is written is chosen here, once, before the walk.
  ListingOutput& out = pass.output;
  out.plan = planOutput(outputCircumstances(pass));
  if (choice == PlanChoice::Collected) out.plan = OutputPlan{out.plan.destination, Assembly::Collected, 0, out.plan.captured};
  const ListingForm form = out.format.form;
  if (out.plan.destination == Destination::Pages) {
    walkListing(pass, siteSink());
  } else if (form == ListingForm::Json || form == ListingForm::Atom) {
    walkListing(pass, form == ListingForm::Json ? jsonSink() : atomSink(pass));
  } else {
    // The text layout: the text, or the page around it.
    const bool page = form == ListingForm::Html;
    out.frame = page ? &pageFrame() : &textFrame();
    beginPlannedOutput(pass);
    walkListing(pass, page ? pageSink(pass) : textSink(pass));
  }
}

}  // namespace listing
