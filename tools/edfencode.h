// Encoder of the stored lines of an area's .EDF file: the exact inverse of
// the program's line decoder.
//
// A stored line is decoded in four steps: an optional flags byte (first
// byte 2..6; value 2 turns on step 2, value 4 step 4), high-bit spaces (a
// byte 128+ stands for a blank and that byte less 128), runs (always: the
// bytes 1, n, c stand for n copies of c, n = 0 for 13) and digrams (bytes
// 3..31 stand for "th", "he", "in", ...). The encoder picks, per line, the
// flags that give the shortest stored form that decodes back exactly:
//   - high-bit spaces only when the text has no byte 128+ (such a byte could
//     not be written as itself);
//   - digrams only when the text has no byte below 32 (a real control byte
//     would be taken for a digram);
//   - runs of 4 or more equal bytes as 1, n, c (n below 128 under high-bit
//     spaces), never for byte 1, and only where the decoder's cut of n to
//     255 - line length leaves n whole;
//   - a line without flags whose first byte is 2..6 starts with 1, 1, c, so
//     that byte is not taken for a flags byte.
// Text that no stored form can carry is changed first: a carriage return
// (it ends the stored line) and a byte 1 followed by two or more bytes (it
// would be read as a run mark) become blanks, and the text is cut to 255
// bytes, the longest decoded line. A stored line never holds a carriage
// return and is at most 255 bytes long.
#pragma once

#include <string>

namespace tools {

// The shortest exact stored form of `text` (without its closing CR).
std::string encodeEdfLine(const std::string& text);

// An uncompressed exact stored form: no flags byte, no digrams, no high-bit
// spaces, no runs other than the 1, 1, c escape of a leading byte 2..6.
std::string encodeEdfLinePlain(const std::string& text);

// The text as encodeEdfLine will store it: CRs and unstorable run marks
// turned into blanks, cut to 255 bytes (in the rare line of 253 or more
// bytes that needs an escape, cut a little further). decode(encodeEdfLine(t))
// equals storableEdfText(t); the plain form gives the same up to 252 bytes.
std::string storableEdfText(const std::string& text);

}  // namespace tools
