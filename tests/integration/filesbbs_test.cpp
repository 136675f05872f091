// A tree of FILES.BBS directories as the run's source: it lists, byte for
// byte and in every form, what a host with the same areas and files lists;
// and it needs none of the host's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/hostrun.h"
#include "support/runprog.h"
#include "support/tempdir.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr const char* kWhen = "1994-04-02 12:00:00";

// Files in name order and date chains oldest first: what a FILES.BBS
// tree's orders are. `indented`: lines of extended description that begin
// with blanks, and an empty one (a layout without marks has neither).
std::string description(bool indented) {
  std::string d = R"(config datechain=oldest
area GAMES title="Games and Entertainment"
file ALPHA.ZIP size=10k date=1993-01-01 dl=12 desc="Alpha, a Café game"
  edf "first line of alpha"
  edf "┌──┐ a box line"
file BETA.ZIP size=20k date=1993-02-01 desc="beta"
file DOOM.ZIP size=2345678 date=1993-12-10 dl=250 desc="Doom shareware v1.2"
  edf "The classic first-person shooter that kept a whole generation of players up all night long, and more"
  edf "Second line"
file KEEN.ZIP size=1k date=1993-12-10 desc="Commander Keen"
file README.TXT size=300 date=1991-01-05 desc="Read me first"
area UTILS title="Utilities and tools"
file PKZIP.EXE size=40k date=1993-04-01 dl=3 desc="zip"
)";
  if (indented) {
    d += R"(file SPACED.TXT size=1 date=1994-01-01 desc="spaced"
  edf "   an indented line"
  edf ""
  edf "after an empty line"
)";
  }
  return d;
}

// The host (as HostRun builds it) and the tree of the same description
// in `layout`, each with its own program and work directories.
struct HostAndTree {
  HostRun host;
  HostRun tree;  // only its home and work are used: its host folder stays empty
  TempDir treeDir;
  std::string areasFile;

  HostAndTree(const std::string& layout, bool indented) : HostAndTree(layout, description(indented)) {}
  HostAndTree(const std::string& layout, const std::string& d) {
    host.build(d);
    const std::string file = treeDir.path + "description.txt";
    writeFile(file, d);
    // The files' dates are noon of the day in local time: the runs' zone.
    const ProgramResult r = testsupport::runProgram(
        {QUILLORY_MKHOST, "--quiet", "--files-bbs=" + layout, file, treeDir.path + "tree"}, {{"TZ", "UTC"}}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    areasFile = treeDir.path + "tree/AREAS.TXT";
  }

  ProgramResult runTree(std::vector<std::string> params) const {
    params.push_back("--files-bbs=" + areasFile);
    // The stopped clock leaves the files' own times alone.
    return tree.runAt(kWhen, params, {{"NO_FAKE_STAT", "1"}});
  }
};

// The output of one run on each side, compared byte for byte; `output`
// is a file or directory in the work folder (its files compared).
void expectSameOutput(const HostAndTree& s, const std::vector<std::string>& params, const std::string& output) {
  std::string what;
  for (const std::string& p : params) what += p + " ";
  SCOPED_TRACE(what);
  const ProgramResult h = s.host.runAt(kWhen, params);
  const ProgramResult t = s.runTree(params);
  ASSERT_EQ(h.exitCode, 0) << h.err;
  ASSERT_EQ(t.exitCode, 0) << t.err;
  EXPECT_EQ(t.err, h.err);
  if (output.back() != '/') {
    const std::string a = readFile(s.host.work.path + output);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == readFile(s.tree.work.path + output)) << output << " differs";
    return;
  }
  const std::vector<std::string> pages = testsupport::namesStartingWith(s.host.work.path + output, "");
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(testsupport::namesStartingWith(s.tree.work.path + output, ""), pages);
  for (const std::string& page : pages) {
    EXPECT_TRUE(readFile(s.host.work.path + output + page) == readFile(s.tree.work.path + output + page))
        << page << " differs";
  }
}

struct Layout {
  const char* words;
  bool indented;
};
const Layout kLayouts[] = {
    {"plain", true},
    {"counters,lf", true},
    {"listers", true},
    {"plus", true},
    {"blank", false},
    {"headings", true},
    {"lowercase", true},
    {"utf8", true},
    {"noend,lf", true},
    {"counters,listers,plus,headings,lowercase,utf8,lf,noend", true},
};

TEST(FilesBbsTree, EveryLayoutListsAsItsHostInEveryForm) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.words);
    HostAndTree s(layout.words, layout.indented);
    expectSameOutput(s, {"255", "@OUT.TXT"}, "OUT.TXT");
    expectSameOutput(s, {"255", "/R", "@OUT.TXT"}, "OUT.TXT");
    expectSameOutput(s, {"255", "-1", "@OUT.TXT"}, "OUT.TXT");
    expectSameOutput(s, {"255", "-W:30", "@OUT.TXT"}, "OUT.TXT");
    expectSameOutput(s, {"255", "--format=html", "@OUT.HTM"}, "OUT.HTM");
    expectSameOutput(s, {"255", "--format=json", "@OUT.JSN"}, "OUT.JSN");
    expectSameOutput(s, {"255", "--format=atom", "@OUT.XML"}, "OUT.XML");
    expectSameOutput(s, {"255", "--format=html", "@site/"}, "site/");
    expectSameOutput(s, {"255", "--zip", "@OUT.TXT"}, "OUT.ZIP");
  }
}

TEST(FilesBbsTree, EveryFormUnderTheTogglesAndLimiters) {
  HostAndTree s("counters,listers,plus,headings,lowercase,utf8,lf,noend", true);
  const std::vector<std::vector<std::string>> variants = {
      {"/R"}, {"-1"}, {"-W:30"}, {"/R", "-1", "-W:30"}, {"-R:-1993-02-01", "-R:+1993-12-31"}, {"/UTILS"}, {"-GAMES"},
      {"--charset=utf-8"}};
  for (const std::vector<std::string>& v : variants) {
    auto with = [&](std::vector<std::string> p) {
      p.insert(p.begin() + 1, v.begin(), v.end());
      return p;
    };
    expectSameOutput(s, with({"255", "@OUT.TXT"}), "OUT.TXT");
    expectSameOutput(s, with({"255", "--format=html", "@OUT.HTM"}), "OUT.HTM");
    expectSameOutput(s, with({"255", "--format=json", "@OUT.JSN"}), "OUT.JSN");
    expectSameOutput(s, with({"255", "--format=atom", "@OUT.XML"}), "OUT.XML");
    expectSameOutput(s, with({"255", "--zip", "@OUT.TXT"}), "OUT.ZIP");
    if (v != std::vector<std::string>{"/UTILS"} && v != std::vector<std::string>{"-GAMES"}) {
      expectSameOutput(s, with({"255", "--format=html", "@site/"}), "site/");
    }
  }
}

// An area large enough that helper threads read it ahead of the walk (the
// tree's texts then read on their threads), with descriptions of many
// lines among its files: the same as the host, and as the walk alone.
TEST(FilesBbsTree, LargeAreaReadAheadListsAsItsHost) {
  std::string d = "config datechain=oldest\narea BIG title=\"A large area\"\n";
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.ZIP", i);
    d += std::string("file ") + name + " size=" + std::to_string(1000 + i * 37) + " date=19" +
         std::to_string(80 + i % 14) + "-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28) +
         " dl=" + std::to_string(i % 7) + " desc=\"file number " + std::to_string(i) + "\"\n";
    const int lines = i % 3 == 0 ? 3 : i == 700 ? 300 : 0;
    for (int l = 0; l < lines; ++l) d += "  edf \"line " + std::to_string(l) + " of file " + std::to_string(i) + "\"\n";
  }
  HostAndTree s("plain", d);
  for (const char* form : {"--format=text", "--format=json", "--format=html"}) {
    expectSameOutput(s, {"255", form, "@OUT.TXT"}, "OUT.TXT");
    expectSameOutput(s, {"255", "/R", form, "@OUT.TXT"}, "OUT.TXT");
  }
  const std::string ahead = readFile(s.tree.work.path + "OUT.TXT");
  const ProgramResult alone = s.runTree({"255", "/R", "--format=html", "--threads=0", "@OUT.TXT"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_TRUE(readFile(s.tree.work.path + "OUT.TXT") == ahead);
}

// No CONFIG.SL2, NODES.SL2 or VUZIZ: the tree is all a run needs, named by
// the option or by QUILLORY_FILES_BBS; a tree that is not there stops the
// run as a missing CONFIG.SL2 does.
TEST(FilesBbsTree, NeedsNoHostFiles) {
  HostAndTree s("plain", true);
  const std::string treeDir = s.treeDir.path + "tree";
  TempDir home;
  TempDir work;
  const testsupport::EnvList bare = {{"QUILLORY_HOME", home.path}};
  const ProgramResult byOption =
      testsupport::runProgram({QUILLORY_BINARY, "255", "-1", "--files-bbs=" + s.areasFile, "@-"}, bare, work.path);
  EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
  EXPECT_NE(byOption.out.find("Games and Entertainment"), std::string::npos);
  EXPECT_NE(byOption.out.find("PKZIP.EXE"), std::string::npos);
  testsupport::EnvList withVariable = bare;
  withVariable.emplace_back("QUILLORY_FILES_BBS", s.areasFile);
  const ProgramResult byVariable = testsupport::runProgram({QUILLORY_BINARY, "255", "-1", "@-"}, withVariable, work.path);
  EXPECT_EQ(byVariable.exitCode, 0) << byVariable.err;
  EXPECT_EQ(byVariable.out, byOption.out);
  // The directory of directories: each area titled by its directory.
  const ProgramResult byDirectory =
      testsupport::runProgram({QUILLORY_BINARY, "255", "-1", "--files-bbs=" + treeDir, "@-"}, bare, work.path);
  EXPECT_EQ(byDirectory.exitCode, 0) << byDirectory.err;
  EXPECT_EQ(byDirectory.out.find("Games and Entertainment"), std::string::npos);
  EXPECT_NE(byDirectory.out.find("PKZIP.EXE"), std::string::npos);

  const ProgramResult missing =
      testsupport::runProgram({QUILLORY_BINARY, "255", "--files-bbs=" + treeDir + "/none", "@-"}, bare, work.path);
  EXPECT_EQ(missing.exitCode, 37);
  EXPECT_NE(missing.err.find("Could not read the FILES.BBS tree " + treeDir + "/none!  Halting."), std::string::npos)
      << missing.err;
  // A catalogue given where the tree or its areas file belongs is named as
  // what it is, instead of each of its words becoming an area.
  const std::string catalogue = treeDir + "/UTILS/FILES.BBS";
  ASSERT_TRUE(testsupport::fileExistsOnDisk(catalogue));
  const ProgramResult oneCatalogue =
      testsupport::runProgram({QUILLORY_BINARY, "255", "--files-bbs=" + catalogue, "@-"}, bare, work.path);
  EXPECT_EQ(oneCatalogue.exitCode, 37);
  EXPECT_EQ(oneCatalogue.out, "");
  EXPECT_NE(oneCatalogue.err.find("  " + catalogue + ": a FILES.BBS catalogue, not an areas file"), std::string::npos)
      << oneCatalogue.err;
  EXPECT_EQ(oneCatalogue.err.find("skipped"), std::string::npos) << oneCatalogue.err;
  const ProgramResult empty = testsupport::runProgram({QUILLORY_BINARY, "255", "--files-bbs=", "@-"}, bare, work.path);
  EXPECT_EQ(empty.exitCode, 64);
  EXPECT_NE(empty.err.find("--files-bbs needs the path of a directory or an areas file"), std::string::npos) << empty.err;
}

// The default include list of a tree is the MAIN.DIR beside its areas,
// never the host's that VUZIZ names.
TEST(FilesBbsTree, ItsOwnMainDirIsTheDefaultIncludeList) {
  HostAndTree s("plain", true);
  writeFile(s.host.host.path + "BBS/MAIN.DIR", "GAMES\n");
  ProgramResult r = s.runTree({"255", "-1", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string listed = readFile(s.tree.work.path + "OUT.TXT");
  EXPECT_NE(listed.find("PKZIP.EXE"), std::string::npos);
  EXPECT_NE(listed.find("ALPHA.ZIP"), std::string::npos);
  writeFile(s.treeDir.path + "tree/MAIN.DIR", "UTILS\n");
  r = s.runTree({"255", "-1", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  listed = readFile(s.tree.work.path + "OUT.TXT");
  EXPECT_NE(listed.find("PKZIP.EXE"), std::string::npos);
  EXPECT_EQ(listed.find("ALPHA.ZIP"), std::string::npos);
}

// --verbose counts, for each FILES.BBS, the lines that name no file there
// (headings, offline entries) and the files it does not name.
TEST(FilesBbsTree, VerboseCountsHeadingsOfflineAndUnnamedFiles) {
  HostAndTree s("headings", true);
  writeFile(s.treeDir.path + "tree/UTILS/NEW.ZIP", "not yet catalogued");
  const ProgramResult r = s.runTree({"255", "--verbose", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // GAMES: its heading, two part headings and two offline entries; UTILS:
  // its heading, one part heading and one offline entry.
  EXPECT_NE(r.err.find("GAMES/FILES.BBS: 5 lines name no file there, 0 files of its directory are not named"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("UTILS/FILES.BBS: 3 lines name no file there, 1 file of its directory is not named"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Quillory: listed 2 areas, 7 files"), std::string::npos) << r.err;
}

// An area of the areas file whose directory is not there, or holds no
// FILES.BBS, is left out with a warning that names what is missing (a
// tree's area has no database), and the others are listed.
TEST(FilesBbsTree, AnAreaWhoseDirectoryOrCatalogueIsMissingIsSkippedByItsPath) {
  HostAndTree s("plain", true);
  const std::string tree = s.treeDir.path + "tree/";
  ASSERT_EQ(::mkdir((tree + "BARE").c_str(), 0755), 0);
  writeFile(s.areasFile, readFile(s.areasFile) + "GHOST ghost\nBARE BARE\n");
  const ProgramResult r = s.runTree({"255", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Quillory: warning: area GHOST skipped: " + tree + "ghost/ could not be opened ("),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Quillory: warning: area BARE skipped: " + tree + "BARE/FILES.BBS could not be opened ("),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("database"), std::string::npos) << r.err;
  EXPECT_NE(readFile(s.tree.work.path + "OUT.TXT").find("PKZIP.EXE"), std::string::npos);
}

}  // namespace
