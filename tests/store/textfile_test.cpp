// The one streaming line reader of list files, included files and the
// host's area lists.
#include <gtest/gtest.h>

#include <vector>

#include "store/textfile.h"
#include "support/tempdir.h"

namespace {

using store::CtrlZ;

// Writes the bytes to a new file and collects the lines the reader hands over. The callback
// returns true to go on, so with stopAfter 2 it refuses after the second line. The reader is
// expected to return 0 even when stopped early.
std::vector<std::string> linesOf(const std::string& bytes, CtrlZ ctrlZ, size_t stopAfter = 1000) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.path + "LIST.TXT", bytes);
  std::vector<std::string> lines;
  int code = store::forEachTextLine(dir.path + "LIST.TXT", ctrlZ, [&](const std::string& line) {
    lines.push_back(line);
    return lines.size() < stopAfter;
  });
  EXPECT_EQ(code, 0);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFileLines, LineEndsCtrlZAndLength) {
  struct Case {
    std::string bytes;
    Lines asText;       // Ctrl-Z is a character
    Lines endingAtCtrlZ;  // Ctrl-Z ends the file
  } cases[] = {
      {"", {}, {}},
      {"A", {"A"}, {"A"}},
      {"A\r\nB\r\n", {"A", "B"}, {"A", "B"}},
      {"A\nB\rC", {"A", "B", "C"}, {"A", "B", "C"}},
      {"\r\n\r\n", {"", ""}, {"", ""}},
      {"A\r\n\x1a", {"A", "\x1a"}, {"A"}},
      {"A\x1a" "B\r\nC", {"A\x1a" "B", "C"}, {"A"}},
      {"\x1a", {"\x1a"}, {}},
      {std::string(300, 'x') + "\r\nB", {std::string(255, 'x'), "B"}, {std::string(255, 'x'), "B"}},
  };
  // Each input is read under both meanings of Ctrl-Z. A lone CR or LF ends a line as the pair
  // does, and a last line without an end still counts. Of 300 characters 255 are kept; the other
  // 45 are dropped and do not start a new line.
  for (const Case& c : cases) {
    EXPECT_EQ(linesOf(c.bytes, CtrlZ::IsText), c.asText) << c.bytes;
    EXPECT_EQ(linesOf(c.bytes, CtrlZ::EndsTheFile), c.endingAtCtrlZ) << c.bytes;
  }
}

TEST(TextFileLines, StopsWhereTheCallerSays) {
  EXPECT_EQ(linesOf("A\r\nB\r\nC\r\n", CtrlZ::IsText, 2), (Lines{"A", "B"}));
}

TEST(TextFileLines, MissingFileGivesItsCodeAndNoLine) {
  bool called = false;
  // 2 is the DOS code for a file not found.
  EXPECT_EQ(store::forEachTextLine("/nonexistent/LIST.TXT", CtrlZ::IsText, [&](const std::string&) {
              called = true;
              return true;
            }),
            2);
  EXPECT_FALSE(called);
}

}  // namespace
