// FILES.BBS directories as areas: the lines a FILES.BBS holds, and what an
// area read through the area database API lists of them.
#include "hostdata/filesbbs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "hostdata/areadb.h"
#include "hostdata/filesbbsareas.h"
#include "platform/messages.h"
#include "platform/tempfiles.h"
#include "platform/ziparchive.h"
#include "support/tempdir.h"

namespace {

using hostdata::FilesBbsLineKind;
using testsupport::TempDir;
using testsupport::writeFile;

// The name ends at the first blank or tab. After it a bracketed number is the download counter,
// and a size followed by a full date is dropped; the two may come in either order. In "123 03-12"
// the date has no year, so both stay in the description. A heading such as "--- Games ---" parses
// as an entry named "---" and drops out later, when no such file is found.
TEST(FilesBbsLines, EntryLinesGiveNameCounterAndDescription) {
  struct Case {
    const char* line;
    const char* name;
    int32_t downloads;
    const char* description;
  } cases[] = {
      {"DOOM.ZIP  The shooter", "DOOM.ZIP", 0, "The shooter"},
      {"DOOM.ZIP\tThe shooter  \r", "DOOM.ZIP", 0, "The shooter"},
      {"DOOM.ZIP [12] The shooter", "DOOM.ZIP", 12, "The shooter"},
      {"DOOM.ZIP [ 7 ] The shooter", "DOOM.ZIP", 7, "The shooter"},
      {"DOOM.ZIP  123,456  03-12-94  The shooter", "DOOM.ZIP", 0, "The shooter"},
      {"DOOM.ZIP  123456  03/12/94  The shooter", "DOOM.ZIP", 0, "The shooter"},
      {"DOOM.ZIP  123456  03/12/1994  The shooter", "DOOM.ZIP", 0, "The shooter"},
      {"DOOM.ZIP  123,456  03-12-94  [3]  The shooter", "DOOM.ZIP", 3, "The shooter"},
      {"DOOM.ZIP [3] 123,456  03-12-94 The shooter", "DOOM.ZIP", 3, "The shooter"},
      // What only looks like them stays in the description.
      {"DOOM.ZIP 1994 edition", "DOOM.ZIP", 0, "1994 edition"},
      {"DOOM.ZIP 123 03-12 The shooter", "DOOM.ZIP", 0, "123 03-12 The shooter"},
      {"DOOM.ZIP [beta] The shooter", "DOOM.ZIP", 0, "[beta] The shooter"},
      {"DOOM.ZIP", "DOOM.ZIP", 0, ""},
      {"--- Games ---", "---", 0, "Games ---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hostdata::kindOfFilesBbsLine(c.line), FilesBbsLineKind::Entry);
    const hostdata::FilesBbsEntryLine e = hostdata::parseFilesBbsEntryLine(c.line);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.downloads, c.downloads);
    EXPECT_EQ(e.description, c.description);
  }
}

// A line that begins with a blank or tab continues the entry above. Unmarked text loses its
// leading blanks; after a | or + mark just one blank is dropped, so three blanks behind the |
// leave two as indentation. Blanks alone, or a lone carriage return, make the line Blank.
TEST(FilesBbsLines, ContinuationsAndBlankLines) {
  struct Case {
    const char* line;
    FilesBbsLineKind kind;
    const char* text;
  } cases[] = {
      {"   plain text", FilesBbsLineKind::Continuation, "plain text"},
      {"\tplain text", FilesBbsLineKind::Continuation, "plain text"},
      {"                               | marked", FilesBbsLineKind::Continuation, "marked"},
      {"  |   kept indentation", FilesBbsLineKind::Continuation, "  kept indentation"},
      {"  +plus without blank", FilesBbsLineKind::Continuation, "plus without blank"},
      {"  + plus", FilesBbsLineKind::Continuation, "plus"},
      {"  |", FilesBbsLineKind::Continuation, ""},
      {"", FilesBbsLineKind::Blank, ""},
      {"\r", FilesBbsLineKind::Blank, ""},
      {"   \t ", FilesBbsLineKind::Blank, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hostdata::kindOfFilesBbsLine(c.line), c.kind);
    if (c.kind == FilesBbsLineKind::Continuation) {
      EXPECT_EQ(hostdata::continuationText(c.line), c.text);
    }
  }
}

// The blank may stand right behind the fortieth character: "The classic first-person shooter from
// id" is exactly 40 long and is kept whole. Where the first 40 hold no blank the word itself is
// split, leaving ABCDEF. The blank at the cut belongs to neither part, and the rest may be longer
// than 40.
TEST(FilesBbsLines, FirstLineIsCutAtTheLastBlankWithinForty) {
  struct Case {
    const char* text;
    const char* description;
    const char* rest;
  } cases[] = {
      {"short", "short", ""},
      {"exactly forty characters long, this one", "exactly forty characters long, this one", ""},
      {"The classic first-person shooter from id that everyone played", "The classic first-person shooter from id",
       "that everyone played"},
      {"0123456789012345678901234567890123456789ABCDEF", "0123456789012345678901234567890123456789", "ABCDEF"},
      {"word 01234567890123456789012345678901234567890", "word", "01234567890123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Views own no text: what they point into has to outlive them, as the literals in the table
    // do.
    std::string_view d, r;
    hostdata::splitFirstDescriptionLine(c.text, d, r);
    EXPECT_EQ(d, c.description);
    EXPECT_EQ(r, c.rest);
  }
}

// The file's modification time: noon (local time) of that day.
void setDay(const std::string& path, int year, int month, int day) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0. The -1 in tm_isdst below lets mktime()
  // work out whether summer time applies, so noon stays noon.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  // A failed ASSERT leaves this helper, not the calling test, which goes on with the file's time
  // unchanged.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file of `bytes` bytes, modified on that day.
void makeFile(const std::string& path, size_t bytes, int year, int month, int day) {
  // Writing sets the modification time to now, so the day has to be set afterwards.
  writeFile(path, std::string(bytes, 'x'));
  setDay(path, year, month, day);
}

int32_t blocksOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Adding 127 before the division rounds up, so a started block of 128 bytes counts whole. The
  // tests use this for archives, whose length they do not fix.
  return static_cast<int32_t>((st.st_size + 127) / 128);
}

// A ZIP archive at `path` holding `member` with `text`.
void makeZip(const std::string& path, const std::string& member, const std::string& text, const std::string& scratch) {
  // The archive writer takes its member from a file on disk. The callers keep that file outside
  // the area's directory, where it would count as one that FILES.BBS does not name.
  writeFile(scratch, text);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string failure;
  ASSERT_EQ(platform::writeZipArchive(fd, {{member, scratch}}, platform::LocalDateTime{}, failure), 0) << failure;
  ::close(fd);
}

struct Listed {
  std::string name;
  int32_t sizeBlocks;
  std::string date;  // YY-MM-DD
  int32_t downloads;
  std::string description;
  std::vector<std::string> extended;
};

std::string dateOf(const uint8_t d[3]) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", d[0], d[1], d[2]);
  return text;
}

// What the area's walk would list, in name order (or date order).
std::vector<Listed> listArea(const std::string& dir, bool byDate, bool* opened = nullptr) {
  std::vector<hostdata::FileArea> areas(1);
  areas[0].name = "AREA";
  areas[0].title = "Area";
  areas[0].dbPath = dir;
  // The kind makes the open read the directory's FILES.BBS instead of a database file.
  areas[0].kind = hostdata::AreaKind::FilesBbs;
  hostdata::AreaDatabase db;
  const bool ok = hostdata::openAreaDatabase(db, areas, "AREA");
  // A failed open and an empty area both return an empty vector; this flag tells them apart.
  if (opened) *opened = ok;
  std::vector<Listed> out;
  if (!ok) return out;
  // One of the two walks has to run before entries are read: it fills db.order.listed, whose
  // positions readListedEntry() takes.
  if (byDate) {
    hostdata::listDateOrder(db, hostdata::readDateChainFirst(db));
  } else {
    hostdata::listNameOrder(db, hostdata::readNameTreeRoot(db));
  }
  // The header's count and the walk have to agree, so a record that the walk loses or lists twice
  // fails here.
  EXPECT_EQ(db.order.listed.size(), static_cast<size_t>(db.header.fileCount));
  hostdata::DescriptionLines lines;
  for (size_t i = 0; i < db.order.listed.size(); ++i) {
    hostdata::FileEntry e;
    hostdata::readListedEntry(db, i, e);
    Listed l{e.fileName, e.sizeBlocks, dateOf(e.fileDate), e.downloads, e.description, {}};
    // The same buffer serves each entry in turn, so its text is copied out at once. A false return
    // is accepted only with edfRecord 0, that is, for an entry without extended text.
    if (hostdata::readExtendedDescription(db, e.edfRecord, lines)) {
      for (size_t k = 0; k < lines.count(); ++k) l.extended.emplace_back(lines.line(k));
    } else {
      EXPECT_EQ(e.edfRecord, 0) << e.fileName;
    }
    out.push_back(l);
  }
  return out;
}

void expectListed(const std::vector<Listed>& got, const std::vector<Listed>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].sizeBlocks, want[i].sizeBlocks);
    EXPECT_EQ(got[i].date, want[i].date);
    EXPECT_EQ(got[i].downloads, want[i].downloads);
    EXPECT_EQ(got[i].description, want[i].description);
    EXPECT_EQ(got[i].extended, want[i].extended);
  }
}

struct MessagesCaught {
  // Older captured text is thrown away, so take() gives what was said since construction. The
  // destructor ends the capture even when a failed ASSERT leaves the test early.
  MessagesCaught() {
    platform::setMessageCapture(true);
    platform::takeCapturedMessages();
  }
  ~MessagesCaught() { platform::setMessageCapture(false); }
  std::string take() { return platform::takeCapturedMessages(); }
};

// Three files, and a FILES.BBS in each layout that names them with the
// same texts: each lists the same.
TEST(FilesBbsArea, EveryLayoutListsTheSame) {
  // A blank line ends an entry, so the stray line joins no file, and the text under OLD.ZIP goes
  // with that missing file. Of two entries for ALPHA.ZIP the first one counts. The end mark and
  // the byte-order mark need string literals of their own, because a hex escape takes in the hex
  // digits that follow: "\x1aDELTA" would swallow the D and E.
  struct Layout {
    const char* what;
    std::string text;
  } layouts[] = {
      {"plain, CR LF",
       "ALPHA.ZIP  Alpha's description\r\n  first line\r\n  second line\r\nBETA.TXT  Beta\r\nGAMMA.EXE Gamma\r\n"},
      {"plain, LF", "ALPHA.ZIP  Alpha's description\n  first line\n  second line\nBETA.TXT  Beta\nGAMMA.EXE Gamma\n"},
      {"last line without an end",
       "ALPHA.ZIP  Alpha's description\n  first line\n  second line\nBETA.TXT  Beta\nGAMMA.EXE Gamma"},
      {"counters of 0", "ALPHA.ZIP [0] Alpha's description\n | first line\n | second line\nBETA.TXT [0] Beta\nGAMMA.EXE [00] Gamma\n"},
      {"listers' size and date",
       "ALPHA.ZIP     1,000  01-02-93  Alpha's description\n"
       "                               | first line\n"
       "                               | second line\n"
       "BETA.TXT        200  01/02/93  Beta\n"
       "GAMMA.EXE        10  12-31-99  Gamma\n"},
      {"+ marks and tabs", "ALPHA.ZIP\tAlpha's description\n\t+ first line\n\t+second line\nBETA.TXT\tBeta\nGAMMA.EXE\tGamma\n"},
      {"headings, offline files and blank lines",
       "=== Uploads ===\n\n--- Archives ---\nALPHA.ZIP  Alpha's description\n  first line\n  second line\n\n  stray line\n"
       "OLD.ZIP  gone offline\n  its own text\nBETA.TXT  Beta\n\nGAMMA.EXE Gamma\n"},
      {"names in small letters and in a different order",
       "gamma.exe Gamma\nbeta.txt  Beta\nalpha.zip  Alpha's description\n  first line\n  second line\n"},
      {"two entries of one file, a DOS end mark",
       "ALPHA.ZIP  Alpha's description\n  first line\n  second line\nBETA.TXT  Beta\nALPHA.ZIP  again\nGAMMA.EXE Gamma\n"
       "\x1a"
       "DELTA.ZIP after the end\n"},
      {"a byte-order mark (UTF-8 without other characters)",
       "\xEF\xBB\xBF"
       "ALPHA.ZIP  Alpha's description\n  first line\n  second line\nBETA.TXT  Beta\nGAMMA.EXE Gamma\n"},
  };
  // Sizes and dates come from the files, not from the text: 1000 bytes are 8 blocks, 200 are 2, 10
  // are 1. Names are listed in capitals whatever their case on disk or in FILES.BBS.
  const std::vector<Listed> want = {
      {"ALPHA.ZIP", 8, "93-01-02", 0, "Alpha's description", {"first line", "second line"}},
      {"BETA.TXT", 2, "93-01-02", 0, "Beta", {}},
      {"GAMMA.EXE", 1, "99-12-31", 0, "Gamma", {}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempDir dir;
    makeFile(dir.path + "ALPHA.ZIP", 1000, 1993, 1, 2);
    makeFile(dir.path + "beta.txt", 200, 1993, 1, 2);
    makeFile(dir.path + "Gamma.exe", 10, 1999, 12, 31);
    writeFile(dir.path + "FILES.BBS", layout.text);
    expectListed(listArea(dir.path, false), want);
  }
}

TEST(FilesBbsArea, TextsCountersOrderAndArchives) {
  TempDir dir;
  TempDir scratch;
  // NEW.ZIP and OLD.ZIP lie on either side of a block limit (129 bytes are 2 blocks, 128 are 1).
  // OLD.ZIP and SAME.TXT share a day, so their names decide the date order. UNNAMED.DAT is left
  // out of FILES.BBS below.
  makeFile(dir.path + "NEW.ZIP", 129, 1996, 5, 1);
  makeFile(dir.path + "OLD.ZIP", 128, 1990, 7, 4);
  makeFile(dir.path + "SAME.TXT", 0, 1990, 7, 4);
  makeFile(dir.path + "AVERYLONGFILENAME.TXT", 1, 1995, 1, 1);
  makeFile(dir.path + "UNNAMED.DAT", 1, 1995, 1, 1);
  // An entry without text takes its description from the archive: the first line of file_id.diz or
  // DESC.SDI, with further lines as extended text. The member is found in small letters too, and
  // the closing \x1a adds no line.
  makeZip(dir.path + "DIZ.ZIP", "file_id.diz", "Described by its DIZ\r\nsecond DIZ line\r\n\x1a", scratch.path + "a");
  makeZip(dir.path + "SDI.ZIP", "DESC.SDI", "Described by DESC.SDI\n", scratch.path + "b");
  makeZip(dir.path + "NODIZ.ZIP", "README.TXT", "no description here\n", scratch.path + "c");
  // The first four bytes look like an archive's, but nothing behind them can be read: the file is
  // still listed, without a description and with a warning.
  writeFile(dir.path + "BROKEN.ZIP", "PK\x03\x04 this is no archive");
  setDay(dir.path + "DIZ.ZIP", 1994, 2, 2);
  setDay(dir.path + "SDI.ZIP", 1994, 2, 3);
  setDay(dir.path + "NODIZ.ZIP", 1994, 2, 4);
  setDay(dir.path + "BROKEN.ZIP", 1994, 2, 5);
  // NEW.ZIP's text is cut after 38 characters, at the last blank that fits, and the rest goes in
  // front of the marked line. OLD.ZIP has just a line below, which stays extended text and does
  // not move up into the empty description.
  writeFile(dir.path + "FILES.BBS",
            "NEW.ZIP [123] A description that is much longer than forty characters in all\n"
            "  | and a marked line\n"
            "OLD.ZIP [7]\n"
            "  | only lines below\n"
            "SAME.TXT Caf\xC3\xA9 \xE2\x94\x80 UTF-8\n"
            "AVERYLONGFILENAME.TXT long name\n"
            "DIZ.ZIP\n"
            "SDI.ZIP\n"
            "NODIZ.ZIP\n"
            "BROKEN.ZIP\n"
            "GONE.ZIP offline\n"
            "--- heading ---\n");
  MessagesCaught messages;
  // A global switch for the count message checked below. It is turned off right after the listing
  // so that later ones do not say it.
  hostdata::sayFilesBbsCounts = true;
  const std::vector<Listed> byName = listArea(dir.path, false);
  hostdata::sayFilesBbsCounts = false;
  const std::string said = messages.take();
  // In SAME.TXT the two-byte accented e becomes 0x82 and the three-byte line character 0xC4, one
  // code page 437 byte each.
  expectListed(byName, {
                           {"AVERYLONGFIL", 1, "95-01-01", 0, "long name", {}},
                           {"BROKEN.ZIP", blocksOf(dir.path + "BROKEN.ZIP"), "94-02-05", 0, "", {}},
                           {"DIZ.ZIP", blocksOf(dir.path + "DIZ.ZIP"), "94-02-02", 0, "Described by its DIZ", {"second DIZ line"}},
                           {"NEW.ZIP", 2, "96-05-01", 123, "A description that is much longer than",
                            {"forty characters in all", "and a marked line"}},
                           {"NODIZ.ZIP", blocksOf(dir.path + "NODIZ.ZIP"), "94-02-04", 0, "", {}},
                           {"OLD.ZIP", 1, "90-07-04", 7, "", {"only lines below"}},
                           {"SAME.TXT", 0, "90-07-04", 0, "Caf\x82 \xC4 UTF-8", {}},
                           {"SDI.ZIP", blocksOf(dir.path + "SDI.ZIP"), "94-02-03", 0, "Described by DESC.SDI", {}},
                       });
  EXPECT_NE(said.find("area AREA: 1 file name is longer than 12 characters and listed cut to 12 (the first: "
                      "AVERYLONGFILENAME.TXT)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("area AREA: BROKEN.ZIP is listed without a description: its archive could not be read"),
            std::string::npos)
      << said;
  // The two lines are GONE.ZIP and the heading; the one file is UNNAMED.DAT, so FILES.BBS does not
  // count itself.
  EXPECT_NE(said.find("FILES.BBS: 2 lines name no file there, 1 file of its directory is not named"), std::string::npos)
      << said;
  // Oldest first; on one day the names decide.
  std::vector<std::string> names;
  for (const Listed& l : listArea(dir.path, true)) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"OLD.ZIP", "SAME.TXT", "DIZ.ZIP", "SDI.ZIP", "NODIZ.ZIP", "BROKEN.ZIP",
                                             "AVERYLONGFIL", "NEW.ZIP"}));
}

// A UTF-8 FILES.BBS is decoded as a mask is: a character code page 437
// lacks becomes "?", and one warning names the first line that holds one.
TEST(FilesBbsArea, Utf8CharactersWithoutACp437FormAreSaidOnce) {
  TempDir dir;
  makeFile(dir.path + "ONE.TXT", 1, 1994, 1, 1);
  makeFile(dir.path + "TWO.TXT", 1, 1994, 1, 1);
  writeFile(dir.path + "FILES.BBS",
            "ONE.TXT Caf\xC3\xA9\n"
            "TWO.TXT smile \xF0\x9F\x98\x80 here\n"
            "  | and \xF0\x9F\x98\x80 again\n");
  MessagesCaught messages;
  // A character without a form gives one "?", not one for each of its four UTF-8 bytes.
  expectListed(listArea(dir.path, false), {
                                              {"ONE.TXT", 1, "94-01-01", 0, "Caf\x82", {}},
                                              {"TWO.TXT", 1, "94-01-01", 0, "smile ? here", {"and ? again"}},
                                          });
  const std::string said = messages.take();
  EXPECT_NE(said.find("FILES.BBS line 2: characters with no code page 437 form are written as \"?\""),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("line 3"), std::string::npos) << said;
}

TEST(FilesBbsArea, ExtendedLinesStopAtFourHundredOf255) {
  TempDir dir;
  makeFile(dir.path + "MANY.TXT", 1, 1994, 1, 1);
  std::string text = "MANY.TXT lines\n";
  for (int i = 0; i < 450; ++i) text += "  | " + std::string(300, static_cast<char>('a' + i % 26)) + "\n";
  writeFile(dir.path + "FILES.BBS", text);
  const std::vector<Listed> got = listArea(dir.path, false);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].extended.size(), 400u);
  EXPECT_EQ(got[0].extended[0], std::string(255, 'a'));
  EXPECT_EQ(got[0].extended[399], std::string(255, static_cast<char>('a' + 399 % 26)));
}

TEST(FilesBbsArea, AreaWithoutFilesBbsIsNotOpened) {
  TempDir dir;
  makeFile(dir.path + "ONE.TXT", 1, 1994, 1, 1);
  bool opened = true;
  listArea(dir.path, false, &opened);
  EXPECT_FALSE(opened);
  listArea(dir.path + "missing/", false, &opened);
  EXPECT_FALSE(opened);
}

TEST(FilesBbsAreas, DirectoriesOfATree) {
  TempDir tree;
  // Empty gets no FILES.BBS and so is no area; games gets its file in small letters, which is
  // found as well.
  for (const char* d : {"Downloads1", "Downloads2", "games", "Empty", "A directory with a long name of many words"}) {
    ::mkdir((tree.path + d).c_str(), 0755);
    if (std::string(d) != "Empty") writeFile(tree.path + d + "/" + (d[0] == 'g' ? "files.bbs" : "FILES.BBS"), "");
  }
  writeFile(tree.path + "FILES.BBS", "");  // a file is no area
  MessagesCaught messages;
  std::vector<hostdata::FileArea> areas;
  std::string failure;
  ASSERT_TRUE(hostdata::readFilesBbsAreas(tree.path, areas, failure)) << failure;
  std::vector<std::string> got;
  for (const hostdata::FileArea& a : areas) {
    got.push_back(a.name + "|" + a.title + "|" + a.dbPath.substr(tree.path.size()));
    EXPECT_EQ(a.kind, hostdata::AreaKind::FilesBbs);
  }
  // Area names are the first 8 characters in capitals, and titles stop at 40. Downloads1 and
  // Downloads2 would both be DOWNLOAD, so they get numbered forms. The list is sorted by name, not
  // by creation.
  EXPECT_EQ(got, (std::vector<std::string>{"A DIRECT|A directory with a long name of many wor|A directory with a long name of many words/",
                                           "DOWNLO~1|Downloads1|Downloads1/", "DOWNLO~2|Downloads2|Downloads2/",
                                           "GAMES|games|games/"}));
  const std::string said = messages.take();
  EXPECT_NE(said.find("share area names and are listed by their short forms: Downloads1 as DOWNLO~1, Downloads2 as DOWNLO~2"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("warning", said.find("warning") + 1), std::string::npos) << "one warning: " << said;
}

TEST(FilesBbsAreas, AreasFile) {
  TempDir tree;
  ::mkdir((tree.path + "cd rom").c_str(), 0755);
  ::mkdir((tree.path + "up").c_str(), 0755);
  writeFile(tree.path + "AREAS.TXT",
            "# the board's areas\n"
            "; another comment\n"
            "\n"
            "uploads up New  uploads of the week  \n"
            "CDROM \"cd rom\"\n"
            "TOOLONGNAME /abs/dir Absolute\n"
            "LONELY\n");
  MessagesCaught messages;
  std::vector<hostdata::FileArea> areas;
  std::string failure;
  ASSERT_TRUE(hostdata::readFilesBbsAreas(tree.path + "AREAS.TXT", areas, failure)) << failure;
  std::vector<std::string> got;
  for (const hostdata::FileArea& a : areas) got.push_back(a.name + "|" + a.title + "|" + a.dbPath);
  // A relative directory starts from the one that holds AREAS.TXT, an absolute one is kept, and
  // both get a closing slash. Without a title the directory's text is used. Blanks inside a title
  // stay; those at its end go.
  EXPECT_EQ(got, (std::vector<std::string>{"CDROM|cd rom|" + tree.path + "cd rom/", "TOOLONGN|Absolute|/abs/dir/",
                                           "UPLOADS|New  uploads of the week|" + tree.path + "up/"}));
  const std::string said = messages.take();
  EXPECT_NE(said.find("line 6: the area name TOOLONGNAME is cut to 8 characters"), std::string::npos) << said;
  EXPECT_NE(said.find("line 7: an area needs a name and a directory"), std::string::npos) << said;
  // A list file that is missing gives false and a reason in failure, unlike a bad line inside one.
  EXPECT_FALSE(hostdata::readFilesBbsAreas(tree.path + "NONE.TXT", areas, failure));
  EXPECT_FALSE(failure.empty());
}

}  // namespace
