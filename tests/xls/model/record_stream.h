#pragma once
// Test helpers: raw record framing read independently of the engine, the
// Workbook stream of a compound file, and loading/saving a globals section.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "xls/biff/records.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/model/sst.h"
#include "xls/model/workbook_globals.h"
#include "xls/ole2/compound_file.h"

namespace xls::test {

struct RawRecord {
  uint16_t id = 0;
  std::vector<uint8_t> body;  // the record's body followed by its CONTINUE records, headers included
  bool operator==(const RawRecord&) const = default;
};

// Splits a stream into records; CONTINUE records stay with the record before
// them. Stops after the first EOF when `one_section`.
inline std::vector<RawRecord> SplitRecords(const std::vector<uint8_t>& bytes, bool one_section = true) {
  std::vector<RawRecord> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const uint16_t id = GetU16(&bytes[pos]);
    const uint16_t size = GetU16(&bytes[pos + 2]);
    if (pos + 4 + size > bytes.size()) break;
    if (id == 0x003C && !out.empty()) {
      out.back().body.insert(out.back().body.end(), bytes.begin() + pos, bytes.begin() + pos + 4 + size);
    } else {
      out.push_back(RawRecord{id, std::vector<uint8_t>(bytes.begin() + pos + 4, bytes.begin() + pos + 4 + size)});
    }
    pos += 4 + size;
    if (one_section && id == 0x000A) break;
  }
  return out;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> WorkbookStream(const std::vector<uint8_t>& file_bytes) {
  auto stream = std::make_unique<std::istringstream>(
      std::string(reinterpret_cast<const char*>(file_bytes.data()), file_bytes.size()), std::ios::binary);
  ole2::Ole2File file(std::move(stream));
  file.SelectStream("Workbook");
  std::vector<uint8_t> out(static_cast<size_t>(file.Length()));
  if (!out.empty()) file.ReadMem(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// Loads the globals section at the start of `stream`.
inline void LoadGlobals(const std::vector<uint8_t>& stream, model::WorkbookGlobals& globals) {
  MemoryReader reader(stream);
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  std::unique_ptr<biff::BaseRecord> bof = biff::ReadRecord(reader, header);
  model::SST unused;
  globals.LoadFromStream(reader, header, std::move(bof), unused);
}

inline std::vector<uint8_t> SaveGlobals(model::WorkbookGlobals& globals) {
  MemoryWriter writer;
  globals.SaveToStream(writer);
  return writer.Take();
}

// A record with its header.
inline std::vector<uint8_t> Rec(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(4);
  PutU16(&out[0], id);
  PutU16(&out[2], static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> BofGlobals() {
  return Rec(0x0809, {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}
inline std::vector<uint8_t> Eof() { return Rec(0x000A, {}); }
// BOUNDSHEET at position 0, visible worksheet, 8-bit name.
inline std::vector<uint8_t> BoundSheet(const std::string& name) {
  std::vector<uint8_t> body = {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(name.size()), 0};
  body.insert(body.end(), name.begin(), name.end());
  return Rec(0x0085, body);
}

}  // namespace xls::test
