// Stand-ins for the host-data and settings definitions that selection and
// masks tests need, used only while the real modules are absent from the
// tree (each block disappears as soon as its module's source exists).
#include <string>

#include "generator/settings.h"
#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "store/textfile.h"
#include "store/textutil.h"

#if !__has_include("generator/settings.cpp")
namespace generator {
FileSetConfig settings;
}
#endif

#if !__has_include("hostdata/areadb.cpp")
namespace hostdata {
AreaDatabase areaDb;
}
#endif

#if !__has_include("hostdata/fileareas.cpp")
namespace hostdata {
std::vector<FileArea> areaList;

FileArea* findArea(const std::string& name) {
  FileArea* found = nullptr;
  for (FileArea& a : areaList) {
    if (a.name == name) found = &a;
  }
  return found;
}

void filterAreaList(const std::string& path) {
  store::TextReader in;
  if (store::openTextRead(in, path) != 0) return;
  std::vector<FileArea> picked;
  std::string line;
  while (!store::textEof(in)) {
    store::readTextLine(in, line, 255);
    line = store::upperCase(line);
    size_t b = line.find_first_not_of(' ');
    size_t e = line.find_last_not_of(' ');
    line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
    if (line.empty() || line[0] == '#') continue;
    for (const FileArea& a : areaList) {
      if (a.name == line) {
        picked.push_back(a);
        break;
      }
    }
  }
  store::closeTextRead(in);
  if (!picked.empty()) areaList = picked;
}
}  // namespace hostdata
#endif
