#pragma once
// The report grid's rows: the session's report store seen through the data
// grid's source interface (one page of tasks per read).
#include <memory>
#include <string>
#include <vector>

#include "app/report_store.h"
#include "web/grid_data_source.h"

namespace pages {

class ReportGridSource : public web::GridDataSource {
 public:
  explicit ReportGridSource(app::ReportStore& store) : store_(store) {}

  int RowCount() override;
  std::vector<Row> Rows(const std::vector<std::string>& fields, int offset, int limit) override;
  // The rows of the store's page as it read them: shown again unchanged,
  // the same rows are given again.
  std::shared_ptr<const std::vector<Row>> SharedRows(const std::vector<std::string>& fields, int offset,
                                                     int limit) override;
  // The database searches (see ReportStore::Find); a search past its time
  // throws web::GridFindTimeout.
  std::optional<int> Find(const std::vector<std::string>& fields, std::string_view text, int from) override;

 private:
  app::ReportStore& store_;
};

}  // namespace pages
