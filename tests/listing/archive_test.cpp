// The download archive's names and DOS date and time words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/archive.h"
#include "platform/ziparchive.h"

namespace {

using listing::ListingForm;

TEST(DownloadArchiveName, TheOutputsNameWithZipInPlaceOfItsExtension) {
  struct Case {
    const char *output, *archive;
  };
  const std::vector<Case> cases = {
      // The listing's spelling: by its extension, else by its name.
      {"ALLFILES.TXT", "ALLFILES.ZIP"},
      {"allfiles.txt", "allfiles.zip"},
      {"AllFiles.txt", "AllFiles.zip"},
      {"allfiles.TXT", "allfiles.ZIP"},
      {"allfiles.Txt", "allfiles.ZIP"},
      {"list", "list.zip"},
      {"LIST", "LIST.ZIP"},
      {"files-2024.123", "files-2024.zip"},
      {"FILES-2024.123", "FILES-2024.ZIP"},
      {"/srv/WWW/list.txt", "/srv/WWW/list.zip"},
      {"2024.123", "2024.ZIP"},
      {"C:\\WWW\\FILES.LST", "C:\\WWW\\FILES.ZIP"},
      {"/srv/www/all.files.txt", "/srv/www/all.files.zip"},
      // A dot in a directory's name is no extension of the file's.
      {"/srv/web.d/LIST", "/srv/web.d/LIST.ZIP"},
      {"C:\\BBS.V2\\LIST", "C:\\BBS.V2\\LIST.ZIP"},
      {"D:LIST.TXT", "D:LIST.ZIP"},
      // Nor is the dot that starts a hidden file's name.
      {"/tmp/.listing", "/tmp/.listing.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing::defaultArchiveName(c.output), c.archive) << c.output;
}

TEST(DownloadArchiveName, AListingOnStandardOutputIsNamedAfterTheArchive) {
  struct Case {
    const char* archive;
    ListingForm form;
    const char* member;
  };
  const std::vector<Case> cases = {
      {"ALLFILES.ZIP", ListingForm::Text, "ALLFILES.TXT"},
      {"/srv/www/files.zip", ListingForm::Html, "files.HTM"},
      {"C:\\DL\\NEW", ListingForm::Json, "NEW.JSN"},
      {"/srv/a.b/NIGHTLY.ZIP", ListingForm::Text, "NIGHTLY.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing::memberNameForStdout(c.archive, c.form), c.member) << c.archive;
}

TEST(DosDateAndTime, PackedAsAZipHeaderHoldsThem) {
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  const std::vector<Case> cases = {
      {1994, 4, 2, 14, 21, 38, (14 << 9) | (4 << 5) | 2, (14 << 11) | (21 << 5) | 19},
      // Odd seconds go down to the even one before.
      {2026, 12, 31, 23, 59, 59, (46 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {1980, 1, 1, 0, 0, 0, (0 << 9) | (1 << 5) | 1, 0},
      // Before the first DOS date: that date.
      {1979, 12, 31, 23, 59, 58, (0 << 9) | (1 << 5) | 1, 0},
  };
  for (const Case& c : cases) {
    platform::LocalDateTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    EXPECT_EQ(platform::dosDateWord(t), c.date) << c.year;
    EXPECT_EQ(platform::dosTimeWord(t), c.time) << c.year;
  }
}

}  // namespace
