/*
 * Reads a sheet's records up to EOF, sends each to its owner, and writes kept sheets back. While
 * reading, each record is first noted in typed pointers for quick access to settings, then moved
 * to a member of the sheet or to the list its route names. Those pointers own nothing, so they are
 * valid only while the owning list holds the record and must be reset when it is emptied. BOF, EOF
 * and CODENAME are held by the sheet itself, apart from the lists, and saving needs both BOF and
 * EOF.
 */
#include "xls/model/sheet.h"
#include "xls/model/sst.h"

#include "xls/biff/auto_filter_info_record.h"
#include "xls/biff/code_name_record.h"
#include "xls/biff/dimensions_record.h"
#include "xls/biff/guts_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/margin_record.h"
#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/pane_record.h"
#include "xls/biff/print_centered_record.h"
#include "xls/biff/print_grid_lines_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/biff/ref_mode_record.h"
#include "xls/biff/scl_record.h"
#include "xls/biff/setup_record.h"
#include "xls/biff/window2_record.h"
#include "xls/biff/ws_bool_record.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {

Sheet::Sheet(WorkbookGlobals* workbook_globals) : workbook_globals_(workbook_globals) {}

Sheet::~Sheet() = default;

int64_t Sheet::TotalSize() const {
  // CODENAME is held outside any record list, so its bytes are added here.
  return BaseSection::TotalSize() + (code_name_ != nullptr ? code_name_->TotalSize() : 0);
}

// The flag makes no difference at this level.
int64_t Sheet::FixTotalSize(bool) const { return TotalSize(); }

bool Sheet::Selected() const { return window2_ != nullptr && window2_->Selected(); }

void Sheet::SetSelected(bool value) {
  // Without a WINDOW2 record the call does nothing: none is created, and Selected goes on
  // returning false.
  if (window2_ != nullptr) window2_->SetSelected(value);
}

std::string Sheet::CodeName() const { return code_name_ != nullptr ? code_name_->Name() : std::string(); }

void Sheet::SetCodeName(std::string_view name) {
  // An empty name removes the record, which matches CodeName returning an empty string when there
  // is none.
  code_name_ = name.empty() ? nullptr : biff::CodeNameRecord::CreateNew(name);
}

void Sheet::CheckLoaded() const {
  // Callers dereference both records right after this check, so one of them alone is not enough.
  if (bof_ == nullptr || eof_ == nullptr) throw XlsError(std::string(messages::kSectionNotLoaded));
}

// Only forgets the records and destroys none. A pointer newly set in TrackRecord needs its line
// here too, or it would outlive its record.
void Sheet::ResetReferences() {
  window2_ = nullptr;
  page_header_ = nullptr;
  page_footer_ = nullptr;
  print_grid_lines_ = nullptr;
  left_margin_ = nullptr;
  right_margin_ = nullptr;
  top_margin_ = nullptr;
  bottom_margin_ = nullptr;
  setup_ = nullptr;
  printer_driver_settings_ = nullptr;
  ws_bool_ = nullptr;
  h_center_ = nullptr;
  v_center_ = nullptr;
  zoom_ = nullptr;
  guts_ = nullptr;
  pane_ = nullptr;
  auto_filter_info_ = nullptr;
  ref_mode_ = nullptr;
}

// Runs before the record is handed on; moving the unique_ptr leaves the object at the same
// address, so the stored pointer stays good. When an id occurs twice, the later record of the
// right class wins.
void Sheet::TrackRecord(biff::BaseRecord* record) {
  // The class is checked as well as the id, so a record the factory did not
  // type is never used through a typed view.
  switch (record->Id()) {
    case biff::kIdWindow2:
      if (auto* r = dynamic_cast<biff::Window2Record*>(record)) window2_ = r;
      break;
    case biff::kIdScl:
      if (auto* r = dynamic_cast<biff::SCLRecord*>(record)) zoom_ = r;
      break;
    case biff::kIdFooter:
      if (auto* r = dynamic_cast<biff::PageHeaderFooterRecord*>(record)) page_footer_ = r;
      break;
    case biff::kIdHeader:
      if (auto* r = dynamic_cast<biff::PageHeaderFooterRecord*>(record)) page_header_ = r;
      break;
    case biff::kIdPrintGridLines:
      if (auto* r = dynamic_cast<biff::PrintGridLinesRecord*>(record)) print_grid_lines_ = r;
      break;
    case biff::kIdLeftMargin:
      if (auto* r = dynamic_cast<biff::MarginRecord*>(record)) left_margin_ = r;
      break;
    case biff::kIdRightMargin:
      if (auto* r = dynamic_cast<biff::MarginRecord*>(record)) right_margin_ = r;
      break;
    case biff::kIdTopMargin:
      if (auto* r = dynamic_cast<biff::MarginRecord*>(record)) top_margin_ = r;
      break;
    case biff::kIdBottomMargin:
      if (auto* r = dynamic_cast<biff::MarginRecord*>(record)) bottom_margin_ = r;
      break;
    case biff::kIdSetup:
      if (auto* r = dynamic_cast<biff::SetupRecord*>(record)) setup_ = r;
      break;
    case biff::kIdPls:
      // Held as a plain BaseRecord, so there is no class to check.
      printer_driver_settings_ = record;
      break;
    case biff::kIdWsBool:
      if (auto* r = dynamic_cast<biff::WsBoolRecord*>(record)) ws_bool_ = r;
      break;
    case biff::kIdHCenter:
      if (auto* r = dynamic_cast<biff::PrintCenteredRecord*>(record)) h_center_ = r;
      break;
    case biff::kIdVCenter:
      if (auto* r = dynamic_cast<biff::PrintCenteredRecord*>(record)) v_center_ = r;
      break;
    case biff::kIdPane:
      if (auto* r = dynamic_cast<biff::PaneRecord*>(record)) pane_ = r;
      break;
    case biff::kIdGuts:
      if (auto* r = dynamic_cast<biff::GutsRecord*>(record)) guts_ = r;
      break;
    case biff::kIdRefMode:
      if (auto* r = dynamic_cast<biff::RefModeRecord*>(record)) ref_mode_ = r;
      break;
    case biff::kIdAutoFilterInfo:
      if (auto* r = dynamic_cast<biff::AutoFilterInfoRecord*>(record)) auto_filter_info_ = r;
      break;
    default:
      break;
  }
}

void Sheet::LoadKeptRecords(ByteReader& data_stream, biff::RecordHeader& record_header,
                            std::unique_ptr<biff::BaseRecord> first, SST& sst, biff::BaseRecordList& records) {
  Clear();
  records.Clear();
  // `on_bof` and `claim` stay empty: an embedded substream makes a kept sheet fail as invalid, and
  // no record is taken ahead of the table.
  SectionRoutes routes;
  routes.otherwise = [&records](std::unique_ptr<biff::BaseRecord> record) { records.Add(std::move(record)); };
  // A STRING record writes nothing by itself (a worksheet's formula writes
  // its text result); here no formula owns it, so it is kept as a plain
  // record that writes itself as loaded.
  routes.by_id[biff::kIdString] = [&records](std::unique_ptr<biff::BaseRecord> record) {
    records.Add(std::make_unique<biff::BaseRecord>(static_cast<const biff::BaseRecord&>(*record)));
  };
  ReadSection(data_stream, record_header, sst, routes);
  // The caller has already read the opening BOF. It is stored only after the section was read
  // through to its EOF, so a read that throws does not install it.
  bof_ = std::move(first);
}

void Sheet::ReadSection(ByteReader& data_stream, biff::RecordHeader& record_header, SST& sst,
                        const SectionRoutes& routes) {
  for (;;) {
    std::unique_ptr<biff::BaseRecord> record = biff::ReadRecord(data_stream, record_header);
    // Copied now because the record may be moved away before the later tests of its id.
    const uint16_t id = record->Id();
    TrackRecord(record.get());
    if (auto* label = dynamic_cast<biff::LabelSSTRecord*>(record.get())) {
      // Keeps the string alive in the table and its index current on save.
      label->AttachToSST(&sst);
    }
    if (id == biff::kIdBof) {
      if (!routes.on_bof) ThrowFileInvalid();
      // The handler must read the embedded substream through its own EOF; otherwise that EOF would
      // be met by this loop and end the sheet's section early.
      routes.on_bof(std::move(record));
      continue;
    }
    // After true the record may have been moved out, so it is not touched again. A claim that
    // returns false must leave it in place, since the steps below still use it.
    if (routes.claim && routes.claim(record)) continue;
    if (dynamic_cast<biff::IgnoreRecord*>(record.get()) != nullptr) continue;
    if (id == biff::kIdDimensions) {
      if (auto* dimensions = dynamic_cast<biff::DimensionsRecord*>(record.get());
          dimensions != nullptr && dimensions->HasExtent()) {
        // Only the extent is kept; the record itself goes to no route. One without an extent
        // leaves the earlier value alone.
        original_dimensions_ = dimensions->Dim();
      }
      continue;
    }
    if (id == biff::kIdEof) {
      eof_ = std::move(record);
      return;
    }
    if (id == biff::kIdCodeName) {
      if (auto* code_name = dynamic_cast<biff::CodeNameRecord*>(record.get())) {
        // Ownership passes from the base pointer to the typed one, so release comes first to avoid
        // two owners. If the cast fails, the record is still whole and falls through to the table.
        record.release();
        code_name_.reset(code_name);
        continue;
      }
    }
    if (const auto route = routes.by_id.find(id); route != routes.by_id.end()) {
      route->second(std::move(record));
    } else {
      // `otherwise` must be set by whoever builds the routes: calling an empty std::function
      // throws std::bad_function_call.
      routes.otherwise(std::move(record));
    }
  }
}

void Sheet::SaveKeptRecords(ByteWriter& data_stream, const biff::BaseRecordList& records) const {
  // Checked before the first byte is written, so a sheet that was not loaded leaves no partial
  // output.
  CheckLoaded();
  bof_->SaveToStream(data_stream);
  records.SaveToStream(data_stream);
  // CODENAME goes just before EOF, wherever it stood when loaded.
  if (code_name_ != nullptr) code_name_->SaveToStream(data_stream);
  eof_->SaveToStream(data_stream);
}

int64_t Sheet::KeptRecordsSize(const biff::BaseRecordList& records) const {
  // The qualified call stays with this class's total, so a derived TotalSize built on this
  // function cannot recurse. The sum has to cover what SaveKeptRecords writes; a record added
  // there must be counted here.
  return Sheet::TotalSize() + records.TotalSize();
}

}  // namespace xls::model
