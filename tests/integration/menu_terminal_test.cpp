// The set-up menu asked for where there is no terminal (cron, CI, setsid):
// one line on standard error, exit code 64, nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/hostrun.h"

namespace {

TEST(MenuWithoutTerminal, SaysWhatIsNeededAndStopsWith64) {
  testsupport::HostRun h;
  h.build("area UPLOADS\nfile A.ZIP size=1k date=93-01-01 desc=\"a\"\n");
  const std::string needs = "Quillory needs a terminal of at least 80 x 24 for the set-up menu";
  const std::string help = "; run quillory --help for the command line.\n";
  // A parameter that opened the menu without "?" is named, with why it did.
  const struct {
    std::vector<std::string> params;
    std::string why;
  } asks[] = {
      {{}, ""},
      {{"?"}, ""},
      {{"-?"}, ""},
      {{"256"}, "; the menu was asked for because the parameter \"256\" is above the highest access level, 255"},
      {{"12X"}, "; the menu was asked for because the parameter \"12X\" is no access level (1..255)"},
      {{"1O0", "@OUT.TXT"}, "; the menu was asked for because the parameter \"1O0\" is no access level (1..255)"},
      {{"1o0", "300"}, "; the menu was asked for because the parameter \"1o0\" is no access level (1..255)"},
      {{"@OUT.TXT", "?"}, ""},
      {{"-W", "?", "-N:NEWSET"}, ""},
  };
  for (const auto& ask : asks) {
    const auto& params = ask.params;
    std::string shown;
    for (const auto& p : params) shown += p + " ";
    SCOPED_TRACE(shown);
    testsupport::ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_EQ(r.err, needs + ask.why + help);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.home.path + "NEWSET.CFG")) << "no file set saved either";
  }
  for (const auto& entry : std::filesystem::directory_iterator(h.work.path))
    EXPECT_EQ(entry.path().filename().string().find(".QTMP"), std::string::npos) << entry.path();
}

}  // namespace
