/*
 * Turns each cell store into a record that the worker replays against the document. Values and
 * formats share one queue, so a format queued after a value is also applied after it.
 */
#include "xls/facade/cell_store_queue.h"

#include <utility>

#include "xls/facade/xls_document.h"

namespace xls::facade {

namespace {

// Large enough that hand-overs cost nothing next to the stores, small enough
// (some 60 KB) that a batch is still in the cache when the worker reads it.
constexpr size_t kBatchSize = 1024;

}  // namespace

void CellStoreQueue::Carrier::operator()(Store& store) const {
  if (store.kind == Store::Kind::kFormat) {
    document->SetCellFormat(store.row, store.col, store.value.xf);
  } else {
    document->SetCellValueX(store.row, store.col, store.value);
  }
}

// The worker keeps a pointer to the document, so the document must outlive the queue.
CellStoreQueue::CellStoreQueue(XlsDocument& document)
    : document_(document), worker_(Carrier{&document}, kBatchSize) {}

CellStoreQueue::~CellStoreQueue() = default;

void CellStoreQueue::SetCellValue(int row, int col, const Variant& value) {
  worker_.Emplace(Store::Kind::kValue, row, col, CellValue{value, -1, false});
}

// Queues a copy, as the caller's value may change or be gone before the worker stores it.
void CellStoreQueue::SetCellValueX(int row, int col, const CellValue& value) {
  worker_.Emplace(Store::Kind::kValue, row, col, CellValue(value));
}

void CellStoreQueue::TakeCellValueX(int row, int col, CellValue&& value) {
  worker_.Emplace(Store::Kind::kValue, row, col, std::move(value));
}

// The empty Variant is filler: for kFormat the carrier passes on only xf.
void CellStoreQueue::SetCellFormat(int row, int col, int xf) {
  worker_.Emplace(Store::Kind::kFormat, row, col, CellValue{Variant(), xf, false});
}

// Without the wait, this could miss a queued format and read cells while the worker writes them.
int CellStoreQueue::GetCellFormat(int row, int col) {
  worker_.WaitForItems();
  return document_.GetCellFormat(row, col);
}

CellFormat CellStoreQueue::GetFormatList(int index) { return document_.GetFormatList(index); }

int CellStoreQueue::AddFormat(const CellFormat& format) { return document_.AddFormat(format); }

void CellStoreQueue::Finish() { worker_.Finish(); }

}  // namespace xls::facade
