#pragma once
// Little-endian reads and writes on byte buffers. Every number in the
// workbook stream and the compound file is little-endian; these helpers never
// reinterpret a buffer as a struct. The checked forms throw XlsError with the
// "file invalid" message when the range lies outside the buffer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls {

// On a little-endian host a number's bytes are copied as they are (one
// load or store); elsewhere they are put together byte by byte.
template <typename T>
inline T GetLittle(const uint8_t* p) {
  T v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
  }
  return v;
}
template <typename T>
inline void PutLittle(uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

inline uint16_t GetU16(const uint8_t* p) { return GetLittle<uint16_t>(p); }
inline uint32_t GetU32(const uint8_t* p) { return GetLittle<uint32_t>(p); }
inline uint64_t GetU64(const uint8_t* p) { return GetLittle<uint64_t>(p); }
inline double GetDouble(const uint8_t* p) {
  const uint64_t bits = GetU64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void PutU16(uint8_t* p, uint16_t v) { PutLittle(p, v); }
inline void PutU32(uint8_t* p, uint32_t v) { PutLittle(p, v); }
inline void PutU64(uint8_t* p, uint64_t v) { PutLittle(p, v); }
inline void PutDouble(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutU64(p, bits);
}

// Appends to a record body being built.
inline void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  AppendU16(out, static_cast<uint16_t>(v));
  AppendU16(out, static_cast<uint16_t>(v >> 16));
}

// Throws the "file invalid" error unless [offset, offset + size) lies in a buffer of `length` bytes.
inline void CheckRange(size_t length, size_t offset, size_t size) {
  if (offset > length || size > length - offset) ThrowFileInvalid();
}

inline uint16_t GetU16(std::span<const uint8_t> bytes, size_t offset) {
  CheckRange(bytes.size(), offset, 2);
  return GetU16(bytes.data() + offset);
}
inline uint32_t GetU32(std::span<const uint8_t> bytes, size_t offset) {
  CheckRange(bytes.size(), offset, 4);
  return GetU32(bytes.data() + offset);
}
inline double GetDouble(std::span<const uint8_t> bytes, size_t offset) {
  CheckRange(bytes.size(), offset, 8);
  return GetDouble(bytes.data() + offset);
}

}  // namespace xls
