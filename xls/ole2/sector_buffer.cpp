#include "xls/ole2/sector_buffer.h"

#include <algorithm>
#include <cstring>

namespace xls::ole2 {

void ReadAt(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count) {
  size_t got = 0;
  if (pos >= 0 && pos < stream_end) {
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), stream_end - pos));
    stream.clear();
    if (stream.seekg(pos)) {
      stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(wanted));
      got = static_cast<size_t>(std::max<std::streamsize>(stream.gcount(), 0));
    }
    stream.clear();
  }
  // A file cut short reads as zeros past its end.
  if (got < count) std::memset(out + got, 0, count - got);
}

SectorBuffer::SectorBuffer(const Ole2Header& header, std::istream* data_stream)
    : data_(header.SectorSize()), header_(header), data_stream_(data_stream) {}

void SectorBuffer::Load(uint32_t sect_no) {
  if (static_cast<int64_t>(sect_no) == sector_id_) return;
  sector_id_ = -1;
  ReadAt(*data_stream_, header_.StartOfs() + header_.AvailableBytes(), header_.SectToStPos(sect_no), data_.data(),
         data_.size());
  sector_id_ = sect_no;
}

void SectorBuffer::ReadMem(uint8_t* buffer, int64_t buffer_pos, int64_t& n_read, int64_t start_pos, int64_t count,
                           int64_t sector_size) const {
  n_read = std::min(sector_size - start_pos, count);
  std::memcpy(buffer + buffer_pos, data_.data() + start_pos, static_cast<size_t>(n_read));
}

}  // namespace xls::ole2
