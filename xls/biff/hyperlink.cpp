/*
 * Translates between the bytes of a link record and a HyperLink value. Reading runs a Cursor once
 * over the body, with the flags deciding which optional parts it takes, then a second Cursor over
 * the attached tip. Building checks the value, derives the flags, appends the parts through a
 * Writer in the order the reader expects, and attaches a tip record when there is a hint. The part
 * order and the flags must change together in both directions.
 */
#include "xls/biff/hyperlink.h"

#include <algorithm>
#include <array>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/screen_tip_record.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

using Guid = std::array<uint8_t, 16>;
constexpr Guid kStdLinkGuid = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr Guid kUrlMonikerGuid = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr Guid kFileMonikerGuid = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr uint32_t kHasMoniker = 0x0001;
constexpr uint32_t kIsAbsolute = 0x0002;
constexpr uint32_t kSiteGaveDisplayName = 0x0004;
constexpr uint32_t kHasLocation = 0x0008;
constexpr uint32_t kHasDisplayName = 0x0010;
constexpr uint32_t kHasGuid = 0x0020;
constexpr uint32_t kHasCreationTime = 0x0040;
constexpr uint32_t kHasFrameName = 0x0080;
constexpr uint32_t kMonikerSavedAsString = 0x0100;

constexpr size_t kRangeSize = 8;
constexpr size_t kMaxBody = 8224;
// A text of a link: far more than any reader accepts, well under a record.
constexpr uint32_t kMaxTextUnits = 4000;

// Reads the body front to back; every read is checked.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint16_t U16() { return GetU16(Take(2)); }
  uint32_t U32() { return GetU32(Take(4)); }
  const uint8_t* Take(size_t size) {
    CheckRange(bytes_.size(), pos_, size);
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += size;
    return p;
  }
  Guid ReadGuid() {
    Guid guid;
    std::copy_n(Take(16), 16, guid.begin());
    return guid;
  }
  // UTF-16 units up to the first zero.
  std::string Utf16(size_t units) {
    // Rejecting large counts here keeps units * 2 small and bounds the text before anything is
    // read.
    if (units > kMaxTextUnits) ThrowFileInvalid();
    // The counted units are consumed in full even when a zero ends the text early, so the next
    // read starts at the following field. With 6 units holding "ab", a zero and padding, the
    // result is "ab" and the cursor moves 12 bytes.
    const uint8_t* p = Take(units * 2);
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
      const char16_t unit = GetU16(p + 2 * i);
      if (unit == 0) break;
      text.push_back(unit);
    }
    return Utf16ToUtf8(text);
  }
  // A counted text: u32 units (ending zero included), then the units.
  std::string CountedText() { return Utf16(U32()); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class Writer {
 public:
  void U16(uint16_t v) { bytes_.push_back(static_cast<uint8_t>(v)), bytes_.push_back(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Bytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Units(const std::u16string& text, bool ending_zero) {
    for (const char16_t unit : text) U16(unit);
    if (ending_zero) U16(0);
  }
  // The count includes the ending zero: "abc" is written as 4 followed by four units, 12 bytes in
  // all.
  void CountedText(const std::string& utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    U32(static_cast<uint32_t>(text.size() + 1));
    Units(text, true);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Expects the moniker id to be consumed already. The wide path replaces the 8-bit one when
// present. Steps to parent folders are stored as a number and put back as text, so 2 and "a.xls"
// give "..\..\a.xls".
std::string ReadFileMoniker(Cursor& in) {
  const uint16_t up_levels = in.U16();
  const uint32_t ansi_length = in.U32();
  if (ansi_length > kMaxTextUnits) ThrowFileInvalid();
  const uint8_t* ansi = in.Take(ansi_length);
  std::string path;
  for (uint32_t i = 0; i < ansi_length && ansi[i] != 0; ++i) path.push_back(static_cast<char>(ansi[i]));
  in.Take(2 + 2 + 20);  // end server, version, reserved
  const uint32_t unicode_size = in.U32();
  if (unicode_size > 0) {
    const uint32_t unicode_bytes = in.U32();
    in.U16();  // key value
    path = in.Utf16(unicode_bytes / 2);
  } else {
    // The 8-bit path is in the system code page; keep only what is plain ASCII.
    for (char& c : path) {
      if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    }
  }
  std::string prefix;
  // The cap bounds the result for a damaged count: 65535 would add 196605 characters, 255 adds
  // 765.
  for (int i = 0; i < std::min<int>(up_levels, 255); ++i) prefix += "..\\";
  return prefix + path;
}

// Writes the id too, which ReadFileMoniker leaves to its caller. Leading parent steps move from
// the path into the count before either path form is written, so both forms hold only the rest.
void WriteFileMoniker(Writer& out, const std::string& target) {
  std::string path = target;
  uint16_t up_levels = 0;
  while (path.rfind("..\\", 0) == 0) {
    path.erase(0, 3);
    ++up_levels;
  }
  out.Bytes(kFileMonikerGuid);
  out.U16(up_levels);
  std::string ansi = path;
  bool ascii = true;
  for (char& c : ansi) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      c = '?';
      ascii = false;
    }
  }
  out.U32(static_cast<uint32_t>(ansi.size() + 1));
  out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size()));
  out.bytes().push_back(0);
  out.U16(0xFFFF);
  out.U16(0xDEAD);
  for (int i = 0; i < 20; ++i) out.bytes().push_back(0);
  // A pure ASCII path is complete in its 8-bit form, and the zero size tells the reader to use
  // that one.
  if (ascii) {
    out.U32(0);
    return;
  }
  const std::u16string wide = Utf8ToUtf16(path);
  // The outer size covers the u32 byte count and the u16 key as well as the text: three units give
  // 12 here, then 6 for the text alone. No ending zero is written.
  out.U32(static_cast<uint32_t>(wide.size() * 2 + 6));
  out.U32(static_cast<uint32_t>(wide.size() * 2));
  out.U16(3);
  out.Units(wide, false);
}

// Looks for a colon in second place, a double backslash or a leading slash; a single leading
// backslash counts as relative. The result only decides kIsAbsolute and doesn't change the written
// path.
bool IsAbsolutePath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0 || path.rfind("/", 0) == 0;
}

}  // namespace

CellRange HyperLinkRange(const HLinkRecord& record) {
  Cursor in(record.Body());
  CellRange range;
  range.top = in.U16();
  range.bottom = in.U16();
  range.left = in.U16();
  range.right = in.U16();
  return range;
}

HyperLink ReadHyperLink(const HLinkRecord& record) {
  Cursor in(record.Body());
  in.Take(kRangeSize);
  if (in.ReadGuid() != kStdLinkGuid) ThrowFileInvalid();
  in.U32();  // version
  const uint32_t flags = in.U32();
  HyperLink link;
  link.kind = HyperLinkKind::kLocal;
  if ((flags & kHasDisplayName) != 0) link.description = in.CountedText();
  // The frame name is dropped, but it has to be read to reach the target behind it.
  if ((flags & kHasFrameName) != 0) in.CountedText();
  if ((flags & kHasMoniker) != 0) {
    if ((flags & kMonikerSavedAsString) != 0) {
      link.kind = HyperLinkKind::kUnc;
      link.target = in.CountedText();
    } else {
      const Guid moniker = in.ReadGuid();
      if (moniker == kUrlMonikerGuid) {
        link.kind = HyperLinkKind::kUrl;
        const uint32_t size = in.U32();
        link.target = in.Utf16(size / 2);
      } else if (moniker == kFileMonikerGuid) {
        link.kind = HyperLinkKind::kFile;
        link.target = ReadFileMoniker(in);
      } else {
        ThrowFileInvalid();
      }
    }
  }
  if ((flags & kHasLocation) != 0) link.text_mark = in.CountedText();
  // A tip has no character count: its text is what remains after the 10 bytes of record id and
  // cell block. A body of 30 bytes gives 10 units.
  if (const BaseRecord* tip = record.ScreenTip(); tip != nullptr && tip->DataSize() > 10) {
    Cursor tip_in(tip->Body());
    tip_in.Take(10);
    link.hint = tip_in.Utf16((tip->DataSize() - 10) / 2);
  }
  return link;
}

std::unique_ptr<HLinkRecord> MakeHyperLinkRecord(const HyperLink& link, const CellRange& range) {
  const bool needs_target = link.kind != HyperLinkKind::kLocal;
  if ((needs_target && link.target.empty()) || (!needs_target && link.text_mark.empty())) {
    throw XlsError(std::string(messages::kHyperLinkNoTarget));
  }
  for (const std::string* text : {&link.description, &link.target, &link.text_mark, &link.hint}) {
    if (Utf8ToUtf16(*text).size() > kMaxTextUnits) throw XlsError(std::string(messages::kHyperLinkTooLong));
  }
  uint32_t flags = 0;
  // A described URL without a text mark ends up with 0x17: 0x10 and 0x04 from here, 0x01 and 0x02
  // from its kind.
  if (!link.description.empty()) flags |= kHasDisplayName | kSiteGaveDisplayName;
  if (!link.text_mark.empty()) flags |= kHasLocation;
  switch (link.kind) {
    case HyperLinkKind::kUrl:
      flags |= kHasMoniker | kIsAbsolute;
      break;
    case HyperLinkKind::kFile:
      flags |= kHasMoniker | (IsAbsolutePath(link.target) ? kIsAbsolute : 0);
      break;
    case HyperLinkKind::kUnc:
      flags |= kHasMoniker | kIsAbsolute | kMonikerSavedAsString;
      break;
    case HyperLinkKind::kLocal:
      break;
  }
  Writer out;
  out.U16(static_cast<uint16_t>(range.top));
  out.U16(static_cast<uint16_t>(range.bottom));
  out.U16(static_cast<uint16_t>(range.left));
  out.U16(static_cast<uint16_t>(range.right));
  out.Bytes(kStdLinkGuid);
  out.U32(2);
  out.U32(flags);
  if (!link.description.empty()) out.CountedText(link.description);
  // These branches must match the flags set above, since the reader relies on the flags to know
  // whether a target follows.
  switch (link.kind) {
    case HyperLinkKind::kUrl: {
      out.Bytes(kUrlMonikerGuid);
      const std::u16string url = Utf8ToUtf16(link.target);
      out.U32(static_cast<uint32_t>((url.size() + 1) * 2));
      out.Units(url, true);
      break;
    }
    case HyperLinkKind::kFile:
      WriteFileMoniker(out, link.target);
      break;
    case HyperLinkKind::kUnc:
      out.CountedText(link.target);
      break;
    case HyperLinkKind::kLocal:
      break;
  }
  if (!link.text_mark.empty()) out.CountedText(link.text_mark);
  // Texts that pass one by one can still be too long together: a description and a text mark of
  // 2500 units each take over 10000 bytes.
  if (out.bytes().size() > kMaxBody) throw XlsError(std::string(messages::kHyperLinkTooLong));
  auto record = std::make_unique<HLinkRecord>(kIdHLink, out.bytes());
  if (!link.hint.empty()) {
    Writer tip;
    tip.U16(kIdHLinkTooltip);
    tip.U16(static_cast<uint16_t>(range.top));
    tip.U16(static_cast<uint16_t>(range.bottom));
    tip.U16(static_cast<uint16_t>(range.left));
    tip.U16(static_cast<uint16_t>(range.right));
    tip.Units(Utf8ToUtf16(link.hint), true);
    record->AttachFollower(std::make_unique<ScreenTipRecord>(kIdHLinkTooltip, tip.bytes()));
  }
  return record;
}

}  // namespace xls::biff
