/*
 * Copies bytes between caller buffers and memory. Each read is checked before the position moves,
 * so a read that throws leaves the reader where it was.
 */
#include "xls/common/byte_stream.h"

#include <cstring>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls {

void MemoryReader::ReadMem(void* buffer, int32_t count) {
  if (count < 0) throw XlsError(std::string(messages::kFileInvalid));
  const size_t wanted = static_cast<size_t>(count);
  if (wanted > size_ - pos_) {
    // Reports the shortfall, not what remains: at position 6 of 10, asking for 8 gives 4.
    throw XlsError(messages::Format(messages::kEndOfStream, static_cast<long long>(pos_ + wanted - size_)));
  }
  if (wanted) std::memcpy(buffer, data_ + pos_, wanted);
  pos_ += wanted;
}

void MemoryWriter::WriteRaw(const void* buffer, size_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  bytes_.insert(bytes_.end(), p, p + count);
}

}  // namespace xls
