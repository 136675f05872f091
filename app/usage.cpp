/*
 * Builds the two texts the program can print about itself, the help and the version, as strings
 * handed back to the caller; nothing is printed here and no state is kept. The help is fixed text
 * with gaps, filled on each call from the setting table: one line for each of three value options,
 * and a two-column block of toggles. Wording for those lines is therefore changed in the table,
 * while the rest of the help is edited in place.
 */
#include "app/usage.h"

#include <string>
#include <vector>

#include "settings/settingtable.h"
#include "store/program.h"
#include "store/text.h"

namespace app {

namespace {

// The toggles of the setting table, two to a line.
std::string toggleLines() {
  std::vector<std::string> items;
  // Table order is display order: neighbouring toggles in the table share a line, so inserting one
  // shifts the pairing of those after it.
  for (const settings::Setting& s : settings::settingTable()) {
    // A setting whose toggle is zero or null has no switch on the command line and gets no entry.
    if (s.toggle) items.push_back(std::string("-") + s.toggle + " " + s.usage);
  }
  std::string lines;
  // Steps by pairs: five items give three lines, from i = 0, 2 and 4. With no items the loop is
  // skipped and the result is empty.
  for (size_t i = 0; i < items.size(); i += 2) {
    std::string line = "  " + items[i];
    // With an odd count the last item has no partner: for five items, i = 4 fails 5 < 5 and the
    // line stays unpadded. The width of 33 includes the two leading spaces, so a first item of 20
    // characters makes 22 and gets 11 blanks; one of more than 30 leaves no gap before its
    // neighbour.
    if (i + 1 < items.size()) line = store::padRight(line, 33) + items[i + 1];
    lines += line + "\n";
  }
  return lines;
}

// The --help line of the setting set by the option -X:value.
std::string optionLine(char letter) {
  const settings::Setting* s = settings::settingOfOption(letter);
  // A letter that no setting claims still yields a line, just "-X:" with nothing after it, instead
  // of following a null pointer.
  return std::string("  -") + letter + ":" + (s ? s->optionUsage : "") + "\n";
}

}  // namespace

// Joins raw string pieces with the generated lines. Each helper ends its lines with a newline, so
// the piece that follows starts directly with its own text; the one after the toggles opens with a
// line break to leave a blank line. Inside a piece, a closing parenthesis directly followed by a
// double quote would end the literal. The "--" options are typed out here, not read from
// kKnownOptions, so a new option or a changed default (such as the 50 of RunState::feedEntries)
// has to be entered here too.
std::string usageText() {
  return R"(Usage: quillory [COMMANDS] [TOGGLES] [@OUTPUT] [--OPTIONS]
Builds the "allfiles" listing of a bulletin-board host. With parameters it
runs once, unattended; without any (or with ?) it opens the set-up menu.
Parameters other than --options are upper-cased (names as typed: @OUTPUT).

Commands:
  N             highest access level listed, 1..255 (256 or more: the menu)
  #LETTERS      leave out areas with any of these attributes (A..X); also -A:
  /NAME  -NAME  include / exclude the area NAME (includes set the order)
  /@FILE -@FILE include / exclude the areas named in FILE, one per line
  -N:NAME       use the file set NAME.CFG of the program directory
)" + optionLine('W') + optionLine('U') +
         R"(  -R:LIMITER    dates: -MM/DD/YY oldest, +MM/DD/YY newest (also ISO:
                -YYYY-MM-DD, +YYYY-MM-DD), Yn, Mn, Dn back
)" + optionLine('E') + R"(  @FILE         write the listing to FILE (else to the file set's output,
                or standard output when it names none)
  @-            write the listing to standard output, whatever the file
                set names
  ?             open the set-up menu

Toggles (-X or /X, each flips the file set's value):
)" + toggleLines() + R"(
Options:
  --help, -h           this text          --version   the version
  --quiet              no warnings on standard error
  --strict             every warning is an error: exit 65 (before the
                       listing: no listing written)
  --verbose, -v        a summary on standard error: what was listed, what
                       was written where (pages written and removed),
                       each area left out and why, each mask of the file
                       set that does not exist
  --charset=cp437|utf-8  listing text as code page 437 (default) or UTF-8
  --newline=crlf|lf    line ends of the listing (default crlf)
  --format=text|html|json|atom  kind of listing (default text); atom: a feed
                       of the newest files
  --feed-entries=N     most entries of the feed (default 50)
  --base-url=URL       the HTML page's URL: the feed links each entry to its
                       file there (URL#file-ID); a URL ending in / is the
                       directory of a site written with @site/
                       (URLPAGE.html#file-ID)
  --title=TEXT         the board's name: the HTML pages' and the feed's
                       title and the pages' heading (default: the date)
  --zip[=ARCHIVE]      also the listing and FILE_ID.DIZ zipped (default: the
                       output's name with .ZIP; needed for standard output)
  --threads=N          at most N helper threads (reading ahead, writing;
                       0: none); default: one per usable CPU beyond one
  --files-bbs=PATH     list a tree of FILES.BBS directories instead of the
                       host (no CONFIG.SL2 needed): PATH is a directory of
                       such directories or an areas file (NAME DIR TITLE)

Environment:
  VUZIZ            host directory: CONFIG.SL2 (if not in the current
                   directory) and MAIN.DIR (a FILES.BBS tree's is its own)
  QUILLORY_HOME    program directory: file sets, masks (installed default
                   ~/.config/quillory)
  QUILLORY_DRIVES  DOS drives of the host's paths: C=/srv/bbs;D=/mnt/cd
  QUILLORY_THREADS the same as --threads=N, when that is not given
  QUILLORY_FILES_BBS  the same as --files-bbs=PATH, when that is not given
  COMSPEC, SHELL   the set-up menu's DOS shell

Exit codes:
  0 listing written   1 CONFIG.SL2 version mismatch   2 host file read/write
  37 CONFIG.SL2 (or the FILES.BBS tree) not found
  64 set-up menu without a terminal of 80 x 24,
  an unknown --option, or one that cannot be carried out (--zip on standard
  output alone, an empty value), or a FILE_ID.DIZ that cannot be written
  whole
  65 a warning under --strict
  203 out of memory   other: Runtime error N (3 path not found, 5 access
  denied, 101 disk full or standard output closed, ...)

Examples:
  quillory 100 -R:D30 /UPLOADS @newfiles.txt    the last 30 days of UPLOADS
  quillory 255 > allfiles.txt                   listing to standard output
  cron, every night at 3:30 (warnings and errors are mailed; --strict: a
  typo stops the run, nothing written):
  30 3 * * * VUZIZ=/srv/bbs quillory --strict @/srv/www/allfiles.txt
See man quillory for the mask files and more.
)";
}

std::string versionText() {
  return std::string("quillory ") + store::kProgramVersion + "\n";
}

}  // namespace app
