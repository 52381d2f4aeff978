/*
 * Reads, builds and encodes BIFF8 strings. The kWide flag decides whether the text lives in
 * wide_data_ or short_data_, and the other buffer stays empty; sizes, conversion and encoding all
 * go by that flag. Reading takes the parts strictly in stored order, because each read moves
 * record and ofs on to the next part. Strings built from text go through Build and carry neither
 * runs nor far-east data. SaveToStream and CopyToPtr both write what Encode produces.
 */
#include "xls/biff/biff_string.h"

#include <algorithm>
#include <string>

#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

// The width is used as a byte count for reading into a small header buffer, so it is checked
// before the first read.
void CheckLenLength(int str_len_length) {
  if (str_len_length != 1 && str_len_length != 2) throw XlsError(std::string(messages::kStrLenLength));
}

// Reads `count` bytes across the chain in pieces, so that a hostile size field
// cannot make us allocate more than the record chain actually holds.
std::vector<uint8_t> ReadBytes(const BaseRecord*& record, int32_t& ofs, uint64_t count) {
  constexpr uint64_t kPiece = 65536;
  std::vector<uint8_t> bytes;
  while (count > 0) {
    // Each piece is filled before the buffer grows again: 150000 bytes are read as 65536, 65536
    // and 18928. The cap also keeps the count within int32_t.
    const auto now = static_cast<int32_t>(std::min(count, kPiece));
    const size_t old_size = bytes.size();
    bytes.resize(old_size + static_cast<size_t>(now));
    ReadRecordMem(record, ofs, now, bytes.data() + old_size);
    count -= static_cast<uint64_t>(now);
  }
  return bytes;
}

}  // namespace

BiffString::BiffString(int str_len_length, const BaseRecord*& record, int32_t& ofs) {
  CheckLenLength(str_len_length);
  str_len_length_ = str_len_length;
  uint8_t header[4] = {0, 0, 0, 0};
  ReadRecordMem(record, ofs, str_len_length, header);
  // The two-byte form is little-endian: 2C 01 means 300 characters. It counts characters, not
  // bytes.
  str_len_ = str_len_length == 1 ? header[0] : GetU16(header);
  ReadRecordMem(record, ofs, 1, &option_flags_);
  if (HasRichText()) {
    ReadRecordMem(record, ofs, 2, header);
    number_rich_text_formats_ = GetU16(header);
  }
  if (HasFarInfo()) {
    ReadRecordMem(record, ofs, 4, header);
    far_east_data_size_ = GetU32(header);
  }
  bool wide = (option_flags_ & kWide) != 0;
  ReadRecordStr(record, ofs, str_len_, wide, short_data_, wide_data_);
  // Flag and buffers are brought in line with `wide` as it stands after the read, so the text sits
  // in one buffer only.
  if (wide) {
    option_flags_ |= kWide;
    short_data_.clear();
  } else {
    wide_data_.clear();
  }
  // Runs are stored before the far-east data, so these two reads cannot change places. A count of
  // zero reads nothing.
  rich_text_formats_ = ReadBytes(record, ofs, 4ull * number_rich_text_formats_);
  far_east_data_ = ReadBytes(record, ofs, far_east_data_size_);
}

BiffString::BiffString(int str_len_length, std::string_view utf8, bool force_wide) {
  Build(str_len_length, Utf8ToUtf16(utf8), force_wide);
}

BiffString::BiffString(int str_len_length, std::u16string_view text, bool force_wide) {
  Build(str_len_length, text, force_wide);
}

void BiffString::Build(int str_len_length, std::u16string_view text, bool force_wide) {
  CheckLenLength(str_len_length);
  // The length field cannot hold more: refuse rather than cut the text.
  const size_t max_len = str_len_length == 1 ? 255 : 65535;
  // The limit counts UTF-16 code units, so a character stored as a surrogate pair takes two
  // places. Passing it makes the cast to uint16_t below lossless.
  if (text.size() > max_len) throw XlsError(std::string(messages::kInvalidStringRecord));
  str_len_length_ = str_len_length;
  str_len_ = static_cast<uint16_t>(text.size());
  // One character above 0xFF widens the whole string: "é" (0xE9) fits in a byte, "€" (0x20AC) does
  // not. Empty text stays 8-bit unless forced.
  const bool wide = force_wide || std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  option_flags_ = wide ? kWide : 0;
  if (wide) {
    wide_data_.assign(text);
  } else {
    short_data_.reserve(text.size());
    for (char16_t c : text) short_data_.push_back(static_cast<char>(static_cast<uint8_t>(c)));
  }
}

std::u16string BiffString::GetWideValue() const {
  if ((option_flags_ & kWide) != 0) return wide_data_;
  std::u16string text;
  text.reserve(short_data_.size());
  // The loop variable is unsigned because plain char may be signed: 0xE9 would then widen to
  // 0xFFE9 instead of 0x00E9.
  for (unsigned char c : short_data_) text.push_back(static_cast<char16_t>(c));
  return text;
}

std::string BiffString::GetValue() const { return Utf16ToUtf8(GetWideValue()); }

RTFRunList BiffString::RTFRuns() const {
  RTFRunList runs;
  // The bytes 05 00 02 00 give a run from character 5 with font 2. The bound keeps both reads
  // inside the buffer.
  for (size_t i = 0; i + 4 <= rich_text_formats_.size(); i += 4) {
    runs.push_back({GetU16(rich_text_formats_.data() + i), GetU16(rich_text_formats_.data() + i + 2)});
  }
  return runs;
}

// "AB" with a 1-byte length takes 1 + 1 + 2 = 4 bytes, or 6 when wide; two runs would add 2 + 8.
// The length field is counted even if Encode is later told to leave it out.
int64_t BiffString::TotalSize() const {
  int64_t size = str_len_length_ + 1 + int64_t{str_len_} * GetCharSize();
  if (HasRichText()) size += 2 + 4 * int64_t{number_rich_text_formats_};
  if (HasFarInfo()) size += 4 + int64_t{far_east_data_size_};
  return size;
}

std::vector<uint8_t> BiffString::Encode(bool include_len) const {
  CheckLenLength(str_len_length_);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(TotalSize()));
  auto put16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  if (include_len) {
    if (str_len_length_ == 1) {
      out.push_back(static_cast<uint8_t>(str_len_));
    } else {
      put16(str_len_);
    }
  }
  out.push_back(option_flags_);
  if (HasRichText()) put16(number_rich_text_formats_);
  if (HasFarInfo()) {
    // Low half first, so the four bytes come out little-endian: 0x00012345 is written as 45 23 01
    // 00.
    put16(static_cast<uint16_t>(far_east_data_size_));
    put16(static_cast<uint16_t>(far_east_data_size_ >> 16));
  }
  if ((option_flags_ & kWide) != 0) {
    for (char16_t c : wide_data_) put16(static_cast<uint16_t>(c));
  } else {
    out.insert(out.end(), short_data_.begin(), short_data_.end());
  }
  if (HasRichText()) out.insert(out.end(), rich_text_formats_.begin(), rich_text_formats_.end());
  if (HasFarInfo()) out.insert(out.end(), far_east_data_.begin(), far_east_data_.end());
  return out;
}

void BiffString::SaveToStream(ByteWriter& data_stream, bool include_len) const {
  const std::vector<uint8_t> bytes = Encode(include_len);
  data_stream.WriteRaw(bytes.data(), bytes.size());
}

void BiffString::CopyToPtr(std::span<uint8_t> buffer, size_t pos, bool include_len) const {
  const std::vector<uint8_t> bytes = Encode(include_len);
  // Testing pos first keeps the subtraction from wrapping below zero, where adding pos and the
  // size could overflow.
  XlsAssert(pos <= buffer.size() && bytes.size() <= buffer.size() - pos, "String does not fit its buffer");
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace xls::biff
