#include "menu/notice.h"

#include "platform/console.h"
#include "screen/screen.h"

namespace menu {

void sayOnPromptLine(const std::string& text) {
  const screen::ScreenState saved = screen::state;
  screen::promptLine();
  screen::useColor(screen::ColorRole::warning);
  screen::gotoXY(2, 1);
  screen::writeClipped(text);
  platform::consoleBell();
  if (screen::waitKey() == 0) screen::waitKey();  // an extended key's scan code goes too
  screen::promptLine();
  screen::state.window = saved.window;
  screen::state.cursorX = saved.cursorX;
  screen::state.cursorY = saved.cursorY;
  screen::state.currentAttribute = saved.currentAttribute;
}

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
  return said.rfind(file + ": ", 0) == 0 ? said : file + ": " + said;
}

void showRunFailure(const std::vector<std::string>& lines) {
  constexpr size_t kMostLines = 17;  // rows 6..22
  screen::lowerArea(true);
  screen::useColor(screen::ColorRole::warning);
  const size_t first = lines.size() > kMostLines ? lines.size() - kMostLines : 0;
  int row = 2;
  for (size_t i = first; i < lines.size(); ++i) {
    screen::gotoXY(2, row++);
    screen::writeClipped(lines[i]);
  }
  screen::useColor(screen::ColorRole::normal);
  screen::gotoXY(2, 20);
  screen::writeClipped("The run did not finish; the settings are as they were.  Press a key.");
  platform::consoleBell();
  if (screen::waitKey() == 0) screen::waitKey();
  screen::lowerArea(true);
}

}  // namespace menu
