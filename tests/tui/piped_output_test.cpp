// A listing piped to a reader that is not reading yet: while the run waits
// for it, the terminal shows the state the run waits in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/tmux_session.h"

using testsupport::shellQuote;
using testsupport::TmuxSession;

namespace {

TEST(TuiPipe, CreatingFileIsShownWhileTheReaderKeepsTheRunWaiting) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  // Far more listing than a pipe holds.
  std::string make = std::string(QUILLORY_MKHOST) + " --generate --areas 10 --files 100 " +
                     shellQuote(s.dir() + "host") + " >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string run = "cd " + shellQuote(s.dir()) + " && env QUILLORY_HOME=" + shellQuote(s.dir()) +
                    " QUILLORY_DRIVES=" + shellQuote("C=" + s.dir() + "host") +
                    " VUZIZ='C:\\BBS' TERM=tmux-256color LC_ALL=C.UTF-8 " + shellQuote(QUILLORY_BINARY) +
                    " 255 | (until [ -e " + shellQuote(s.dir() + "read") + " ]; do sleep 0.1; done; cat > /dev/null)";
  ASSERT_TRUE(s.start("sh -c " + shellQuote(run)));
  // Every area has been read: from here the run only writes to the pipe,
  // which the reader leaves full until the test has seen the screen.
  ASSERT_TRUE(s.waitFor("Processed Files: 1000")) << s.capture();
  EXPECT_TRUE(s.waitFor("Creating File:   CRT/Redirected")) << s.capture();
  std::ofstream(s.dir() + "read").put('\n');
  EXPECT_TRUE(s.waitForEnd());
}

}  // namespace
