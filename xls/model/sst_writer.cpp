/*
 * Packs encoded strings into one record buffer and passes it on each time it is full, starting a
 * CONTINUE record for the rest. The calls go Begin, WriteString for each string in final order,
 * then Finish, which closes the record still open. Characters may be split between records and
 * change width there, while string headers and 4-byte runs stay whole. used_ and record_start_
 * advance alike with or without an output, which keeps the counted size equal to the written one.
 */
#include "xls/model/sst_writer.h"

#include <algorithm>
#include <cstring>

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"

namespace xls::model {

namespace {
// A string never starts in the last 31 bytes of a record.
constexpr int kMinFreeForString = 32;
}  // namespace

bool StringLayout::wide() const { return (flags & biff::BiffString::kWide) != 0; }

size_t StringLayout::total() const {
  return header_size + chars_size() + 4 * size_t{runs} + (flags & biff::BiffString::kFarEast ? far_east_size : 0);
}

// The optional fields come in a fixed order, the run count before the far-east size, so the header
// takes 3, 5, 7 or 9 bytes. Nothing checks bounds: p must point at a complete string.
StringLayout ParseString(const uint8_t* p) {
  StringLayout layout;
  layout.length = GetU16(p);
  layout.flags = p[2];
  size_t pos = 3;
  if ((layout.flags & biff::BiffString::kRichText) != 0) {
    layout.runs = GetU16(p + pos);
    pos += 2;
  }
  if ((layout.flags & biff::BiffString::kFarEast) != 0) {
    layout.far_east_size = GetU32(p + pos);
    pos += 4;
  }
  layout.header_size = pos;
  return layout;
}

// Keeps the index to at most 128 buckets of at least 8 strings. 1000 strings give 8 per bucket and
// 125 buckets; 10000 give 79 and 127. count is computed from per_bucket, which must therefore stay
// declared first.
ExtSSTBuckets::ExtSSTBuckets(int32_t strings)
    : per_bucket(std::max(8, strings / 128 + 1)), count(strings == 0 ? 0 : (strings - 1) / per_bucket + 1) {}

SSTWriter::SSTWriter(ByteWriter* out) : out_(out) { record_start_ = out_ != nullptr ? out_->Position() : 0; }

void SSTWriter::Begin(uint32_t total, uint32_t unique) {
  PutU16(buffer_.data(), biff::kIdSst);
  PutU32(buffer_.data() + 4, total);
  PutU32(buffer_.data() + 8, unique);
  // 4 bytes of record header and 8 of counts; the length at offset 2 is filled in when the record
  // is closed.
  used_ = 12;
}

SSTStringPosition SSTWriter::WriteString(const uint8_t* s) {
  if (Free() < kMinFreeForString) Flush();
  // Taken after the possible flush, so it names the record that really holds the string. The first
  // string has offset 12.
  const SSTStringPosition position{static_cast<uint32_t>(record_start_ + used_), static_cast<uint16_t>(used_)};
  const StringLayout layout = ParseString(s);
  // The string header is never split.
  const int option_pos = used_ + 2;
  Put(s, layout.header_size);
  const uint8_t* chars = s + layout.header_size;
  PutChars(chars, layout.wide(), layout.length, option_pos);
  const uint8_t* tail = chars + layout.chars_size();
  PutInPieces(tail, 4 * size_t{layout.runs});
  if ((layout.flags & biff::BiffString::kFarEast) != 0) {
    PutInPieces(tail + 4 * size_t{layout.runs}, layout.far_east_size);
  }
  return position;
}

// The characters in segments, each as narrow as its characters allow.
void SSTWriter::PutChars(const uint8_t* chars, bool wide, int32_t length, int option_pos) {
  const int width = wide ? 2 : 1;
  int segment_option = option_pos;
  int32_t done = 0;
  int32_t remaining = length;
  while (remaining > 0) {
    // With 100 bytes free and 80 characters left of a 16-bit string, 80 would fit as bytes but
    // only 50 as words. If the first 60 have a zero high byte, those 60 go out narrow; if only 40
    // do, 50 go out wide.
    const int free = Free();
    const int32_t byte_fit = std::min(remaining, free);
    const int32_t word_fit = std::min(remaining, free / 2);
    int32_t plain_run = byte_fit;
    if (wide) {
      plain_run = 0;
      while (plain_run < byte_fit && chars[2 * (done + plain_run) + 1] == 0) ++plain_run;
    }
    if (plain_run >= word_fit) {
      if (!Counting()) {
        for (int32_t i = 0; i < plain_run; ++i) buffer_[used_ + i] = chars[width * (done + i)];
      }
      used_ += plain_run;
      // For the first segment this is the flags byte of the string header, so only the width bit
      // may change.
      buffer_[segment_option] &= static_cast<uint8_t>(~biff::BiffString::kWide);
      done += plain_run;
      remaining -= plain_run;
    } else {
      // Only a 16-bit string has a plain run shorter than the word fit.
      if (!Counting()) std::memcpy(buffer_.data() + used_, chars + 2 * done, 2 * static_cast<size_t>(word_fit));
      used_ += 2 * word_fit;
      buffer_[segment_option] |= biff::BiffString::kWide;
      done += word_fit;
      remaining -= word_fit;
    }
    // A string whose characters end exactly at the record's end gets no further option byte, as
    // one may only precede more characters.
    if (remaining > 0) {
      Flush();
      segment_option = used_;
      buffer_[used_++] = 0;
    }
  }
}

int64_t SSTWriter::Finish() {
  PutU16(buffer_.data() + 2, static_cast<uint16_t>(used_ - 4));
  if (out_ != nullptr) out_->WriteRaw(buffer_.data(), static_cast<size_t>(used_));
  written_ += used_;
  return written_;
}

// Does not check for room; callers make sure that the bytes fit.
void SSTWriter::Put(const uint8_t* bytes, size_t count) {
  if (!Counting()) std::memcpy(buffer_.data() + used_, bytes, count);
  used_ += static_cast<int>(count);
}

// Runs and far-east data: pieces of whole 4-byte groups, no option byte.
void SSTWriter::PutInPieces(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // Rounded down so that no run is split: with 10 bytes free, two runs (8 bytes) go in and the
    // rest follows in the next record.
    const size_t capacity = static_cast<size_t>(Free() / 4 * 4);
    if (capacity == 0) {
      Flush();
      continue;
    }
    const size_t now = std::min(count, capacity);
    Put(bytes, now);
    bytes += now;
    count -= now;
    if (count > 0) Flush();
  }
}

void SSTWriter::Flush() {
  PutU16(buffer_.data() + 2, static_cast<uint16_t>(used_ - 4));
  if (out_ != nullptr) out_->WriteRaw(buffer_.data(), static_cast<size_t>(used_));
  written_ += used_;
  // Moves on by the whole record, header included, so that record_start_ + used_ remains a stream
  // position.
  record_start_ += used_;
  PutU16(buffer_.data(), biff::kIdContinue);
  buffer_[4] = 0;
  buffer_[5] = 0;
  used_ = 4;
}

}  // namespace xls::model
