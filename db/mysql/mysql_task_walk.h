#pragma once
// The export's walk over the tasks on MySQL (see db/task_walk.h), in the
// MySQL module.
#include <memory>
#include <string>
#include <vector>

#include "db/task_walk.h"

namespace db {

struct DatabaseOptions;
struct DatabaseUrl;

std::unique_ptr<TaskWalk> OpenMysqlTaskWalk(const DatabaseUrl& url, const DatabaseOptions& options,
                                            const std::string& statement, const std::vector<bool>& integer,
                                            long long bound);

}  // namespace db
