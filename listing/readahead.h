// Reading an area's files ahead of the walk. Decoding the records and
// their extended descriptions, and laying the files out, is most of a
// listing's work; helper threads do it for the files to come while the
// walk's own thread hands the ones before to the form, which writes them,
// so the two overlap. What the form is handed, and in what order, is
// exactly what the walk would have read and laid out itself. The same
// helpers also scan a large area's records in parts to put them in order
// (runParts). How many there are the usable CPUs decide, at most what
// --threads allows; when none is allowed, or none starts, the walk reads
// alone. A helper or the walk waiting for the other sleeps on a futex
// word until it changes: nothing spins.
//
// While the helpers run, the area's database is the helpers' to read and
// nobody's to change: the walk's thread does not touch it until the
// read-ahead has stopped. The helpers read only through the database's
// read caches when those hold the files whole, and the files themselves by
// plain reads; anything else (a read that fails, a file shorter than its
// links, a memory shortfall) stops them, and from that file on the walk
// reads for itself, with the usual waits, retries and messages. They keep
// the termination signals blocked, so every handler runs in the program's
// own thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "hostdata/areadb.h"
#include "listing/pass.h"
#include "store/linestore.h"
#include "store/textfile.h"

namespace listing {

// How a form lays one file out, for the helpers to do it ahead: into
// `dest`, with the buffers given, from the file and its extended
// description (null: it has none, or it was not asked for). It may use
// nothing of the pass and only read the settings. `memoryAsked`: see
// layOutFile.
using AheadLayout = void (*)(store::LineStore& dest, LineBuffers& buffers, bool marksStoredText,
                             const hostdata::FileEntry& entry, const hostdata::DescriptionLines* description,
                             bool* memoryAsked);

// How the listing's writer writes text, when the helpers are to make the
// laid-out text ready for it: as the stores write their text into it.
struct WrittenText {
  store::TextEncoding encoding = store::TextEncoding::Cp437;
  bool lfLineEnds = false;
};

// One file as read ahead: its entry and, when the form lets the helpers
// lay it out, its lines as the layout makes them (from the extended
// description when the form shows descriptions).
struct ReadAheadFile {
  hostdata::FileEntry entry;
  // Laid out: `text` holds the file's lines (good while the file is the
  // one taken last), and memoryAsked says the layout needed the wrap
  // buffer, whose memory is for the walk's thread to check.
  bool laidOut = false;
  bool memoryAsked = false;
  std::string_view text;
  // `text` is as the listing's writer writes it (encoded, zero bytes gone),
  // for the form to write as it is; storedBytes is how long the text was
  // as the stores hold it.
  bool textAsWritten = false;
  size_t storedBytes = 0;
  // Failed: the description could not be read so (or is too long to lay
  // out ahead); the walk reads it and lays the file out itself.
  hostdata::DescriptionRead descriptionRead = hostdata::DescriptionRead::None;
};

// When and how the walk reads ahead: areas of at least fewestFiles listed
// files (below, the threads cost more than they save), with this many
// helpers (0: never; none given: as many as the run's CPUs and thread
// limit allow). Tests change it to walk small hosts both ways.
struct ReadAheadTuning {
  size_t fewestFiles;
  std::optional<size_t> helpers;
  // Files the walk took from the helpers, counted on the walk's thread: how
  // the tests see that a form was read ahead at all.
  size_t filesTakenAhead = 0;
};
ReadAheadTuning& readAheadTuning();

// The helpers of one pass: started for its first area that is read ahead
// and kept, idle between areas, until the pass ends.
class AreaReadAhead {
 public:
  // Whether an area of `files` listed files is worth the helpers.
  static bool worthIt(size_t files);
  // The helpers a pass would start.
  static size_t helpersWanted();

  AreaReadAhead();
  // Stops the helpers and waits for them to end.
  ~AreaReadAhead();
  // False when the system gave no helper thread: the walk reads alone.
  bool hasHelpers() const { return !helpers_.empty(); }
  AreaReadAhead(const AreaReadAhead&) = delete;
  AreaReadAhead& operator=(const AreaReadAhead&) = delete;

  // Starts reading db.order.listed, and laying the files out with
  // `layOut` (null: not) into text marked as `marksStoredText` says, from
  // their descriptions when `descriptions` (which needs `layOut`); with
  // `written`, that text is made as the writer writes it. `db` must stay
  // open and unchanged until finish().
  void start(const hostdata::AreaDatabase& db, bool descriptions, AheadLayout layOut, bool marksStoredText,
             const WrittenText* written = nullptr);
  // The i-th listed file; i counts up from 0, each once, and taking one
  // gives back the one before. Waits until it is read. Null when the
  // helpers could not read it: they have stopped, and the walk reads it and
  // the rest itself.
  const ReadAheadFile* take(size_t i);
  // Stops the area's reading and waits until every helper is idle again.
  void finish();
  // Runs part(job, k) for every k below count, on the helpers and this
  // thread at once, and returns when all have run (hostdata::PartRunner).
  // Nothing is being read ahead meanwhile.
  void runParts(size_t count, void (*part)(void* job, size_t k), void* job);
  // This pool as a hostdata::PartRunner.
  hostdata::PartRunner partRunner();

 private:
  // Files are read in runs of kRun, each by the helper that takes it.
  static constexpr size_t kRun = 32;
  static constexpr size_t kRunsHeld = 32;  // runs read and not yet given back
  // Helpers waiting for room are woken when half the runs are given back,
  // not for every one: a wake-up costs more than reading a run.
  static constexpr size_t kRunsPerWake = kRunsHeld / 2;
  struct Run {
    ReadAheadFile files[kRun];
    store::LineStore text;            // the laid-out files' lines, one after another
    size_t usable = 0;                // files of the run read (fewer: the rest failed)
    std::atomic<uint32_t> ready{0};   // run number + 1 once read
  };
  struct HelperBuffers {
    hostdata::SharedReader reader;
    hostdata::DescriptionLines description;
    LineBuffers layout;
    store::LineStore laidOut;   // a file's text before it is made as written
    store::TextWriter written;  // into memory, encoding as the listing's writer does
    std::string encoded;
  };
  // The parts being run, set by runParts() while the helpers are idle.
  struct Parts {
    void (*part)(void* job, size_t k) = nullptr;  // null: an area is read
    void* job = nullptr;
    size_t count = 0;
  };
  // What the helpers read now, set by start() while they are idle.
  struct Area {
    const hostdata::AreaDatabase* db = nullptr;
    bool descriptions = false;
    AheadLayout layOut = nullptr;
    bool marksStoredText = false;
    std::optional<WrittenText> written;
    int32_t edfRecordsKnown = 0;  // the .EDF's length in records as the walk last measured it
  };
  void serve();
  void help(HelperBuffers& buffers);
  void takeParts();
  void waitUntilIdle();  // until no helper is busy with the area or the parts
  bool readFile(HelperBuffers& buffers, int32_t n, ReadAheadFile& file, store::LineStore& text);
  void stopReading();

  Area area_;
  Parts parts_;
  std::atomic<size_t> nextPart_{0};
  std::unique_ptr<Run[]> runs_;
  // What is waited on is 32 bits wide: the futex itself, so a wake-up
  // reaches only the threads waiting on that word (a wider atomic waits on
  // a shared stand-in that every notify wakes whole).
  std::atomic<uint32_t> runsDone_{0};  // runs given back by the walk
  std::atomic<uint32_t> nextRun_{0};   // the next run a helper takes
  // The last run the helpers read: a run that a helper could not read
  // whole is the last (the walk goes on by itself from there), and a stop
  // makes it run 0.
  std::atomic<uint32_t> lastRun_{UINT32_MAX};
  std::atomic<uint32_t> areasStarted_{0};  // moves with each start(), and at the end
  std::atomic<uint32_t> busy_{0};          // helpers at work on the area
  std::atomic<bool> ending_{false};
  bool reading_ = false;        // the walk's: an area started and not finished
  size_t failedAt_ = SIZE_MAX;  // the walk's: the first file it reads itself
  std::vector<std::thread> helpers_;
};

}  // namespace listing
