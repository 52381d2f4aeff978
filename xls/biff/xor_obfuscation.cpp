#include "xls/biff/xor_obfuscation.h"

#include <vector>

#include "xls/common/utf.h"

namespace xls::biff {

namespace {

constexpr size_t kMaxPasswordLength = 15;
constexpr uint16_t kVerifierMask = 0xCE4B;
constexpr uint16_t kKeyFeedback = 0x1020;
// Fills the array past the password's characters.
constexpr uint8_t kPadArray[kMaxPasswordLength] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                   0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// One byte per character: the low byte, or the high one when the low is zero.
std::vector<uint8_t> PasswordBytes(std::string_view password) {
  std::vector<uint8_t> bytes;
  for (const char16_t c : Utf8ToUtf16(password)) {
    if (bytes.size() == kMaxPasswordLength) break;
    bytes.push_back(static_cast<uint8_t>((c & 0xFF) != 0 ? c & 0xFF : c >> 8));
  }
  return bytes;
}

uint16_t Rol16(uint16_t value) { return static_cast<uint16_t>((value << 1) | (value >> 15)); }
uint8_t Ror8(uint8_t value, int bits) { return static_cast<uint8_t>((value >> bits) | (value << (8 - bits))); }

}  // namespace

uint16_t XorKeyFor(std::string_view password) {
  const std::vector<uint8_t> bytes = PasswordBytes(password);
  if (bytes.empty()) return 0;
  uint16_t key = 0;
  uint16_t base = 0x8000;
  uint16_t end = 0xFFFF;
  for (auto c = bytes.rbegin(); c != bytes.rend(); ++c) {
    uint8_t bits = *c & 0x7F;
    for (int bit = 0; bit < 8; ++bit) {
      base = Rol16(base);
      if ((base & 1) != 0) base ^= kKeyFeedback;
      if ((bits & 1) != 0) key ^= base;
      bits >>= 1;
      end = Rol16(end);
      if ((end & 1) != 0) end ^= kKeyFeedback;
    }
  }
  return static_cast<uint16_t>(key ^ end);
}

uint16_t XorVerifierFor(std::string_view password) {
  std::vector<uint8_t> bytes = PasswordBytes(password);
  bytes.insert(bytes.begin(), static_cast<uint8_t>(bytes.size()));
  uint16_t verifier = 0;
  for (auto b = bytes.rbegin(); b != bytes.rend(); ++b) {
    const uint16_t high = (verifier & 0x4000) != 0 ? 1 : 0;
    verifier = static_cast<uint16_t>((high | ((verifier << 1) & 0x7FFF)) ^ *b);
  }
  return static_cast<uint16_t>(verifier ^ kVerifierMask);
}

std::optional<XorArray> XorArrayFor(std::string_view password, uint16_t key, uint16_t verifier) {
  if (XorKeyFor(password) != key || XorVerifierFor(password) != verifier) return std::nullopt;
  const std::vector<uint8_t> bytes = PasswordBytes(password);
  XorArray array{};
  for (size_t i = 0; i < array.size(); ++i) {
    const uint8_t source = i < bytes.size() ? bytes[i] : kPadArray[i - bytes.size()];
    const uint8_t key_byte = static_cast<uint8_t>((i & 1) != 0 ? key >> 8 : key & 0xFF);
    array[i] = Ror8(static_cast<uint8_t>(source ^ key_byte), 1);
  }
  return array;
}

void XorDecrypt(const XorArray& array, int64_t offset, size_t record_size, uint8_t* data, size_t count) {
  // The array index of a byte is its stream offset plus the size of its record.
  size_t index = static_cast<size_t>(offset + static_cast<int64_t>(record_size)) % array.size();
  for (size_t i = 0; i < count; ++i) {
    data[i] = Ror8(static_cast<uint8_t>(data[i] ^ array[index]), 5);
    index = (index + 1) % array.size();
  }
}

}  // namespace xls::biff
