#include "listing/textsink.h"

#include "listing/layout.h"
#include "listing/output.h"
#include "listing/readahead.h"
#include "settings/settings.h"
#include "store/linestore.h"

namespace listing {
namespace {

// An area that lists no file is left out unless empty ones are shown.
bool areaShown(const Pass& pass) {
  return settings::live.fileInfoOnly || settings::live.showEmptyDirs || pass.counters.areaFileCount > 0;
}

// File lines gathered up to this size go on into the output.
constexpr int32_t kAreaFilesPiece = store::kBigStoreLimit / 2;

void moveAreaFiles(Pass& pass) { store::appendStore(pass.stores, pass.stores.areaFilesStore); }

}  // namespace

void textAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::StoreState& stores = pass.stores;
  store::clearStore(stores.areaFilesStore);
  buildShownAreaHeader(pass, area, header);
  if (!settings::live.fileInfoOnly) store::appendStore(stores, stores.areaHeaderStore);
}

void textFile(Pass& pass, const hostdata::FileArea&, const PreparedFile& file) {
  if (file.ready == ReadyText::AsWritten) {
    noteFileLaidOut(pass, file);
    if (store::storeCount(pass.stores.areaFilesStore) != 0) moveAreaFiles(pass);
    writeReadyBody(pass, file.text, file.storedBytes);
    return;
  }
  buildFileLines(pass, file);
  if (store::storeCount(pass.stores.areaFilesStore) >= kAreaFilesPiece) moveAreaFiles(pass);
}

bool textAreaEnd(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  if (!settings::live.dirInfoOnly) moveAreaFiles(pass);
  store::clearStore(pass.stores.areaFilesStore);
  return areaShown(pass);
}

SinkNeeds textNeeds(const Pass& pass) {
  SinkNeeds needs;
  needs.totalsFirst = true;
  needs.descriptions = layoutReadsDescriptions();
  needs.layout = layoutAhead();
  // A listing written as the walk goes gets the text of a file that the
  // walk's helpers made ready as it is written, after what the stores still
  // hold, without passing through them.
  needs.textAsWritten = pass.output.plan.assembly != Assembly::Collected;
  return needs;
}

ListingSink textSink(const Pass& pass) {
  return {nullptr, textAreaBegin, textFile, textAreaEnd, assembleOutput, textNeeds(pass)};
}

}  // namespace listing
