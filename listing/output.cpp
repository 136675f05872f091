#include "listing/output.h"

#include "listing/masks.h"
#include "listing/pass.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "settings/settings.h"
#include "store/linestore.h"
#include "store/textutil.h"

namespace listing {

namespace {

// The file a pass is writing and has not finished: removed when the run
// stops, so a failed run leaves the previous listing and no temporary.
std::string& partialOutputPath() {
  static std::string path;
  return path;
}

void markPartial(const std::string& linuxPath) {
  partialOutputPath() = linuxPath;
  platform::addStopHandler(discardPartialOutput);
  platform::removeOnFatalSignal(linuxPath);
}

// The partial output is done with: renamed, removed or handed on.
void forgetPartial() {
  platform::keepOnFatalSignal(partialOutputPath());
  partialOutputPath().clear();
}

// Creates the output file, or for a regular file the temporary file beside
// it that is renamed over it at the end. Returns the DOS error code.
int createOutputFile(ListingOutput& out, const std::string& name) {
  std::string linuxPath;
  std::string target = name;
  bool replaceable = platform::isReplaceableFile(name, linuxPath);
  if (replaceable) {
    out.finalPath = linuxPath;
    target = linuxPath + ".QTMP";
    markPartial(target);
  }
  int code = store::createTextWrite(out.writer, target);
  if (code != 0) {
    if (replaceable) forgetPartial();
    out.finalPath.clear();
  } else {
    out.writer.file.path = name;  // messages name the output, not its temporary file
  }
  return code;
}

void openOutput(ListingOutput& out) {
  std::string name = settings::live.outputFileName.str();
  if (name.empty()) {
    out.toStdout = true;
    out.toTerminal = platform::stdoutIsTerminal();
    if (out.toTerminal) {
      std::string path;
      int code = platform::createPrivateTempFile("quillory-listing-", path);
      if (code == 0) {
        markPartial(path);
        code = store::createTextWrite(out.writer, path);
      }
      if (code != 0) platform::runtimeError(code, "creating the listing for the terminal", out.writer.file);
      out.writer.file.path = "the listing for the terminal";
    } else {
      store::attachTextWrite(out.writer, platform::stdoutDescriptor(), "standard output");
    }
    return;
  }
  int code = createOutputFile(out, name);
  if (code != 0) platform::runtimeError(code, "creating " + name, out.writer.file);
}

// The listing's start: the list header mask, an empty line, the program line.
void writeListingStart(Pass& pass) {
  expandMaskFile(pass, settings::live.headerMaskName.str(), pass.output.writer);
  store::writeText(pass.output.writer, "\r\n");
  store::writeText(pass.output.writer, store::centerText(store::kProgramLine) + "\r\n");
}

// True when the list header mask is missing or holds no percent sign, so
// its expansion cannot depend on what the walk finds.
bool headerKnownBeforeTheWalk() {
  std::string name = settings::live.headerMaskName.str();
  const std::string path = settings::dirs.programDir + name;
  if (name.empty() || !store::fileExists(path)) return true;
  store::TextReader r;
  if (store::openTextRead(r, path) != 0) return false;
  bool plain = true;
  std::string line;
  for (int i = 0; i < kMaskMaxLines && !store::textEof(r) && plain; ++i) {
    if (store::readTextLine(r, line) != 0) plain = false;
    if (line.find('%') != std::string::npos) plain = false;
  }
  store::closeTextRead(r);
  return plain;
}

}  // namespace

void discardPartialOutput() {
  if (!partialOutputPath().empty()) platform::unlinkLinuxFile(partialOutputPath());
  forgetPartial();
}

// A listing to a regular file is written straight into its temporary file
// as the walk goes (the file appears under its name only when complete);
// it needs no spill file. When the header mask depends on the walk, or the
// temporary file cannot be made now, the listing is collected as usual and
// any failure is reported at output time.
void beginStreamedOutput(Pass& pass) {
  std::string name = settings::live.outputFileName.str();
  std::string linuxPath;
  if (name.empty() || !platform::isReplaceableFile(name, linuxPath)) return;
  if (!headerKnownBeforeTheWalk()) return;
  if (createOutputFile(pass.output, name) != 0) return;
  writeListingStart(pass);
  pass.output.streamed = true;
  pass.stores.directOutput = &pass.output.writer;
}

void assembleOutput(Pass& pass) {
  ListingOutput& out = pass.output;
  store::StoreState& stores = pass.stores;
  stores.directOutput = nullptr;
  if (!out.streamed) openOutput(out);
  // Writing to a pipe may wait for its reader: the display is brought up to
  // date after the last drawing before each write, so it shows the state
  // the run is waiting in.
  const bool mayWait = out.toStdout && !out.toTerminal;
  if (pass.progress.creatingFile) pass.progress.creatingFile(settings::live.outputFileName.str());
  if (mayWait) platform::consoleRefresh(true);
  if (!out.streamed) {
    writeListingStart(pass);
    if (stores.spillUsed) store::copySpillFile(stores, out.writer);
  }
  if (stores.hooks.flushing) stores.hooks.flushing(store::storeCount(stores.listingStore));
  if (mayWait) platform::consoleRefresh(true);
  store::writeStoreTo(stores.listingStore, out.writer);
  if (stores.hooks.flushDone) stores.hooks.flushDone();
  expandMaskFile(pass, settings::live.footnoteMaskName.str(), out.writer);
  int code = store::closeTextWrite(out.writer);
  if (code != 0) platform::runtimeError(code, "writing " + out.writer.file.path, out.writer.file);
  if (!out.finalPath.empty()) {
    code = platform::renameLinuxFile(partialOutputPath(), out.finalPath);
    if (code != 0) {
      platform::runtimeErrorWithDetail(code, "replacing " + settings::live.outputFileName.str(),
                                       platform::failureDetail(out.finalPath, code));
    }
    forgetPartial();
  }
  if (out.toTerminal) {
    // Finished: from here the caller shows it and removes it (a fatal
    // signal still removes it until then).
    out.terminalListingPath = partialOutputPath();
    partialOutputPath().clear();
  }
  expandMaskFile(pass, settings::live.dizMaskName.str(), out.writer);
}

}  // namespace listing
