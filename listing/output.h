// Where a pass's listing goes and how it is put together: the output plan,
// chosen once before the walk (planOutput), the text listing's frame, and
// the end every form shares (the output put in place, FILE_ID.DIZ, the
// archive). The text listing is the list header mask, an empty line, the
// program line, the body, the footnote mask; the HTML page (page.h) puts
// its head before and its end after.
//
// A regular file is written to a temporary file beside it that replaces it
// only when complete, so a failed run leaves the previous listing intact.
// Standard output that is a pipe or file gets the raw bytes (as the walk
// goes when no display is open, else at the end). Standard output
// that is the terminal cannot take them under the full-screen display: the
// listing goes to a private temporary file that the caller shows once the
// display is released (or in the menu's viewer), so memory stays flat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/replacefile.h"
#include "platform/tempfiles.h"
#include "platform/ziparchive.h"
#include "store/textfile.h"

namespace listing {

struct Pass;

// The form of the listing. The text form in code page 437 with CR LF line
// ends is the host's own and the default. A UTF-8 text is converted at the
// very end, in the writer, so its layout is the CP437 one character for
// character. The HTML page is that UTF-8 text escaped inside <pre>; the
// JSON document and the Atom feed are sinks of their own (json.h, feed.h).
// HTML, JSON and Atom are always UTF-8; the line ends apply to every form.
enum class ListingForm { Text, Html, Json, Atom };
struct OutputFormat {
  ListingForm form = ListingForm::Text;
  bool utf8 = false;
  bool lfLineEnds = false;
};

// True when the listing is written in UTF-8: the UTF-8 text, and always an
// HTML page or a JSON document.
inline bool writesUtf8(const OutputFormat& f) { return f.utf8 || f.form != ListingForm::Text; }

// How the listing's writer encodes the form's text.
store::TextEncoding writerEncoding(const OutputFormat& format);

// From the values of --charset (cp437, utf-8), --newline (crlf, lf) and
// --format (text, html, json, atom), in any case; false and a message naming
// the value for one that is not known.
bool parseOutputFormat(const std::string& charset, const std::string& newline, const std::string& form,
                       OutputFormat& format, std::string& error);

// The finished listing for the terminal, handed from its pass to the
// caller, who shows it; its file is removed when the value is dropped.
class TerminalListing {
 public:
  TerminalListing() = default;
  explicit TerminalListing(platform::TempFile&& file);
  TerminalListing(TerminalListing&& other) noexcept;
  TerminalListing& operator=(TerminalListing&& other) noexcept;
  ~TerminalListing();
  const std::string& path() const { return file_.path; }
  bool empty() const { return file_.path.empty(); }

 private:
  platform::TempFile file_;
};

// Where the listing goes, found from the output name before anything is
// written.
enum class Destination {
  File,      // a regular file, replaced whole through a temporary beside it
  Named,     // a device or a pipe named as the output, written as it is
  Stdout,    // standard output that is a pipe or a file
  Terminal,  // standard output that is the terminal: the listing's temporary, shown once the display is released
  Pages,     // a directory of HTML pages, each page replaced whole by the site's sink
};
Destination outputDestination(const std::string& outputName, bool site);

// How the text listing or the HTML page is put together (the other forms
// write as the walk goes, by their sinks).
enum class Assembly {
  Collected,          // the body kept in the stores and the spill file, written whole after the walk
  Streamed,           // written as the walk goes, from its start on
  StreamedHeadRoom,   // a page into its file as the walk goes, after room for its head, put in at the end
  StreamedHeadAhead,  // a page to standard output: the head of its areas counted before the walk, then the body as the walk goes
};

// How a pass's listing is written, chosen once, before the walk.
struct OutputPlan {
  Destination destination = Destination::Stdout;
  Assembly assembly = Assembly::Collected;
  size_t headRoom = 0;    // StreamedHeadRoom: the room left for the head
  // Standard output for the archive too: the listing goes to a private
  // temporary first and is copied out once the archive holds it.
  bool captured = false;
};

// What the plan is chosen from.
struct OutputCircumstances {
  Destination destination = Destination::Stdout;
  ListingForm form = ListingForm::Text;
  bool headerFixed = true;   // the list header mask is missing or has no field code: it is known before the walk
  size_t areas = 0;          // the areas selected
  bool archive = false;      // --zip
  bool displayOpen = false;  // the full-screen run display is open
};
OutputPlan planOutput(const OutputCircumstances& c);

// The plan's circumstances as they stand for the pass (its selection made).
OutputCircumstances outputCircumstances(const Pass& pass);

// What surrounds the body of the text layout, and how the body's text
// reaches the writer: the plain text's, or the HTML page's (page.h), which
// puts in its head and the areas' anchors. Every piece of the body goes
// through `body` (text as the stores hold it) or `readyBody` (text the
// walk's helpers made as the writer writes it), in order.
struct ListingFrame {
  void (*prepare)(Pass& pass);                // when the plan is made, before the walk
  void (*start)(Pass& pass, size_t headRoom);  // before the body; headRoom: the plan's room, when the walk is writing
  void (*body)(Pass& pass, std::string_view stored);
  void (*readyBody)(Pass& pass, std::string_view written, uint64_t storedBytes);
  void (*spilled)(Pass& pass);  // the spill file's text, after the start
  void (*end)(Pass& pass);      // after the body: the footnote mask, and what follows it
};
const ListingFrame& textFrame();

// The listing's own start: the list header mask, an empty line, the
// program line.
void writeTextStart(Pass& pass);

// What the destination holds while the listing is written: the
// replacement of a regular file until it is committed, or the temporary
// of the terminal's listing or of a captured one.
struct DestinationFiles {
  platform::FileReplacement replacement;
  std::string finalPath;  // the regular file the replacement is renamed to
  platform::TempFile temporary;
};

// Where a pass's listing goes and how. What it holds open is the pass's: a
// replacement or a listing for the terminal that did not finish goes with
// the pass (a stopped pass leaves the previous listing and no temporary).
struct ListingOutput {
  OutputFormat format;
  OutputPlan plan;
  const ListingFrame* frame = nullptr;  // the text layout's frame: the text's or the page's
  bool started = false;                 // the text layout's start is written
  store::TextWriter writer;
  DestinationFiles files;
  int64_t bytesWritten = 0;     // the finished listing's length
  // Pages in a directory: how many pages this pass wrote (the index among
  // them; -1: no such listing) and how many of an earlier run's it removed.
  int32_t sitePagesWritten = -1;
  int32_t sitePagesRemoved = 0;
  TerminalListing terminalListing;        // the finished listing for the terminal, for the caller
  std::string openFailure;  // second line of a failed creation: "  <Linux path>: <reason>"
  // The download archive (--zip): wanted, and the name given (empty: the
  // output's name with .ZIP).
  bool archiveWanted = false;
  std::string archiveName;
  platform::FileReplacement archiveReplacement;  // the archive being replaced, until committed
  // The Atom feed: at most this many entries (--feed-entries), and the
  // URL of the HTML page its links point into (--base-url; empty: none).
  int32_t feedEntries = 50;
  std::string baseUrl;
  std::string boardTitle;  // --title=TEXT (UTF-8): the pages' and the feed's title; empty: the dated one
  // A form's own state (the page's areas, the feed's entries, the site's
  // pages), made before or at its sink's begin step and dropped with the pass.
  std::shared_ptr<void> formState;

  ListingOutput() = default;
  ~ListingOutput();
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;
};

// A text file of the pass other than the listing (a site's page,
// FILE_ID.DIZ) replaced whole: written into a temporary beside it, flushed
// to the disk and renamed over it when finished, so a failed or stopped run,
// or another run writing the same file, never leaves it empty or cut. One
// that is not finished is removed when dropped.
struct TextReplacement {
  platform::FileReplacement replacement;
  store::TextWriter writer;  // messages name the file, not its temporary
  TextReplacement() = default;
  TextReplacement(const TextReplacement&) = delete;
  TextReplacement& operator=(const TextReplacement&) = delete;
  ~TextReplacement();
};

// Starts replacing the file `name` (a path as the program uses it), which
// must be a regular file or nothing yet; a failure ends the run ("creating
// NAME", the file kept as it is).
void beginTextReplacement(TextReplacement& t, const std::string& name);
// Puts it in place; a failure ends the run ("writing NAME").
void finishTextReplacement(TextReplacement& t);

// What a pass that did not finish has open or half written goes: the
// output closed, its temporary files removed, the previous listing kept
// (also done when the output is dropped).
void discardPartialOutput(ListingOutput& out);

// Before anything is written: an output that is one of the program's own
// temporary or lock files ends the run (Runtime error 5).
void refuseOwnFileAsOutput();

// Before the walk, with the plan made: a listing written as the walk goes
// is opened (a regular file whose temporary cannot be made now is
// collected instead, and its failure told at the end), and the frame
// prepared (a page to standard output counts its areas ahead).
void beginPlannedOutput(Pass& pass);

// Text of the body that the walk's helpers made as the writer writes it,
// of `storedBytes` as the stores hold it, after what the stores hold.
void writeReadyBody(Pass& pass, std::string_view ready, uint64_t storedBytes);

// After the walk of the text layout: opens the output (when collected) and
// writes what is still to be written.
void assembleOutput(Pass& pass);

// The output of a form that writes it as the walk goes (JSON, the feed):
// opened before its walk (a failure ends the run at once).
void openListingOutput(Pass& pass);

// What a form has open at its end: the listing's output, or its own files
// only (a site's pages, each put in place by the form itself).
enum class FormOutput { Listing, OwnFiles };
// The end every form shares once its text is written: the listing's
// output closed and put in place, FILE_ID.DIZ made from its mask, and then
// the download archive of both, when wanted. Failures end the run.
void endListingForm(Pass& pass, FormOutput output);

}  // namespace listing
