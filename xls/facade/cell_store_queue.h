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
// Errors: a store that fails stops the worker; the calling thread gets the
// error at its next hand-over or at Finish. Finish stores what is queued and
// rethrows the first error, so after an error of its own the caller can call
// Finish to learn whether an earlier cell failed first.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

  void Push(Store::Kind kind, int row, int col, CellValue&& value);
  // Gives the filled batch to the worker, waiting while it still holds the
  // previous one.
  void HandOver();
  // Waits until the worker has stored every batch handed over.
  void WaitForStores();
  void Stop(bool drop_pending);
  void RethrowStoreError();
  void Run();
  void Carry(Store& store);

  XlsDocument& document_;
  std::vector<Store> filling_;  // calling thread only
  std::vector<Store> working_;  // worker only

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Store> handed_;  // guarded by mutex_
  bool handed_full_ = false;
  bool storing_ = false;
  bool stopping_ = false;
  bool drop_pending_ = false;
  std::exception_ptr error_;

  bool finished_ = false;  // calling thread only
  std::thread worker_;
};

}  // namespace xls::facade
