#pragma once
// The body bytes of one record. A sheet is mostly cell records with bodies
// of 6 to 14 bytes, so small bodies live inside the record object and only
// larger ones take memory of their own: a cell costs one allocation, not two.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

namespace xls::biff {

class RecordBody {
 public:
  static constexpr size_t kInlineCapacity = 16;

  RecordBody() noexcept : size_(0), inline_{} {}
  // Not explicit: a byte vector is what most code builds a body from.
  RecordBody(std::span<const uint8_t> bytes);  // NOLINT(google-explicit-constructor)
  RecordBody(const std::vector<uint8_t>& bytes) : RecordBody(std::span<const uint8_t>(bytes)) {}  // NOLINT
  RecordBody(std::initializer_list<uint8_t> bytes)
      : RecordBody(std::span<const uint8_t>(bytes.begin(), bytes.size())) {}
  // `size` zero bytes.
  static RecordBody Zeros(size_t size);

  RecordBody(const RecordBody& other) : RecordBody(std::span<const uint8_t>(other.data(), other.size())) {}
  RecordBody(RecordBody&& other) noexcept : size_(other.size_) { TakeBytesOf(other); }
  RecordBody& operator=(const RecordBody& other);
  RecordBody& operator=(RecordBody&& other) noexcept {
    if (this != &other) {
      Release();
      size_ = other.size_;
      TakeBytesOf(other);
    }
    return *this;
  }
  ~RecordBody() { Release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return IsInline() ? inline_ : heap_; }
  uint8_t* data() { return IsInline() ? inline_ : heap_; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size_; }
  const uint8_t& operator[](size_t i) const { return data()[i]; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  operator std::span<const uint8_t>() const { return {data(), size_}; }  // NOLINT(google-explicit-constructor)
  std::vector<uint8_t> ToVector() const { return {begin(), end()}; }

  friend bool operator==(const RecordBody& a, const RecordBody& b);

 private:
  bool IsInline() const { return size_ <= kInlineCapacity; }
  void Release() noexcept {
    if (!IsInline()) delete[] heap_;
    size_ = 0;
  }
  // With size_ already equal to other's: takes its bytes and leaves it empty.
  void TakeBytesOf(RecordBody& other) noexcept {
    if (IsInline()) {
      // The whole inline buffer: a fixed-size copy is two moves, not a call.
      std::memcpy(inline_, other.inline_, kInlineCapacity);
    } else {
      heap_ = other.heap_;
    }
    other.size_ = 0;
  }

  uint32_t size_;
  union {
    uint8_t inline_[kInlineCapacity];
    uint8_t* heap_;
  };
};

}  // namespace xls::biff
