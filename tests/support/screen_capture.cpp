/*
 * Lets tests read, check and overwrite the console's shared screenImage. The readers and the fill
 * call settleScreen before they touch the image, and screenLine gets this through screenText. Rows
 * and columns count from 1 in the arguments and from 0 in the arrays.
 */
#include "support/screen_capture.h"

#include <cstdio>

#include "platform/console.h"
#include "screen/screen.h"

namespace testsupport {

using platform::screenImage;

std::string screenText(int row, int from, int to) {
  screen::settleScreen();
  std::string s;
  // Row 1, columns 1 to 3 read chars[0][0] to chars[0][2]; with from above to the text stays
  // empty.
  for (int c = from; c <= to; ++c) s += static_cast<char>(screenImage.chars[row - 1][c - 1]);
  return s;
}

std::string screenLine(int row) {
  std::string s = screenText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Takes the column first, unlike the row-first functions around it.
uint8_t screenAttr(int column, int row) {
  screen::settleScreen();
  return screenImage.attrs[row - 1][column - 1];
}

::testing::AssertionResult attrSpan(int row, int from, int to, uint8_t attr) {
  screen::settleScreen();
  for (int c = from; c <= to; ++c) {
    uint8_t got = screenImage.attrs[row - 1][c - 1];
    if (got != attr) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "row %d column %d has attribute 0x%02X, expected 0x%02X (span %d-%d)", row, c,
                    got, attr, from, to);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

void fillScreenImage(uint8_t ch, uint8_t attr) {
  screen::settleScreen();
  for (auto& row : screenImage.chars)
    for (auto& cell : row) cell = ch;
  for (auto& row : screenImage.attrs)
    for (auto& cell : row) cell = attr;
}

int imageCursorColumn() {
  screen::settleScreen();
  return screenImage.cursorColumn;
}
int imageCursorRow() {
  screen::settleScreen();
  return screenImage.cursorRow;
}

}  // namespace testsupport
