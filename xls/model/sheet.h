#pragma once
// The base of every sheet of a workbook (worksheet, chart sheet, any other
// kind). Holds the references to the records of the sheet that the workbook
// reads and changes; the records themselves live in the sheet's lists.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xls/biff/dimensions.h"
#include "xls/model/base_section.h"
#include "xls/model/section_routes.h"

namespace xls::biff {
class BaseRecord;
class BaseRecordList;
class Window2Record;
class PageHeaderFooterRecord;
class PrintGridLinesRecord;
class MarginRecord;
class SetupRecord;
class WsBoolRecord;
class PrintCenteredRecord;
class SCLRecord;
class GutsRecord;
class PaneRecord;
class AutoFilterInfoRecord;
class RefModeRecord;
class CodeNameRecord;
}  // namespace xls::biff

namespace xls::model {

class WorkbookGlobals;
class WorkSheet;

class Sheet : public BaseSection {
 public:
  explicit Sheet(WorkbookGlobals* workbook_globals);
  ~Sheet() override;

  // Base size plus the CODENAME record.
  int64_t TotalSize() const override;
  // The exact byte count SaveToStream writes; `needs_recalc` goes to the formula cells.
  virtual int64_t FixTotalSize(bool needs_recalc) const;
  // Gives rows holding cells their ROW records; run before every save.
  virtual void FixRows() {}
  // This sheet as a worksheet, or nullptr for other kinds (asked on every cell access).
  virtual WorkSheet* AsWorkSheet() { return nullptr; }

  // WINDOW2 selected bit (0x0200); false without WINDOW2. Setting true sets
  // 0x0600, false clears both; nothing without WINDOW2.
  bool Selected() const;
  void SetSelected(bool value);

  // The CODENAME record's name (empty without one), as UTF-8.
  std::string CodeName() const;
  // Replaces the CODENAME record by one holding `name`; an empty name removes it.
  void SetCodeName(std::string_view name);

  // The sheet's DIMENSIONS as loaded.
  const biff::Dimensions& original_dimensions() const { return original_dimensions_; }
  WorkbookGlobals* workbook_globals() const { return workbook_globals_; }
  biff::Window2Record* window2() const { return window2_; }

 protected:
  // Remembers `record` in its reference field when it is one of the tracked kinds.
  void TrackRecord(biff::BaseRecord* record);
  void ResetReferences();
  // The one reader of a sheet's records, up to EOF. For each record, in this
  // order: the sheet tracks it; a LABELSST is bound to `sst`; BOF goes to
  // routes.on_bof (else the file is refused); routes.claim may take it; the
  // dropped kinds (INDEX, DBCELL, ...) are dropped; DIMENSIONS becomes
  // original_dimensions(); EOF ends the section; CODENAME is kept by the
  // sheet; the rest follows routes.by_id, else routes.otherwise.
  void ReadSection(ByteReader& data_stream, biff::RecordHeader& record_header, SST& sst,
                   const SectionRoutes& routes);
  // Shared by the chart sheet and the other kept sheet kinds: every record up
  // to EOF goes to `records` in order, except the dropped kinds and DIMENSIONS.
  void LoadKeptRecords(ByteReader& data_stream, biff::RecordHeader& record_header,
                       std::unique_ptr<biff::BaseRecord> first, SST& sst, biff::BaseRecordList& records);
  // BOF, `records`, CODENAME, EOF.
  void SaveKeptRecords(ByteWriter& data_stream, const biff::BaseRecordList& records) const;
  int64_t KeptRecordsSize(const biff::BaseRecordList& records) const;
  // Throws "A section of the workbook is not loaded" without BOF or EOF.
  void CheckLoaded() const;

  WorkbookGlobals* workbook_globals_;
  biff::Window2Record* window2_ = nullptr;
  biff::PageHeaderFooterRecord* page_header_ = nullptr;
  biff::PageHeaderFooterRecord* page_footer_ = nullptr;
  biff::PrintGridLinesRecord* print_grid_lines_ = nullptr;
  biff::MarginRecord* left_margin_ = nullptr;
  biff::MarginRecord* right_margin_ = nullptr;
  biff::MarginRecord* top_margin_ = nullptr;
  biff::MarginRecord* bottom_margin_ = nullptr;
  biff::SetupRecord* setup_ = nullptr;
  biff::BaseRecord* printer_driver_settings_ = nullptr;
  biff::WsBoolRecord* ws_bool_ = nullptr;
  biff::PrintCenteredRecord* h_center_ = nullptr;
  biff::PrintCenteredRecord* v_center_ = nullptr;
  biff::SCLRecord* zoom_ = nullptr;
  biff::GutsRecord* guts_ = nullptr;
  biff::PaneRecord* pane_ = nullptr;
  biff::AutoFilterInfoRecord* auto_filter_info_ = nullptr;
  biff::RefModeRecord* ref_mode_ = nullptr;
  // The list into which new margin records go (a worksheet's first list).
  biff::BaseRecordList* print_records_ = nullptr;
  std::unique_ptr<biff::CodeNameRecord> code_name_;
  biff::Dimensions original_dimensions_;
};

}  // namespace xls::model
