// The host description: a small line-based text that names a host's
// settings::live, areas, files and descriptions.
//
//   # a comment (a "#" that begins a word, outside quotes, ends the line)
//   config nodes=1 version=200 pause=1
//   colors normal=0x07 barfg=15 barbg=1 value=0x0F frame=0x09 accent=0x0E
//          warning=0x8C indicator=0x4F menutext=0x0B
//   dospaths C:\BBS
//   area GAMES access=10 attrs=AB title="Games and Entertainment" free=12000 cost=25
//   file DOOM.ZIP size=2345678 date=1993-12-10 dl=250 plus star desc="Doom shareware v1.2"
//     edf "The classic first-person shooter..."
//     edf "Second line"
//   file README.TXT size=1k date=93-01-05 extra="an extra line"
//     extra "a second extra line"
//
// Each line is a directive and its words. A word is bare (up to the next
// blank), quoted ("..." with the escapes \" \\ and \xHH; any other
// backslash is kept, so "C:\BBS" needs no doubling), or key=value with a
// bare or quoted value. Indentation carries no meaning: "edf", "edfraw" and
// "extra" belong to the last "file", a "file" to the last "area". Text is
// UTF-8 and is stored in code page 437 (a box-drawing "┌" becomes 0xDA);
// bytes that are no UTF-8 character of CP437 are stored unchanged, and
// \xHH always gives the byte HH.
//
// Directives (all optional but "area" and "file"; numbers are decimal or 0x
// hexadecimal):
//   config    nodes=N (node count, 1)  version=N (200)  pause=N (0)
//             configsize=N (6858; another size builds a damaged CONFIG.SL2)
//             noderecords=N (records in NODES.SL2; nodes + 1)
//             datechain=newest|oldest|input (order of the date chains; newest)
//             edf=compressed|plain (how "edf" lines are encoded; compressed)
//             edfchunk=N (text bytes per .EDF record, 1..250; 250)
//             freerecords=N (free records appended to each record file; 0)
//             placeholders (create each area's file directory and its files,
//               sparse, of their sizes)
//   colors    normal barfg barbg value frame accent warning indicator menutext
//   dospaths  X:\DIR  stored paths are DOS paths on drive X:, which stands for
//             the output directory; DIR is the host's home (CONFIG.SL2)
//   linuxpaths [DIR]  stored paths are absolute Linux paths (the default);
//             the home is DIR below the output directory (default: the
//             output directory itself)
//   datadir DIR       below the home: FILEDIR.SL2, NODES.SL2 and the area
//             databases (DATA)
//   lowercase         on-disk names in lower case; stored names as written
//   area NAME         access=N (0..65535; the database header keeps the low
//             byte)  attrs=LETTERS (A..X, or "none")  title="..."  free=N
//             (free kilobytes)  cost=N (tenths)  dbdir=DIR (below the home;
//             datadir)  filedir=DIR (FILES\NAME)  dirtitle="..."
//             diraccess=N dirattrs=LETTERS (FILEDIR.SL2's copies, when they
//             are to differ from the database header's)  filecount=N (the
//             header's count; the number of files)  nodb (no .SL2/.EDF)
//             noedf (no .EDF)
//   file NAME         size=N (bytes; suffix k, m or g multiplies by 1024s)
//             blocks=N (the stored size field itself)  date=YYYY-MM-DD or
//             YY-MM-DD (not checked against the calendar, so damaged dates
//             can be built)  dl=N  desc="..."  plus (first plus byte set) or
//             plus=1..3 (which byte)  star  extra="..."  edfrecord=N (the
//             stored first .EDF record, whatever is written)  nofile (no
//             placeholder file)
//   edf "TEXT"        one extended description line (encoded, CR added)
//   edfraw "BYTES"    bytes stored as they are, without a CR: for building
//                     exact or damaged .EDF text
//   extra "TEXT"      one of the two further description lines
//
// Texts longer than their field (file name 12, description 40, extra line
// 60, area name 8, title 40) are cut, with a warning.
#pragma once

#include <string>
#include <vector>

#include "tools/hostmodel.h"

namespace tools {

struct DescriptionResult {
  HostModel host;
  std::vector<std::string> errors;    // "line N: ..."; the host is unusable when any
  std::vector<std::string> warnings;  // "line N: ..."
  bool ok() const { return errors.empty(); }
};

// Parses a description. The defaults of a description differ from those of
// HostOptions in one point: paths are Linux paths with the home at the top
// of the output directory until "dospaths" says otherwise.
DescriptionResult parseHostDescription(const std::string& text);

// Reads and parses a file; a file that cannot be read is one error.
DescriptionResult readHostDescription(const std::string& path);

}  // namespace tools
