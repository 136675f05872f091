#include "tools/edfencode.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace tools {
namespace {

constexpr size_t kMaxLine = 255;
constexpr uint8_t kRunMark = 1;
constexpr uint8_t kCarriageReturn = 13;

// Digram codes and their texts; codes 13 and 26 stand for themselves and
// are never written as digrams.
struct Digram {
  uint8_t code;
  const char* text;
};
constexpr Digram kTrigrams[] = {{28, "the"}, {29, "you"}, {30, "and"}, {31, "ing"}};
constexpr Digram kBigrams[] = {
    {3, "th"},  {4, "he"},  {5, "in"},  {6, "es"},  {7, "re"},  {8, "an"},  {9, "te"},
    {10, "er"}, {11, "or"}, {12, "to"}, {14, "le"}, {15, "CR"}, {16, "se"}, {17, "ou"},
    {18, "at"}, {19, "is"}, {20, "nd"}, {21, "il"}, {22, "en"}, {23, "co"}, {24, "ed"},
    {25, "ti"}, {27, "it"}};

enum class Kind : uint8_t { Literal, Digram, Run };

// One unit of the stored line. `blank` marks a literal or digram written
// with bit 7 set, standing for a blank in front of it.
struct Token {
  Kind kind;
  uint8_t byte;    // the character, the digram code or the run's character
  uint8_t count;   // decoded length of a run (1..255)
  bool blank;
};

// Length after the high-bit step, before runs are expanded.
size_t lengthBeforeRuns(const Token& t) { return t.kind == Kind::Run ? 3 : 1 + (t.blank ? 1 : 0); }
// Length after the run step, before digrams are expanded.
size_t lengthAfterRuns(const Token& t) { return t.kind == Kind::Run ? t.count : 1 + (t.blank ? 1 : 0); }

size_t runLength(const std::string& text, size_t i) {
  size_t j = i;
  while (j < text.size() && text[j] == text[i]) ++j;
  return j - i;
}

// Shortest run worth writing as 1, n, c. Under high-bit spaces two blanks
// already take one byte, so runs of blanks pay off only from 7 on.
size_t runThreshold(uint8_t c, bool highBit) { return highBit && c == ' ' ? 7 : 4; }

bool startsRun(const std::string& text, size_t i, bool highBit) {
  auto c = static_cast<uint8_t>(text[i]);
  if (c == kRunMark || i + 3 >= text.size() || text[i + 1] != text[i] || text[i + 3] != text[i]) return false;
  return runLength(text, i) >= runThreshold(c, highBit);
}

// Candidates by first character, the three-letter ones first.
struct DigramIndex {
  const Digram* byFirst[256][8] = {};
  DigramIndex() {
    auto add = [&](const Digram& d) {
      const Digram** slot = byFirst[static_cast<uint8_t>(d.text[0])];
      while (*slot) ++slot;
      *slot = &d;
    };
    for (const auto& d : kTrigrams) add(d);
    for (const auto& d : kBigrams) add(d);
  }
};
const DigramIndex kDigramIndex;

const Digram* matchDigram(const std::string& text, size_t i) {
  for (const Digram* const* d = kDigramIndex.byFirst[static_cast<uint8_t>(text[i])]; *d; ++d) {
    const char* t = (*d)->text;
    if (i + 1 < text.size() && text[i + 1] == t[1] && (!t[2] || (i + 2 < text.size() && text[i + 2] == t[2])))
      return *d;
  }
  return nullptr;
}

void tokenize(const std::string& text, bool highBit, bool digrams, bool runs, std::vector<Token>& tokens) {
  tokens.clear();
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<uint8_t>(text[i]);
    if (runs && startsRun(text, i, highBit)) {
      size_t n = std::min(runLength(text, i), highBit ? size_t{127} : size_t{255});
      tokens.push_back({Kind::Run, c, static_cast<uint8_t>(n), false});
      i += n;
      continue;
    }
    bool blank = false;
    if (highBit && c == ' ' && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) != kRunMark &&
        !(runs && startsRun(text, i + 1, highBit))) {
      blank = true;
      ++i;
      c = static_cast<uint8_t>(text[i]);
    }
    if (digrams) {
      if (const Digram* d = matchDigram(text, i)) {
        tokens.push_back({Kind::Digram, d->code, 0, blank});
        i += d->text[2] ? 3 : 2;
        continue;
      }
    }
    tokens.push_back({Kind::Literal, c, 0, blank});
    ++i;
  }
}

// The decoder cuts a run's count to 255 - (line length at that moment).
// Runs are expanded left to right, so at run k the line holds the expanded
// tokens before it, the three run bytes and the unexpanded rest. Walking
// from the right, every run that would be cut becomes plain literals.
void dropCutRuns(std::vector<Token>& tokens) {
  std::vector<size_t> before(tokens.size() + 1, 0);
  for (size_t k = 0; k < tokens.size(); ++k) before[k + 1] = before[k] + lengthAfterRuns(tokens[k]);
  size_t rest = 0;
  std::vector<Token> out;
  for (size_t k = tokens.size(); k-- > 0;) {
    const Token t = tokens[k];
    if (t.kind == Kind::Run && before[k] + 3 + rest + t.count > kMaxLine) {
      for (int j = 0; j < t.count; ++j) out.push_back({Kind::Literal, t.byte, 0, false});
      rest += t.count;
      continue;
    }
    out.push_back(t);
    rest += lengthBeforeRuns(t);
  }
  std::reverse(out.begin(), out.end());
  tokens.swap(out);
}

std::optional<std::string> encodeWith(const std::string& text, bool highBit, bool digrams, bool runs) {
  // One token buffer serves every line (big hosts encode millions).
  static thread_local std::vector<Token> tokens;
  tokenize(text, highBit, digrams, runs, tokens);
  // Up to 252 bytes of text no run can be cut: the line never holds more
  // than the text does.
  if (text.size() > kMaxLine - 3) dropCutRuns(tokens);
  const bool flagsByte = highBit || digrams;
  if (!flagsByte && !tokens.empty() && tokens[0].kind == Kind::Literal && tokens[0].byte >= 2 &&
      tokens[0].byte <= 6) {
    // A leading 2..6 would be read as flags: write it as a run of one.
    tokens[0] = {Kind::Run, tokens[0].byte, 1, false};
    size_t rest = 0;
    for (size_t k = 1; k < tokens.size(); ++k) rest += lengthBeforeRuns(tokens[k]);
    if (3 + rest + 1 > kMaxLine) return std::nullopt;
  }
  size_t beforeRuns = 0;
  for (const auto& t : tokens) beforeRuns += lengthBeforeRuns(t);
  if (beforeRuns > kMaxLine) return std::nullopt;

  std::string out;
  out.reserve(tokens.size() * 3 + 1);
  if (flagsByte) out.push_back(static_cast<char>((highBit ? 2 : 0) | (digrams ? 4 : 0)));
  for (const auto& t : tokens) {
    switch (t.kind) {
      case Kind::Run:
        out.push_back(static_cast<char>(kRunMark));
        out.push_back(static_cast<char>(t.count == 13 ? 0 : t.count));
        out.push_back(static_cast<char>(t.byte));
        break;
      case Kind::Literal:
      case Kind::Digram:
        out.push_back(static_cast<char>(t.blank ? t.byte + 128 : t.byte));
        break;
    }
  }
  if (out.size() > kMaxLine) return std::nullopt;
  return out;
}

// Cut to 255; CRs and run marks that are followed by two or more bytes
// cannot be stored and become blanks.
std::string sanitize(std::string text) {
  if (text.size() > kMaxLine) text.resize(kMaxLine);
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c == kCarriageReturn || (c == kRunMark && i + 2 < text.size())) text[i] = ' ';
  }
  return text;
}

struct Encoded {
  std::string stored;
  std::string text;  // what the stored form decodes to
};

Encoded encodeBest(const std::string& input, bool plain) {
  std::string text = sanitize(input);
  for (;;) {
    bool anyHigh = false, anyControl = false;
    size_t runSavings = 0;  // the most that runs can save without flags
    for (size_t i = 0; i < text.size();) {
      auto c = static_cast<uint8_t>(text[i]);
      anyHigh |= c >= 128;
      anyControl |= c < 32;
      size_t r = runLength(text, i);
      if (r >= 4) runSavings += r - 3;
      i += r;
    }
    std::optional<std::string> best;
    auto consider = [&](bool highBit, bool digrams) {
      auto e = encodeWith(text, highBit, digrams, !plain);
      if (e && (!best || e->size() < best->size())) best = std::move(e);
    };
    // The fullest allowed set of flags nearly always wins; the flagless
    // form is tried too unless it cannot be shorter.
    if (!plain && !(anyHigh && anyControl)) consider(!anyHigh, !anyControl);
    if (!best || best->size() + runSavings >= text.size()) consider(false, false);
    if (best) return {std::move(*best), text};
    // Only a near-255 line that needs an escape gets here; drop its end.
    text.pop_back();
  }
}

}  // namespace

std::string encodeEdfLine(const std::string& text) { return encodeBest(text, false).stored; }

std::string encodeEdfLinePlain(const std::string& text) { return encodeBest(text, true).stored; }

std::string storableEdfText(const std::string& text) { return encodeBest(text, false).text; }

}  // namespace tools
