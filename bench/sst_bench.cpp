// The shared string table under load: adding 1,000,000 strings (30% of them
// repeats of earlier ones) and writing the table. Reports strings per second.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "xls/model/sst.h"
#include "xls/common/byte_stream.h"

namespace {

// Generates the input for both benchmarks, which differ in whether the table is also sized and
// written after the adds. The fixed seed gives the same sequence of draws on every run, so results
// can be compared. A repeat copies any earlier entry, itself possibly a repeat, and the rest carry
// their index and so are new.
std::vector<std::string> MakeStrings(size_t count) {
  std::mt19937 random(42);
  std::vector<std::string> strings;
  strings.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The test for i comes first because an empty list would make the modulo below divide by zero.
    if (i > 0 && random() % 10 < 3) {
      strings.push_back(strings[random() % strings.size()]);  // a repeat
    } else if (i % 4 == 0) {
      strings.push_back("任务 " + std::to_string(i) + " 安装调试");
    } else {
      // Zero to 29 trailing letters vary the string length.
      strings.push_back("task-" + std::to_string(i) + "-" + std::string(random() % 30, 'x'));
    }
  }
  return strings;
}

void BM_SSTAddAndWrite(benchmark::State& state) {
  const auto strings = MakeStrings(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    xls::model::SST sst;
    for (const std::string& s : strings) sst.AddString(s);
    sst.FixRefs();
    xls::MemoryWriter writer;
    const int64_t size = sst.TotalSize();
    sst.SaveToStream(writer);
    benchmark::DoNotOptimize(size);
    benchmark::DoNotOptimize(writer.bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(strings.size()));
  // The library multiplies this counter by the iterations itself, so it takes the count of one
  // iteration, unlike SetItemsProcessed above.
  state.counters["strings/s"] =
      benchmark::Counter(static_cast<double>(strings.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SSTAddAndWrite)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SSTAdd(benchmark::State& state) {
  const auto strings = MakeStrings(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    xls::model::SST sst;
    for (const std::string& s : strings) benchmark::DoNotOptimize(sst.AddString(s));
  }
  state.counters["strings/s"] =
      benchmark::Counter(static_cast<double>(strings.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SSTAdd)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
