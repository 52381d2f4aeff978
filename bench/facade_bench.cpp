// The export's workload through the facade: 65,536 rows x 9 columns set one
// cell at a time (texts, repeated texts, numbers, dates and blanks carrying a
// format), then the workbook saved into memory. Reports cells per second and
// the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sstream>
#include <string>

#include "xls/facade/xls_document.h"

namespace {

constexpr int kRows = 65536;
constexpr int kCols = 9;

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_FacadeFillAndSave(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    xls::facade::XlsDocument document;
    document.Connect();
    document.NewFile(1);
    xls::CellFormat format = document.GetFormatList(15);
    format.Format = "yyyy-mm-dd hh:mm:ss";
    const int date_xf = document.AddFormat(format);
    format.Format = "";
    format.FillPattern.Pattern = 2;
    format.FillPattern.FgColorIndex = 5;
    const int fill_xf = document.AddFormat(format);
    for (int row = 1; row <= kRows; ++row) {
      document.SetCellValue(row, 1, xls::Variant::Number(row));
      document.SetCellValueX(row, 2, {xls::Variant::DateTime(45000 + row / 1440.0), date_xf});
      document.SetCellValue(row, 3, xls::Variant::Text("user" + std::to_string(row % 37)));
      document.SetCellValue(row, 4, xls::Variant::Text("Project " + std::to_string(row)));
      document.SetCellValue(row, 5, xls::Variant::Text(row % 3 == 0 ? "installation" : "fault handling"));
      document.SetCellValue(row, 6, xls::Variant::Text("handled on site, follow-up " + std::to_string(row)));
      document.SetCellValue(row, 7, xls::Variant::Number(row * 0.25));
      document.SetCellValue(row, 8, xls::Variant::Boolean(row % 2 == 0));
      document.SetCellValueX(row, 9, {xls::Variant(), fill_xf});
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(out);
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(kRows) * kCols * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(BM_FacadeFillAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
