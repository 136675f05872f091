// The set-up menu over a FILES.BBS tree, in a real terminal emulator: no
// host files at all, the menu in its own colours, a Run that lists the
// tree.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/runprog.h"
#include "support/tempdir.h"
#include "support/tmux_session.h"

using testsupport::shellQuote;
using testsupport::TmuxSession;

namespace {

const char kBoard[] =
    "config datechain=oldest\n"
    "area UPLOADS title=\"New uploads\"\n"
    "file PKZ204G.EXE size=200k date=93-02-01 dl=5 desc=\"PKZIP 2.04g\"\n"
    "  edf \"The archiver everybody uses, in its self-extracting form.\"\n"
    "area GAMES title=\"Games\"\n"
    "file CHESS.ZIP size=90k date=93-03-01 dl=2 desc=\"Chess\"\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TuiFilesBbs, TheMenuOverATreeUsesItsOwnColoursAndRunsOnTheTree) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  const std::string d = s.dir();
  for (const char* sub : {"home", "work"}) mkdir((d + sub).c_str(), 0755);
  testsupport::writeFile(d + "board.txt", kBoard);
  const testsupport::ProgramResult built =
      testsupport::runProgram({QUILLORY_MKHOST, "--quiet", "--files-bbs=headings", d + "board.txt", d + "tree"}, {}, "");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  // Nothing of a host in the environment: no VUZIZ, no drives.
  const std::string command = "cd " + shellQuote(d + "work") + " && env -u VUZIZ -u QUILLORY_DRIVES QUILLORY_HOME=" +
                              shellQuote(d + "home/") + " TERM=tmux-256color LC_ALL=C.UTF-8 " +
                              shellQuote(QUILLORY_BINARY) + " " + shellQuote("--files-bbs=" + d + "tree/AREAS.TXT") + " '?'";
  ASSERT_TRUE(s.start("sh -c " + shellQuote(command + "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  // The bar in the menu's own colours (black on light grey), not a host's.
  EXPECT_TRUE(has(s.capture(true), "\x1b[30m\x1b[47m Help ")) << s.capture(true);
  s.sendText("rr");
  ASSERT_TRUE(s.waitFor("Esc Enter Q: menu")) << s.capture();
  const std::string view = s.capture();
  EXPECT_TRUE(has(view, "PKZ204G.EXE")) << view;
  EXPECT_TRUE(has(view, "Games")) << view;
  s.sendKeys("Escape");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  s.sendText("q");
  s.sendText("q");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
}

}  // namespace
