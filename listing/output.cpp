#include "listing/output.h"

#include <utility>

#include "hostdata/dates.h"
#include "listing/archive.h"
#include "listing/html.h"
#include "listing/masks.h"
#include "listing/pass.h"
#include "listing/selection.h"
#include "listing/site.h"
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
  platform::FileReplacement& r = out.files.replacement;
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
  out.files.finalPath = r.targetPath;
  if (r.inPlace) {
    platform::writeWarning("no temporary file can be made beside " + name +
                           ": it is written in place, and the previous listing could not be kept while writing");
  }
  return 0;
}

// Standard output as the plan has it: straight, or the private temporary
// of the terminal's listing or of a captured one.
void openStandardOutput(ListingOutput& out) {
  if (out.plan.destination == Destination::Stdout && !out.plan.captured) {
    store::attachTextWrite(out.writer, platform::stdoutDescriptor(), "standard output");
    startWriterThread(out);
    return;
  }
  platform::TempFile& t = out.files.temporary;
  int code = platform::createTempFile(t, platform::privateTempDir(), "quillory-listing");
  if (code != 0) {
    platform::runtimeErrorWithDetail(code, "creating the listing for the terminal",
                                     platform::failureDetail(platform::privateTempDir(), code, t.file.sysError));
  }
  store::adoptTextWrite(out.writer, t.file);
  t.file.fd = -1;  // the writer closes it; the hold keeps the lock
  out.writer.file.path = "the listing for the terminal";
}

void openOutput(ListingOutput& out) {
  const Destination d = out.plan.destination;
  if (d == Destination::Stdout || d == Destination::Terminal) {
    openStandardOutput(out);
  } else {
    const std::string name = settings::outputPath();
    int code = createOutputFile(out, name, true);
    if (code != 0) {
      // A device or pipe is created as it is; its failure is the open's own.
      if (out.openFailure.empty()) out.openFailure = platform::failureDetail(out.writer.file, code);
      platform::runtimeErrorWithDetail(code, "creating " + name, out.openFailure);
    }
  }
  applyFormat(out);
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
  DestinationFiles& f = out.files;
  if (!f.finalPath.empty()) {
    code = platform::commitReplacement(f.replacement);
    if (code != 0) {
      platform::runtimeErrorWithDetail(code, "replacing " + settings::outputPath(),
                                       platform::failureDetail(f.finalPath, code, f.replacement.sysError));
    }
    f.replacement = platform::FileReplacement{};
  }
  if (out.plan.destination == Destination::Terminal) {
    // Finished: from here the caller shows it and drops it.
    out.terminalListing = TerminalListing(std::move(f.temporary));
  }
}

// The listing's file once it is in place, and its name in the archive.
void finishArchive(Pass& pass) {
  ListingOutput& out = pass.output;
  if (!out.archiveWanted) return;
  const Destination d = out.plan.destination;
  if (d == Destination::Terminal) {
    writeDownloadArchive(pass, out.terminalListing.path(), memberNameForStdout(archivePath(out), out.format.form));
  } else if (d == Destination::Stdout) {
    // The captured listing is still the pass's.
    writeDownloadArchive(pass, out.files.temporary.path, memberNameForStdout(archivePath(out), out.format.form));
  } else {
    const std::string listing =
        out.files.finalPath.empty() ? platform::absoluteLinuxPath(settings::outputPath()) : out.files.finalPath;
    writeDownloadArchive(pass, listing, platform::namePart(settings::outputPath()));
  }
  if (out.plan.captured) {
    // Standard output gets the listing now that the archive holds it; the
    // archive replaces the previous one only when that worked.
    const bool copied = platform::copyFileToStdout(out.files.temporary.path) == 0;
    platform::removeTempFile(out.files.temporary);
    if (!copied) platform::runtimeError(platform::kDosDiskFull, "writing standard output");
  }
  commitDownloadArchive(pass);
}

// The text listing's frame: its start before the body, the body as the
// stores hold it (zero bytes dropped) or as the helpers made it.
void prepareText(Pass&) {}
void startText(Pass& pass, size_t) { writeTextStart(pass); }
void textBody(Pass& pass, std::string_view stored) {
  store::writeStoredBytes(pass.output.writer, stored, pass.stores.marksStoredText);
}
void readyTextBody(Pass& pass, std::string_view written, uint64_t) { store::writeRaw(pass.output.writer, written); }
void spilledText(Pass& pass) { store::copySpillFile(pass.stores, pass.output.writer); }
void endText(Pass& pass) { expandMaskFile(pass, MaskRole::Footnote, pass.output.writer); }

const ListingFrame kTextFrame = {prepareText, startText, textBody, readyTextBody, spilledText, endText};

// The text layout's start, once: during the walk with the plan's room for
// a page's head, after it with none.
void startListing(Pass& pass, size_t headRoom) {
  pass.output.started = true;
  pass.output.frame->start(pass, headRoom);
}

// The body written as the walk goes: what the stores flush.
void streamBody(Pass& pass, std::string_view stored) {
  ListingOutput& out = pass.output;
  if (!out.started) startListing(pass, out.plan.headRoom);
  out.frame->body(pass, stored);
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

Destination outputDestination(const std::string& outputName, bool site) {
  if (site) return Destination::Pages;
  if (outputName.empty()) return platform::stdoutIsTerminal() ? Destination::Terminal : Destination::Stdout;
  std::string linuxPath;
  return platform::isReplaceableFile(outputName, linuxPath) ? Destination::File : Destination::Named;
}

// A listing to a regular file is written straight into its temporary file
// as the walk goes (the file appears under its name only when complete);
// it needs no spill file. When the header mask depends on the walk the
// listing is collected.
//
// An HTML page's head lists the areas with their counts: room for it is
// left at the start when the walk first has text to write, and the head is
// put in at the end (a page that fits in memory is written whole then). A
// page for a very large number of areas is collected rather than leave
// megabytes of blanks.
//
// Standard output that is a pipe or a file takes the listing as the walk
// goes too, when no display is open (with one, the display shows the run
// waiting for a slow reader only once the walk is done). An HTML page
// there gets its head first, of the areas counted ahead of the walk; one
// that goes into an archive is kept whole anyway (captured), so collected.
OutputPlan planOutput(const OutputCircumstances& c) {
  constexpr size_t kMostHeadRoom = 256 * 1024;
  OutputPlan plan;
  plan.destination = c.destination;
  plan.captured = c.destination == Destination::Stdout && c.archive;
  const bool page = c.form == ListingForm::Html;
  if (c.form == ListingForm::Json || c.form == ListingForm::Atom) {
    plan.assembly = Assembly::Streamed;
    return plan;
  }
  if (!c.headerFixed) return plan;
  if (c.destination == Destination::File) {
    const size_t room = page ? pageHeadRoom(c.areas) : 0;
    if (room > kMostHeadRoom) return plan;
    plan.assembly = page ? Assembly::StreamedHeadRoom : Assembly::Streamed;
    plan.headRoom = room;
  } else if (c.destination == Destination::Stdout && !c.displayOpen) {
    if (!page) {
      plan.assembly = Assembly::Streamed;
    } else if (!c.archive) {
      plan.assembly = Assembly::StreamedHeadAhead;
    }
  }
  return plan;
}

OutputCircumstances outputCircumstances(const Pass& pass) {
  OutputCircumstances c;
  c.form = pass.output.format.form;
  c.destination = outputDestination(settings::outputPath(), c.form == ListingForm::Html && outputIsSiteDirectory(settings::outputPath()));
  c.areas = pass.selection.areas.size();
  c.archive = pass.output.archiveWanted;
  c.displayOpen = platform::consoleActive();
  // The header mask is read only where the text layout could be streamed.
  const bool textLayout = c.form == ListingForm::Text || c.form == ListingForm::Html;
  const bool mayStream =
      c.destination == Destination::File || (c.destination == Destination::Stdout && !c.displayOpen);
  c.headerFixed = !textLayout || !mayStream || headerKnownBeforeTheWalk();
  return c;
}

const ListingFrame& textFrame() { return kTextFrame; }

void writeTextStart(Pass& pass) {
  expandMaskFile(pass, MaskRole::Header, pass.output.writer);
  store::writeText(pass.output.writer, "\r\n");
  store::writeText(pass.output.writer, store::centerText(store::kProgramLine) + "\r\n");
}

void openListingOutput(Pass& pass) { openOutput(pass.output); }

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
  platform::abandonReplacement(out.files.replacement);
  platform::abandonReplacement(out.archiveReplacement);
  platform::removeTempFile(out.files.temporary);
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

void beginPlannedOutput(Pass& pass) {
  ListingOutput& out = pass.output;
  out.frame->prepare(pass);
  if (out.plan.assembly == Assembly::Collected) return;
  if (out.plan.destination == Destination::File) {
    // A temporary that cannot be made now is tried again at the end, where
    // its failure is told.
    if (createOutputFile(out, settings::outputPath(), false) != 0) {
      out.plan.assembly = Assembly::Collected;
      out.plan.headRoom = 0;
      return;
    }
    applyFormat(out);
  } else {
    openOutput(out);
  }
  pass.stores.bodyOutlet = [&pass](std::string_view stored) { streamBody(pass, stored); };
  // A text starts at once; a page when the walk first writes its body, so
  // that one written whole at the end gets its head without room.
  if (out.plan.assembly == Assembly::Streamed) startListing(pass, 0);
}

void writeReadyBody(Pass& pass, std::string_view ready, uint64_t storedBytes) {
  store::StoreState& stores = pass.stores;
  if (store::storeCount(stores.listingStore) != 0) store::flushToSpill(stores, stores.listingStore);
  ListingOutput& out = pass.output;
  if (!out.started) startListing(pass, out.plan.headRoom);
  stores.bodyBytes += storedBytes;
  out.frame->readyBody(pass, ready, storedBytes);
}

void assembleOutput(Pass& pass) {
  ListingOutput& out = pass.output;
  store::StoreState& stores = pass.stores;
  stores.bodyOutlet = nullptr;
  if (out.plan.assembly == Assembly::Collected) openOutput(out);
  // Writing to a pipe may wait for its reader: the display is brought up to
  // date after the last drawing before each write, so it shows the state
  // the run is waiting in.
  const bool mayWait = out.plan.destination == Destination::Stdout;
  if (pass.progress.creatingFile) pass.progress.creatingFile(pass.progress.context, settings::outputPath());
  if (mayWait) platform::consoleRefresh(true);
  // A listing collected, or a page whose walk wrote nothing yet, starts here.
  if (!out.started) {
    startListing(pass, 0);
    if (stores.spillUsed) out.frame->spilled(pass);
  }
  if (stores.hooks.flushing) stores.hooks.flushing(store::storeCount(stores.listingStore));
  if (mayWait) platform::consoleRefresh(true);
  out.frame->body(pass, stores.listingStore.bytes);
  store::clearStore(stores.listingStore);
  if (stores.hooks.flushDone) stores.hooks.flushDone();
  out.frame->end(pass);
  endListingForm(pass, FormOutput::Listing);
}

}  // namespace listing
