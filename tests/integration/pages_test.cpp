// What a visitor of the HTML pages sees beyond the listing's text: the
// board's name (--title) on the one page, the site's pages and the feed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;
using testsupport::readFile;

// One area with one file is enough: a site made from it has an index and, for GAMES, the page
// games.html.
const char kHost[] = R"(config nodes=1
area GAMES title="Games"
file DOOM.ZIP size=40k date=93-12-10 desc="doom"
)";

// The runs get this fixed time, so the dated title expected below, Saturday, April 2, 1994, can be
// written out in full.
const char kWhen[] = "1994-04-02 12:00:00";

// The runs share one host and mostly the same OUT, so what a run wrote has to be read before the
// next one replaces it.
TEST(BoardTitle, NamesThePagesTheSiteAndTheFeedEscaped) {
  HostRun h;
  h.build(kHost);
  // Holds the characters that markup must escape (<, >, & and the double quote) and a three-byte
  // UTF-8 character that has to come through unchanged.
  const std::string title = "Harbour <Lights> & \"Friends\" \xE2\x9C\x93";
  const std::string html = "Harbour &lt;Lights&gt; &amp; &quot;Friends&quot; \xE2\x9C\x93";
  for (const char* form : {"--format=html", "--format=atom"}) {
    // With --strict a warning becomes a failing exit code, so 0 also shows that both forms accept
    // --title without complaint.
    ProgramResult r = h.runAt(kWhen, {form, "--title=" + title, "--strict", "@OUT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = readFile(h.work.path + "OUT");
    EXPECT_NE(out.find("<title>" + html + "</title>"), std::string::npos) << form << out.substr(0, 400);
  }
  // OUT still holds the feed here, as atom was the last form in the loop.
  EXPECT_NE(readFile(h.work.path + "OUT").find("<title>Harbour &lt;Lights&gt; &amp; &quot;Friends&quot;"),
            std::string::npos);
  ASSERT_EQ(h.runAt(kWhen, {"--format=html", "--title=" + title, "@OUT"}).exitCode, 0);
  EXPECT_NE(readFile(h.work.path + "OUT").find("<h1>" + html + "</h1>"), std::string::npos);
  // The trailing slash makes the output a directory of pages instead of one file.
  ASSERT_EQ(h.runAt(kWhen, {"--format=html", "--title=" + title, "@site/"}).exitCode, 0);
  const std::string index = readFile(h.work.path + "site/index.html");
  EXPECT_NE(index.find("<title>" + html + "</title>"), std::string::npos) << index;
  EXPECT_NE(index.find("<h1>" + html + "</h1>"), std::string::npos);
  const std::string games = readFile(h.work.path + "site/games.html");
  // An area's page puts the area before the board's name in its title, while its heading is the
  // board's name alone.
  EXPECT_NE(games.find("<title>GAMES - " + html + "</title>"), std::string::npos) << games.substr(0, 400);
  EXPECT_NE(games.find("<h1>" + html + "</h1>"), std::string::npos);
  // Without it, the dated title and no heading, as before.
  ASSERT_EQ(h.runAt(kWhen, {"--format=html", "@OUT"}).exitCode, 0);
  const std::string plain = readFile(h.work.path + "OUT");
  EXPECT_NE(plain.find("<title>File listing, Saturday, April 2, 1994</title>"), std::string::npos);
  EXPECT_EQ(plain.find("<h1>"), std::string::npos);
  // Saved in no file set: a set saved with it gives the dated title again.
  ASSERT_EQ(h.runAt(kWhen, {"-N:WEB", "-W", "--format=html", "--title=Board of the saved set", "@OUT"}).exitCode, 0);
  // The set must really have been saved, or the title's absence from it would prove nothing.
  ASSERT_TRUE(testsupport::fileExistsOnDisk(h.home.path + "WEB.CFG"));
  EXPECT_EQ(readFile(h.home.path + "WEB.CFG").find("Board of the saved set"), std::string::npos);
  ASSERT_EQ(h.runAt(kWhen, {"-N:WEB", "--format=html", "@OUT"}).exitCode, 0);
  EXPECT_NE(readFile(h.work.path + "OUT").find("<title>File listing, Saturday, April 2, 1994</title>"), std::string::npos);
}

TEST(BoardTitle, UnusableValuesAreUsageErrorsAndOtherFormsWarn) {
  HostRun h;
  h.build(kHost);
  // In turn: an empty title, a control character, bytes that can never occur in UTF-8, and a line
  // break.
  for (const std::string& bad : {std::string("--title="), std::string("--title=a\tb"), std::string("--title=\xFF\xFE"),
                                 std::string("--title=line\nbreak")}) {
    SCOPED_TRACE(bad);
    ProgramResult r = h.runAt(kWhen, {"--format=html", bad, "@OUT"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find("--title needs a text in UTF-8"), std::string::npos) << r.err;
    // No run in this test succeeds before this check, so an OUT found here would come from a
    // refused run.
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT"));
  }
  // No --format is given, so the run falls back to text, where the title has no use; --strict
  // turns that warning into 65, distinct from the usage error's 64.
  ProgramResult r = h.runAt(kWhen, {"--title=Board", "--strict", "@OUT"});
  EXPECT_EQ(r.exitCode, 65) << r.err;
  EXPECT_NE(r.err.find("does nothing with --format=text"), std::string::npos) << r.err;
}

}  // namespace
