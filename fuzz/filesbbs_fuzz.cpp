// A FILES.BBS directory read as an area: the index built while the
// catalogue is streamed, both orders, and each file's entry and extended
// description read by the walk's own thread and by a helper's reads, which
// must agree. Input: the FILES.BBS itself; the directory holds a fixed set
// of files (in mixed case, one with a long name, a ZIP without a
// FILE_ID.DIZ).
#include "fuzz_common.h"
#include "hostdata/areadb.h"
#include "hostdata/filesbbs.h"

#include <string>
#include <vector>

namespace {

const std::string& areaDir() {
  static const std::string dir = [] {
    const std::string d = fuzzsupport::scratchDir() + "area/";
    std::filesystem::create_directories(d);
    for (const char* name : {"ALPHA.ZIP", "beta.txt", "Gamma.Exe", "AVERYLONGFILENAME.TXT", "D", "e.ZIP"}) {
      fuzzsupport::writeFile(d + name, name);
    }
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = areaDir();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeFile(dir + "FILES.BBS", text);

  // Each line on its own: what the parser takes never lies outside it.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const hostdata::FilesBbsEntryLine e = hostdata::parseFilesBbsEntryLine(line);
    if (e.name.size() > line.size() || e.description.size() > line.size() || e.downloads < 0) __builtin_trap();
    std::string_view description, rest;
    hostdata::splitFirstDescriptionLine(e.description, description, rest);
    if (description.size() > 40) __builtin_trap();
    start = end + 1;
  }

  std::vector<hostdata::FileArea> areas(1);
  areas[0].name = "AREA";
  areas[0].dbPath = dir;
  areas[0].kind = hostdata::AreaKind::FilesBbs;
  hostdata::AreaDatabase db;
  fuzzsupport::guarded([&] {
    if (!hostdata::openAreaDatabase(db, areas, "AREA")) return;
    const auto count = static_cast<size_t>(db.header.fileCount);
    if (count > 6) __builtin_trap();  // at most once each file of the directory
    hostdata::listDateOrder(db, hostdata::readDateChainFirst(db));
    if (db.order.listed.size() != count) __builtin_trap();
    hostdata::listNameOrder(db, hostdata::readNameTreeRoot(db));
    if (db.order.listed.size() != count) __builtin_trap();
    hostdata::SharedReader reader;
    hostdata::startSharedReader(reader, db, true);
    hostdata::DescriptionLines own, shared;
    for (size_t i = 0; i < count; ++i) {
      hostdata::FileEntry e, s;
      hostdata::readListedEntry(db, i, e);
      if (e.fileName.size() > 12 || e.description.size() > 40) __builtin_trap();
      const bool lines = hostdata::readExtendedDescription(db, e.edfRecord, own);
      if (lines != (e.edfRecord != 0) || own.count() > 400) __builtin_trap();
      for (size_t k = 0; k < own.count(); ++k) {
        if (own.line(k).size() > 255) __builtin_trap();
      }
      if (!hostdata::readListedEntryWhileShared(db, reader, db.order.listed[i], s)) continue;
      if (s.fileName != e.fileName || s.description != e.description || s.downloads != e.downloads ||
          s.edfRecord != e.edfRecord || s.sizeBlocks != e.sizeBlocks) {
        __builtin_trap();
      }
      const hostdata::DescriptionRead read = hostdata::readExtendedDescriptionWhileShared(db, reader, s.edfRecord, shared);
      if (read == hostdata::DescriptionRead::Read && shared.joined() != own.joined()) __builtin_trap();
    }
    hostdata::endSharedReader(reader);
  });
  return 0;
}
