#pragma once
// The first section of the workbook stream: everything that belongs to the
// whole workbook (sheet list, fonts, number formats, XF records, styles,
// palette, window and calculation settings, external references, defined
// names, drawing group, shared strings). Records it does not interpret are
// kept in one ordered list and written back unchanged; the section is always
// written in a fixed order (BOUNDSHEET records after all the others).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xls/biff/name_record.h"
#include "xls/biff/palette_record.h"
#include "xls/biff/record_list.h"
#include "xls/common/cell_format.h"
#include "xls/model/base_section.h"
#include "xls/model/bound_sheet_list.h"
#include "xls/model/drawing_group.h"
#include "xls/model/font_record_list.h"
#include "xls/model/format_record_list.h"
#include "xls/model/references.h"
#include "xls/model/sst.h"
#include "xls/model/xf_record_list.h"

namespace xls::biff {
class Window1Record;
class Record1904;
class BookBoolRecord;
class PrecisionRecord;
}  // namespace xls::biff

namespace xls::model {

// XF index of a cell that has no format of its own.
inline constexpr int kDefaultFormatId = 15;

class WorkbookGlobals : public BaseSection {
 public:
  WorkbookGlobals();
  ~WorkbookGlobals() override;

  void Clear() override;
  int64_t TotalSize() const override;
  // Loads the globals section; `sst` is not used (the globals load their own table).
  void LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                      std::unique_ptr<biff::BaseRecord> first, SST& sst) override;
  // Without BOF or EOF fails with "A section of the workbook is not loaded".
  void SaveToStream(ByteWriter& data_stream) override;

  // Sheets. Indexes outside the list fail with
  // "Sheet number "%d" invalid. Must be between %d and %d".
  int SheetCount() const { return bound_sheets_.Count(); }
  void SheetSetOffset(int index, uint32_t offset);
  std::string GetSheetName(int index) const;  // UTF-8
  // Makes the name valid (31 characters, no / \ ? [ ] * :); a name another
  // sheet has fails with "Sheet name already exists: %s" and changes nothing.
  void SetSheetName(int index, const std::string& value);
  enum class SheetVisibility { Visible, Hidden, VeryHidden };
  SheetVisibility GetSheetVisible(int index) const;
  void SetSheetVisible(int index, SheetVisibility value);
  uint16_t GetSheetOptionFlags(int index) const;
  // Adds a BOUNDSHEET for a new sheet, named uniquely after `name` (Sheet
  // with Sheet present gives Sheet1 ...); returns its index.
  int AddBoundSheet(uint16_t option_flags, const std::string& name);
  // The same, inserted before sheet `before` (0 to SheetCount()).
  int InsertBoundSheet(int before, uint16_t option_flags, const std::string& name);
  // What refers to sheets by number follows sheets `position` and after
  // (0-based) when they move by `delta`: the external references of this
  // workbook (References::ShiftSheets) and the sheet scope of defined names;
  // the local SUPBOOK then counts the BOUNDSHEET records, so the call comes
  // after they changed. Inserting n sheets at p calls (p, n); deleting n sheets at p calls
  // (p + n, -n) once references to the deleted sheets are settled. A
  // position or shift that leaves the sheet numbers fails with
  // "Sheet number "%d" invalid. Must be between %d and %d".
  void ShiftSheetReferences(int position, int delta);

  // Deletion of sheet `index` (0 to SheetCount() - 1), checked before
  // anything changes: a workbook with macros fails with "Can't delete a
  // sheet on a file containing macros", its last sheet with "Can't delete
  // the last sheet of a workbook", and a name of the sheet's own that has the
  // text of a workbook-wide name with "Can't delete the sheet: one of its
  // names is also a workbook name". The BOUNDSHEET goes; references shift
  // (References::DeleteSheet); names of later sheets follow them; the
  // sheet's own names become hidden workbook-wide names (their references to
  // the sheet now read as deleted), so that every name keeps its number; the
  // active and first visible tabs stay on valid sheets.
  void DeleteSheet(int index);

  // Active sheet and first visible tab of WINDOW1 (0 and no-ops without one).
  int ActiveSheet() const;
  void SetActiveSheet(int index);
  void SetFirstSheetVisible(int index);

  // Palette entry 0 to 55 (colour with red in the low byte).
  uint32_t GetColorPalette(int index) const;
  // Creates the standard PALETTE record when the workbook has none.
  void SetColorPalette(int index, uint32_t value);

  bool Is1904() const;
  void SetIs1904(bool value);
  bool PrecisionAsDisplayed() const;
  void SetPrecisionAsDisplayed(bool value);
  bool SaveExternalLinkValues() const;
  void SetSaveExternalLinkValues(bool value);

  // Cell formats. AddFormat returns the XF index of a format (an identical
  // XF record is reused); GetFormatList reads an XF (outside the list: XF 0);
  // SetFormatList replaces one in place (outside the list: XF 0).
  int AddFormat(const CellFormat& fmt);
  CellFormat GetFormatList(int index);
  void SetFormatList(int index, const CellFormat& fmt);
  int AddFont(const CellFormat& fmt);
  // Flags indexed by colour number 0 to 56.
  std::vector<bool> GetUsedPaletteColors() const;

  SST& sst() { return sst_; }
  References& references() { return references_; }
  const biff::BaseRecordList& Names() const { return names_; }
  const DrawingGroup& drawing_group() const { return drawing_group_; }
  const biff::BaseRecordList& MiscRecords() const { return misc_records_; }
  BoundSheetList& BoundSheets() { return bound_sheets_; }
  bool HasMacro() const { return has_macro_; }
  bool IsXltTemplate() const { return is_xlt_template_; }
  const std::string& CodeName() const { return code_name_; }
  XFRecordList& XF() { return xf_; }
  FontRecordList& Fonts() { return fonts_; }
  FormatRecordList& Formats() { return formats_; }
  // Where a new PALETTE record goes in MiscRecords.
  int PaletteIndex() const { return palette_index_; }

  // Defined names. Indexes are 0-based positions in the NAME list; names are
  // only appended, since formulas refer to a name by its position.
  int NameCount() const { return names_.Count(); }
  biff::NameRecord& Name(int index) const;
  // The name `name` (compared case-insensitively) of scope `sheet_scope`
  // (1-based sheet, 0 for the workbook), or -1.
  int FindName(const std::string& name, int sheet_scope) const;
  int FindBuiltInName(uint8_t code, int sheet_scope) const;
  int AddName(std::unique_ptr<biff::NameRecord> record);
  // Replaces the name's formula by `area`, keeping the list's size total.
  void SetNameArea(int index, const biff::NameArea& area);
  // Removes the last name of the list (only the last one: see above).
  void DeleteLastName();
  // Whether `name` can be a defined name: 1 to 255 characters, a letter,
  // "_" or "\" first, then letters, digits, "_", "." or "\"; not a cell
  // reference in either notation.
  static bool IsValidRangeName(const std::string& name);
  // The EXTERNSHEET entry standing for sheet `sheet` (0-based) of this
  // workbook; the local SUPBOOK and the entry are added when missing.
  int LocalExternSheet(int sheet);
  // The sheet (0-based) of this workbook an EXTERNSHEET entry stands for, or -1.
  int ExternSheetToSheet(int extern_sheet) const;
  // The drawing group, for sheets that add drawing objects.
  DrawingGroup& MutableDrawingGroup() { return drawing_group_; }

 private:
  void LoadRecord(std::unique_ptr<biff::BaseRecord> record);
  // LoadRecord's steps: the placeholder of a format list at its first
  // record, what the globals note of a record, where the record goes.
  void PlaceFormatList(uint16_t id);
  void NoteRecord(const biff::BaseRecord& record);
  void StoreRecord(std::unique_ptr<biff::BaseRecord> record);
  // Fails unless 0 <= index < SheetCount().
  void CheckSheetIndex(int index) const;
  // The format lists that have a place in misc_records_ (a list without a
  // placeholder is not written, so it is not counted either).
  int64_t ListsSize() const;

  // What the cell-format answers depend on: the three format lists and the
  // locale copy (built-in formats 14 and 22). A change of any of them drops
  // the caches below.
  struct FormatStamp {
    uint64_t xf = ~0ull, fonts = ~0ull, formats = ~0ull;
    const void* locale = nullptr;
    bool operator==(const FormatStamp&) const = default;
  };
  FormatStamp CurrentFormatStamp() const;
  void RefreshFormatCaches();

  SST sst_;
  References references_;
  BoundSheetList bound_sheets_;
  biff::BaseRecordList misc_records_;
  biff::BaseRecordList names_;
  DrawingGroup drawing_group_;
  biff::Window1Record* window1_ = nullptr;  // owned by misc_records_
  biff::Record1904* record1904_ = nullptr;
  biff::BookBoolRecord* book_bool_ = nullptr;
  biff::PrecisionRecord* precision_ = nullptr;
  XFRecordList xf_;
  FontRecordList fonts_;
  FormatRecordList formats_;
  biff::PaletteRecord* palette_cache_ = nullptr;  // owned by misc_records_
  int palette_index_ = 0;
  bool has_macro_ = false;
  bool is_xlt_template_ = false;
  std::string code_name_;
  bool has_xf_placeholder_ = false;
  bool has_font_placeholder_ = false;
  bool has_format_placeholder_ = false;

  // An export asks for the same few formats once per cell: remember the XF
  // index AddFormat gave each description, and each XF read as a description.
  FormatStamp format_stamp_;
  std::vector<std::pair<CellFormat, int>> added_formats_;
  std::vector<std::optional<CellFormat>> read_formats_;
};

}  // namespace xls::model
