#include "app/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "app/cmdline.h"
#include "app/usage.h"
#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "hostdata/filesbbs.h"
#include "hostdata/filesbbsareas.h"
#include "hostdata/hostconfig.h"
#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "listing/feed.h"
#include "listing/html.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "listing/selection.h"
#include "menu/notice.h"
#include "menu/setupmenu.h"
#include "menu/viewer.h"
#include "platform/codes.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/standardstreams.h"
#include "platform/tempfiles.h"
#include "platform/terminal.h"
#include "platform/threads.h"
#include "platform/video.h"
#include "screen/rundisplay.h"
#include "screen/screen.h"
#include "screen/status.h"
#include "settings/settings.h"
#include "store/linestore.h"
#include "store/diskfiles.h"

namespace app {

RunState run;

namespace {

// Temporaries that a run killed outright left behind (no live run holds
// them): in the current directory, the program directory and $TMPDIR. No
// run waits for another: every file a run makes for itself has a name of
// its own.
void sweepAbandonedTemporaries(const std::string& programDir) {
  platform::removeAbandonedTemporaries("");
  platform::removeAbandonedTemporaries(platform::absoluteLinuxPath(programDir));
  platform::removeAbandonedTemporaries(platform::privateTempDir());
}

// The tree of FILES.BBS directories the run lists instead of the host
// (--files-bbs=PATH, else QUILLORY_FILES_BBS); empty: the host.
std::string filesBbsSource() {
  if (run.options.filesBbs) return *run.options.filesBbs;
  return platform::getEnv("QUILLORY_FILES_BBS");
}

void startUp() {
  // Multitasker, DOS version and the shared-file layer, then the host data
  // layers, today, the host configuration (read once for the run) and the
  // palette. A FILES.BBS tree needs no host configuration: the menu keeps
  // its own colours.
  hostdata::detectMultitasker();
  hostdata::startSharedLayer();
  hostdata::initHostConfig();
  platform::addStopHandler(hostdata::closeHostFiles);
  hostdata::readToday();
  if (filesBbsSource().empty()) {
    hostdata::startHostData();
    screen::setPaletteFromHost(hostdata::hostConfig.hostColours);
  }
  platform::detectVideo();
  // The screen starts cleared in the start-up colours (DOS's light grey on
  // black), as a DOS text screen is.
  screen::fullScreen();
  screen::setAttribute(screen::state.startupAttribute);
  screen::clearWindow();
  screen::hideCursor();
}

void startUpSettings() {
  settings::dirs.programDir = platform::findProgramDir();
  // An installed binary's directory (~/.config/quillory) is made on the
  // first run. A QUILLORY_HOME given is taken as it is.
  if (platform::getEnv("QUILLORY_HOME").empty()) platform::makeDirectories(settings::dirs.programDir);
  sweepAbandonedTemporaries(settings::dirs.programDir);
  // A signal removes them too: each is named to its handler when it is made.
  platform::addStopHandler(removeTemporaryFiles);
  run.interactiveMode = false;
  run.writeConfigRequested = false;
  commandLine = CommandLineState{};
  run.commandLineLists = listing::CommandLineLists{};
  run.startTime = platform::services.localTime();
  run.startTimeText = hostdata::timeText();
  settings::runPaths = settings::RunPaths{};
  settings::resetFileSetConfig();
  std::string home = platform::getEnv("VUZIZ");
  // A FILES.BBS tree's MAIN.DIR is its own, beside its areas (the tree's
  // directory, or the areas file's), never the host's.
  const std::string tree = filesBbsSource();
  if (!tree.empty()) home = platform::isLinuxDirectory(tree) ? tree : tree.substr(0, tree.rfind('/') + 1);
  if (home.empty()) home = tree.empty() ? "/" : "./";
  platform::addTrailingSeparator(home);
  settings::dirs.bbsHomeDir = home;
  run.startupFileSet = settings::loadFileSet(run.argc, run.argv);
}

// The run display follows the pass through these; `rows` are the pass's
// status rows. Without a terminal nothing is shown: the calls made for
// every file are left out (a host may hold a million), the few made per
// area and per pass stay.
listing::Progress statusRowsProgress(screen::StatusRows& rows) {
  listing::Progress p;
  p.context = &rows;
  p.passStarted = [](void*) { screen::beginRunDisplay(); };
  p.areaNumber = [](void*, int areasListed) { screen::showAreaNumber(areasListed); };
  if (platform::consoleActive()) {
    p.areaStarted = [](void* c, const std::string& area) {
      static_cast<screen::StatusRows*>(c)->showAreaAndFreeMemory(area);
    };
    p.building = [](void* c, const std::string& area) { static_cast<screen::StatusRows*>(c)->showBuilding(area); };
    p.filesListed = [](void* c, int filesListed) {
      static_cast<screen::StatusRows*>(c)->showFilesListed(filesListed);
    };
  }
  p.creatingFile = [](void*, const std::string& outputName) { screen::showCreatingFile(outputName); };
  p.storeHooks.cacheUsed = screen::showCacheUsed;
  p.storeHooks.flushing = screen::showFlushing;
  p.storeHooks.flushDone = screen::endFlushing;
  return p;
}

// The output options are checked before anything else runs.
void takeOutputFormat() {
  const LinuxOptions& o = run.options;
  std::string error;
  if (!listing::parseOutputFormat(o.charset, o.newline, o.format, run.outputFormat, error)) {
    platform::writeMessageLine("Quillory: " + error);
    platform::stopProgram(platform::kExitUsage);
  }
  // A value given empty is no value: a usage error, as an empty --format=.
  std::string range;
  if (o.feedEntries && !readCount("feed-entries", *o.feedEntries, run.feedEntries, range)) {
    platform::writeMessageLine("Quillory: --feed-entries needs " + range + ", not \"" + *o.feedEntries + "\"");
    platform::stopProgram(platform::kExitUsage);
  }
  if (o.baseUrl && !listing::isUsableBaseUrl(*o.baseUrl)) {
    platform::writeMessageLine("Quillory: --base-url needs an http:// or https:// URL without blanks, not \"" +
                               *o.baseUrl + "\"");
    platform::stopProgram(platform::kExitUsage);
  }
  if (o.title && !listing::isUsableBoardTitle(*o.title)) {
    platform::writeMessageLine("Quillory: --title needs a text in UTF-8 without control characters, not \"" +
                               *o.title + "\"");
    platform::stopProgram(platform::kExitUsage);
  }
  if (o.filesBbs && o.filesBbs->empty()) {
    platform::writeMessageLine("Quillory: --files-bbs needs the path of a directory or an areas file");
    platform::stopProgram(platform::kExitUsage);
  }
}

// Options that the chosen form has no use for: a warning each, so that
// --strict stops a run that would not do what its command line says.
void warnOptionsWithoutEffect() {
  const LinuxOptions& o = run.options;
  if (run.outputFormat.form != listing::ListingForm::Atom) {
    if (o.feedEntries) {
      platform::writeWarning("option \"--feed-entries=" + *o.feedEntries +
                             "\" does nothing without --format=atom: only the feed has entries");
    }
    if (o.baseUrl) {
      platform::writeWarning("option \"--base-url=" + *o.baseUrl +
                             "\" does nothing without --format=atom: it is the page the feed links to");
    }
  }
  if (o.title && (run.outputFormat.form == listing::ListingForm::Text || run.outputFormat.form == listing::ListingForm::Json)) {
    platform::writeWarning("option \"--title=" + *o.title + "\" does nothing with --format=" + o.format +
                           ": only the HTML pages and the feed have a title");
  }
  if (o.charsetGiven && run.outputFormat.form != listing::ListingForm::Text) {
    platform::writeWarning("option \"--charset=" + o.charset + "\" does nothing with --format=" + o.format +
                           ": that form is always UTF-8");
  }
}

// The most helper threads: --threads, else QUILLORY_THREADS (a value that
// is no count is said and left out), else as the CPUs allow.
void takeThreadLimit() {
  const LinuxOptions& o = run.options;
  std::string range;
  int32_t n = 0;
  if (o.threads) {
    if (!readCount("threads", *o.threads, n, range)) {
      platform::writeMessageLine("Quillory: --threads needs " + range + ", not \"" + *o.threads + "\"");
      platform::stopProgram(platform::kExitUsage);
    }
    platform::setThreadLimit(static_cast<size_t>(n));
    return;
  }
  const std::string env = platform::getEnv("QUILLORY_THREADS");
  if (env.empty()) {
    platform::setThreadLimit(std::nullopt);
  } else if (readCount("threads", env, n, range)) {
    platform::setThreadLimit(static_cast<size_t>(n));
  } else {
    platform::setThreadLimit(std::nullopt);
    platform::writeWarning("QUILLORY_THREADS=" + env + " ignored: it needs " + range);
  }
}

// A listing for the terminal: in the menu it is shown in the viewer at
// once (and dropped); in a batch run it is given back to be shown after the
// display is released.
listing::TerminalListing takeTerminalListing(listing::TerminalListing listing) {
  if (listing.empty() || !run.interactiveMode) return listing;
  menu::viewListing(listing.path(), listing::writesUtf8(run.outputFormat));
  return {};
}

// Warnings of this run so far.
long warningsOfRun() { return platform::warningCount() - run.warningsBefore; }

std::string countOf(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// --strict: a warning known before the listing starts ends the run before
// the listing is written (checked once, before the first pass). By then
// the run may have written NODES.SL2's missing records or a -W file set,
// and says so only when it wrote neither.
void stopOnEarlyWarnings() {
  if (!run.options.strict || warningsOfRun() == 0) return;
  const bool wroteSomething = hostdata::hostConfig.nodeFileExtended || run.fileSetSaved;
  platform::writeMessageLine("Quillory: --strict: " + countOf(warningsOfRun(), "warning", "warnings") +
                             " before the listing; " +
                             (wroteSomething ? "no listing was written" : "nothing was written"));
  platform::stopProgram(platform::kExitDataError);
}

// --verbose: each area the selection leaves out, and why.
void sayAreaLeftOut(void*, const std::string& areaName, const std::string& why) {
  platform::writeMessageLine("Quillory: " + areaName + ": " + why);
}

std::string groupedNumber(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
    out += digits[i];
  }
  return out;
}

// --verbose: one line at the end of a pass, what it listed and where.
void sayPassSummary(const listing::Pass& pass, uint64_t startedMs) {
  const listing::PassCounters& c = pass.counters;
  const listing::ListingOutput& out = pass.output;
  const listing::Destination d = out.plan.destination;
  std::string where = d == listing::Destination::Terminal ? "the terminal"
                      : d == listing::Destination::Stdout ? "standard output"
                                                          : settings::outputPath();
  const uint64_t ms = platform::services.monotonicMs() - startedMs;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", static_cast<double>(ms) / 1000.0);
  // Pages in a directory: how many, and how many of an earlier run's went.
  const std::string pages = out.sitePagesWritten < 0 ? std::string()
                                                     : " in " + countOf(out.sitePagesWritten, "page", "pages") + " (" +
                                                           countOf(out.sitePagesRemoved, "page", "pages") + " removed)";
  platform::writeMessageLine("Quillory: listed " + countOf(c.areasListed, "area", "areas") + ", " +
                             countOf(c.filesListed, "file", "files") + " of " + groupedNumber(c.bytesListed) +
                             " bytes; wrote " + groupedNumber(out.bytesWritten) + " bytes" + pages + " to " + where +
                             " in " + seconds);
}

// A path as the menu's prompt line has room for: of a long one its end.
std::string shortPath(const std::string& path, size_t most) {
  return path.size() <= most ? path : "..." + path.substr(path.size() - (most - 3));
}

// What a Run from the menu did, for the menu's prompt line when it is back:
// "Wrote 88,986,223 bytes to ALLFILES.TXT in 0.3 s".
std::string menuRunDone(const listing::Pass& pass, uint64_t startedMs) {
  const listing::ListingOutput& out = pass.output;
  const uint64_t ms = platform::services.monotonicMs() - startedMs;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, " in %.1f s", static_cast<double>(ms) / 1000.0);
  const std::string bytes = groupedNumber(out.bytesWritten) + " bytes ";
  if (out.plan.destination == listing::Destination::Terminal) return "Showed " + bytes + "on the screen" + seconds;
  const std::string where =
      out.plan.destination == listing::Destination::Stdout ? "standard output" : shortPath(settings::outputPath(), 40);
  return "Wrote " + bytes + "to " + where + seconds;
}

// --verbose: each mask the file set names that is not there (a new set's
// NEW.MSK ... before the sysop writes them), as the listing goes without it.
void sayMissingMasks() {
  for (const settings::NamedMask& m : settings::masksOfSet(settings::live)) {
    if (m.name.empty() || m.exists) continue;
    platform::writeMessageLine("Quillory: the " + std::string(m.role) + " " + m.name + " of " +
                               settings::live.configFileName.str() + " does not exist (looked for " +
                               platform::absoluteLinuxPath(settings::dirs.programDir + m.name) + "); none is used");
  }
}

void showHeldListing(const listing::TerminalListing& held) {
  if (held.empty()) return;
  if (listing::writesUtf8(run.outputFormat)) {
    platform::copyFileToStdout(held.path());
  } else {
    platform::copyFileToStdoutAsUtf8(held.path());
  }
}

void runBatchPass(listing::Pass& pass) { listing::runPass(pass, run.commandLineLists, hostdata::areaList); }

// A pass run from the menu that fails does not end the program: what it
// reported is shown, what it left open or half written goes, and the menu
// comes back with the settings as they stood before it (unsaved X-Config
// changes included). A closed pipe still ends the run: the reader is gone.
bool runMenuPass(listing::Pass& pass) {
  settings::FileSetConfig settingsBefore;
  std::memcpy(static_cast<void*>(&settingsBefore), &settings::live, sizeof settingsBefore);
  const settings::RunPaths pathsBefore = settings::runPaths;
  const size_t mark = platform::messageMark();
  const long warningsBefore = platform::warningCount();
  try {
    runBatchPass(pass);
    // Warnings are shown with what else the pass said (--verbose lines);
    // those alone, or warnings kept quiet, need no key.
    const std::vector<std::string> said = platform::messagesSince(mark);
    if (platform::warningCount() != warningsBefore && !said.empty()) menu::showRunWarnings(said);
    return true;
  } catch (const platform::ProgramExit& e) {
    if (e.code == platform::kExitBrokenPipe) throw;
  }
  listing::discardPartialOutput(pass.output);
  hostdata::closeAreaDatabase(pass.database);
  std::memcpy(static_cast<void*>(&settings::live), &settingsBefore, sizeof settingsBefore);
  settings::runPaths = pathsBefore;
  menu::showRunFailure(platform::messagesSince(mark));
  return false;
}

}  // namespace

listing::TerminalListing runOnePass() {
  // A batch listing for a closed standard output stops the run before the
  // -W save or anything else is written (the menu's Runs are each refused
  // by their pass).
  if (!run.interactiveMode && settings::outputPath().empty()) platform::refuseClosedStandardOutput();
  // A menu that cannot be shown stops the run before anything is written
  // (finishSettings saves the file set when -W asks).
  screen::openDisplay(run.interactiveMode, run.menuOpenedBy);
  finishSettings();
  // Only before the first pass: a menu's later passes follow Runs whose
  // warnings came while listing, and the listing was written.
  if (run.passesStarted++ == 0) stopOnEarlyWarnings();
  if (run.interactiveMode) {
    run.menuPage = menu::runSetupMenu(run.menuPage, run.menuRunDone);
    run.menuRunDone.clear();
    // A list file rewritten in X-Config is read again by this pass, in
    // place of what the command line gave.
    if (settings::editedLists.include) listing::removeIncludeTemporary();
    if (settings::editedLists.exclude) {
      listing::removeExcludeTemporary();
      run.commandLineLists = listing::CommandLineLists{};
    }
    settings::editedLists = settings::EditedLists{};
    // The columns may have changed in X-Config or with a loaded set.
    updateDescColumn();
  }
  // Made before the pass and dropped after it: what the pass left to be
  // painted is painted then, and nothing of it waits for the next pass.
  screen::StatusRows statusRows;
  listing::Pass pass;
  pass.output.format = run.outputFormat;
  pass.startTimeText = run.startTimeText;
  pass.startTime = run.startTime;
  pass.output.archiveWanted = run.options.zip;
  pass.output.archiveName = run.options.zipArchive;
  pass.output.feedEntries = run.feedEntries;
  pass.output.baseUrl = run.options.baseUrl.value_or("");
  pass.output.boardTitle = run.options.title.value_or("");
  pass.progress = statusRowsProgress(statusRows);
  if (run.options.verbose) {
    pass.progress.areaLeftOut = sayAreaLeftOut;
    sayMissingMasks();
  }
  const uint64_t startedMs = platform::services.monotonicMs();
  bool finished = true;
  if (run.interactiveMode) {
    finished = runMenuPass(pass);
  } else {
    runBatchPass(pass);
  }
  if (finished && run.options.verbose) sayPassSummary(pass, startedMs);
  if (finished && run.interactiveMode) run.menuRunDone = menuRunDone(pass, startedMs);
  // Each pass starts without a spill file: nothing of this one reaches the next.
  store::removeSpillFile(pass.stores);
  return finished ? takeTerminalListing(std::move(pass.output.terminalListing)) : listing::TerminalListing{};
}

void removeTemporaryFiles() { listing::removeListTemporaries(); }

// The areas: the host's FILEDIR.SL2, or the FILES.BBS tree's. A tree that
// cannot be read stops the run as a missing CONFIG.SL2 does.
void readAreasOfSource() {
  const std::string tree = filesBbsSource();
  if (tree.empty()) {
    hostdata::readAreas();
    return;
  }
  hostdata::sayFilesBbsCounts = run.options.verbose;
  std::string failure;
  if (!hostdata::readFilesBbsAreas(tree, hostdata::areaList, failure)) {
    platform::writeMessageLine("Could not read the FILES.BBS tree " + tree + "!  Halting.");
    platform::writeMessageLine("  " + failure);
    platform::stopProgram(platform::kExitNoConfig);
  }
}

void startRun(int argc, char** argv) {
  run = RunState{};
  platform::installTerminationHandlers();
  splitLinuxOptions(argc, argv, run.options, run.argvStorage);
  run.argc = static_cast<int>(run.argvStorage.size()) - 1;
  run.argv = run.argvStorage.data();
  platform::setWarningsEnabled(!run.options.quiet);
  run.warningsBefore = platform::warningCount();
  takeOutputFormat();
  warnOptionsWithoutEffect();
  takeThreadLimit();
  platform::warnDrivesWithoutDirectory();
  platform::warnHomeWithoutDirectory();
  startUp();
  startUpSettings();
  readAreasOfSource();
  // The command line applies once, before the first pass; later passes
  // start from the settings as the menu left them.
  applyParameters();
  stopOnEarlyWarnings();
}

void endRun() {
  hostdata::closeHostFiles();
  removeTemporaryFiles();
}

int runProgram(int argc, char** argv) {
  // Before anything is opened: a closed standard output or error must not
  // hand its number to a host file.
  platform::openClosedStandardStreams();
  // --help and --version answer at once: no host, no settings, no files.
  LinuxOptions options;
  std::vector<char*> rest;
  splitLinuxOptions(argc, argv, options, rest);
  // A "--" parameter that is no option is a typo: nothing is run, so that
  // cron never lists in a form or mode that was not asked for.
  if (!options.unknown.empty()) {
    for (const std::string& typed : options.unknown) platform::writeMessageLine("Quillory: " + unknownOptionMessage(typed));
    return platform::kExitUsage;
  }
  if (options.help || options.version) {
    // Not written (closed, a full disk): said as a listing to standard
    // output is, never with a code that means something else.
    try {
      platform::refuseClosedStandardOutput();
      if (platform::writeStdout(options.help ? usageText() : versionText())) return 0;
      const int err = errno;
      platform::runtimeErrorWithDetail(platform::kDosDiskFull, "writing standard output",
                                       "  standard output: " + std::string(std::strerror(err)));
    } catch (const platform::ProgramExit& e) {
      return e.code;
    }
  }
  platform::limitThreadHeaps();
  int code = 0;
  listing::TerminalListing held;  // a batch listing for the terminal, shown at the end
  try {
    startRun(argc, argv);
    do {
      held = runOnePass();
    } while (run.interactiveMode);
    endRun();
  } catch (const platform::ProgramExit& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    platform::writeMessageLine("Quillory ran out of memory.");
    code = platform::kExitNoMemory;
  }
  // --strict: warnings met while listing leave the listing written, and
  // the exit code says they came.
  if (code == 0 && run.options.strict && warningsOfRun() > 0) {
    platform::writeMessageLine("Quillory: --strict: " + countOf(warningsOfRun(), "warning", "warnings") +
                               "; the listing was written, exit code 65");
    code = platform::kExitDataError;
  }
  platform::runStopHandlers();
  screen::endRunDisplay();
  showHeldListing(held);
  return code;
}

}  // namespace app
