// Descriptors 0, 1 and 2 closed at start: taken by /dev/null at once, and
// never given to a file the program opens.
#include "platform/standardstreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"
#include "support/tempdir.h"

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// How many descriptors above 2 are open.
int openAboveTwo() {
  int n = 0;
  for (int fd = 3; fd < 1024; ++fd) n += isOpen(fd);
  return n;
}

bool isDevNull(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

// Runs `body` in a child process with the descriptors of `closed` (bit n:
// descriptor n) closed; its exit status, 0 when it found nothing wrong.
int inChild(unsigned closed, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed & (1u << fd)) ::close(fd);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Each way the program opens a file, with 0, 1 and 2 all closed: every
// descriptor it gets is above them, and they stay closed.
TEST(StandardStreams, NoFileIsOpenedOnDescriptorsZeroToTwo) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.path + "CONFIG.SL2", "host bytes");
  testsupport::writeFile(dir.path + "OLD.TXT", "old listing");
  struct Case {
    const char* what;
    std::function<int()> open;  // the descriptor, or -1
  };
  const Case cases[] = {
      {"an existing file", [&] {
         platform::DosFile f;
         return platform::openExisting(f, dir.path + "CONFIG.SL2") == 0 ? f.fd : -1;
       }},
      {"a stream", [&] {
         platform::DosFile f;
         return platform::openStream(f, dir.path + "CONFIG.SL2") == 0 ? f.fd : -1;
       }},
      {"a new file", [&] {
         platform::DosFile f;
         return platform::createFile(f, dir.path + "NEW.TXT") == 0 ? f.fd : -1;
       }},
      {"a reader of its own", [&] {
         platform::DosFile f;
         if (platform::openExisting(f, dir.path + "CONFIG.SL2") != 0) return -1;
         return std::min(f.fd, platform::openOwnReader(f));
       }},
      {"a temporary", [&] {
         platform::TempFile t;
         return platform::createTempFile(t, dir.path, "T") == 0 ? std::min(t.file.fd, t.holdFd) : -1;
       }},
      {"a replacement", [&] {
         platform::FileReplacement r;
         return platform::beginReplacement(r, dir.path + "OLD.TXT", false) == 0 ? r.file.fd : -1;
       }},
      {"a directory's lock", [&] {
         int sysError = 0;
         return platform::lockDirectory(dir.path, sysError);
       }},
  };
  for (const Case& c : cases) {
    for (bool nameless : {true, false}) {
      const int status = inChild(07, [&] {
        platform::services.namelessTemporaries = nameless;
        const int fd = c.open();
        if (fd < 0) return 1;
        if (fd <= 2) return 2;
        return isOpen(0) || isOpen(1) || isOpen(2) ? 3 : 0;
      });
      EXPECT_EQ(status, 0) << c.what << (nameless ? "" : ", temporaries made under their names")
                           << " (1: not opened, 2: opened on 0-2, 3: 0-2 no longer closed)";
    }
  }
}

// At start each closed one of 0, 1 and 2 is opened on /dev/null, the open
// ones stay as they are, and a closed standard output is remembered.
TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAtStart) {
  struct Case {
    unsigned closed;
    bool outputClosed;
  };
  const Case cases[] = {{0, false}, {01, false}, {02, true}, {04, false}, {07, true}, {05, false}};
  for (const Case& c : cases) {
    const int status = inChild(c.closed, [&] {
      struct stat before[3] {};
      for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
      const int othersBefore = openAboveTwo();
      platform::openClosedStandardStreams();
      for (int fd = 0; fd <= 2; ++fd) {
        if (!isOpen(fd)) return 10 + fd;
        struct stat now {};
        ::fstat(fd, &now);
        const bool wasClosed = c.closed & (1u << fd);
        if (wasClosed && !isDevNull(fd)) return 20 + fd;
        if (!wasClosed && (now.st_ino != before[fd].st_ino || now.st_dev != before[fd].st_dev)) return 30 + fd;
      }
      if (openAboveTwo() != othersBefore) return 40;  // nothing else left open
      return platform::standardOutputWasClosed() == c.outputClosed ? 0 : 50;
    });
    EXPECT_EQ(status, 0) << "closed: " << c.closed
                         << " (1x: not open, 2x: not /dev/null, 3x: an open one replaced, 40: a stray descriptor, "
                            "50: standard output closed or not)";
  }
}

}  // namespace
