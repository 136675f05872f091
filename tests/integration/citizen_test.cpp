// The program as a Linux command: --help and --version without a host,
// warnings for what a sysop mistyped, the second line after a failure, the
// output file's spelling, and closed standard descriptors.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "support/hostrun.h"
#include "support/hosts.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

const std::string kAreas = testsupport::twoAreasHost(1);

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct CitizenTest : ::testing::Test {
  HostRun h;
  void SetUp() override { h.build(kAreas); }
  std::string listing(const std::string& name = "OUT.TXT") { return testsupport::readFile(h.work.path + name); }
  // Runs through the shell, for a redirection of standard output.
  ProgramResult runShell(const std::string& command, const testsupport::EnvList& extra = {}) {
    return testsupport::runProgram({"/bin/sh", "-c", command, QUILLORY_BINARY}, h.env(extra), h.work.path);
  }
};

TEST(CitizenHelp, HelpAndVersionNeedNoHostAndTouchNothing) {
  testsupport::TempDir home, work;
  testsupport::EnvList env{{"QUILLORY_HOME", home.path}, {"VUZIZ", ""}, {"QUILLORY_DRIVES", ""}};
  ProgramResult help = testsupport::runProgram({QUILLORY_BINARY, "--help"}, env, work.path);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: quillory [COMMANDS] [TOGGLES] [@OUTPUT] [--OPTIONS]\n", 0), 0u) << help.out;
  for (const char* part : {"Toggles", "Environment:", "QUILLORY_DRIVES", "Exit codes:", "64 set-up menu", "Example"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  for (const std::string& line : linesOf(help.out)) EXPECT_LE(line.size(), 79u) << line;

  // -h and -H (parameters are upper-cased) are --help, as in any Unix tool.
  for (const char* shortHelp : {"-h", "-H"}) {
    ProgramResult h = testsupport::runProgram({QUILLORY_BINARY, shortHelp}, env, work.path);
    EXPECT_EQ(h.exitCode, 0) << shortHelp;
    EXPECT_EQ(h.err, "") << shortHelp;
    EXPECT_EQ(h.out, help.out) << shortHelp;
  }

  ProgramResult version = testsupport::runProgram({QUILLORY_BINARY, "--version"}, env, work.path);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quillory 0.99.9\n");
  EXPECT_EQ(version.err, "");

  // With other parameters --help still only answers: no listing is written.
  ProgramResult mixed = testsupport::runProgram({QUILLORY_BINARY, "255", "@OUT.TXT", "--help"}, env, work.path);
  EXPECT_EQ(mixed.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_empty(work.path)) << "a --help run wrote into the current directory";
  EXPECT_TRUE(std::filesystem::is_empty(home.path)) << "a --help run wrote into the program directory";
}

// Each mistake of a new user: exit 0, one warning that names the parameter
// as typed, and (where the parameter does nothing) the listing of a plain
// run. --quiet keeps the listing and drops the warning.
TEST_F(CitizenTest, MistypedParametersWarnAndChangeNothingElse) {
  ProgramResult plain = h.run({"@OUT.TXT"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(plain.err, "");
  const std::string expected = listing();
  testsupport::writeFile(h.work.path + "AREAS.LST", "UTILS\r\nNOSUCH\r\n# a comment\r\n");
  struct {
    std::vector<std::string> params;
    const char* warning;
    bool sameListing;
  } cases[] = {
      {{"-o", "allfiles.txt"}, "parameter \"allfiles.txt\" ignored", false},
      {{"-Q"}, "parameter \"-Q\" ignored: Q is no toggle", true},
      {{"abc"}, "parameter \"abc\" ignored", true},
      {{"#Z"}, "attribute letters \"Z\" of \"#Z\" ignored", true},
      {{"-R:D30x"}, "date limiter \"-R:D30x\" is not a valid date", true},
      {{"-R:13/45/99"}, "date limiter \"-R:13/45/99\" ignored", true},
      {{"/@nosuch.lst"}, "list file \"nosuch.lst\" named by \"/@nosuch.lst\" does not exist (looked for ", true},
      {{"-@nosuch.lst"}, "list file \"nosuch.lst\" named by \"-@nosuch.lst\" does not exist", true},
      {{"-N:nosuch"}, "no file set NOSUCH.CFG in ", true},
      {{"/NOSUCHAREA"}, "area \"NOSUCHAREA\" named by \"/NOSUCHAREA\" is not an area of the host", true},
      {{"-nosucharea"}, "area \"NOSUCHAREA\" named by \"-nosucharea\" is not an area of the host", true},
      {{"/@areas.lst"}, "area \"NOSUCH\" in the list file of \"/@areas.lst\" is not an area of the host", false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& p : c.params) shown += p + " ";
    for (bool quiet : {false, true}) {
      std::vector<std::string> params = c.params;
      if (quiet) params.push_back("--quiet");
      params.push_back("@OUT.TXT");
      ProgramResult r = h.run(params);
      EXPECT_EQ(r.exitCode, 0) << shown << r.err;
      if (quiet) {
        EXPECT_EQ(r.err, "") << shown;
      } else {
        EXPECT_EQ(r.err.rfind(std::string("Quillory: warning: ") + c.warning, 0), 0u) << shown << r.err;
        EXPECT_EQ(linesOf(r.err).size(), 1u) << shown << r.err;
      }
      if (c.sameListing) {
        EXPECT_EQ(listing(), expected) << shown;
      }
    }
  }
  // The list file named an area, so only that one is listed.
  h.run({"/@areas.lst", "@OUT.TXT"});
  EXPECT_EQ(listing().find("ALPHA.ZIP"), std::string::npos);
  EXPECT_NE(listing().find("PKZIP.EXE"), std::string::npos);
}

// A "--" parameter that is no option is never taken for a warning: cron
// would list in a form or mode nobody asked for (--fromat=html writes code
// page 437 text into index.html, --strcit turns strict mode off). The run
// stops with the usage code before anything is read or written, naming the
// option meant when one is near.
TEST_F(CitizenTest, AMistypedOptionStopsTheRunBeforeAnythingIsWritten) {
  const struct {
    std::vector<std::string> params;
    const char* message;
  } cases[] = {
      {{"--fromat=html"}, "unknown option \"--fromat=html\"; did you mean --format=html?"},
      {{"--strcit"}, "unknown option \"--strcit\"; did you mean --strict?"},
      {{"--Strict"}, "unknown option \"--Strict\"; did you mean --strict?"},
      {{"--format"}, "unknown option \"--format\"; did you mean --format=text|html|json|atom?"},
      {{"--verbose=yes"}, "unknown option \"--verbose=yes\"; did you mean --verbose?"},
      {{"--feed-entires=30"}, "unknown option \"--feed-entires=30\"; did you mean --feed-entries=30?"},
      {{"--zpi=ALL.ZIP"}, "unknown option \"--zpi=ALL.ZIP\"; did you mean --zip=ALL.ZIP?"},
      {{"--verb"}, "unknown option \"--verb\"; did you mean --verbose?"},
      {{"--colour"}, "unknown option \"--colour\" (quillory --help lists the options)"},
      {{"--"}, "unknown option \"--\" (quillory --help lists the options)"},
      {{"--help", "--hlep"}, "unknown option \"--hlep\"; did you mean --help?"},
      {{"--quiet", "--qiuet"}, "unknown option \"--qiuet\"; did you mean --quiet?"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> params = c.params;
    params.insert(params.begin(), "255");
    params.push_back("@OUT.TXT");
    ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 64) << c.message;
    EXPECT_EQ(r.err, std::string("Quillory: ") + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(h.work.path)) << c.message;
    EXPECT_TRUE(std::filesystem::is_empty(h.home.path)) << c.message;
  }
}

// -N: names a file set that is not there (a typo in a cron line): the
// defaults are used, and when they leave the listing no file, the warning
// says where it goes.
TEST_F(CitizenTest, AMissingFileSetSaysWhenTheListingGoesToStandardOutput) {
  const std::string dir = h.home.path.substr(0, h.home.path.size() - 1);
  ProgramResult toStdout = h.run({"-N:NIGHTYL"});
  EXPECT_EQ(toStdout.exitCode, 0);
  EXPECT_EQ(toStdout.err, "Quillory: warning: no file set NIGHTYL.CFG in " + dir +
                              "; the defaults are used, the listing goes to standard output\n");
  EXPECT_NE(toStdout.out.find("PKZIP.EXE"), std::string::npos);
  ProgramResult toFile = h.run({"-N:NIGHTYL", "@OUT.TXT"});
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(toFile.err, "Quillory: warning: no file set NIGHTYL.CFG in " + dir + "; the defaults are used\n");
  EXPECT_EQ(toFile.out, "");
}

TEST_F(CitizenTest, FailedSaveIsAWarningAndTheListingIsStillWritten) {
  // A program directory below a regular file cannot be written, even by root.
  testsupport::writeFile(h.home.path + "plain-file", "");
  ProgramResult r = h.run({"-N:weekly", "-W", "@OUT.TXT"}, {{"QUILLORY_HOME", h.home.path + "plain-file/sets"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "Quillory: warning: QUILLORY_HOME: " + h.home.path +
                       "plain-file/sets does not exist: no file set or mask is read from it\n"
                       "Quillory: warning: -W: the settings could not be saved as WEEKLY.CFG: " +
                       h.home.path + "plain-file/sets/WEEKLY.CFG: Not a directory\n");
  EXPECT_NE(listing().find("PKZIP.EXE"), std::string::npos);
  // A file set that -W is about to make is no missing file set.
  r = h.run({"-N:weekly", "-W", "@OUT.TXT"});
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(testsupport::fileExistsOnDisk(h.home.path + "WEEKLY.CFG"));
}

TEST_F(CitizenTest, AreaWhoseDatabaseCannotBeOpenedIsSkippedWithAWarning) {
  std::filesystem::remove(h.hostFile("BBS/DATA/UTILS.SL2"));
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Quillory: warning: area UTILS skipped: its database " + h.hostFile("BBS/DATA/UTILS.SL2") +
                       " could not be opened (No such file or directory)\n");
  EXPECT_NE(listing().find("ALPHA.ZIP"), std::string::npos);

  testsupport::writeFile(h.hostFile("BBS/DATA/UTILS.SL2"), std::string(40, '\0'));
  r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("area UTILS skipped: its database " + h.hostFile("BBS/DATA/UTILS.SL2") +
                       " could not be opened (its header is damaged)"),
            std::string::npos)
      << r.err;
}

TEST_F(CitizenTest, RuntimeErrorNamesTheOutputAsTypedWithItsLinuxPathAndReason) {
  ProgramResult r = h.run({"@No/Such/Dir/allfiles.txt"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "Runtime error 3 creating No/Such/Dir/allfiles.txt\n  " + h.work.path +
                       "No/Such/Dir/allfiles.txt: No such file or directory\n");
}

TEST_F(CitizenTest, FullStandardOutputIsNamedAlsoWhenTheSpillFileIsCopied) {
  const std::string expected = "Runtime error 101 writing standard output\n  standard output: No space left on device\n";
  ProgramResult small = runShell("exec \"$0\" 255 >/dev/full");
  EXPECT_EQ(small.exitCode, 101);
  EXPECT_EQ(small.err, expected);
  // A host whose listing passes the listing store's limit goes through the
  // spill file; the full disk is still the output's.
  testsupport::TempDir big;
  ProgramResult made = testsupport::runProgram(
      {QUILLORY_MKHOST, "--generate", "--areas", "3", "--files", "3000", "--seed", "3", big.path}, {}, "");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ProgramResult spilled = runShell("exec \"$0\" 255 >/dev/full", {{"QUILLORY_DRIVES", "C=" + big.path}});
  EXPECT_EQ(spilled.exitCode, 101);
  EXPECT_EQ(spilled.err, expected);
  // --help and --version on a full disk are no version mismatch (exit 1):
  // said and ended the same way.
  for (const char* option : {"--help", "--version"}) {
    ProgramResult answer = runShell(std::string("exec \"$0\" ") + option + " >/dev/full");
    EXPECT_EQ(answer.exitCode, 101) << option;
    EXPECT_EQ(answer.err, expected) << option;
  }
}

TEST_F(CitizenTest, HaltSaysWhichHostFileFailedAndWhere) {
  std::filesystem::remove(h.hostFile("BBS/DATA/NODES.SL2"));
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 37);
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], "Could not open CONFIG.SL2!  Halting.");
  EXPECT_EQ(lines[1], "  NODES.SL2 could not be opened: " + h.hostFile("BBS/DATA/NODES.SL2") +
                          " (No such file or directory), nor " + h.hostFile("BBS/NODES.SL2") +
                          " (No such file or directory)");
  EXPECT_EQ(lines[2], "Error code = 37");

  // A colon typed for the "=": the entry is quoted with the form expected.
  r = h.run({"@OUT.TXT"}, {{"QUILLORY_DRIVES", "C:" + h.host.path}});
  EXPECT_EQ(r.exitCode, 37);
  EXPECT_EQ(r.err.rfind("Drive C: is not mapped (set QUILLORY_DRIVES)\n  QUILLORY_DRIVES entry \"C:" + h.host.path +
                            "\" is not of the form X=/dir\nCould not open CONFIG.SL2!  Halting.\n",
                        0),
            0u)
      << r.err;
}

// A drive mapped to a directory that does not exist is named at once, also
// when the mapping was written as a PATH-style list that makes one entry.
TEST_F(CitizenTest, ADriveMappedToNoDirectoryIsWarnedAbout) {
  const std::string warning = "Quillory: warning: QUILLORY_DRIVES entry ";
  const struct {
    std::string drives;
    std::string said;  // empty: no warning
  } cases[] = {
      {"C=" + h.host.path, ""},
      {"C=" + h.host.path + ";D=/no/such/cdrom", warning + "\"D=/no/such/cdrom\": the directory /no/such/cdrom does not exist\n"},
      {"C=" + h.host.path + ":D=/mnt",
       warning + "\"C=" + h.host.path + ":D=/mnt\": the directory " + h.host.path +
           ":D=/mnt does not exist (entries are separated by \";\", as in C=/srv/bbs;D=/mnt/cdrom)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drives);
    ProgramResult r = h.run({"@OUT.TXT"}, {{"QUILLORY_DRIVES", c.drives}});
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exitCode, 0);
    }
  }
}

// A QUILLORY_HOME that names no directory finds no file set or mask: said
// at once, not left for the sysop to guess from a bare listing.
TEST_F(CitizenTest, AProgramDirectoryThatIsNoDirectoryIsWarnedAbout) {
  testsupport::writeFile(h.work.path + "afile", "x");
  const std::string warning = "Quillory: warning: QUILLORY_HOME: ";
  const struct {
    std::string home;
    std::string said;  // empty: no warning
  } cases[] = {
      {h.home.path, ""},
      {h.work.path + "no/such/home", warning + h.work.path + "no/such/home does not exist: no file set or mask is read from it\n"},
      {h.work.path + "afile", warning + h.work.path + "afile is no directory: no file set or mask is read from it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    ProgramResult r = h.run({"@OUT.TXT"}, {{"QUILLORY_HOME", c.home}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.said);
    EXPECT_TRUE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
  }
  // Under --strict it is an error known before the listing.
  ProgramResult strict = h.run({"--strict", "@OUT2.TXT"}, {{"QUILLORY_HOME", h.work.path + "afile"}});
  EXPECT_EQ(strict.exitCode, 65);
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT2.TXT"));
}

// Every file below a folder and its bytes.
std::map<std::string, std::string> filesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().string().substr(dir.size())] = testsupport::readFile(e.path());
  }
  return files;
}

std::vector<std::string> namesIn(const std::string& dir) { return testsupport::namesStartingWith(dir, ""); }

// Started with standard input, output or error closed (a cron line, a
// daemon), the program never lets a file it opens take their numbers: the
// host's files keep every byte; a listing meant for a closed standard output
// is refused before anything is written, and messages for a closed
// standard error are lost, never written elsewhere.
TEST_F(CitizenTest, ClosedStandardDescriptorsNeverReachAFile) {
  ProgramResult plain = h.run({"255", "@REF.TXT"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::string reference = listing("REF.TXT");
  std::filesystem::remove(h.work.path + "REF.TXT");
  const std::map<std::string, std::string> host = filesBelow(h.host.path);
  const std::string closedOut = "Runtime error 101 writing standard output\n  standard output is closed\n";
  struct Case {
    const char* command;
    int exitCode;
    std::string err;                     // all of standard error
    std::vector<std::string> workFiles;  // the current directory afterwards
  };
  const Case cases[] = {
      {"\"$0\" 255 >&-", 101, closedOut, {}},
      {"\"$0\" 255 @- >&-", 101, closedOut, {}},
      {"\"$0\" 255 --format=json >&-", 101, closedOut, {}},
      {"\"$0\" 255 --zip=S.ZIP >&-", 101, closedOut, {}},
      {"\"$0\" 255 -N:NEW -W >&-", 101, closedOut, {}},
      {"\"$0\" --help >&-", 101, closedOut, {}},
      {"\"$0\" 255 <&- >&- 2>&-", 101, "", {}},
      {"\"$0\" 255 -v @X.TXT 2>&-", 0, "", {"X.TXT"}},
      {"\"$0\" 255 -v @X.TXT <&- >&- 2>&-", 0, "", {"X.TXT"}},
      {"\"$0\" 255 --strict /NOSUCH @X.TXT 2>&-", 65, "", {}},
      {"\"$0\" 255 -v @X.TXT <&-", 0, "", {"X.TXT"}},
  };
  for (const Case& c : cases) {
    ProgramResult r = runShell(c.command);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.command << ": " << r.err;
    if (c.err.empty()) {
      // Said on standard error when it is open: the -v summary line.
      if (std::string(c.command).find("2>&-") == std::string::npos) {
        EXPECT_NE(r.err.find("Quillory: listed "), std::string::npos) << c.command << ": " << r.err;
      } else {
        EXPECT_EQ(r.err, "") << c.command;
      }
    } else {
      EXPECT_EQ(r.err, c.err) << c.command;
    }
    EXPECT_EQ(r.out, "") << c.command << ": messages or a listing on standard output";
    if (filesBelow(h.host.path) != host) {
      ADD_FAILURE() << c.command << ": a host file was changed";
      for (const auto& [name, bytes] : host) testsupport::writeFile(h.host.path + name, bytes);
    }
    EXPECT_EQ(namesIn(h.work.path), c.workFiles) << c.command;
    EXPECT_EQ(namesIn(h.home.path), std::vector<std::string>{}) << c.command << ": the program directory was written";
    if (!c.workFiles.empty()) {
      EXPECT_EQ(listing("X.TXT"), reference) << c.command;
    }
    for (const std::string& name : namesIn(h.work.path)) std::filesystem::remove(h.work.path + name);
  }
  // Standard input closed does not keep the listing off standard output.
  ProgramResult r = runShell("\"$0\" 255 <&-");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, reference);
  EXPECT_TRUE(filesBelow(h.host.path) == host);
}

TEST_F(CitizenTest, NewOutputKeepsTheSpellingTypedAndAnExistingOneItsOwn) {
  ASSERT_EQ(h.run({"@allfiles.txt"}).exitCode, 0);
  EXPECT_TRUE(testsupport::fileExistsOnDisk(h.work.path + "allfiles.txt"));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "ALLFILES.TXT"));
  const std::string expected = listing("allfiles.txt");

  std::filesystem::remove(h.work.path + "allfiles.txt");
  std::filesystem::create_directory(h.work.path + "WWW");
  testsupport::writeFile(h.work.path + "WWW/AllFiles.Txt", "the old listing\r\n");
  ASSERT_EQ(h.run({"@www/allfiles.txt"}).exitCode, 0);
  EXPECT_EQ(listing("WWW/AllFiles.Txt"), expected);
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "WWW/allfiles.txt"));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "www"));
}

}  // namespace
