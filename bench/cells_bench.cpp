// Cell storage throughput: 65,536 rows x 9 columns (the widest export) set
// into a sheet's cell table and written as the cell block, reported as cells
// per second. Text, numbers (RK and NUMBER) and formatted blanks are mixed
// like an exported report.

#include <benchmark/benchmark.h>

#include <string>

#include "xls/model/cells.h"
#include "xls/model/col_info_list.h"
#include "xls/model/sst.h"
#include "xls/common/byte_stream.h"

namespace {

// Two benchmarks build the same sheet through Fill: one stops once the cell table is filled, the
// other goes on to write the string table and the cell block into memory. Each iteration makes its
// own SST, ColInfoList and Cells, so their construction and destruction are timed too. Cells is
// built from the other two and must be declared after them.
constexpr int kRows = 65536;
constexpr int kCols = 9;

void Fill(xls::model::Cells& cells) {
  xls::model::CellList& list = cells.cell_list();
  xls::CellValue value;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      switch (col) {
        case 0: value.value = xls::Variant::Number(row); break;
        // One hour per row: row 36 gives 45001.5, noon of the next day.
        case 1: value.value = xls::Variant::DateTime(45000.0 + row / 24.0); break;
        case 2: value.value = xls::Variant::Number(row + 0.123456); break;
        case 7: value.value = xls::Variant(); break;
        // Texts repeat after 5000 values: row 0, column 3 and row 555, column 8 (4995 + 8 = 5003)
        // both give "task 3".
        default: value.value = xls::Variant::Text("task " + std::to_string((row * kCols + col) % 5000)); break;
      }
      value.xf = col == 7 ? 21 : 15;
      list.SetValueX2(row, col, value, false);
    }
  }
}

void BM_SetCells(benchmark::State& state) {
  for (auto _ : state) {
    xls::model::SST sst;
    xls::model::ColInfoList columns;
    xls::model::Cells cells(sst, columns);
    Fill(cells);
    benchmark::DoNotOptimize(cells.cell_list().Count());
  }
  // The 64-bit iteration count comes first, so the whole product is computed in 64 bits.
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_SetCells)->Unit(benchmark::kMillisecond);

void BM_SetAndWriteCells(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    xls::model::SST sst;
    xls::model::ColInfoList columns;
    xls::model::Cells cells(sst, columns);
    Fill(cells);
    sst.FixRefs();
    xls::MemoryWriter strings;
    sst.SaveToStream(strings);
    cells.FixRows();
    const int64_t size = cells.FixTotalSize(true);
    xls::MemoryWriter writer;
    cells.SaveToStream(writer);
    // Cross-checks the size computed beforehand against the bytes really written; a mismatch marks
    // the run as failed.
    if (writer.Position() != size) state.SkipWithError("size and bytes differ");
    bytes = writer.Position();
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
  state.counters["cell_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SetAndWriteCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
