#include "listing/page.h"

#include <optional>

#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/textsink.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "settings/settings.h"
#include "store/linestore.h"

namespace listing {
namespace {

// The page's own state, made when the plan is made.
struct PageState {
  HtmlPage page;                 // the areas as the walk noted them, and the anchors written
  std::optional<HtmlPage> ahead;  // the areas counted ahead, for a head that goes out first
  size_t headRoom = 0;           // the room left at the start for the head, put in at the end
};

PageState& pageState(Pass& pass) { return *static_cast<PageState*>(pass.output.formState.get()); }

void pageAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  HtmlPage& page = pageState(pass).page;
  page.bodyBytes = pass.stores.bodyBytes;
  noteAreaStart(page, area, pass.counters.areaFileCount);
  textAreaBegin(pass, area, header);
}

// Each file's text gets its anchor, where it begins in the body: after
// what the body holds and what its area's files store holds still.
void pageFile(Pass& pass, const hostdata::FileArea& area, const PreparedFile& file) {
  HtmlPage& page = pageState(pass).page;
  page.bodyBytes = pass.stores.bodyBytes;
  noteFileStart(page, file.entry.fileName, store::storeCount(pass.stores.areaFilesStore));
  textFile(pass, area, file);
}

bool pageAreaEnd(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
  const bool shown = textAreaEnd(pass, area, header);
  HtmlPage& page = pageState(pass).page;
  page.bodyBytes = pass.stores.bodyBytes;
  noteAreaEnd(page, pass.counters.areaFileCount);
  return shown;
}

void preparePage(Pass& pass) {
  pass.output.formState = std::make_shared<PageState>();
  if (pass.output.plan.assembly == Assembly::StreamedHeadAhead) pageState(pass).ahead = pageAreasAhead(pass);
}

void startPage(Pass& pass, size_t headRoom) {
  PageState& s = pageState(pass);
  store::TextWriter& w = pass.output.writer;
  s.headRoom = headRoom;
  if (headRoom > 0) {
    store::writeRaw(w, std::string(headRoom, ' '));
  } else {
    writePageHead(w, s.ahead ? *s.ahead : s.page, pageTitle(pass.output.boardTitle));
  }
  writeTextStart(pass);
}

void pageBody(Pass& pass, std::string_view stored) { writePageBody(pass.output.writer, pageState(pass).page, stored); }

void readyPageBody(Pass& pass, std::string_view written, uint64_t storedBytes) {
  writeReadyPageBody(pass.output.writer, pageState(pass).page, written, storedBytes);
}

void spilledPage(Pass& pass) {
  store::readSpillFile(pass.stores, [&pass](std::string_view piece) { pageBody(pass, piece); });
}

void endPage(Pass& pass) {
  PageState& s = pageState(pass);
  store::TextWriter& w = pass.output.writer;
  // The last file's text ends before the footnote.
  closePageFile(w, s.page);
  expandMaskFile(pass, MaskRole::Footnote, w);
  writePageEnd(w);
  if (s.headRoom == 0) return;
  const std::string head =
      paddedPageHead(s.page, pageTitle(pass.output.boardTitle), s.headRoom, pass.output.format.lfLineEnds);
  const int code = head.empty() ? platform::kDosNoMemory : store::overwriteTextAt(w, 0, head);
  if (code != 0) platform::runtimeError(code, "writing " + w.file.path, w.file);
}

const ListingFrame kPageFrame = {preparePage, startPage, pageBody, readyPageBody, spilledPage, endPage};

}  // namespace

ListingSink pageSink(const Pass& pass) {
  return {nullptr, pageAreaBegin, pageFile, pageAreaEnd, assembleOutput, textNeeds(pass)};
}

const ListingFrame& pageFrame() { return kPageFrame; }

HtmlPage pageAreasAhead(Pass& pass) {
  HtmlPage page;
  store::StoreState& stores = pass.stores;
  countAreasAhead(pass, [&](const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) {
    // What the text steps and the files put into the body: the header that
    // is shown, and a line or more for every file unless files are off.
    buildShownAreaHeader(pass, area, header);
    // A page's stores count no boundaries: every byte of theirs is the body's.
    uint64_t bytes = stores.areaHeaderStore.bytes.size();
    if (!settings::live.dirInfoOnly) bytes += static_cast<uint64_t>(pass.counters.areaFileCount);
    noteAreaText(page, area, pass.counters.areaFileCount, bytes);
  });
  store::clearStore(stores.areaHeaderStore);
  return page;
}

}  // namespace listing
