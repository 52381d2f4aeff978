// Shape ids of the drawing group: the FDGG record at the start of the first
// MSODRAWINGGROUP body is read, changed and written back in place.
#include <algorithm>
#include <vector>

#include "xls/biff/comment_records.h"
#include "xls/biff/drawing_group_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/drawing_group.h"

namespace xls::model {

namespace {

// Hands out drawing ids and shape ids from the counters and cluster table held in the first
// drawing group record. No copy is kept between calls: each request parses the record into a
// GroupIds, changes that, and rebuilds the record from it. A shape id follows from its cluster's
// place in the table, so clusters are only appended, never moved or removed. NewDrawing comes
// first and gives the id that NextShapeId takes.
constexpr uint32_t kShapesPerCluster = 1024;
constexpr size_t kMaxBody = 8224;

[[noreturn]] void Unsupported() { throw XlsError(std::string(messages::kDrawingNotSupported)); }

struct GroupIds {
  uint32_t max_shape_id = 0;
  uint32_t saved_shapes = 0;
  uint32_t saved_drawings = 0;
  std::vector<biff::shapes::Cluster> clusters;
};

// The FDGG of the first record's body; `rest` is what follows it.
GroupIds ReadIds(std::span<const uint8_t> body, size_t& rest) {
  // Two 8-byte headers (0xF000 around 0xF006) and 16 bytes of counters make the 32-byte minimum.
  if (body.size() < 32 || GetU16(body.data() + 2) != 0xF000 || GetU16(body.data() + 10) != 0xF006) Unsupported();
  const uint32_t fdgg_size = GetU32(body.data() + 12);
  const uint32_t cluster_count = GetU32(body.data() + 20);
  // The stored count is one more than the clusters listed: 3 means two clusters, so the size must
  // be 16 + 8 * 2 = 32, and `rest` becomes 48.
  if (cluster_count == 0 || fdgg_size != 16 + 8 * (cluster_count - 1) || 16 + fdgg_size > body.size()) Unsupported();
  GroupIds ids;
  ids.max_shape_id = GetU32(body.data() + 16);
  ids.saved_shapes = GetU32(body.data() + 24);
  ids.saved_drawings = GetU32(body.data() + 28);
  for (uint32_t i = 0; i + 1 < cluster_count; ++i) {
    ids.clusters.push_back({GetU32(body.data() + 32 + 8 * i), GetU32(body.data() + 36 + 8 * i)});
  }
  rest = 16 + fdgg_size;
  return ids;
}

}  // namespace

namespace {

// Writes `ids` back into the first record of `records` (creating the group when empty).
void WriteIds(biff::BaseRecordList& records, const GroupIds& ids) {
  if (records.Count() == 0) {
    std::vector<uint8_t> body =
        biff::shapes::DrawingGroupData(ids.max_shape_id, ids.saved_shapes, ids.clusters);
    // DrawingGroupData is not given the drawing count, so it is put in afterwards.
    PutU32(&body[28], ids.saved_drawings);
    records.Add(std::make_unique<biff::DrawingGroupRecord>(biff::kIdMsoDrawingGroup, body));
    return;
  }
  const biff::BaseRecord& first = *records[0];
  size_t rest = 0;
  const uint32_t old_size = GetU32(first.Body().data() + 4);
  // Parsed again only for `rest`, which gives the old table size and the start of the bytes to
  // carry over.
  ReadIds(first.Body(), rest);
  const uint32_t old_fdgg = static_cast<uint32_t>(rest - 16);
  const uint32_t new_fdgg = 16 + 8 * static_cast<uint32_t>(ids.clusters.size());
  std::vector<uint8_t> body;
  // The outer size changes by the table's growth alone, 8 bytes for each added cluster.
  biff::shapes::PutHeader(body, GetU16(first.Body().data()), 0xF000, old_size + new_fdgg - old_fdgg);
  biff::shapes::PutHeader(body, GetU16(first.Body().data() + 8), 0xF006, new_fdgg);
  body.resize(body.size() + 16);
  PutU32(&body[16], ids.max_shape_id);
  PutU32(&body[20], static_cast<uint32_t>(ids.clusters.size()) + 1);
  PutU32(&body[24], ids.saved_shapes);
  PutU32(&body[28], ids.saved_drawings);
  for (const biff::shapes::Cluster& c : ids.clusters) {
    body.resize(body.size() + 8);
    PutU32(&body[body.size() - 8], c.drawing_id);
    PutU32(&body[body.size() - 4], c.next_shape);
  }
  body.insert(body.end(), first.Body().begin() + static_cast<std::ptrdiff_t>(rest), first.Body().end());
  // Thrown before SetItem, so a table that no longer fits leaves the list as it was.
  if (body.size() > kMaxBody) Unsupported();
  std::unique_ptr<biff::BaseRecord> copy = first.CopyTo();
  copy->SetData(body);
  records.SetItem(0, std::move(copy));
}

GroupIds CurrentIds(const biff::BaseRecordList& records) {
  if (records.Count() == 0) return GroupIds{};
  size_t rest = 0;
  return ReadIds(records[0]->Body(), rest);
}

}  // namespace

uint32_t DrawingGroup::NewDrawing() {
  GroupIds ids = CurrentIds(records_);
  uint32_t drawing_id = 1;
  // One past the highest id in use, not the first gap: owners 1 and 3 give 4, an empty table gives
  // 1.
  for (const auto& c : ids.clusters) drawing_id = std::max(drawing_id, c.drawing_id + 1);
  ids.clusters.push_back({drawing_id, 0});
  ids.saved_drawings += 1;
  WriteIds(records_, ids);
  return drawing_id;
}

uint32_t DrawingGroup::NextShapeId(uint32_t drawing_id) {
  GroupIds ids = CurrentIds(records_);
  size_t index = ids.clusters.size();
  for (size_t i = 0; i < ids.clusters.size(); ++i) {
    // With several clusters that have room, the last one wins.
    if (ids.clusters[i].drawing_id == drawing_id && ids.clusters[i].next_shape < kShapesPerCluster) index = i;
  }
  // A full cluster (1024 ids taken) or none at all: the drawing gets another at the end of the
  // table.
  if (index == ids.clusters.size()) ids.clusters.push_back({drawing_id, 0});
  biff::shapes::Cluster& cluster = ids.clusters[index];
  // The first cluster starts at 1024; the second with 5 ids taken gives 2 * 1024 + 5 = 2053.
  const uint32_t shape_id = static_cast<uint32_t>(index + 1) * kShapesPerCluster + cluster.next_shape;
  cluster.next_shape += 1;
  ids.saved_shapes += 1;
  ids.max_shape_id = std::max(ids.max_shape_id, shape_id);
  WriteIds(records_, ids);
  return shape_id;
}

}  // namespace xls::model
