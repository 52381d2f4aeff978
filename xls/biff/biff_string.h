#pragma once
// The BIFF8 unicode string as stored in record bodies:
//   length        1 or 2 bytes (StrLenLength), when included
//   option flags  1 byte: 0x01 16-bit characters, 0x04 far-east data, 0x08 rich text
//   run count     u16, with 0x08
//   far-east size u32, with 0x04
//   characters    N bytes (8-bit: character codes 0-255) or 2N bytes (UTF-16LE)
//   runs          4 bytes each (u16 first character, u16 font index), with 0x08
//   far-east data opaque, with 0x04
// Sheet and font names use the 1-byte length; every other text the 2-byte one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/records.h"
#include "xls/common/byte_stream.h"
#include "xls/common/rich_string.h"

namespace xls::biff {

class BiffString {
 public:
  static constexpr uint8_t kWide = 0x01;
  static constexpr uint8_t kFarEast = 0x04;
  static constexpr uint8_t kRichText = 0x08;

  // Reads a string at `ofs` of `record`, following the CONTINUE chain;
  // `record` and `ofs` end up just past the string.
  BiffString(int str_len_length, const BaseRecord*& record, int32_t& ofs);
  // Builds a string from UTF-8 text: 16-bit when `force_wide` or when a
  // character is above 255, else 8-bit. A 1-byte length with 256 or more
  // characters fails with "Invalid String record".
  BiffString(int str_len_length, std::string_view utf8, bool force_wide = false);
  BiffString(int str_len_length, std::u16string_view text, bool force_wide = false);

  int StrLenLength() const { return str_len_length_; }
  uint16_t StrLen() const { return str_len_; }
  uint8_t OptionFlags() const { return option_flags_; }
  int GetCharSize() const { return (option_flags_ & kWide) != 0 ? 2 : 1; }
  bool HasRichText() const { return (option_flags_ & kRichText) != 0; }
  bool HasFarInfo() const { return (option_flags_ & kFarEast) != 0; }
  uint16_t NumberRichTextFormats() const { return number_rich_text_formats_; }
  uint32_t FarEastDataSize() const { return far_east_data_size_; }
  const std::vector<uint8_t>& FarEastData() const { return far_east_data_; }

  // The text as UTF-8.
  std::string GetValue() const;
  // The text as UTF-16 code units (8-bit characters widened to the same code).
  std::u16string GetWideValue() const;
  RTFRunList RTFRuns() const;

  // Encoded size in bytes, length field included.
  int64_t TotalSize() const;
  // Writes the encoded string; without the length field when `include_len`
  // is false. A length width other than 1 or 2 fails with "StrLenLength should be 1 or 2".
  void SaveToStream(ByteWriter& data_stream, bool include_len = true) const;
  // Writes the encoded string into `buffer` at `pos` (the buffer must hold it).
  void CopyToPtr(std::span<uint8_t> buffer, size_t pos, bool include_len = true) const;
  // The encoded bytes.
  std::vector<uint8_t> Encode(bool include_len = true) const;

 private:
  void Build(int str_len_length, std::u16string_view text, bool force_wide);

  int str_len_length_ = 2;
  uint16_t str_len_ = 0;
  uint8_t option_flags_ = 0;
  std::u16string wide_data_;  // 16-bit characters
  std::string short_data_;    // 8-bit characters, one byte each
  uint16_t number_rich_text_formats_ = 0;
  std::vector<uint8_t> rich_text_formats_;
  uint32_t far_east_data_size_ = 0;
  std::vector<uint8_t> far_east_data_;
};

}  // namespace xls::biff
