#pragma once
// Opens a workbook stream protected by a FILEPASS record: XOR obfuscation,
// RC4, or RC4 through CryptoAPI. The password is checked against the
// record's verifier; the stream is then decrypted whole, in memory, and the
// FILEPASS record taken out, so that the workbook loads (and later saves) as
// one without a password.
//
// How a protected stream is laid out: every record after FILEPASS has its
// body encrypted, except BOF, FILEPASS, INTERFACEHDR, FILELOCK, USREXCL,
// RRDINFO and RRDHEAD, and except the first four bytes (the sheet's stream
// position) of each BOUNDSHEET. Record headers are never encrypted. RC4 is
// keyed again every 1024 bytes of the stream (block n from byte 1024 n), and
// its key stream runs over the headers and the plain bytes as well.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xls::biff {

// The password Excel tries itself: a file "protected" with it opens without a prompt.
inline constexpr std::string_view kDefaultPassword = "VelvetSweatshop";

// Whether `stream` (a whole workbook stream) has a FILEPASS record right
// after its first BOF.
bool HasFilePass(std::span<const uint8_t> stream);

// Decrypts `stream` in place with the default password, then with
// `password` (UTF-8) when one is given, and removes the FILEPASS record.
// Neither opening it: "File is password protected" without a password,
// "Wrong password" with one. An encryption of a kind this engine does not
// know fails "File is password protected" too.
void DecryptWorkbookStream(std::vector<uint8_t>& stream, std::string_view password);

}  // namespace xls::biff
