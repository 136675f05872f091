// The small host that many integration tests list: two areas, three files,
// one extended description, behind a config line with the node count the
// test needs (2 where a second node holds a lock).
#pragma once

#include <string>

namespace testsupport {

inline std::string twoAreasHost(int nodes) {
  return "config nodes=" + std::to_string(nodes) + R"(
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
  edf "first line of alpha"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
)";
}

}  // namespace testsupport
