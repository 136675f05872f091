// A member deflated ahead while its file is written: the archive that
// copies its stream is byte for byte the archive that deflates the file,
// whatever the bytes and however they were handed over; a stream that does
// not stand for the file as it is now is left unused.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ziparchive.h"
#include "support/runprog.h"
#include "support/tempdir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const platform::LocalDateTime kWhen{1994, 4, 2, 6, 12, 30, 44, 0, 0};

// The archive of `members` as writeZipArchive makes it.
std::string archiveOf(const std::string& path, const std::vector<platform::ZipMember>& members) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  std::string failure;
  EXPECT_EQ(platform::writeZipArchive(fd, members, kWhen, failure), 0) << failure;
  ::close(fd);
  return readFile(path);
}

std::string text(size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) {
    s += "FILE" + std::to_string(i % 977) + ".ZIP   12k  01-02-93  a description line, number " +
         std::to_string(i) + "\r\n";
  }
  s.resize(bytes);
  return s;
}

std::string noise(size_t bytes) {
  std::mt19937 random(7);
  std::string s(bytes, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// The file's bytes handed to a deflater in pieces of odd sizes, from
// another thread as the writer's is, and the deflater finished.
void deflateAhead(platform::AheadDeflater& d, const std::string& dir, const std::string& path, size_t handedOver,
                  size_t fileSize) {
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(d.start(fd, dir));
  ::close(fd);  // the deflater keeps its own
  std::thread writer([&] {
    size_t at = 0;
    for (size_t step = 1; at < handedOver; step = step * 7 % 100003 + 1) {
      const size_t n = std::min(step, handedOver - at);
      d.written(n);
      at += n;
    }
  });
  writer.join();
  (void)d.finish(fileSize);
}

TEST(AheadDeflater, ArchiveOfTheStreamIsTheArchiveOfTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one line", "ALLFILES\r\n"},
      {"a listing of several pieces", text(3'000'000)},
      {"bytes that do not compress", noise(600'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string listing = dir.path + "ALLFILES.TXT";
    writeFile(listing, c.bytes);
    writeFile(dir.path + "FILE_ID.DIZ", "The board's files\r\n");
    const std::vector<platform::ZipMember> plain{{"ALLFILES.TXT", listing}, {"FILE_ID.DIZ", dir.path + "FILE_ID.DIZ"}};
    const std::string expected = archiveOf(dir.path + "PLAIN.ZIP", plain);

    platform::AheadDeflater d;
    deflateAhead(d, dir.path, listing, c.bytes.size(), c.bytes.size());
    ASSERT_TRUE(d.usable());
    EXPECT_EQ(d.size(), c.bytes.size());
    // The stream is what the archive holds: the file's bytes changed since
    // (its length kept) do not reach it.
    writeFile(listing, std::string(c.bytes.size(), 'x'));
    std::vector<platform::ZipMember> ahead = plain;
    ahead[0].deflated = &d;
    const std::string got = archiveOf(dir.path + "AHEAD.ZIP", ahead);
    EXPECT_TRUE(got == expected) << "archives of " << got.size() << " and " << expected.size() << " bytes differ";
    d.discard();
    EXPECT_EQ(testsupport::namesStartingWith(dir.path, "quillory-deflated"), std::vector<std::string>{});
  }
}

TEST(AheadDeflater, StreamThatDoesNotStandForTheFileIsNotUsed) {
  struct Case {
    const char* what;
    size_t handedOver;  // bytes told written
    size_t grownBy;     // bytes added to the file afterwards
    bool spoiled;
  } cases[] = {
      {"bytes written some other way", 150'000, 0, false},
      {"bytes replaced after they were written", 200'000, 0, true},
      {"the file grew after the stream ended", 200'000, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string listing = dir.path + "ALLFILES.TXT";
    writeFile(listing, text(200'000));
    platform::AheadDeflater d;
    int fd = ::open(listing.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(d.start(fd, dir.path));
    ::close(fd);
    d.written(c.handedOver);
    if (c.spoiled) d.spoil();
    const bool finished = d.finish(200'000);
    EXPECT_EQ(finished, !c.spoiled && c.handedOver == 200'000);
    if (c.grownBy) writeFile(listing, text(200'000 + c.grownBy));
    std::vector<platform::ZipMember> members{{"ALLFILES.TXT", listing}};
    const std::string expected = archiveOf(dir.path + "PLAIN.ZIP", members);
    members[0].deflated = &d;
    EXPECT_TRUE(archiveOf(dir.path + "AHEAD.ZIP", members) == expected) << "the file is deflated as it is now";
    if (!finished) {
      EXPECT_EQ(testsupport::namesStartingWith(dir.path, "quillory-deflated"), std::vector<std::string>{});
    }
  }
}

}  // namespace
