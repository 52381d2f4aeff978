#include "xls/biff/record_body.h"

#include <cstring>
#include <utility>

namespace xls::biff {

RecordBody::RecordBody(std::span<const uint8_t> bytes) : size_(static_cast<uint32_t>(bytes.size())) {
  if (!IsInline()) heap_ = new uint8_t[bytes.size()];
  if (!bytes.empty()) std::memcpy(data(), bytes.data(), bytes.size());
}

RecordBody RecordBody::Zeros(size_t size) {
  RecordBody body;
  // Allocated before the size is set: should it throw, `body` still holds nothing to free.
  if (size > kInlineCapacity) body.heap_ = new uint8_t[size];
  body.size_ = static_cast<uint32_t>(size);
  std::memset(body.data(), 0, size);
  return body;
}

RecordBody& RecordBody::operator=(const RecordBody& other) {
  if (this != &other) *this = RecordBody(other);
  return *this;
}

bool operator==(const RecordBody& a, const RecordBody& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
}

}  // namespace xls::biff
