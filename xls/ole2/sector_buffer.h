#pragma once
// Holds one sector of the stream read, so that reading record by record
// touches the stream once per sector.

#include <cstdint>
#include <istream>
#include <vector>

#include "xls/ole2/ole2_header.h"

namespace xls::ole2 {

class SectorBuffer {
 public:
  SectorBuffer(const Ole2Header& header, std::istream* data_stream);

  // Reads sector `sect_no` unless it is the one held. Bytes past the end of
  // the stream read as zeros.
  void Load(uint32_t sect_no);
  // Copies min(sector_size - start_pos, count) bytes from buffer offset
  // `start_pos` to `buffer` + `buffer_pos` and returns the number in
  // `n_read`. `sector_size` is the end of the readable window (the end of a
  // mini sector for the mini stream).
  void ReadMem(uint8_t* buffer, int64_t buffer_pos, int64_t& n_read, int64_t start_pos, int64_t count,
               int64_t sector_size) const;

  int64_t SectorId() const { return sector_id_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t sector_id_ = -1;
  const Ole2Header& header_;
  std::istream* data_stream_;
};

// Reads `count` bytes at stream position `pos` of `stream`, whose data ends at
// `stream_end`; a block that does not lie wholly inside the data (a cut file)
// throws "Error reading Excel records. File invalid".
void ReadAt(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count);

}  // namespace xls::ole2
