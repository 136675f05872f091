/*
 * Checks how a field code in a mask line gives way to its value, and how whole mask files become
 * area headers, list headers, footnotes and FILE_ID.DIZ. The placing of a value is tried on its
 * own first; the other tests go through a fixture that fills one area, its counters and the
 * settings with known figures, to which the expected texts can be traced. The masks are real files
 * in a scratch directory that serves as the program directory. Settings and services are global,
 * so the fixture resets both before it fills them in.
 */
#include "listing/masks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/layout.h"
#include "settings/settings.h"
#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "store/linestore.h"
#include "store/diskfiles.h"
#include "support/masks_tempdir.h"
#include "support/exit_code.h"

namespace {

using listing::placeField;
using settings::live;

std::string rep(size_t n, char c) { return std::string(n, c); }

// ---------------------------------------------------------------- placement

struct PlaceCase {
  const char* what;
  std::string line;
  size_t j;
  std::string value;
  std::string expected;
};

// A left value is written over the line from the percent sign on, padded to four columns, and what
// it covers is lost. A right value ends where the R stands: FILES with its code at 4 starts at 4 +
// 4 - 5 = 3. A centred one starts half its length before the percent sign. A start before the
// first column is moved to it. Values over 78 characters, or over 79 when centred, are inserted at
// their start instead and overwrite nothing, so the code stays in the line.
TEST(PlaceField, PlacementRules) {
  // An empty value leaves a left or right code standing but blanks a centred one.
  const PlaceCase cases[] = {
      // Left.
      {"left, long value keeps the bar's column", "%N      |", 0, "UPLOADS", "UPLOADS |"},
      {"left, one character padded to four", "%A  x", 0, "5", "5   x"},
      {"left, three characters at the line's end", "ab%A", 2, "255", "ab255 "},
      {"left, four characters", "[%N  ]", 1, "GAME", "[GAME]"},
      {"left, empty value leaves the code", "x%Dy", 1, "", "x%Dy"},
      {"left, 78 characters replace 78", "%Dxyz", 0, rep(78, 'a'), rep(78, 'a')},
      {"left, 79 characters are inserted", "%D!", 0, rep(79, 'a'), rep(79, 'a') + "%D!"},
      {"left, colon and another letter", "%N:X  ", 0, "AB", "AB    "},
      {"left, suffix letter without colon", "%NC  ", 0, "AB", "AB   "},
      // Right.
      {"right, value ends on the R", "    %N:R", 4, "FILES", "   FILES"},
      {"right, two characters padded on the left", "ab%C:Rcd", 2, "12", "ab  12cd"},
      {"right, four characters", "xx%N:R!", 2, "ABCD", "xxABCD!"},
      {"right, lower-case suffix", "    %n:r", 4, "FILES", "   FILES"},
      {"right, start before the first column", "%N:R|", 0, "UPLOADS", "UPLOADS"},
      {"right, start before the first column, text after", "%N:R|||||", 0, "UPLOADS", "UPLOADS||"},
      {"right, empty value leaves the code", "a%D:Rb", 1, "", "a%D:Rb"},
      {"right, 79 characters inserted to end on the R", rep(100, ' ') + "%D:R", 100, rep(79, 'b'),
       rep(25, ' ') + rep(79, 'b') + rep(75, ' ') + "%D:R"},
      {"right, 79 characters from the first column", "%D:R", 0, rep(79, 'b'), rep(79, 'b') + "%D:R"},
      // Centred.
      {"centred, empty value blanks the code", "ab  %D:C  cd", 4, "", "ab        cd"},
      {"centred, centre on the percent sign", "0123456789%D:C0123456789", 10, "ABCDEF",
       "0123456ABCDEF 0123456789"},
      {"centred, five characters", "....%N:C....", 4, "FILES", "..FILES ...."},
      {"centred, one character", "x%A:Cy", 1, "7", "x7   y"},
      {"centred, lower-case suffix", "....%N:c....", 4, "FILES", "..FILES ...."},
      {"centred, start before the first column", "%D:C|||||", 0, "ABCDEF", "ABCDEF ||"},
      {"centred, 79 characters replace 79", rep(50, ' ') + "%D:C" + rep(50, ' '), 50, rep(79, 'c'),
       rep(11, ' ') + rep(79, 'c') + rep(14, ' ')},
      {"centred, 80 characters are inserted", rep(50, ' ') + "%D:C", 50, rep(80, 'c'),
       rep(10, ' ') + rep(80, 'c') + rep(40, ' ') + "%D:C"},
      {"centred, 80 characters from the first column", "ab%D:C", 2, rep(80, 'c'), rep(80, 'c') + "ab%D:C"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line = c.line;
    placeField(line, c.j, c.value);
    EXPECT_EQ(line, c.expected);
  }
}

// The padded field ends where the four-character code ends, at column 24: a value of 7 starts at
// 20 - 3 = 17 and takes 7 columns, an empty one starts at 20 and takes 4. The line keeps its
// length because the value overwrites.
TEST(PlaceField, CentredWidthsForShortValues) {
  // Values of length 0..7 occupy 4, 4, 5, 5, 6, 6, 7 and 7 columns.
  const size_t widths[] = {4, 4, 5, 5, 6, 6, 7, 7};
  const std::string original = rep(20, 'x') + "%N:C" + rep(20, 'y');
  for (size_t length = 0; length < 8; ++length) {
    SCOPED_TRACE(length);
    std::string line = original;
    placeField(line, 20, rep(length, 'v'));
    const size_t start = 20 - length / 2;
    EXPECT_EQ(line.size(), original.size());
    EXPECT_EQ(line.substr(0, start), original.substr(0, start));
    EXPECT_EQ(line.substr(start, widths[length]), rep(length, 'v') + rep(widths[length] - length, ' '));
    EXPECT_EQ(line.substr(start + widths[length]), original.substr(start + widths[length]));
  }
}

// ---------------------------------------------------------------- fixture

class MaskTest : public ::testing::Test {
 protected:
  // The order counts: resetServices after the clock is set would undo it, and a fresh
  // FileSetConfig would undo the settings made below it.
  void SetUp() override {
    platform::resetServices();
    platform::services.localTime = masks_test::fixedClock;
    platform::setMessageCapture(true);
    settings::dirs.programDir = dir.path();
    // Differs from the fixed clock's 1:07:09 PM, so that %T shows which of the two times was
    // taken.
    pass.startTimeText = "9:00:00 AM";
    settings::live = settings::FileSetConfig{};
    settings::live.showStatus = settings::live.showSizes = settings::live.showDownloads = settings::live.showDates = 1;
    settings::live.underlineChar = '-';
    // Year, month, day and weekday, where 1 is Monday.
    hostdata::dates.today = {1993, 7, 5, 1};

    area.name = "UPLOADS";
    area.title = "New uploads";
    hostdata::AreaDbHeader& h = pass.database.header;
    h = hostdata::AreaDbHeader{};
    // More than the three files counted as listed below, so that %C, the database's count, and %W,
    // the listed files, can be told apart.
    h.fileCount = 7;
    h.accessLevel = 20;
    // Attribute numbers count letters from A as 1, so these three show as ACX.
    h.attributes.add(1);
    h.attributes.add(3);
    h.attributes.add(24);
    h.title = "New uploads";
    h.filePath = dir.path() + "files/";
    h.freeKilobytes = 1234;
    h.costTenths = 25;
    pass.counters.areaByteTotal = 1536;
    pass.counters.areaFileCount = 3;
  }
  void TearDown() override {
    platform::resetServices();
    platform::setMessageCapture(false);
    store::freeMaskStore(pass.stores);
  }

  std::string dirLine(std::string line) {
    listing::expandDirMaskLine(pass, line, area);
    return line;
  }
  std::string listLine(std::string line, bool headerTime = false) {
    listing::expandListMaskLine(pass, line, headerTime);
    return line;
  }
  std::string headerText() { return store::storeText(pass.stores.areaHeaderStore); }
  // Built by the listing code itself, so the header tests check whether and where the key goes and
  // not its wording.
  std::string columnKey() {
    store::LineStore key;
    listing::buildColumnKey(key);
    return store::storeText(key);
  }

  // Expands a mask into OUT.TXT and returns what was written there.
  std::string expandToOutput(listing::MaskRole role) {
    store::TextWriter out;
    EXPECT_EQ(store::createTextWrite(out, dir.path() + "OUT.TXT"), 0);
    listing::expandMaskFile(pass, role, out);
    EXPECT_EQ(store::closeTextWrite(out), 0);
    return dir.read("OUT.TXT");
  }

  masks_test::ScratchDir dir;
  hostdata::FileArea area;
  listing::Pass pass;
};

// ---------------------------------------------------------------- directory mask

TEST_F(MaskTest, DirectoryMaskFieldCodes) {
  // 1500 + 548 = 2048 bytes on disk give the 2.00k of %T, apart from the 1536 of the counters that
  // give %S its 1.50k.
  dir.write("files/A.ZIP", rep(1500, 'z'));
  dir.write("files/B.ZIP", rep(548, 'z'));
  struct Case {
    const char* line;
    std::string expected;
  };
  // A value covers text past its code: in "%n and %w" the seven letters of UPLOADS take the place
  // of "%n and ", and %w is then met right after them. The centred title in the last row would
  // start at 1 - 5, so it begins at column 0 and covers the bracket.
  const Case cases[] = {
      {"%A", "20  "},
      {"%B", "ACX "},
      {"%C", "7   "},
      {"%D", "New uploads"},
      {"%F", "1234k"},
      {"%N", "UPLOADS"},
      {"%S", "1.50k"},
      {"%T", "2.00k"},
      {"%V", "2.5:1"},
      {"%W", "3   "},
      {"%n and %w", "UPLOADS3   "},
      {"%q stays", "%q stays"},
      {"100%% stays", "100%% stays"},
      {"%", "%"},
      {"%N      |%W  |", "UPLOADS |3   |"},
      {"[%D:C            ]", "New uploads      ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dirLine(c.line), c.expected);
  }
}

TEST_F(MaskTest, DirectoryMaskFiguresOfOtherAreas) {
  hostdata::AreaDbHeader& h = pass.database.header;
  h.attributes = {};
  h.accessLevel = 255;
  h.costTenths = 0;
  h.fileCount = 12345;
  pass.counters.areaFileCount = 0;
  // Widened before multiplying, as 3 GiB does not fit a 32-bit int.
  pass.counters.areaByteTotal = int64_t(3) * 1024 * 1024 * 1024;
  area.title = "";
  EXPECT_EQ(dirLine("%B"), "None!");
  EXPECT_EQ(dirLine("%A"), "255 ");
  EXPECT_EQ(dirLine("%V"), "Free!");
  EXPECT_EQ(dirLine("%S"), "3.00g");
  // Files all filtered out: %W is 0 while %C keeps the database's count.
  EXPECT_EQ(dirLine("%W  |%C   |"), "0   |12345|");
  EXPECT_EQ(dirLine("%W  |%C  |"), "0   |12345");  // a longer value overwrites the bar
  EXPECT_EQ(dirLine("ab  %D:C  cd"), "ab        cd");
  EXPECT_EQ(dirLine("%T"), "0.00k");  // no file directory
}

// Values go into the line being scanned, so a code inside a title can be met in its turn, up to
// the length the line had at the start. For "%D" that is 2, and the %N of "50%N" stands at index
// 2, outside it; for "%D    " it is 6, and the %N is expanded.
TEST_F(MaskTest, ScanStopsAtTheLineOriginalLength) {
  area.title = "50%N";
  EXPECT_EQ(dirLine("%D"), "50%N");             // the code came in beyond the first two columns
  EXPECT_EQ(dirLine("%D    "), "50UPLOADS");     // within them it is a field
  area.title = rep(40, 'T');
  EXPECT_EQ(dirLine(rep(70, ' ') + "%D" + rep(6, ' ')), rep(70, ' ') + rep(8, 'T'));  // cut to 78
}

TEST_F(MaskTest, LoadDirMaskReadsAtMost50LinesOf78) {
  std::string mask;
  for (int i = 1; i <= 60; ++i) mask += "L" + std::to_string(i) + "\r\n";
  // One over-long line in front makes 61 lines, so the 50th one kept is L49 and not L50.
  mask = rep(100, 'w') + "\r\n" + mask;
  settings::live.dirMaskName.assign("ALL.MSK");
  dir.write("ALL.MSK", mask);
  listing::loadDirMask(pass);
  ASSERT_TRUE(pass.masks.dirMaskLoaded);
  EXPECT_EQ(pass.masks.dirMaskLineCount, 50);
  EXPECT_EQ(pass.masks.dirMaskLines[0], rep(78, 'w'));
  EXPECT_EQ(pass.masks.dirMaskLines[49], "L49");

  // A shorter file after a longer one: the slot after its last line holds 0x1A and the next is
  // empty, so neither shows a line of the first load.
  dir.write("ALL.MSK", "one\r\ntwo\r\n");
  listing::loadDirMask(pass);  // each pass reads it afresh
  ASSERT_TRUE(pass.masks.dirMaskLoaded);
  EXPECT_EQ(pass.masks.dirMaskLineCount, 2);
  EXPECT_EQ(pass.masks.dirMaskLines[1], "two");
  EXPECT_EQ(pass.masks.dirMaskLines[2], "\x1A");
  EXPECT_EQ(pass.masks.dirMaskLines[3], "");
}

TEST_F(MaskTest, DirMaskNotLoaded) {
  struct Case {
    const char* what;
    const char* name;
    bool readFails;
  };
  dir.write("ALL.MSK", "%N\r\n");
  for (const Case& c : {Case{"empty name", "", false}, Case{"missing file", "NONE.MSK", false},
                        Case{"read failure", "ALL.MSK", true}}) {
    SCOPED_TRACE(c.what);
    settings::live.dirMaskName.assign(c.name);
    platform::services.injectIoError = nullptr;
    if (c.readFails) {
      // Reads alone report error 5; for other operations 0 means no error, so the failure comes
      // after the file was found.
      platform::services.injectIoError = [](platform::IoOp op, const char*) {
        return op == platform::IoOp::Read ? 5 : 0;
      };
    }
    // Set beforehand, so that the check below fails if loadDirMask leaves the flag alone.
    pass.masks.dirMaskLoaded = true;
    listing::loadDirMask(pass);  // silent: the built-in header is used
    EXPECT_FALSE(pass.masks.dirMaskLoaded);
  }
  EXPECT_EQ(platform::takeCapturedMessages(), "");
}

TEST_F(MaskTest, MaskAreaHeader) {
  settings::live.dirMaskName.assign("AREA.MSK");
  // The line that begins with 0x1A is left out without ending the mask, while the empty line is
  // written. In the last line the four columns of %W cover "%W o", which leaves "3   f".
  dir.write("AREA.MSK", "%N      |\r\n\x1A not written\r\n\r\nFiles %W of %C\r\n");
  listing::loadDirMask(pass);
  ASSERT_TRUE(pass.masks.dirMaskLoaded);
  const std::string lines = "UPLOADS |\r\n\r\nFiles 3   f 7   \r\n";

  listing::buildMaskAreaHeader(pass, area);
  EXPECT_EQ(headerText(), lines + columnKey());
  // With an empty key the comparison above could not show that the key was added.
  EXPECT_NE(columnKey(), "");

  // No listed files: no column key.
  store::clearStore(pass.stores.areaHeaderStore);
  pass.counters.areaFileCount = 0;
  listing::buildMaskAreaHeader(pass, area);
  EXPECT_EQ(headerText(), "UPLOADS |\r\n\r\nFiles 0   f 7   \r\n");

  store::clearStore(pass.stores.areaHeaderStore);
  // This setting leaves out the mask's lines as well as the column key.
  settings::live.fileInfoOnly = 1;
  listing::buildMaskAreaHeader(pass, area);
  EXPECT_EQ(headerText(), "");
}

// The %N starts at column 74 and the line is cut at 78, so UPLOADS shows as UPLO. Fifty lines of
// 78 + 2 bytes are exactly 4000, and the column key is what goes past.
TEST_F(MaskTest, MaskAreaHeaderGrowsPast4000Bytes) {
  std::string mask;
  for (int i = 0; i < 50; ++i) mask += rep(74, 'h') + "%N\r\n";
  settings::live.dirMaskName.assign("BIG.MSK");
  dir.write("BIG.MSK", mask);
  listing::loadDirMask(pass);
  listing::buildMaskAreaHeader(pass, area);
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += rep(74, 'h') + "UPLO\r\n";
  EXPECT_EQ(headerText(), expected + columnKey());
}

// ---------------------------------------------------------------- list masks

TEST_F(MaskTest, ListMaskFieldCodes) {
  pass.counters.areasListed = 12;
  pass.counters.filesListed = 345;
  settings::live.newestDate.set({1993, 12, 31, 5});
  settings::live.oldestDate.set({1993, 1, 5, 2});
  struct Case {
    const char* line;
    uint8_t sortType;
    uint8_t dateFormat;
    bool header;
    std::string expected;
  };
  // %M is the oldest date and %X the newest. A doubled percent sign stays as it is and keeps the
  // letter after it from being a code, while a single one before a blank does not disturb the next
  // code. In the last row "345 " covers "%F i" and "12  " covers "%C a".
  const Case cases[] = {
      {"%A", 0, 0, false, store::totalDiskFree()},
      {"%S", 0, 0, false, store::totalDiskSize()},
      {"%B", 0, 0, false, "Alpha-Sort"},
      {"%B", 1, 0, false, "Date-Sort"},
      {"%B", 2, 0, false, "Alpha-Sort"},  // as the walk reads it: date order is 1 only
      {"%C", 0, 0, false, "12  "},
      {"%F", 0, 0, false, "345 "},
      {"%D", 0, 0, false, "Monday, July 5, 1993"},
      {"%D", 0, 1, false, "Monday, 5 July 1993"},
      {"%D", 0, 2, false, "Monday, 5 July 1993"},
      {"%M", 0, 0, false, "Tuesday, January 5, 1993"},
      {"%X", 0, 1, false, "Friday, 31 December 1993"},
      {"%T", 0, 0, true, "9:00:00 AM"},
      {"%T", 0, 0, false, "1:07:09 PM"},
      {"%t:R", 0, 0, false, "1:07:09 PM"},
      {"%q", 0, 0, false, "%q"},
      {"100%%F", 0, 0, false, "100%%F"},
      {"%%F", 0, 0, false, "%%F"},
      {"50% %F", 0, 0, false, "50% 345 "},
      {"Files listed: %F in %C areas.", 0, 0, false, "Files listed: 345 n 12  reas."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    settings::live.sortType = c.sortType;
    settings::live.dateFormat = c.dateFormat;
    EXPECT_EQ(listLine(c.line, c.header), c.expected);
  }
}

TEST_F(MaskTest, HeaderAndFootnoteMasksGoToTheOutput) {
  settings::live.headerMaskName.assign("LIST.HDR");
  settings::live.footnoteMaskName.assign("LIST.FTN");
  pass.counters.filesListed = 1234;
  dir.write("LIST.HDR", "Top %T\r\n");
  // The count 1234 takes the code and two of the four blanks after it. The mask has no line end,
  // yet the output ends in CR LF.
  dir.write("LIST.FTN", "Files: %F    at %T");
  EXPECT_EQ(expandToOutput(listing::MaskRole::Header), "Top 9:00:00 AM\r\n");
  EXPECT_EQ(expandToOutput(listing::MaskRole::Footnote), "Files: 1234  at 1:07:09 PM\r\n");
}

TEST_F(MaskTest, ListMaskLimits) {
  settings::live.footnoteMaskName.assign("LIST.FTN");
  struct Case {
    const char* what;
    std::string mask;
    std::string expected;
  };
  // The wide mask comes out as fifty lines of 255 + 2 bytes, 12,850 in all. In the last row of the
  // table 250 + 5 = 255 leaves room for just the Alpha of Alpha-Sort.
  std::string sixty, fifty, wide, wideOut;
  for (int i = 1; i <= 60; ++i) sixty += "F" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 50; ++i) fifty += "F" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 50; ++i) {
    wide += rep(300, 'a') + "\r\n";
    wideOut += rep(255, 'a') + "\r\n";
  }
  const Case cases[] = {
      {"empty file gives one empty line", "", "\r\n"},
      {"last line without line end", "a\r\nb", "a\r\nb\r\n"},
      {"more than 50 lines", sixty, fifty},
      {"lines over 255 cut, store past 4,000 bytes", wide, wideOut},
      {"expansion past 255 cut", rep(250, 'b') + "%B\r\n", rep(250, 'b') + "Alpha\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("LIST.FTN", c.mask);
    EXPECT_EQ(expandToOutput(listing::MaskRole::Footnote), c.expected);
  }
}

// A name runs to a blank, 0xFF or the line's end, and the one byte that ends it is dropped: at a
// line's end that is the CR, so the LF is left by itself. Included lines go out with CR LF
// whatever they had, n2 with no line end and m1 with a bare LF. A code after the dropped byte is
// still expanded: %F gives 0, padded to four columns.
TEST_F(MaskTest, FileInclusion) {
  settings::live.headerMaskName.assign("LIST.HDR");
  dir.write("NEWS.TXT", "n1\r\nn2");
  dir.write("sub/MORE.TXT", "m1\n");
  struct Case {
    const char* what;
    std::string mask;
    std::string expected;
  };
  const Case cases[] = {
      {"at a line's end only its LF follows", "Top\r\n%%NEWS.TXT\r\nEnd\r\n", "Top\r\nn1\r\nn2\r\n\nEnd\r\n"},
      {"inside a line the blank after the name goes", "see %%NEWS.TXT now\r\n", "see n1\r\nn2\r\nnow\r\n"},
      {"a missing file writes nothing", "a %%NOPE.TXT b\r\n", "a b\r\n"},
      {"name ended by 0xFF", "x%%NEWS.TXT\xFFy\r\n", "xn1\r\nn2\r\ny\r\n"},
      {"name with a directory", "%%sub/MORE.TXT\r\n", "m1\r\n\n"},
      {"empty name", "a%% b\r\n", "ab\r\n"},
      {"field codes next to the name are not expanded", "%%NEWS.TXT %F\r\n", "n1\r\nn2\r\n0   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("LIST.HDR", c.mask);
    EXPECT_EQ(expandToOutput(listing::MaskRole::Header), c.expected);
  }
}

TEST_F(MaskTest, DizMaskWritesFileIdDiz) {
  settings::live.headerMaskName.assign("LIST.HDR");
  settings::live.dizMaskName.assign("LIST.DIZ");
  dir.write("LIST.DIZ", "All files %D\r\n%%NEWS.TXT\r\n");
  dir.write("NEWS.TXT", "news\r\n");
  // Longer than the new text, so that a tail of it left behind would show.
  dir.write("FILE_ID.DIZ", "an older and longer FILE_ID.DIZ text\r\n");
  listing::makeDizFile(pass);
  EXPECT_TRUE(pass.masks.dizWritten);
  EXPECT_EQ(dir.read("FILE_ID.DIZ"), "All files Monday, July 5, 1993\r\nnews\r\n\n");
}

// The header's and the DIZ mask's files do not exist, and the footnote has no name at all. None of
// these ends the run, and an existing FILE_ID.DIZ is kept as it is.
TEST_F(MaskTest, MissingMasksWriteNothing) {
  settings::live.headerMaskName.assign("LIST.HDR");
  settings::live.dizMaskName.assign("LIST.DIZ");
  dir.write("FILE_ID.DIZ", "keep me\r\n");
  settings::live.footnoteMaskName.assign("");
  EXPECT_EQ(expandToOutput(listing::MaskRole::Header), "");
  EXPECT_EQ(expandToOutput(listing::MaskRole::Footnote), "");
  listing::makeDizFile(pass);
  EXPECT_FALSE(pass.masks.dizWritten);
  EXPECT_EQ(dir.read("FILE_ID.DIZ"), "keep me\r\n");
}

// A file set may name one file for two roles: each role writes it once,
// where that role's text goes, and a file that is also the list header
// mask shows the start time wherever it is expanded.
TEST_F(MaskTest, OneFileNamedForTwoRoles) {
  using listing::MaskRole;
  struct Case {
    const char* what;
    const char* header;
    const char* footnote;
    const char* diz;
    MaskRole role;
    const char* output;  // what the role appends to the listing
    const char* fileIdDiz;  // FILE_ID.DIZ afterwards
  };
  // The first four rows name a header mask, so %T gives the start time even where the file is
  // expanded as footnote or DIZ text. The last two name none and show the clock's time.
  const Case cases[] = {
      {"header that is the footnote, as header", "SAME.MSK", "SAME.MSK", "", MaskRole::Header, "at 9:00:00 AM\r\n", "old\r\n"},
      {"header that is the footnote, as footnote", "SAME.MSK", "SAME.MSK", "", MaskRole::Footnote, "at 9:00:00 AM\r\n", "old\r\n"},
      {"header that is the DIZ mask, as header", "SAME.MSK", "", "SAME.MSK", MaskRole::Header, "at 9:00:00 AM\r\n", "old\r\n"},
      {"header that is the DIZ mask, as DIZ", "SAME.MSK", "", "SAME.MSK", MaskRole::Diz, "", "at 9:00:00 AM\r\n"},
      {"footnote that is the DIZ mask, as footnote", "", "SAME.MSK", "SAME.MSK", MaskRole::Footnote, "at 1:07:09 PM\r\n", "old\r\n"},
      {"footnote that is the DIZ mask, as DIZ", "", "SAME.MSK", "SAME.MSK", MaskRole::Diz, "", "at 1:07:09 PM\r\n"},
  };
  dir.write("SAME.MSK", "at %T\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings::live.headerMaskName.assign(c.header);
    settings::live.footnoteMaskName.assign(c.footnote);
    settings::live.dizMaskName.assign(c.diz);
    dir.write("FILE_ID.DIZ", "old\r\n");
    if (c.role == MaskRole::Diz) {
      listing::makeDizFile(pass);
      // OUT.TXT was emptied at the end of the row before, so text found here would come from
      // makeDizFile.
      EXPECT_EQ(dir.read("OUT.TXT"), "") << "the DIZ mask reaches no listing";
    } else {
      EXPECT_EQ(expandToOutput(c.role), c.output);
    }
    EXPECT_EQ(dir.read("FILE_ID.DIZ"), c.fileIdDiz);
    dir.write("OUT.TXT", "");
  }
  // Both checks rest on the settings the last row left: footnote and DIZ mask are SAME.MSK, and
  // the header mask has no name.
  EXPECT_TRUE(listing::sameMaskFile(MaskRole::Footnote, MaskRole::Diz));
  EXPECT_FALSE(listing::sameMaskFile(MaskRole::Header, MaskRole::Diz)) << "no name is no file";
}

TEST_F(MaskTest, ListMaskFailuresEndTheRun) {
  settings::live.footnoteMaskName.assign("LIST.FTN");
  settings::live.dizMaskName.assign("LIST.DIZ");
  dir.write("LIST.FTN", "foot\r\n");
  dir.write("LIST.DIZ", "diz\r\n");
  dir.write("FILE_ID.DIZ", "the DIZ before\r\n");
  struct Case {
    const char* what;
    const char* mask;
    platform::IoOp op;
    const char* pathEnd;
  };
  for (const Case& c : {Case{"reading the mask", "LIST.FTN", platform::IoOp::Read, "LIST.FTN"},
                        Case{"creating FILE_ID.DIZ", "LIST.DIZ", platform::IoOp::Create, "FILE_ID.DIZ"},
                        Case{"writing FILE_ID.DIZ", "LIST.DIZ", platform::IoOp::Write, "FILE_ID.DIZ"}}) {
    SCOPED_TRACE(c.what);
    // Static, because the lambda below has no captures and can still reach it this way. A static
    // is initialised once, so the case is assigned separately in each round.
    static Case current;
    current = c;
    // FILE_ID.DIZ is written into a temporary beside it ("FILE_ID.DIZ.QTMP-...").
    platform::services.injectIoError = [](platform::IoOp op, const char* path) {
      // The start of the name matches the temporary, whose name goes on after FILE_ID.DIZ; the end
      // of the path matches a file under its own name.
      const std::string p = path, name = platform::namePart(p), end = current.pathEnd;
      bool match = name.compare(0, end.size(), end) == 0 || (p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0);
      return op == current.op && match ? 5 : 0;
    };
    store::TextWriter out;
    ASSERT_EQ(store::createTextWrite(out, dir.path() + "OUT.TXT"), 0);
    // The failure ends the run instead of returning to the caller, so the call is wrapped to get
    // its exit code, which is the injected 5.
    EXPECT_EQ(testsupport::exitCodeOf([&] {
                if (std::string(c.mask) == "LIST.DIZ") {
                  listing::makeDizFile(pass);
                } else {
                  listing::expandMaskFile(pass, listing::MaskRole::Footnote, out);
                }
              }),
              5);
    EXPECT_NE(platform::takeCapturedMessages().find("Runtime error 5"), std::string::npos);
    // Taken out before the output is closed and the directory is read, so that neither runs under
    // the injected error.
    platform::services.injectIoError = nullptr;
    store::closeTextWrite(out);
    // The mask store has to be released even when the run ends in the middle of an expansion.
    EXPECT_FALSE(pass.stores.maskStore.allocated);
    // The failed write leaves the DIZ before it whole and no temporary.
    if (std::string(c.pathEnd) == "FILE_ID.DIZ") {
      EXPECT_EQ(dir.read("FILE_ID.DIZ"), "the DIZ before\r\n");
      for (const platform::FoundFile& f : platform::findFiles(dir.path() + "*")) EXPECT_EQ(f.name.find(".QTMP-"), std::string::npos) << f.name;
    }
  }
}

}  // namespace
