// Cell comments of a worksheet: NOTE records tied to their drawing objects.
#include <algorithm>
#include <optional>
#include <vector>

#include "xls/biff/comment_records.h"
#include "xls/biff/drawing_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

[[noreturn]] void Unsupported() { throw XlsError(std::string(messages::kDrawingNotSupported)); }

// Position of the TXO of object `object_id` in the drawing list, or -1.
int FindTxo(const biff::BaseRecordList& drawing, uint16_t object_id) {
  // Empty until the first OBJ, and an empty optional equals no number, so a TXO that stands before
  // any OBJ never matches.
  std::optional<uint16_t> current;
  for (int i = 0; i < drawing.Count(); ++i) {
    const biff::BaseRecord* record = drawing[i];
    if (record == nullptr) continue;
    if (record->Id() == biff::kIdObj) current = biff::ObjectId(*record);
    if (record->Id() == biff::kIdTxo && current == object_id) return i;
  }
  return -1;
}

// The drawing's first record, when it starts with the layout this engine
// extends: drawing container, FDG, group container, with nothing after the
// group.
struct DrawingStart {
  uint32_t drawing_id = 0;
  uint32_t shape_count = 0;
};

// Offsets 0, 8 and 24 hold the 8-byte headers of the container, the FDG and the group, with the
// FDG's 8 data bytes at 16; hence the minimum of 32. The container's length must be the whole FDG
// (16) plus the group's header (8) and content: a group of 100 bytes needs a container of 124.
DrawingStart ReadDrawingStart(const biff::BaseRecord& first) {
  const std::span<const uint8_t> b = first.Body();
  if (first.Id() != biff::kIdMsoDrawing || b.size() < 32 || GetU16(b.data() + 2) != 0xF002 ||
      GetU16(b.data() + 10) != 0xF008 || GetU32(b.data() + 12) != 8 || GetU16(b.data() + 26) != 0xF003 ||
      GetU32(b.data() + 4) != 16 + 8 + GetU32(b.data() + 28)) {
    Unsupported();
  }
  // The drawing id sits in the upper 12 bits of the FDG header's first word, so 0x0010 gives
  // drawing 1.
  return DrawingStart{static_cast<uint32_t>(GetU16(b.data() + 8) >> 4), GetU32(b.data() + 16)};
}

}  // namespace

int WorkSheet::NoteCount() const { return notes_->Count(); }

const biff::NoteRecord& WorkSheet::Note(int index) const {
  const auto* note = dynamic_cast<const biff::NoteRecord*>((*notes_)[index]);
  if (note == nullptr) ThrowFileInvalid();
  return *note;
}

// A note without a TXO reads as empty text here, while SetNoteText refuses it because there is no
// record to replace.
std::string WorkSheet::NoteText(int index) const {
  const int txo = FindTxo(*drawing_, biff::NoteObjectId(Note(index)));
  return txo < 0 ? std::string() : biff::TxoText(*(*drawing_)[txo]);
}

void WorkSheet::SetNoteText(int index, const std::string& text) {
  const int txo = FindTxo(*drawing_, biff::NoteObjectId(Note(index)));
  if (txo < 0) Unsupported();
  drawing_->SetItem(txo, biff::MakeTxoRecord(text));
}

void WorkSheet::AddNote(int row, int col, const std::string& text) {
  // Everything is built before the sheet changes, so a refusal changes nothing.
  std::unique_ptr<biff::TXORecord> txo = biff::MakeTxoRecord(text);
  // The new object takes the highest id in use plus one: ids 1 and 4 give 5. An OBJ without an id
  // counts as 0, and 0xFFFF is refused because adding one would wrap to 0.
  uint16_t object_id = 0;
  for (int i = 0; i < drawing_->Count(); ++i) {
    const biff::BaseRecord* record = (*drawing_)[i];
    if (record != nullptr && record->Id() == biff::kIdObj) {
      object_id = std::max<uint16_t>(object_id, biff::ObjectId(*record).value_or(0));
    }
  }
  if (object_id == 0xFFFF) Unsupported();
  object_id = static_cast<uint16_t>(object_id + 1);
  std::optional<DrawingStart> start;
  if (drawing_->Count() > 0) start = ReadDrawingStart(*(*drawing_)[0]);
  DrawingGroup& group = workbook_globals()->MutableDrawingGroup();
  // An existing drawing keeps its id and already has its group shape. A new one takes an id first,
  // then a shape id for the group, then one for the note.
  const uint32_t drawing_id = start ? start->drawing_id : group.NewDrawing();
  const uint32_t group_shape = start ? 0 : group.NextShapeId(drawing_id);
  const uint32_t shape_id = group.NextShapeId(drawing_id);
  const uint32_t shape_size = biff::shapes::NoteShapeSize();
  std::vector<uint8_t> shape =
      biff::shapes::NoteShape(shape_id, static_cast<uint16_t>(row), static_cast<uint16_t>(col));
  if (start) {
    // Grow both containers and count the shape in the FDG.
    std::unique_ptr<biff::BaseRecord> first = (*drawing_)[0]->CopyTo();
    std::vector<uint8_t> body(first->Body().begin(), first->Body().end());
    // Both lengths grow by the same amount, which keeps the sum ReadDrawingStart checks: 124 and
    // 100 with a shape of 80 become 204 and 180. Otherwise the next AddNote would refuse the
    // drawing.
    PutU32(&body[4], GetU32(&body[4]) + shape_size);
    PutU32(&body[16], start->shape_count + 1);
    PutU32(&body[20], shape_id);
    PutU32(&body[28], GetU32(&body[28]) + shape_size);
    first->SetData(body);
    drawing_->SetItem(0, std::move(first));
    drawing_->Add(std::make_unique<biff::DrawingRecord>(biff::kIdMsoDrawing, shape));
  } else {
    // The count of 2 covers the group shape and the note's own shape.
    std::vector<uint8_t> body = biff::shapes::SheetDrawingStart(drawing_id, group_shape, 2, shape_id, shape_size);
    body.insert(body.end(), shape.begin(), shape.end());
    drawing_->Add(std::make_unique<biff::DrawingRecord>(biff::kIdMsoDrawing, body));
  }
  // The OBJ must come before the TXO, since FindTxo gives a TXO to the last OBJ ahead of it.
  drawing_->Add(biff::MakeNoteObjRecord(object_id));
  drawing_->Add(std::make_unique<biff::DrawingRecord>(biff::kIdMsoDrawing, biff::shapes::ClientTextBox()));
  drawing_->Add(std::move(txo));
  std::unique_ptr<biff::NoteRecord> note =
      biff::MakeNoteRecord(static_cast<uint16_t>(row), static_cast<uint16_t>(col), object_id);
  // Searching from the end keeps notes in row order and puts a new one after those of its own row:
  // with rows 1, 4, 4, 7, a note in row 4 goes to index 3. A record too short to hold a row stops
  // the search.
  int index = notes_->Count();
  while (index > 0 && (*notes_)[index - 1]->DataSize() >= 2 && GetU16((*notes_)[index - 1]->Body(), 0) > row) --index;
  notes_->Insert(index, std::move(note));
}

}  // namespace xls::model
