// Mask files: plain text files in programDir that shape the listing.
//
// The directory mask replaces the built-in area header for every area; the
// list header, footnote and FILE_ID.DIZ masks frame the listing and make
// FILE_ID.DIZ. Each is copied line by line with field codes replaced:
// %X (left), %X:C (centred) or %X:R (right), X a letter of either case. A
// value overwrites the characters of the code and the blanks the author left
// after (left), around (centred) or before (right) it, so the text after the
// code keeps its column where the value fits. The list masks may also pull
// in text files with %%NAME.
#pragma once

#include <string>
#include <vector>

#include "hostdata/fileareas.h"
#include "store/textfile.h"

namespace listing {

constexpr int kMaskMaxLines = 50;
constexpr size_t kDirMaskWidth = 78;
constexpr size_t kListMaskWidth = 255;
constexpr char kMaskEndMark = '\x1A';
// Written in the current directory from the DIZ mask.
constexpr char kDizFileName[] = "FILE_ID.DIZ";

// The directory mask of one pass.
struct MaskState {
  // The directory mask as read this pass; when fewer than 50 lines were
  // read, the entry after the last holds the end mark 0x1A.
  std::vector<std::string> dirMaskLines = std::vector<std::string>(kMaskMaxLines);
  int dirMaskLineCount = 0;
  bool dirMaskLoaded = false;
  bool dizWritten = false;  // FILE_ID.DIZ was written from its mask this pass
};

struct Pass;

// Reads programDir + dirMaskName (at most 50 lines, each cut to 78) into
// the pass. Any failure, or no such file, leaves dirMaskLoaded false.
void loadDirMask(Pass& pass);

// The area header from the directory mask, into the pass's areaHeaderStore,
// with the column key after it when the area listed files. Nothing with
// fileInfoOnly.
void buildMaskAreaHeader(Pass& pass, const hostdata::FileArea& area);

// What a mask file is for: each is named by the file set, and one file may
// be named for more than one of them.
enum class MaskRole { Directory, Header, Footnote, Diz };

// The mask file of a role as the live file set names it (empty: none).
std::string maskFileName(MaskRole role);
// Whether the file set names one file for both roles. A list mask that is
// also the list header mask shows the start time (%T) wherever it is
// expanded, so the one file gives one text.
bool sameMaskFile(MaskRole a, MaskRole b);

// Appends the list header or footnote mask (programDir + its name, when
// that file exists), expanded, to `output`. Failures end the run.
void expandMaskFile(Pass& pass, MaskRole role, store::TextWriter& output);

// Replaces FILE_ID.DIZ in the current directory by the DIZ mask expanded,
// when the mask exists (an empty text never replaces a good one: an
// empty mask gives one empty line). Failures end the run.
void makeDizFile(Pass& pass);

// Before anything is written, when the pass's DIZ mask exists and so makes
// FILE_ID.DIZ: that must be a regular file or nothing yet (a FIFO, a device
// or a link to one is never written nor waited on), and not the listing's
// own output; otherwise the run stops with exit code 64 and a message.
void checkDizTarget();

// Puts `value` in place of the field code whose percent sign is at `j`.
void placeField(std::string& line, size_t j, const std::string& value);

// Replaces the field codes of one line of the directory mask (the line cut
// to 78 after each replacement) or of a list mask (cut to 255; %T shows the
// start time when `headerTime`, else the time now).
void expandDirMaskLine(const Pass& pass, std::string& line, const hostdata::FileArea& area);
void expandListMaskLine(const Pass& pass, std::string& line, bool headerTime);

// Writes mask text to `out`, replacing each %%NAME (up to the first
// character of code 32 or below, or 0xFF, which is dropped too) by the
// lines of the file NAME when it exists.
void writeMaskText(const std::string& text, store::TextWriter& out);

}  // namespace listing
