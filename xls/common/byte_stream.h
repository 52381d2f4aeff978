#pragma once
// The two sides of a workbook stream as the record layer sees them. The
// compound file implements both (reading the selected stream, writing the new
// one); the memory forms let the record layer and its tests work on plain bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xls {

// Sequential reads from one stream.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads exactly `count` bytes into `buffer` and advances; throws XlsError
  // ("End of stream reached with %d bytes left to read") when fewer remain.
  virtual void ReadMem(void* buffer, int32_t count) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Length() const = 0;
  // True when Position() + count >= Length(). Virtual so that a stream that
  // has stopped being readable (a compound file prepared for writing) can refuse.
  virtual bool NextEof(int64_t count) const { return Position() + count >= Length(); }
  virtual bool Eof() const { return Position() >= Length(); }
};

// Sequential writes of one stream.
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual void WriteRaw(const void* buffer, size_t count) = 0;
  // Bytes written so far.
  virtual int64_t Position() const = 0;
  void Write16(uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteRaw(b, 2);
  }
  void Write32(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteRaw(b, 4);
  }
};

// Reads from a byte vector it does not own.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
  MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void ReadMem(void* buffer, int32_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(pos_); }
  int64_t Length() const override { return static_cast<int64_t>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends to a byte vector it owns.
class MemoryWriter final : public ByteWriter {
 public:
  void WriteRaw(const void* buffer, size_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  // Forgets the bytes, keeping the memory for the next ones.
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace xls
