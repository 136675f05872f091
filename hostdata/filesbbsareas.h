// The areas of a tree of FILES.BBS directories (hostdata/filesbbs.h), the
// list a run reads instead of FILEDIR.SL2:
//   - a directory: each directory directly inside it that holds a
//     FILES.BBS (in any case) is an area, named by the directory's name
//     upper-cased and cut to 8 characters (names two directories would
//     share take the short form, DOWNLO~1, DOWNLO~2), titled by its name
//     as spelt (at most 40 characters);
//   - an areas file: one area a line, "NAME DIRECTORY [TITLE...]", blanks
//     between the fields, a directory with blanks in double quotes and
//     relative to the areas file's own directory, the title the rest of
//     the line (the directory's name when there is none); lines that begin with
//     "#" or ";" and blank lines are comments.
// The areas come in name order, with access level 0 and no attributes.
#pragma once

#include <string>
#include <vector>

#include "hostdata/fileareas.h"

namespace hostdata {

// The areas of the tree at `path` (a Linux path). False, with `failure`
// saying why, when it is neither a directory nor an areas file that can
// be read.
bool readFilesBbsAreas(const std::string& path, std::vector<FileArea>& areas, std::string& failure);

// The fields of one areas-file line: name, directory (in double quotes it
// may hold blanks) and, when there is one, the title (the rest of the line
// as spelt); empty for a comment.
std::vector<std::string> areasFileWords(const std::string& line);

}  // namespace hostdata
