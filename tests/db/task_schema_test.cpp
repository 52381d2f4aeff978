// The task table the database has is the one the task schema describes.
#include "db/task_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "tests/db/backend_fixture.h"

namespace {

using ::testing::ElementsAre;
using wr_test::BackendTest;

// Keeps the schema's order, which the comparisons below rely on as much as on the names.
std::vector<std::string> SchemaNames() {
  std::vector<std::string> names;
  for (const db::TaskColumn& column : db::kTaskSchema) names.emplace_back(column.name);
  return names;
}

class TaskSchemaTest : public BackendTest {
 protected:
  // Reads the columns from the live database, in the way that suits the backend the test is run
  // for.
  std::vector<std::string> Actual() {
    std::vector<std::string> columns;
    database().Run([&](soci::session& sql) { columns = db::ActualTaskColumns(sql, GetParam()); });
    return columns;
  }
};

// The direct comparison also guards the second check: a TaskTableMismatches that reported nothing
// at all would pass only the latter.
TEST_P(TaskSchemaTest, TheDatabasesTaskTableHasTheSchemasColumnsInOrder) {
  EXPECT_EQ(Actual(), SchemaNames());
  EXPECT_TRUE(db::TaskTableMismatches(Actual()).empty());
}

TEST_P(TaskSchemaTest, AColumnAddedToTheTableButNotToTheSchemaIsFound) {
  Exec("ALTER TABLE zhoubao ADD COLUMN urgent INTEGER");
  const std::vector<std::string> mismatches = db::TaskTableMismatches(Actual());
  // The mismatches are already in hand, so taking the column away again does not affect the check
  // below.
  if (mysql()) Exec("ALTER TABLE zhoubao DROP COLUMN urgent");
  EXPECT_THAT(mismatches, ElementsAre("extra column urgent"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TaskSchemaTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

// Works on lists of names alone and needs no database, so it stands outside the fixture.
TEST(TaskSchema, MismatchesNameEachColumnThatDiffers) {
  std::vector<std::string> missing = SchemaNames();
  missing.pop_back();
  std::vector<std::string> swapped = SchemaNames();
  // Places 1 and 2 hold sdate and sfabr. After the swap place 1 has sfabr, which is why the
  // expected messages name it first.
  std::swap(swapped[1], swapped[2]);
  struct Case {
    const char* what;
    std::vector<std::string> actual;
    std::vector<std::string> expected;
  } cases[] = {
      {"the same", SchemaNames(), {}},
      {"one missing", missing, {"missing column sfwc"}},
      {"two swapped", swapped, {"column sfabr out of place", "column sdate out of place"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(db::TaskTableMismatches(c.actual), c.expected);
  }
}

TEST(TaskSchema, TheDdlNamesEveryColumnWithItsTypeOnEachDatabase) {
  for (db::Backend backend : {db::Backend::kSqlite, db::Backend::kMysql}) {
    const std::string ddl = db::TaskTableDdl(backend);
    for (const db::TaskColumn& column : db::kTaskSchema) {
      // Name and type are looked for together, separated by one space, so a column with the right
      // name and the other database's type is found out unless the types agree.
      const std::string definition = std::string(column.name) + " " +
                                     std::string(backend == db::Backend::kMysql ? column.mysql_type : column.sqlite_type);
      EXPECT_NE(ddl.find(definition), std::string::npos) << definition;
    }
  }
  // The numbers are places in the schema counted from 0; leaving out 2 leaves out sfabr.
  EXPECT_EQ(db::TaskColumnList({0, 1, 3}), "id, sdate, xiangmmc");
}

}  // namespace
