#include "app/driver.h"

#include <new>

#include "app/cmdline.h"
#include "screen/rundisplay.h"
#include "listing/layout.h"
#include "listing/masks.h"
#include "listing/scanning.h"
#include "listing/selection.h"
#include "settings/settings.h"
#include "screen/status.h"
#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "hostdata/hostconfig.h"
#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/banner.h"
#include "screen/screen.h"
#include "store/linestore.h"
#include "store/textutil.h"

namespace app {

RunState run;
const char kProgramLine[] = "Quillory v0.99.9\xE1";

namespace {

using store::stores;

// Where the listing goes: a file, or standard output (raw bytes to a pipe
// or file; on a terminal it is held and shown as UTF-8 once the display has
// been released).
struct ListingOutput {
  store::TextWriter writer;
  bool toStdout = false;
  bool toTerminal = false;
  std::string finalPath;  // Linux path the finished listing is renamed to
  bool streamed = false;  // the body goes straight into the temporary file
};

// A listing being written to a temporary file beside the output; removed
// when the run fails, so the previous listing survives.
std::string& partialOutputPath() {
  static std::string path;
  return path;
}

void discardPartialOutput() {
  if (!partialOutputPath().empty()) platform::unlinkLinuxFile(partialOutputPath());
  partialOutputPath().clear();
}

// Two runs sharing programDir or the current directory (two nodes' nightly
// events) would delete each other's list temporaries and spill file: the
// second run waits for the first.
void sayWaiting() { platform::writeMessageLine("Waiting for another Quillory run to finish..."); }

void lockRunFiles(const std::string& programDir) {
  // A directory where no lock file can be made (read-only) gives no lock:
  // the run goes on as a single one would.
  platform::acquireRunLock(programDir + "QUILLORY.LCK", sayWaiting);
  platform::acquireRunLock("DAZOZU.LCK", sayWaiting);
}

void startUp() {
  // Multitasker, DOS version and the shared-file layer, then the host data
  // layers, today, the host configuration and the line store.
  hostdata::detectMultitasker();
  hostdata::startSharedLayer();
  hostdata::initHostConfig();
  hostdata::initAreaDatabase();
  platform::addStopHandler(hostdata::closeHostFiles);
  hostdata::readToday();
  hostdata::startHostData();
  screen::setPaletteFromHost(hostdata::hostConfig.hostColours);
  platform::detectVideo();
  // The screen starts cleared in the start-up colours (DOS's light grey on
  // black), as a DOS text screen is.
  screen::fullScreen();
  screen::setAttribute(screen::state.startupAttribute);
  screen::clearWindow();
  screen::hideCursor();
  store::initStores();
  store::stores.hooks.cacheUsed = screen::showCacheUsed;
  store::stores.hooks.flushing = screen::showFlushing;
  store::stores.hooks.flushDone = screen::endFlushing;
}

void startUpSettings() {
  run.programDir = platform::findProgramDir();
  lockRunFiles(run.programDir);
  listing::resetSelection();
  listing::resetMasks();
  removeTemporaryFiles();
  platform::addStopHandler(removeTemporaryFiles);
  run.interactiveMode = false;
  run.writeConfigRequested = false;
  commandLine = CommandLineState{};
  run.startTimeText = hostdata::timeText();
  settings::resetFileSetConfig();
  std::string home = platform::getEnv("VUZIZ");
  if (home.size() > 78) home.resize(78);
  if (home.empty()) home.push_back('/');
  platform::addBackslash(home);
  run.bbsHomeDir = home;
  settings::loadFileSet(run.argc, run.argv);
}

// Creates the output file, or for a regular file the temporary file beside
// it that is renamed over it at the end. Returns the DOS error code.
int createOutputFile(ListingOutput& out, const std::string& name) {
  std::string linuxPath;
  std::string target = name;
  if (platform::isReplaceableFile(name, linuxPath)) {
    out.finalPath = linuxPath;
    target = linuxPath + ".QTMP";
    partialOutputPath() = target;
    platform::addStopHandler(discardPartialOutput);
  }
  int code = store::createTextWrite(out.writer, target);
  if (code != 0) {
    partialOutputPath().clear();
    out.finalPath.clear();
  }
  return code;
}

void openOutput(ListingOutput& out) {
  std::string name = settings::live.outputFileName.str();
  if (name.empty()) {
    out.toStdout = true;
    out.toTerminal = platform::stdoutIsTerminal();
    if (out.toTerminal) {
      store::memoryTextWrite(out.writer, "standard output");
    } else {
      store::attachTextWrite(out.writer, platform::stdoutDescriptor(), "standard output");
    }
    return;
  }
  int code = createOutputFile(out, name);
  if (code != 0) platform::runtimeError(code, "creating " + name);
}

// The listing's start: the list header mask, an empty line, the program line.
void writeListingStart(ListingOutput& out) {
  listing::expandMaskFile(settings::live.headerMaskName.str(), out.writer);
  store::writeText(out.writer, "\r\n");
  store::writeText(out.writer, store::centerText(kProgramLine) + "\r\n");
}

// True when the list header mask is missing or holds no percent sign, so
// its expansion cannot depend on what the walk finds.
bool headerKnownBeforeTheWalk() {
  std::string name = settings::live.headerMaskName.str();
  if (name.empty() || store::fileExists(run.programDir + name) != 0) return true;
  store::TextReader r;
  if (store::openTextRead(r, run.programDir + name) != 0) return false;
  bool plain = true;
  std::string line;
  for (int i = 0; i < 50 && !store::textEof(r) && plain; ++i) {
    if (store::readTextLine(r, line) != 0) plain = false;
    if (line.find('%') != std::string::npos) plain = false;
  }
  store::closeTextRead(r);
  return plain;
}

// A listing to a regular file is written straight into its temporary file
// as the walk goes (the file appears under its name only when complete);
// it needs no spill file. When the header mask depends on the walk, or the
// temporary file cannot be made now, the listing is collected as usual and
// any failure is reported at output time.
void beginStreamedOutput(ListingOutput& out) {
  std::string name = settings::live.outputFileName.str();
  std::string linuxPath;
  if (name.empty() || !platform::isReplaceableFile(name, linuxPath)) return;
  if (!headerKnownBeforeTheWalk()) return;
  if (createOutputFile(out, name) != 0) return;
  writeListingStart(out);
  out.streamed = true;
  stores.directOutput = &out.writer;
}

void walkAreas() {
  // Indexing, not references kept across the loop: the walk must see the list as it stands.
  for (size_t i = 0; i < hostdata::areaList.size(); ++i) {
    hostdata::FileArea& area = hostdata::areaList[i];
    if (!hostdata::openAreaDatabase(area.name)) continue;
    if (!listing::isAreaSelected(area)) continue;
    run.currentAreaName = area.name;
    screen::showFreeMemory(area.name);
    ++run.areasListed;
    screen::showAreaNumber(run.areasListed);
    store::clearStore(stores.areaFilesStore);
    run.areaByteTotal = 0;
    run.areaFileCount = 0;

    const hostdata::AreaDbHeader& header = hostdata::areaDb.header;
    if (header.fileCount != 0) {
      listing::scanArea(settings::live.sortType == 1 ? hostdata::readDateChainFirst() : hostdata::readNameTreeRoot());
    }
    store::clearStore(stores.areaHeaderStore);
    if (!settings::live.fileInfoOnly) {
      bool shown = settings::live.showEmptyDirs || run.areaFileCount > 0;
      if (!shown) {
        --run.areasListed;
      } else if (listing::masks.dirMaskLoaded) {
        listing::buildMaskAreaHeader(area);
      } else {
        listing::buildAreaHeader(area, hostdata::areaDb.header);
      }
    }
    screen::showBuilding(area.name);
    if (!settings::live.fileInfoOnly) store::appendStore(stores.listingStore, stores.areaHeaderStore);
    if (!settings::live.dirInfoOnly) store::appendStore(stores.listingStore, stores.areaFilesStore);
    hostdata::closeAreaDatabase();
  }
}

void assembleOutput(ListingOutput& out) {
  stores.directOutput = nullptr;
  if (!out.streamed) openOutput(out);
  // Writing to a pipe may wait: the display shows the final state first.
  if (out.toStdout && !out.toTerminal) platform::consoleRefresh(true);
  screen::showCreatingFile(settings::live.outputFileName.str());
  if (!out.streamed) {
    writeListingStart(out);
    if (stores.spillUsed) store::copySpillFile(out.writer);
  }
  if (stores.hooks.flushing) stores.hooks.flushing(store::storeCount(stores.listingStore));
  store::writeStoreTo(stores.listingStore, out.writer);
  if (stores.hooks.flushDone) stores.hooks.flushDone();
  listing::expandMaskFile(settings::live.footnoteMaskName.str(), out.writer);
  int code = store::closeTextWrite(out.writer);
  if (code != 0) platform::runtimeError(code, "writing " + settings::live.outputFileName.str());
  if (!out.finalPath.empty()) {
    code = platform::renameLinuxFile(partialOutputPath(), out.finalPath);
    if (code != 0) platform::runtimeError(code, "replacing " + settings::live.outputFileName.str());
    partialOutputPath().clear();
  }
  if (out.toTerminal) screen::holdListingForTerminal(out.writer.memory);
  listing::expandMaskFile(settings::live.dizMaskName.str(), out.writer);
}

void runPass() {
  ++run.passNumber;
  run.filesListed = 0;
  run.areasListed = 0;
  if (stores.spillUsed) {
    store::deleteFile(stores.spillFileName);
    stores.spillUsed = false;
  }
  applyCommandLine();
  listing::loadDirMask();
  screen::beginRunDisplay();
  listing::applyIncludeList();
  listing::applyStoredExcludeList();
  ListingOutput out;
  beginStreamedOutput(out);
  walkAreas();
  assembleOutput(out);
  store::freeStores();
}

}  // namespace

void removeTemporaryFiles() {
  if (run.programDir.empty()) return;
  listing::removeListTemporaries();
  store::deleteFile(stores.spillFileName);
}

int runProgram(int argc, char** argv) {
  run = RunState{};
  run.argc = argc;
  run.argv = argv;
  int code = 0;
  try {
    startUp();
    if (!hostdata::readHostConfig()) {
      platform::writeMessageLine("Could not open CONFIG File!");
      run.programDir = platform::findProgramDir();
      lockRunFiles(run.programDir);
      removeTemporaryFiles();
      platform::stopProgram(37);
    }
    startUpSettings();
    hostdata::readAreas();
    do {
      runPass();
    } while (run.interactiveMode);
    hostdata::closeHostFiles();
    removeTemporaryFiles();
  } catch (const platform::ProgramExit& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    platform::writeMessageLine("Quillory ran out of memory.");
    code = 203;
  }
  platform::runStopHandlers();
  screen::endRunDisplay();
  return code;
}

}  // namespace app
