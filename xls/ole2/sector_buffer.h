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

  // Reads sector `sect_no` unless it is the one held. The last sector of a
  // file may be cut short; only the bytes present are held.
  void Load(uint32_t sect_no);
  // Copies min(sector_size - start_pos, count) bytes from buffer offset
  // `start_pos` to `buffer` + `buffer_pos` and returns the number in
  // `n_read`. `sector_size` is the end of the readable window (the end of a
  // mini sector for the mini stream). Bytes the file does not have are never
  // made up: asking for them throws "Error reading Excel records. File invalid".
  void ReadMem(uint8_t* buffer, int64_t buffer_pos, int64_t& n_read, int64_t start_pos, int64_t count,
               int64_t sector_size) const;

  int64_t SectorId() const { return sector_id_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t present_ = 0;  // bytes of data_ the file holds (less for a cut last sector)
  int64_t sector_id_ = -1;
  const Ole2Header& header_;
  std::istream* data_stream_;
};

// Reads `count` bytes at stream position `pos` of `stream`, whose data ends at
// `stream_end`; a block that does not lie wholly inside the data (a cut file)
// throws "Error reading Excel records. File invalid".
void ReadAt(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count);
// The same for a block that may run past the end of the data: reads what
// lies inside it, zeroes the rest of `out` and returns the bytes read. A
// position past the end throws as above.
size_t ReadAtMost(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count);

}  // namespace xls::ole2
