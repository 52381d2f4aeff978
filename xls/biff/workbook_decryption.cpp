/*
 * Turns a password-protected workbook stream into a plain one, in place. The record after the BOF
 * names the scheme, and a candidate password is tested against the verifier stored there: a match
 * yields a transform that works by stream offset, a mismatch yields nothing, and a malformed or
 * unsupported body throws. The transform then runs over the record bodies in order, leaving record
 * headers and a few plain fields alone, and the encryption record is cut out last. RC4 key
 * positions count headers and plain bytes too, so offsets must be those of the stream before that
 * cut.
 */
#include "xls/biff/workbook_decryption.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "xls/biff/biff5_conversion.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/biff/xor_obfuscation.h"

namespace xls::biff {

namespace {

constexpr size_t kRecordHeaderSize = 4;
// Blocks are counted over the whole stream, not per record: stream offset 2100 lies in block 2,
// which starts at 2048.
constexpr int64_t kRc4BlockSize = 1024;

// FILEPASS body.
constexpr size_t kEncryptionTypeOfs = 0;  // 0: XOR obfuscation, 1: RC4
constexpr uint16_t kEncryptionXor = 0;
constexpr uint16_t kEncryptionRc4 = 1;
constexpr size_t kXorKeyOfs = 2;
constexpr size_t kXorVerifierOfs = 4;
constexpr size_t kBiff5FilePassSize = 4;  // key, verifier
constexpr size_t kRc4MajorOfs = 2;
constexpr size_t kRc4MinorOfs = 4;
// RC4 (version 1.1): salt, encrypted verifier and its encrypted MD5.
constexpr size_t kRc4SaltOfs = 6;
constexpr size_t kRc4VerifierOfs = 22;
constexpr size_t kRc4VerifierHashOfs = 38;
constexpr size_t kRc4BodySize = 54;
// CryptoAPI RC4 (versions 2.2 to 4.2): header size, header, verifier.
constexpr size_t kCryptoHeaderSizeOfs = 10;
constexpr size_t kCryptoHeaderOfs = 14;
constexpr size_t kCryptoKeySizeInHeader = 16;
constexpr size_t kCryptoSaltSizeSize = 4;
constexpr size_t kSaltSize = 16;
constexpr size_t kVerifierSize = 16;
constexpr size_t kVerifierHashSizeSize = 4;
constexpr uint32_t kDefaultKeyBits = 40;
constexpr size_t kPaddedShortKeySize = 16;

// Records whose bodies stay plain in a protected stream.
bool BodyStaysPlain(uint16_t id) {
  switch (id) {
    case kIdBof:
    case kIdFilePass:
    case 0x00E1:  // INTERFACEHDR
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return true;
    default:
      return false;
  }
}
// BOUNDSHEET's stream position of the sheet stays plain.
constexpr size_t kBoundSheetPlainBytes = 4;

// Gives the low byte first and adds no terminator, which is the form that enters both password
// hashes: "A" becomes the hex bytes 41 00.
std::vector<uint8_t> Utf16Bytes(std::string_view utf8) {
  std::vector<uint8_t> bytes;
  for (const char16_t c : Utf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

std::array<uint8_t, MD5_DIGEST_SIZE> Md5(std::initializer_list<std::span<const uint8_t>> parts) {
  md5_ctx ctx;
  md5_init(&ctx);
  for (const auto part : parts) md5_update(&ctx, part.size(), part.data());
  std::array<uint8_t, MD5_DIGEST_SIZE> digest;
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::array<uint8_t, SHA1_DIGEST_SIZE> Sha1(std::initializer_list<std::span<const uint8_t>> parts) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  for (const auto part : parts) sha1_update(&ctx, part.size(), part.data());
  std::array<uint8_t, SHA1_DIGEST_SIZE> digest;
  sha1_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::array<uint8_t, 4> BlockBytes(uint32_t block) {
  std::array<uint8_t, 4> bytes;
  PutU32(bytes.data(), block);
  return bytes;
}

using BlockKey = std::function<std::vector<uint8_t>(uint32_t block)>;

// The RC4 key stream positioned by stream offset, keyed again every block.
class Rc4Stream {
 public:
  explicit Rc4Stream(BlockKey key) : key_(std::move(key)) {}

  // The range may start anywhere and span blocks. For 1000 bytes at offset 2100 this keys block 2,
  // skips 52 key bytes, decrypts the 972 bytes up to 3072, then keys block 3 for the last 28.
  void Crypt(int64_t offset, uint8_t* data, size_t count) {
    while (count > 0) {
      const int64_t block = offset / kRc4BlockSize;
      // RC4 only runs forward, so going back within a block means keying it again and skipping up
      // to the offset.
      if (block != block_ || offset < pos_) Rekey(block);
      Skip(offset - pos_);
      const size_t now = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), (block + 1) * kRc4BlockSize - offset));
      arcfour_crypt(&ctx_, now, data, data);
      pos_ += static_cast<int64_t>(now);
      offset += static_cast<int64_t>(now);
      data += now;
      count -= now;
    }
  }

 private:
  void Rekey(int64_t block) {
    const std::vector<uint8_t> key = key_(static_cast<uint32_t>(block));
    arcfour_set_key(&ctx_, key.size(), key.data());
    block_ = block;
    pos_ = block * kRc4BlockSize;
  }
  // Discards key stream by encrypting scratch data; only the advance of the cipher state matters.
  // As Crypt keys each new block first, the count stays between 0 and 1023.
  void Skip(int64_t count) {
    std::array<uint8_t, 256> scratch{};
    while (count > 0) {
      const size_t now = static_cast<size_t>(std::min<int64_t>(count, scratch.size()));
      arcfour_crypt(&ctx_, now, scratch.data(), scratch.data());
      count -= static_cast<int64_t>(now);
      pos_ += static_cast<int64_t>(now);
    }
  }

  BlockKey key_;
  arcfour_ctx ctx_{};
  // No stream offset falls in block -1, so the first Crypt call is sure to key the cipher.
  int64_t block_ = -1;
  int64_t pos_ = 0;
};

// RC4 with block 0's key over the verifier, then its hash: true when the
// hash (`Hash` of the decrypted verifier) matches.
template <typename Hash>
bool VerifierMatches(const BlockKey& key, std::span<const uint8_t> verifier, std::span<const uint8_t> hash,
                     Hash hash_of) {
  // Both parts are decrypted in one run because the hash continues the key stream right after the
  // verifier, at byte 16. Working on a copy leaves the FILEPASS body as it was for another
  // password.
  std::vector<uint8_t> bytes(verifier.begin(), verifier.end());
  bytes.insert(bytes.end(), hash.begin(), hash.end());
  Rc4Stream stream(key);
  stream.Crypt(0, bytes.data(), bytes.size());
  const auto digest = hash_of(std::span<const uint8_t>(bytes.data(), verifier.size()));
  // The size test keeps the comparison from reading past the end of the digest.
  return digest.size() >= hash.size() && std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(verifier.size()),
                                                     bytes.end(), digest.begin());
}

// RC4 of version 1.1: MD5 over the password, the salt, and each block number.
std::optional<BlockKey> Rc4Key(std::span<const uint8_t> body, std::string_view password) {
  if (body.size() < kRc4BodySize) ThrowFileInvalid();
  const auto salt = body.subspan(kRc4SaltOfs, kSaltSize);
  const auto h0 = Md5({Utf16Bytes(password)});
  std::vector<uint8_t> intermediate;
  // Sixteen rounds of 5 hash bytes and 16 salt bytes make 336 bytes to hash. Only 5 bytes of that
  // result feed the block keys, yet each block key is a full 16-byte digest.
  for (int i = 0; i < 16; ++i) {
    intermediate.insert(intermediate.end(), h0.begin(), h0.begin() + 5);
    intermediate.insert(intermediate.end(), salt.begin(), salt.end());
  }
  const auto h1 = Md5({intermediate});
  const std::vector<uint8_t> base(h1.begin(), h1.begin() + 5);
  BlockKey key = [base](uint32_t block) {
    const auto digest = Md5({base, BlockBytes(block)});
    return std::vector<uint8_t>(digest.begin(), digest.end());
  };
  if (!VerifierMatches(key, body.subspan(kRc4VerifierOfs, kVerifierSize),
                       body.subspan(kRc4VerifierHashOfs, MD5_DIGEST_SIZE),
                       [](std::span<const uint8_t> v) { return Md5({v}); })) {
    return std::nullopt;
  }
  return key;
}

// RC4 through CryptoAPI: SHA-1 over the salt and password, then each block
// number; a key of 40 bits is used padded to 128 with zeros.
std::optional<BlockKey> CryptoApiKey(std::span<const uint8_t> body, std::string_view password) {
  if (body.size() < kCryptoHeaderOfs) ThrowFileInvalid();
  const uint32_t header_size = GetU32(body.data() + kCryptoHeaderSizeOfs);
  const size_t verifier_ofs = kCryptoHeaderOfs + static_cast<size_t>(header_size);
  // The key size fills header bytes 16 to 19, so the smallest accepted header has 20 bytes. The
  // body then needs 34 + 4 + 16 + 16 + 4 + 20 = 94 bytes.
  if (header_size < kCryptoKeySizeInHeader + 4 ||
      body.size() < verifier_ofs + kCryptoSaltSizeSize + kSaltSize + kVerifierSize + kVerifierHashSizeSize +
                        SHA1_DIGEST_SIZE) {
    ThrowFileInvalid();
  }
  uint32_t key_bits = GetU32(body.data() + kCryptoHeaderOfs + kCryptoKeySizeInHeader);
  if (key_bits == 0) key_bits = kDefaultKeyBits;
  // The key is cut from a 20-byte digest, so whole bytes from 40 to 160 bits are accepted; a
  // stored 0 has already become 40.
  if (key_bits % 8 != 0 || key_bits < kDefaultKeyBits || key_bits > 8 * SHA1_DIGEST_SIZE) ThrowFileInvalid();
  const size_t salt_ofs = verifier_ofs + kCryptoSaltSizeSize;
  const auto h0 = Sha1({body.subspan(salt_ofs, kSaltSize), Utf16Bytes(password)});
  const std::vector<uint8_t> base(h0.begin(), h0.end());
  BlockKey key = [base, key_bits](uint32_t block) {
    const auto digest = Sha1({base, BlockBytes(block)});
    std::vector<uint8_t> key_bytes(digest.begin(), digest.begin() + key_bits / 8);
    // A 40-bit key is 5 digest bytes and 11 zeros. The key length takes part in RC4's key setup,
    // so the padding changes the key stream. Other sizes go unpadded: 128 bits are 16 bytes.
    if (key_bits == kDefaultKeyBits) key_bytes.resize(kPaddedShortKeySize, 0);
    return key_bytes;
  };
  const size_t encrypted_verifier_ofs = salt_ofs + kSaltSize;
  // The stored hash size is stepped over unread; the comparison takes the 20 bytes of a SHA-1
  // digest.
  const size_t hash_ofs = encrypted_verifier_ofs + kVerifierSize + kVerifierHashSizeSize;
  if (!VerifierMatches(key, body.subspan(encrypted_verifier_ofs, kVerifierSize),
                       body.subspan(hash_ofs, SHA1_DIGEST_SIZE),
                       [](std::span<const uint8_t> v) { return Sha1({v}); })) {
    return std::nullopt;
  }
  return key;
}

// The transform of each record body after FILEPASS, by stream offset; none
// when the password does not open the file.
using BodyTransform = std::function<void(int64_t offset, uint8_t* data, size_t count, size_t record_size)>;

std::optional<BodyTransform> XorTransform(std::string_view password, uint16_t key, uint16_t verifier) {
  const auto xor_array = XorArrayFor(password, key, verifier);
  if (!xor_array) return std::nullopt;
  return BodyTransform([array = *xor_array](int64_t offset, uint8_t* data, size_t count, size_t record_size) {
    XorDecrypt(array, offset, record_size, data, count);
  });
}

// Picks the scheme and tests the password. An empty result means that this password does not match
// and another may be tried; an exception means that the body is malformed or the scheme
// unsupported, whatever the password.
std::optional<BodyTransform> TransformFor(std::span<const uint8_t> body, std::string_view password, bool biff5) {
  // Excel 5.0/95 knows XOR obfuscation only, and its FILEPASS has no type.
  if (biff5) {
    if (body.size() != kBiff5FilePassSize) throw XlsError(std::string(messages::kPasswordProtected));
    return XorTransform(password, GetU16(body.data()), GetU16(body.data() + 2));
  }
  if (body.size() < 2) ThrowFileInvalid();
  const uint16_t type = GetU16(body.data() + kEncryptionTypeOfs);
  if (type == kEncryptionXor) {
    if (body.size() < kXorVerifierOfs + 2) ThrowFileInvalid();
    return XorTransform(password, GetU16(body.data() + kXorKeyOfs), GetU16(body.data() + kXorVerifierOfs));
  }
  if (type != kEncryptionRc4 || body.size() < kRc4MinorOfs + 2) {
    throw XlsError(std::string(messages::kPasswordProtected));
  }
  const uint16_t major = GetU16(body.data() + kRc4MajorOfs);
  const uint16_t minor = GetU16(body.data() + kRc4MinorOfs);
  std::optional<BlockKey> key;
  if (major == 1 && minor == 1) {
    key = Rc4Key(body, password);
  } else if (major >= 2 && major <= 4 && minor == 2) {
    key = CryptoApiKey(body, password);
  } else {
    throw XlsError(std::string(messages::kPasswordProtected));  // an encryption this engine does not know
  }
  if (!key) return std::nullopt;
  // The cipher state changes with each call, and a std::function may be copied; through the shared
  // pointer all copies advance the same stream.
  auto stream = std::make_shared<Rc4Stream>(*key);
  return BodyTransform([stream](int64_t offset, uint8_t* data, size_t count, size_t) {
    stream->Crypt(offset, data, count);
  });
}

struct RecordAt {
  size_t pos = 0;
  uint16_t id = 0;
  size_t size = 0;  // body bytes present
};

// Gives nothing once fewer than 4 bytes remain, which ends a walk over the records. A declared
// size that runs past the stream is cut: 100 declared with 60 left gives 60.
std::optional<RecordAt> RecordAtPos(std::span<const uint8_t> stream, size_t pos) {
  if (pos + kRecordHeaderSize > stream.size()) return std::nullopt;
  const size_t declared = GetU16(stream.data() + pos + 2);
  return RecordAt{pos, GetU16(stream.data() + pos), std::min(declared, stream.size() - pos - kRecordHeaderSize)};
}

// FILEPASS is looked for only directly after the leading BOF; anywhere else it is ignored and the
// stream counts as unprotected.
std::optional<RecordAt> FilePassRecord(std::span<const uint8_t> stream) {
  const auto bof = RecordAtPos(stream, 0);
  if (!bof || bof->id != kIdBof) return std::nullopt;
  const auto next = RecordAtPos(stream, kRecordHeaderSize + bof->size);
  if (!next || next->id != kIdFilePass) return std::nullopt;
  return next;
}

void DecryptRecords(std::vector<uint8_t>& stream, size_t from, const BodyTransform& transform) {
  size_t pos = from;
  // Headers are read as they stand, since only bodies are encrypted. An empty record still moves
  // the position on by 4, so the walk ends.
  while (auto record = RecordAtPos(stream, pos)) {
    const size_t body = pos + kRecordHeaderSize;
    size_t skip = BodyStaysPlain(record->id) ? record->size : 0;
    // With a 20-byte body, bytes 0 to 3 stay as they are and the other 16 are decrypted from
    // stream offset body + 4.
    if (record->id == kIdBoundSheet) skip = std::min(record->size, kBoundSheetPlainBytes);
    if (skip < record->size) {
      // The full body size goes along with the shorter count because the XOR scheme takes both.
      transform(static_cast<int64_t>(body + skip), stream.data() + body + skip, record->size - skip, record->size);
    }
    pos = body + record->size;
  }
}

}  // namespace

bool HasFilePass(std::span<const uint8_t> stream) { return FilePassRecord(stream).has_value(); }

// Does nothing to a stream without FILEPASS. Password failures are thrown before the first byte is
// changed.
void DecryptWorkbookStream(std::vector<uint8_t>& stream, std::string_view password) {
  const auto file_pass = FilePassRecord(stream);
  if (!file_pass) return;
  const std::span<const uint8_t> body(stream.data() + file_pass->pos + kRecordHeaderSize, file_pass->size);
  // The version is the first word of the BOF body, at stream bytes 4 and 5, hence the minimum of
  // 6.
  const bool biff5 = stream.size() >= 6 && GetU16(stream.data() + kRecordHeaderSize) == kBiff5Version;
  // The default password goes first, so a file protected with it opens whatever the caller passed.
  // The caller's password is tried only after that, and an empty one is reported as protected, not
  // as wrong.
  std::optional<BodyTransform> transform = TransformFor(body, kDefaultPassword, biff5);
  if (!transform && !password.empty()) {
    transform = TransformFor(body, password, biff5);
    if (!transform) throw XlsError(std::string(messages::kWrongPassword));
  }
  if (!transform) throw XlsError(std::string(messages::kPasswordProtected));
  const size_t after = file_pass->pos + kRecordHeaderSize + file_pass->size;
  DecryptRecords(stream, after, *transform);
  // The cut must follow decryption, as it moves all later bytes down and would shift their key
  // positions: a 54-byte FILEPASS body moves them by 58.
  stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(file_pass->pos),
               stream.begin() + static_cast<std::ptrdiff_t>(after));
}

}  // namespace xls::biff
