// Feeds arbitrary bytes to the record reader as a workbook stream: every
// record is created by the factory table, copied, written back (its size must
// equal the bytes written), its typed view read, and shared string tables are
// loaded, written and read back. Errors are the engine's exceptions; a crash,
// a leak, a hang or a size mismatch is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/biff_string.h"
#include "xls/biff/dimensions_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/pane_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/scl_record.h"
#include "xls/biff/setup_record.h"
#include "xls/biff/string_record.h"
#include "xls/biff/window2_record.h"
#include "xls/common/byte_stream.h"
#include "xls/common/xls_error.h"
#include "xls/model/sst.h"

namespace {

using namespace xls;

void CheckSaved(biff::BaseRecord& record) {
  xls::MemoryWriter writer;
  const int64_t expected = record.TotalSize();
  try {
    record.SaveToStream(writer);
  } catch (const XlsError&) {
    // A text cell whose string the table did not hold refuses to be saved.
    return;
  }
  if (expected != writer.Position()) __builtin_trap();
}

void ReadViews(biff::BaseRecord& record) {
  try {
    if (auto* window = dynamic_cast<biff::Window2Record*>(&record)) {
      window->SetSheetZoom(window->SheetZoom());
    } else if (auto* scl = dynamic_cast<biff::SCLRecord*>(&record)) {
      scl->SetZoom(scl->Zoom());
    } else if (auto* pane = dynamic_cast<biff::PaneRecord*>(&record)) {
      pane->EnsureSelectedVisible();
    } else if (auto* setup = dynamic_cast<biff::SetupRecord*>(&record)) {
      setup->SetCopies(setup->Copies());
    } else if (auto* header = dynamic_cast<biff::PageHeaderFooterRecord*>(&record)) {
      header->SetText(header->Text());
    } else if (auto* dim = dynamic_cast<biff::DimensionsRecord*>(&record)) {
      (void)dim->Dim();
    } else if (auto* text = dynamic_cast<biff::StringRecord*>(&record)) {
      (void)text->Value();
    } else if (auto* label = dynamic_cast<biff::LabelRecord*>(&record)) {
      (void)label->GetValue();
    } else if (auto* rstring = dynamic_cast<biff::RStringRecord*>(&record)) {
      (void)rstring->AsRichString();
    }
  } catch (const XlsError&) {
  }
  // Any body read as a string with either length width.
  for (int width : {1, 2}) {
    try {
      const biff::BaseRecord* current = &record;
      int32_t ofs = 0;
      biff::BiffString s(width, current, ofs);
      (void)s.GetValue();
      if (s.Encode().size() != static_cast<size_t>(s.TotalSize())) __builtin_trap();
    } catch (const XlsError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::MemoryReader reader(data, size);
  model::SST sst;
  std::vector<std::unique_ptr<biff::LabelSSTRecord>> cells;
  try {
    biff::RecordHeader header = biff::ReadRecordHeader(reader);
    while (true) {
      const int64_t before = reader.Position();
      std::unique_ptr<biff::BaseRecord> record = biff::ReadRecord(reader, header);
      CheckSaved(*record);
      auto copy = record->CopyTo();
      CheckSaved(*copy);
      ReadViews(*record);
      if (auto* sst_record = dynamic_cast<biff::SSTRecord*>(record.get())) {
        try {
          sst.Load(*sst_record);
        } catch (const XlsError&) {
        }
      } else if (dynamic_cast<biff::LabelSSTRecord*>(record.get()) != nullptr) {
        std::unique_ptr<biff::LabelSSTRecord> cell(static_cast<biff::LabelSSTRecord*>(record.release()));
        try {
          cell->AttachToSST(&sst);
          cells.push_back(std::move(cell));
        } catch (const XlsError&) {
        }
      }
      if (reader.Position() == before) break;  // the made-up end header
    }
  } catch (const XlsError&) {
  }

  // The loaded table, with every string referenced, is written and read back identically.
  for (int32_t i = 0; i < sst.Count(); ++i) sst.AddRef(sst.EntryAt(i));
  sst.Sort();
  xls::MemoryWriter writer;
  const int64_t expected = sst.TotalSize();
  sst.SaveToStream(writer);
  if (expected != writer.Position()) __builtin_trap();
  for (auto& cell : cells) CheckSaved(*cell);
  xls::MemoryReader again(writer.bytes());
  biff::RecordHeader header = biff::ReadRecordHeader(again);
  auto written = biff::ReadRecord(again, header);
  model::SST reloaded;
  reloaded.Load(dynamic_cast<biff::SSTRecord&>(*written));
  if (reloaded.Count() != sst.Count()) __builtin_trap();
  for (int32_t i = 0; i < sst.Count(); ++i) {
    if (reloaded.EntryWideText(reloaded.EntryAt(i)) != sst.EntryWideText(sst.EntryAt(i))) __builtin_trap();
  }
  return 0;
}
