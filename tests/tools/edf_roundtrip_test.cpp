// The host builder's encoder against the program's own decoder.
#include <gtest/gtest.h>

#include <random>

#include "hostdata/areadb.h"
#include "tools/edfencode.h"

namespace {

std::string decoded(std::string stored) {
  hostdata::decodeEdfLine(stored);
  return stored;
}

TEST(EdfRoundTrip, EncoderIsTheDecodersInverse) {
  std::vector<std::string> texts = {
      "he at",
      "The thing that you and I see is the end of the line",
      "-----  =============  ......",
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF high bytes and  double  blanks",
      std::string(300, 'x'),
      "",
      " leading blank",
      "\x07 a bell first",
  };
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    size_t len = rng() % 120;
    for (size_t k = 0; k < len; ++k) {
      int pick = static_cast<int>(rng() % 10);
      if (pick < 6) {
        t += static_cast<char>("etaoinshrd th e"[rng() % 15]);
      } else if (pick < 8) {
        t += static_cast<char>(32 + rng() % 95);
      } else {
        t += static_cast<char>(rng() % 256);
      }
    }
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    std::string expected = tools::storableEdfText(text);
    EXPECT_EQ(decoded(tools::encodeEdfLine(text)), expected) << text;
    EXPECT_EQ(decoded(tools::encodeEdfLinePlain(text)), expected) << text;
  }
}

}  // namespace
