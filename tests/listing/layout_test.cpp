// The layout rules of one file's description lines, the wrap and the area
// cost text, on their own.
#include "listing/layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "hostdata/hostconfig.h"
#include "listing/pass.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "store/linestore.h"
#include "support/hostrun.h"
#include "support/runprog.h"
#include "support/tempdir.h"

namespace {

std::string wrapped(const std::string& text, int indent) {
  store::LineStore dest;
  listing::wrapText(text, dest, indent);
  return dest.bytes;
}

std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const std::string& x : l) s += x + "\r\n";
  return s;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

// A line reaches 77 columns at most while the indent leaves room: after 70 blanks "abc " fits, but
// "abc def " would take 78. A longer word is cut to leave a place for the hyphen, 70 + 6 + 1. An
// indent of 80 leaves no room, yet one character goes out per line, so the wrap comes to an end.
TEST(WrapText, BreaksAtTheLastBlankInReachAndHyphenatesLongWords) {
  struct Case {
    const char* what;
    std::string text;
    int indent;
    std::string expected;
  };
  // The end of the text does not count as a blank, so the b at indents 252 and 253 gets a hyphen;
  // those lines come to 254 and 255 characters.
  const Case cases[] = {
      {"each line keeps its blank", "abc def ghi ", 70, lines({blanks(70) + "abc ", blanks(70) + "def ", blanks(70) + "ghi "})},
      {"a word longer than the width", "abcdefghij ", 70, lines({blanks(70) + "abcdef-", blanks(70) + "ghij "})},
      {"the byte after the text is no blank", "abcdef", 70, lines({blanks(70) + "abcdef-"})},
      {"leading blanks go, one stays", "   ab ", 74, lines({blanks(74) + " ", blanks(74) + "ab "})},
      {"a word of the full width ends at the blank after it", std::string(76, 'x') + " y ", 0,
       lines({std::string(76, 'x') + " ", "y "})},
      {"one more and it is broken", std::string(77, 'x') + " ", 0, lines({std::string(76, 'x') + "-", "x "})},
      {"a damaged column still makes progress", "ab", 80, lines({blanks(80) + "a-", blanks(80) + "b-"})},
      {"a deep indent with a line ending at its blank", "a b", 252, lines({blanks(252) + "a ", blanks(252) + "b-"})},
      {"one blank deeper", "a b", 253, lines({blanks(253) + "a ", blanks(253) + "b-"})},
      {"nothing to wrap", "", 38, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrapped(c.text, c.indent), c.expected);
  }
}

// A zero decimal is left out (20 is 2:1) and so is a leading zero (5 is .5:1); a cost of 0 is no
// ratio but a word. The file count is padded to two columns, and a longer one is kept whole.
TEST(AreaFigures, CostText) {
  const std::pair<int16_t, const char*> cases[] = {
      {0, "Free!"}, {25, "2.5:1"}, {5, ".5:1"}, {20, "2:1"}, {1, ".1:1"}, {100, "10:1"}, {123, "12.3:1"},
      {-5, "-0.5:1"},  // a damaged header: only a leading "0" goes
  };
  for (const auto& [tenths, text] : cases) EXPECT_EQ(listing::costText(tenths), text) << tenths;
  EXPECT_EQ(listing::fileCountText(7), "7 ");
  EXPECT_EQ(listing::fileCountText(12345), "12345");
  EXPECT_EQ(listing::freeText(1234), "1234k");
}

// A marker line: FF F0 F0 FF, written here as its UTF-8 form.
const std::string kMarker = "\xC2\xA0\xE2\x89\xA1\xE2\x89\xA1\xC2\xA0";
// The same line in the CP437 bytes of the listing: the host is described in UTF-8, while the
// expected lines are compared with what comes out.
const std::string kMarkerCp437 = "\xFF\xF0\xF0\xFF";
const std::string kBar = "\xE2\x94\x82";  // a box-drawing bar, outside the wrap set
const std::string kBarCp437 = "\xB3";

// One area holds a file for each layout case. SetUp keeps the entries by file name, and
// descriptionOf lays one out through a Pass of its own, so no lines of an earlier call are in the
// store.
struct DescriptionLayoutTest : ::testing::Test {
  testsupport::HostRun h;
  std::map<std::string, hostdata::FileEntry> entries;

  void SetUp() override {
    // With the bar before them these make lines of 50 and 80 characters, on either side of the
    // limit of 78.
    const std::string wide(49, 'w');
    const std::string tooWide(79, 'w');
    h.build(
        "config nodes=1 version=200\n"
        "area DOCS access=0 title=\"Docs\"\n"
        "file MARKED.ZIP size=1k date=1993-01-02 desc=\"Marker\"\n"
        "  edf \"First line of text\"\n"
        "  edf \"  " + kMarker + " mark\"\n"
        "  edf \"second line\"\n"
        "file KEPT.ZIP size=1k date=1993-01-02 desc=\"Kept\"\n"
        "  edf \"" + kBar + " a " + kBar + "\"\n"
        "  edf \"  indented\"\n"
        "file WIDE.ZIP size=1k date=1993-01-02 desc=\"Wide\"\n"
        "  edf \"" + kBar + wide + "\"\n"
        "file TOOWIDE.ZIP size=1k date=1993-01-02 desc=\"Too wide\"\n"
        "  edf \"" + kBar + tooWide + "\"\n"
        "file LAST.ZIP size=1k date=1993-01-02 desc=\"Marker last\"\n"
        "  edf \"" + kBar + " kept\"\n"
        "  edf \"" + kMarker + "\"\n"
        "file EXTRA.ZIP size=1k date=1993-01-02 desc=\"Extra\" extra=\"  first extra\"\n");
    // The listing code runs in this process and not in a child, so the host's variables have to be
    // in its own environment.
    for (const auto& [name, value] : h.env()) ::setenv(name.c_str(), value.c_str(), 1);
    platform::setMessageCapture(true);
    settings::resetFileSetConfig();
    settings::live.descColumn = 39;
    hostdata::initHostConfig();
    hostdata::startHostData();
    hostdata::readAreas();
    hostdata::AreaDatabase db;
    ASSERT_TRUE(hostdata::openAreaDatabase(db, hostdata::areaList, "DOCS"));
    // The name order fills db.order.listed, which the loop below indexes, so it has to come first.
    hostdata::listNameOrder(db, hostdata::readNameTreeRoot(db));
    for (size_t i = 0; i < db.order.listed.size(); ++i) {
      hostdata::FileEntry e;
      hostdata::readListedEntry(db, i, e);
      entries[e.fileName] = e;
    }
  }
  void TearDown() override {
    platform::runStopHandlers();
    platform::setMessageCapture(false);
    for (const auto& [name, value] : h.env()) ::unsetenv(name.c_str());
  }

  // The lines under the file's own line.
  std::string descriptionOf(const std::string& file) {
    listing::Pass pass;
    EXPECT_TRUE(hostdata::openAreaDatabase(pass.database, hostdata::areaList, "DOCS"));
    // Looked up before the subscript below, which would add an empty entry for an unknown name.
    EXPECT_EQ(entries.count(file), 1u) << file;
    // Prepared as the walk hands it to the text form: with its description.
    const hostdata::FileEntry& e = entries[file];
    listing::PreparedFile prepared{e};
    // Record 0 means no extended description. Otherwise the pointer leads into the pass's own
    // buffer, so it is good only while that pass lives.
    if (e.edfRecord != 0 && hostdata::readExtendedDescription(pass.database, e.edfRecord, pass.buffers.description)) {
      prepared.description = &pass.buffers.description;
    }
    listing::buildFileLines(pass, prepared);
    const std::string& all = pass.stores.areaFilesStore.bytes;
    return all.substr(all.find("\r\n") + 2);
  }
};

// Blanks before the marker give way to a single one. The other two lines are joined before the
// wrap and fit on one line: 38 + 31 = 69 columns.
TEST_F(DescriptionLayoutTest, MarkerLinesGoOutFirstAndTheRestIsWrapped) {
  EXPECT_EQ(descriptionOf("MARKED.ZIP"),
            lines({" " + kMarkerCp437 + " mark", blanks(38) + "First line of text second line "}));
}

// The bar is what keeps the line breaks of these descriptions; without it the lines would be
// joined and wrapped as those of MARKED.ZIP are. The indent is the description column or 78 less
// the widest line, whichever is smaller, and not below 0.
TEST_F(DescriptionLayoutTest, KeptLayoutIsIndentedSoTheWidestLineEndsByColumn78) {
  struct Case {
    const char* file;
    std::string expected;
  };
  const Case cases[] = {
      // Widest 8 characters: at the description column.
      {"KEPT.ZIP", lines({blanks(39) + kBarCp437 + " a " + kBarCp437, blanks(39) + "  indented"})},
      // 50 characters: 78 - 50 blanks.
      {"WIDE.ZIP", lines({blanks(28) + kBarCp437 + std::string(49, 'w')})},
      // 78 or more: no blanks.
      {"TOOWIDE.ZIP", lines({kBarCp437 + std::string(79, 'w')})},
      // A marker line last: it goes out as marker lines do, the rest after it.
      {"LAST.ZIP", lines({" " + kMarkerCp437, blanks(39) + kBarCp437 + " kept"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(descriptionOf(c.file), c.expected);
  }
}

// EXTRA.ZIP has no extended description, yet the blank line follows its extra text too. The
// setting stays on for WIDE.ZIP, where it acts on a kept layout.
TEST_F(DescriptionLayoutTest, ExtraLinesAreWrappedAndABlankLineFollowsWhenAsked) {
  EXPECT_EQ(descriptionOf("EXTRA.ZIP"), lines({blanks(38) + "first extra "}));
  settings::live.blankLineAfterEdf = 1;
  EXPECT_EQ(descriptionOf("EXTRA.ZIP"), lines({blanks(38) + "first extra ", ""}));
  EXPECT_EQ(descriptionOf("WIDE.ZIP"), lines({blanks(28) + kBarCp437 + std::string(49, 'w'), ""}));
}

}  // namespace
