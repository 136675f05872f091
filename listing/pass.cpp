#include "listing/pass.h"

#include "hostdata/areadb.h"
#include "listing/archive.h"
#include "listing/html.h"
#include "listing/json.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "listing/scanning.h"
#include "listing/selection.h"
#include "platform/files.h"
#include "platform/messages.h"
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

void walkArea(Pass& pass, hostdata::FileArea& area) {
  PassCounters& c = pass.counters;
  store::StoreState& stores = pass.stores;
  c.currentAreaName = area.name;
  if (pass.progress.areaStarted) pass.progress.areaStarted(area.name);
  ++c.areasListed;
  if (pass.progress.areaNumber) pass.progress.areaNumber(c.areasListed);
  store::clearStore(stores.areaFilesStore);
  c.areaByteTotal = 0;
  c.areaFileCount = 0;

  const hostdata::AreaDbHeader& header = hostdata::areaDb.header;
  if (header.fileCount != 0) {
    scanArea(pass, settings::live.sortType == 1 ? hostdata::readDateChainFirst() : hostdata::readNameTreeRoot());
  }
  store::clearStore(stores.areaHeaderStore);
  if (!settings::live.fileInfoOnly) {
    bool shown = settings::live.showEmptyDirs || c.areaFileCount > 0;
    if (!shown) {
      --c.areasListed;
    } else if (pass.masks.dirMaskLoaded) {
      buildMaskAreaHeader(pass, area);
    } else {
      buildAreaHeader(pass, area, header);
    }
  }
  if (pass.progress.building) pass.progress.building(area.name);
  if (pass.output.format.form == ListingForm::Html) {
    uint64_t bytes = 0;
    if (!settings::live.fileInfoOnly) bytes += storeTextBytes(stores.areaHeaderStore);
    if (!settings::live.dirInfoOnly) bytes += storeTextBytes(stores.areaFilesStore);
    noteAreaText(pass.output.page, area, c.areaFileCount, bytes);
  }
  if (!settings::live.fileInfoOnly) store::appendStore(stores, stores.areaHeaderStore);
  if (!settings::live.dirInfoOnly) store::appendStore(stores, stores.areaFilesStore);
}

// The area's database could not be opened: it is left out, and the sysop
// is told why.
void warnAreaSkipped(const std::string& name) {
  const hostdata::SharedFile& db = hostdata::areaDb.sl2;
  const std::string place = platform::failurePlace(db.file);
  std::string why = db.openError == platform::kDosReadPastEnd ? "its header is damaged"
                    : db.openError == platform::kDosLockViolation ? "its header stayed locked by another node"
                                         : platform::failureReason(place, db.openError, db.file.sysError);
  platform::writeWarning("area " + name + " skipped: its database " + place + " could not be opened (" + why + ")");
}

}  // namespace

void runPass(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas) {
  refuseOwnFileAsOutput();
  checkArchiveTarget(pass.output);
  pass.stores.hooks = pass.progress.storeHooks;
  platform::forgetCp437Warnings();
  StoresGuard guard(pass.stores);
  loadDirMask(pass);
  if (pass.progress.passStarted) pass.progress.passStarted();
  selectAreas(pass, given, hostAreas);
  const bool json = pass.output.format.form == ListingForm::Json;
  if (json) {
    beginJsonDocument(pass);
  } else {
    beginStreamedOutput(pass);
  }
  std::vector<hostdata::FileArea>& areas = pass.selection.areas;
  // Indexing, not references kept across the loop: opening a database
  // refreshes an entry of the list.
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::string name = areas[i].name;
    if (!hostdata::openAreaDatabase(areas, name)) {
      warnAreaSkipped(name);
      continue;
    }
    if (!isAreaSelected(pass, areas[i])) continue;
    if (json) {
      writeJsonArea(pass, areas[i]);
    } else {
      walkArea(pass, areas[i]);
    }
    hostdata::closeAreaDatabase();
  }
  if (json) {
    endJsonDocument(pass);
  } else {
    assembleOutput(pass);
  }
}

}  // namespace listing
