/*
 * Writes area models out as a tree of dated placeholder files, a catalogue for each area and one
 * list of the areas. A tree goes through begin, one call for each area, then finish, all sharing a
 * FilesBbsTreeWriter that carries the layout, the absolute output path, the counts and the first
 * error. Each finished area adds its line to the writer's areas text, which reaches the disk only
 * in the finish step. The catalogue text is built in memory, so it can be had without touching the
 * disk.
 */
#include "tools/filesbbswriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "tools/edfencode.h"

namespace tools {
namespace fs = std::filesystem;

namespace {

// Changes only ASCII A to Z; bytes 128 and up stay as they are, whatever the locale.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

std::string text(const std::string& cp437, const FilesBbsLayout& layout) {
  if (!layout.utf8) return cp437;
  std::string out;
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.append(platform::cp437GlyphUtf8(b));
    }
  }
  return out;
}

// A comma goes in wherever a multiple of three digits is left: 1234567 gets one at i = 1 (6 left)
// and at i = 4 (3 left), giving 1,234,567.
std::string groupedSize(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Noon of the file's date in local time.
bool setDay(const std::string& path, const FileModel& f) {
  struct tm tm {};
  tm.tm_year = f.fullYear - 1900;
  tm.tm_mon = f.date[1] - 1;
  tm.tm_mday = f.date[2];
  tm.tm_hour = 12;
  // -1 lets mktime find out whether summer time held on that day; a fixed 0 would move noon by an
  // hour in summer.
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

bool parseFilesBbsLayout(const std::string& words, FilesBbsLayout& layout, std::string& error) {
  // Starts from the defaults, so nothing set in the layout before the call survives. Among the
  // mark words the last one wins.
  layout = FilesBbsLayout{};
  std::stringstream in(words);
  std::string w;
  while (std::getline(in, w, ',')) {
    // These words change nothing and do not undo earlier ones: "lf,crlf" still gives LF.
    if (w == "plain" || w.empty() || w == "crlf") continue;
    if (w == "counters") layout.counters = true;
    else if (w == "listers") layout.listers = true;
    else if (w == "bar") layout.mark = '|';
    else if (w == "plus") layout.mark = '+';
    else if (w == "blank") layout.mark = ' ';
    else if (w == "headings") layout.headings = true;
    else if (w == "lowercase") layout.lowerCase = true;
    else if (w == "utf8") layout.utf8 = true;
    else if (w == "lf") layout.lfOnly = true;
    else if (w == "noend") layout.noLastEnd = true;
    else {
      error = "unknown FILES.BBS layout word \"" + w + "\"";
      return false;
    }
  }
  return true;
}

std::string filesBbsText(const AreaModel& area, const FilesBbsLayout& layout) {
  const std::string end = layout.lfOnly ? "\n" : "\r\n";
  std::string out;
  // Name order, as a lister writes them; the reader orders them anyway.
  std::vector<const FileModel*> files;
  for (const FileModel& f : area.files) files.push_back(&f);
  std::stable_sort(files.begin(), files.end(), [](const FileModel* a, const FileModel* b) { return a->name < b->name; });
  if (layout.headings) out += "=== " + text(area.title, layout) + " ===" + end + end;
  // 31 is the width of the listers' columns: name 12, size 9, two blanks, date 8.
  const std::string indent = layout.listers ? std::string(31, ' ') : "  ";
  int written = 0;
  for (const FileModel* f : files) {
    // Comes before the first, fourth, seventh file and so on: at written = 3 it writes "part 2"
    // and OFFLINE3.ZIP.
    if (layout.headings && written % 3 == 0) {
      out += "--- part " + std::to_string(written / 3 + 1) + " ---" + end;
      out += "OFFLINE" + std::to_string(written) + ".ZIP  gone offline" + end;
      out += indent + (layout.mark == ' ' ? "" : std::string(1, layout.mark) + " ") + "its old text" + end;
    }
    ++written;
    std::string line = layout.lowerCase ? lower(f->name) : f->name;
    if (layout.listers) {
      char date[16];
      std::snprintf(date, sizeof date, "%02u-%02u-%02u", f->date[1], f->date[2], f->date[0]);
      // Pads the name to 12 columns but leaves at least one blank: 5 characters become 12, and a
      // full 12 become 13.
      line.resize(std::max<size_t>(line.size() + 1, 12), ' ');
      char size[32];
      std::snprintf(size, sizeof size, "%9s  %s", groupedSize(std::max<int64_t>(f->sizeBytes, 0)).c_str(), date);
      line += size;
    }
    if (layout.counters || f->downloads != 0) line += " [" + std::to_string(f->downloads) + "]";
    // With an empty description the two blanks added here are trimmed again below.
    line += "  " + text(f->description, layout);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + end;
    for (const EdfPiece& p : f->edf) {
      if (p.raw) continue;
      // As the host's .EDF would give it back.
      out += indent + (layout.mark == ' ' ? "" : std::string(1, layout.mark) + " ") + text(storableEdfText(p.text), layout) +
             end;
    }
    if (layout.headings) out += end;
  }
  // Takes off one line end only. Under headings that is the closing blank line's, so the last
  // entry keeps its own; an empty text is left alone.
  if (layout.noLastEnd && out.size() >= end.size()) out.resize(out.size() - end.size());
  return out;
}

bool beginFilesBbsTree(FilesBbsTreeWriter& w, const FilesBbsLayout& layout, const std::string& outDir) {
  w = FilesBbsTreeWriter{};
  w.layout = layout;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  w.outDir = fs::absolute(outDir, ec).lexically_normal().string();
  while (w.outDir.size() > 1 && w.outDir.back() == '/') w.outDir.pop_back();
  // fs::absolute sets ec anew, so a failure to create the directory is caught by the is_directory
  // test.
  if (ec || !fs::is_directory(w.outDir)) {
    w.error = "cannot make " + outDir;
    return false;
  }
  return true;
}

bool writeFilesBbsArea(FilesBbsTreeWriter& w, const AreaModel& area) {
  const std::string dir = w.outDir + "/" + area.name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    w.error = "cannot make " + dir + ": " + ec.message();
    return false;
  }
  for (const FileModel& f : area.files) {
    const std::string path = dir + "/" + (w.layout.lowerCase ? lower(f.name) : f.name);
    {
      // The inner block closes the empty file before it is sized and dated by path.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) {
        w.error = "cannot create " + path;
        return false;
      }
    }
    // Sizing must come before setDay, since changing the length also updates the modification
    // time. A negative size counts as 0.
    fs::resize_file(path, static_cast<uintmax_t>(std::max<int64_t>(f.sizeBytes, 0)), ec);
    if (ec || !setDay(path, f)) {
      w.error = "cannot size or date " + path;
      return false;
    }
    ++w.stats.files;
  }
  const std::string catalogue = filesBbsText(area, w.layout);
  std::ofstream out(dir + "/FILES.BBS", std::ios::binary | std::ios::trunc);
  out << catalogue;
  if (!out) {
    w.error = "cannot write " + dir + "/FILES.BBS";
    return false;
  }
  // Counts catalogue bytes only, not the placeholders' sizes.
  w.stats.bytesWritten += static_cast<int64_t>(catalogue.size());
  ++w.stats.areas;
  // Reached only once the whole area is written, so a failed area is not listed. The name appears
  // twice because it is also the directory.
  w.areasFile += area.name + " " + area.name + " " + text(area.title, w.layout) + (w.layout.lfOnly ? "\n" : "\r\n");
  return true;
}

bool finishFilesBbsTree(FilesBbsTreeWriter& w) {
  std::ofstream out(w.outDir + "/AREAS.TXT", std::ios::binary | std::ios::trunc);
  out << w.areasFile;
  if (!out) {
    w.error = "cannot write " + w.outDir + "/AREAS.TXT";
    return false;
  }
  return true;
}

bool writeFilesBbsTree(const HostModel& host, const FilesBbsLayout& layout, const std::string& outDir,
                       std::string& error, HostStats* stats) {
  FilesBbsTreeWriter w;
  bool ok = beginFilesBbsTree(w, layout, outDir);
  // The first failure ends the loop and skips the finish step, leaving what was written on disk;
  // error and stats are still handed back.
  for (size_t i = 0; ok && i < host.areas.size(); ++i) ok = writeFilesBbsArea(w, host.areas[i]);
  ok = ok && finishFilesBbsTree(w);
  error = w.error;
  if (stats) *stats = w.stats;
  return ok;
}

}  // namespace tools
