// HTML pages for a big board: a listing to a directory as index.html, one
// page per area and the shared style sheet; every page through the strict
// validator, the index's links resolved, the pages' text against the UTF-8
// listing, and the manifest removing only the pages this program wrote;
// runs into one site that meet or are stopped, and the sysop's own files
// where a page would go.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/site.h"
#include "support/background.h"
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
  ASSERT_EQ(runAt(h, {"-N:WEB", "-W"}).exitCode, 0);
  ProgramResult r = runAt(h, {"-N:WEB", "--format=html", "@site/"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string dir = h.work.path + "site/";
  std::set<std::string> names;
  for (const std::string& n : namesIn(dir)) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{".quillory-site", "a-z-a.html", "a-z-b.html", "a-z-d.html", "a-z-p.html",
                                          "empty.html", "games.html", "index.html", "quillory.css", "quillory-search.txt",
                                          "uploads.html", "utils.html"}));
  const std::string utf8 = [&] {
    EXPECT_EQ(runAt(h, {"-N:WEB", "--charset=utf-8", "--newline=lf", "@ALL.UTF"}).exitCode, 0);
    return readFile(h.work.path + "ALL.UTF");
  }();
  const JsonValue index = parsePage(dir + "index.html");
  expectValidHtml(dir + "index.html");
  const std::string indexText = index["pre"].text;
  EXPECT_NE(indexText.find("Files of the board <on the web>"), std::string::npos) << indexText;
  EXPECT_NE(indexText.find("That is all & more"), std::string::npos) << indexText;
  std::vector<std::string> hrefs;
  for (const JsonValue& l : index["links"].items) hrefs.push_back(l["href"].text);
  // The A-Z pages of the letters that have files, then the listing's area
  // order, each with its count; an empty area as the listing shows it (the
  // file set shows empty areas).
  EXPECT_EQ(hrefs, (std::vector<std::string>{"a-z-a.html", "a-z-b.html", "a-z-d.html", "a-z-p.html", "empty.html",
                                             "games.html", "uploads.html", "utils.html"}));
  EXPECT_NE(index["links"][6]["text"].text.find("UPLOADS"), std::string::npos);
  // Every file once on the A-Z pages, linked to its id on its area's page.
  std::multiset<std::string> azNames;
  for (const std::string az : {"a-z-a.html", "a-z-b.html", "a-z-d.html", "a-z-p.html"}) {
    SCOPED_TRACE(az);
    expectValidHtml(dir + az);
    const JsonValue azPage = parsePage(dir + az);
    for (const JsonValue& l : azPage["links"].items) {
      const std::string href = l["href"].text;
      // The index, and each area's heading linked to its page.
      if (href.find('#') == std::string::npos) {
        EXPECT_TRUE(testsupport::fileExistsOnDisk(dir + href)) << href;
        continue;
      }
      azNames.insert(l["text"].text);
      EXPECT_EQ(std::string(1, static_cast<char>(l["text"].text[0] - 'A' + 'a')), az.substr(4, 1)) << href;
      const size_t hash = href.find('#');
      ASSERT_NE(hash, std::string::npos) << href;
      std::set<std::string> ids;
      const JsonValue filesPage = parsePage(dir + href.substr(0, hash));
      for (const JsonValue& id : filesPage["ids"].items) ids.insert(id.text);
      EXPECT_TRUE(ids.count(href.substr(hash + 1))) << href << " leads to no file";
    }
  }
  EXPECT_EQ(azNames, (std::multiset<std::string>{"ALPHA.ZIP", "BETA.ZIP", "DOOM.ZIP", "PKZIP.EXE"}));
  // The search's index: a line a file with its page's number, then the pages.
  EXPECT_EQ(readFile(dir + "quillory-search.txt"),
            "1\tDOOM.ZIP\tdoom\n2\tALPHA.ZIP\talpha <b>\n2\tBETA.ZIP\tbeta\n3\tPKZIP.EXE\tzip\n"
            "empty.html\tEMPTY\tgames.html\tGAMES\tuploads.html\tUPLOADS\tutils.html\tUTILS\n");
  const std::string raw = readFile(dir + "index.html");
  EXPECT_NE(raw.find("New uploads &amp; &lt;more&gt; (2 files)"), std::string::npos) << raw;
  EXPECT_NE(raw.find("(1 file)"), std::string::npos);
  EXPECT_NE(raw.find("Nothing here (0 files)"), std::string::npos);
  for (const std::string& href : hrefs) {
    SCOPED_TRACE(href);
    if (href.rfind("a-z-", 0) == 0) continue;
    ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + href)) << "the index links to a page that is not there";
    expectValidHtml(dir + href);
    const JsonValue page = parsePage(dir + href);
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
  writeFile(dir + "utils2.html", "another own page\n");
  // An existing directory named without a slash is a site too.
  ASSERT_EQ(runAt(h, {"255", "--format=html", "@www"}).exitCode, 0);
  ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + "utils.html"));
  ASSERT_TRUE(testsupport::fileExistsOnDisk(dir + "games.html"));
  // A manifest must never make the run remove something it did not write.
  writeFile(dir + ".quillory-site", readFile(dir + ".quillory-site") + "../outside.html\nnotes.txt\nindex.html\n");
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
  EXPECT_FALSE(testsupport::fileExistsOnDisk(dir + "a-z-p.html")) << "the A-Z page of files no longer listed stays";
  EXPECT_EQ(readFile(dir + ".quillory-site"), "uploads.html\ngames.html\na-z-a.html\na-z-b.html\na-z-d.html\n");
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

// The pages the index links to.
std::vector<std::string> indexLinks(const std::string& dir) {
  std::vector<std::string> pages;
  const std::string index = readFile(dir + "index.html");
  for (size_t at = index.find("<a href=\""); at != std::string::npos; at = index.find("<a href=\"", at)) {
    at += 9;
    pages.push_back(index.substr(at, index.find('"', at) - at));
  }
  return pages;
}

std::vector<std::string> missingPages(const std::string& dir) {
  std::vector<std::string> missing;
  for (const std::string& p : indexLinks(dir)) {
    if (!testsupport::fileExistsOnDisk(dir + p)) missing.push_back(p);
  }
  return missing;
}

std::set<std::string> namesSet(const std::string& dir) {
  std::set<std::string> names;
  for (const std::string& n : namesIn(dir)) names.insert(n);
  return names;
}

// Whether a run holds the site directory's lock (it is writing into it).
bool siteLocked(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// Two runs with different selections into one site follow each other, so
// whichever finishes last leaves an index whose every page is there. The
// first is held at GAMES (another node holds its header lock) after it
// wrote the pages before it, while the second, which lists no GAMES, would
// remove those pages as the last manifest names them; then both at once.
TEST(SitePages, RunsIntoOneSiteFollowEachOther) {
  HostRun h;
  h.build(std::string("config nodes=2\n") + (kHost + std::string(kHost).find('\n') + 1));
  const std::string dir = h.work.path + "site/";
  ASSERT_EQ(h.run({"255", "--format=html", "@site/"}).exitCode, 0);
  {
    testsupport::LockHolder node(h.hostFile("BBS/DATA/GAMES.SL2"));
    ASSERT_GT(node.pid, 0);
    testsupport::Started whole = testsupport::start(h, {"255", "--format=html", "@site/"}, -1, false, "whole.txt");
    // The first holds the site before the second starts (the pages of the
    // run before are all there already: they cannot tell).
    ASSERT_TRUE(testsupport::waitUntil([&] { return siteLocked(dir); }));
    testsupport::Started part = testsupport::start(h, {"255", "/UPLOADS", "/UTILS", "--format=html", "@site/"}, -1,
                                                   false, "part.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    node.letGo();
    EXPECT_EQ(whole.wait(), 0) << readFile(whole.errPath);
    EXPECT_EQ(part.wait(), 0) << readFile(part.errPath);
  }
  EXPECT_EQ(missingPages(dir), std::vector<std::string>{});
  // The second to start finished last: its two pages, the others removed.
  EXPECT_EQ(indexLinks(dir),
            (std::vector<std::string>{"a-z-a.html", "a-z-b.html", "a-z-p.html", "uploads.html", "utils.html"}));
  EXPECT_EQ(namesSet(dir), (std::set<std::string>{".quillory-site", "a-z-a.html", "a-z-b.html", "a-z-p.html",
                                                   "index.html", "quillory.css", "quillory-search.txt", "uploads.html",
                                                   "utils.html"}));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    testsupport::Started whole = testsupport::start(h, {"255", "--format=html", "@site/"}, -1, false, "whole.txt");
    testsupport::Started part =
        testsupport::start(h, {"255", "/GAMES", "/UTILS", "--format=html", "@site/"}, -1, false, "part.txt");
    ASSERT_EQ(whole.wait(), 0) << readFile(whole.errPath);
    ASSERT_EQ(part.wait(), 0) << readFile(part.errPath);
    ASSERT_EQ(missingPages(dir), std::vector<std::string>{});
    std::set<std::string> pages;
    for (const std::string& n : namesIn(dir)) {
      if (n != "index.html" && n.size() > 5 && n.compare(n.size() - 5, 5, ".html") == 0) pages.insert(n);
    }
    const std::vector<std::string> linked = indexLinks(dir);
    ASSERT_EQ(pages, std::set<std::string>(linked.begin(), linked.end())) << "a page no index links to stays";
  }
}

// A run stopped by a signal while it writes the pages: the manifest named
// each page before it was made, so the next run, which lists less, removes
// every page the stopped one wrote.
TEST(SitePages, PagesOfAStoppedRunAreRemovedByTheNext) {
#ifdef QUILLORY_THREAD_SANITIZED
  // ThreadSanitizer's runtime defers a signal to the thread's next call it
  // intercepts; a run sent one while it waits there has been seen to finish
  // its listing instead (about one run in ten). The other builds run this.
  GTEST_SKIP() << "signals are deferred under ThreadSanitizer";
#endif
  HostRun h;
  h.build(std::string("config nodes=2\n") + (kHost + std::string(kHost).find('\n') + 1));
  const std::string dir = h.work.path + "site/";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    testsupport::LockHolder node(h.hostFile("BBS/DATA/GAMES.SL2"));
    ASSERT_GT(node.pid, 0);
    testsupport::Started whole = testsupport::start(h, {"255", "--format=html", "@site/"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::fileExistsOnDisk(dir + "empty.html"); }));
    ASSERT_EQ(::kill(whole.pid, sig), 0);
    EXPECT_EQ(whole.wait(), 128 + sig);
    node.letGo();
    ProgramResult r = h.run({"255", "/GAMES", "--format=html", "@site/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(namesSet(dir), (std::set<std::string>{".quillory-site", "a-z-d.html", "games.html", "index.html",
                                                     "quillory.css", "quillory-search.txt"}));
  }
}

// The site writes and removes only its own pages: a page name held by a
// file the manifest does not name, by a link, by a name that differs only
// in case, or by a file the manifest names that no longer begins as the
// pages do, is a clash: the area's page gets the next free name, with a
// warning, and the file is never written, followed or removed.
TEST(SitePages, APageNameHeldByAFileNotItsOwnIsAClash) {
  HostRun h;
  h.build(kHost);
  const std::string dir = h.work.path + "site/";
  const std::string outside = h.work.path + "outside/";
  ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string held;      // the name the sysop's file has
    const char* area;      // the area whose page it would be
    std::string pageName;  // the page the area gets
    const char* why;
  };
  const Case cases[] = {
      {"the sysop's own page", "games.html", "GAMES", "games-2.html", "not one of Quillory's pages"},
      {"a name in other case", "UTILS.HTML", "UTILS", "utils-2.html", "UTILS.HTML is there"},
      {"a link to a file outside", "uploads.html", "UPLOADS", "uploads-2.html", "not one of Quillory's pages"},
      {"a manifest entry that is no longer a page", "empty.html", "EMPTY", "empty-2.html", "no longer a page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(testsupport::runProgram({"/bin/rm", "-rf", dir}, {}, "/").exitCode, 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string own = "<!DOCTYPE html>\n<p>the sysop's own " + c.held + "</p>\n";
    std::string shownAt = dir + c.held;
    if (std::string(c.what).find("link") != std::string::npos) {
      writeFile(outside + "victim", own);
      ASSERT_EQ(::symlink((outside + "victim").c_str(), (dir + c.held).c_str()), 0);
      shownAt = outside + "victim";
    } else if (std::string(c.what).find("manifest") != std::string::npos) {
      // Written by a run, then replaced by the sysop under the same name.
      ASSERT_EQ(h.run({"255", "--format=html", "@site/"}).exitCode, 0);
      ASSERT_NE(readFile(dir + ".quillory-site").find(c.held), std::string::npos);
      writeFile(dir + c.held, own);
    } else {
      writeFile(dir + c.held, own);
    }
    ProgramResult r = h.run({"255", "--format=html", "@site/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string wanted = c.pageName.substr(0, c.pageName.size() - 7) + ".html";
    EXPECT_NE(r.err.find("warning: the page site/" + wanted + " of the area " + c.area + " is written as " + c.pageName),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(readFile(shownAt), own);
    const std::vector<std::string> links = indexLinks(dir);
    EXPECT_NE(std::find(links.begin(), links.end(), c.pageName), links.end());
    EXPECT_EQ(missingPages(dir), std::vector<std::string>{});
    EXPECT_EQ(readFile(dir + ".quillory-site").find(c.held + "\n"), std::string::npos);
    EXPECT_EQ(h.run({"255", "--format=html", "--strict", "@site/"}).exitCode, 65) << "the clash is a warning";
    // A run that no longer lists the area removes its page, never the file.
    r = h.run({"255", "-" + std::string(c.area), "--format=html", "@site/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(dir + c.pageName));
    EXPECT_EQ(readFile(shownAt), own);
    struct stat st {};
    EXPECT_EQ(::lstat((dir + c.held).c_str(), &st), 0);
  }
}

// The index, the style sheet and the manifest cannot move to another name:
// one held by a link stops the run before anything is written, and what
// the link names is never written.
// An A-Z page's name held by a file that is not the site's own: the
// letter's page steps aside as an area's does, and the file stays.
TEST(SitePages, AnAzPageNameHeldByAFileNotItsOwnIsAClash) {
  HostRun h;
  h.build(kHost);
  const std::string dir = h.work.path + "site/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string own = "<!DOCTYPE html>\n<p>the sysop's own list of D</p>\n";
  writeFile(dir + "a-z-d.html", own);
  ProgramResult r = h.run({"255", "--format=html", "@site/"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the A-Z page site/a-z-d.html is written as a-z-d-2.html: it is not one of Quillory's pages"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(dir + "a-z-d.html"), own);
  const std::vector<std::string> links = indexLinks(dir);
  EXPECT_NE(std::find(links.begin(), links.end(), "a-z-d-2.html"), links.end());
  EXPECT_EQ(std::find(links.begin(), links.end(), "a-z-d.html"), links.end());
  EXPECT_NE(readFile(dir + "a-z-d-2.html").find("DOOM.ZIP"), std::string::npos);
  EXPECT_EQ(missingPages(dir), std::vector<std::string>{});
  // Without DOOM.ZIP's area its letter's page goes, never the sysop's file.
  ASSERT_EQ(h.run({"255", "-GAMES", "--format=html", "@site/"}).exitCode, 0);
  EXPECT_FALSE(testsupport::fileExistsOnDisk(dir + "a-z-d-2.html"));
  EXPECT_EQ(readFile(dir + "a-z-d.html"), own);
}

TEST(SitePages, AFileOfTheSiteHeldByALinkStopsTheRun) {
  HostRun h;
  h.build(kHost);
  const std::string dir = h.work.path + "site/";
  const std::string victim = h.work.path + "victim";
  for (const char* held : {"index.html", "quillory.css", ".quillory-site"}) {
    SCOPED_TRACE(held);
    ASSERT_EQ(testsupport::runProgram({"/bin/rm", "-rf", dir}, {}, "/").exitCode, 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    writeFile(victim, "games.html\nthe sysop's own file\n");
    ASSERT_EQ(::symlink(victim.c_str(), (dir + held).c_str()), 0);
    ProgramResult r = h.run({"255", "--format=html", "@site/"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find(std::string(held) + ": a link; the site writes only files of its own"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(victim), "games.html\nthe sysop's own file\n");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{held}) << "nothing written beside the link";
  }
}

// --verbose says how many bytes of pages and how many pages were written
// (the index among them), and how many an earlier run's pages were removed.
TEST(SitePages, VerboseCountsThePagesWrittenAndRemoved) {
  HostRun h;
  h.build(kHost);
  const std::string dir = h.work.path + "site/";
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> pages;
    const char* counts;
  } cases[] = {
      // The A-Z pages are pages too: a-z-a, -b, -d and -p, then -d.
      {{"255"},
       {"index.html", "uploads.html", "utils.html", "empty.html", "games.html", "a-z-a.html", "a-z-b.html", "a-z-d.html",
        "a-z-p.html"},
       "in 9 pages (0 pages removed)"},
      {{"255", "/GAMES"}, {"index.html", "games.html", "a-z-d.html"}, "in 3 pages (6 pages removed)"},
      {{"255", "/GAMES"}, {"index.html", "games.html", "a-z-d.html"}, "in 3 pages (0 pages removed)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> params = c.params;
    params.insert(params.end(), {"-v", "--format=html", "@site/"});
    ProgramResult r = h.run(params);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t bytes = 0;
    for (const std::string& p : c.pages) bytes += readFile(dir + p).size();
    std::string grouped = std::to_string(bytes);
    for (int at = static_cast<int>(grouped.size()) - 3; at > 0; at -= 3) grouped.insert(static_cast<size_t>(at), ",");
    EXPECT_NE(r.err.find("; wrote " + grouped + " bytes " + c.counts + " to site/ in "), std::string::npos) << r.err;
  }
}

}  // namespace
