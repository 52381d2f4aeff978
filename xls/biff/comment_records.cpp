/*
 * Builds and reads the byte layouts behind a cell comment. The NOTE and OBJ records carry the same
 * object id, which NoteObjectId and ObjectId read back so that the two can be matched. The text
 * travels as UTF-16 units in CONTINUE records chained behind the TXO, and TxoText walks that chain
 * again. The shapes functions write nested drawing data whose container lengths are computed
 * before the content exists, so each size constant must agree with the bytes appended later.
 */
#include "xls/biff/comment_records.h"

#include <algorithm>

#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

constexpr uint16_t kFtCmo = 0x0015;
constexpr uint16_t kFtNts = 0x000D;
constexpr uint16_t kObjTypeNote = 0x0019;
// Locked, printable, automatic fill and line.
constexpr uint16_t kNoteObjFlags = 0x4011;
// Characters of a text CONTINUE record: a flags byte, then 16-bit units.
constexpr size_t kUnitsPerContinue = (8224 - 1) / 2;

// Low byte first: 0x0212 is appended as 12 02.
void PutU16To(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32To(std::vector<uint8_t>& out, uint32_t v) {
  PutU16To(out, static_cast<uint16_t>(v));
  PutU16To(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::unique_ptr<NoteRecord> MakeNoteRecord(uint16_t row, uint16_t col, uint16_t object_id) {
  std::vector<uint8_t> body;
  PutU16To(body, row);
  PutU16To(body, col);
  PutU16To(body, 0);  // hidden until the cell is pointed at
  PutU16To(body, object_id);
  PutU16To(body, 0);  // author: no characters
  // These two zero bytes bring the body to 12 bytes.
  body.push_back(0);
  body.push_back(0);
  return std::make_unique<NoteRecord>(kIdNote, body);
}

// Offset 6 follows the row, column and flags words that MakeNoteRecord writes.
uint16_t NoteObjectId(const NoteRecord& note) { return GetU16(note.Body(), 6); }

std::unique_ptr<ObjRecord> MakeNoteObjRecord(uint16_t object_id) {
  std::vector<uint8_t> body;
  PutU16To(body, kFtCmo);
  // Counts the bytes after this 4-byte sub-record header: type, id and flags (6) plus the 12 zeros
  // below. The second sub-record is counted the same way, 22 bytes, and the whole body comes to
  // 52.
  PutU16To(body, 18);
  PutU16To(body, kObjTypeNote);
  PutU16To(body, object_id);
  PutU16To(body, kNoteObjFlags);
  body.resize(body.size() + 12, 0);
  PutU16To(body, kFtNts);
  PutU16To(body, 22);
  body.resize(body.size() + 22, 0);  // no GUID, not shared
  PutU16To(body, 0);                 // end
  PutU16To(body, 0);
  return std::make_unique<ObjRecord>(kIdObj, body);
}

std::optional<uint16_t> ObjectId(const BaseRecord& obj) {
  // The id occupies bytes 6 and 7, so 8 bytes are needed, and it is at that place only when the
  // first sub-record is kFtCmo.
  if (obj.DataSize() < 8 || GetU16(obj.Body(), 0) != kFtCmo) return std::nullopt;
  return GetU16(obj.Body(), 6);
}

std::unique_ptr<TXORecord> MakeTxoRecord(const std::string& text) {
  const std::u16string units = Utf8ToUtf16(text);
  // The limit counts UTF-16 units, so a character outside the basic plane counts as two. It also
  // keeps the length within the 16-bit field below.
  if (units.size() > static_cast<size_t>(kMaxCommentLength)) throw XlsError(std::string(messages::kCommentTooLong));
  std::vector<uint8_t> body;
  PutU16To(body, 0x0212);  // left, top, text locked
  PutU16To(body, 0);       // no rotation
  // Pads with zeros so that the text length lands at offset 10, where TxoText reads it.
  body.resize(10, 0);
  PutU16To(body, static_cast<uint16_t>(units.size()));
  // A size in bytes, not a number of runs: it must equal the size of the `runs` vector below.
  // Empty text has neither text nor run records.
  PutU16To(body, units.empty() ? 0 : 16);  // two font runs
  body.resize(18, 0);
  auto txo = std::make_unique<TXORecord>(kIdTxo, body);
  if (units.empty()) return txo;
  // Each new record is attached to the one before it, not to the TXO, which builds a chain in text
  // order. With 4111 units per record, 5000 units become records of 4111 and 889.
  BaseRecord* last = txo.get();
  for (size_t start = 0; start < units.size(); start += kUnitsPerContinue) {
    std::vector<uint8_t> chunk{1};
    const size_t end = std::min(units.size(), start + kUnitsPerContinue);
    for (size_t i = start; i < end; ++i) PutU16To(chunk, units[i]);
    auto next = std::make_unique<ContinueRecord>(chunk);
    BaseRecord* added = next.get();
    last->AddContinue(std::move(next));
    last = added;
  }
  // Two runs of 8 bytes: the first, all zero, starts at character 0, and the second starts at the
  // text length and so closes the list.
  std::vector<uint8_t> runs(16, 0);
  PutU16(&runs[8], static_cast<uint16_t>(units.size()));
  last->AddContinue(std::make_unique<ContinueRecord>(runs));
  return txo;
}

std::string TxoText(const BaseRecord& txo) {
  const size_t length = GetU16(txo.Body(), 10);
  std::u16string units;
  // Stopping at `length` keeps the CONTINUE with the font runs, which follows the text, from being
  // read as characters.
  for (const BaseRecord* part = txo.Continue(); part != nullptr && units.size() < length; part = part->Continue()) {
    const std::span<const uint8_t> bytes = part->Body();
    if (bytes.empty()) continue;
    // Every CONTINUE starts with its own flags byte, so one text may change between 8-bit and
    // 16-bit characters from record to record.
    const bool wide = (bytes[0] & 0x01) != 0;
    // For wide text both bytes of a unit must lie inside this record; an odd byte at the end is
    // dropped.
    for (size_t pos = 1; units.size() < length && pos + (wide ? 1 : 0) < bytes.size(); pos += wide ? 2 : 1) {
      units.push_back(wide ? GetU16(bytes.data() + pos) : bytes[pos]);
    }
  }
  // The chain ended before the promised number of characters was found.
  if (units.size() < length) ThrowFileInvalid();
  return Utf16ToUtf8(units);
}

namespace shapes {

void PutHeader(std::vector<uint8_t>& out, uint16_t ver_inst, uint16_t type, uint32_t length) {
  PutU16To(out, ver_inst);
  PutU16To(out, type);
  PutU32To(out, length);
}

namespace {
constexpr uint16_t kContainer = 0x000F;
constexpr uint32_t kGroupShapeSize = 8 + 16 + 8 + 8 + 8;  // container, FSPGR, FSP
}  // namespace

std::vector<uint8_t> SheetDrawingStart(uint32_t drawing_id, uint32_t group_shape_id, uint32_t shape_count, uint32_t last_shape_id,
                                       uint32_t shapes_size) {
  std::vector<uint8_t> out;
  // Example with one comment: shapes_size is 110 (NoteShapeSize), group_size is 48 + 110 = 158,
  // and the outer length is 16 (FDG with header) + 8 (group container header) + 158 = 182.
  const uint32_t group_size = kGroupShapeSize + shapes_size;
  PutHeader(out, kContainer, 0xF002, 16 + 8 + group_size);
  // The instance sits in the upper 12 bits of the word, above the 4-bit version, hence the shift
  // of the drawing id.
  PutHeader(out, static_cast<uint16_t>(drawing_id << 4), 0xF008, 8);
  PutU32To(out, shape_count);
  PutU32To(out, last_shape_id);
  PutHeader(out, kContainer, 0xF003, group_size);
  // A container's length leaves out its own 8-byte header.
  PutHeader(out, kContainer, 0xF004, kGroupShapeSize - 8);
  PutHeader(out, 0x0001, 0xF009, 16);
  out.resize(out.size() + 16, 0);
  PutHeader(out, 0x0002, 0xF00A, 8);
  PutU32To(out, group_shape_id);
  PutU32To(out, 0x0005);            // group, patriarch
  return out;
}

std::vector<uint8_t> NoteShape(uint32_t shape_id, uint16_t row, uint16_t col) {
  struct Property {
    uint16_t id;
    uint32_t value;
  };
  static constexpr Property kProperties[] = {
      {0x0080, 0},           // text id
      {0x00BF, 0x00080008},  // fit text to shape
      {0x0181, 0x08000050},  // fill: tooltip background
      {0x0183, 0x08000050},
      {0x01BF, 0x00100010},  // no fill hit test
      {0x03BF, 0x00020002},  // hidden until pointed at
  };
  // Six bytes per property, a 16-bit id and a 32-bit value, which is how the loop below writes
  // them; sizeof(Property) would also count padding.
  constexpr uint32_t kOptSize = sizeof(kProperties) / sizeof(kProperties[0]) * 6;
  std::vector<uint8_t> out;
  // This length includes the 8 bytes of ClientTextBox, which are not in the returned vector: 102
  // bytes are returned, and 110 - 8 = 102 are announced after the header.
  PutHeader(out, kContainer, 0xF004, NoteShapeSize() - 8);
  PutHeader(out, (202 << 4) | 0x2, 0xF00A, 8);  // a text box
  PutU32To(out, shape_id);
  PutU32To(out, 0x0A00);  // has an anchor and a shape type
  PutHeader(out, static_cast<uint16_t>((std::size(kProperties) << 4) | 0x3), 0xF00B, kOptSize);
  for (const Property& p : kProperties) {
    PutU16To(out, p.id);
    PutU32To(out, p.value);
  }
  // The box: right of the cell, a row above it, three columns by four rows.
  PutHeader(out, 0x0000, 0xF010, 18);
  // The box is clamped to the sheet. For row 5, column 2 it runs from column 3, row 4 to column 5,
  // row 8; in row 0 it starts at row 0, and in column 255 both sides stay at 255.
  const uint16_t top = row > 0 ? static_cast<uint16_t>(row - 1) : 0;
  const uint16_t left = static_cast<uint16_t>(std::min<int>(col + 1, 255));
  PutU16To(out, 0x0003);
  PutU16To(out, left);
  PutU16To(out, 0x00F0);
  PutU16To(out, top);
  PutU16To(out, 0x001E);
  PutU16To(out, static_cast<uint16_t>(std::min<int>(left + 2, 255)));
  PutU16To(out, 0x0100);
  PutU16To(out, static_cast<uint16_t>(std::min<int>(top + 4, 65535)));
  PutU16To(out, 0x0078);
  PutHeader(out, 0x0000, 0xF011, 0);
  return out;
}

// Must be kept equal to what NoteShape and ClientTextBox write together: container header, shape,
// properties, anchor, client data, text box.
uint32_t NoteShapeSize() { return 8 + 16 + (8 + 36) + (8 + 18) + 8 + 8; }

std::vector<uint8_t> ClientTextBox() {
  std::vector<uint8_t> out;
  PutHeader(out, 0x0000, 0xF00D, 0);
  return out;
}

std::vector<uint8_t> DrawingGroupData(uint32_t max_shape_id, uint32_t saved_shapes,
                                      const std::vector<Cluster>& clusters) {
  // 16 fixed bytes and 8 per cluster. Two clusters give 32, and the container length becomes 8 +
  // 32 + 26 + 24 = 90.
  const uint32_t fdgg_size = 16 + 8 * static_cast<uint32_t>(clusters.size());
  constexpr uint32_t kOptSize = 8 + 18;
  constexpr uint32_t kMenuColorsSize = 8 + 16;
  std::vector<uint8_t> out;
  PutHeader(out, kContainer, 0xF000, 8 + fdgg_size + kOptSize + kMenuColorsSize);
  PutHeader(out, 0x0000, 0xF006, fdgg_size);
  PutU32To(out, max_shape_id);
  // This count is one higher than the number of cluster entries that follow.
  PutU32To(out, static_cast<uint32_t>(clusters.size()) + 1);
  PutU32To(out, saved_shapes);
  // The number of drawings, equal to the number of clusters because each drawing has one.
  PutU32To(out, static_cast<uint32_t>(clusters.size()));
  for (const Cluster& c : clusters) {
    PutU32To(out, c.drawing_id);
    PutU32To(out, c.next_shape);
  }
  // Default shape properties and the colours of the drawing menus.
  PutHeader(out, (3 << 4) | 0x3, 0xF00B, 18);
  for (const auto& [id, value] : {std::pair<uint16_t, uint32_t>{0x00BF, 0x00080008}, {0x0181, 0x08000041},
                                  {0x01C0, 0x08000040}}) {
    PutU16To(out, id);
    PutU32To(out, value);
  }
  PutHeader(out, (4 << 4) | 0x0, 0xF11E, 16);
  for (const uint32_t colour : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) PutU32To(out, colour);
  return out;
}

}  // namespace shapes

}  // namespace xls::biff
