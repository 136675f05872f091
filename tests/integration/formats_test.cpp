// The listing's other forms, run on built hosts: the UTF-8 text and LF
// line ends against the CP437 listing, the HTML page through a strict
// validator and a browser's parser, the JSON document against the host
// builder's own description of the host, and mask and list files written
// in UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "store/sizes.h"
#include "support/hostrun.h"
#include "support/json.h"
#include "support/runprog.h"
#include "support/tempdir.h"
#include "tools/edfencode.h"
#include "tools/hostdescription.h"

namespace {

using testsupport::HostRun;
using testsupport::JsonValue;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::writeFile;

const char kTidy[] = "/usr/bin/tidy";
const char kPython[] = "/usr/bin/python3";

// A run with the clock stopped, so %T, %D and the JSON's time agree
// between runs.
ProgramResult runAt(const HostRun& h, const std::vector<std::string>& params, testsupport::EnvList extra = {}) {
  return h.runAt("1994-04-02 12:00:00", params, std::move(extra));
}

// Runs and returns the file written (OUT.TXT by default).
std::string listing(const HostRun& h, std::vector<std::string> params, const std::string& name = "OUT.TXT") {
  params.push_back("@" + name);
  ProgramResult r = runAt(h, params);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return readFile(h.work.path + name);
}

// UTF-8 back to CP437 through the program's table; LF line ends back to
// CR LF when `lf`.
std::string backToCp437(const std::string& utf8, bool lf) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += n;
    if (lf && c == '\n') {
      out += "\r\n";
      continue;
    }
    int byte = platform::unicodeToCp437(c);
    if (byte < 0) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << " has no CP437 form";
      return out;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

std::string crlfToLf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The demo host and its file set DEMO, without the disk figures (which
// change between two runs).
void buildDemo(HostRun& h) {
  testsupport::buildHost(readFile(std::string(QUILLORY_SOURCE_DIR) + "/demo/sample-host.txt"), h.host.path);
  for (const char* mask : {"DEMO.MSK", "DEMO.FTN", "DEMO.DIZ"}) {
    writeFile(h.home.path + mask, readFile(std::string(QUILLORY_SOURCE_DIR) + "/demo/home/" + mask));
  }
  std::string header = readFile(std::string(QUILLORY_SOURCE_DIR) + "/demo/home/DEMO.HDR");
  std::string kept;
  for (size_t at = 0; at < header.size();) {
    size_t end = header.find('\n', at);
    end = end == std::string::npos ? header.size() : end + 1;
    std::string line = header.substr(at, end - at);
    if (line.find("%A") == std::string::npos && line.find("%S") == std::string::npos) kept += line;
    at = end;
  }
  writeFile(h.home.path + "DEMO.HDR", kept);
  ASSERT_EQ(runAt(h, {"-N:DEMO", "-W", "@/dev/null"}).exitCode, 0);
}

void buildGenerated(HostRun& h, const std::string& options) {
  std::vector<std::string> argv{QUILLORY_MKHOST, "--generate"};
  for (size_t at = 0; at < options.size();) {
    size_t end = options.find(' ', at);
    if (end == std::string::npos) end = options.size();
    argv.push_back(options.substr(at, end - at));
    at = end + 1;
  }
  argv.push_back(h.host.path);
  ProgramResult r = testsupport::runProgram(argv, {}, h.work.path);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Descriptions that hold what a page or a terminal must not take as it is:
// markup, control bytes, an LF inside a line, a tab.
const char kAwkwardHost[] = R"(config nodes=1
area MARKUP title="Tags <b> & \"quotes\"" free=100 cost=0
file A<B>.ZIP size=2k date=93-05-01 dl=1 plus desc="<script>alert(1)</script> & &amp;"
  edf "a line with <i>tags</i> & ampersands"
file SMILE.TXT size=1k date=93-05-02 star desc="Smile ☺ ♥ ← ⌂"
  edfraw "x\x0Ay\x0D"
  edfraw "tab\x09here\x0D"
  edfraw "esc \x1B[2J\x0D"
area PLAIN title="Plain area"
file Z.ZIP size=1k date=93-01-01 desc="z"
)";

struct NamedHost {
  const char* what;
  std::vector<std::vector<std::string>> params;
};

TEST(Utf8Listing, DecodesBackToTheCp437ListingByteForByte) {
  for (const char* which : {"demo", "generated", "generated-plain", "awkward"}) {
    SCOPED_TRACE(which);
    HostRun h;
    std::vector<std::vector<std::string>> params = {{}, {"-1", "-R"}, {"-S", "-Z", "-E", "-W:20"}};
    const std::string kind = which;
    if (kind == "demo") {
      buildDemo(h);
      params.push_back({"-N:DEMO"});
      params.push_back({"-N:DEMO", "-F"});
    } else if (kind == "generated") {
      buildGenerated(h, "--areas 4 --files 120 --edf-share 0.6 --edf-lines 1-12 --seed 3");
    } else if (kind == "generated-plain") {
      buildGenerated(h, "--areas 3 --files 50 --edf-share 0.9 --edf-lines 2-20 --seed 11 --edf-plain");
    } else {
      h.build(kAwkwardHost);
    }
    for (const auto& p : params) {
      SCOPED_TRACE(testing::PrintToString(p));
      const std::string cp437 = listing(h, p);
      ASSERT_GT(cp437.size(), 100u);
      std::vector<std::string> utf8Params = p;
      utf8Params.push_back("--charset=utf-8");
      const std::string utf8 = listing(h, utf8Params);
      EXPECT_TRUE(platform::isValidUtf8(utf8));
      EXPECT_TRUE(backToCp437(utf8, false) == cp437);
      utf8Params.push_back("--newline=lf");
      const std::string utf8Lf = listing(h, utf8Params);
      EXPECT_EQ(utf8Lf.find('\r'), std::string::npos);
      EXPECT_TRUE(backToCp437(utf8Lf, true) == cp437);
      std::vector<std::string> lfParams = p;
      lfParams.push_back("--newline=lf");
      EXPECT_TRUE(listing(h, lfParams) == crlfToLf(cp437));
    }
  }
}

TEST(Utf8Listing, ControlBytesBecomeGlyphsAndTheDizStaysCp437) {
  HostRun h;
  h.build(kAwkwardHost);
  writeFile(h.home.path + "AWK.DIZ", "Files: %F \xC4\xC4\r\n");
  ASSERT_EQ(runAt(h, {"-N:AWK", "-W", "@/dev/null"}).exitCode, 0);
  listing(h, {"-N:AWK"});
  const std::string diz = readFile(h.work.path + "FILE_ID.DIZ");
  const std::string utf8 = listing(h, {"-N:AWK", "--charset=utf-8"});
  // An LF inside a description is no line end, ESC no escape, a TAB no tab.
  EXPECT_NE(utf8.find("x◙y"), std::string::npos);
  EXPECT_NE(utf8.find("tab○here"), std::string::npos);
  EXPECT_NE(utf8.find("esc ←[2J"), std::string::npos);
  EXPECT_EQ(utf8.find('\x1B'), std::string::npos);
  EXPECT_EQ(readFile(h.work.path + "FILE_ID.DIZ"), diz);
  EXPECT_EQ(diz, "Files: 3   \xC4\r\n");
  listing(h, {"-N:AWK", "--format=html"});
  EXPECT_EQ(readFile(h.work.path + "FILE_ID.DIZ"), diz);
  listing(h, {"-N:AWK", "--format=json"});
  EXPECT_EQ(readFile(h.work.path + "FILE_ID.DIZ"), diz);
}

// ---- HTML

struct ParsedPage {
  JsonValue page;  // pre, links, ids, idsInPre (tests/support/html_text.py)
};

JsonValue parsePage(const HostRun& h, const std::string& name) {
  ProgramResult r = testsupport::runProgram(
      {kPython, std::string(QUILLORY_SOURCE_DIR) + "/tests/support/html_text.py", h.work.path + name}, {},
      h.work.path);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  JsonValue v;
  std::string error;
  EXPECT_TRUE(testsupport::parseJson(r.out, v, error)) << error;
  return v;
}

void expectValidHtml(const HostRun& h, const std::string& name) {
  ASSERT_TRUE(testsupport::fileExistsOnDisk(kTidy)) << "tidy is needed: scripts/ensure-deps.sh test installs it";
  ProgramResult r = testsupport::runProgram({kTidy, "-q", "-e", "--show-warnings", "yes", "--gnu-emacs", "yes",
                                             h.work.path + name},
                                            {}, h.work.path);
  EXPECT_EQ(r.exitCode, 0) << "tidy: " << r.err << r.out;
  EXPECT_EQ(r.err, "");
}

// Checks a page against the UTF-8 listing of the same run and the JSON
// document's per-area counts.
void expectPageOfListing(const HostRun& h, const std::vector<std::string>& params, bool headersShown) {
  std::vector<std::string> p = params;
  p.push_back("--charset=utf-8");
  const std::string utf8 = listing(h, p);
  p = params;
  p.push_back("--format=html");
  const std::string html = listing(h, p, "PAGE.HTM");
  expectValidHtml(h, "PAGE.HTM");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  const JsonValue page = parsePage(h, "PAGE.HTM");
  const std::string pre = page["pre"].text;
  EXPECT_TRUE(pre == crlfToLf(utf8)) << "the page's text differs from the UTF-8 listing";

  p = params;
  p.push_back("--format=json");
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(testsupport::parseJson(listing(h, p, "DOC.JSN"), doc, error)) << error;
  std::vector<std::pair<std::string, int64_t>> withFiles;
  for (const JsonValue& a : doc["areas"].items) {
    if (a["fileCount"].integer() > 0 || !headersShown) withFiles.emplace_back(a["name"].text, a["fileCount"].integer());
  }

  // One link a listed area, to an id in the <pre>, before its header; an
  // id for every file, at the start of its line, after its area's.
  const auto& links = page["links"].items;
  std::vector<JsonValue> anchors;
  int64_t filesListed = 0;
  for (const JsonValue& a : doc["areas"].items) filesListed += a["fileCount"].integer();
  int64_t fileAnchors = 0;
  std::string areaPart;
  for (const JsonValue& a : page["idsInPre"].items) {
    const std::string id = a[0].text;
    if (id.rfind("area-", 0) == 0) {
      anchors.push_back(a);
      areaPart = "file-" + id.substr(5) + "/";
      continue;
    }
    ++fileAnchors;
    ASSERT_EQ(id.rfind(areaPart, 0), 0u) << id << " is not of the area " << areaPart;
    // The name, its "~XX" bytes as they are in the UTF-8 text's glyphs.
    std::string name;
    for (size_t i = areaPart.size(); i < id.size(); ++i) {
      if (id[i] == '~') {
        const auto b = static_cast<uint8_t>(std::stoi(id.substr(i + 1, 2), nullptr, 16));
        name += b < 0x80 ? std::string(1, static_cast<char>(b)) : std::string(platform::cp437GlyphUtf8(b));
        i += 2;
      } else {
        name += id[i];
      }
    }
    const size_t at = static_cast<size_t>(a[1].integer());
    EXPECT_TRUE(at == 0 || pre[at - 1] == '\n') << id << " is not at a line start";
    EXPECT_EQ(pre.compare(at, name.size(), name), 0) << id << " is not before its file's line";
  }
  EXPECT_EQ(fileAnchors, filesListed) << "an anchor for every file listed";
  ASSERT_EQ(links.size(), anchors.size());
  ASSERT_EQ(links.size(), withFiles.size());
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string id = anchors[i][0].text;
    const size_t at = static_cast<size_t>(anchors[i][1].integer());
    EXPECT_EQ(links[i]["href"].text, "#" + id);
    EXPECT_EQ(links[i]["text"].text, withFiles[i].first);
    EXPECT_TRUE(at == 0 || pre[at - 1] == '\n') << id << " is not at a line start";
    if (headersShown) {
      // The area's name is in the first lines of its header.
      size_t fourLines = at;
      for (int l = 0; l < 4 && fourLines != std::string::npos; ++l) fourLines = pre.find('\n', fourLines + 1);
      EXPECT_NE(pre.substr(at, fourLines - at).find(withFiles[i].first), std::string::npos) << id;
    }
    const std::string count = "(" + std::to_string(withFiles[i].second) + (withFiles[i].second == 1 ? " file)" : " files)");
    EXPECT_NE(html.find("<a href=\"#" + id + "\">"), std::string::npos);
    EXPECT_NE(html.find(count), std::string::npos) << count;
  }
  auto ids = page["ids"].items;
  std::vector<std::string> names;
  for (const JsonValue& v : ids) names.push_back(v.text);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "an id given twice";
}

TEST(HtmlListing, ValidPageWhoseTextIsTheUtf8Listing) {
  {
    SCOPED_TRACE("demo");
    HostRun h;
    buildDemo(h);
    expectPageOfListing(h, {"-N:DEMO"}, true);
    expectPageOfListing(h, {}, true);
  }
  {
    SCOPED_TRACE("awkward");
    HostRun h;
    h.build(kAwkwardHost);
    expectPageOfListing(h, {}, true);
    expectPageOfListing(h, {"-Y", "--newline=lf"}, true);
    // An include list that names an area twice lists it twice.
    expectPageOfListing(h, {"/PLAIN", "/MARKUP", "/PLAIN"}, true);
  }
  {
    SCOPED_TRACE("generated, through the spill file");
    HostRun h;
    buildGenerated(h, "--areas 5 --files 300 --edf-share 0.5 --edf-lines 1-10 --seed 5");
    expectPageOfListing(h, {}, true);
    expectPageOfListing(h, {"-R", "-1"}, true);
    expectPageOfListing(h, {"-F"}, false);
  }
}

// A header mask with the walk's totals, or standard output: the page's
// body waits in the spill file and its anchors are put in as it is copied.
TEST(HtmlListing, PageThroughTheSpillFile) {
  HostRun h;
  buildGenerated(h, "--areas 5 --files 300 --edf-share 0.5 --edf-lines 1-10 --seed 5");
  ASSERT_EQ(runAt(h, {"-N:COUNTED", "-W", "@/dev/null"}).exitCode, 0);
  writeFile(h.home.path + "COUNTED.HDR", "Files: %F <b>&\r\n");
  expectPageOfListing(h, {"-N:COUNTED"}, true);

  // To standard output the same page, but for the blanks that held the
  // room for the head in a file.
  listing(h, {"--format=html"}, "PAGE.HTM");
  ProgramResult r = runAt(h, {"--format=html", "255"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  writeFile(h.work.path + "PIPE.HTM", r.out);
  expectValidHtml(h, "PIPE.HTM");
  const JsonValue inFile = parsePage(h, "PAGE.HTM");
  const JsonValue inPipe = parsePage(h, "PIPE.HTM");
  EXPECT_TRUE(inFile["pre"].text == inPipe["pre"].text);
  ASSERT_EQ(inFile["idsInPre"].items.size(), inPipe["idsInPre"].items.size());
  for (size_t i = 0; i < inFile["idsInPre"].items.size(); ++i) {
    EXPECT_EQ(inFile["idsInPre"][i][1].integer(), inPipe["idsInPre"][i][1].integer());
  }
}

// Standard output, a pipe or a regular file, gets the page a file gets but
// for the blanks that hold the room for the head there: the head, of the
// areas counted ahead of the walk, then the body as the walk goes.
TEST(HtmlListing, StandardOutputGetsThePageOfTheFileHeadFirst) {
  HostRun h;
  buildGenerated(h, "--areas 5 --files 300 --edf-share 0.5 --edf-lines 1-10 --seed 5");
  const testsupport::EnvList env = h.env();
  // Every run on the same clock: the page's title has the day.
  auto run = [&](const std::vector<std::string>& params, const char* redirect) {
    std::vector<std::string> argv{"/bin/sh", "-c", std::string("exec \"$0\" \"$@\"") + redirect, QUILLORY_BINARY};
    argv.insert(argv.end(), params.begin(), params.end());
    ProgramResult r = testsupport::runProgram(argv, env, h.work.path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  for (const std::vector<std::string>& p : {std::vector<std::string>{"255", "--format=html"},
                                            {"255", "--format=html", "--newline=lf"},
                                            {"255", "--format=html", "-R", "-1"}}) {
    SCOPED_TRACE(testing::PrintToString(p));
    std::vector<std::string> toFile = p;
    toFile.push_back("@PAGE.HTM");
    run(toFile, "");
    std::string page = readFile(h.work.path + "PAGE.HTM");
    const size_t pre = page.find("<pre>");
    ASSERT_NE(pre, std::string::npos);
    const size_t blanks = page.find_last_not_of(' ', pre - 1) + 1;
    ASSERT_GT(pre - blanks, 100u) << "the file's page kept no room for its head";
    page.erase(blanks, pre - blanks);
    const std::string piped = run(p, "");
    run(p, " >STDOUT.HTM");
    EXPECT_NE(piped.find("<a href=\"#area-"), std::string::npos);
    EXPECT_TRUE(piped == page) << "first difference at byte "
                               << std::mismatch(piped.begin(), piped.end(), page.begin(), page.end()).first -
                                      piped.begin();
    EXPECT_TRUE(readFile(h.work.path + "STDOUT.HTM") == page);
    EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "DAZOZU.TMP"), std::vector<std::string>{});
  }
}

// The areas counted ahead of the walk for the head of a page to standard
// output are the ones the walk lists, whatever leaves an area out or
// empty, and what is wrong with a database is told once, by the walk.
TEST(HtmlListing, StandardOutputHeadNamesTheAreasTheWalkLists) {
  HostRun h;
  h.build(R"(config nodes=1 pause=3
area UTILS title="Utilities"
file ZIP.ZIP size=2k date=93-05-01 desc="zip"
  edf "and more"
file ARJ.ARJ size=1k date=93-06-01 desc="arj"
area EMPTY title="Nothing here"
area OLD title="Old files only"
file OLD.ZIP size=1k date=91-01-01 desc="old"
area SYSOP access=200 title="Sysop only"
file SECRET.ZIP size=1k date=93-05-01 desc="secret"
area GAMES title="Games"
file DOOM.ZIP size=9k date=93-12-10 desc="doom"
area GONE title="Database removed"
file X.ZIP size=1k date=93-05-01 desc="x"
area CUT title="Root past the end"
file A.ZIP size=1k date=93-05-01 desc="a"
file B.ZIP size=1k date=93-05-02 desc="b"
)");
  ASSERT_EQ(std::remove(h.hostFile("BBS/DATA/GONE.SL2").c_str()), 0);
  {
    // The name tree's root (at byte 12) names a record past the end.
    FILE* f = std::fopen(h.hostFile("BBS/DATA/CUT.SL2").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const unsigned char root[4] = {0xE7, 0x03, 0, 0};
    ASSERT_EQ(std::fseek(f, 12, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(root, 1, 4, f), 4u);
    std::fclose(f);
  }
  struct Case {
    std::vector<std::string> params;
    const char* linked;     // an area the head must link to (null: none)
    const char* notLinked;  // one it must not
  } cases[] = {
      {{}, "EMPTY", "SYSOP"},
      {{"-Y"}, "UTILS", "EMPTY"},
      {{"-F"}, "GAMES", "EMPTY"},
      {{"-O"}, "EMPTY", "GONE"},
      {{"-O", "-Y"}, "UTILS", "EMPTY"},
      {{"-F", "-O"}, nullptr, "UTILS"},  // nothing of any area in the body
      {{"-R:-01/01/92", "-Y"}, "UTILS", "OLD"},
      {{"-R"}, "CUT", "GONE"},
      {{"-GAMES"}, "UTILS", "GAMES"},
      {{"/UTILS", "/GAMES", "/UTILS"}, "UTILS-2", "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.params));
    std::vector<std::string> params{"100", "--format=html"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    std::vector<std::string> toFile = params;
    toFile.push_back("@PAGE.HTM");
    const ProgramResult inFile = runAt(h, toFile);
    ASSERT_EQ(inFile.exitCode, 0) << inFile.err;
    std::string page = readFile(h.work.path + "PAGE.HTM");
    const size_t pre = page.find("<pre>");
    ASSERT_NE(pre, std::string::npos);
    const size_t blanks = page.find_last_not_of(' ', pre - 1) + 1;
    page.erase(blanks, pre - blanks);
    const ProgramResult piped = runAt(h, params);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_TRUE(piped.out == page) << "first difference at byte "
                                   << std::mismatch(piped.out.begin(), piped.out.end(), page.begin(), page.end()).first -
                                          piped.out.begin();
    EXPECT_EQ(piped.err, inFile.err) << "the same warnings, each once";
    const std::string head = page.substr(0, blanks);
    if (c.linked) {
      EXPECT_NE(head.find(std::string("href=\"#area-") + c.linked + "\""), std::string::npos) << head;
    }
    EXPECT_EQ(head.find(std::string("href=\"#area-") + c.notLinked + "\""), std::string::npos) << head;
  }
  // Both databases were told of, once each.
  const ProgramResult r = runAt(h, {"100", "--format=html"});
  EXPECT_NE(r.err.find("area GONE skipped"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("area CUT is listed only as far"), r.err.rfind("area CUT is listed only as far")) << r.err;
  EXPECT_NE(r.err.find("area CUT is listed only as far"), std::string::npos) << r.err;
}

TEST(HtmlListing, StandardOutputGetsTheSamePage) {
  HostRun h;
  h.build(kAwkwardHost);
  const std::string page = listing(h, {"--format=html"});
  ProgramResult r = runAt(h, {"--format=html", "255"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out == page);
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "DAZOZU.TMP"), std::vector<std::string>{});
  ProgramResult j = runAt(h, {"--format=json", "255"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  EXPECT_TRUE(j.out == listing(h, {"--format=json"}));
}

// ---- JSON

const char kJsonHost[] = R"(config nodes=1
area UTILS access=5 attrs=B title="General Utilities" free=1200 cost=25
file ZIPPER.ZIP size=1536 date=1993-12-31 dl=250 plus desc="Zip it \"fast\""
  edf "The fastest packer in town, and it's free for private use too."
  edf "  kept as stored, leading blanks and all"
  edf "┌────┐"
file ARCTOOL.ARJ size=100000 date=1994-01-05 dl=0 star desc="Archive tool"
  extra "an extra line"
  extra "and a second"
file MIDDLE.TXT size=0 date=1993-06-15 dl=12345 plus=3 desc="Middle"
file SAMEDAY.TXT size=10 date=1993-06-15 desc="Same day as middle"
area GAMES access=10 attrs=A title="Games and Entertainment"
file CHESS.ZIP size=512000 date=1992-11-02 dl=87 desc="Chess"
area SYSOP access=100 title="Sysop only"
file SECRET.ZIP size=1k date=1993-01-01 desc="secret"
area EMPTY title="Nothing here"
)";

// The files of an area as the program should list them.
std::vector<tools::FileModel> expectedFiles(const tools::AreaModel& area, bool dateOrder, int newestYmd) {
  std::vector<tools::FileModel> files;
  for (const tools::FileModel& f : area.files) {
    int ymd = f.fullYear * 10000 + f.date[1] * 100 + f.date[2];
    if (ymd <= newestYmd) files.push_back(f);
  }
  if (dateOrder) {
    // The builder's date chain: newest first, ties in input order.
    std::stable_sort(files.begin(), files.end(), [](const tools::FileModel& a, const tools::FileModel& b) {
      return std::make_tuple(a.fullYear, a.date[1], a.date[2]) > std::make_tuple(b.fullYear, b.date[1], b.date[2]);
    });
  } else {
    std::sort(files.begin(), files.end(), [](const tools::FileModel& a, const tools::FileModel& b) { return a.name < b.name; });
  }
  return files;
}

std::string utf8Of(const std::string& cp437) { return platform::cp437ToUtf8(cp437); }

// The date range as the document should give it: null for a bound that was
// not set.
struct WantedRange {
  const char* after = nullptr;
  const char* through = nullptr;
};

void expectBound(const JsonValue& bound, const char* want) {
  if (want == nullptr) {
    EXPECT_TRUE(bound.isNull()) << bound.text;
  } else {
    EXPECT_EQ(bound.text, want);
  }
}

void expectDocumentOfHost(const JsonValue& doc, const tools::HostModel& host, int maxAccess,
                          const std::string& excluded, bool dateOrder, int newestYmd, WantedRange range = {}) {
  EXPECT_EQ(doc["program"].text, "Quillory");
  EXPECT_EQ(doc["version"].text, "0.99.9");
  EXPECT_EQ(doc["made"].text, "1994-04-02T12:00:00+00:00");
  const JsonValue& s = doc["settings"];
  EXPECT_EQ(s["accessLevel"].integer(), maxAccess);
  EXPECT_EQ(s["excludedAttributes"].text, excluded);
  EXPECT_EQ(s["sortOrder"].text, dateOrder ? "date" : "name");
  expectBound(s["dateRange"]["after"], range.after);
  expectBound(s["dateRange"]["through"], range.through);

  // FILEDIR.SL2 gives the areas in name order.
  std::vector<tools::AreaModel> areas;
  for (const tools::AreaModel& a : host.areas) {
    bool attrExcluded = false;
    for (char letter : excluded) attrExcluded = attrExcluded || (a.attributes >> (letter - 64) & 1);
    if (a.accessLevel <= maxAccess && !attrExcluded) areas.push_back(a);
  }
  std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const auto& got = doc["areas"].items;
  ASSERT_EQ(got.size(), areas.size());
  int64_t allFiles = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    const tools::AreaModel& want = areas[i];
    const JsonValue& area = got[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(area["name"].text, want.name);
    EXPECT_EQ(area["description"].text, utf8Of(want.title));
    EXPECT_EQ(area["accessLevel"].integer(), want.accessLevel);
    const std::vector<tools::FileModel> files = expectedFiles(want, dateOrder, newestYmd);
    const auto& gotFiles = area["files"].items;
    ASSERT_EQ(gotFiles.size(), files.size());
    int64_t bytes = 0;
    for (size_t k = 0; k < files.size(); ++k) {
      const tools::FileModel& f = files[k];
      const JsonValue& g = gotFiles[k];
      SCOPED_TRACE(f.name);
      const int64_t size = (f.sizeBytes + 127) / 128 * 128;
      bytes += size;
      EXPECT_EQ(g["name"].text, utf8Of(f.name));
      EXPECT_EQ(g["size"].integer(), size);
      EXPECT_EQ(g["downloads"].integer(), f.downloads);
      char date[16];
      snprintf(date, sizeof date, "%04d-%02d-%02d", f.fullYear, f.date[1], f.date[2]);
      EXPECT_EQ(g["date"].text, date);
      EXPECT_EQ(g["marks"]["plus"].boolean, f.plusMarks[0] || f.plusMarks[1] || f.plusMarks[2]);
      EXPECT_EQ(g["marks"]["star"].boolean, f.starMark != 0);
      EXPECT_EQ(g["description"].text, utf8Of(f.description));
      std::vector<std::string> lines;
      for (const tools::EdfPiece& piece : f.edf) lines.push_back(utf8Of(tools::storableEdfText(piece.text)));
      if (f.edf.empty()) {
        for (const std::string& extra : f.extraLines) lines.push_back(utf8Of(extra));
      }
      const auto& gotLines = g["extendedDescription"].items;
      ASSERT_EQ(gotLines.size(), lines.size());
      for (size_t l = 0; l < lines.size(); ++l) EXPECT_EQ(gotLines[l].text, lines[l]);
    }
    EXPECT_EQ(area["fileCount"].integer(), static_cast<int64_t>(files.size()));
    EXPECT_EQ(area["bytes"].integer(), bytes);
    allFiles += static_cast<int64_t>(files.size());
  }
  EXPECT_EQ(doc["areaCount"].integer(), static_cast<int64_t>(areas.size()));
  EXPECT_EQ(doc["fileCount"].integer(), allFiles);
}

JsonValue document(const HostRun& h, const std::vector<std::string>& params) {
  std::vector<std::string> p = params;
  p.push_back("--format=json");
  JsonValue doc;
  std::string error;
  const std::string text = listing(h, p, "DOC.JSN");
  EXPECT_TRUE(platform::isValidUtf8(text));
  EXPECT_TRUE(testsupport::parseJson(text, doc, error)) << error << "\n" << text;
  return doc;
}

TEST(JsonListing, FieldByFieldTheHostThatWasBuilt) {
  HostRun h;
  const std::string description = std::string("dospaths C:\\BBS\n") + kJsonHost;
  testsupport::buildHost(description, h.host.path);
  const tools::DescriptionResult model = tools::parseHostDescription(description);
  ASSERT_TRUE(model.errors.empty());
  const tools::HostModel& host = model.host;
  {
    SCOPED_TRACE("defaults");
    expectDocumentOfHost(document(h, {}), host, 255, "", false, 19940402);
  }
  {
    SCOPED_TRACE("access level, attributes, date order and range");
    expectDocumentOfHost(document(h, {"50", "#B", "-R", "-R:+12/31/93"}), host, 50, "B", true, 19931231,
                         {nullptr, "1993-12-31"});
  }
  {
    SCOPED_TRACE("an oldest date alone; the newest bound stays open");
    expectDocumentOfHost(document(h, {"-R:-01/01/80"}), host, 255, "", false, 19940402, {"1980-01-01", nullptr});
  }
  {
    SCOPED_TRACE("layout toggles and masks do not apply");
    writeFile(h.home.path + "MASKED.MSK", "Area %N\r\n");
    writeFile(h.home.path + "MASKED.HDR", "Header %F\r\n");
    ASSERT_EQ(runAt(h, {"-N:MASKED", "-W", "@/dev/null"}).exitCode, 0);
    expectDocumentOfHost(document(h, {"-N:MASKED", "-1", "-F", "-O", "-S", "-Z", "-U", "-D", "-Y"}), host, 255, "",
                         false, 19940402);
  }
}

TEST(JsonListing, StreamedDocumentOfAGeneratedHostParses) {
  HostRun h;
  buildGenerated(h, "--areas 6 --files 400 --edf-share 0.5 --edf-lines 1-15 --seed 9");
  for (const auto& p : std::vector<std::vector<std::string>>{{}, {"-R", "--newline=lf"}}) {
    const JsonValue doc = document(h, p);
    int64_t files = 0;
    for (const JsonValue& a : doc["areas"].items) {
      EXPECT_EQ(a["fileCount"].integer(), static_cast<int64_t>(a["files"].items.size()));
      files += a["fileCount"].integer();
    }
    EXPECT_EQ(doc["fileCount"].integer(), files);
    EXPECT_GT(files, 1000);
  }
}

// The file names of a text listing in CP437, in order: the lines that start
// in the first column with a name (area headers, column keys and
// descriptions start with a blank or a rule, an area's totals line with
// "Files: ").
std::vector<std::string> textListingFiles(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty() || line[0] == ' ' || static_cast<unsigned char>(line[0]) == 0xC4) continue;
    if (line.compare(0, 7, "Files: ") == 0) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

// Whatever the selection, order and date range, the JSON document and the
// text listing hold the same files in the same order.
TEST(EveryForm, ListsTheSameFilesInTheSameOrder) {
  HostRun h;
  buildGenerated(h, "--areas 8 --files 60 --edf-share 0.3 --edf-lines 1-4 --seed 3");
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-R"}, {"-R:-06/01/91", "-R:+03/01/93"}, {"-R", "-R:-01/01/94"}, {"20"}, {"#AB", "-R"},
  };
  for (const std::vector<std::string>& params : cases) {
    std::string what;
    for (const std::string& p : params) what += p + " ";
    SCOPED_TRACE(what);
    std::vector<std::string> text = params;
    text.push_back("-E");  // empty areas too, as the document has them
    const std::vector<std::string> listed = textListingFiles(listing(h, text));
    const JsonValue doc = document(h, params);
    std::vector<std::string> inDocument;
    for (const JsonValue& a : doc["areas"].items) {
      for (const JsonValue& f : a["files"].items) inDocument.push_back(f["name"].text);
    }
    EXPECT_EQ(listed, inDocument);
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(doc["fileCount"].integer(), static_cast<int64_t>(listed.size()));
  }
}

// Areas whose lines are many times what the stores hold: their headers
// carry the totals of the files listed below them (also with a date range),
// every form lists the same to a file and to standard output, and the
// page's anchors stand before the areas' headers.
TEST(LargeAreas, TotalsAndEveryOutputAgree) {
  HostRun h;
  buildGenerated(h, "--areas 3 --files 2500 --edf-share 0.3 --edf-lines 1-6 --seed 11");
  const std::vector<std::vector<std::string>> cases = {{}, {"-R"}, {"-R:-06/01/91", "-R:+03/01/95"}};
  for (const std::vector<std::string>& params : cases) {
    std::string what;
    for (const std::string& p : params) what += p + " ";
    SCOPED_TRACE(what);
    const std::string text = listing(h, params);
    ASSERT_GT(text.size(), 3u * 128 * 1024);  // each area past the stores
    std::vector<std::string> sizes;
    for (size_t at = text.find("Size: "); at != std::string::npos; at = text.find("Size: ", at + 1)) {
      sizes.push_back(text.substr(at + 6, text.find(' ', at + 6) - at - 6));
    }
    const JsonValue doc = document(h, params);
    std::vector<std::string> expected;
    for (const JsonValue& a : doc["areas"].items) {
      if (a["fileCount"].integer() > 0) expected.push_back(store::formatSize(a["bytes"].integer()));
    }
    EXPECT_EQ(sizes, expected);

    for (const std::vector<std::string>& form :
         std::vector<std::vector<std::string>>{{}, {"--charset=utf-8"}, {"--format=json"}}) {
      std::vector<std::string> p = params;
      p.insert(p.end(), form.begin(), form.end());
      const std::string inFile = listing(h, p);
      p.push_back("255");
      ProgramResult r = runAt(h, p);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(r.out == inFile) << (form.empty() ? "text" : form[0]) << " differs on standard output";
    }
    expectPageOfListing(h, params, true);
  }
}

// ---- UTF-8 masks and list files

TEST(Utf8Masks, GiveTheListingOfTheSameMasksInCp437) {
  HostRun h;
  h.build(kJsonHost);
  // The same masks twice: in UTF-8 as a Linux editor writes them, with a
  // byte-order mark on one, and in code page 437.
  const std::string dirUtf8 = "┌─ %N ─────── é ü ─┐\n│ — %D:C          │ ½ │\n└─ Files: %W ── ß ┘\n";
  const std::string dirCp437 = "\xDA\xC4 %N \xC4\xC4\xC4\xC4\xC4\xC4\xC4 \x82 \x81 \xC4\xBF\r\n"
                               "\xB3 - %D:C          \xB3 \xAB \xB3\r\n"
                               "\xC0\xC4 Files: %W \xC4\xC4 \xE1 \xD9\r\n";
  const std::string hdrUtf8 = "\xEF\xBB\xBF╔══ Fichiers — %F ══╗\n%%NEWSU8.TXT\n";
  const std::string hdrCp437 = "\xC9\xCD\xCD Fichiers - %F \xCD\xCD\xBB\r\n%%NEWSCP.TXT\r\n";
  writeFile(h.work.path + "NEWSU8.TXT", "Neu: Spiele für alle — “gratis”\n");
  writeFile(h.work.path + "NEWSCP.TXT", "Neu: Spiele f\x81r alle - \"gratis\"\r\n");
  for (const char* set : {"U8", "CP"}) {
    ASSERT_EQ(runAt(h, {std::string("-N:") + set, "-W", "@/dev/null"}).exitCode, 0);
  }
  writeFile(h.home.path + "U8.MSK", dirUtf8);
  writeFile(h.home.path + "CP.MSK", dirCp437);
  writeFile(h.home.path + "U8.HDR", hdrUtf8);
  writeFile(h.home.path + "CP.HDR", hdrCp437);
  writeFile(h.home.path + "U8.FTN", "── %C areas ──\n");
  writeFile(h.home.path + "CP.FTN", "\xC4\xC4 %C areas \xC4\xC4\r\n");
  ProgramResult u8 = runAt(h, {"-N:U8", "@U8.TXT"});
  ProgramResult cp = runAt(h, {"-N:CP", "@CP.TXT"});
  ASSERT_EQ(u8.exitCode, 0) << u8.err;
  ASSERT_EQ(cp.exitCode, 0) << cp.err;
  EXPECT_EQ(u8.err, "");
  const std::string fromUtf8 = readFile(h.work.path + "U8.TXT");
  EXPECT_TRUE(fromUtf8 == readFile(h.work.path + "CP.TXT"));
  // The placement counted characters: the frame's first line keeps its
  // 20 columns.
  const size_t top = fromUtf8.find("\xDA\xC4 UTILS");
  ASSERT_NE(top, std::string::npos);
  EXPECT_EQ(fromUtf8.find("\r\n", top) - top, 20u);
  EXPECT_NE(fromUtf8.find("Spiele f\x81r alle - \"gratis\"\r\n"), std::string::npos);
}

TEST(Utf8Masks, CharacterWithoutCp437FormIsAQuestionMarkAndOneWarning) {
  HostRun h;
  h.build(kJsonHost);
  ASSERT_EQ(runAt(h, {"-N:EMO", "-W", "@/dev/null"}).exitCode, 0);
  writeFile(h.home.path + "EMO.HDR", "List é\nsecond\nSmile 😀 and € — %F\n🎉 again\n");
  // An exclude list is read again for every area: still one warning.
  writeFile(h.work.path + "SKIP.LST", "# Areas to leave out — “sysop” ✓\nSYSOP\n");
  ProgramResult r = runAt(h, {"-N:EMO", "-@SKIP.LST", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string out = readFile(h.work.path + "OUT.TXT");
  EXPECT_EQ(out.substr(0, out.find("\r\n\r\n")), "List \x82\r\nsecond\r\nSmile ? and ? - 5   \r\n? again");
  EXPECT_EQ(out.find("SYSOP"), std::string::npos);
  EXPECT_NE(r.err.find("EMO.HDR line 3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SKIP.LST line 1: "), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

// ---- Options

TEST(OutputOptions, UnknownValueIsAUsageError) {
  HostRun h;
  h.build(kJsonHost);
  for (const char* bad : {"--format=pdf", "--charset=latin1", "--newline=cr"}) {
    ProgramResult r = h.run({bad, "@OUT.TXT"});
    EXPECT_EQ(r.exitCode, 64) << bad;
    EXPECT_NE(r.err.find(std::string(bad).substr(std::string(bad).find('=') + 1)), std::string::npos) << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
  }
}

}  // namespace
