#include "xls/facade/xls_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

#include "xls/biff/biff5_conversion.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/workbook_decryption.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_adapter.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"
#include "xls/text/cell_text_conversion.h"

namespace xls::facade {

namespace fs = std::filesystem;

namespace {

// Accepts 1 to kRowCount. The message carries the 0-based number, so row 0 is reported as -1;
// subtracting 1LL widens first, so the lowest int does not overflow.
void CheckRow(int row) {
  if (row < 1 || row > kRowCount) throw XlsError(messages::Format(messages::kInvalidRow, row - 1LL));
}

// The same rule for columns: 1 to kColCount, reported 0-based.
void CheckCol(int col) {
  if (col < 1 || col > kColCount) throw XlsError(messages::Format(messages::kInvalidColumn, col - 1LL));
}

// The numbers appear as passed, so callers give them 1-based: sheet 4 of a three-sheet workbook
// yields 4, 1 and 3.
std::string SheetRangeMessage(int number, int low, int high) {
  return messages::Format(messages::kInvalidSheetNumber,
                          {std::to_string(number), std::to_string(low), std::to_string(high)});
}

[[noreturn]] void FailCantWrite(const std::string& name) {
  throw XlsError(messages::Format(messages::kCantWriteToFile, {name}));
}

// The system's reason why the file `name` could not be created or completed.
[[noreturn]] void FailSystem(const std::string& name, int error) {
  // The error number comes in as an argument because errno may change between the failing call and
  // this line.
  throw XlsError(messages::Format(messages::kCantCreateFile, {name, std::generic_category().message(error)}));
}

// The folder of the running program.
fs::path ProgramFolder() {
  // With an error_code the lookup does not throw. A failure gives an empty path, and joining a
  // name to that leaves the bare name, relative to the current directory.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// A name that stands for itself: an absolute path or one starting with a separator.
bool IsRootedName(const std::string& name) {
  // A colon in second place counts on its own, so "C:book.xls" is taken as it stands and not
  // joined to a folder.
  return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

// A file written next to its final name and moved over it only once it is
// complete; removed when it is not (also while an exception unwinds).
class PendingFile {
 public:
  // Construct it only after the file was created by this save: the destructor would otherwise
  // delete a file that belongs to someone else.
  explicit PendingFile(fs::path path) : path_(std::move(path)) {}
  // A copy would be a second owner and could remove a file the first one had decided to keep.
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    // An empty path is the mark left by Keep: nothing to remove.
    if (path_.empty()) return;
    std::error_code ec;  // never throw from here
    fs::remove(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The file is complete and stays.
  void Keep() { path_.clear(); }

 private:
  fs::path path_;
};

// The globals' 0-based palette entry of the facade's 1-based `index`
// (without overflow: the lowest number stays out of range).
int PaletteEntry(int index) { return index > std::numeric_limits<int>::min() ? index - 1 : index; }

// Creates `path` only when no file of that name exists (atomically); 0, or
// the system's error number.
int CreateExclusive(const fs::path& path) {
  // O_CREAT with O_EXCL makes the existence test and the creation one step, so no other process
  // can slip a file in between. The descriptor is closed again because the caller reopens the file
  // by name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // errno is read at once, before another call can overwrite it.
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

// The adapter may be null: Save then writes the XLS format only and OpenFileAndSearch does not
// search. The overwrite permission is copied here, while the adapter's save_format and
// template_store are looked up at each call.
XlsDocument::XlsDocument(XlsAdapter* adapter, bool allow_overwriting_files)
    : adapter_(adapter), allow_overwriting_files_(allow_overwriting_files) {}

XlsDocument::~XlsDocument() = default;

// Life cycle ---------------------------------------------------------------

void XlsDocument::Connect() { workbook_ = std::make_unique<Workbook>(); }

// Calls that need a workbook throw from here on until Connect runs again.
void XlsDocument::Disconnect() { workbook_.reset(); }

// Nothing to release: OpenStream reads everything it needs and holds no source open after it
// returns.
void XlsDocument::CloseFile() {}

// The common gate to the workbook. Some callers ignore the result and call it just to fail early,
// before they do any work.
Workbook& XlsDocument::LoadedWorkbook() const {
  if (!workbook_) throw XlsError(std::string(messages::kWorkbookNotLoaded));
  return *workbook_;
}

Workbook& XlsDocument::GetWorkbook() { return LoadedWorkbook(); }

void XlsDocument::NewFile(int sheet_count) {
  LoadedWorkbook();
  const auto bytes = ole2::EmptyWorkbookBytes();
  std::istringstream stream(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            std::ios::binary);
  OpenStream(stream);
  // -1 asks for empty sheets and 2 places them right after the first sheet. With sheet_count 3 two
  // sheets are added; with 1 or less none are.
  InsertAndCopySheets(-1, 2, sheet_count - 1);
  MarkModified();
}

namespace {

// Where RC4 through CryptoAPI keeps the document properties, encrypted.
constexpr std::string_view kEncryptedPropertiesStream = "encryption";

// The first two records of the workbook stream (fewer when it is shorter).
std::vector<uint8_t> FirstRecords(ole2::CompoundFile& file) {
  std::vector<uint8_t> bytes(4);
  auto read_record = [&]() {
    const size_t at = bytes.size() - 4;
    if (file.Length() - file.Position() < 4) return false;
    file.ReadMem(bytes.data() + at, 4);
    const uint16_t size = GetU16(bytes.data() + at + 2);
    if (file.Length() - file.Position() < size) return false;
    bytes.resize(bytes.size() + size);
    file.Read(std::span<uint8_t>(bytes.data() + at + 4, size));
    bytes.resize(bytes.size() + 4);
    return true;
  };
  if (read_record()) read_record();
  bytes.resize(bytes.size() - 4);
  return bytes;
}



// The whole workbook stream, in memory.
std::vector<uint8_t> WholeStream(ole2::CompoundFile& file) {
  // A stream can hold no more bytes than the file: no allocation on a size alone.
  if (file.Length() > file.Header().AvailableBytes()) ThrowFileInvalid();
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Length()));
  file.Read(bytes);
  return bytes;
}

}  // namespace

void XlsDocument::OpenStream(std::istream& stream, const std::string& password) {
  LoadedWorkbook();
  // Load into a fresh workbook and keep it only when everything worked: a
  // damaged file must not leave a half-loaded workbook behind.
  auto workbook = std::make_unique<Workbook>();
  std::vector<uint8_t> skeleton;
  std::vector<std::string> warnings;
  {
    ole2::CompoundFile file(stream);
    const std::string stream_name = file.SelectWorkbookStream();
    const std::vector<uint8_t> first_records = FirstRecords(file);
    const bool protected_stream = biff::HasFilePass(first_records);
    const bool biff5 = biff::IsBiff5Stream(first_records);
    file.SelectWorkbookStream();  // back to its start
    if (protected_stream || biff5) {
      // Decrypted, then (Excel 5.0/95) turned into BIFF8, in memory.
      std::vector<uint8_t> bytes = WholeStream(file);
      if (protected_stream) biff::DecryptWorkbookStream(bytes, password);
      if (biff5) {
        biff::Biff5Conversion conversion = biff::ConvertBiff5Stream(bytes);
        bytes = std::move(conversion.stream);
        warnings = std::move(conversion.left_out);
      }
      MemoryReader reader(bytes);
      workbook->LoadFromStream(reader);
    } else {
      workbook->LoadFromStream(file);
    }
    // The container skeleton: the same compound file with an empty "Workbook"
    // stream (whatever the workbook's stream was named), kept as bytes so a
    // save need not read the source again.
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    // A decrypted workbook saves without a password: CryptoAPI's stream of
    // encrypted document properties goes with the protection.
    const std::vector<std::string> dropped =
        protected_stream ? std::vector<std::string>{std::string(kEncryptedPropertiesStream)} : std::vector<std::string>{};
    file.PrepareForWrite(out, stream_name, dropped, stream_name == "Workbook" ? "" : "Workbook");
    file.Close();
    const std::string bytes = std::move(out).str();
    skeleton.assign(bytes.begin(), bytes.end());
  }
  workbook_ = std::move(workbook);
  other_streams_ = std::move(skeleton);
  load_warnings_ = std::move(warnings);
  active_sheet_ = workbook_->Globals().ActiveSheet() + 1;
  block_sheet_ = 0;  // a bracket opened on the workbook before does not carry over
  is_file_modified_.store(false, std::memory_order_relaxed);
}

void XlsDocument::LoadFromStream(std::istream& stream) { OpenStream(stream); }

void XlsDocument::LoadFromStream(std::istream& stream, const std::string& password) { OpenStream(stream, password); }

void XlsDocument::OpenFile(const std::string& file_name) { OpenFile(file_name, {}); }

void XlsDocument::OpenFile(const std::string& file_name, const std::string& password) {
  LoadedWorkbook();
  if (adapter_ != nullptr && adapter_->template_store != nullptr) {
    const std::vector<uint8_t> bytes = adapter_->template_store->GetStoredFile(file_name);
    std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    OpenStream(stream, password);
    return;
  }
  std::error_code ec;
  if (!fs::is_regular_file(file_name, ec)) throw XlsError(messages::Format(messages::kCantFindFile, {file_name}));
  std::ifstream stream(file_name, std::ios::binary);
  if (!stream) throw XlsError(messages::Format(messages::kCantOpenFile, {file_name}));
  OpenStream(stream, password);
}

void XlsDocument::OpenFileAndSearch(const std::string& file_name) {
  if (adapter_ == nullptr) {
    OpenFile(file_name);
    return;
  }
  std::error_code ec;
  fs::path found;
  if (IsRootedName(file_name)) {
    // exists also accepts a folder; without a template store, OpenFile then refuses it because it
    // is not a regular file.
    if (fs::exists(file_name, ec)) found = file_name;
  } else {
    std::vector<fs::path> folders;
    // A base path made up of blanks and tabs counts as not set.
    if (adapter_->base_path_to_open.find_first_not_of(" \t") != std::string::npos) {
      folders.push_back(adapter_->base_path_to_open);
    } else {
      // The folder of the program file, then of the running module: one and the same here.
      folders.push_back(ProgramFolder());
    }
    for (const fs::path& folder : folders) {
      const fs::path candidate = folder / file_name;
      if (fs::exists(candidate, ec)) {
        found = candidate;
        break;
      }
    }
  }
  // With a template store a name absent from disk is no error yet: it goes on unchanged for the
  // store to resolve. A name that was found goes on as its full path, store or not.
  if (found.empty() && adapter_->template_store == nullptr) {
    throw XlsError(messages::Format(messages::kCantFindFile, {file_name}));
  }
  OpenFile(found.empty() ? file_name : found.string());
}

// Saving ---------------------------------------------------------------------

void XlsDocument::Save(bool /*auto_close*/, const std::string& file_name, const OnGetFileNameEvent& on_get_file_name,
                       const OnGetOutStreamEvent& on_get_out_stream, std::ostream* data_stream) {
  // Checked before the loop, so no callback runs and no file is created without a workbook.
  LoadedWorkbook();
  for (int format = 0; format < kSaveFormatCount; ++format) {
    const SaveFormat save_format = static_cast<SaveFormat>(format);
    const bool asked =
        adapter_ != nullptr ? adapter_->save_format.Has(save_format) : save_format == SaveFormat::kXLS;
    if (!asked) continue;

    // Name and target start afresh from the arguments for each format, so what a callback sets for
    // one format does not carry over to the next.
    std::string name = file_name;
    std::ostream* target = data_stream;
    // A stream passed by the caller wins; the callback is asked only when there is none, and it
    // may leave target null to have a file written instead.
    if (target == nullptr && on_get_out_stream) on_get_out_stream(*this, format, target);
    // The text formats write nothing, so they neither check nor take the
    // name: a save in several formats under one name writes the workbook once.
    const bool writes = save_format == SaveFormat::kXLS;
    if (target == nullptr) {
      if (on_get_file_name) on_get_file_name(*this, format, name);
      std::error_code ec;
      // If the existence test itself fails it counts as "not there", and the creation below
      // reports the real reason.
      if (writes && !allow_overwriting_files_ && fs::exists(name, ec)) FailCantWrite(name);
    }
    if (!writes) continue;

    if (target != nullptr) {
      WriteWorkbookFile(*target);
      continue;
    }
    // Without overwrite permission the file is created exclusively, so a file
    // that appeared since the check above is not replaced either; with it,
    // the workbook goes to a temporary file first and replaces the old one
    // only when complete. Either way nothing partly written is left behind.
    const fs::path final_path(name);
    fs::path write_path = final_path;
    // The suffix is appended to the file name, so the temporary file lies in the same folder and
    // the rename stays within one file system. Process id and counter keep parallel saves apart:
    // "a.xls" may become "a.xls.~4711-0", then "a.xls.~4711-1".
    if (allow_overwriting_files_) {
      static std::atomic<unsigned> counter{0};
      write_path += ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }
    if (const int error = CreateExclusive(write_path); error != 0) {
      // A file that appeared since the check is the taken name; anything
      // else is the system's reason.
      if (error == EEXIST && write_path == final_path) FailCantWrite(name);
      FailSystem(name, error);
    }
    // From here on each exception removes the file just created, be it the temporary one or the
    // new final one.
    PendingFile pending(write_path);
    {
      // The stream classes need not set errno, so it is cleared first; if it is still 0 after a
      // failure, EIO serves as the reason.
      errno = 0;
      std::ofstream out(write_path, std::ios::binary | std::ios::trunc);
      if (!out) FailSystem(name, errno != 0 ? errno : EIO);
      WriteWorkbookFile(out);
      errno = 0;
      // Closed by hand because the last buffered bytes are written here, and the stream's
      // destructor would swallow an error.
      out.close();
      if (!out) FailSystem(name, errno != 0 ? errno : EIO);
    }
    if (write_path != final_path) {
      std::error_code ec;
      // The rename replaces the old file in one step. If it fails, the old file is untouched and
      // the temporary one is removed.
      fs::rename(write_path, final_path, ec);
      if (ec) FailSystem(name, ec.value());
    }
    // Must follow the rename: any earlier and a failed rename would leave the temporary file
    // behind.
    pending.Keep();
  }
}

void XlsDocument::Save(const std::string& file_name) { Save(false, file_name, {}, {}, nullptr); }

void XlsDocument::SaveToStream(std::ostream& stream) { WriteWorkbookFile(stream); }

void XlsDocument::WriteWorkbookFile(std::ostream& target) {
  Workbook& workbook = LoadedWorkbook();
  // Connect alone is not enough to save: OpenStream fills these bytes, so a file must have been
  // created or loaded first.
  if (other_streams_.empty()) throw XlsError(std::string(messages::kSectionNotLoaded));
  // The compound file takes over its source stream, so it gets a copy and the kept bytes serve the
  // next save too.
  auto skeleton = std::make_unique<std::istringstream>(
      std::string(other_streams_.begin(), other_streams_.end()), std::ios::binary);
  // The compound file completes the container when it is closed, and also
  // when the workbook writing below fails (its destructor).
  ole2::CompoundFile file(std::move(skeleton));
  file.PrepareForWrite(target, "Workbook", {});
  workbook.SaveToStream(file, is_file_modified());
  file.Close();
  // Flushing first brings out write errors still hidden in the buffer, so the test below sees
  // them.
  target.flush();
  if (!target) throw XlsError(std::string(messages::kOutputStreamError));
}

// Sheets ---------------------------------------------------------------------

model::Sheet& XlsDocument::ActiveSheetObject() const {
  Workbook& workbook = LoadedWorkbook();
  // Tested at each use because the sheet list can shrink through the workbook that GetWorkbook
  // hands out. After Connect alone there are no sheets, so every number fails.
  if (active_sheet_ < 1 || active_sheet_ > workbook.SheetCount()) {
    throw XlsError(SheetRangeMessage(active_sheet_, 1, workbook.SheetCount()));
  }
  return workbook.Sheets(active_sheet_ - 1);
}

// Null when the active sheet is of another kind. Most callers then return a default or do nothing,
// without setting the modified flag.
model::WorkSheet* XlsDocument::ActiveWorkSheet() const {
  return ActiveSheetObject().AsWorkSheet();
}

// For callers that must fail, not quietly do nothing, on a sheet that is no worksheet.
model::WorkSheet* XlsDocument::RequireWorkSheet() const {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  return sheet;
}

std::string XlsDocument::ActiveSheetName() const {
  // Called for its checks alone: afterwards workbook_ is set and active_sheet_ - 1 is a valid
  // index.
  ActiveSheetObject();
  return workbook_->Globals().GetSheetName(active_sheet_ - 1);
}

void XlsDocument::SetActiveSheetName(const std::string& name) {
  ActiveSheetObject();
  workbook_->Globals().SetSheetName(active_sheet_ - 1, name);
  // Set last, so a name that is refused with an exception leaves the flag as it was.
  MarkModified();
}

bool XlsDocument::ActiveSheetVisible() const {
  ActiveSheetObject();
  // Any state other than Visible gives false, not just Hidden.
  return workbook_->Globals().GetSheetVisible(active_sheet_ - 1) == model::WorkbookGlobals::SheetVisibility::Visible;
}

void XlsDocument::SetActiveSheetVisible(bool visible) {
  ActiveSheetObject();
  // Saving fails while a hidden sheet is still selected or no sheet is visible, so select another
  // sheet before saving a workbook whose selected sheet was hidden.
  workbook_->Globals().SetSheetVisible(active_sheet_ - 1, visible ? model::WorkbookGlobals::SheetVisibility::Visible
                                                                  : model::WorkbookGlobals::SheetVisibility::Hidden);
  MarkModified();
}

void XlsDocument::SelectSheet(int sheet_no) {
  Workbook& workbook = LoadedWorkbook();
  if (sheet_no < 1 || sheet_no > workbook.SheetCount()) {
    throw XlsError(SheetRangeMessage(sheet_no, 1, workbook.SheetCount()));
  }
  // All tabs are cleared before one is set, since several selected tabs would open as a group.
  // active_sheet_ is not touched: cell calls stay on the sheet they used before.
  for (int i = 0; i < workbook.SheetCount(); ++i) workbook.Sheets(i).SetSelected(false);
  workbook.Globals().SetActiveSheet(sheet_no - 1);
  workbook.Sheets(sheet_no - 1).SetSelected(true);
  MarkModified();
}

// Counted from the globals, while the range checks use the list of sheet objects;
// Workbook::SaveToStream refuses to write when the two differ.
int XlsDocument::SheetCount() const { return LoadedWorkbook().Globals().SheetCount(); }

void XlsDocument::InsertAndCopySheets(int copy_from, int insert_before, int sheet_count) {
  // Any copy_from below 1 becomes -1, meaning empty sheets. The values 1, 3, 2 put two copies of
  // the first sheet before the third, and SheetCount() + 1 appends. active_sheet_ keeps its
  // number, so sheets inserted at or before it put a different sheet under that number.
  LoadedWorkbook().InsertAndCopySheets(copy_from < 1 ? -1 : copy_from - 1, insert_before - 1, sheet_count);
  MarkModified();
}

bool XlsDocument::IsWorksheet() const { return ActiveWorkSheet() != nullptr; }

// Cells ----------------------------------------------------------------------

void XlsDocument::SetCellValue(int row, int col, const Variant& value) {
  SetCellValueX(row, col, CellValue{value, -1, false});
}

void XlsDocument::SetCellValueX(int row, int col, const CellValue& value) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  // Row 3, column 2 goes on as 2, 1, with no range check at this level. The date system is passed
  // along because one date has two serial numbers: the 1904 one is 1462 lower.
  sheet->cells().cell_list().SetValueX2(row - 1, col - 1, value, workbook_->Globals().Is1904());
  MarkModified();
}

CellValue XlsDocument::GetCellValueX(int row, int col) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return CellValue{};
  return sheet->cells().cell_list().GetValueX2(row - 1, col - 1);
}

Variant XlsDocument::GetCellValue(int row, int col) { return GetCellValueX(row, col).value; }

void XlsDocument::SetCellString(int row, int col, std::string_view text, const CellFormat& fm,
                                std::string_view date_format, std::string_view time_format) {
  text::SetCellString(*this, row, col, text, fm, date_format, time_format);
}

void XlsDocument::SetCellString(int row, int col, std::string_view text, std::string_view date_format,
                                std::string_view time_format) {
  text::SetCellString(*this, row, col, text, date_format, time_format);
}

int XlsDocument::GetCellFormat(int row, int col) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return -1;
  return sheet->cells().cell_list().GetXF(row - 1, col - 1);
}

void XlsDocument::SetCellFormat(int row, int col, int xf) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  sheet->cells().cell_list().SetFormat(row - 1, col - 1, xf);
  MarkModified();
}

// The sheet kind is tested before the row, so a bad row number throws only on a worksheet. The
// fallback here is 0, where GetCellFormat and GetColumnFormat give -1.
int XlsDocument::GetRowFormat(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  CheckRow(row);
  return sheet->GetRowFormat(row - 1);
}

int XlsDocument::GetColumnFormat(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return -1;
  CheckCol(column);
  return sheet->GetColFormat(column - 1);
}

int XlsDocument::MaxRow() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  const model::CellList& cells = sheet->cells().cell_list();
  // The list can end in rows that hold no cells, so it is searched backwards: with ten entries and
  // the last cells at index 6, the result is 7.
  for (int r = cells.Count() - 1; r >= 0; --r) {
    if (cells.Items(r).Count() > 0) return r + 1;
  }
  return 0;
}

int XlsDocument::MaxCol() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  const model::CellList& cells = sheet->cells().cell_list();
  int max_col = 0;
  for (int r = 0; r < cells.Count(); ++r) {
    const model::CellRecordList& row = cells.Items(r);
    // Each cell is looked at because a row is not always sorted, so its last entry need not be the
    // rightmost.
    for (int i = 0; i < row.Count(); ++i) max_col = std::max(max_col, row[i].Column() + 1);
  }
  return max_col;
}

int XlsDocument::ColIndexCount(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  CheckRow(row);
  const model::CellList& cells = sheet->cells().cell_list();
  // This counts stored cells and is not the last column: cells in columns 1 and 4 give 2. A row
  // past the end of the list has none.
  return row - 1 < cells.Count() ? cells.Items(row - 1).Count() : 0;
}

// Also true when the active sheet is no worksheet.
bool XlsDocument::IsEmptyRow(int row) { return ColIndexCount(row) == 0; }

int XlsDocument::ColByIndex(int row, int index) {
  const int count = ColIndexCount(row);
  // A sheet that is no worksheet has count 0, so every index throws here and the pointer used
  // below cannot be null.
  if (index < 1 || index > count) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(index), "ColByIndex", "1", std::to_string(count)}));
  }
  model::CellRecordList& cells = ActiveWorkSheet()->cells().cell_list().Items(row - 1);
  // Positions follow the column order only in a sorted row: with cells in columns 1 and 4, index 2
  // gives 4. Sorting does not count as a modification.
  if (!cells.Sorted()) cells.Sort();
  return cells[index - 1].Column() + 1;
}

int XlsDocument::ColumnWidth(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  CheckCol(column);
  return sheet->GetColWidth(column - 1);
}

void XlsDocument::SetColumnWidth(int column, int width) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  // Checked before the sheet is touched, so a bad number changes neither the width nor the
  // modified flag.
  CheckCol(column);
  sheet->SetColWidth(column - 1, width);
  MarkModified();
}

int XlsDocument::RowHeight(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  CheckRow(row);
  return sheet->GetRowHeight(row - 1);
}

void XlsDocument::SetRowHeight(int row, int height) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  CheckRow(row);
  sheet->SetRowHeight(row - 1, height);
  MarkModified();
}

bool XlsDocument::ColumnHidden(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // The same answer as for a visible column; IsWorksheet tells the two cases apart.
  if (sheet == nullptr) return false;
  CheckCol(column);
  return sheet->GetColHidden(column - 1);
}

void XlsDocument::SetColumnHidden(int column, bool hidden) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  CheckCol(column);
  sheet->SetColHidden(column - 1, hidden);
  MarkModified();
}

bool XlsDocument::RowHidden(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return false;
  CheckRow(row);
  return sheet->GetRowHidden(row - 1);
}

void XlsDocument::SetRowHidden(int row, bool hidden) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  CheckRow(row);
  sheet->SetRowHidden(row - 1, hidden);
  MarkModified();
}

// Formats and the palette ------------------------------------------------------

CellFormat XlsDocument::GetFormatList(int index) { return LoadedWorkbook().Globals().GetFormatList(index); }

void XlsDocument::SetFormatList(int index, const CellFormat& format) {
  // The index goes through unchanged, unlike sheet, row and palette numbers, which are lowered by
  // one.
  LoadedWorkbook().Globals().SetFormatList(index, format);
  MarkModified();
}

int XlsDocument::AddFormat(const CellFormat& format) {
  // The number returned is the one to pass to SetCellFormat.
  const int xf = LoadedWorkbook().Globals().AddFormat(format);
  MarkModified();
  return xf;
}

int XlsDocument::FormatListCount() { return LoadedWorkbook().Globals().XF().Count(); }

int XlsDocument::FontListCount() { return LoadedWorkbook().Globals().Fonts().Count(); }

// Entries 1 to 56 here are 0 to 55 in the globals, whose palette (the
// record's, or the default table) refuses other numbers with its own texts.
uint32_t XlsDocument::GetColorPalette(int index) {
  return LoadedWorkbook().Globals().GetColorPalette(PaletteEntry(index));
}

void XlsDocument::SetColorPalette(int index, uint32_t color) {
  // A number outside the palette throws here, so the modified flag stays as it was.
  LoadedWorkbook().Globals().SetColorPalette(PaletteEntry(index), color);
  MarkModified();
}

std::vector<bool> XlsDocument::GetUsedPaletteColors() { return LoadedWorkbook().Globals().GetUsedPaletteColors(); }

bool XlsDocument::Options1904Dates() const { return LoadedWorkbook().Globals().Is1904(); }

void XlsDocument::SetOptions1904Dates(bool value) {
  // No cell is visited here; SetCellValueX reads the setting at each call, so values written later
  // use the new date system.
  LoadedWorkbook().Globals().SetIs1904(value);
  MarkModified();
}

}  // namespace xls::facade
