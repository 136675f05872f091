// The Atom feed read back by a real feed parser (tests/support/
// feed_entries.py: feedparser, and the standard XML parser for
// well-formedness): which files, in what order, how many, ids that stay
// the same from run to run, links, and descriptions that hold markup and
// control bytes.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "support/hostrun.h"
#include "support/json.h"

namespace {

using testsupport::HostRun;
using testsupport::JsonValue;
using testsupport::ProgramResult;
using testsupport::readFile;

const char kPython[] = "/usr/bin/python3";

ProgramResult runAt(const HostRun& h, const std::vector<std::string>& params, const char* when = "1994-04-02 12:00:00") {
  return h.runAt(when, params);
}

JsonValue parseFeed(const std::string& path) {
  ProgramResult r = testsupport::runProgram(
      {kPython, std::string(QUILLORY_SOURCE_DIR) + "/tests/support/feed_entries.py", path}, {}, "/");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  JsonValue v;
  std::string error;
  EXPECT_TRUE(testsupport::parseJson(r.out, v, error)) << error << r.out.substr(0, 200);
  if (v.kind == JsonValue::Kind::Object) {
    EXPECT_FALSE(v["bozo"].boolean) << v["error"].text;
    EXPECT_EQ(v["version"].text, "atom10");
  }
  return v;
}

// A feed written to FEED.XML and parsed.
JsonValue feedOf(const HostRun& h, std::vector<std::string> params, const char* when = "1994-04-02 12:00:00") {
  params.push_back("--format=atom");
  params.push_back("@FEED.XML");
  ProgramResult r = runAt(h, params, when);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return parseFeed(h.work.path + "FEED.XML");
}

std::vector<std::string> titles(const JsonValue& feed) {
  std::vector<std::string> out;
  for (const JsonValue& e : feed["entries"].items) out.push_back(e["title"].text);
  return out;
}

// Dates out of order across areas, two files of one date, an area callers
// of level 100 may not see, an area with an attribute.
const char kHost[] = R"(config nodes=1
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
file BETA.ZIP size=20k date=94-03-30 desc="beta"
file GAMMA.ZIP size=20k date=94-02-10 desc="gamma"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=94-03-30 desc="pkzip"
  edf "the archiver"
  edf "second line"
file ARJ.EXE size=40k date=94-04-01 desc="arj"
area SYSOP access=200 title="Sysop only"
file SECRET.TXT size=1k date=94-04-02 desc="secret"
area ADULT attrs=B title="Marked B"
file MARKED.ZIP size=1k date=94-04-02 desc="marked"
)";

TEST(AtomFeed, HoldsTheNewestSelectedFilesNewestFirst) {
  HostRun h;
  h.build(kHost);
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> expected;
  } cases[] = {
      // Every file callers up to 255 may see; of two with one date the one
      // listed first (its area comes first: ADULT, SYSOP) comes first.
      {{"255"},
       {"MARKED.ZIP (ADULT)", "SECRET.TXT (SYSOP)", "ARJ.EXE (UTILS)", "BETA.ZIP (UPLOADS)", "PKZIP.EXE (UTILS)",
        "GAMMA.ZIP (UPLOADS)", "ALPHA.ZIP (UPLOADS)"}},
      {{"255", "--feed-entries=3"}, {"MARKED.ZIP (ADULT)", "SECRET.TXT (SYSOP)", "ARJ.EXE (UTILS)"}},
      // The last place between two files of one date: the one listed later
      // is left out once the feed is full, and kept while there is room.
      {{"255", "--feed-entries=4"}, {"MARKED.ZIP (ADULT)", "SECRET.TXT (SYSOP)", "ARJ.EXE (UTILS)", "BETA.ZIP (UPLOADS)"}},
      {{"255", "--feed-entries=5"},
       {"MARKED.ZIP (ADULT)", "SECRET.TXT (SYSOP)", "ARJ.EXE (UTILS)", "BETA.ZIP (UPLOADS)", "PKZIP.EXE (UTILS)"}},
      // The pass's selection: access, attributes, areas, the date window.
      {{"100", "#B", "--feed-entries=4"},
       {"ARJ.EXE (UTILS)", "BETA.ZIP (UPLOADS)", "PKZIP.EXE (UTILS)", "GAMMA.ZIP (UPLOADS)"}},
      {{"255", "/UTILS"}, {"ARJ.EXE (UTILS)", "PKZIP.EXE (UTILS)"}},
      {{"100", "#B", "-R:D10"}, {"ARJ.EXE (UTILS)", "BETA.ZIP (UPLOADS)", "PKZIP.EXE (UTILS)"}},
      // Date order of the walk changes nothing of the feed's.
      {{"255", "-R", "--feed-entries=2"}, {"MARKED.ZIP (ADULT)", "SECRET.TXT (SYSOP)"}},
      {{"255", "--feed-entries=1"}, {"MARKED.ZIP (ADULT)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.params));
    const JsonValue feed = feedOf(h, c.params);
    EXPECT_EQ(titles(feed), c.expected);
  }
  // Files the feed has no room for are still listed: counted in the
  // pass's totals like every other.
  ProgramResult r = runAt(h, {"255", "--feed-entries=1", "--verbose", "--format=atom", "@FEED.XML"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Quillory: listed 4 areas, 7 files of 135,168 bytes; wrote "), std::string::npos) << r.err;
}

// --feed-entries takes a whole number of 1 to 100000, of six digits at
// the most; anything else is a usage error before anything is written.
TEST(AtomFeed, FeedEntriesTakesANumberOfTheRange) {
  HostRun h;
  h.build(kHost);
  struct Case {
    const char* value;
    size_t entries;  // 0: refused
  };
  const Case cases[] = {{"1", 1},       {"000002", 2}, {"100000", 7}, {"0", 0},   {"100001", 0}, {"0000001", 0},
                        {"1234567", 0}, {"", 0},       {"+3", 0},     {"-3", 0},  {"3x", 0},     {" 3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string option = std::string("--feed-entries=") + c.value;
    if (c.entries > 0) {
      EXPECT_EQ(titles(feedOf(h, {"255", option})).size(), c.entries);
      continue;
    }
    ProgramResult r = runAt(h, {"255", option, "--format=atom", "@REFUSED.XML"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find(std::string("Quillory: --feed-entries needs a number from 1 to 100000, not \"") + c.value +
                         "\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "REFUSED.XML"));
  }
}

TEST(AtomFeed, KeepsItsIdsFromRunToRunAndDatesItsEntries) {
  HostRun h;
  h.build(kHost);
  const JsonValue first = feedOf(h, {"255"}, "1994-04-02 12:00:00");
  const JsonValue later = feedOf(h, {"255"}, "1994-04-09 08:30:10");
  EXPECT_EQ(first["id"].text, later["id"].text);
  EXPECT_EQ(first["updated"].text, "1994-04-02T12:00:00+00:00");
  EXPECT_EQ(later["updated"].text, "1994-04-09T08:30:10+00:00");
  EXPECT_NE(first["title"].text.find("1994"), std::string::npos) << first["title"].text;
  EXPECT_NE(first["title"].text, later["title"].text) << "the title has the day's long date";
  ASSERT_EQ(first["entries"].items.size(), 7u);
  std::set<std::string> ids;
  for (size_t i = 0; i < 7; ++i) {
    const JsonValue& a = first["entries"][i];
    EXPECT_EQ(a["id"].text, later["entries"][i]["id"].text);
    EXPECT_EQ(a["id"].text.rfind("tag:", 0), 0u) << a["id"].text;
    ids.insert(a["id"].text);
  }
  EXPECT_EQ(ids.size(), 7u) << "every entry has an id of its own";
  EXPECT_EQ(first["entries"][2]["id"].text, "tag:quillory.invalid,1994-04-01:UTILS/ARJ.EXE");
  EXPECT_EQ(first["entries"][2]["updated"].text, "1994-04-01T00:00:00+00:00");
  EXPECT_EQ(first["entries"][4]["content"].text, "pkzip\nthe archiver\nsecond line");
  EXPECT_EQ(first["entries"][4]["contentType"].text, "text/plain");
  // A new upload changes no other entry's id.
  h.build(std::string(kHost) + "area LATE title=\"Late\"\nfile NEW.ZIP size=1k date=94-04-03 desc=\"new\"\n");
  const JsonValue grown = feedOf(h, {"255", "--feed-entries=3"}, "1994-04-09 08:30:10");
  ASSERT_EQ(grown["entries"].items.size(), 3u);
  EXPECT_EQ(grown["entries"][0]["title"].text, "NEW.ZIP (LATE)");
  EXPECT_EQ(grown["entries"][1]["id"].text, first["entries"][0]["id"].text);
  EXPECT_EQ(grown["entries"][2]["id"].text, first["entries"][1]["id"].text);
}

TEST(AtomFeed, LinksIntoThePageWhenGivenItsUrl) {
  HostRun h;
  h.build(kHost);
  const JsonValue feed = feedOf(h, {"255", "--base-url=https://BBS.Example.org/files/allfiles.html"});
  std::set<std::string> feedLinks;
  for (const JsonValue& l : feed["links"].items) feedLinks.insert(l["rel"].text + " " + l["href"].text);
  EXPECT_TRUE(feedLinks.count("alternate https://BBS.Example.org/files/allfiles.html")) << testing::PrintToString(feedLinks);
  EXPECT_TRUE(feedLinks.count("self https://BBS.Example.org/files/FEED.XML")) << testing::PrintToString(feedLinks);
  EXPECT_EQ(feed["entries"][2]["links"][0]["href"].text, "https://BBS.Example.org/files/allfiles.html#file-UTILS/ARJ.EXE");
  // The site's host is the ids' authority.
  EXPECT_EQ(feed["entries"][2]["id"].text, "tag:bbs.example.org,1994-04-01:UTILS/ARJ.EXE");
  // Without one, no links at all.
  const JsonValue plain = feedOf(h, {"255"});
  EXPECT_TRUE(plain["links"].items.empty());
  EXPECT_TRUE(plain["entries"][0]["links"].items.empty());

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--base-url=ftp://bbs.example.org/"}, {"--base-url=https://bbs.example.org/a b"},
           {"--base-url=files/allfiles.html"}, {"--feed-entries=0"}, {"--feed-entries=many"},
           {"--feed-entries=100001"}, {"--format=rss"}, {"--feed-entries="}, {"--base-url="}}) {
    SCOPED_TRACE(bad[0]);
    std::vector<std::string> params = bad;
    if (bad[0].rfind("--format=", 0) != 0) params.push_back("--format=atom");
    params.push_back("@BAD.XML");
    ProgramResult r = runAt(h, params);
    EXPECT_EQ(r.exitCode, 64) << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "BAD.XML"));
  }
}

// The feed's link to itself is its file's name resolved against the base
// URL as a relative reference (RFC 3986, 5.2): the host kept, the page's
// last segment, query and fragment replaced, dot segments removed; a name
// outside ASCII, or with bytes a URL cannot hold, is percent-encoded as its
// UTF-8 bytes, in the link and in the feed's id.
TEST(AtomFeed, LinksToItselfByTheBaseUrlResolvedWithItsName) {
  HostRun h;
  h.build(kHost);
  struct Case {
    const char* base;
    const char* output;
    const char* self;
    const char* id;
  } cases[] = {
      {"https://bbs.example.org", "newfiles.xml", "https://bbs.example.org/newfiles.xml", "newfiles.xml"},
      {"https://bbs.example.org/", "newfiles.xml", "https://bbs.example.org/newfiles.xml", "newfiles.xml"},
      {"http://bbs.example.org?page=2", "newfiles.xml", "http://bbs.example.org/newfiles.xml", "newfiles.xml"},
      {"https://bbs.example.org/files/", "new.xml", "https://bbs.example.org/files/new.xml", "new.xml"},
      {"https://bbs.example.org/files/all.html?x=1#top", "new.xml", "https://bbs.example.org/files/new.xml", "new.xml"},
      {"https://bbs.example.org/a/../b/./all.html", "new.xml", "https://bbs.example.org/b/new.xml", "new.xml"},
      {"https://bbs.example.org:8080/../all.html", "new.xml", "https://bbs.example.org:8080/new.xml", "new.xml"},
      {"https://bbs.example.org/files/all.html", "Neu\xc3\xa4.xml", "https://bbs.example.org/files/Neu%C3%A4.xml",
       "Neu%C3%A4.xml"},
      {"https://bbs.example.org/all.html", "a b&c#.xml", "https://bbs.example.org/a%20b%26c%23.xml", "a%20b%26c%23.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " " + c.output);
    ProgramResult r = runAt(h, {"255", "--format=atom", std::string("--base-url=") + c.base, std::string("@") + c.output});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const JsonValue feed = parseFeed(h.work.path + c.output);
    std::string self;
    for (const JsonValue& l : feed["links"].items) {
      if (l["rel"].text == "self") self = l["href"].text;
    }
    EXPECT_EQ(self, c.self);
    EXPECT_EQ(feed["id"].text, std::string("tag:bbs.example.org,1980:allfiles/") + c.id);
  }
}

TEST(AtomFeed, EscapesHostileDescriptions) {
  HostRun h;
  h.build(R"(config nodes=1
area MARKUP title="Tags <b> & \"quotes\""
file A<B>.ZIP size=2k date=93-05-01 desc="<script>x</script> & &amp; ]]> 'q'"
  edf "a line with <i>tags</i> & ampersands"
file SMILE.TXT size=1k date=93-05-02 desc="Smile"
  edfraw "x\x0Ay\x0D"
  edfraw "esc \x1B[2J\x0D"
  edfraw "face \x01\x0D"
)");
  const JsonValue feed = feedOf(h, {"255"});
  ASSERT_EQ(feed["entries"].items.size(), 2u);
  const JsonValue& smile = feed["entries"][0];
  const JsonValue& tags = feed["entries"][1];
  EXPECT_EQ(tags["title"].text, "A<B>.ZIP (MARKUP)");
  EXPECT_EQ(tags["content"].text, "<script>x</script> & &amp; ]]> 'q'\na line with <i>tags</i> & ampersands");
  EXPECT_EQ(smile["content"].text, "Smile\nx◙y\nesc ←[2J\nface ☺");
  const std::string raw = readFile(h.work.path + "FEED.XML");
  EXPECT_TRUE(platform::isValidUtf8(raw));
  EXPECT_EQ(raw.find("<script"), std::string::npos);
  EXPECT_EQ(raw.find('\x1B'), std::string::npos);
  EXPECT_EQ(raw.find('\0'), std::string::npos);
  EXPECT_NE(tags["id"].text.find("A%3CB%3E.ZIP"), std::string::npos) << tags["id"].text;
}

// A zero byte has no glyph: the file's own line drops it, and inside a
// line of its description or a further line it ends that line there, as
// the feed has always shown it; an empty line of a description stays.
TEST(AtomFeed, ZeroBytesOfStoredLines) {
  HostRun h;
  const char host[] = "config nodes=1\narea UTILS title=\"U\"\n"
                      "file A.ZIP size=1k date=93-05-01 desc=\"a\0b\"\n"
                      "  edf \"line one\"\n  edf \"a zero\0byte\"\n  edf \"\"\n  edf \"last\"\n"
                      "file B.ZIP size=1k date=93-05-02 desc=\"b\"\n  extra \"x\0y\"\n  extra \"z\"\n";
  h.build(std::string(host, sizeof host - 1));
  const JsonValue feed = feedOf(h, {"255"});
  ASSERT_EQ(feed["entries"].items.size(), 2u);
  EXPECT_EQ(feed["entries"][0]["content"].text, "b\nx\ny\nz");
  EXPECT_EQ(feed["entries"][1]["content"].text, "ab\nline one\na zero\nbyte\n\nlast");
  EXPECT_EQ(readFile(h.work.path + "FEED.XML").find('\0'), std::string::npos);
}

}  // namespace

namespace {

// How many times `id="ID"` is in the text.
size_t idCount(const std::string& text, const std::string& id) {
  const std::string attribute = "id=\"" + id + "\"";
  size_t n = 0;
  for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) ++n;
  return n;
}

}  // namespace

// Every entry's link names a file of the one page or of the site and an
// id that is on it once: areas whose names need escaping, a name that
// makes the same page name as another's, file names with bytes an id
// cannot hold as they are.
TEST(AtomFeed, EveryLinkLeadsToItsFileInThePageAndInTheSite) {
  HostRun h;
  h.build(R"(config nodes=1
area NEW_STUFF title="New stuff"
file A+B.ZIP size=10k date=94-03-01 desc="plus"
file DOC~1.TXT size=1k date=94-03-02 desc="tilde"
area new-stuff title="Same page name"
file A+B.ZIP size=10k date=94-03-03 desc="the same name in another area"
area UTILS title="Utilities"
file ARJ.EXE size=40k date=94-04-01 desc="arj"
)");
  ASSERT_EQ(runAt(h, {"255", "--format=html", "@PAGE.HTM"}).exitCode, 0);
  ASSERT_EQ(runAt(h, {"255", "--format=html", "@site/"}).exitCode, 0);
  struct Case {
    std::string base;
    std::string page;  // the file every link names, "" for the site's pages
  };
  for (const Case& c : std::vector<Case>{{"https://bbs.example.org/files/PAGE.HTM", "PAGE.HTM"},
                                         {"https://bbs.example.org/files/site/", ""}}) {
    SCOPED_TRACE(c.base);
    const JsonValue feed = feedOf(h, {"255", "--base-url=" + c.base});
    ASSERT_EQ(feed["entries"].items.size(), 4u);
    std::set<std::string> links;
    for (const JsonValue& e : feed["entries"].items) {
      const std::string href = e["links"][0]["href"].text;
      links.insert(href);
      const std::string prefix = "https://bbs.example.org/files/";
      ASSERT_EQ(href.rfind(prefix, 0), 0u) << href;
      const size_t hash = href.find('#');
      ASSERT_NE(hash, std::string::npos) << href;
      const std::string file = href.substr(prefix.size(), hash - prefix.size());
      if (!c.page.empty()) {
        EXPECT_EQ(file, c.page);
      }
      const std::string text = readFile(h.work.path + file);
      EXPECT_EQ(idCount(text, href.substr(hash + 1)), 1u) << href;
    }
    EXPECT_EQ(links.size(), 4u) << "each file has a place of its own";
  }
}
