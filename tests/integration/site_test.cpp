// HTML pages for a big board: a listing to a directory as index.html, one
// page per area and the shared style sheet; every page through the strict
// validator, the index's links resolved, the pages' text against the UTF-8
// listing, and the manifest removing only the pages this program wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/site.h"
#include "support/hostrun.h"
#include "support/json.h"

namespace {

using testsupport::HostRun;
using testsupport::JsonValue;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::writeFile;

const char kTidy[] = "/usr/bin/tidy";
const char kPython[] = "/usr/bin/python3";

// Every run gets the same clock, so a date or time printed in a listing can't make the pages
// differ from the UTF-8 listing made by a later run.
ProgramResult runAt(const HostRun& h, const std::vector<std::string>& params) {
  return h.runAt("1994-04-02 12:00:00", params);
}

// The helper script prints the page as JSON; the tests read its "pre" text and its "links", each
// with an href and a text. The checks here are EXPECT, so after a failure the caller still gets a
// value and goes on with it.
JsonValue parsePage(const std::string& path) {
  ProgramResult r =
      testsupport::runProgram({kPython, std::string(QUILLORY_SOURCE_DIR) + "/tests/support/html_text.py", path}, {}, "/");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  JsonValue v;
  std::string error;
  EXPECT_TRUE(testsupport::parseJson(r.out, v, error)) << error;
  return v;
}

// tidy exits with 1 for warnings and 2 for errors, so exit code 0 rules out both. The empty
// standard error catches anything else it has to say.
void expectValidHtml(const std::string& path) {
  ProgramResult r = testsupport::runProgram({kTidy, "-q", "-e", "--show-warnings", "yes", path}, {}, "/");
  EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err << r.out;
  EXPECT_EQ(r.err, "") << path;
}

// -A also lists dot files, which is how the manifest and leftover temporary files are seen. A last
// name without a newline still counts: for "a\nb" the second piece ends at 3, `at` becomes 4 and
// the loop stops. The exit code is not looked at, so a failed ls shows as missing names.
std::vector<std::string> namesIn(const std::string& dir) {
  ProgramResult r = testsupport::runProgram({"/bin/ls", "-A", dir}, {}, "/");
  std::vector<std::string> names;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    names.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Markup characters sit in a title and in a description, EMPTY has no files, and the areas are not
// in alphabetical order, so that escaping, the zero count and the sorting of the index all show.
const char kHost[] = R"(config nodes=1
area UPLOADS title="New uploads & <more>"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha <b>"
  edf "first line of alpha"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
area EMPTY title="Nothing here"
area GAMES title="Games"
file DOOM.ZIP size=40k date=93-12-10 desc="doom"
)";

TEST(SitePages, AnIndexAndOnePagePerAreaThatHoldTheListingsText) {
  HostRun h;
  h.build(kHost);
  writeFile(h.home.path + "WEB.HDR", "Files of the board <on the web>\r\n");
  writeFile(h.home.path + "WEB.FTN", "That is all & more\r\n");
  // Saves the file set WEB, which the HTML run and the UTF-8 run below both name; it has to come
  // first.
  ASSERT_EQ(runAt(h, {"-N:WEB", "-W"}).exitCode, 0);
  ProgramResult r = runAt(h, {"-N:WEB", "--format=html", "@site/"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string dir = h.work.path + "site/";
  // Compared as a whole set, so a file too many fails as well as one too few.
  std::set<std::string> names;
  for (const std::string& n : namesIn(dir)) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{".quillory-site", "empty.html", "games.html", "index.html", "quillory.css",
                                          "uploads.html", "utils.html"}));
  // The lambda returns a string, and ASSERT works only in a function returning void, hence EXPECT.
  const std::string utf8 = [&] {
    EXPECT_EQ(runAt(h, {"-N:WEB", "--charset=utf-8", "--newline=lf", "@ALL.UTF"}).exitCode, 0);
    return readFile(h.work.path + "ALL.UTF");
  }();
  const JsonValue index = parsePage(dir + "index.html");
  expectValidHtml(dir + "index.html");
  // This text has its entities decoded, so plain & and < are looked for; the raw file further down
  // shows that they were escaped.
  const std::string indexText = index["pre"].text;
  EXPECT_NE(indexText.find("Files of the board <on the web>"), std::string::npos) << indexText;
  EXPECT_NE(indexText.find("That is all & more"), std::string::npos) << indexText;
  std::vector<std::string> hrefs;
  for (const JsonValue& l : index["links"].items) hrefs.push_back(l["href"].text);
  // The listing's area order, each with its count; an empty area as the
  // listing shows it (the file set shows empty areas).
  EXPECT_EQ(hrefs, (std::vector<std::string>{"empty.html", "games.html", "uploads.html", "utils.html"}));
  EXPECT_NE(index["links"][2]["text"].text.find("UPLOADS"), std::string::npos);
  const std::string raw = readFile(dir + "index.html");
  EXPECT_NE(raw.find("New uploads &amp; &lt;more&gt; (2 files)"), std::string::npos) << raw;
  EXPECT_NE(raw.find("(1 file)"), std::string::npos);
  EXPECT_NE(raw.find("Nothing here (0 files)"), std::string::npos);
  for (const std::string& href : hrefs) {
    SCOPED_TRACE(href);
    ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + href)) << "the index links to a page that is not there";
    expectValidHtml(dir + href);
    const JsonValue page = parsePage(dir + href);
    // An empty string is found in any text, so without this the next check would pass for a page
    // with no listing.
    ASSERT_FALSE(page["pre"].text.empty());
    EXPECT_NE(utf8.find(page["pre"].text), std::string::npos) << "the page's text is not the listing's:\n" << page["pre"].text;
    bool backToIndex = false;
    for (const JsonValue& l : page["links"].items) backToIndex |= l["href"].text == "index.html";
    EXPECT_TRUE(backToIndex);
    EXPECT_NE(readFile(dir + href).find("<link rel=\"stylesheet\" href=\"quillory.css\">"), std::string::npos);
  }
  EXPECT_NE(parsePage(dir + "uploads.html")["pre"].text.find("alpha <b>"), std::string::npos);
  EXPECT_NE(readFile(dir + "quillory.css").find("pre"), std::string::npos);
}

TEST(SitePages, RemoveOnlyThePagesTheyWroteForAreasNoLongerListed) {
  HostRun h;
  h.build(kHost);
  const std::string dir = h.work.path + "www/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  writeFile(dir + "notes.html", "the sysop's own page\n");
  // Its name differs from the generated utils.html by one character, so removal by a name prefix
  // would be noticed.
  writeFile(dir + "utils2.html", "another own page\n");
  // An existing directory named without a slash is a site too.
  ASSERT_EQ(runAt(h, {"255", "--format=html", "@www"}).exitCode, 0);
  // Without these two, the later absence of utils.html would prove nothing.
  ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + "utils.html"));
  ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + "games.html"));
  // A manifest must never make the run remove something it did not write.
  writeFile(dir + ".quillory-site", readFile(dir + ".quillory-site") + "../outside.html\nnotes.txt\nindex.html\n");
  // This is where "../outside.html" in the manifest leads, as the site directory lies directly
  // under the work directory.
  writeFile(h.work.path + "outside.html", "outside\n");
  ProgramResult r = runAt(h, {"255", "/UPLOADS", "/GAMES", "--format=html", "@www"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(testsupport::fileExistsOnDisk(dir + "utils.html")) << "the page of an area no longer listed stays";
  EXPECT_TRUE(testsupport::fileExistsOnDisk(dir + "uploads.html"));
  EXPECT_TRUE(testsupport::fileExistsOnDisk(dir + "games.html"));
  EXPECT_TRUE(testsupport::fileExistsOnDisk(dir + "index.html"));
  EXPECT_EQ(readFile(dir + "notes.html"), "the sysop's own page\n");
  EXPECT_EQ(readFile(dir + "utils2.html"), "another own page\n");
  EXPECT_EQ(readFile(h.work.path + "outside.html"), "outside\n");
  // The manifest is written anew with this run's area pages, in the order the areas were named:
  // the added lines are gone, and the index is not listed.
  EXPECT_EQ(readFile(dir + ".quillory-site"), "uploads.html\ngames.html\n");
  for (const std::string& n : namesIn(dir)) EXPECT_EQ(n.find(".QTMP-"), std::string::npos) << n;
}

TEST(SitePageNames, SafeLowerCaseAndUnique) {
  // The set carries over from case to case, so the order of the table matters. "index" is taken
  // from the start, which is why INDEX becomes index-2.
  std::set<std::string> taken{"index"};
  // Letters are lowered and a run of other characters becomes one hyphen, dropped at the start:
  // "C++ & C" gives c-c and "../ETC" gives etc. When nothing is left the name is "area", so "--",
  // coming after the two high bytes, gets area-2.
  struct Case {
    const char *area, *page;
  } cases[] = {
      {"UPLOADS", "uploads"}, {"UPLOADS", "uploads-2"}, {"UPLOADS", "uploads-3"}, {"INDEX", "index-2"},
      {"C++ & C", "c-c"},     {"../ETC", "etc"},        {"\x80\x81", "area"},     {"A.B_C", "a-b-c"},
      {"--", "area-2"},       {"Games", "games"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing::sitePageName(c.area, taken), c.page) << c.area;
  for (const char* ok : {"uploads.html", "a-2.html", "x1.html"}) EXPECT_TRUE(listing::isSitePageName(ok)) << ok;
  // index.html is refused although the site has one, as are the three kinds of name added to the
  // manifest in the test above.
  for (const char* bad : {"index.html", "../x.html", "notes.txt", ".html", "A.html", "a b.html", "a/b.html", ".quillory-site"}) {
    EXPECT_FALSE(listing::isSitePageName(bad)) << bad;
  }
}

}  // namespace
