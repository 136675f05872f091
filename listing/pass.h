// One listing pass: everything a pass changes lives in a Pass value that is
// built fresh for the pass and dropped at its end, so the set-up menu can
// run pass after pass in one process and nothing of one reaches the next.
//
// What lives for the whole run stays outside: the host configuration and
// the host's area list (hostdata), the live settings and the program's
// directories (settings), the palette and the terminal (screen, platform),
// and what the command line gave (CommandLineLists, applied on every pass).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "listing/masks.h"
#include "listing/output.h"
#include "platform/cp437.h"
#include "platform/services.h"
#include "store/linestore.h"
#include "store/textfile.h"

namespace listing {

// How a pass tells what it is doing. The program points these at the run
// display's status rows; a null entry shows nothing. Each is handed
// `context`, what the program keeps for this pass's display.
struct Progress {
  void* context = nullptr;
  void (*passStarted)(void* context) = nullptr;  // masks loaded; the run display may be drawn
  void (*areaStarted)(void* context, const std::string& areaName) = nullptr;  // before each area and description
  void (*areaNumber)(void* context, int areasListed) = nullptr;
  void (*building)(void* context, const std::string& areaName) = nullptr;  // for every file and area
  void (*filesListed)(void* context, int filesListed) = nullptr;
  void (*creatingFile)(void* context, const std::string& outputName) = nullptr;
  // An area the selection leaves out (access level, attributes, an exclude
  // name or list), with why: "attribute B excluded".
  void (*areaLeftOut)(void* context, const std::string& areaName, const std::string& why) = nullptr;
  store::StoreHooks storeHooks;
};

struct PassCounters {
  // 32-bit: a host of 100,000 files must not count negative.
  int32_t areasListed = 0;
  int32_t filesListed = 0;
  int32_t areaFileCount = 0;
  int64_t areaByteTotal = 0;  // 64-bit: areas past 2 GiB must not wrap
  int64_t bytesListed = 0;    // the sizes of every file listed
  std::string currentAreaName;
};

// What the command line selected; it keeps applying on every pass. The
// names themselves are in the two list temporaries.
struct CommandLineLists {
  bool excludeGiven = false;  // an exclude name or list file was given
  bool excludeLines = false;  // a line went into the exclude temporary
};

struct PassSelection {
  std::vector<hostdata::FileArea> areas;  // the areas walked, in order
  std::string excludeListPath;            // read again for every area; empty: none
  // How it is read: the command line's temporary as stored; a sysop's list,
  // UTF-8 or not, told once for the pass.
  store::TextSource excludeSource = store::TextSource::AsStored;
};

// Where a file's lines and descriptions are put together, kept for the
// pass so their memory is taken once and not for every file.
struct LineBuffers {
  std::string fileLine;                   // one file's line, or its JSON object
  std::string wrap;                       // a description's text before the wrap
  std::vector<size_t> textStart;          // where each description line's text starts
  hostdata::DescriptionLines description;  // the file's extended description
};

class AreaReadAhead;

struct Pass {
  std::string startTimeText;  // %T of the list header mask
  platform::LocalDateTime startTime;  // the same moment: the archive members' date and time
  Progress progress;
  PassCounters counters;
  store::StoreState stores;
  MaskState masks;
  PassSelection selection;
  hostdata::AreaDatabase database;  // the area being walked; none open before or after the walk
  // The pass's read-ahead helpers, from its first area read ahead on (they
  // read `database`: made after it, so they go first).
  std::shared_ptr<AreaReadAhead> aheadHelpers;
  LineBuffers buffers;
  platform::Cp437Warnings cp437Warnings;  // the sysop's UTF-8 files warned about this pass
  ListingOutput output;

  Pass() = default;
  // The stores may point into the output: a pass stays where it was made.
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

// How a pass chooses its output plan: the best for its destination, form
// and masks, or always collected (which every other plan must match byte for
// byte; tests compare them).
enum class PlanChoice { Best, Collected };

// The whole pass on the live settings: stores, directory mask, selection
// from the host's areas, the output plan, the walk and the output. The
// listing for a terminal is left in pass.output.terminalListing for the
// caller.
void runPass(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas,
             PlanChoice choice = PlanChoice::Best);

// The area's header into areaHeaderStore (the directory mask, else the
// built-in one), as the listing shows it. False when the area is left out:
// it listed no file and empty areas are not shown.
bool buildShownAreaHeader(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header);

}  // namespace listing
