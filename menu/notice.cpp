/*
 * Reports what menu actions did, either as a line on the prompt line or as a screen that waits for
 * a key. Success text goes straight to sayUntilNextKey, while a failure becomes a MenuScreen that
 * draws in open() and closes in onKey(). promptLineNotice hands its screen to the caller to put on
 * the running loop's stack; showRunFailure and showRunWarnings start a loop of their own and
 * return after the key. The text helpers shorten file names and paths first, so that the reason
 * fits on the line.
 */
#include "menu/notice.h"

#include <utility>

#include "menu/menuscreen.h"

#include "platform/console.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace menu {

void sayDone(const std::string& text) { screen::sayUntilNextKey(text); }

// Compares each stem with that of the last name written in full, so names of one stem must be
// adjacent to be joined. NEW.MSK, NEW.HDR, NEWS.FTN: the second matches NEW and adds "/.HDR", the
// third does not and adds ", NEWS.FTN". A name without a dot is written whole.
std::string maskNamesText(const std::vector<std::string>& names) {
  std::string text;
  std::string stem;
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    const std::string itsStem = dot == std::string::npos ? name : name.substr(0, dot);
    if (!text.empty() && dot != std::string::npos && itsStem == stem) {
      text += "/" + name.substr(dot);
      continue;
    }
    if (!text.empty()) text += ", ";
    text += name;
    stem = itsStem;
  }
  return text;
}

void sayFileSetWritten(const std::string& done, const std::string& file) {
  settings::FileSetConfig written;
  std::vector<std::string> missing;
  // The set is read back from disk to learn which masks it names. If that read fails, nothing
  // counts as missing and `done` is said alone.
  if (settings::readFileSet(settings::dirs.programDir + file, written)) {
    for (const settings::NamedMask& m : settings::masksOfSet(written)) {
      if (!m.name.empty() && !m.exists) missing.push_back(m.name);
    }
  }
  sayDone(missing.empty() ? done : done + "; masks missing: " + maskNamesText(missing));
}

namespace {

// A failure on the prompt line as a screen: any key closes it, and the
// window, cursor and colour are put back as they were.
struct PromptLineNotice : MenuScreen {
  std::string text;
  screen::ScreenState saved;

  explicit PromptLineNotice(std::string said) : text(std::move(said)) {}

  Step open() override {
    // Taken before promptLine, useColor and gotoXY change the state that onKey has to put back.
    saved = screen::state;
    screen::promptLine();
    screen::useColor(screen::ColorRole::warning);
    screen::gotoXY(2, 1);
    screen::writeClipped(text);
    platform::consoleBell();
    return Step::stayHere();
  }

  Step onKey(Key) override {
    screen::promptLine();
    screen::restoreWritingPlace(saved);
    return Step::closeThis();
  }
};

}  // namespace

std::unique_ptr<MenuScreen> promptLineNotice(const std::string& text) {
  return std::make_unique<PromptLineNotice>(text);
}

// Splits at the first ": " and leaves text that does not start with "/" as it is. "/home/u/:
// Permission denied" loses its final slash and becomes "directory u: Permission denied".
std::string fileAndReason(const std::string& failure) {
  const size_t colon = failure.find(": ");
  if (failure.empty() || failure[0] != '/' || colon == std::string::npos) return failure;
  std::string place = failure.substr(0, colon);
  const bool directory = place.size() > 1 && place.back() == '/';
  if (directory) place.pop_back();
  const std::string name = place.substr(place.rfind('/') + 1);
  return (directory ? "directory " + name : name) + failure.substr(colon);
}

std::string failureOf(const std::string& file, const std::string& failure) {
  const std::string said = fileAndReason(failure);
  // rfind from position 0 matches only at the start, so a failure that already begins with the
  // file's name does not get it twice.
  return said.rfind(file + ": ", 0) == 0 ? said : file + ": " + said;
}

namespace {

// Message lines under the banner in warningColor, each wrapped to the
// screen's 78 columns so that a long path is read whole (the last rows when
// there are more than fit), `closing` below them, the bell, and a key
// awaited: a screen of its own, closed by the key.
struct RunMessages : MenuScreen {
  std::vector<std::string> lines;
  std::string closing;

  RunMessages(std::vector<std::string> said, std::string closingLine)
      : lines(std::move(said)), closing(std::move(closingLine)) {}

  Step open() override {
    constexpr size_t kMostRows = 17;  // rows 6..22
    constexpr size_t kWidth = 78;
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
      size_t at = 0;
      // The body runs once even for an empty line, which so keeps a blank row. A line of 160
      // characters gives rows of 78, 78 and 4.
      do {
        rows.push_back(line.substr(at, kWidth));
        at += kWidth;
      } while (at < line.size());
    }
    screen::lowerArea(true);
    screen::useColor(screen::ColorRole::warning);
    // With 20 rows this is 3: the first three are dropped and the last 17 fill window rows 2 to
    // 18, clear of the closing line on row 20.
    const size_t first = rows.size() > kMostRows ? rows.size() - kMostRows : 0;
    int row = 2;
    for (size_t i = first; i < rows.size(); ++i) {
      screen::gotoXY(2, row++);
      screen::writeClipped(rows[i]);
    }
    screen::useColor(screen::ColorRole::normal);
    screen::gotoXY(2, 20);
    screen::writeClipped(closing);
    platform::consoleBell();
    return Step::stayHere();
  }

  Step onKey(Key) override {
    screen::lowerArea(true);
    return Step::closeThis();
  }
};

void showRunMessages(const std::vector<std::string>& lines, const std::string& closing) {
  runScreens(std::make_unique<RunMessages>(lines, closing));
}

}  // namespace

void showRunFailure(const std::vector<std::string>& lines) {
  showRunMessages(lines, "The run did not finish; the settings are as they were.  Press a key.");
}

void showRunWarnings(const std::vector<std::string>& lines) {
  showRunMessages(lines, "The listing was written with these warnings.  Press a key.");
}

}  // namespace menu
