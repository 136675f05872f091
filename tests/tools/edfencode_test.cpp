#include "tools/edfencode.h"

#include <gtest/gtest.h>

#include <random>

#include "tools_test_util.h"

using toolstest::referenceDecode;
using tools::encodeEdfLine;
using tools::encodeEdfLinePlain;
using tools::storableEdfText;

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// The properties every stored line must have.
void expectStorable(const std::string& stored) {
  EXPECT_LE(stored.size(), 255u);
  EXPECT_EQ(stored.find('\r'), std::string::npos);
}

}  // namespace

TEST(EdfReferenceDecoder, DecodesTheFormatsOwnExamples) {
  EXPECT_EQ(referenceDecode(bytes({6, 4, 225, 't'})), "he at");
  EXPECT_EQ(referenceDecode(bytes({1, 5, '-'})), "-----");
  EXPECT_EQ(referenceDecode(bytes({1, 0, '='})), std::string(13, '='));
  EXPECT_EQ(referenceDecode(bytes({7, 'a'})), bytes({7, 'a'}));
}

TEST(EdfEncoder, ChoosesCompactExactForms) {
  struct Case {
    std::string text;
    std::string stored;
  } cases[] = {
      {"he at", bytes({6, 4, 128 + 18})},            // digram "he", blank + digram "at"
      {"-----", bytes({1, 5, '-'})},                 // a run, no flags needed
      {std::string(13, '='), bytes({1, 0, '='})},    // a run of 13 is written with n = 0
      {"the", bytes({6, 28})},                        // trigram
      {"ab", "ab"},                                   // nothing to pack: no flags byte
      {"\x03" "ab", bytes({2, 3, 'a', 'b'})},         // a leading 3 needs a flags byte before it
      {"\x03\xB3", bytes({1, 1, 3, 0xB3})},           // ... or, with a 128+ byte, a run of one
      {"\xDA\xC4\xC4\xBF", "\xDA\xC4\xC4\xBF"},       // box drawing: no high-bit spaces
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encodeEdfLine(c.text), c.stored);
    EXPECT_EQ(referenceDecode(c.stored), c.text);
  }
}

TEST(EdfEncoder, RoundTripsHostileLines) {
  std::vector<std::string> lines = {
      "The classic game that started it all, now with sound and music",
      "   indented line with    several   blanks          and a long gap",
      "\xB3 framed \xB3 line \xB3 with high bytes and the digrams inside \xB3",
      "caf\x82 and ing the you and",          // a 128+ byte forbids high-bit spaces
      "tab\there and bell\x07 and 2\x02",     // control bytes forbid digrams
      "\x02starts with two", "\x04" "starts with four", "\x06", "\x07seven",
      std::string(4, ' '), std::string(7, ' '), std::string(200, ' '), std::string(255, '*'),
      std::string(127, 'a') + std::string(129, 'b'), std::string(26, '\x1a'),
      "x" + std::string(253, '-'), std::string(252, 'q') + "the",
      "\x03" + std::string(254, 'z'),          // needs an escape at full length
      "ends with a smiley \x01", "two \x01\x01", "\x01y",
      " leading blank", "trailing blank ", "CR in capitals: CR", std::string("\0nul\0", 5),
      "\x80\x81\xFF\xFE", " \x80", "a\x9Bthe",
  };
  for (const auto& text : lines) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string stored = encodeEdfLine(text);
    expectStorable(stored);
    EXPECT_EQ(referenceDecode(stored), storableEdfText(text));
    std::string plain = encodeEdfLinePlain(text);
    expectStorable(plain);
    // The plain form may have to drop the last byte of a full-length line
    // that needs an escape; short lines come back whole.
    EXPECT_EQ(storableEdfText(text).rfind(referenceDecode(plain), 0), 0u);
    if (text.size() <= 252) {
      EXPECT_EQ(storableEdfText(text), text);
      EXPECT_EQ(referenceDecode(plain), text);
    }
  }
}

TEST(EdfEncoder, RandomLinesRoundTrip) {
  // Alphabets that stress each step: prose (digrams, high-bit spaces),
  // runs, control and high bytes, everything.
  const std::string alphabets[] = {"the and you ing he in es re an er or to th ", "aaaa    ----====",
                                   std::string("\x01\x02\x03\x04\x05\x06\x07 abc\x80\xC4\xFF", 15)};
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    size_t len = rng() % 270;
    std::string text;
    for (size_t i = 0; i < len; ++i) {
      if (round % 4 == 3)
        text.push_back(static_cast<char>(rng() % 256));
      else {
        const std::string& a = alphabets[round % 3];
        text.push_back(a[rng() % a.size()]);
      }
    }
    std::string stored = encodeEdfLine(text);
    ASSERT_LE(stored.size(), 255u);
    ASSERT_EQ(stored.find('\r'), std::string::npos);
    ASSERT_EQ(referenceDecode(stored), storableEdfText(text)) << testing::PrintToString(text);
    if (text.size() <= 252) {
      ASSERT_EQ(referenceDecode(encodeEdfLinePlain(text)), storableEdfText(text)) << testing::PrintToString(text);
    }
  }
}

TEST(EdfEncoder, ChangesOnlyWhatCannotBeStored) {
  EXPECT_EQ(storableEdfText("a\rb"), "a b");                 // a CR would end the stored line
  EXPECT_EQ(storableEdfText("\x01" "abc"), " abc");          // a run mark with two bytes after it
  EXPECT_EQ(storableEdfText("abc\x01"), "abc\x01");          // at the end it is kept
  EXPECT_EQ(storableEdfText(std::string(300, 'x')).size(), 255u);
}

TEST(EdfEncoder, PlainFormIsUncompressed) {
  const std::string text = "the quick brown fox and you -----";
  EXPECT_EQ(encodeEdfLinePlain(text), text);
  EXPECT_EQ(encodeEdfLinePlain("\x05" "x"), bytes({1, 1, 5, 'x'}));
  EXPECT_LT(encodeEdfLine(text).size(), text.size());
}
