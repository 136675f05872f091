// Micro benchmarks of the text work done once per listed file: the size
// column, the re-wrap of a description and the decoding of stored lines.
#include <benchmark/benchmark.h>

#include <string>

#include "listing/layout.h"
#include "hostdata/areadb.h"
#include "store/linestore.h"
#include "store/sizes.h"

namespace {

void BM_formatSize(benchmark::State& state) {
  int64_t sizes[] = {0, 999, 1536, 44600, 3145728, 1117000000, 5000000000};
  for (auto _ : state) {
    for (int64_t s : sizes) benchmark::DoNotOptimize(store::formatSize(s));
  }
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_formatSize);

// A description of state.range(0) words, wrapped at the usual column.
void BM_wrapText(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += (i % 7 == 0 ? "configuration " : "the file ");
  store::LineStore dest;
  for (auto _ : state) {
    dest.bytes.clear();
    listing::wrapText(text, dest, 38);
    benchmark::DoNotOptimize(dest.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_wrapText)->Arg(10)->Arg(60)->Arg(400);

// Stored lines: plain, high-bit spaces, runs, digrams, and all of them.
void BM_decodeEdfLine(benchmark::State& state) {
  std::string plain = "Shows the size, date and time of every file in the directory.";
  std::string spaced = "\x02Shows\xA0the\xA0size,\xA0" "date";
  std::string runs = std::string("\x01") + "\x28" + "-" + "title" + "\x01" + "\x10" + "=";
  std::string digrams = "\x04";
  for (int i = 0; i < 60; ++i) digrams.push_back(static_cast<char>(0x80 + i % 100));
  std::string all = "\x06";
  for (int i = 0; i < 30; ++i) all += "\x01\x05*\xC1";
  const std::string* inputs[] = {&plain, &spaced, &runs, &digrams, &all};
  const std::string& input = *inputs[state.range(0)];
  for (auto _ : state) {
    std::string line = input;
    hostdata::decodeEdfLine(line);
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_decodeEdfLine)->DenseRange(0, 4);

}  // namespace
