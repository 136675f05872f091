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

// A listing written as the walk goes gets the text of a file that the
// walk's helpers made ready as it is written, after what the stores still
// hold, without passing through them.
bool textWritesFilesStraight(const Pass& pass) { return pass.output.plan.assembly != Assembly::Collected; }

}  // namespace

void textAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  store::StoreState& stores = pass.stores;
  store::clearStore(stores.areaFilesStore);
  buildShownAreaHeader(pass, area, header);
  if (!settings::live.fileInfoOnly) store::appendStore(stores, stores.areaHeaderStore);
}

void textFile(Pass& pass, const hostdata::FileArea&, const hostdata::FileEntry& entry) {
  if (const ReadAheadFile* file = fileTextAhead(pass, entry); file && file->textAsWritten) {
    if (store::storeCount(pass.stores.areaFilesStore) != 0) moveAreaFiles(pass);
    writeReadyBody(pass, file->text, file->storedBytes);
    return;
  }
  buildFileLines(pass, entry);
  if (store::storeCount(pass.stores.areaFilesStore) >= kAreaFilesPiece) moveAreaFiles(pass);
}

bool textAreaEnd(Pass& pass, const hostdata::FileArea&, const hostdata::AreaDbHeader&) {
  if (!settings::live.dirInfoOnly) moveAreaFiles(pass);
  store::clearStore(pass.stores.areaFilesStore);
  return areaShown(pass);
}

const ListingSink& textSink() {
  static const ListingSink sink = {nullptr, textAreaBegin, textFile, textAreaEnd, assembleOutput, true,
                                   layoutReadsDescriptions, layoutAhead, textWritesFilesStraight};
  return sink;
}

}  // namespace listing
