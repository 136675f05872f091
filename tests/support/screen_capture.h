// Reading the screen model in tests: rows as text, attributes as spans.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport {

// The CP437 bytes of `row`, columns from..to (1-based, inclusive).
std::string screenText(int row, int from = 1, int to = 80);

// The same with trailing blanks removed.
std::string screenLine(int row);

uint8_t screenAttr(int column, int row);

// Every cell of row, columns from..to, has attribute `attr`.
::testing::AssertionResult attrSpan(int row, int from, int to, uint8_t attr);

// Fills the whole image with `ch` in attribute `attr` (to see what a
// drawing step leaves untouched).
void fillScreenImage(uint8_t ch, uint8_t attr);

// Absolute cursor position of the image.
int imageCursorColumn();
int imageCursorRow();

}  // namespace testsupport
