// Text stored in the host (descriptions, area titles) that holds control
// bytes: in UTF-8 and HTML none of it acts as one, whatever path the
// listing takes to its output; the code page 437 listing keeps the bytes.
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

// A description and an area title that hold CR LF and what would pass for
// a listed file after it; enough files after them that a listing to
// standard output goes through the spill file.
std::string forgingHost() {
  std::string host =
      "config nodes=1\n"
      "area UPLOADS title=\"New\\x0D\\x0AFAKE     uploads\"\n"
      "file ALPHA.ZIP size=10k date=93-01-01 desc=\"one\\x0D\\x0AFAKE.ZIP   999.0k 999  1-01-93\"\n";
  for (int i = 0; i < 1500; ++i) {
    host += "file F" + std::to_string(i) + ".ZIP size=1k date=93-01-02 desc=\"a file to fill the listing store\"\n";
  }
  host += "area ZULU title=\"Last area\"\nfile OMEGA.ZIP size=1k date=93-01-03 desc=\"tab\\x09here\"\n";
  return host;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(StoredText, ForgesNoLineInUtf8OrHtml) {
  HostRun h;
  h.build(forgingHost());
  struct Case {
    std::vector<std::string> options;
    bool toFile;  // written as the walk goes; else to standard output, through the spill file
  } cases[] = {
      {{"--charset=utf-8"}, true},
      {{"--charset=utf-8"}, false},
      {{"--charset=utf-8", "--newline=lf"}, false},
      {{"--format=html"}, true},
      {{"--format=html"}, false},
      {{"--format=html", "--newline=lf"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> params = c.options;
    params.push_back("255");
    if (c.toFile) params.push_back("@OUT.TXT");
    const std::string what = params[0] + (params.size() > 2 && params[1] != "255" ? " " + params[1] : "") +
                             (c.toFile ? " to a file" : " to standard output");
    ProgramResult r = h.run(params);
    ASSERT_EQ(r.exitCode, 0) << what << "\n" << r.err;
    const std::string text = c.toFile ? testsupport::readFile(h.work.path + "OUT.TXT") : r.out;
    for (const std::string& line : linesOf(text)) {
      EXPECT_NE(line.rfind("FAKE", 0), 0u) << what << ": a line of its own: " << line;
    }
    EXPECT_NE(text.find("one♪◙FAKE.ZIP   999.0k"), std::string::npos) << what;
    EXPECT_NE(text.find("New♪◙FAKE     uploads"), std::string::npos) << what;
    EXPECT_NE(text.find("tab○here"), std::string::npos) << what;
    EXPECT_EQ(text.find('\0'), std::string::npos) << what << ": a mark reached the listing";
    if (c.options[0] == "--format=html") {
      EXPECT_NE(text.find("UPLOADS</a> New♪◙FAKE     uploads (1501 files)"), std::string::npos) << what;
      // The last area's anchor stands right before its part, as it would
      // without the marks of the first area's stored text.
      const std::string anchor = "<a id=\"area-ZULU\"></a>";
      const size_t at = text.find(anchor);
      ASSERT_NE(at, std::string::npos) << what;
      const std::string eol = c.options.size() > 1 ? "\n" : "\r\n";
      EXPECT_EQ(text.substr(at + anchor.size(), eol.size() + 3), eol + "─") << what;
      EXPECT_EQ(text.find("F999.ZIP", at), std::string::npos) << what;
    }
  }
  // A site's pages take the same marks: each file's markup keeps them for
  // the writer, which shows the glyphs.
  ASSERT_EQ(::mkdir((h.work.path + "SITE").c_str(), 0755), 0);
  ProgramResult site = h.run({"--format=html", "255", "@SITE/"});
  ASSERT_EQ(site.exitCode, 0) << site.err;
  const std::string uploads = testsupport::readFile(h.work.path + "SITE/uploads.html");
  const std::string zulu = testsupport::readFile(h.work.path + "SITE/zulu.html");
  for (const std::string& page : {uploads, zulu}) {
    for (const std::string& line : linesOf(page)) EXPECT_NE(line.rfind("FAKE", 0), 0u) << "a line of its own: " << line;
    EXPECT_EQ(page.find('\0'), std::string::npos) << "a mark reached the page";
    EXPECT_EQ(page.find('\t'), std::string::npos) << "a stored tab reached the page";
  }
  EXPECT_NE(uploads.find("one♪◙FAKE.ZIP   999.0k"), std::string::npos);
  EXPECT_NE(zulu.find("tab○here"), std::string::npos);
  // The host's own form keeps the stored bytes; JSON keeps the text in one string.
  ProgramResult cp437 = h.run({"255"});
  EXPECT_NE(cp437.out.find("one\r\nFAKE.ZIP   999.0k 999  1-01-93\r\n"), std::string::npos);
  EXPECT_NE(cp437.out.find("tab\there"), std::string::npos);
  ProgramResult json = h.run({"--format=json", "255"});
  EXPECT_NE(json.out.find("\"one♪◙FAKE.ZIP   999.0k 999  1-01-93\""), std::string::npos);
}

}  // namespace
