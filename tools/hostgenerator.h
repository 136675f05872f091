// Generated hosts for benchmarks and large tests: deterministic for a seed,
// with 8.3 file names, titles and descriptions in the style of an early
// 1990s board, dates spread over the years, sizes from a few kilobytes to
// megabytes, and a share of files with extended descriptions (a few of
// them laid out with box-drawing characters so they are not re-wrapped).
#pragma once

#include <cstdint>
#include <string>

#include "tools/hostbuilder.h"
#include "tools/hostmodel.h"

namespace tools {

struct GeneratorOptions {
  int areas = 10;
  int filesPerArea = 100;
  double edfShare = 0.33;  // share of files with an extended description
  int edfLinesMin = 3;
  int edfLinesMax = 15;
  uint64_t seed = 1;
  HostOptions host;        // paths, node count, date order, ...
};

// Area `index` (0-based) of the generated host; the same options and index
// always give the same area, whatever else is generated.
AreaModel generateArea(const GeneratorOptions& options, int index);

// Generates and writes the whole host one area at a time.
bool generateHost(const GeneratorOptions& options, const std::string& outDir, std::string& error,
                  HostStats* stats = nullptr);

}  // namespace tools
