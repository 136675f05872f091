#include "listing/readahead.h"

#include <algorithm>

#include "platform/threads.h"

namespace listing {
namespace {

// A file whose description is longer than this is left to the walk, so
// the runs held stay small whatever the descriptions are (the walk then
// reads the rest of the area itself).
constexpr size_t kLongestHeldDescription = 4 * 1024;
// A run's text buffer that grew past this (long descriptions) is let go
// when the run is read again.
constexpr size_t kLargestKeptRunText = 128 * 1024;

// The writer takes the first helper thread a run may have, the read-ahead
// the rest, but only from four on and at most six (bench/sysops.sh): a
// helper hands each run of files over, which costs the walk's thread, so a
// few helpers keep it waiting more than they save it, and more than six
// wait for the walk.
size_t usualHelperCount() {
  constexpr size_t kFewestHelpers = 4;
  constexpr size_t kMostHelpers = 6;
  const size_t threads = platform::helperThreadsAllowed(kMostHelpers + 1);
  return threads >= kFewestHelpers + 1 ? threads - 1 : 0;
}

// Waits asleep until `word` is no longer `old`, and returns it. Every
// change of a word waited on is followed by platform::wakeAll.
uint32_t awaitChange(const std::atomic<uint32_t>& word, uint32_t old) {
  for (uint32_t now = word.load(std::memory_order_acquire);; now = word.load(std::memory_order_acquire)) {
    if (now != old) return now;
    platform::sleepWhile(word, old);
  }
}

}  // namespace

ReadAheadTuning& readAheadTuning() {
  static ReadAheadTuning tuning{256, std::nullopt};
  return tuning;
}

size_t AreaReadAhead::helpersWanted() {
  const ReadAheadTuning& t = readAheadTuning();
  return t.helpers ? *t.helpers : usualHelperCount();
}

bool AreaReadAhead::worthIt(size_t files) { return helpersWanted() > 0 && files >= readAheadTuning().fewestFiles; }

AreaReadAhead::AreaReadAhead() : runs_(new Run[kRunsHeld]) {
  const size_t count = helpersWanted();
  // As many as the system gives: the walk reads for itself what none is
  // there to read.
  helpers_.resize(count);
  size_t started = 0;
  while (started < count && platform::startThread(helpers_[started], [this] { serve(); })) ++started;
  helpers_.resize(started);
}

AreaReadAhead::~AreaReadAhead() {
  finish();
  ending_.store(true);
  areasStarted_.fetch_add(1);
  platform::wakeAll(areasStarted_);
  for (std::thread& t : helpers_) t.join();
}

void AreaReadAhead::start(const hostdata::AreaDatabase& db, bool descriptions, AheadLayout layOut,
                          bool marksStoredText, const WrittenText* written) {
  finish();
  // The helpers are idle: the area and the runs are the walk's to set.
  parts_ = Parts{};
  area_ = Area{&db, descriptions, layOut, marksStoredText, std::nullopt, db.edfRecordsSeen};
  if (written) area_.written = *written;
  for (size_t r = 0; r < kRunsHeld; ++r) runs_[r].ready.store(0);
  runsDone_.store(0);
  nextRun_.store(0);
  lastRun_.store(UINT32_MAX);
  failedAt_ = SIZE_MAX;
  busy_.store(static_cast<uint32_t>(helpers_.size()));
  reading_ = true;
  areasStarted_.fetch_add(1);
  platform::wakeAll(areasStarted_);
}

void AreaReadAhead::runParts(size_t count, void (*part)(void* job, size_t k), void* job) {
  finish();
  parts_ = Parts{part, job, count};
  nextPart_.store(0);
  busy_.store(static_cast<uint32_t>(helpers_.size()));
  areasStarted_.fetch_add(1);
  platform::wakeAll(areasStarted_);
  takeParts();
  waitUntilIdle();
  parts_ = Parts{};
}

void AreaReadAhead::waitUntilIdle() {
  for (uint32_t busy = busy_.load(std::memory_order_acquire); busy != 0;) busy = awaitChange(busy_, busy);
}

void AreaReadAhead::takeParts() {
  for (size_t k = nextPart_.fetch_add(1); k < parts_.count; k = nextPart_.fetch_add(1)) parts_.part(parts_.job, k);
}

hostdata::PartRunner AreaReadAhead::partRunner() {
  hostdata::PartRunner runner;
  runner.run = [](void* self, size_t count, void (*part)(void*, size_t), void* job) {
    static_cast<AreaReadAhead*>(self)->runParts(count, part, job);
  };
  runner.self = this;
  return runner;
}

void AreaReadAhead::stopReading() {
  lastRun_.store(0);
  // A helper waiting for room sees the stop once the count moves.
  runsDone_.fetch_add(1);
  platform::wakeAll(runsDone_);
}

void AreaReadAhead::finish() {
  if (!reading_) return;
  reading_ = false;
  stopReading();
  waitUntilIdle();
}

void AreaReadAhead::serve() {
  HelperBuffers buffers;
  uint32_t seen = 0;
  for (;;) {
    uint32_t started = areasStarted_.load(std::memory_order_acquire);
    while (started == seen) started = awaitChange(areasStarted_, started);
    seen = started;
    if (ending_.load()) return;
    if (parts_.part) {
      takeParts();
    } else {
      help(buffers);
    }
    if (busy_.fetch_sub(1) == 1) platform::wakeAll(busy_);
  }
}

bool AreaReadAhead::readFile(HelperBuffers& buffers, int32_t n, ReadAheadFile& file, store::LineStore& text) {
  file.laidOut = false;
  file.textAsWritten = false;
  file.memoryAsked = false;
  file.descriptionRead = hostdata::DescriptionRead::None;
  const hostdata::AreaDatabase& db = *area_.db;
  if (!hostdata::readListedEntryWhileShared(db, buffers.reader, n, file.entry)) return false;
  hostdata::DescriptionLines& scratch = buffers.description;
  if (area_.descriptions && file.entry.edfRecord != 0) {
    hostdata::DescriptionRead read =
        hostdata::readExtendedDescriptionWhileShared(db, buffers.reader, file.entry.edfRecord, scratch);
    if (read == hostdata::DescriptionRead::Read && scratch.length > kLongestHeldDescription) {
      read = hostdata::DescriptionRead::Failed;
    }
    file.descriptionRead = read;
    if (read == hostdata::DescriptionRead::Failed) return false;
  }
  const bool hasLines = file.descriptionRead == hostdata::DescriptionRead::Read;
  if (area_.layOut) {
    // Where the text starts is kept in the view's length until the run is
    // whole and its buffer stays where it is.
    const size_t start = text.bytes.size();
    const hostdata::DescriptionLines* lines = hasLines ? &scratch : nullptr;
    if (area_.written) {
      store::LineStore& own = buffers.laidOut;
      own.bytes.clear();
      area_.layOut(own, buffers.layout, area_.marksStoredText, file.entry, lines, &file.memoryAsked);
      file.storedBytes = own.bytes.size();
      // Written as the stores write their text (zero bytes dropped, or the
      // marks of stored text taken), into memory that then changes places
      // with the file's encoded text.
      store::TextWriter& w = buffers.written;
      buffers.encoded.clear();
      w.memory.swap(buffers.encoded);
      store::writeStoreTo(own, w, area_.marksStoredText);
      store::flushTextWrite(w);
      w.memory.swap(buffers.encoded);
      text.bytes.append(buffers.encoded);
      file.textAsWritten = true;
    } else {
      area_.layOut(text, buffers.layout, area_.marksStoredText, file.entry, lines, &file.memoryAsked);
      file.textAsWritten = false;
    }
    file.text = std::string_view(nullptr, start);
    file.laidOut = true;
  }
  return true;
}

void AreaReadAhead::help(HelperBuffers& buffers) {
  const std::vector<int32_t>& listed = area_.db->order.listed;
  const size_t count = listed.size();
  const size_t runs = (count + kRun - 1) / kRun;
  buffers.reader.edfRecordsKnown = area_.edfRecordsKnown;
  if (area_.written) {
    if (!buffers.written.toMemory) store::memoryTextWrite(buffers.written, "");
    store::setTextEncoding(buffers.written, area_.written->encoding, area_.written->lfLineEnds);
  }
  // Descriptors of its own for the area, closed however the help ends.
  struct OwnReader {
    OwnReader(hostdata::SharedReader& r, const hostdata::AreaDatabase& db, bool descriptions) : reader(r) {
      hostdata::startSharedReader(reader, db, descriptions);
    }
    ~OwnReader() { hostdata::endSharedReader(reader); }
    OwnReader(const OwnReader&) = delete;
    OwnReader& operator=(const OwnReader&) = delete;
    hostdata::SharedReader& reader;
  } own(buffers.reader, *area_.db, area_.descriptions);
  // Each helper takes the next run nobody has taken, so a slow run holds
  // up only itself.
  for (size_t r = nextRun_.fetch_add(1); r < runs; r = nextRun_.fetch_add(1)) {
    uint32_t done = runsDone_.load(std::memory_order_acquire);
    // Every run up to the last is read, so the walk never waits for one
    // that no helper will read.
    while (r >= done + kRunsHeld && r <= lastRun_.load()) done = awaitChange(runsDone_, done);
    if (r > lastRun_.load()) return;
    Run& run = runs_[r % kRunsHeld];
    const size_t first = r * kRun;
    const size_t files = std::min(kRun, count - first);
    size_t i = 0;
    bool whole = true;
    std::string& text = run.text.bytes;
    if (text.capacity() > kLargestKeptRunText) std::string().swap(text);
    text.clear();
    size_t ends[kRun];  // where each laid-out file's text ends
    try {
      for (; i < files; ++i) {
        const bool read = readFile(buffers, listed[first + i], run.files[i], run.text);
        ends[i] = text.size();
        if (!read) {
          // An entry that was read goes to the walk, which reads its
          // description and lays it out itself.
          if (run.files[i].descriptionRead == hostdata::DescriptionRead::Failed) ++i;
          whole = false;
          break;
        }
      }
    } catch (...) {
      whole = false;  // a memory shortfall: the walk reads on, and reports it if it has one too
    }
    run.usable = i;
    // The laid-out files' views, now that the text stays where it is.
    for (size_t k = 0; k < i; ++k) {
      ReadAheadFile& file = run.files[k];
      if (!file.laidOut) continue;
      const size_t start = file.text.size();
      file.text = std::string_view(text.data() + start, ends[k] - start);
    }
    if (!whole) {
      uint32_t last = lastRun_.load();
      while (r < last && !lastRun_.compare_exchange_weak(last, static_cast<uint32_t>(r))) {
      }
    }
    run.ready.store(static_cast<uint32_t>(r + 1));
    platform::wakeAll(run.ready);
    if (!whole) return;
  }
}

const ReadAheadFile* AreaReadAhead::take(size_t i) {
  if (i >= failedAt_) return nullptr;
  const size_t r = i / kRun;
  if (i % kRun == 0 && r > 0) {
    // The run before is given back.
    runsDone_.store(static_cast<uint32_t>(r));
    if (r % kRunsPerWake == 0) platform::wakeAll(runsDone_);
  }
  Run& run = runs_[r % kRunsHeld];
  uint32_t ready = run.ready.load(std::memory_order_acquire);
  while (ready != r + 1) ready = awaitChange(run.ready, ready);
  const size_t at = i % kRun;
  if (at >= run.usable) {
    failedAt_ = i;
    finish();
    return nullptr;
  }
  const ReadAheadFile& file = run.files[at];
  ++readAheadTuning().filesTakenAhead;
  if (file.descriptionRead == hostdata::DescriptionRead::Failed) {
    // The walk reads this description from the database itself: the
    // helpers must be gone first.
    failedAt_ = i + 1;
    finish();
  }
  return &file;
}

}  // namespace listing
