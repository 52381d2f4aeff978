/*
 * Builds record streams from hand-written bytes, takes them apart again and loads sheets from them
 * for the worksheet tests. Record and Concat make streams, SplitRecords undoes them, and
 * WorkbookStream gets one out of a compound file. LoadSheets walks such a stream from substream to
 * substream, filling the shared string table from the globals before the sheets that follow them
 * are loaded. The loaders share one convention: the header of the next record has already been
 * read when a record is handled.
 */
#include "tests/xls/model/sheet_stream_util.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "xls/biff/bof_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/record_ids.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/model/chart_sheet.h"
#include "xls/model/unsupported_sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/ole2/compound_file.h"

namespace xls::model::testing {

// Id and size go out low byte first, so id 0x0809 with 16 bytes of body starts 09 08 10 00. The
// size field has 16 bits, so a body must stay within 65,535 bytes.
Bytes Record(uint16_t id, const Bytes& body) {
  Bytes out = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(body.size()),
               static_cast<uint8_t>(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Record(uint16_t id, const std::string& hex_body) { return Record(id, Hex(hex_body)); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<WrittenRecord> SplitRecords(std::span<const uint8_t> bytes) {
  std::vector<WrittenRecord> records;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const uint16_t id = GetU16(bytes.data() + pos);
    const uint16_t size = GetU16(bytes.data() + pos + 2);
    // A record cut short by the end of the bytes is left out without an error, so callers compare
    // the records they expect.
    if (pos + 4 + size > bytes.size()) break;
    records.push_back({id, Bytes(bytes.begin() + static_cast<long>(pos) + 4,
                                 bytes.begin() + static_cast<long>(pos + 4 + size))});
    pos += 4 + size;
  }
  return records;
}

Bytes WorkbookStream(std::span<const uint8_t> file) {
  auto in = std::make_unique<std::istringstream>(std::string(file.begin(), file.end()));
  ole2::Ole2File ole(std::move(in));
  ole.SelectStream("Workbook");
  Bytes bytes(static_cast<size_t>(ole.Length()));
  // An empty stream has no buffer to read into.
  if (!bytes.empty()) ole.ReadMem(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<LoadedSheet> LoadSheets(const Bytes& stream, SST& sst) {
  std::vector<LoadedSheet> sheets;
  MemoryReader reader(stream);
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  while (header.id != 0 && reader.Position() < reader.Length()) {
    // The reader stands behind the four header bytes, so the record began four bytes back.
    const int64_t start = reader.Position() - 4;
    std::unique_ptr<biff::BaseRecord> record = biff::ReadRecord(reader, header);
    auto* bof = dynamic_cast<biff::BOFRecord*>(record.get());
    if (bof == nullptr) continue;
    if (bof->BOFType() == biff::BOFRecord::kTypeGlobals) {
      // The globals are read to their EOF here; of their records only the SST is used.
      for (;;) {
        std::unique_ptr<biff::BaseRecord> global = biff::ReadRecord(reader, header);
        if (auto* sst_record = dynamic_cast<biff::SSTRecord*>(global.get())) sst.Load(*sst_record);
        if (global->Id() == biff::kIdEof) break;
      }
      continue;
    }
    LoadedSheet loaded;
    // The type is taken now because bof points into the record, which is moved into the sheet's
    // load below.
    loaded.bof_type = bof->BOFType();
    if (loaded.bof_type == biff::BOFRecord::kTypeWorksheet) {
      loaded.sheet = std::make_unique<WorkSheet>(nullptr, sst);
    } else if (loaded.bof_type == biff::BOFRecord::kTypeChart) {
      loaded.sheet = std::make_unique<ChartSheet>(nullptr);
    } else {
      loaded.sheet = std::make_unique<UnsupportedSheet>(nullptr);
    }
    loaded.sheet->LoadFromStream(reader, header, std::move(record), sst);
    // Loading has also read the header of the next substream, which is not part of this sheet. A
    // 24-byte sheet at 0 with another behind it leaves the reader at 28, and the end is 24; at the
    // end of the stream there is no header to take back.
    const int64_t end = reader.Position() >= reader.Length() ? reader.Length() : reader.Position() - 4;
    loaded.original.assign(stream.begin() + start, stream.begin() + end);
    sheets.push_back(std::move(loaded));
  }
  return sheets;
}

void LoadSheet(const Bytes& bytes, Sheet& sheet, SST& sst) {
  MemoryReader reader(bytes);
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  std::unique_ptr<biff::BaseRecord> first = biff::ReadRecord(reader, header);
  sheet.LoadFromStream(reader, header, std::move(first), sst);
}

}  // namespace xls::model::testing
