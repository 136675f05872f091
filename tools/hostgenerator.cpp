/*
 * Builds random but repeatable bulletin-board areas in memory and hands them to the host writer.
 * generateArea starts its own Random from the seed and the area index, then draws the header and
 * the files from the word tables; makeFileName, makeDescription, addProse and addFramed take that
 * same generator by reference. Each draw moves the shared state, so adding, removing or reordering
 * draws, or editing a table, can change everything after that point for a given seed. generateHost
 * holds one AreaModel at a time and writes it between beginHost and finishHost.
 */
#include "tools/hostgenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace tools {
namespace {

// splitmix64: small, fast and the same on every platform (the standard
// library's distributions are not).
struct Random {
  // Any start value works, zero included: next() adds an odd constant before mixing, so the state
  // passes through all 2^64 values before it repeats.
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
  // Both ends are included and lo must not exceed hi: between(10, 99) calls below(90) and gives
  // 10..99.
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // is at least 0 and below 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // chance(0) is never true and chance(1) always is, because unit() stays below 1; a number is
  // drawn in either case.
  bool chance(double p) { return unit() < p; }
  // N comes from the array's type, so a table can grow without a count to update. A table gives an
  // entry more weight by repeating it.
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
};

// generateArea copies both into the AreaModel uncut, so name must keep to 8 characters and title
// to 40.
struct AreaTheme {
  const char* name;
  const char* title;
};

// The position is the area index, so an entry inserted in the middle changes the name and title of
// the areas after it.
constexpr AreaTheme kThemes[] = {
    {"UPLOADS", "New Uploads - Not Yet Checked"},
    {"GAMES", "Games and Entertainment"},
    {"UTILS", "General Utilities"},
    {"MODEMS", "Modem and Communications Programs"},
    {"GRAPHICS", "Graphics, Paint and Image Viewers"},
    {"BUSINESS", "Business and Finance"},
    {"EDUCATE", "Educational Programs"},
    {"MUSIC", "Music and MIDI"},
    {"SOUNDS", "Sound Samples and Players"},
    {"WINDOWS", "Programs for Windowed Desktops"},
    {"PROGRAM", "Programming Tools and Libraries"},
    {"PASCAL", "Pascal Sources and Units"},
    {"CLANG", "C and C++ Sources"},
    {"ASM", "Assembly Language"},
    {"TEXT", "Text Files, Articles and Lists"},
    {"NEWS", "Newsletters and Magazines"},
    {"HAMRADIO", "Amateur Radio"},
    {"SCIENCE", "Science and Engineering"},
    {"MEDICAL", "Health and Medicine"},
    {"DATABASE", "Database Managers"},
    {"SPREAD", "Spreadsheets and Templates"},
    {"WORDPROC", "Word Processors and Editors"},
    {"FONTS", "Fonts and Typesetting"},
    {"PRINTER", "Printer Utilities"},
    {"DISKUTIL", "Disk and File Utilities"},
    {"ARCHIVE", "Archivers and Compression"},
    {"VIRUS", "Virus Scanners and Protection"},
    {"BBSDOOR", "Doors for the Board"},
    {"BBSUTIL", "Board Utilities"},
    {"MAILER", "Mailers and Mail Processors"},
    {"HUMOR", "Humor and Jokes"},
    {"ASTRO", "Astronomy and Space"},
    {"GENEALGY", "Genealogy"},
    {"COOKING", "Recipes and Cooking"},
    {"SPORTS", "Sports and Statistics"},
    {"FINANCE", "Personal Finance"},
    {"HOBBY", "Hobbies and Crafts"},
    {"MISC", "Miscellaneous"},
    {"DEMOS", "Demos and Intros"},
    {"ANIMATE", "Animation"},
    {"MIDI", "MIDI Files"},
    {"GIFS", "GIF Pictures"},
    {"CAD", "Drafting and Design"},
    {"NETWORK", "Networking"},
    {"LANGUAGE", "Foreign Languages"},
    {"MATH", "Mathematics"},
    {"CHESS", "Chess and Board Games"},
    {"ADVENTUR", "Adventure and Role Playing"},
    {"PUZZLE", "Puzzles and Word Games"},
    {"ARCADE", "Arcade Games"},
};

// Words have three to six letters, so a single one leaves room for two digits in an
// eight-character base.
constexpr const char* kWords[] = {
    "STAR", "BLAST", "QUICK", "DISK", "TERM", "COMM", "FONT", "EDIT", "VIEW", "PLAN", "CHESS", "TREK",
    "MAZE", "WORD", "CALC", "BASE", "DRAW", "PAINT", "MIDI", "TUNE", "TAX", "BANK", "MAIL", "NODE",
    "DOOR", "ZAP", "CACHE", "SHELL", "MENU", "DIR", "COPY", "BACK", "SCAN", "PRINT", "LABEL", "TOOL",
    "KIT", "MATH", "GRAPH", "PLOT", "STAT", "LOG", "TIME", "CLOCK", "DATE", "SORT", "FIND", "HEX",
    "LIB", "GAME", "WAR", "ROBO", "NINJA", "SPACE", "ALIEN", "QUEST", "KING", "DRAGON", "WIZ", "TANK",
    "JET", "RACE", "GOLF", "POKER", "BRIDGE", "TETRA", "CAVE", "CASTLE", "FORT", "HERO", "MAGIC", "RUNE",
    "SKY", "MOON", "SUN", "NOVA", "PIXEL", "VGA", "EGA", "SOUND", "BEEP", "TALK", "CHAT", "FAX",
    "ZMOD", "XFER", "DIAL", "BAUD", "LINE", "FILE", "TREE", "NOTE", "CARD", "LIST", "TEXT", "READ"};

// ZIP fills 5 of the 15 slots, so about a third of the files get it. Three letters plus the dot
// and an eight-character base make the 12 characters a file name may have.
constexpr const char* kExtensions[] = {"ZIP", "ZIP", "ZIP", "ZIP", "ZIP", "ARJ", "ARJ", "LZH",
                                       "ARC", "ZOO", "EXE", "TXT", "GIF", "DOC", "PAK"};

constexpr const char* kAdjectives[] = {"Fast", "Tiny", "Powerful", "Easy", "Menu-driven", "Full-screen",
                                       "Shareware", "Freeware", "Improved", "Colourful", "Handy",
                                       "Complete", "Simple", "Deluxe", "Pop-up", "TSR"};
constexpr const char* kNouns[] = {"disk cache", "terminal program", "text editor", "file viewer",
                                  "space arcade game", "chess program", "font editor", "mail reader",
                                  "door game", "directory lister", "backup tool", "virus scanner",
                                  "spreadsheet", "label printer", "hex editor", "paint program",
                                  "MIDI player", "tax calculator", "adventure game", "archive shell"};
constexpr const char* kAdditions[] = {"for EGA/VGA", "with ZMODEM", "needs 512K", "for 286 and up",
                                      "with sources", "Hercules too", "mouse support", "runs as TSR",
                                      "with docs", "for hard disks", "network aware", "sound card"};

constexpr const char* kSentences[] = {
    "This release fixes the bugs reported by the users of the last version",
    "Runs on any PC with 640K of memory and a hard disk",
    "Supports EGA and VGA graphics with a mouse or the keyboard",
    "Registered users get the printed manual and free upgrades",
    "Includes the full source code in Pascal and C",
    "The program installs itself and needs no configuration at all",
    "New in this version: faster screen output and a better help system",
    "Tested with DOS 3.3 up to 6.22 and on networks",
    "Please read the documentation before you call for support",
    "Works with all modems from 2400 up to 14400 baud",
    "Sysops may distribute this archive freely on their boards",
    "Contains sixteen new levels and a level editor",
    "The author can be reached through the support board",
    "Memory use is under 20K when resident",
    "Saves hours of work every week for busy sysops",
    "Shows the size, date and time of every file in the directory",
    "Up to four players can compete over the modem or a null-modem cable",
    "Converts between all the popular picture formats",
    "Prints labels, envelopes and address lists on dot-matrix printers",
    "A must for every collection of utilities",
};

// Returns an 8.3 name not yet in used and records it there. Attempts 0 to 8 use words alone, 9 to
// 20 put a random number at the end, and from 21 on the name is a counter, which ends the loop.
std::string makeFileName(Random& r, std::unordered_set<std::string>& used) {
  for (int attempt = 0;; ++attempt) {
    std::string base = r.pick(kWords);
    if (base.size() < 7 && r.chance(0.6)) base += r.pick(kWords);
    if (base.size() > 8) base.resize(8);
    // DRAGON + CASTLE is first cut to DRAGONCA, may be shortened here to DRAGON, and may then
    // become DRAGON47. The order of the operands matters: this test draws a number every time, the
    // next one only for a short base.
    if (r.chance(0.4) && base.size() > 6) base.resize(6);
    if (base.size() <= 6 && r.chance(0.5)) base += std::to_string(r.between(10, 99));
    if (attempt > 20) {
      // A very dense area has used up the word names: count on.
      std::string n = std::to_string(used.size());
      // Pads to seven digits: with 1234 names used this gives F0001234. used grows with each name
      // returned, so the number is new for each file, and up to 9999999 it fits in eight
      // characters.
      base = "F" + std::string(n.size() < 7 ? 7 - n.size() : 0, '0') + n;
    } else if (attempt > 8) {
      // The number has up to five digits, and the word gives way to it: DRAGON with 48213 becomes
      // DRA48213.
      std::string n = std::to_string(r.below(100000));
      base = base.substr(0, 8 - std::min<size_t>(8, n.size())) + n;
    }
    std::string name = base + "." + r.pick(kExtensions);
    // insert reports false for a name already present, which sends the loop into another attempt.
    if (used.insert(name).second) return name;
  }
}

std::string makeDescription(Random& r) {
  std::string d = std::string(r.pick(kAdjectives)) + " " + r.pick(kNouns);
  if (r.chance(0.5)) d += ", " + std::string(r.pick(kAdditions));
  if (r.chance(0.6)) d += " v" + std::to_string(r.between(1, 4)) + "." + std::to_string(r.between(0, 9)) +
                         (r.chance(0.3) ? std::to_string(r.between(0, 9)) : "");
  // FileModel allows 40 characters. "Menu-driven space arcade game, mouse support v2.1" ends up as
  // "Menu-driven space arcade game, mouse sup", without its version.
  if (d.size() > 40) d.resize(40);
  return d;
}

// Adds exactly `lines` pieces, or none if the count is zero or negative.
void addProse(Random& r, FileModel& f, int lines) {
  for (int i = 0; i < lines; ++i) {
    std::string line = r.pick(kSentences);
    if (r.chance(0.5)) {
      line += ". ";
      line += r.pick(kSentences);
    }
    line += ".";
    if (line.size() > 78) {
      // Only pairs of sentences get this long. An 80-character line ending in "collection of
      // utilities." has its last space at position 69 and is cut there, which also drops the full
      // stop.
      size_t cutAt = line.rfind(' ', 77);
      line.resize(cutAt == std::string::npos ? 78 : cutAt);
    }
    f.edf.push_back({false, line});
  }
}

// A framed block (box-drawing characters of code page 437) that keeps its
// layout in the listing.
void addFramed(Random& r, FileModel& f, int lines) {
  // 36 bars plus two corners make 38 columns, the same as a text row: two side bars, two spaces
  // and 34 characters. Change this width and the 34 below together.
  const std::string horizontal(36, static_cast<char>(0xC4));
  f.edf.push_back({false, "\xDA" + horizontal + "\xBF"});
  // The two borders count towards lines, so 10 gives 8 text rows. At least one row is written, so
  // the smallest frame has 3 lines even if fewer were asked for.
  for (int i = 0; i < std::max(1, lines - 2); ++i) {
    std::string text = std::string(r.pick(kNouns)) + " " + r.pick(kAdditions);
    text.resize(34, ' ');
    // The space after \xB3 also ends the escape; a hex digit directly behind it would be read as
    // part of it.
    f.edf.push_back({false, "\xB3 " + text + " \xB3"});
  }
  f.edf.push_back({false, "\xC0" + horizontal + "\xD9"});
}

}  // namespace

AreaModel generateArea(const GeneratorOptions& o, int index) {
  // Depends on seed and index alone, so an area can be generated without the ones before it. The
  // unsigned arithmetic wraps by definition.
  Random r{o.seed * 0x100000001B3ull + static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull + 1};
  AreaModel a;
  constexpr int kThemeCount = static_cast<int>(std::size(kThemes));
  if (index < kThemeCount) {
    a.name = kThemes[index].name;
    a.title = kThemes[index].title;
  } else {
    // Past the table, index 50 becomes AREA51 with the first title and a 2 behind it. Index 9999
    // would give AREA10000, nine characters, so it becomes A10000. Cutting the title to 30 leaves
    // room for the number within 40.
    a.name = "AREA" + std::to_string(index + 1);
    if (a.name.size() > 8) a.name = "A" + std::to_string(index + 1);
    a.title = std::string(kThemes[index % kThemeCount].title).substr(0, 30) + " " + std::to_string(index / kThemeCount + 1);
  }
  static const uint16_t kLevels[] = {0, 0, 0, 10, 10, 20, 50, 100, 255};
  a.accessLevel = r.pick(kLevels);
  // Sets one of bits 1 to 6; a draw of 3 gives 0x8, which is attribute C.
  if (r.chance(0.3)) a.attributes |= 1u << r.between(1, 6);
  a.freeKilobytes = static_cast<int16_t>(r.between(0, 32000));
  static const int16_t kCosts[] = {0, 0, 5, 10, 10, 20, 25, 30};
  a.costTenths = r.pick(kCosts);

  // Names are unique within an area only; two areas may hold the same one.
  std::unordered_set<std::string> used;
  // A negative count would turn into a huge size_t here, hence the max; the loop below then simply
  // does not run.
  a.files.reserve(static_cast<size_t>(std::max(0, o.filesPerArea)));
  for (int i = 0; i < o.filesPerArea; ++i) {
    FileModel f;
    f.name = makeFileName(r, used);
    f.description = makeDescription(r);
    // Log-uniform from 2 KB to 4 MB.
    f.sizeBytes = static_cast<int64_t>(std::exp(std::log(2048.0) + r.unit() * (std::log(4194304.0) - std::log(2048.0))));
    // The root pushes draws upwards: 0.25 gives 0.5 * 11 = 5.5, so 1991. The range is 1986..1996,
    // with about 17% of the files in the last year and under 1% in the first.
    f.fullYear = 1986 + static_cast<int>(std::sqrt(r.unit()) * 11);  // more files in later years
    f.date[0] = static_cast<uint8_t>(f.fullYear % 100);
    f.date[1] = static_cast<uint8_t>(r.between(1, 12));
    // Stopping at 28 keeps the day valid in every month.
    f.date[2] = static_cast<uint8_t>(r.between(1, 28));
    double u = r.unit();
    // The cube makes most counts small: a draw of 0.5 gives 75, while the highest possible is 599.
    f.downloads = static_cast<int32_t>(u * u * u * 600);
    if (r.chance(0.1)) f.plusMarks[0] = 1;
    if (r.chance(0.05)) f.starMark = 1;
    if (r.chance(o.edfShare)) {
      // between() needs its bounds in order, so swapped options are put right here.
      int lines = r.between(std::min(o.edfLinesMin, o.edfLinesMax), std::max(o.edfLinesMin, o.edfLinesMax));
      if (r.chance(0.1))
        addFramed(r, f, lines);
      else
        addProse(r, f, lines);
    } else if (r.chance(0.1)) {
      f.extraLines.push_back(r.pick(kAdditions));
      if (r.chance(0.5)) f.extraLines.push_back(std::string("Uploaded by the author"));
    }
    a.files.push_back(std::move(f));
  }
  return a;
}

// The first failing step stops the rest, finishHost included. error and, if given, stats are
// filled in from the writer on success and failure alike.
bool generateHost(const GeneratorOptions& o, const std::string& outDir, std::string& error, HostStats* stats) {
  HostWriter w;
  bool ok = beginHost(w, o.host, outDir);
  for (int i = 0; ok && i < o.areas; ++i) ok = writeArea(w, generateArea(o, i));
  ok = ok && finishHost(w);
  error = w.error;
  if (stats) *stats = w.stats;
  return ok;
}

}  // namespace tools
