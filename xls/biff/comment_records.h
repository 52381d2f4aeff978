#pragma once
// The records of a cell comment: the NOTE record, the OBJ record of its
// drawing object (a note object), the TXO record whose CONTINUE records hold
// the text and its font runs, and the drawing shapes (MSODRAWING data) that
// place the comment's box on the sheet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xls/biff/note_record.h"
#include "xls/biff/obj_record.h"
#include "xls/biff/records.h"
#include "xls/biff/txo_record.h"

namespace xls::biff {

// The longest comment text in characters.
inline constexpr int kMaxCommentLength = 32767;

// A NOTE for the cell (0-based) shown by drawing object `object_id`, with no author.
std::unique_ptr<NoteRecord> MakeNoteRecord(uint16_t row, uint16_t col, uint16_t object_id);
uint16_t NoteObjectId(const NoteRecord& note);

// The OBJ record of a note object.
std::unique_ptr<ObjRecord> MakeNoteObjRecord(uint16_t object_id);
// The object id of an OBJ record (its first sub-record), if it has one.
std::optional<uint16_t> ObjectId(const BaseRecord& obj);

// A TXO with its text and run CONTINUE records. Longer than
// kMaxCommentLength: "The comment is too long".
std::unique_ptr<TXORecord> MakeTxoRecord(const std::string& text);
// The text of a TXO (UTF-8), read across its CONTINUE records.
std::string TxoText(const BaseRecord& txo);

// Drawing data, as the bytes of MSODRAWING bodies.
namespace shapes {

// Header of an container or atom: version/instance word, type, length.
void PutHeader(std::vector<uint8_t>& out, uint16_t ver_inst, uint16_t type, uint32_t length);

// The start of a sheet's drawing: the drawing container, its FDG, the
// group container and the group's own shape. The container lengths cover
// `shapes_size` more bytes of shapes that follow.
std::vector<uint8_t> SheetDrawingStart(uint32_t drawing_id, uint32_t group_shape_id, uint32_t shape_count, uint32_t last_shape_id,
                                       uint32_t shapes_size);
// A comment's shape without its client text box (which follows in its own
// MSODRAWING after the OBJ record); `ShapeSize` counts both.
std::vector<uint8_t> NoteShape(uint32_t shape_id, uint16_t row, uint16_t col);
uint32_t NoteShapeSize();
std::vector<uint8_t> ClientTextBox();

// The workbook's drawing group with one cluster per drawing.
struct Cluster {
  uint32_t drawing_id = 0;
  uint32_t next_shape = 0;  // shape ids used in the cluster
};
std::vector<uint8_t> DrawingGroupData(uint32_t max_shape_id, uint32_t saved_shapes,
                                      const std::vector<Cluster>& clusters);

}  // namespace shapes

}  // namespace xls::biff
