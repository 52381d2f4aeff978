#pragma once
// XOR obfuscation, the oldest FILEPASS kind: a 16-byte array made from the
// password (at most 15 characters, one byte each) and a 16-bit key, XORed
// over the record bodies by stream position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace xls::biff {

using XorArray = std::array<uint8_t, 16>;

// The 16-bit key and the password verifier FILEPASS stores for `password` (UTF-8).
uint16_t XorKeyFor(std::string_view password);
uint16_t XorVerifierFor(std::string_view password);

// The array of `password` when it matches the stored key and verifier; none otherwise.
std::optional<XorArray> XorArrayFor(std::string_view password, uint16_t key, uint16_t verifier);

// Decrypts `count` bytes at stream offset `offset` of a record body of
// `record_size` bytes in place.
void XorDecrypt(const XorArray& array, int64_t offset, size_t record_size, uint8_t* data, size_t count);

}  // namespace xls::biff
