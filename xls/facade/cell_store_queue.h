#pragma once
// Stores the cells of an export on a second thread while the exporting
// thread reads the grid and converts the next texts. Storing a cell (its
// record, its shared string, the row bounds) is a good third of an export's
// work, and the cell conversion needs nothing of it, so the two halves run
// side by side.
//
// The queue is a CellTextTarget over the document: cell stores are queued in
// batches and carried out by the worker in the order given, so the workbook
// comes out byte for byte as with direct stores. Format lookups and additions
// go to the document on the calling thread; the worker touches only the
// active sheet's cells and the shared strings, which nothing on the calling
// thread reads while the queue is open. A caller that must read cells waits
// for the stores first (GetCellFormat does).
//
// The batches, the fallback to the calling thread when no thread can be had
// and the error rules are BatchWorker's.

#include <cstddef>

#include "xls/common/batch_worker.h"
#include "xls/common/cell_value.h"
#include "xls/text/cell_text_target.h"

namespace xls::facade {

class XlsDocument;

class CellStoreQueue final : public text::CellTextTarget {
 public:
  explicit CellStoreQueue(XlsDocument& document);
  // Drops what is not stored yet (the export failed) and ends the worker.
  ~CellStoreQueue() override;
  CellStoreQueue(const CellStoreQueue&) = delete;
  CellStoreQueue& operator=(const CellStoreQueue&) = delete;

  // Queued.
  void SetCellValue(int row, int col, const Variant& value) override;
  void SetCellValueX(int row, int col, const CellValue& value) override;
  void TakeCellValueX(int row, int col, CellValue&& value) override;
  void SetCellFormat(int row, int col, int xf);
  // Waits until every queued store is done, then reads the cell.
  int GetCellFormat(int row, int col) override;
  // On the calling thread, straight to the document.
  CellFormat GetFormatList(int index) override;
  int AddFormat(const CellFormat& format) override;

  // Stores what is queued, ends the worker and rethrows the first store
  // error, if any. Later calls rethrow the same error or do nothing.
  void Finish();

 private:
  struct Store {
    enum class Kind : unsigned char { kValue, kFormat };
    Kind kind;
    int row;
    int col;
    CellValue value;  // kFormat: only value.xf
  };
  struct Carrier {
    XlsDocument* document;
    void operator()(Store& store) const;
  };

  XlsDocument& document_;
  BatchWorker<Store, Carrier> worker_;
};

}  // namespace xls::facade
