#include "listing/output.h"

#include "hostdata/dates.h"
#include "listing/html.h"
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

const char kProgramLine[] = "Quillory v0.99.9\xE1";
const char kProgramName[] = "Quillory";
const char kProgramVersion[] = "0.99.9";

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The writer's encoding for the pass's form; set once the output is open.
void applyFormat(ListingOutput& out) {
  store::TextEncoding encoding = store::TextEncoding::Cp437;
  if (out.format.form == ListingForm::Html) {
    encoding = store::TextEncoding::Html;
  } else if (out.format.utf8 || out.format.form == ListingForm::Json) {
    encoding = store::TextEncoding::Utf8;
  }
  store::setTextEncoding(out.writer, encoding, out.format.lfLineEnds);
}

// The file a pass is writing and has not finished: removed when the run
// stops, so a failed run leaves the previous listing and no temporary.
std::string& partialOutputPath() {
  static std::string path;
  return path;
}

void markPartial(const std::string& linuxPath) {
  partialOutputPath() = linuxPath;
  platform::addStopHandler(discardPartialOutput);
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
    if (replaceable) partialOutputPath().clear();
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
      std::string path;
      int code = platform::createPrivateTempFile("quillory-listing-", path);
      if (code == 0) {
        markPartial(path);
        code = store::createTextWrite(out.writer, path);
      }
      if (code != 0) platform::runtimeError(code, "creating the listing for the terminal");
    } else {
      store::attachTextWrite(out.writer, platform::stdoutDescriptor(), "standard output");
    }
    return;
  }
  int code = createOutputFile(out, name);
  if (code != 0) platform::runtimeError(code, "creating " + name);
}

std::string pageTitle() {
  return "File listing, " + hostdata::longDateText(hostdata::dates.today, settings::live.dateFormat != 0);
}

// The listing's start: the list header mask, an empty line, the program
// line; for an HTML page its head first, or the room for it.
void writeListingStart(Pass& pass) {
  applyFormat(pass.output);
  if (pass.output.format.form == ListingForm::Html) {
    if (pass.output.pageHeadRoom > 0) {
      store::writeRaw(pass.output.writer, std::string(pass.output.pageHeadRoom, ' '));
    } else {
      writePageHead(pass.output.writer, pass.output.page, pageTitle());
    }
  }
  expandMaskFile(pass, settings::live.headerMaskName.str(), pass.output.writer);
  store::writeText(pass.output.writer, "\r\n");
  store::writeText(pass.output.writer, store::centerText(kProgramLine) + "\r\n");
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

// Closes the output and puts it in place: a regular file renamed over the
// old one, a listing for the terminal handed to the caller.
void finishOutput(ListingOutput& out) {
  int code = store::closeTextWrite(out.writer);
  if (code != 0) platform::runtimeError(code, "writing " + settings::live.outputFileName.str());
  if (!out.finalPath.empty()) {
    code = platform::renameLinuxFile(partialOutputPath(), out.finalPath);
    if (code != 0) platform::runtimeError(code, "replacing " + settings::live.outputFileName.str());
    partialOutputPath().clear();
  }
  if (out.toTerminal) {
    // Finished: from here the caller shows it and removes it.
    out.terminalListingPath = partialOutputPath();
    partialOutputPath().clear();
  }
}

}  // namespace

bool parseOutputFormat(const std::string& charset, const std::string& newline, const std::string& form,
                       OutputFormat& format, std::string& error) {
  format = OutputFormat{};
  const std::string c = lowerAscii(charset);
  const std::string n = lowerAscii(newline);
  const std::string f = lowerAscii(form);
  if (c == "utf-8" || c == "utf8") {
    format.utf8 = true;
  } else if (c != "cp437") {
    error = "unknown --charset value \"" + charset + "\" (cp437 or utf-8)";
    return false;
  }
  if (n == "lf") {
    format.lfLineEnds = true;
  } else if (n != "crlf") {
    error = "unknown --newline value \"" + newline + "\" (crlf or lf)";
    return false;
  }
  if (f == "html") {
    format.form = ListingForm::Html;
  } else if (f == "json") {
    format.form = ListingForm::Json;
  } else if (f != "text") {
    error = "unknown --format value \"" + form + "\" (text, html or json)";
    return false;
  }
  return true;
}

void openListingOutput(Pass& pass) {
  openOutput(pass.output);
  applyFormat(pass.output);
}

void closeListingOutput(Pass& pass) { finishOutput(pass.output); }

void discardPartialOutput() {
  if (!partialOutputPath().empty()) platform::unlinkLinuxFile(partialOutputPath());
  partialOutputPath().clear();
}

// A listing to a regular file is written straight into its temporary file
// as the walk goes (the file appears under its name only when complete);
// it needs no spill file. When the header mask depends on the walk, or the
// temporary file cannot be made now, the listing is collected as usual and
// any failure is reported at output time.
//
// An HTML page's head lists the areas with their counts: room for it is
// left at the start when the walk first has text to write, and the head is
// put in at the end (a page that fits in memory is written whole then). A
// page for a very large number of areas goes through the spill file rather
// than leave megabytes of blanks.
void beginStreamedOutput(Pass& pass) {
  constexpr size_t kMostHeadRoom = 256 * 1024;
  std::string name = settings::live.outputFileName.str();
  std::string linuxPath;
  if (name.empty() || !platform::isReplaceableFile(name, linuxPath)) return;
  if (!headerKnownBeforeTheWalk()) return;
  const bool html = pass.output.format.form == ListingForm::Html;
  const size_t room = html ? pageHeadRoom(pass.selection.areas.size()) : 0;
  if (room > kMostHeadRoom) return;
  if (createOutputFile(pass.output, name) != 0) return;
  pass.output.streamed = true;
  pass.stores.directOutput = &pass.output.writer;
  if (!html) {
    writeListingStart(pass);
    return;
  }
  ListingOutput& out = pass.output;
  pass.stores.directSink = [&pass, &out, room](std::string_view piece) {
    if (out.pageHeadRoom == 0) {
      out.pageHeadRoom = room;
      writeListingStart(pass);
    }
    writePageBody(out.writer, out.page, piece);
  };
}

void assembleOutput(Pass& pass) {
  ListingOutput& out = pass.output;
  store::StoreState& stores = pass.stores;
  stores.directOutput = nullptr;
  stores.directSink = nullptr;
  if (!out.streamed) openOutput(out);
  // Writing to a pipe may wait: the display shows the final state first.
  if (out.toStdout && !out.toTerminal) platform::consoleRefresh(true);
  if (pass.progress.creatingFile) pass.progress.creatingFile(settings::live.outputFileName.str());
  const bool html = out.format.form == ListingForm::Html;
  // A streamed page whose walk wrote nothing yet starts here.
  if (!out.streamed || (html && out.pageHeadRoom == 0)) {
    writeListingStart(pass);
    if (stores.spillUsed) {
      if (html) {
        store::readSpillFile(stores, [&out](std::string_view piece) { writePageBody(out.writer, out.page, piece); });
      } else {
        store::copySpillFile(stores, out.writer);
      }
    }
  }
  if (stores.hooks.flushing) stores.hooks.flushing(store::storeCount(stores.listingStore));
  if (html) {
    writePageBody(out.writer, out.page, store::storeText(stores.listingStore));
    store::clearStore(stores.listingStore);
  } else {
    store::writeStoreTo(stores.listingStore, out.writer);
  }
  if (stores.hooks.flushDone) stores.hooks.flushDone();
  expandMaskFile(pass, settings::live.footnoteMaskName.str(), out.writer);
  if (html) writePageEnd(out.writer);
  if (html && out.pageHeadRoom > 0) {
    const std::string head = paddedPageHead(out.page, pageTitle(), out.pageHeadRoom, out.format.lfLineEnds);
    int code = head.empty() ? 8 : store::overwriteTextAt(out.writer, 0, head);
    if (code != 0) platform::runtimeError(code, "writing " + settings::live.outputFileName.str());
  }
  finishOutput(out);
  expandMaskFile(pass, settings::live.dizMaskName.str(), out.writer);
}

}  // namespace listing
