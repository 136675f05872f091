/*
 * Checks how a host's text description becomes options, areas and files, and that the mkhost
 * program builds a host on disk from such a text. The parser tests hand over a string and examine
 * one result object holding the host, the errors and the warnings; a text that only draws warnings
 * still counts as ok. Files hang below their area and edf lines below their file, in input order,
 * which is why the checks index them by position. Two tests call the code page 437 conversion
 * directly. The last one goes through the shell and judges by exit status and by the files left in
 * a temporary directory.
 */
#include "tools/hostdescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tools/cp437.h"
#include "tools_test_util.h"

using tools::parseHostDescription;

TEST(HostDescription, ReadsEveryDirective) {
  // The raw string literal passes backslashes through untouched, so the parser itself receives the
  // DOS path and the four characters \x0d.
  auto r = parseHostDescription(R"(# a host
config nodes=4 version=0x0C8 pause=1 datechain=oldest edf=plain edfchunk=17 freerecords=2 placeholders
colors normal=0x1f menutext=11
dospaths d:\HOST\BBS\   # trailing separator dropped
datadir SHARED
lowercase
area GAMES access=10 attrs=aX title="Games and Entertainment" free=-5 cost=25 dbdir=DB filedir=FILES\G filecount=9
file DOOMED.ZIP size=2k date=1993-12-10 dl=250 plus star desc="Doomed shareware v1.2" edfrecord=3 nofile
  edf "First"
  edfraw "raw\x0d"
  extra "one"
file B blocks=77 date=05-02-03 plus=2
)");
  // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
  // after a clean parse.
  ASSERT_TRUE(r.ok()) << r.errors[0];
  const auto& o = r.host.options;
  EXPECT_EQ(o.nodeCount, 4);
  // Numbers may be hexadecimal: 0x0C8 is 12 * 16 + 8 = 200.
  EXPECT_EQ(o.configVersion, 200);
  EXPECT_EQ(o.pauseMethod, 1);
  EXPECT_EQ(o.dateOrder, tools::DateOrder::OldestFirst);
  EXPECT_EQ(o.edfStyle, tools::EdfStyle::Plain);
  EXPECT_EQ(o.edfChunk, 17);
  EXPECT_EQ(o.freeRecords, 2);
  EXPECT_TRUE(o.placeholders);
  EXPECT_EQ(o.colours.normal, 0x1F);
  EXPECT_EQ(o.colours.menuText, 11);
  EXPECT_EQ(o.colours.value, 0x0F);  // untouched default
  EXPECT_EQ(o.pathStyle, tools::PathStyle::Dos);
  // One dospaths value feeds two fields: the drive letter, raised to upper case, and the directory
  // without its leading and trailing backslash.
  EXPECT_EQ(o.drive, 'D');
  EXPECT_EQ(o.homeDir, "HOST\\BBS");
  EXPECT_EQ(o.dataDir, "SHARED");
  EXPECT_TRUE(o.lowerCaseOnDisk);

  ASSERT_EQ(r.host.areas.size(), 1u);
  const auto& a = r.host.areas[0];
  EXPECT_EQ(a.name, "GAMES");
  EXPECT_EQ(a.accessLevel, 10);
  // A letter sets the bit of its place in the alphabet, in either case: a is bit 1 and X is bit
  // 24, so no letter sets bit 0.
  EXPECT_EQ(a.attributes, (1u << 1) | (1u << 24));
  EXPECT_EQ(a.title, "Games and Entertainment");
  EXPECT_EQ(a.freeKilobytes, -5);
  EXPECT_EQ(a.costTenths, 25);
  EXPECT_EQ(a.dbDir, "DB");
  EXPECT_EQ(a.fileDir, "FILES\\G");
  EXPECT_EQ(a.fileCountOverride, 9);

  ASSERT_EQ(a.files.size(), 2u);
  const auto& f = a.files[0];
  EXPECT_EQ(f.name, "DOOMED.ZIP");
  // The k suffix counts 1024 bytes, so 2k gives 2048.
  EXPECT_EQ(f.sizeBytes, 2048);
  EXPECT_EQ(f.fullYear, 1993);
  // The date array holds year, month and day, the year as two digits; fullYear keeps the century.
  EXPECT_EQ(f.date[0], 93);
  EXPECT_EQ(f.date[1], 12);
  EXPECT_EQ(f.date[2], 10);
  EXPECT_EQ(f.downloads, 250);
  // A bare plus means plus=1. The marks are indexed from 0, so plus=1 sets element 0 and plus=2,
  // on the second file, sets element 1.
  EXPECT_EQ(f.plusMarks[0], 1);
  EXPECT_EQ(f.starMark, 1);
  EXPECT_EQ(f.description, "Doomed shareware v1.2");
  EXPECT_EQ(f.edfRecordOverride, 3);
  // nofile on the file line wins over the placeholders setting of the config line.
  EXPECT_FALSE(f.placeholder);
  ASSERT_EQ(f.edf.size(), 2u);
  EXPECT_FALSE(f.edf[0].raw);
  EXPECT_EQ(f.edf[0].text, "First");
  EXPECT_TRUE(f.edf[1].raw);
  EXPECT_EQ(f.edf[1].text, "raw\r");
  EXPECT_EQ(f.extraLines, std::vector<std::string>{"one"});

  const auto& b = a.files[1];
  EXPECT_EQ(b.sizeBlocks, 77);
  // A two-digit date is read year first, and 05 is taken as 2005, not 1905.
  EXPECT_EQ(b.fullYear, 2005);
  EXPECT_EQ(b.date[0], 5);
  EXPECT_EQ(b.plusMarks[1], 1);
}

TEST(HostDescription, DefaultsToLinuxPathsAtTheTop) {
  auto r = parseHostDescription("area A\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.host.options.pathStyle, tools::PathStyle::Linux);
  EXPECT_EQ(r.host.options.homeDir, "");
}

TEST(HostDescription, TextIsStoredInCodePage437) {
  // Two layers of escapes: the compiler turns \\xDA into four characters that the parser decodes
  // to one byte, while \xE2\x94\x80 is already the UTF-8 form of a box line, stored as 0xC4. A
  // backslash that starts no escape, as in C:\BBS, is kept.
  auto r = parseHostDescription(
      "area A title=\"Caf\xC3\xA9\"\nfile F desc=\"\\xDA\xE2\x94\x80\\\"q\\\\ C:\\BBS\"\n  edf \"\xE2\x94\x82 box \xE2\x94\x82\"\n"
      "  edf \"raw \xB3 byte\"\n");
  ASSERT_TRUE(r.ok()) << r.errors[0];
  EXPECT_EQ(r.host.areas[0].title, "Caf\x82");
  EXPECT_EQ(r.host.areas[0].files[0].description, "\xDA\xC4\"q\\ C:\\BBS");
  EXPECT_EQ(r.host.areas[0].files[0].edf[0].text, "\xB3 box \xB3");
  EXPECT_EQ(r.host.areas[0].files[0].edf[1].text, "raw \xB3 byte");  // not UTF-8: kept
}

TEST(HostDescription, Cp437TableRoundTrips) {
  // Holding for all 256 bytes, this also proves that no two bytes share a code point, since the
  // way back could return only one of them.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(tools::unicodeToCp437(tools::cp437ToUnicode(static_cast<uint8_t>(b))), b);
  EXPECT_EQ(tools::unicodeToCp437(U'\u20AC'), -1);  // no euro sign in CP437
}

TEST(HostDescription, Utf8TextIsStoredAsCp437AndOtherBytesStay) {
  struct {
    std::string utf8, cp437;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4"},
      {"\x82\xC4", "\x82\xC4"},                  // CP437 already
      {"\xED\xA0\x80", "\xED\xA0\x80"},          // a surrogate is no character
      {"\xE0\x80\xAF", "\xE0\x80\xAF"},          // nor is an overlong form
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // the euro sign has no CP437 byte
      {"\xC3", "\xC3"},                          // cut short
  };
  // Input that cannot be converted comes back byte for byte, with no replacement character and no
  // error.
  for (const auto& c : cases) EXPECT_EQ(tools::utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(HostDescription, ReportsErrorsWithLineNumbers) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"frobnicate\n", "line 1: unknown directive \"frobnicate\""},
      {"\nfile X\n", "line 2: file before any area"},
      {"area A\nedf \"x\"\n", "line 2: edf before any file"},
      {"area A access=70000\n", "line 1: access=70000 is outside 0..65535"},
      {"area A access=ten\n", "line 1: access needs a number"},
      {"area A attrs=AZ\n", "attribute letters are A..X"},
      {"area A bogus=1\n", "unknown area setting \"bogus\""},
      {"area A\nfile F date=1993/12/10\n", "line 2: date=1993/12/10 is no date"},
      {"area A\nfile F size=lots\n", "size=lots is no size"},
      {"area A\nfile F desc=\"open\n", "missing closing quote"},
      {"area A\nfile F extra=a extra=b extra=c\n", "at most two extra lines"},
      {"config datechain=sideways\n", "datechain is newest, oldest or input"},
      {"config edfchunk=251\n", "edfchunk=251 is outside 1..250"},
      {"dospaths BBS\n", "drive letter"},
      {"colors purple=1\n", "unknown colour \"purple\""},
      {"area A\nfile F plus=4\n", "plus=4 is outside 1..3"},
      {"datadir\n", "datadir needs one directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parseHostDescription(c.text);
    // Must be fatal: without an error, errors[0] below would read past the end of an empty list.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
  }
}

TEST(HostDescription, WarnsAboutCutTextsAndOddDates) {
  auto r = parseHostDescription("area TOOLONGNAME\nfile F desc=\"" + std::string(45, 'd') +
                                "\" date=1993-02-30\nfile VERYLONGNAME.ZIP\n");
  ASSERT_TRUE(r.ok());
  const auto& a = r.host.areas[0];
  EXPECT_EQ(a.name, "TOOLONGN");
  EXPECT_EQ(a.files[0].description, std::string(40, 'd'));
  EXPECT_EQ(a.files[0].date[2], 30);  // written as given
  EXPECT_EQ(a.files[1].name, "VERYLONGNAME");
  // One warning for each oddity: the area name cut to 8 characters, the description cut from 45 to
  // 40, the 30th of February, and the file name cut to 12, which costs it its extension.
  ASSERT_EQ(r.warnings.size(), 4u);
  EXPECT_NE(r.warnings[1].find("line 2"), std::string::npos);
  EXPECT_NE(r.warnings[2].find("no calendar date"), std::string::npos);
}

TEST(HostDescription, MissingFileIsOneError) {
  auto r = tools::readHostDescription("/nonexistent/host.txt");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("cannot read"), std::string::npos);
}

TEST(MkhostCommand, BuildsTheDemoHostAndRejectsBadInput) {
  toolstest::TempDir dir;
  std::string cmd = std::string(QUILLORY_MKHOST) + " --quiet " + QUILLORY_SOURCE_DIR + "/demo/sample-host.txt " +
                    dir.str() + "/host";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.path / "host" / "BBS" / "CONFIG.SL2"), 6858u);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "host" / "BBS" / "DATA" / "FILEDIR.SL2"));

  // Options in any order: --quiet before or after --generate, among the
  // generator's own.
  for (const char* options : {"--quiet --generate --areas 2 --files 3", "--generate --quiet --areas 2 --files 3",
                              "--areas 2 --generate --files 3 --quiet"}) {
    const std::string out = dir.str() + "/gen";
    // Each round starts without the directory, so a host left by the previous option order cannot
    // satisfy the size check.
    std::filesystem::remove_all(out);
    const std::string gen = std::string(QUILLORY_MKHOST) + " " + options + " " + out;
    EXPECT_EQ(std::system(gen.c_str()), 0) << options;
    EXPECT_EQ(std::filesystem::file_size(dir.path / "gen" / "BBS" / "CONFIG.SL2"), 6858u) << options;
  }

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before mkhost reads it.
  std::ofstream(dir.path / "bad.txt") << "area A\nfile F size=huge\n";
  std::string bad = std::string(QUILLORY_MKHOST) + " " + dir.str() + "/bad.txt " + dir.str() + "/bad 2>/dev/null";
  int status = std::system(bad.c_str());
  // std::system returns a wait status, not the exit code, so it is unpacked first; a program
  // killed by a signal fails the check too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "bad" / "CONFIG.SL2"));
}
