#pragma once
// The export of the report grid to a workbook: the grid as the exporter
// reads it (its columns over a cursor on every task of the session's view),
// the session's side of sending the file, and a folder per session for it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export_folder.h"
#include "app/report_store.h"
#include "app/settings.h"
#include "pages/report_row_stream.h"
#include "web/data_grid.h"
#include "xls/export/grid_excel_export.h"
#include "xls/export/web_grid.h"

namespace web {
class WebApplication;
}

namespace pages {

// The name of the exported file.
inline constexpr const char* kExportFileName = "11.xls";
// The alerts of an export that found no turn, and of one that failed.
inline constexpr const char* kExportBusyMessage = "导出繁忙，请稍后再试";
inline constexpr const char* kExportFailedMessage = "导出失败";

class ReportExportGrid : public xls::exporter::WebGrid {
 public:
  // Both must outlive the grid.
  ReportExportGrid(const std::vector<web::GridColumn>& columns, app::ReportStore& store);

  int ColumnCount() const override;
  xls::exporter::GridColumnInfo Column(int index) const override;
  int RowCount() override;
  void BeginExport() override;
  void EndExport() override;
  // Rows are visited in order; going back starts the cursor again.
  void GoToRow(int row) override;
  // The cell's text, cut to what a worksheet cell holds.
  std::string CellText(int column, int row) override;
  // Every task read once, on a walk of its own; nullptr when the store can
  // give none (the exporter then goes row by row through CellText).
  xls::exporter::GridRowStream* RowStream() override;
  // The count and the walk read up to the same task, each on a connection of its own.
  bool CountsBesideRowStream() const override { return true; }

 private:
  const std::vector<web::GridColumn>& columns_;
  // Per column: the position in app::kTaskColumns of the field it shows, or
  // none for a column built from a text template.
  std::vector<std::optional<std::size_t>> field_index_;
  app::ReportStore& store_;
  std::optional<app::TaskCursor> cursor_;
  std::unique_ptr<ReportRowStream> stream_;
  app::Task task_;
  int position_ = -1;    // row the cursor stands on; -1 before the first
  bool on_row_ = false;  // false past the last row
};

// Sends through the session's application object (SendFile).
class ApplicationFileSender : public xls::exporter::ExportFileSender {
 public:
  explicit ApplicationFileSender(web::WebApplication& application) : application_(application) {}
  void SendFile(const std::string& pathname, bool attachment, const std::string& content_type,
                const std::string& filename) override;

 private:
  web::WebApplication& application_;
};

// A folder of one session's own (in the export folder when one is given,
// else in the temporary directory), so that exports of different sessions
// never write the same file; removed with the object.
class ExportDirectory {
 public:
  ExportDirectory() = default;
  explicit ExportDirectory(const app::ExportFolder* folder) : folder_(folder) {}
  ~ExportDirectory();
  ExportDirectory(const ExportDirectory&) = delete;
  ExportDirectory& operator=(const ExportDirectory&) = delete;

  // Creates the folder on first use. Throws std::filesystem::filesystem_error.
  const std::filesystem::path& path();

 private:
  const app::ExportFolder* folder_ = nullptr;
  std::filesystem::path path_;
};

// The report page's export: "11.xls" in `directory` with the column titles
// in row 1, every task after it, sent through `sender` when given; with
// `settings.fit_columns`, each column as wide as the widest text it shows.
// A failed export removes what it wrote and throws on.
void ExportReport(const std::vector<web::GridColumn>& columns, app::ReportStore& store,
                  const std::filesystem::path& directory, xls::exporter::ExportFileSender* sender,
                  const app::ExportSettings& settings, const std::string& file_name = kExportFileName);

}  // namespace pages
