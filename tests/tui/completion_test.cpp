// The bash completion as a sysop meets it: typed into a real interactive
// bash (readline, its own word breaks and special prefixes) in tmux, Tab
// pressed, and the line run. A function named quillory prints the words it
// was given, so the test reads exactly what the completion made of the line.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/runprog.h"
#include "support/tempdir.h"
#include "support/tmux_session.h"

using testsupport::shellQuote;
using testsupport::TmuxSession;

namespace {

TEST(TuiCompletion, TheSignBeforeAFileNameIsKept) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("bash --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  TmuxSession s;
  const std::string d = s.dir();
  for (const char* sub : {"work", "work/out", "work/out/www", "work/lists", "work/boards", "home"}) {
    mkdir((d + sub).c_str(), 0755);
  }
  testsupport::writeFile(d + "work/boards/AREAS.TXT", "");
  testsupport::writeFile(d + "work/lists/nightly.lst", "UPLOADS\n");
  testsupport::writeFile(d + "work/allfiles.txt", "");
  testsupport::writeFile(d + "home/WEEKLY.CFG", std::string(465, '\0'));
  ASSERT_TRUE(s.start("cd " + shellQuote(d + "work") + " && env PS1='$ ' QUILLORY_HOME=" + shellQuote(d + "home") +
                      " bash --norc --noprofile -i"));
  ASSERT_TRUE(s.waitFor("$")) << s.capture();
  s.sendText("source " + shellQuote(std::string(QUILLORY_SOURCE_DIR) + "/doc/quillory.bash") +
             "; quillory() { printf '[%s]\\n' \"$@\"; }; clear");
  s.sendKeys("Enter");
  ASSERT_TRUE(s.waitForGone("source")) << s.capture();

  const struct {
    const char* typed;
    const char* completed;
  } cases[] = {
      {"@out/ww", "@out/www/"},          {"@al", "@allfiles.txt"},
      {"/@lis", "/@lists/"},             {"-@lists/ni", "-@lists/nightly.lst"},
      {"@-", "@-"},                      {"-N:WE", "-N:WEEKLY"},
      {"--stri", "--strict"},            {"--verb", "--verbose"},
      {"--files-bbs=boards/AR", "--files-bbs=boards/AREAS.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s.sendText(std::string("quillory ") + c.typed);
    s.sendKeys("Tab");
    s.sendKeys("Enter");
    const std::string shown = std::string("[") + c.completed + "]";
    EXPECT_TRUE(s.waitFor(shown)) << s.capture();
    s.sendText("clear");
    s.sendKeys("Enter");
    ASSERT_TRUE(s.waitForGone(shown)) << s.capture();
  }
}

}  // namespace
