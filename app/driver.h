// The program driver: start-up order, the pass loop and the exit path.
#pragma once

#include <string>

#include <vector>

#include "app/options.h"
#include "listing/pass.h"
#include "settings/settings.h"

namespace app {

// The state of the run (the process), not stored in any file. One instance;
// what belongs to one listing pass is in listing::Pass.
struct RunState {
  // The command line without the Linux options ("--..."), which are in
  // `options`.
  int argc = 0;
  char** argv = nullptr;
  std::vector<char*> argvStorage;
  LinuxOptions options;
  bool interactiveMode = false;
  std::string menuOpenedBy;  // a parameter that asked for the menu without "?": why it did
  bool writeConfigRequested = false;
  bool fileSetSaved = false;  // the -W save wrote its file set
  std::string startTimeText;
  platform::LocalDateTime startTime;  // when the run started (startTimeText's moment)
  int menuPage = 0;                    // the page the set-up menu left shown (0: not run yet)
  std::string menuRunDone;             // what the menu's last Run did, said when the menu is back
  listing::CommandLineLists commandLineLists;
  listing::OutputFormat outputFormat;  // from --charset, --newline and --format
  int32_t feedEntries = 50;            // --feed-entries
  settings::FileSetLoad startupFileSet;  // what the start-up load found
  long warningsBefore = 0;  // platform::warningCount() when the run started
  int passesStarted = 0;    // runOnePass calls so far (the menu runs many)
};
extern RunState run;

// The whole program: returns the exit code.
int runProgram(int argc, char** argv);

// The steps of runProgram, for tests that run several passes in one
// process: start-up (host configuration, settings, the host's areas, the
// command line), one pass (the menu first when interactive; a listing for
// the terminal of a batch pass is given back, the caller shows it), and
// the exit path.
void startRun(int argc, char** argv);
listing::TerminalListing runOnePass();
void endRun();

// Deletes the run's two list temporaries in programDir, each only when it
// is made (a pass's spill file goes with the pass).
void removeTemporaryFiles();

}  // namespace app
