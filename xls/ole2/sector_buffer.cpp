#include "xls/ole2/sector_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "xls/common/xls_error.h"

namespace xls::ole2 {

void ReadAt(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count) {
  // A cut file must not pass for a whole one: zeros made up past its end can
  // read as a workbook. Every block read lies wholly inside the data.
  if (pos < 0 || pos > stream_end || static_cast<int64_t>(count) > stream_end - pos) ThrowFileInvalid();
  if (ReadAtMost(stream, stream_end, pos, out, count) < count) ThrowFileInvalid();
}

size_t ReadAtMost(std::istream& stream, int64_t stream_end, int64_t pos, uint8_t* out, size_t count) {
  if (pos < 0 || pos > stream_end) ThrowFileInvalid();
  const size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), stream_end - pos));
  std::memset(out, 0, count);
  stream.clear();
  size_t got = 0;
  if (stream.seekg(pos)) {
    stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(wanted));
    got = static_cast<size_t>(std::max<std::streamsize>(stream.gcount(), 0));
  }
  stream.clear();
  return got;
}

SectorBuffer::SectorBuffer(const Ole2Header& header, std::istream* data_stream)
    : data_(header.SectorSize()), header_(header), data_stream_(data_stream) {}

void SectorBuffer::Load(uint32_t sect_no) {
  if (static_cast<int64_t>(sect_no) == sector_id_) return;
  sector_id_ = -1;
  present_ = ReadAtMost(*data_stream_, header_.StartOfs() + header_.AvailableBytes(), header_.SectToStPos(sect_no),
                        data_.data(), data_.size());
  sector_id_ = sect_no;
}

void SectorBuffer::ReadMem(uint8_t* buffer, int64_t buffer_pos, int64_t& n_read, int64_t start_pos, int64_t count,
                           int64_t sector_size) const {
  n_read = std::min(sector_size - start_pos, count);
  // A stream whose declared size ends inside a cut last sector reads whole;
  // one that runs past the file's end is refused, not filled with zeros.
  if (start_pos + n_read > static_cast<int64_t>(present_)) ThrowFileInvalid();
  std::memcpy(buffer + buffer_pos, data_.data() + start_pos, static_cast<size_t>(n_read));
}

}  // namespace xls::ole2
