// The X-Config frame and its two field pages with scripted keys.
#include "menu/xconfig.h"

#include "menu/xconfig_fixture.h"

using namespace testsupport;

namespace {

// Tests the X-Config frame with its list of five pages, and the path and limiters pages opened
// directly without the frame. Three helpers feed scripted keys to one of these and return true
// when it came back by itself, false when it still waited for keys. Tests that look at an open
// page therefore let the keys run out, and tests of leaving it end with Esc. Settings stay in cfg
// from one run to the next within a test, so later steps often build on what earlier ones stored.
class XConfig : public XConfigScreen {
 protected:
  // Decides what Esc does to the menu behind the frame. A test that needs the other caller sets it
  // before runFrame, which reads it at the call.
  menu::XConfigCaller caller = menu::XConfigCaller::setupMenu;
  bool runFrame(const std::vector<int>& keys) {
    return runOn(keys, [&] { menu::runXConfig(cfg, caller); });
  }
  bool runPath(const std::vector<int>& keys) {
    return runOn(keys, [&] { menu::editPathPage(cfg); });
  }
  bool runLimiters(const std::vector<int>& keys) {
    return runOn(keys, [&] { menu::editLimitersPage(cfg); });
  }
  // The page drawn in barColor in the page list (0: none or more than one).
  static int selectedPage() {
    // Becomes the page number at the first match and -1 at a further one, so a bar left behind on
    // another page makes the result 0 instead of passing.
    int found = 0;
    for (int page = 1; page <= 5; ++page) {
      // Page n stands on row n + 1, and column 29 is the blank in front of its name, which takes
      // the bar colour too.
      if (screenAttr(29, row(page + 1)) == kBar) found = found ? -1 : page;
    }
    return found < 0 ? 0 : found;
  }
};

TEST_F(XConfig, FrameDrawsTitleAndPageList) {
  cfg.fileSetName = "DEFAULT";
  EXPECT_FALSE(runFrame({}));
  EXPECT_EQ(screenText(7, 4, 22), "X-Config - DEFAULT ");
  // Column 22 is the blank after the name, still in the value colour. The frame line goes on at
  // column 23.
  EXPECT_EQ(screenAttr(22, 7), kValue);
  // The cast is needed where char is signed: 0xC4 would be negative there and never equal the int
  // constant.
  EXPECT_EQ(static_cast<uint8_t>(screenText(7, 23, 23)[0]), 0xC4);
  const char* names[] = {" Path / Filenames    ", " Include Directories ", " Exclude Directories ",
                         " In/Exclude Limiters ", " List Format Options "};
  for (int page = 1; page <= 5; ++page) {
    EXPECT_EQ(screenText(row(page + 1), 29, 49), names[page - 1]);
    EXPECT_TRUE(attrSpan(row(page + 1), 29, 49, page == 1 ? kBar : kNormal)) << page;
  }
  EXPECT_EQ(screenLine(row(1)), "");
  EXPECT_TRUE(attrSpan(24, 44, 53, kMenuText) || attrSpan(24, 46, 53, kMenuText)) << "X-Config drawn normal";
  EXPECT_EQ(screenAttr(44, 24), kAccent);
}

TEST_F(XConfig, PageListKeys) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int page;
  };
  // Every run opens the frame anew with page 1 selected, so the cases do not depend on each other.
  // Up then Down, for example, goes 1, 5, 1.
  const std::vector<Case> cases = {
      {"Up on page 1 wraps to 5", {kExt, kUpKey}, 5},
      {"Down on page 5 wraps to 1", {kExt, kUpKey, kExt, kDownKey}, 1},
      {"Down twice", {kExt, kDownKey, kExt, kDownKey}, 3},
      {"End", {kExt, kEndKey}, 5},
      {"PgDn", {kExt, kPgDnKey}, 5},
      {"Home", {kExt, kEndKey, kExt, kHomeKey}, 1},
      {"PgUp", {kExt, kDownKey, kExt, kPgUpKey}, 1},
      {"other keys do nothing", {kExt, kDownKey, 'x', ' ', kExt, kLeftKey, kExt, kF1Key}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(runFrame(c.keys)) << c.what;
    EXPECT_EQ(selectedPage(), c.page) << c.what;
  }
}

TEST_F(XConfig, EscFromTheMenuPutsTheConfigPageBack) {
  EXPECT_TRUE(runFrame({27}));
  EXPECT_TRUE(attrSpan(24, 44, 53, kBar)) << "X-Config highlighted";
  EXPECT_EQ(screenText(7, 4, 10), "CONFIG ");
  // The text is 58 characters long, and 22 blanks fill it up to the 80 columns of the row, so a
  // remnant of the frame on this row would fail the check.
  EXPECT_EQ(screenText(row(1)), "    X-CONFIG will change the runtime settings of Quillory." + std::string(22, ' '));
}

TEST_F(XConfig, EscFromTheFileSetManagerTouchesNoMenu) {
  caller = menu::XConfigCaller::fileSetManager;
  EXPECT_TRUE(runFrame({kExt, kDownKey, 27}));
  EXPECT_EQ(screenAttr(46, 24), kMenuText) << "the bar keeps X-Config normal";
  // The title of the frame is still there: for this caller Esc draws no CONFIG page over it.
  EXPECT_EQ(screenText(7, 4, 14), "X-Config - ");
}

TEST_F(XConfig, AreaPageWithoutListFileSaysSoAndReturns) {
  // The default settings name no include list, so page 2 shows a message and waits, which is why
  // the run is false.
  EXPECT_FALSE(runFrame({kExt, kDownKey, 13}));
  EXPECT_NE(screenLine(row(2)).find("No include list file is named"), std::string::npos) << screenLine(row(2));
  // The x does not close the message. Esc does, and it is used up by that, so the frame stays open
  // and the run is false again.
  EXPECT_FALSE(runFrame({kExt, kDownKey, 13, 'x', 27}));
  EXPECT_EQ(selectedPage(), 2) << "the page list is back with page 2 selected";
  EXPECT_EQ(screenText(row(3), 29, 49), " Include Directories ");
}

// Path / Filenames.

TEST_F(XConfig, PathPageShowsNamePartsAndExtensionColumn) {
  cfg.fileSetName = "DEFAULT";
  cfg.configFileName = "DEFAULT.CFG";
  cfg.dirMaskName = "MSK\\AREA.TXT";
  cfg.headerMaskName = "DEFAULT.HDR";
  cfg.footnoteMaskName = "NOEXT";
  cfg.dizMaskName = "DEFAULT.DIZ";
  cfg.outputFileName = "C:\\BBS\\ALLFILES.TXT";
  EXPECT_FALSE(runPath({}));
  const char* labels[] = {"File Set Name........... ", "Config File Name........ ", "Directory Mask Name..... ",
                          "List Header Mask Name... ", "Footnote Mask Name...... ", "FILE_ID.DIZ Mask Name... ",
                          "Include Directory List.. ", "Exclude Directory List.. ", "Output File Name........ "};
  // Field i stands on row i + 1.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(screenText(row(i + 1), 4, 28), labels[i - 1]) << i;
  // Column 46 cuts the text off in the middle of ".CFG".
  EXPECT_EQ(screenText(row(3), 29, 46), " DEFAULT   ext: .C");
  // Of "MSK\\AREA.TXT" the page shows the name part and the extension in separate columns and
  // leaves the directory out. Offset 28 of the line is screen column 29.
  EXPECT_EQ(screenLine(row(4)).substr(28), " AREA      ext: .TXT");
  EXPECT_EQ(screenLine(row(6)).substr(28), " NOEXT     ext:");
  // The output file is the exception among the file names: it is shown whole, with its path and no
  // extension column.
  EXPECT_EQ(screenLine(row(10)).substr(28), " C:\\BBS\\ALLFILES.TXT");
  EXPECT_EQ(screenText(row(2), 29, 38), " DEFAULT  ");
  EXPECT_EQ(screenAttr(30, row(2)), kBar) << "the editor opens on field 1";
}

TEST_F(XConfig, PathPageEscAtOnceChangesNothing) {
  cfg.fileSetName = "DEFAULT";
  cfg.dirMaskName = "MSK\\AREA.TXT";
  const std::string before = bytesOf(cfg);
  EXPECT_TRUE(runPath({27}));
  // Comparing the raw bytes covers the whole record. Field 3 was not visited, so its directory and
  // .TXT survive, unlike in the next test.
  EXPECT_EQ(bytesOf(cfg), before);
}

TEST_F(XConfig, PathPageStoreRules) {
  cfg.fileSetName = "DEFAULT";
  cfg.configFileName = "DEFAULT.CFG";
  cfg.dirMaskName = "MSK\\AREA.TXT";
  cfg.headerMaskName = "OLD.HDR";

  // Leaving field 3 in any way stores AREA.MSK; the extension column keeps
  // showing .TXT until the page opens again. Field 4 is never visited.
  EXPECT_TRUE(runPath({kExt, kDownKey, kExt, kDownKey, 27}));
  // The two Downs stop on field 3, and Esc counts as leaving it. The path is cut to AREA and gets
  // the fixed extension, so both the directory and .TXT are gone.
  EXPECT_EQ(cfg.dirMaskName.str(), "AREA.MSK");
  EXPECT_EQ(cfg.headerMaskName.str(), "OLD.HDR");
  // Field 2 was passed on the way down and stored too, but DEFAULT plus .CFG gives the same name.
  EXPECT_EQ(cfg.configFileName.str(), "DEFAULT.CFG");
  EXPECT_EQ(screenLine(row(4)).substr(28), " AREA      ext: .TXT");

  // Clearing a mask field and pressing Enter stores the bare extension.
  EXPECT_TRUE(runPath({kExt, kDownKey, kExt, kDownKey, kCtrlY, 13, 27}));
  EXPECT_EQ(cfg.dirMaskName.str(), ".MSK");

  // The output file keeps the spelling typed (web links are
  // case-sensitive); the other name fields are upper-cased.
  EXPECT_TRUE(runPath({kExt, kUpKey, 'w', 'w', 'w', '/', 'A', 'l', 'l', '.', 't', 'x', 't', 13, 27}));
  // Up from field 1 wraps to field 9, the output file. Two Ups reach the exclude list and three
  // the include list, as in the next steps.
  EXPECT_EQ(cfg.outputFileName.str(), "www/All.txt");
  EXPECT_TRUE(runPath({kExt, kUpKey, kExt, kUpKey, 'l', 'i', 's', 't', 13, 27}));
  EXPECT_EQ(cfg.excludeListName.str(), "LIST");
  EXPECT_TRUE(runPath({kExt, kUpKey, kExt, kUpKey, kExt, kUpKey, 'i', 'n', 'c', 13, 27}));
  EXPECT_EQ(cfg.includeListName.str(), "INC");
  EXPECT_TRUE(runPath({kExt, kDownKey, 'w', 'e', 'b', 13, 27}));
  EXPECT_EQ(cfg.configFileName.str(), "WEB.CFG");

  // Up on field 1 is field 9; Down or Enter on field 9 is field 1 again.
  EXPECT_TRUE(runPath({kExt, kUpKey, 13, 'Z', 13, 27}));
  // Enter on field 9 moves on to field 1, where Z is typed and stored by the second Enter.
  EXPECT_EQ(cfg.fileSetName.str(), "Z");
  EXPECT_TRUE(runPath({kExt, kUpKey, kExt, kDownKey, 'Q', 27}));
  EXPECT_EQ(cfg.fileSetName.str(), "Z") << "Esc stores the value text, not what was typed";

  // The config file name takes its extension, cut to 12 characters.
  EXPECT_TRUE(runPath({kExt, kDownKey, 'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E', 13, 27}));
  // Eight letters and the four of ".CFG" make exactly 12, so this name just fits.
  EXPECT_EQ(cfg.configFileName.str(), "LONGNAME.CFG");
}

TEST_F(XConfig, ChangedFileSetNameRenamesTheMasksAtOnce) {
  cfg.fileSetName = "DEFAULT";
  cfg.configFileName = "DEFAULT.CFG";
  cfg.dirMaskName = "DEFAULT.MSK";
  cfg.headerMaskName = "DEFAULT.HDR";
  cfg.footnoteMaskName = "DEFAULT.FTN";
  cfg.dizMaskName = "DEFAULT.DIZ";
  // Enter on the unchanged name leaves the masks alone.
  EXPECT_TRUE(runPath({13, 27}));
  EXPECT_EQ(cfg.dirMaskName.str(), "DEFAULT.MSK");

  // This name does not follow the file-set name, and it is replaced all the same once the set is
  // renamed.
  cfg.dirMaskName = "KEEPME.MSK";
  // No Esc at the end: the page stays open, so the rows below show what it drew right after Enter.
  EXPECT_FALSE(runPath({'n', 'e', 'w', 's', 'e', 't', 13}));
  EXPECT_EQ(cfg.fileSetName.str(), "NEWSET");
  EXPECT_EQ(cfg.dirMaskName.str(), "NEWSET.MSK");
  EXPECT_EQ(cfg.headerMaskName.str(), "NEWSET.HDR");
  EXPECT_EQ(cfg.footnoteMaskName.str(), "NEWSET.FTN");
  EXPECT_EQ(cfg.dizMaskName.str(), "NEWSET.DIZ");
  EXPECT_EQ(cfg.configFileName.str(), "DEFAULT.CFG") << "the config file name does not follow";
  // The variable counts screen rows: rows 4 to 7 hold fields 3 to 6, hence the field - 1 in the
  // message.
  for (int field = 4; field <= 7; ++field) {
    EXPECT_EQ(screenText(row(field), 29, 38), " NEWSET   ") << "drawn again at once: field " << field - 1;
  }
  EXPECT_EQ(screenText(row(3), 29, 38), " DEFAULT  ");
  EXPECT_EQ(screenLine(row(3)).substr(38), " ext: .CFG");
}

// A typed file-set name keeps only its name part, so neither the set's
// file nor its masks can name a place outside programDir.
TEST_F(XConfig, TypedFileSetNameKeepsOnlyItsNamePart) {
  cfg.fileSetName = "DEFAULT";
  EXPECT_FALSE(runPath({'.', '.', '/', '.', '.', '/', 'z', 'z', 13}));
  // Everything up to the last slash is dropped and the rest is upper-cased, so "../../zz" becomes
  // ZZ. The masks are built from that cut name, not from the typed text.
  EXPECT_EQ(cfg.fileSetName.str(), "ZZ");
  EXPECT_EQ(cfg.dirMaskName.str(), "ZZ.MSK");
  EXPECT_EQ(cfg.headerMaskName.str(), "ZZ.HDR");
  EXPECT_EQ(cfg.footnoteMaskName.str(), "ZZ.FTN");
  EXPECT_EQ(cfg.dizMaskName.str(), "ZZ.DIZ");
  EXPECT_EQ(screenText(row(2), 29, 38), " ZZ       ");
}

// In/Exclude Limiters.

TEST_F(XConfig, AccessLevelStore) {
  struct Case {
    const char* typed;
    int stored;
  };
  // Numbers outside 0 to 255 are brought to the nearest end, so 999 gives 255 and -5 gives 0. Text
  // that is no number, such as "12a" or nothing at all, leaves the old level.
  const Case cases[] = {{"999", 255}, {"-5", 0}, {"$FF", 255}, {"12a", 100}, {"", 100}, {"42", 42}, {"+7", 7}};
  for (const Case& c : cases) {
    // 100 differs from both ends of the range, so a value left alone can be told from one that was
    // clamped.
    cfg.maxAccess = 100;
    std::vector<int> keys;
    // Enter alone would store the number already shown, so the empty case first has to clear the
    // field.
    if (*c.typed == 0) keys.push_back(kCtrlY);
    for (const char* p = c.typed; *p; ++p) keys.push_back(*p);
    keys.insert(keys.end(), {13, 27});
    EXPECT_TRUE(runLimiters(keys)) << c.typed;
    EXPECT_EQ(cfg.maxAccess.get(), c.stored) << c.typed;
  }
  settings::resetFileSetConfig();
  // Runs on the live record straight after the reset, so the row shows the default level.
  EXPECT_FALSE(runOn({}, [&] { menu::editLimitersPage(settings::live); }));
  EXPECT_EQ(screenText(row(2), 4, 32), "Maximum Access Level...  255 ");
}

TEST_F(XConfig, AttributesStore) {
  EXPECT_FALSE(runLimiters({}));
  // Nothing stands after the label because the default record allows all 24 attributes.
  EXPECT_EQ(screenLine(row(3)), "   Exclude Attributes.....");
  EXPECT_TRUE(runLimiters({kExt, kDownKey, 'c', 'x', 13, 27}));
  // The page shows the excluded letters, while the record holds the allowed ones. A is 1, so
  // excluding C and X takes 3 and 24 out of the set.
  EXPECT_FALSE(cfg.allowedAttributes.has(3));
  EXPECT_FALSE(cfg.allowedAttributes.has(24));
  EXPECT_EQ(screenText(row(3), 28, 31), " CX ");
  EXPECT_TRUE(runLimiters({kExt, kDownKey, kCtrlY, 'C', '1', '-', 13, 27}));
  EXPECT_FALSE(cfg.allowedAttributes.has(3));
  // The typed text replaces the whole exclusion, so X is allowed again. The 1 and the - are no
  // attribute letters and have no effect.
  EXPECT_TRUE(cfg.allowedAttributes.has(24));
  EXPECT_TRUE(runLimiters({kExt, kDownKey, kCtrlY, 13, 27}));
  // An emptied field excludes nothing, which puts every attribute back.
  for (unsigned n = 1; n <= 24; ++n) EXPECT_TRUE(cfg.allowedAttributes.has(n)) << n;
}

TEST_F(XConfig, DateFieldShowsLongDateAndReadsTypedDates) {
  EXPECT_FALSE(runLimiters({}));
  EXPECT_EQ(screenLine(row(4)), "   Begining Date Range....  Thursday, January 1, 1970");
  // The date format decides both how the long date is written and in which order a typed date is
  // read.
  cfg.dateFormat = 1;
  EXPECT_FALSE(runLimiters({}));
  EXPECT_EQ(screenLine(row(4)), "   Begining Date Range....  Thursday, 1 January 1970");

  // The long text as shown, edited or not, leaves the date.
  EXPECT_TRUE(runLimiters({kExt, kUpKey, 13, 27}));
  // End moves the cursor behind the text first, so the x is added to it; as the first key it would
  // replace the text. The result is not a readable date, and the old one stays.
  EXPECT_TRUE(runLimiters({kExt, kUpKey, kExt, kEndKey, 'x', 13, 27}));
  EXPECT_EQ(cfg.oldestDate.get().year, 1970);
  EXPECT_EQ(cfg.oldestDate.get().day, 1);

  // A date in the record's own order is read; day first here.
  EXPECT_TRUE(runLimiters({kExt, kUpKey, '1', '.', '2', '.', '9', '3', 13, 27}));
  // Format 1 reads "1.2.93" day first, as 1 February, and takes the year 93 as 1993. The weekday
  // is worked out from the date, with 1 for Monday.
  hostdata::CalendarDate d = cfg.oldestDate.get();
  EXPECT_EQ(d.year, 1993);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.weekday, 1);
  EXPECT_FALSE(runLimiters({}));
  EXPECT_EQ(screenLine(row(4)), "   Begining Date Range....  Monday, 1 February 1993");

  // Back to month first. There is no month 13, so the next entry is refused and February stays,
  // while 12/31/92 after it is read as 31 December 1992.
  cfg.dateFormat = 0;
  EXPECT_TRUE(runLimiters({kExt, kUpKey, '1', '3', '/', '1', '/', '9', '3', 13, 27}));
  EXPECT_EQ(cfg.oldestDate.get().month, 2) << "13/1/93 is no date month first";
  EXPECT_TRUE(runLimiters({kExt, kUpKey, '1', '2', '/', '3', '1', '/', '9', '2', 13, 27}));
  EXPECT_EQ(cfg.oldestDate.get().month, 12);
  EXPECT_EQ(cfg.oldestDate.get().day, 31);
  EXPECT_EQ(cfg.oldestDate.get().year, 1992);
}

}  // namespace
