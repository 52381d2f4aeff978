#include "xls/export/grid_excel_export.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "xls/common/cell_value.h"
#include "xls/common/file_removal.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/export/pending_row_count.h"
#include "xls/export/row_cursor.h"
#include "xls/facade/cell_writer.h"
#include "xls/facade/xls_document.h"

namespace xls::exporter {
namespace {


// The standard desktop colours (0x00RRGGBB) of the system colour numbers 0-30.
constexpr uint32_t kSystemColors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces every `from` (ASCII, any letter case) by `to`.
std::string ReplaceNoCase(const std::string& text, std::string_view from, std::string_view to) {
  // Most cell texts hold no match at all; they are returned without a rebuild.
  if (from.empty()) return text;
  const char first_lower = AsciiLower(from[0]);
  const char first_upper =
      first_lower >= 'a' && first_lower <= 'z' ? static_cast<char>(first_lower - 'a' + 'A') : first_lower;
  if (text.find(first_lower) == std::string::npos &&
      (first_upper == first_lower || text.find(first_upper) == std::string::npos)) {
    return text;
  }
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool match = i + from.size() <= text.size();
    for (size_t j = 0; match && j < from.size(); ++j) match = AsciiLower(text[i + j]) == AsciiLower(from[j]);
    if (match) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

int ColorDistance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// A row's or column's format that has not been read yet.
constexpr int kNotRead = std::numeric_limits<int>::min();

// The XF a cell at (row, col) shows now: its own, else its row's, else its
// column's, else the default. Writing cells changes neither row nor column
// formats, so the caller keeps each once it is read.
// `may_have_cell`: false when the sheet is known to hold no cell in `row`.
int EffectiveXF(facade::XlsDocument& document, int row, int col, bool may_have_cell, int& row_xf, int& column_xf) {
  int xf = may_have_cell ? document.GetCellFormat(row, col) : -1;
  if (xf < 0) {
    if (row_xf == kNotRead) row_xf = document.GetRowFormat(row);
    xf = row_xf;
  }
  if (xf < 1) {
    if (column_xf == kNotRead) column_xf = document.GetColumnFormat(col);
    xf = column_xf;
  }
  if (xf < 0) xf = kDefaultXF;
  return xf;
}

void SetFontStyle(CellFormat& format, FontStyle style, bool on) {
  if (on) {
    format.Font.Style.Include(style);
  } else {
    format.Font.Style.Exclude(style);
  }
}

// The column's font and alignment laid over a cell's format.
void ApplyColumnFontAndAlignment(const GridColumnInfo& column, CellFormat& format) {
  format.Font.Size20 = (column.Font.Size * 20) & 0xFFFF;
  if (!column.Font.FontFamily.empty()) {
    format.Font.Name = column.Font.FontFamily;
  } else if (!column.Font.FontName.empty()) {
    format.Font.Name = column.Font.FontName;
  }
  SetFontStyle(format, FontStyle::Bold, column.Font.Bold);
  SetFontStyle(format, FontStyle::Italic, column.Font.Italic);
  SetFontStyle(format, FontStyle::StrikeOut, column.Font.StrikeOut);
  format.Font.Underline = column.Font.Underline ? Underline::Single : Underline::None;
  switch (column.Alignment) {
    case GridAlignment::kLeftJustify: format.HAlignment = HAlign::Left; break;
    case GridAlignment::kRightJustify: format.HAlignment = HAlign::Right; break;
    case GridAlignment::kCenter: format.HAlignment = HAlign::Center; break;
    default: format.HAlignment = HAlign::General; break;
  }
}

// A column's cell formats for one XF. Every cell of the column that shows
// that XF gets the same ones, so they are built once, not once per cell.
struct ColumnFormats {
  int column_xf = kNotRead;      // the column's own format, read once
  int xf = -1;                   // the XF the formats below are built for
  CellFormat plain;              // the XF's format as it is
  CellFormat styled;             // with the column's lock, colours, font and alignment
  facade::FormatXfMemo plain_xf;         // XFs of `plain` and of `styled`, once a cell needs them
  facade::FormatXfMemo styled_xf;
};

// Closes and frees the facade on every path; errors while closing are ignored.
struct DocumentCloser {
  facade::XlsDocument& document;
  ~DocumentCloser() {
    try {
      document.CloseFile();
    } catch (...) {
    }
    try {
      document.Disconnect();
    } catch (...) {
    }
  }
};

}  // namespace

GridColor ColorToRgb(GridColor color) {
  if ((color & kSystemColorFlag) != kSystemColorFlag) return color & 0x00FFFFFF;
  const uint32_t index = color & 0xFF;
  if (index >= std::size(kSystemColors)) return 0;
  const uint32_t rgb = kSystemColors[index];
  return RgbColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

std::string StripHtmlTags(const std::string& text) {
  std::string rest = ReplaceNoCase(ReplaceNoCase(text, "<BR>", "\r\n"), "<HR>", "\r\n");
  std::string out;
  while (true) {
    const size_t open = rest.find('<');
    if (open == std::string::npos) break;
    out += rest.substr(0, open);
    const size_t close = rest.find('>', open);
    if (close == std::string::npos) {
      rest = rest.substr(open);
      break;
    }
    rest = rest.substr(close + 1);
  }
  return out + rest;
}

std::filesystem::path GridExcelExporter::SpillFolder() const {
  if (!spill_directory_.empty()) return spill_directory_;
  return export_directory_.empty() ? std::filesystem::temp_directory_path() : export_directory_;
}

std::filesystem::path GridExcelExporter::ExportPath(const std::string& file_name) const {
  const std::filesystem::path directory =
      export_directory_.empty() ? std::filesystem::temp_directory_path() : export_directory_;
  return directory / file_name;
}

void GridExcelExporter::XLSExport(const std::string& file_name, ExportFileSender* web_application,
                                  const std::string& sheet_name, int /*sheet_pos*/, int select_sheet,
                                  InsertMode /*insert_in_sheet*/) {
  if (grid_ == nullptr) throw XlsError(std::string(messages::kNoGridAssigned));

  // A facade without an adapter: it refuses to overwrite an existing file.
  auto document = std::make_unique<facade::XlsDocument>(nullptr, false);
  const std::filesystem::path path = ExportPath(file_name);
  {
    DocumentCloser closer{*document};
    document->Connect();
    document->NewFile(1);
    sheet_num_ = 1;
    sheet_tot_ = 1;
    WriteCells(*document);
    if (!sheet_name.empty()) document->SetActiveSheetName(sheet_name);
    // A file that cannot be deleted stays, and the save below refuses it.
    const FileRemoval removal(path);
    document->SelectSheet(select_sheet);
    document->Save(/*auto_close=*/true, path.string(), {}, {}, nullptr);
  }
  document.reset();
  if (web_application != nullptr) web_application->SendFile(path.string(), false, "", "");
}

int GridExcelExporter::NearestPaletteIndex(facade::XlsDocument& document, GridColor color,
                                           std::vector<bool>* used_colors) {
  constexpr int kLastChosenIndex = 55;  // entry 56 is never chosen
  const GridColor rgb = ColorToRgb(color);
  uint32_t palette[kLastChosenIndex + 1] = {};
  int best = 1;
  int best_distance = -1;
  for (int index = 1; index <= kLastChosenIndex; ++index) {
    palette[index] = document.GetColorPalette(index);
    const int d = ColorDistance(rgb, palette[index]);
    if (d == 0) return index;
    if (best_distance < 0 || d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  if (used_colors == nullptr) return best;

  std::vector<bool>& used = *used_colors;
  for (size_t i = 0; i < 3 && i < used.size(); ++i) used[i] = true;
  int free_index = -1;
  int free_distance = -1;
  for (int index = 1; index <= kLastChosenIndex && index < static_cast<int>(used.size()); ++index) {
    if (used[index]) continue;
    const int d = ColorDistance(rgb, palette[index]);
    if (d == 0) {
      free_index = index;
      break;
    }
    if (free_distance < 0 || d < free_distance) {
      free_index = index;
      free_distance = d;
    }
  }
  if (free_index < 0) return best;
  document.SetColorPalette(free_index, rgb);
  used[free_index] = true;
  return free_index;
}

void GridExcelExporter::ApplyColumn(facade::XlsDocument& document, const GridColumnInfo& column,
                                    std::vector<bool>* used_colors, CellFormat& format) {
  if (options_.ExportReadonlyCellsAsLocked) format.Locked = column.Editor == EditorKind::kNone;
  if (options_.ExportWordWrapped) format.WrapText = true;
  if (column.Color != kColorNone) {
    format.FillPattern.Pattern = 2;
    format.FillPattern.FgColorIndex = NearestPaletteIndex(document, column.Color, used_colors);
  }
  if (column.Font.Color != kColorNone) {
    format.Font.ColorIndex = NearestPaletteIndex(document, column.Font.Color, used_colors);
  }
  ApplyColumnFontAndAlignment(column, format);
}

// The exported candidates of the grid's column range, in grid order.
GridExcelExporter::ExportedColumns GridExcelExporter::SelectColumns() const {
  WebGrid& grid = *grid_;
  const int column_count = grid.ColumnCount();
  ExportedColumns result;
  result.first = (grid_start_col_ >= 1 && column_count >= grid_start_col_ && grid_start_col_ <= grid_end_col_)
                     ? grid_start_col_
                     : 0;
  const int end = (grid_end_col_ >= 1 && column_count >= grid_end_col_ && grid_end_col_ >= grid_start_col_)
                      ? grid_end_col_
                      : column_count;
  for (int c = result.first; c < end; ++c) {
    GridColumnInfo column = grid.Column(c);
    if (column.Visible || options_.ExportHiddenColumns) {
      result.grid_index.push_back(c);
      result.info.push_back(std::move(column));
    }
  }
  return result;
}

int SheetsForRows(int rows, int header_rows) {
  const int per_sheet = RowsPerSheet(header_rows);
  return rows <= per_sheet ? 1 : (rows - 1) / per_sheet + 1;
}

void GridExcelExporter::WriteCells(facade::XlsDocument& document) {
  XlsAssert(grid_ != nullptr, messages::kAssertGridNotNil);
  WebGrid& grid = *grid_;
  const ExportedColumns columns = SelectColumns();

  std::vector<bool> used_colors;
  std::vector<bool>* used = nullptr;
  if (!options_.UseStandardColorPalette) {
    used_colors = document.GetUsedPaletteColors();
    used = &used_colors;
  }

  const int header_rows = options_.ExportHeader ? 1 : 0;
  // Without progress events the first sheet's rows need no count: a grid
  // that counts beside its stream counts while they are written, and the
  // sheets past the first are added once it is known.
  PendingRowCount rows(grid, streamed_export_ && !OnProgress && grid.CountsBesideRowStream());
  if (rows.Known()) AddSheetsFor(document, rows.Get(), header_rows);

  // The grid gets its end-export step on every path, so that an error while
  // walking the rows leaves its data set on the record it was on.
  struct ExportScope {
    WebGrid& grid;
    explicit ExportScope(WebGrid& g) : grid(g) { grid.BeginExport(); }
    ~ExportScope() {
      try {
        grid.EndExport();
      } catch (...) {
      }
    }
  };
  std::optional<ExportScope> scope;
  RowCursor cursor(grid);
  const int per_sheet = RowsPerSheet(header_rows);
  for (int sheet = 1; sheet <= sheet_tot_; ++sheet) {
    sheet_num_ = sheet;
    document.SetActiveSheet(sheet);
    if (!scope) {
      scope.emplace(grid);
      cursor.Open(columns.grid_index);
    }
    // The count waits no longer than the walk: a row cursor on no stream cannot tell its end.
    if (!cursor.Streams()) rows.Get();
    WriteSheetRows(document, columns, used, cursor, SheetRows{(sheet - 1) * per_sheet, rows, header_rows});
    if (sheet == 1 && sheet_tot_ == 1) AddSheetsFor(document, rows.Get(), header_rows);
  }
  document.SetActiveSheet(1);
}

void GridExcelExporter::AddSheetsFor(facade::XlsDocument& document, int rows, int header_rows) {
  // Rows past a sheet's last row continue on the next sheet, each under its
  // own header row; a table that fits one sheet gets exactly one.
  const int sheets = SheetsForRows(rows, header_rows);
  for (int sheet = sheet_tot_ + 1; sheet <= sheets; ++sheet) {
    document.InsertAndCopySheets(-1, sheet, 1);
    document.SetActiveSheet(sheet);
    document.SetActiveSheetName("Sheet" + std::to_string(sheet));
  }
  sheet_tot_ = std::max(sheet_tot_, sheets);
}

void GridExcelExporter::WriteSheetRows(facade::XlsDocument& document, const ExportedColumns& columns,
                                       std::vector<bool>* used, RowCursor& cursor, const SheetRows& sheet_rows) {
  WebGrid& grid = *grid_;
  const int header_rows = sheet_rows.header_rows;
  std::vector<ColumnFormats> column_formats(columns.info.size());
  int row_xf = kNotRead;
  // Each position is written once, so only cells the sheet held before the
  // rows are written can have a format of their own: rows below those need
  // no cell lookup.
  const int last_row_with_cells = document.MaxRow();
  const int per_sheet = RowsPerSheet(header_rows);
  const auto records_in_sheet = [&] { return std::min(per_sheet, sheet_rows.total.Get() - sheet_rows.first_record); };
  // Row formats are read before any row is written, as cells do not change
  // them; rows past the sheet's end are left to GetRowFormat, which refuses them.
  std::vector<int> row_formats;
  const auto read_row_formats = [&] {
    for (int xls_row = header_rows + 1;
         xls_row <= std::min(records_in_sheet() + header_rows, facade::XlsDocument::kMaxRow); ++xls_row) {
      row_formats.push_back(document.GetRowFormat(xls_row));
    }
  };
  if (sheet_rows.total.Known()) read_row_formats();
  auto formats_for = [&](size_t n, int xls_row, int k) -> ColumnFormats& {
    ColumnFormats& formats = column_formats[n];
    const int xf = EffectiveXF(document, xls_row, k, xls_row <= last_row_with_cells, row_xf, formats.column_xf);
    if (xf != formats.xf) {
      formats.xf = xf;
      formats.plain = document.GetFormatList(xf);
      formats.styled = formats.plain;
      ApplyColumn(document, columns.info[n], used, formats.styled);
      formats.plain_xf = {};
      formats.styled_xf = {};
    }
    return formats;
  };

  // Cells are stored on a second thread unless the rows written hold cells
  // already, whose formats the loop reads as it goes. A new sheet's cells
  // are streamed instead when the export may stream.
  const facade::SpillSettings spill{SpillFolder(), sheet_buffer_size_, string_buffer_size_};
  facade::CellWriter cells(document, last_row_with_cells <= header_rows, streamed_export_ ? &spill : nullptr,
                           options_.FitColumns);
  // Streamed cells leave the sheet alone, so its row formats can be read
  // as the rows go; cells stored into the sheet (on a second thread) need
  // them first, before the writer is handed a cell.
  const bool counted_on_the_way = !sheet_rows.total.Known() && cells.Streamed() && cursor.Streams();
  if (!sheet_rows.total.Known() && !counted_on_the_way) read_row_formats();
  // Until the count is known, as many records as the walk gives, up to a sheet's worth.
  int count = counted_on_the_way ? per_sheet : records_in_sheet();
  if (header_rows > 0) {
    int k = columns.first + 1;
    for (const GridColumnInfo& column : columns.info) cells.SetCellValue(1, k++, Variant::Text(column.Title));
  }

  try {
    for (int r = 0; r < count; ++r) {
      // The events and the cursor count records from the data set's first.
      const int i = sheet_rows.first_record + r;
      cursor.MoveTo(i);
      if (counted_on_the_way && cursor.PastEnd() && !sheet_rows.total.Known()) {
        count = records_in_sheet();
        if (r >= count) break;
      }
      row_xf = static_cast<size_t>(r) < row_formats.size() ? row_formats[static_cast<size_t>(r)] : kNotRead;
      int k = columns.first + 1;
      for (size_t n = 0; n < columns.grid_index.size(); ++n, ++k) {
        const int c = columns.grid_index[n];
        const int xls_row = r + 1 + header_rows;
        ColumnFormats& formats = formats_for(n, xls_row, k);

        std::string_view view;
        if (!(options_.ExportImages && grid.HasPicture(c, i))) {
          view = cursor.Text(c, i);
          if (view == kBlankCellText) view = {};
        }
        const bool strip_tags = !options_.ExportHTMLTags && view.find('<') != std::string_view::npos;
        // The events see the text as a string; a cell that nothing sees or
        // changes goes on as the grid's view of it, uncopied.
        const bool copied = strip_tags || OnCellFormat || OnExportColumnFormat || OnDateTimeFormat;
        // The common cell, typed with its column's format as it is: none of
        // the copies and changed formats below are built for it.
        if (!copied && options_.ExportCellFormats &&
            (formats.styled.WrapText || view.find('\n') == std::string_view::npos)) {
          const bool own = options_.ExportCellProperties;
          cells.SetCellStringView(xls_row, k, view, own ? formats.styled : formats.plain,
                                  own ? formats.styled_xf : formats.plain_xf, date_format_, time_format_);
          if (OnProgress) OnProgress(*this, sheet_num_, sheet_tot_, i, sheet_rows.total.Get() - 1);
          continue;
        }
        std::string text;
        if (copied) text.assign(view);
        if (strip_tags) text = ReplaceNoCase(text, "<br>", "\n");
        // The line breaks that tag stripping brings in do not wrap the cell.
        if (copied) view = text;
        const bool wrap = view.find('\n') != std::string_view::npos && !formats.styled.WrapText;
        if (strip_tags && text.find("</") != std::string::npos) text = StripHtmlTags(text);
        if (copied) view = text;  // the copy is what goes on (and may be moved below)

        // The column's format serves as it is unless this cell changes it.
        const CellFormat* format = &formats.styled;
        std::optional<CellFormat> changed;  // built only for a cell that changes its format
        if (wrap || OnCellFormat) {
          changed.emplace(*format);
          if (wrap) changed->WrapText = true;
          if (OnCellFormat) OnCellFormat(grid, c, i, k, xls_row, text, *changed);
          format = &*changed;
        }
        bool as_text = !options_.ExportCellFormats;
        if (OnExportColumnFormat) OnExportColumnFormat(grid, c, i, k, xls_row, text, as_text);

        if (as_text) {
          cells.TakeCellValueX(xls_row, k,
                               CellValue{Variant::Text(copied ? std::move(text) : std::string(view)), -1, false});
          if (options_.ExportCellProperties) cells.SetCellFormat(xls_row, k, document.AddFormat(*format));
        } else {
          if (!options_.ExportCellProperties) format = &formats.plain;
          // A column's own format is looked up once, not for every cell; a
          // cell's changed copy is looked up on its own.
          facade::FormatXfMemo changed_xf;
          facade::FormatXfMemo& format_xf = format == &formats.plain    ? formats.plain_xf
                                    : format == &formats.styled ? formats.styled_xf
                                                                : changed_xf;
          if (OnDateTimeFormat) {
            std::string date_format = date_format_;
            std::string time_format = time_format_;
            OnDateTimeFormat(grid, c, i, k, xls_row, text, date_format, time_format);
            cells.SetCellString(xls_row, k, std::move(text), *format, format_xf, date_format, time_format);
          } else if (copied) {
            cells.SetCellString(xls_row, k, std::move(text), *format, format_xf, date_format_, time_format_);
          } else {
            cells.SetCellStringView(xls_row, k, view, *format, format_xf, date_format_, time_format_);
          }
        }
        if (OnProgress) OnProgress(*this, sheet_num_, sheet_tot_, i, sheet_rows.total.Get() - 1);
      }
    }
  } catch (...) {
    // A cell queued before this error may have failed first: its error wins.
    cells.Finish();
    throw;
  }
  cells.Finish();
}

}  // namespace xls::exporter
