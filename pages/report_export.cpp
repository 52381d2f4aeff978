/*
 * Writes the report grid to a workbook, from the column definitions and the tasks in the store.
 * ExportReport wraps both in a ReportExportGrid and hands it to the exporter, which can read the
 * tasks in one pass through RowStream or, when that gives nullptr, by GoToRow followed by
 * CellText. The second way keeps one current task in cursor_, task_, position_ and on_row_.
 * ExportDirectory supplies the folder, and ApplicationFileSender passes the file to the session.
 */
#include "pages/report_export.h"

#include <system_error>

#include "web/session_list.h"
#include "web/web_application.h"
#include "xls/export/cell_text_length.h"

namespace pages {
namespace {

xls::exporter::GridAlignment ExportAlignment(web::GridAlignment alignment) {
  switch (alignment) {
    case web::GridAlignment::kRight: return xls::exporter::GridAlignment::kRightJustify;
    case web::GridAlignment::kCenter: return xls::exporter::GridAlignment::kCenter;
    case web::GridAlignment::kLeft: break;
  }
  return xls::exporter::GridAlignment::kLeftJustify;
}

// "#rrggbb" as 0x00BBGGRR; no colour for anything else.
xls::exporter::GridColor ExportColor(const std::string& css) {
  if (css.size() != 7 || css[0] != '#') return xls::exporter::kColorNone;
  try {
    // The digits are read as one number: "#ff8000" gives 0xff8000, that is red 0xff, green 0x80
    // and blue 0x00, hence 0x000080ff. Reading that stops early, as at the z in "#12z456", leaves
    // `used` at 2 and gives no colour.
    std::size_t used = 0;
    unsigned long rgb = std::stoul(css.substr(1), &used, 16);
    if (used != 6) return xls::exporter::kColorNone;
    return xls::exporter::RgbColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb));
  } catch (const std::exception&) {
    return xls::exporter::kColorNone;
  }
}

}  // namespace

ReportExportGrid::ReportExportGrid(const std::vector<web::GridColumn>& columns, app::ReportStore& store)
    : columns_(columns), store_(store) {
  // Each cell's field is found once per column, not by name for every cell.
  for (const web::GridColumn& column : columns_) {
    field_index_.push_back(column.field.empty() ? std::nullopt
                                                : std::optional<std::size_t>(app::TaskColumnIndex(column.field)));
  }
}

int ReportExportGrid::ColumnCount() const { return static_cast<int>(columns_.size()); }

xls::exporter::GridColumnInfo ReportExportGrid::Column(int index) const {
  // at() throws std::out_of_range for an index outside the columns.
  const web::GridColumn& column = columns_.at(static_cast<std::size_t>(index));
  xls::exporter::GridColumnInfo info;
  info.Title = column.title;
  info.Visible = column.visible;
  info.Color = ExportColor(column.color);
  info.Font.Color = ExportColor(column.font.color);
  info.Font.Size = column.font.size;
  info.Font.FontName = column.font.name;
  info.Font.Bold = column.font.bold;
  info.Font.Italic = column.font.italic;
  info.Font.Underline = column.font.underline;
  info.Font.StrikeOut = column.font.strike_out;
  info.Alignment = ExportAlignment(column.alignment);
  info.Editor = column.has_editor ? xls::exporter::EditorKind::kEdit : xls::exporter::EditorKind::kNone;
  return info;
}

int ReportExportGrid::RowCount() { return static_cast<int>(store_.RowCount()); }

// Leaves no row current, so CellText answers blank until GoToRow has run.
void ReportExportGrid::BeginExport() {
  cursor_.reset();
  position_ = -1;
  on_row_ = false;
}

void ReportExportGrid::EndExport() {
  cursor_.reset();
  stream_.reset();
}

// The grid keeps the stream: the pointer is good until the next RowStream or EndExport. An earlier
// stream is dropped before the new one is opened, so the grid holds one walk at most.
xls::exporter::GridRowStream* ReportExportGrid::RowStream() {
  stream_.reset();
  auto stream = std::make_unique<ReportRowStream>(columns_, store_);
  if (!stream->Opened()) return nullptr;
  stream_ = std::move(stream);
  return stream_.get();
}

// The cursor only moves forward. From row 4, a call for row 5 reads one task, while a call for row
// 2 opens a new cursor and reads three. In a store of three tasks, a call for row 5 stops at
// position 3 with on_row_ false, and the cells are blank.
void ReportExportGrid::GoToRow(int row) {
  if (row < 0) return;
  if (!cursor_ || row < position_) {
    cursor_.emplace(store_.OpenCursor());
    position_ = -1;
    on_row_ = true;
  }
  while (on_row_ && position_ < row) {
    on_row_ = cursor_->Next(task_);
    ++position_;
  }
}

std::string ReportExportGrid::CellText(int column, int row) {
  // task_ holds the current row alone, so a cell of another row gets blank text, not the wrong
  // task's.
  if (column < 0 || column >= ColumnCount() || !on_row_ || row != position_) {
    return std::string(xls::exporter::kBlankCellText);
  }
  const auto index = static_cast<std::size_t>(column);
  std::string text = field_index_[index] ? task_.FieldTextAt(*field_index_[index])
                                         : web::GridCellText(columns_[index], [this](std::string_view field) {
                                             return task_.FieldText(field);
                                           });
  if (text.empty()) return std::string(xls::exporter::kBlankCellText);
  // A text stored before the entry boxes were bounded may be longer than a
  // cell holds; it is exported cut rather than failing every user's export.
  return xls::exporter::CutToCellTextLength(std::move(text));
}

void ApplicationFileSender::SendFile(const std::string& pathname, bool attachment, const std::string& content_type,
                                     const std::string& filename) {
  // Removed once the answer has it open: the download holds it, not the folder.
  application_.SendFile(pathname, attachment, content_type, filename, true);
}

ExportDirectory::~ExportDirectory() {
  if (path_.empty()) return;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& ExportDirectory::path() {
  if (path_.empty() && folder_) path_ = folder_->NewSessionFolder();
  if (path_.empty()) {
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("weekly-report-" + web::SessionList::NewSecret().substr(0, 24));
    std::filesystem::create_directory(candidate);
    // Exports hold the whole table: other users of the machine keep out.
    std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
    // Kept only once the folder exists with its permissions set: a throw above leaves path_ empty,
    // and the next call tries again.
    path_ = std::move(candidate);
  }
  return path_;
}

void ExportReport(const std::vector<web::GridColumn>& columns, app::ReportStore& store,
                  const std::filesystem::path& directory, xls::exporter::ExportFileSender* sender,
                  const app::ExportSettings& settings, const std::string& file_name) {
  // Declared before the exporter, which is given its address, so that the grid is destroyed after
  // it.
  ReportExportGrid grid(columns, store);
  xls::exporter::GridExcelExporter exporter1;
  exporter1.SetGrid(&grid);
  exporter1.Options().ExportHeader = true;
  exporter1.Options().FitColumns = settings.fit_columns;
  // The setting counts KiB: 64 is passed on as 65536.
  exporter1.SetStringBufferSize(settings.string_buffer_kib * 1024);
  exporter1.SetExportDirectory(directory);
  try {
    exporter1.XLSExport(file_name, sender, "", -1, 1, xls::exporter::InsertMode::Clear);
  } catch (...) {
    // A failed export leaves no part of a workbook behind.
    std::error_code ignored;
    // The error code form does not throw when the file cannot be removed, so the caller gets the
    // export's own exception.
    std::filesystem::remove(directory / file_name, ignored);
    throw;
  }
}

}  // namespace pages
