// Each form takes the list masks by their role, also where a file set
// names one file for two roles: where the header and footnote texts land,
// and what FILE_ID.DIZ holds afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::writeFile;

const char kHost[] = R"(config nodes=1
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
)";

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A stored mask name (a length byte and twelve characters) at `offset` of
// the file set record.
void setMaskName(const std::string& cfgPath, size_t offset, const std::string& name) {
  std::string record = readFile(cfgPath);
  ASSERT_GT(record.size(), offset + 13);
  record[offset] = static_cast<char>(name.size());
  record.replace(offset + 1, 12, (name + std::string(12, '\0')).substr(0, 12));
  writeFile(cfgPath, record);
}

constexpr size_t kFootnoteNameAt = 48;
constexpr size_t kDizNameAt = 61;

TEST(MaskRoles, EachFormTakesTheMasksByTheirRole) {
  struct Form {
    const char* what;
    std::vector<std::string> params;
    const char* written;  // the file that holds the list masks, if any
    bool takesListMasks;
  };
  const Form forms[] = {
      {"text", {}, "OUT.TXT", true},
      {"HTML page", {"--format=html"}, "OUT.TXT", true},
      {"JSON", {"--format=json"}, "OUT.TXT", false},
      {"feed", {"--format=atom"}, "OUT.TXT", false},
      {"site", {"--format=html"}, "site/index.html", true},
  };
  struct Set {
    const char* what;
    const char* footnote;  // the footnote mask's name
    const char* diz;       // the DIZ mask's name
    size_t heads, foots;   // in a text listing or HTML page
    size_t siteHeads, siteFoots;
    const char* fileIdDiz;
  };
  const Set sets[] = {
      {"a file each", "ROLES.FTN", "ROLES.DIZ", 1, 1, 1, 1, "DIZ-MARK\r\n"},
      {"the footnote is the header", "ROLES.HDR", "ROLES.DIZ", 2, 0, 1, 0, "DIZ-MARK\r\n"},
      {"the DIZ mask is the header", "ROLES.FTN", "ROLES.HDR", 1, 1, 1, 1, "HEAD-MARK\r\n"},
      {"the DIZ mask is the footnote", "ROLES.FTN", "ROLES.FTN", 1, 1, 1, 1, "FOOT-MARK\r\n"},
  };
  HostRun h;
  h.build(kHost);
  ASSERT_EQ(h.run({"-N:ROLES", "-W", "@OUT.TXT"}).exitCode, 0);
  writeFile(h.home.path + "ROLES.HDR", "HEAD-MARK\r\n");
  writeFile(h.home.path + "ROLES.FTN", "FOOT-MARK\r\n");
  writeFile(h.home.path + "ROLES.DIZ", "DIZ-MARK\r\n");
  const std::string cfg = h.home.path + "ROLES.CFG";
  const std::string saved = readFile(cfg);
  for (const Set& set : sets) {
    writeFile(cfg, saved);
    setMaskName(cfg, kFootnoteNameAt, set.footnote);
    setMaskName(cfg, kDizNameAt, set.diz);
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(set.what) + ", " + form.what);
      writeFile(h.work.path + "FILE_ID.DIZ", "before\r\n");
      std::vector<std::string> params = {"-N:ROLES"};
      params.insert(params.end(), form.params.begin(), form.params.end());
      const bool site = std::string(form.what) == "site";
      params.push_back(site ? "@site/" : "@OUT.TXT");
      const ProgramResult r = h.run(params);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::string out = readFile(h.work.path + form.written);
      EXPECT_EQ(countOf(out, "HEAD-MARK"), form.takesListMasks ? (site ? set.siteHeads : set.heads) : 0);
      EXPECT_EQ(countOf(out, "FOOT-MARK"), form.takesListMasks ? (site ? set.siteFoots : set.foots) : 0);
      EXPECT_EQ(countOf(out, "DIZ-MARK"), 0u) << "the DIZ mask reaches no listing";
      EXPECT_EQ(readFile(h.work.path + "FILE_ID.DIZ"), set.fileIdDiz);
    }
  }
}

}  // namespace
