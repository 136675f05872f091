// Helpers shared by the host builder's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "store/pstring.h"

namespace toolstest {

// A fresh directory under the system's temporary directory, removed at the
// end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    for (;;) {
      path = std::filesystem::temp_directory_path() / ("qmk" + std::to_string(rd() % 1000000));
      if (std::filesystem::create_directory(path)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

inline std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int32_t le32(const std::vector<uint8_t>& b, size_t at) { return readLe32s(b.data() + at); }
inline int16_t le16(const std::vector<uint8_t>& b, size_t at) { return readLe16s(b.data() + at); }
inline std::string pstr(const std::vector<uint8_t>& b, size_t at, size_t cap) { return readPString(b.data() + at, cap); }

// A stored line decoded by the four steps of the .EDF line encoding
// (flags byte, high-bit spaces, runs, digrams), written from the format's
// description independently of the encoder.
inline std::string referenceDecode(std::string line) {
  static const char* kText[32] = {nullptr, nullptr, nullptr, "th", "he", "in", "es", "re", "an", "te", "er",
                                  "or",    "to",    "\r",    "le", "CR", "se", "ou", "at", "is", "nd", "il",
                                  "en",    "co",    "ed",    "ti", "\x1a", "it", "the", "you", "and", "ing"};
  int flags = 0;
  if (!line.empty() && line[0] >= 2 && line[0] <= 6) {
    flags = line[0];
    line.erase(0, 1);
  }
  if (flags & 2) {
    std::string out;
    for (char ch : line) {
      auto c = static_cast<uint8_t>(ch);
      if (c >= 128) {
        out.push_back(' ');
        out.push_back(static_cast<char>(c - 128));
      } else {
        out.push_back(ch);
      }
    }
    line = out;
  }
  for (;;) {
    size_t i = line.find('\x01');
    if (i == std::string::npos || i + 2 >= line.size()) break;
    int n = static_cast<uint8_t>(line[i + 1]);
    if (n == 0) n = 13;
    int room = 255 - static_cast<int>(line.size());
    if (n > room) n = room < 0 ? 0 : room;
    line.replace(i, 3, std::string(static_cast<size_t>(n), line[i + 2]));
  }
  if (flags & 4) {
    std::string out;
    for (char ch : line) {
      auto c = static_cast<uint8_t>(ch);
      if (c >= 3 && c <= 31)
        out += kText[c];
      else
        out.push_back(ch);
    }
    line = out;
  }
  return line;
}

}  // namespace toolstest
