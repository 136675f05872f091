// The host builder's encoder against the program's own decoder.
#include <gtest/gtest.h>

#include <random>

#include "hostdata/areadb.h"
#include "hostdata/host_fixture.h"
#include "tools/edfencode.h"

namespace {

// Mostly common letters and blanks (digrams, high-bit blanks), some other
// printable characters and any byte.
std::string randomText(std::mt19937& rng, size_t length) {
  std::string t;
  for (size_t k = 0; k < length; ++k) {
    int pick = static_cast<int>(rng() % 10);
    if (pick < 6) {
      t += static_cast<char>("etaoinshrd th e"[rng() % 15]);
    } else if (pick < 8) {
      t += static_cast<char>(32 + rng() % 95);
    } else {
      t += static_cast<char>(rng() % 256);
    }
  }
  return t;
}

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
    texts.push_back(randomText(rng, rng() % 120));
  }
  for (const std::string& text : texts) {
    std::string expected = tools::storableEdfText(text);
    EXPECT_EQ(decoded(tools::encodeEdfLine(text)), expected) << text;
    EXPECT_EQ(decoded(tools::encodeEdfLinePlain(text)), expected) << text;
  }
}

// Stored lines cut across records at every kind of place (inside a line,
// right after a CR, on the flags byte) read back as decodeEdfLine decodes
// each line on its own: the reader's in-record shortcut and its path for
// lines that go on in the next record agree.
class EdfChainRead : public hosttest::HostTest {};

TEST_F(EdfChainRead, EveryLineReadsBackAsDecodedAlone) {
  std::mt19937 rng(777);
  std::vector<std::string> stored;
  for (int i = 0; i < 2000; ++i) {
    std::string t = randomText(rng, rng() % 9 == 0 ? 120 + rng() % 200 : rng() % 130);
    if (rng() % 7 == 0) t += std::string(3 + rng() % 20, '-');  // a run
    stored.push_back(rng() % 5 == 0 ? tools::encodeEdfLinePlain(t) : tools::encodeEdfLine(t));
  }

  // Chains of 40 lines; record texts of random length, 250 at most.
  std::vector<hosttest::Bytes> records;
  std::vector<std::pair<int32_t, std::vector<std::string>>> chains;
  for (size_t first = 0; first < stored.size(); first += 40) {
    std::string stream;
    std::vector<std::string> expected;
    for (size_t i = first; i < std::min(stored.size(), first + 40); ++i) {
      stream += stored[i] + "\r";
      std::string alone = stored[i].substr(0, 255);
      hostdata::decodeEdfLine(alone);
      expected.push_back(alone);
    }
    const int32_t head = static_cast<int32_t>(records.size()) + 1;
    for (size_t at = 0; at < stream.size();) {
      size_t piece = std::min<size_t>(stream.size() - at, rng() % 3 == 0 ? 250 : 1 + rng() % 250);
      bool last = at + piece == stream.size();
      records.push_back(hosttest::edfRecord(stream.substr(at, piece), last ? 0 : static_cast<int32_t>(records.size()) + 2));
      at += piece;
    }
    chains.emplace_back(head, expected);
  }
  hosttest::writeFile(path("CHAIN.EDF"), hosttest::sharedImage(256, hosttest::Bytes(128, 0), records));
  areaDb.edf.path = path("CHAIN.EDF");
  ASSERT_TRUE(hostdata::openShared(areaDb.edf));

  hostdata::DescriptionLines desc;
  for (const auto& [head, expected] : chains) {
    ASSERT_TRUE(hostdata::readExtendedDescription(areaDb, head, desc));
    ASSERT_EQ(desc.count(), expected.size()) << head;
    std::string joined;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(desc.line(i), expected[i]) << "chain " << head << " line " << i;
      joined += expected[i] + " ";
    }
    EXPECT_EQ(desc.joined(), joined);
  }
  EXPECT_EQ(messages(), "");
}

}  // namespace
