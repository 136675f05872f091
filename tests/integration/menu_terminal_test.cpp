// The set-up menu asked for where there is no terminal (cron, CI, setsid):
// one line on standard error, exit code 64, nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/hostrun.h"

namespace {

TEST(MenuWithoutTerminal, SaysWhatIsNeededAndStopsWith64) {
  testsupport::HostRun h;
  h.build("area UPLOADS\nfile A.ZIP size=1k date=93-01-01 desc=\"a\"\n");
  const std::vector<std::vector<std::string>> asks = {
      {}, {"?"}, {"-?"}, {"256"}, {"12X"}, {"@OUT.TXT", "?"}, {"-W", "?", "-N:NEWSET"},
  };
  for (const auto& params : asks) {
    std::string shown;
    for (const auto& p : params) shown += p + " ";
    SCOPED_TRACE(shown);
    testsupport::ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_EQ(r.err,
              "Quillory needs a terminal of at least 80 x 25 for the set-up menu; run quillory --help for the "
              "command line.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.home.path + "NEWSET.CFG")) << "no file set saved either";
  }
  for (const auto& entry : std::filesystem::directory_iterator(h.work.path))
    EXPECT_EQ(entry.path().filename().string().find(".QTMP"), std::string::npos) << entry.path();
}

}  // namespace
