// Compound file throughput: writing a 50 MB stream into a copy of the
// template's skeleton, and reading a 50 MB stream back in record-sized pieces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"

namespace {

using xls::ole2::Ole2File;

// Writing and reading share one stream layout: 52,428,800 bytes moved in pieces of 8224, which
// makes 6375 full pieces and a last one of 800. Skeleton prepares the small input file that
// WriteStream copies while adding the stream, and the read benchmark takes WriteStream's result as
// its input. That preparation stays outside the timed loops.
constexpr size_t kStreamSize = size_t{50} << 20;
constexpr size_t kPiece = 8224;  // the largest record body plus its header

std::string Skeleton() {
  const auto t = xls::ole2::EmptyWorkbookBytes();
  std::istringstream in(std::string(t.begin(), t.end()));
  std::ostringstream out;
  Ole2File file(in);
  file.PrepareForWrite(out, "Workbook", {});
  file.Close();
  // Taken only after Close, so that whatever closing still writes is in the result.
  return out.str();
}

std::string WriteStream(const std::string& skeleton) {
  const std::vector<uint8_t> piece(kPiece, 0x5A);
  std::istringstream in(skeleton);
  std::ostringstream out;
  Ole2File file(in);
  file.PrepareForWrite(out, "Workbook", {});
  for (size_t at = 0; at < kStreamSize; at += kPiece) file.WriteRaw(piece.data(), std::min(kPiece, kStreamSize - at));
  file.Close();
  return out.str();
}

void SetRate(benchmark::State& state) {
  const double bytes = static_cast<double>(kStreamSize) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // The byte total already covers all iterations, so a plain rate is enough; MB here means
  // 1,000,000 bytes.
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_WriteStream50MB(benchmark::State& state) {
  const std::string skeleton = Skeleton();
  for (auto _ : state) {
    std::string file = WriteStream(skeleton);
    benchmark::DoNotOptimize(file.data());
  }
  SetRate(state);
}
BENCHMARK(BM_WriteStream50MB)->Unit(benchmark::kMillisecond);

void BM_ReadStream50MB(benchmark::State& state) {
  std::istringstream in(WriteStream(Skeleton()));
  std::vector<uint8_t> buffer(kPiece);
  for (auto _ : state) {
    // Error flags left by the previous pass would make seekg fail, so they are cleared first.
    in.clear();
    in.seekg(0);
    Ole2File file(in);
    file.SelectStream("Workbook");
    while (!file.Eof()) {
      // Shortens the last read to what is left, 800 bytes, instead of asking past the end.
      const int64_t n = std::min<int64_t>(kPiece, file.Length() - file.Position());
      file.ReadMem(buffer.data(), static_cast<int32_t>(n));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  SetRate(state);
}
BENCHMARK(BM_ReadStream50MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
