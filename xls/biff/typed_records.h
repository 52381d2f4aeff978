#pragma once
// Typed views over the bodies of common records: window, print and
// calculation settings, BOF/EOF, sheet dimensions, header and footer texts.
// They add no fields; every accessor reads or writes the body in place, by
// byte offset, with bounds checks ("Error reading Excel records. File invalid").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/dimensions.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

// BOF (0x0809). Body: version u16 at 0 (must be 0x0600, else "Template file is
// saved with an invalid Excel version"), section type u16 at 2.
class BOFRecord : public BaseRecord {
 public:
  static constexpr uint16_t kBiff8Version = 0x0600;
  static constexpr uint16_t kTypeGlobals = 0x0005;
  static constexpr uint16_t kTypeWorksheet = 0x0010;
  static constexpr uint16_t kTypeChart = 0x0020;

  BOFRecord(uint16_t id, RecordBody data);
  uint16_t BOFType() const { return GetU16At(2); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// EOF (0x000A): end of a section, empty body.
class EOFRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  EOFRecord() : BaseRecord(kIdEof, {}) {}

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// TEMPLATE (0x0060): never kept; the globals write a new one when the
// workbook is a template.
class TemplateRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // 4 when the workbook is a template, else 0.
  static int64_t GetSize(bool has_template) { return has_template ? 4 : 0; }
  // Writes id 0x0060 with an empty body.
  static void SaveNewRecord(ByteWriter& workbook);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// WINDOW1 (0x003D). Offsets: 4 width, 6 height, 10 active sheet, 12 first
// visible tab, 14 selected tab count. A width or height of 0 is written as 1.
class Window1Record : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t ActiveSheet() const { return GetU16At(10); }
  // Also resets the first visible tab to 0 and the selected tab count to 1.
  void SetActiveSheet(uint16_t value);
  uint16_t FirstSheetVisible() const { return GetU16At(12); }
  void SetFirstSheetVisible(uint16_t value) { SetU16At(12, value); }
  void SaveToStream(ByteWriter& workbook) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// WINDOW2 (0x023E). Option word at 0; zoom u16 at 12. A copy is unselected.
class Window2Record : public BaseRecord {
 public:
  static constexpr uint16_t kShowGridLines = 0x0002;
  static constexpr uint16_t kShowHeaders = 0x0004;
  static constexpr uint16_t kFrozenPanes = 0x0008;
  static constexpr uint16_t kFrozenNoSplit = 0x0100;
  static constexpr uint16_t kSelected = 0x0200;
  static constexpr uint16_t kActive = 0x0400;

  using BaseRecord::BaseRecord;
  Window2Record(const Window2Record& other);
  uint16_t Options() const { return GetU16At(0); }
  void SetOptions(uint16_t value) { SetU16At(0, value); }
  bool ShowGridLines() const { return (Options() & kShowGridLines) != 0; }
  void SetShowGridLines(bool value) { SetFlag(kShowGridLines, value); }
  bool ShowRowAndColumnHeaders() const { return (Options() & kShowHeaders) != 0; }
  void SetShowRowAndColumnHeaders(bool value) { SetFlag(kShowHeaders, value); }
  bool FrozenPanes() const { return (Options() & kFrozenPanes) != 0; }
  void SetFrozenPanes(bool value) { SetFlag(kFrozenPanes, value); }
  bool FrozenWithoutSplit() const { return (Options() & kFrozenNoSplit) != 0; }
  void SetFrozenWithoutSplit(bool value) { SetFlag(kFrozenNoSplit, value); }
  bool Selected() const { return (Options() & kSelected) != 0; }
  // Sets or clears "selected" and "active" together.
  void SetSelected(bool value) { SetFlag(kSelected | kActive, value); }
  uint16_t SheetZoom() const { return GetU16At(12); }
  // Clamped to 10..400.
  void SetSheetZoom(int value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  void SetFlag(uint16_t mask, bool value);
};

// SCL (0x00A0): zoom as the fraction (u16 at 0) / (u16 at 2).
class SCLRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // A new 4-byte SCL holding `zoom`/100 (clamped to 10..400).
  static std::unique_ptr<SCLRecord> CreateFromData(int zoom);
  // 100 x numerator / denominator, halves rounded to even; 100 for a zero denominator.
  int Zoom() const;
  void SetZoom(int value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// PANE (0x0041). Offsets: 0 column split, 2 row split, 4 first visible row,
// 6 first visible column, 8 active pane.
class PaneRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t ColSplit() const { return GetU16At(0); }
  void SetColSplit(uint16_t value) { SetU16At(0, value); }
  uint16_t RowSplit() const { return GetU16At(2); }
  void SetRowSplit(uint16_t value) { SetU16At(2, value); }
  uint16_t FirstVisibleRow() const { return GetU16At(4); }
  void SetFirstVisibleRow(uint16_t value) { SetU16At(4, value); }
  uint16_t FirstVisibleCol() const { return GetU16At(6); }
  void SetFirstVisibleCol(uint16_t value) { SetU16At(6, value); }
  uint16_t ActivePane() const { return GetU16At(8); }
  void SetActivePane(uint16_t value) { SetU16At(8, value); }
  // Moves the active pane to one that exists for the current splits.
  void EnsureSelectedVisible();

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// GUTS (0x0080). Offsets: 0 row gutter width, 2 column gutter width, 4 row
// level, 6 column level (stored as outline level + 1).
class GutsRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t RowLevel() const { return GetU16At(4); }
  void SetRowLevel(int level);
  uint16_t ColLevel() const { return GetU16At(6); }
  void SetColLevel(int level);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// WSBOOL (0x0081): option word at 0.
class WsBoolRecord : public BaseRecord {
 public:
  static constexpr uint16_t kFitToPage = 0x0100;
  static constexpr uint16_t kOutlineSummaryColsRightOfDetail = 0x0080;
  static constexpr uint16_t kOutlineSummaryRowsBelowDetail = 0x0040;
  static constexpr uint16_t kOutlineAutomaticStyles = 0x0020;

  using BaseRecord::BaseRecord;
  uint16_t Value() const { return GetU16At(0); }
  void SetValue(uint16_t value) { SetU16At(0, value); }
  bool FitToPage() const { return (Value() & kFitToPage) != 0; }
  void SetFitToPage(bool value) { SetFlag(kFitToPage, value); }
  bool OutlineSummaryColsRightOfDetail() const { return (Value() & kOutlineSummaryColsRightOfDetail) != 0; }
  void SetOutlineSummaryColsRightOfDetail(bool value) { SetFlag(kOutlineSummaryColsRightOfDetail, value); }
  bool OutlineSummaryRowsBelowDetail() const { return (Value() & kOutlineSummaryRowsBelowDetail) != 0; }
  void SetOutlineSummaryRowsBelowDetail(bool value) { SetFlag(kOutlineSummaryRowsBelowDetail, value); }
  bool OutlineAutomaticStyles() const { return (Value() & kOutlineAutomaticStyles) != 0; }
  void SetOutlineAutomaticStyles(bool value) { SetFlag(kOutlineAutomaticStyles, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  void SetFlag(uint16_t mask, bool value);
};

// SETUP (0x00A1), 34-byte body. While option bit 0x0004 ("no printer data")
// is set, paper size, scale, resolutions and copies read as their defaults
// (0, 100, 100, 100, 1); setting any of them clears the bit.
class SetupRecord : public BaseRecord {
 public:
  static constexpr uint16_t kNoPrinterData = 0x0004;
  static constexpr size_t kBodySize = 34;

  using BaseRecord::BaseRecord;
  uint16_t PaperSize() const;
  void SetPaperSize(uint16_t value);
  uint16_t Scale() const;
  void SetScale(uint16_t value);
  uint16_t FitWidth() const { return GetU16At(6); }
  void SetFitWidth(uint16_t value) { SetU16At(6, value); }
  uint16_t FitHeight() const { return GetU16At(8); }
  void SetFitHeight(uint16_t value) { SetU16At(8, value); }
  uint16_t PrintOptions() const { return GetU16At(10); }
  // Keeps only the low 8 bits.
  void SetPrintOptions(uint16_t value) { SetU16At(10, value & 0x00FF); }
  uint16_t HPrintRes() const;
  void SetHPrintRes(uint16_t value);
  uint16_t VPrintRes() const;
  void SetVPrintRes(uint16_t value);
  double HeaderMargin() const { return GetDoubleAt(16); }
  void SetHeaderMargin(double value) { SetDoubleAt(16, value); }
  double FooterMargin() const { return GetDoubleAt(24); }
  void SetFooterMargin(double value) { SetDoubleAt(24, value); }
  uint16_t Copies() const;
  void SetCopies(uint16_t value);
  // Replaces the whole body; assertion "Error in Setup Record" unless 34 bytes.
  void SetValue(std::vector<uint8_t> body);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  bool NoPrinterData() const { return (PrintOptions() & kNoPrinterData) != 0; }
  void SetPrinterField(size_t offset, uint16_t value);
};

// LEFTMARGIN, RIGHTMARGIN, TOPMARGIN, BOTTOMMARGIN: an IEEE double at 0.
class MarginRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  double Value() const { return GetDoubleAt(0); }
  // Assertion "Error in Margin Record" unless the body is 8 bytes.
  void SetValue(double value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// A record whose u16 at 0 is a flag that is on when it equals 1.
class BoolFlagRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool Value() const { return GetU16At(0) == 1; }
  void SetValue(bool value) { SetU16At(0, value ? 1 : 0); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// PRINTGRIDLINES (0x002B).
class PrintGridLinesRecord : public BoolFlagRecord {
 public:
  using BoolFlagRecord::BoolFlagRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// HCENTER (0x0083) and VCENTER (0x0084).
class PrintCenteredRecord : public BoolFlagRecord {
 public:
  using BoolFlagRecord::BoolFlagRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// 1904 (0x0022): dates count from 1904 when u16 at 0 is 1.
class Record1904 : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool Is1904() const { return GetU16At(0) == 1; }
  void SetIs1904(bool value) { SetU16At(0, value ? 1 : 0); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// PRECISION (0x000E): "precision as displayed" when u16 at 0 is 0.
class PrecisionRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool PrecisionAsDisplayed() const { return GetU16At(0) == 0; }
  void SetPrecisionAsDisplayed(bool value) { SetU16At(0, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// BOOKBOOL (0x00DA): external link values are saved unless u16 at 0 is 1.
class BookBoolRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool SaveExternalLinkValues() const { return GetU16At(0) != 1; }
  void SetSaveExternalLinkValues(bool value) { SetU16At(0, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// REFMODE (0x000F): R1C1 references unless u16 at 0 is 1.
class RefModeRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool IsR1C1() const { return GetU16At(0) != 1; }
  void SetIsR1C1(bool value) { SetU16At(0, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// STANDARDWIDTH (0x0099): width u16 at 0.
class StandardWidthRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t Width() const { return GetU16At(0); }
  void SetWidth(uint16_t value) { SetU16At(0, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// DEFCOLWIDTH (0x0055): width u16 at 0; a width of 256 or more is stored as
// 255 when the record is saved.
class DefColWidthRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t Width() const { return GetU16At(0); }
  void SetWidth(uint16_t value) { SetU16At(0, value); }
  void SaveToStream(ByteWriter& workbook) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// DEFAULTROWHEIGHT (0x0225): height u16 at 2.
class DefRowHeightRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t Height() const { return GetU16At(2); }
  void SetHeight(uint16_t value) { SetU16At(2, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// DIMENSIONS (0x0200), laid out by Dimensions.
class DimensionsRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // A body too short for the extent fails with "Error reading Excel records. File invalid".
  Dimensions Dim() const;
  // Whether the body is long enough for Dim().
  bool HasExtent() const { return DataSize() >= static_cast<int>(Dimensions::kBodySize); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// AUTOFILTERINFO (0x009D): number of drop-down arrows u16 at 0.
class AutoFilterInfoRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  uint16_t DropDownCount() const { return GetU16At(0); }
  void SetDropDownCount(uint16_t value) { SetU16At(0, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// HEADER (0x0014) and FOOTER (0x0015): the text as a BIFF8 string with a
// 2-byte length; an empty body is an empty text.
class PageHeaderFooterRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // UTF-8 text.
  std::string Text() const;
  // Replaces the body by the encoded text.
  void SetText(std::string_view utf8);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

class PageHeaderRecord : public PageHeaderFooterRecord {
 public:
  using PageHeaderFooterRecord::PageHeaderFooterRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

class PageFooterRecord : public PageHeaderFooterRecord {
 public:
  using PageHeaderFooterRecord::PageHeaderFooterRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// CODENAME (0x01BA): the VBA code name as a BIFF8 string with a 2-byte length.
class CodeNameRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  static std::unique_ptr<CodeNameRecord> CreateNew(std::string_view utf8_name);
  std::string Name() const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// STRING (0x0207): a formula's text result. Never written by itself: the
// formula record writes its own string result when saved.
class StringRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // UTF-8 text (the string may continue in CONTINUE records).
  std::string Value() const;
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
