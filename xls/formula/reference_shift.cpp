/*
 * Rewrites the references of a tokenised formula in place, after rows or columns of a sheet change
 * or when the formula is copied elsewhere. Both editing functions first walk the array with
 * TokenLength to collect the token offsets, so a malformed array throws before a byte is written.
 * They then visit those offsets and rewrite the position fields. A reference that cannot survive
 * only has its id byte changed to the equally long error form, so the collected offsets stay valid
 * throughout the loop.
 */
#include "xls/formula/reference_shift.h"

#include <vector>

#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/formula/ptg.h"

namespace xls::formula {

namespace {

constexpr int kLastRow = 0xFFFF;
constexpr int kLastCol = 0xFF;
// The error form of each reference token (same size).
constexpr uint8_t kRefToErr = kPtgRefErr - kPtgRef;
constexpr uint8_t kRef3dToErr = kPtgRefErr3d - kPtgRef3d;

// Works byte by byte in little-endian order, because token fields can start at odd offsets.
uint16_t Get16(std::span<uint8_t> t, size_t at) { return static_cast<uint16_t>(t[at] | (t[at + 1] << 8)); }
void Set16(std::span<uint8_t> t, size_t at, uint16_t v) {
  t[at] = static_cast<uint8_t>(v & 0xFF);
  t[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The offsets of the position fields of a plain reference body at `at`
// (after the id and, for 3-D, the sheet index).
struct Fields {
  // An area stores both rows before both columns, each field two bytes wide.
  size_t row1, row2, col1, col2;  // row2/col2 equal row1/col1 for a cell
};

// Shifts a cell (row at r, column field at c); false when it is gone.
bool ShiftCell(std::span<uint8_t> t, size_t r, size_t c, const ReferenceShift& shift) {
  if (shift.rows) {
    int row = Get16(t, r);
    if (!ShiftPosition(row, shift)) return false;
    Set16(t, r, static_cast<uint16_t>(row));
  } else {
    // The column field shares its 16 bits with the relative flags, so only the low byte is
    // replaced: 0xC005 shifted by 2 becomes 0xC007.
    const uint16_t field = Get16(t, c);
    int col = field & kColMask;
    if (!ShiftPosition(col, shift)) return false;
    Set16(t, c, static_cast<uint16_t>((field & ~kColMask) | col));
  }
  return true;
}

// Shifts an area; false when all of it is gone.
bool ShiftArea(std::span<uint8_t> t, const Fields& f, const ReferenceShift& shift) {
  const int last_pos = shift.rows ? kLastRow : kLastCol;
  int a = shift.rows ? Get16(t, f.row1) : (Get16(t, f.col1) & kColMask);
  int b = shift.rows ? Get16(t, f.row2) : (Get16(t, f.col2) & kColMask);
  if (a == 0 && b == last_pos) return true;  // whole columns or rows stay whole
  // Inserting inside an area grows it: rows 2 to 6 with 3 inserted at 4 become 2 to 9. An end
  // pushed off the sheet is clipped to the last position, but a start pushed off means nothing is
  // left.
  if (shift.count > 0) {
    if (a >= shift.first) a += shift.count;
    if (b >= shift.first) b += shift.count;
    if (a > last_pos) return false;
    if (b > last_pos) b = last_pos;
  } else {
    const int end = shift.first - shift.count;  // first position after the deleted ones
    // Deleting rows 3 to 6 (first 3, count -4) makes end 7. Area 5 to 9 then becomes 3 to 5, its
    // lost start landing on the first surviving row; area 1 to 4 becomes 1 to 2, its lost end
    // falling back to the row before the gap.
    const bool a_gone = a >= shift.first && a < end;
    const bool b_gone = b >= shift.first && b < end;
    if (a_gone && b_gone) return false;
    if (a >= end) a += shift.count;
    else if (a_gone) a = shift.first;
    if (b >= end) b += shift.count;
    else if (b_gone) b = shift.first - 1;
    if (b < a) return false;
  }
  if (shift.rows) {
    Set16(t, f.row1, static_cast<uint16_t>(a));
    Set16(t, f.row2, static_cast<uint16_t>(b));
  } else {
    Set16(t, f.col1, static_cast<uint16_t>((Get16(t, f.col1) & ~kColMask) | a));
    Set16(t, f.col2, static_cast<uint16_t>((Get16(t, f.col2) & ~kColMask) | b));
  }
  return true;
}

// Every token's offset, checked before anything is written.
std::vector<size_t> TokenOffsets(std::span<const uint8_t> tokens, size_t rpn_size) {
  if (rpn_size > tokens.size()) ThrowFileInvalid();
  std::vector<size_t> offsets;
  for (size_t at = 0; at < rpn_size;) {
    offsets.push_back(at);
    // The span is cut to rpn_size, so a token that would run on into the bytes behind the
    // expression is rejected as well.
    at += TokenLength(tokens.first(rpn_size), at);
    if (at > rpn_size) ThrowFileInvalid();
  }
  return offsets;
}

}  // namespace

// With first 3 and count -4, position 2 stays, 5 is reported gone and 7 becomes 3. When an
// insertion pushes the position off the sheet it has already been changed on return, so callers
// must not store it after false.
bool ShiftPosition(int& position, const ReferenceShift& shift) {
  const int last_pos = shift.rows ? kLastRow : kLastCol;
  if (position < shift.first) return true;
  if (shift.count < 0 && position < shift.first - shift.count) return false;
  position += shift.count;
  return position <= last_pos;
}

// Reads t[at] unconditionally, so `at` must lie inside the span; need() then checks that the rest
// of the token fits before its length is returned.
size_t TokenLength(std::span<const uint8_t> t, size_t at) {
  const uint8_t id = t[at];
  auto need = [&](size_t n) {
    if (at + n > t.size()) ThrowFileInvalid();
    return n;
  };
  switch (id) {
    case kPtgExp:
    case kPtgTbl: return need(5);
    case kPtgStr: {
      need(3);
      // The character count is followed by a flag byte whose lowest bit means two bytes per
      // character: 3 wide characters take 3 + 6 = 9 bytes.
      return need(3 + t[at + 1] * ((t[at + 2] & 1) != 0 ? 2 : 1));
    }
    case kPtgAttr: {
      need(4);
      // A choose token carries a jump table with one entry more than its count, so a count of 3
      // gives 4 + 2 * 4 = 12 bytes.
      if ((t[at + 1] & kAttrChoose) != 0) return need(4 + 2 * (static_cast<size_t>(GetU16(t.data() + at + 2)) + 1));
      return 4;
    }
    case kPtgErr:
    case kPtgBool: return need(2);
    case kPtgInt: return need(3);
    case kPtgNum: return need(9);
    default: break;
  }
  if (id < kPtgArray) {
    if (id >= kPtgAdd && id <= kPtgMissArg) return 1;
    ThrowFileInvalid();
  }
  // BaseId drops the top bit, so without this check 0xA4 would pass for tRef (0x24).
  if (id > 0x7F) ThrowFileInvalid();
  switch (BaseId(id)) {
    case kPtgArray: return need(8);
    case kPtgFunc: return need(3);
    case kPtgFuncVar: return need(4);
    case kPtgName: return need(5);
    case kPtgRef:
    case kPtgRefN:
    case kPtgRefErr: return need(5);
    case kPtgArea:
    case kPtgAreaN:
    case kPtgAreaErr: return need(9);
    case kPtgMemArea:
    case kPtgMemErr:
    case kPtgMemNoMem: return need(7);
    case kPtgMemFunc:
    case kPtgMemAreaN:
    case kPtgMemNoMemN: return need(3);
    case kPtgNameX: return need(7);
    case kPtgRef3d:
    case kPtgRefErr3d: return need(7);
    case kPtgArea3d:
    case kPtgAreaErr3d: return need(11);
    default: ThrowFileInvalid();
  }
}

void ShiftReferences(std::span<uint8_t> tokens, size_t rpn_size, const ReferenceShift& shift, bool own_sheet,
                     const std::function<bool(int)>& targets_sheet) {
  if (shift.count == 0) return;
  for (size_t at : TokenOffsets(tokens, rpn_size)) {
    const uint8_t id = tokens[at];
    if (id == kPtgExp) {
      if (own_sheet) ShiftCell(tokens, at + 1, at + 3, shift);  // the owner moves with its rows
      continue;
    }
    if (id < kPtgArray) continue;
    const uint8_t base = BaseId(id);
    if (base == kPtgRef || base == kPtgArea) {
      if (!own_sheet) continue;
    } else if (base == kPtgRef3d || base == kPtgArea3d) {
      // An empty targets_sheet leaves the 3-D references alone.
      if (!targets_sheet || !targets_sheet(Get16(tokens, at + 1))) continue;
    } else {
      continue;
    }
    const bool three_d = base == kPtgRef3d || base == kPtgArea3d;
    const size_t body = at + 1 + (three_d ? 2 : 0);
    bool kept = false;
    if (base == kPtgRef || base == kPtgRef3d) {
      kept = ShiftCell(tokens, body, body + 2, shift);
    } else {
      kept = ShiftArea(tokens, {body, body + 2, body + 4, body + 6}, shift);
    }
    // Adding the distance to the full id keeps the token class: a value-class tRef 0x44 becomes
    // 0x4A, the value class of tRefErr. The same distance fits the area tokens.
    if (!kept) tokens[at] = static_cast<uint8_t>(id + (three_d ? kRef3dToErr : kRefToErr));
  }
}

// Unlike a shift, this has no insertion point: every part flagged relative moves, 3-D references
// included, while absolute parts stay. Nothing wraps around the sheet.
void MoveRelativeReferences(std::span<uint8_t> tokens, size_t rpn_size, int rows, int cols) {
  for (size_t at : TokenOffsets(tokens, rpn_size)) {
    const uint8_t id = tokens[at];
    if (id < kPtgArray) continue;
    const uint8_t base = BaseId(id);
    const bool three_d = base == kPtgRef3d || base == kPtgArea3d;
    if (base != kPtgRef && base != kPtgArea && !three_d) continue;
    const size_t body = at + 1 + (three_d ? 2 : 0);
    const bool area = base == kPtgArea || base == kPtgArea3d;
    std::vector<std::pair<size_t, size_t>> parts;  // (row offset, column field offset)
    // The flags for a row sit in the column field of the same corner, so each row is paired with
    // its own column.
    if (area) parts = {{body, body + 4}, {body + 2, body + 6}};
    else parts = {{body, body + 2}};
    bool kept = true;
    for (const auto& [r, c] : parts) {
      const uint16_t field = Get16(tokens, c);
      if ((field & kRowRelative) != 0) {
        const int row = Get16(tokens, r) + rows;
        if (row < 0 || row > kLastRow) kept = false;
        else Set16(tokens, r, static_cast<uint16_t>(row));
      }
      if ((field & kColRelative) != 0) {
        const int col = (field & kColMask) + cols;
        if (col < 0 || col > kLastCol) kept = false;
        else Set16(tokens, c, static_cast<uint16_t>((field & ~kColMask) | col));
      }
    }
    // One part off the sheet invalidates the whole token, even when its other parts have already
    // been moved.
    if (!kept) tokens[at] = static_cast<uint8_t>(id + (three_d ? kRef3dToErr : kRefToErr));
  }
}

}  // namespace xls::formula
