#include "listing/output.h"

#include <utility>

#include "hostdata/dates.h"
#include "listing/archive.h"
#include "listing/html.h"
#include "listing/masks.h"
#include "listing/pass.h"
#include "listing/selection.h"
#include "platform/codes.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"
#include "platform/terminal.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "store/linestore.h"
#include "store/diskfiles.h"
#include "store/program.h"
#include "store/text.h"

namespace listing {

store::TextEncoding writerEncoding(const OutputFormat& format) {
  if (format.form == ListingForm::Html) return store::TextEncoding::Html;
  return writesUtf8(format) ? store::TextEncoding::Utf8 : store::TextEncoding::Cp437;
}

namespace {

// A thread writes the listing behind the walk, but not the feed's few
// kilobytes, all written at the end: its thread would cost more than it
// saves.
void startWriterThread(ListingOutput& out) {
  if (out.format.form != ListingForm::Atom) store::startWriteBehind(out.writer);
}

// The writer's encoding for the pass's form; set once the output is open.
void applyFormat(ListingOutput& out) { store::setTextEncoding(out.writer, writerEncoding(out.format), out.format.lfLineEnds); }

// Creates the output file, or for a regular file the temporary file beside
// it that is renamed over it at the end. Where no temporary can be made,
// an existing listing may be written in place (`mayWriteInPlace`, only
// when the whole listing is ready to be written). Returns the DOS error code.
int createOutputFile(ListingOutput& out, const std::string& name, bool mayWriteInPlace) {
  std::string linuxPath;
  if (!platform::isReplaceableFile(name, linuxPath)) return store::createTextWrite(out.writer, name);
  // What a run killed outright left beside the listing goes first.
  platform::removeAbandonedTemporaries(platform::directoryOf(platform::followLinks(linuxPath)));
  platform::FileReplacement& r = out.replacement;
  int code = platform::beginReplacement(r, linuxPath, mayWriteInPlace);
  if (code != 0) {
    // For the failure's second line: where, and the system's reason.
    out.writer.file.sysError = r.sysError;
    out.writer.file.path = name;
    out.writer.file.linuxPath = platform::absoluteLinuxPath(linuxPath);
    out.openFailure = r.readOnly ? "  " + platform::absoluteLinuxPath(r.targetPath) + ": " + platform::kReadOnlyReason
                                 : platform::failureDetail(out.writer.file, code);
    return code;
  }
  store::adoptTextWrite(out.writer, r.file);
  startWriterThread(out);
  out.writer.file.path = name;  // messages name the output, not its temporary file
  out.finalPath = r.targetPath;
  if (r.inPlace) {
    platform::writeWarning("no temporary file can be made beside " + name +
                           ": it is written in place, and the previous listing could not be kept while writing");
  }
  return 0;
}

void openOutput(ListingOutput& out) {
  std::string name = settings::outputPath();
  if (name.empty()) {
    out.toStdout = true;
    out.toTerminal = platform::stdoutIsTerminal();
    out.captured = out.archiveWanted && !out.toTerminal;
    if (out.toTerminal || out.captured) {
      platform::TempFile& t = out.stdoutTemporary;
      int code = platform::createTempFile(t, platform::privateTempDir(), "quillory-listing");
      if (code != 0) {
        platform::runtimeErrorWithDetail(code, "creating the listing for the terminal",
                                         platform::failureDetail(platform::privateTempDir(), code, t.file.sysError));
      }
      store::adoptTextWrite(out.writer, t.file);
      t.file.fd = -1;  // the writer closes it; the hold keeps the lock
      out.writer.file.path = "the listing for the terminal";
    } else {
      store::attachTextWrite(out.writer, platform::stdoutDescriptor(), "standard output");
      startWriterThread(out);
    }
    return;
  }
  int code = createOutputFile(out, name, true);
  if (code != 0) {
    // A device or pipe is created as it is; its failure is the open's own.
    if (out.openFailure.empty()) out.openFailure = platform::failureDetail(out.writer.file, code);
    platform::runtimeErrorWithDetail(code, "creating " + name, out.openFailure);
  }
}

// The listing's start: the list header mask, an empty line, the program
// line; for an HTML page its head first (of the areas counted ahead of the
// walk, when there are), or the room for it.
void writeListingStart(Pass& pass) {
  ListingOutput& out = pass.output;
  applyFormat(out);
  if (out.format.form == ListingForm::Html) {
    if (out.pageHeadRoom > 0) {
      store::writeRaw(out.writer, std::string(out.pageHeadRoom, ' '));
    } else {
      writePageHead(out.writer, out.pageAhead ? *out.pageAhead : out.page, pageTitle(out.boardTitle));
    }
  }
  expandMaskFile(pass, MaskRole::Header, pass.output.writer);
  store::writeText(pass.output.writer, "\r\n");
  store::writeText(pass.output.writer, store::centerText(store::kProgramLine) + "\r\n");
}

// True when the list header mask is missing or holds no percent sign, so
// its expansion cannot depend on what the walk finds.
bool headerKnownBeforeTheWalk() {
  std::string name = maskFileName(MaskRole::Header);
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
  out.bytesWritten = out.writer.bytesWritten;
  if (code != 0) platform::runtimeError(code, "writing " + out.writer.file.path, out.writer.file);
  if (!out.finalPath.empty()) {
    code = platform::commitReplacement(out.replacement);
    if (code != 0) {
      platform::runtimeErrorWithDetail(code, "replacing " + settings::outputPath(),
                                       platform::failureDetail(out.finalPath, code, out.replacement.sysError));
    }
    out.replacement = platform::FileReplacement{};
  }
  if (out.toTerminal) {
    // Finished: from here the caller shows it and drops it.
    out.terminalListing = TerminalListing(std::move(out.stdoutTemporary));
  }
}

// The listing's file once it is in place, and its name in the archive.
void finishArchive(Pass& pass) {
  ListingOutput& out = pass.output;
  if (!out.archiveWanted) return;
  if (out.toStdout) {
    // The listing for the terminal is finished by now; a captured one is
    // still the pass's.
    const std::string& written = out.toTerminal ? out.terminalListing.path() : out.stdoutTemporary.path;
    writeDownloadArchive(pass, written, memberNameForStdout(archivePath(out), out.format.form));
  } else {
    const std::string listing = out.finalPath.empty() ? platform::absoluteLinuxPath(settings::outputPath()) : out.finalPath;
    writeDownloadArchive(pass, listing, platform::namePart(settings::outputPath()));
  }
  if (out.captured) {
    // Standard output gets the listing now that the archive holds it; the
    // archive replaces the previous one only when that worked.
    const bool copied = platform::copyFileToStdout(out.stdoutTemporary.path) == 0;
    platform::removeTempFile(out.stdoutTemporary);
    if (!copied) platform::runtimeError(platform::kDosDiskFull, "writing standard output");
  }
  commitDownloadArchive(pass);
}

}  // namespace

bool parseOutputFormat(const std::string& charset, const std::string& newline, const std::string& form,
                       OutputFormat& format, std::string& error) {
  format = OutputFormat{};
  // Values in any case.
  const std::string c = store::upperCase(charset);
  const std::string n = store::upperCase(newline);
  const std::string f = store::upperCase(form);
  if (c == "UTF-8" || c == "UTF8") {
    format.utf8 = true;
  } else if (c != "CP437") {
    error = "unknown --charset value \"" + charset + "\" (cp437 or utf-8)";
    return false;
  }
  if (n == "LF") {
    format.lfLineEnds = true;
  } else if (n != "CRLF") {
    error = "unknown --newline value \"" + newline + "\" (crlf or lf)";
    return false;
  }
  if (f == "HTML") {
    format.form = ListingForm::Html;
  } else if (f == "JSON") {
    format.form = ListingForm::Json;
  } else if (f == "ATOM") {
    format.form = ListingForm::Atom;
  } else if (f != "TEXT") {
    error = "unknown --format value \"" + form + "\" (text, html, json or atom)";
    return false;
  }
  return true;
}

void openListingOutput(Pass& pass) {
  openOutput(pass.output);
  applyFormat(pass.output);
}

void endListingForm(Pass& pass, FormOutput output) {
  if (output == FormOutput::Listing) finishOutput(pass.output);
  makeDizFile(pass);
  finishArchive(pass);
}

void refuseOwnFileAsOutput() {
  const std::string name = settings::outputPath();
  std::string linuxPath;
  if (name.empty() || !platform::isReplaceableFile(name, linuxPath)) return;
  const std::string target = platform::followLinks(platform::absoluteLinuxPath(name));
  const std::string base = platform::namePart(target);
  // The run's own files are deleted at its end (a listing there would be
  // lost). The fixed names of the spill file, the list temporaries and the
  // run locks are what an older version of the program, perhaps running on
  // another node, writes, deletes or locks: none of them is replaced.
  bool own = platform::isTemporaryName(base);
  const std::string& programDir = settings::dirs.programDir;
  for (const std::string& file : {std::string(store::kSpillFileName), std::string("DAZOZU.LCK"),
                                  programDir + kIncludeTempName, programDir + kExcludeTempName,
                                  programDir + "QUILLORY.LCK"}) {
    if (platform::namesSameFile(target, platform::absoluteLinuxPath(file))) own = true;
  }
  if (own) platform::runtimeError(platform::kDosAccessDenied, "creating " + name + ": that is one of Quillory's own temporary files");
}

void discardPartialOutput(ListingOutput& out) {
  store::abandonTextWrite(out.writer);
  platform::abandonReplacement(out.replacement);
  platform::abandonReplacement(out.archiveReplacement);
  platform::removeTempFile(out.stdoutTemporary);
}

ListingOutput::~ListingOutput() { discardPartialOutput(*this); }

TextReplacement::~TextReplacement() {
  store::abandonTextWrite(writer);
  platform::abandonReplacement(replacement);
}

void beginTextReplacement(TextReplacement& t, const std::string& name) {
  std::string linuxPath;
  if (!platform::isReplaceableFile(name, linuxPath)) {
    // A device, a FIFO or a directory is never written nor waited on.
    int refused = 0;
    const bool other = platform::pathKind(name, nullptr, &refused) == platform::PathKind::other;
    const std::string place = linuxPath.empty() ? name : platform::absoluteLinuxPath(linuxPath);
    platform::runtimeErrorWithDetail(
        other ? platform::kDosAccessDenied : platform::kDosPathNotFound, "creating " + name,
        other ? "  " + place + " (" + platform::notRegularText(refused) + ")"
              : platform::failureDetail(name, platform::kDosPathNotFound));
  }
  platform::FileReplacement& r = t.replacement;
  const int code = platform::beginReplacement(r, linuxPath, false);
  if (code != 0) {
    const std::string detail = r.readOnly ? "  " + platform::absoluteLinuxPath(r.targetPath) + ": " + platform::kReadOnlyReason
                                          : platform::failureDetail(platform::directoryOf(r.targetPath), code, r.sysError);
    platform::runtimeErrorWithDetail(code, "creating " + name, detail);
  }
  store::adoptTextWrite(t.writer, r.file);
  t.writer.file.path = name;
}

void finishTextReplacement(TextReplacement& t) {
  int code = store::flushTextWrite(t.writer);
  if (code == 0) code = platform::commitFile(t.writer.file);
  const int closed = store::closeTextWrite(t.writer);
  if (code == 0) code = closed;
  if (code != 0) platform::runtimeError(code, "writing " + t.writer.file.path, t.writer.file);
  code = platform::commitReplacement(t.replacement);
  if (code != 0) {
    platform::runtimeErrorWithDetail(code, "writing " + t.writer.file.path,
                                     platform::failureDetail(t.replacement.targetPath, code, t.replacement.sysError));
  }
  t.replacement = platform::FileReplacement{};
}

TerminalListing::TerminalListing(platform::TempFile&& file) : file_(std::exchange(file, platform::TempFile{})) {}

TerminalListing::TerminalListing(TerminalListing&& other) noexcept
    : file_(std::exchange(other.file_, platform::TempFile{})) {}

TerminalListing& TerminalListing::operator=(TerminalListing&& other) noexcept {
  if (this != &other) {
    platform::removeTempFile(file_);
    file_ = std::exchange(other.file_, platform::TempFile{});
  }
  return *this;
}

TerminalListing::~TerminalListing() { platform::removeTempFile(file_); }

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
//
// Standard output that is a pipe or a file takes the listing as the walk
// goes too, when no display is open (with one, the display shows the run
// waiting for a slow reader only once the walk is done). An HTML page
// there gets its head first, of the areas counted ahead of the walk.
void beginStreamedOutput(Pass& pass) {
  constexpr size_t kMostHeadRoom = 256 * 1024;
  std::string name = settings::outputPath();
  std::string linuxPath;
  const bool html = pass.output.format.form == ListingForm::Html;
  ListingOutput& out = pass.output;
  size_t room = 0;
  if (name.empty()) {
    if (platform::consoleActive() || platform::stdoutIsTerminal() || !headerKnownBeforeTheWalk()) return;
    if (!html) {
      openOutput(out);
      out.streamed = true;
      pass.stores.directOutput = &out.writer;
      writeListingStart(pass);
      return;
    }
    // A page that goes into an archive is kept whole anyway (captured).
    // Its head names every area with its count and must go out first: the
    // areas are counted ahead of the walk.
    if (out.archiveWanted) return;
    out.pageAhead = pageAreasAhead(pass);
    openOutput(out);
  } else {
    if (!platform::isReplaceableFile(name, linuxPath)) return;
    if (!headerKnownBeforeTheWalk()) return;
    room = html ? pageHeadRoom(pass.selection.areas.size()) : 0;
    if (room > kMostHeadRoom) return;
    // A page's head is put into the room at its start at the end.
    if (createOutputFile(out, name, false) != 0) return;
  }
  out.streamed = true;
  pass.stores.directOutput = &out.writer;
  if (!html) {
    writeListingStart(pass);
    return;
  }
  pass.stores.directSink = [&pass, &out, room](std::string_view piece) {
    if (!out.pageStarted) {
      out.pageStarted = true;
      out.pageHeadRoom = room;
      writeListingStart(pass);
    }
    writePageBody(out.writer, out.page, piece);
  };
}

void writeReadyBodyText(Pass& pass, std::string_view ready, uint64_t storedBytes) {
  store::StoreState& stores = pass.stores;
  if (store::storeCount(stores.listingStore) != 0) store::flushToSpill(stores, stores.listingStore);
  ListingOutput& out = pass.output;
  if (!stores.directSink) {
    store::writeRaw(out.writer, ready);
    return;
  }
  // The page: its start goes first, once, as for the first piece of the
  // stores; then the body's anchors.
  if (!out.pageStarted) stores.directSink(std::string_view());
  noteAreaBytes(out.page, storedBytes);
  writeReadyPageBody(out.writer, out.page, ready, storedBytes);
}

void assembleOutput(Pass& pass) {
  ListingOutput& out = pass.output;
  store::StoreState& stores = pass.stores;
  stores.directOutput = nullptr;
  stores.directSink = nullptr;
  if (!out.streamed) openOutput(out);
  // Writing to a pipe may wait for its reader: the display is brought up to
  // date after the last drawing before each write, so it shows the state
  // the run is waiting in.
  const bool mayWait = out.toStdout && !out.toTerminal;
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, settings::outputPath());
  if (mayWait) platform::consoleRefresh(true);
  const bool html = out.format.form == ListingForm::Html;
  // A streamed page whose walk wrote nothing yet starts here.
  if (!out.streamed || (html && !out.pageStarted)) {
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
  if (mayWait) platform::consoleRefresh(true);
  if (html) {
    writePageBody(out.writer, out.page, store::storeText(stores.listingStore, stores.marksStoredText));
    store::clearStore(stores.listingStore);
  } else {
    store::writeStoreTo(stores.listingStore, out.writer, stores.marksStoredText);
  }
  if (stores.hooks.flushDone) stores.hooks.flushDone();
  if (html) closePageFile(out.writer, out.page);
  expandMaskFile(pass, MaskRole::Footnote, out.writer);
  if (html) writePageEnd(out.writer);
  if (html && out.pageHeadRoom > 0) {
    const std::string head = paddedPageHead(out.page, pageTitle(out.boardTitle), out.pageHeadRoom, out.format.lfLineEnds);
    int code = head.empty() ? platform::kDosNoMemory : store::overwriteTextAt(out.writer, 0, head);
    if (code != 0) platform::runtimeError(code, "writing " + out.writer.file.path, out.writer.file);
  }
  endListingForm(pass, FormOutput::Listing);
}

}  // namespace listing
