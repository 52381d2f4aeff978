/*
 * Turns shared formulas into ordinary ones in three steps. A first walk over the cells files the
 * SHRFMLA followers under the position of the formula that carries them, a second builds a new
 * body for each cell whose PtgExp token names such a position, and a last step installs the bodies
 * and removes the followers. Raw FormulaRecord pointers are held from one step to the next, so no
 * cell may be added or removed in between.
 */
#include "xls/model/unshare_formulas.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "xls/biff/formula_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/formula/ptg.h"
#include "xls/formula/shared_references.h"
#include "xls/model/cell_list.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/cells.h"
#include "xls/model/work_sheet.h"

namespace xls::model {

namespace {

// SHRFMLA: range (6 bytes), reserved, use count, token size, tokens, extra data.
constexpr size_t kSharedTokensAt = 10;
// FORMULA: everything before the token size (position, XF, result, options, reserved).
constexpr size_t kFormulaHeadSize = 20;
constexpr size_t kOptionsAt = 14;
constexpr uint16_t kSharedOption = 0x0008;
constexpr size_t kMaxBodySize = 8224;  // a BIFF8 record's body without CONTINUE

struct SharedSource {
  int first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  std::vector<uint8_t> rpn;
  std::vector<uint8_t> extra;
  bool Covers(int row, int col) const {
    return first_row <= row && row <= last_row && first_col <= col && col <= last_col;
  }
};

using Position = std::pair<int, int>;

// Needs at least kSharedTokensAt bytes, which the caller checks, as the fixed fields are read
// unchecked. Bytes left after the tokens become the extra data: a 30-byte record with token size
// 15 gives tokens at 10 to 24 and 5 extra bytes.
SharedSource ReadSource(const biff::BaseRecord& record) {
  const uint8_t* data = record.Data().data();
  const size_t size = record.DataSize();
  SharedSource source;
  source.first_row = GetU16(data);
  source.last_row = GetU16(data + 2);
  source.first_col = data[4];
  source.last_col = data[5];
  const size_t rpn_size = GetU16(data + kSharedTokensAt - 2);
  if (kSharedTokensAt + rpn_size > size) ThrowFileInvalid();
  source.rpn.assign(data + kSharedTokensAt, data + kSharedTokensAt + rpn_size);
  source.extra.assign(data + kSharedTokensAt + rpn_size, data + size);
  return source;
}

template <typename Visit>
void ForEachFormula(CellList& cells, Visit visit) {
  for (int row = 0; row < cells.Count(); ++row) {
    CellRecordList& list = cells.Items(row);
    for (int i = 0; i < list.Count(); ++i) {
      if (auto* formula_cell = dynamic_cast<biff::FormulaRecord*>(&list[i])) visit(*formula_cell);
    }
  }
}

// The body of `cell` carrying the shared expression of `source` itself.
std::vector<uint8_t> OwnBody(const biff::FormulaRecord& cell, const SharedSource& source) {
  // A copy, because the references are resolved in place for one cell while the source serves the
  // whole range.
  std::vector<uint8_t> rpn = source.rpn;
  formula::ResolveSharedReferences(rpn, rpn.size(), {cell.Row(), cell.Column()});
  std::vector<uint8_t> body(cell.Data().data(), cell.Data().data() + kFormulaHeadSize);
  // Clears just the shared bit: options 0x000B become 0x0003.
  PutU16(body.data() + kOptionsAt, static_cast<uint16_t>(GetU16(body.data() + kOptionsAt) & ~kSharedOption));
  body.resize(kFormulaHeadSize + 2);
  PutU16(body.data() + kFormulaHeadSize, static_cast<uint16_t>(rpn.size()));
  body.insert(body.end(), rpn.begin(), rpn.end());
  body.insert(body.end(), source.extra.begin(), source.extra.end());
  if (body.size() > kMaxBodySize) ThrowInvalidRecord(biff::kIdFormula);
  return body;
}

}  // namespace

void UnshareFormulas(WorkSheet& sheet) {
  CellList& cells = sheet.cells().cell_list();
  // Every SHRFMLA by the position of the formula that carries it.
  std::map<Position, std::vector<SharedSource>> sources;
  std::vector<biff::FormulaRecord*> owners;
  ForEachFormula(cells, [&](biff::FormulaRecord& cell) {
    bool owner = false;
    for (int f = 0; f < cell.FollowerCount(); ++f) {
      const biff::BaseRecord& follower = cell.Follower(f);
      // The removal loop at the end repeats this test, so a SHRFMLA too short to be read stays
      // attached.
      if (follower.Id() != biff::kIdShrFmla || follower.DataSize() < kSharedTokensAt) continue;
      sources[{cell.Row(), cell.Column()}].push_back(ReadSource(follower));
      owner = true;
    }
    if (owner) owners.push_back(&cell);
  });
  if (owners.empty()) return;

  // Every new body first, so that a damaged expression changes nothing.
  std::vector<std::pair<biff::FormulaRecord*, std::vector<uint8_t>>> changes;
  ForEachFormula(cells, [&](biff::FormulaRecord& cell) {
    const std::span<const uint8_t> tokens = cell.Expression();
    // PtgExp takes five bytes: the token, then the row and the column of the carrying formula, two
    // bytes each.
    if (cell.TokenSize() < 5 || tokens.size() < 5 || tokens[0] != formula::kPtgExp) return;
    const auto found = sources.find({GetU16(tokens.data() + 1), GetU16(tokens.data() + 3)});
    if (found == sources.end()) return;
    // One position may carry several ranges; the first that covers the cell wins, and a cell
    // outside them all keeps its body.
    for (const SharedSource& source : found->second) {
      if (!source.Covers(cell.Row(), cell.Column())) continue;
      changes.emplace_back(&cell, OwnBody(cell, source));
      break;
    }
  });

  for (auto& [cell, body] : changes) cell->SetData(biff::RecordBody(body));
  for (biff::FormulaRecord* owner : owners) {
    // Runs backwards, since a removal shifts the followers behind it.
    for (int f = owner->FollowerCount() - 1; f >= 0; --f) {
      const biff::BaseRecord& follower = owner->Follower(f);
      if (follower.Id() == biff::kIdShrFmla && follower.DataSize() >= kSharedTokensAt) owner->RemoveFollower(f);
    }
  }
}

}  // namespace xls::model
