#include "db/database_url.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/database_error.h"

namespace {

struct GoodUrl {
  const char* url;
  db::Backend backend;
  const char* path;
  const char* user;
  const char* host;
  int port;
  const char* database;
};

TEST(DatabaseUrl, ReadsBothForms) {
  const GoodUrl cases[] = {
      {"sqlite:weekly-report.sqlite", db::Backend::kSqlite, "weekly-report.sqlite", "", "", 0, ""},
      {"sqlite:/var/lib/wr/data base.sqlite", db::Backend::kSqlite, "/var/lib/wr/data base.sqlite", "", "", 0, ""},
      {"sqlite:///tmp/x.db", db::Backend::kSqlite, "/tmp/x.db", "", "", 0, ""},
      {"sqlite::memory:", db::Backend::kSqlite, ":memory:", "", "", 0, ""},
      {"mysql://app@127.0.0.1:33306/app_test", db::Backend::kMysql, "", "app", "127.0.0.1", 33306, "app_test"},
      {"mysql://db.example.org/zhoubao", db::Backend::kMysql, "", "mysql", "db.example.org", 3306, "zhoubao"},
      {"mariadb://svc-user@db:3307/wr/", db::Backend::kMysql, "", "svc-user", "db", 3307, "wr"},
  };
  for (const GoodUrl& c : cases) {
    SCOPED_TRACE(c.url);
    db::DatabaseUrl url = db::ParseDatabaseUrl(c.url);
    EXPECT_EQ(url.backend, c.backend);
    if (c.backend == db::Backend::kSqlite) {
      EXPECT_EQ(url.path, c.path);
    } else {
      EXPECT_EQ(url.user, c.user);
      ASSERT_EQ(url.nodes.size(), 1u);
      EXPECT_EQ(url.nodes[0].host, c.host);
      EXPECT_EQ(url.nodes[0].port, c.port);
      EXPECT_EQ(url.database, c.database);
    }
  }
}

TEST(DatabaseUrl, RejectsWhatTheDriverCannotTakeWithAClearReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgres://a@b/c", "must start with sqlite: or mysql://"},
      {"", "must start with sqlite: or mysql://"},
      {"sqlite:", "file name is missing"},
      {"sqlite:a'b.db", "quotes"},
      {"mysql://app:secret@host/db", "password does not belong in the URL"},
      {"mysql://app@host", "database name is missing"},
      {"mysql://app@host/", "database name is empty"},
      {"mysql://app@host:0/db", "port must be a number from 1 to 65535"},
      {"mysql://app@host:99999/db", "port must be a number"},
      {"mysql://app@host:12x/db", "port must be a number"},
      {"mysql://app@/db", "host is empty"},
      {"mysql://a b@host/db", "user name"},
      {"mysql://app@host/db name", "database name"},
      {"mysql://app@host/db;drop", "database name"},
      {"mysql://app@h1:3306,/db", "host is empty"},
      {"mysql://app@,h2/db", "host is empty"},
      {"mysql://app@h1,,h2/db", "host is empty"},
      {"mysql://app@h1:3306,h2:0/db", "port must be a number"},
      {"mysql://app@h1,h 2/db", "host is empty or has characters"},
      {"mysql://app@[::1/db", "lacks its closing ]"},
      {"mysql://app@[::1]x/db", "only :PORT may follow"},
      {"mysql://app@[zz::1]:3306/db", "IPv6 address in brackets has characters"},
      {"mysql://app@[]:3306/db", "IPv6 address in brackets has characters"},
      {"mysql://app@[::1]:/db", "port must be a number"},
      {"mysql://app@a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q/db", "more than 16 nodes"},
      {"mysql://app:secret@h1,h2/db", "password does not belong in the URL"},
  };
  for (const auto& [url, reason] : cases) {
    SCOPED_TRACE(url);
    try {
      db::ParseDatabaseUrl(url);
      ADD_FAILURE() << "accepted";
    } catch (const db::DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << "the password leaked: " << error.what();
    }
  }
}

TEST(DatabaseUrl, ReadsTheNodesOfAClusterInTheirOrder) {
  struct Case {
    const char* url;
    std::vector<db::DatabaseNode> nodes;
    const char* described;
  };
  const Case cases[] = {
      {"mysql://app@h1:33501,h2:33502,h3:33503/wr",
       {{"h1", 33501}, {"h2", 33502}, {"h3", 33503}},
       "mysql://app@h1:33501,h2:33502,h3:33503/wr"},
      {"mysql://app@10.0.0.2,10.0.0.1:3307/wr", {{"10.0.0.2", 3306}, {"10.0.0.1", 3307}},
       "mysql://app@10.0.0.2:3306,10.0.0.1:3307/wr"},
      {"mariadb://app@[::1]:33501,[2001:db8::7],db-3/wr",
       {{"::1", 33501}, {"2001:db8::7", 3306}, {"db-3", 3306}},
       "mysql://app@[::1]:33501,[2001:db8::7]:3306,db-3:3306/wr"},
      {"mysql://app@n,n/wr", {{"n", 3306}, {"n", 3306}}, "mysql://app@n:3306,n:3306/wr"},
      {"mysql://app@a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p/wr", {}, nullptr},  // 16: the most allowed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    db::DatabaseUrl url = db::ParseDatabaseUrl(c.url);
    EXPECT_EQ(url.user, "app");
    EXPECT_EQ(url.database, "wr");
    if (c.described == nullptr) {
      EXPECT_EQ(url.nodes.size(), db::kMaxDatabaseNodes);
      continue;
    }
    ASSERT_EQ(url.nodes.size(), c.nodes.size());
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
      EXPECT_EQ(url.nodes[i].host, c.nodes[i].host) << i;
      EXPECT_EQ(url.nodes[i].port, c.nodes[i].port) << i;
    }
    EXPECT_EQ(db::DescribeDatabaseUrl(url), c.described);
  }
}

TEST(DatabaseUrl, DescriptionCarriesNoSecret) {
  EXPECT_EQ(db::DescribeDatabaseUrl(db::ParseDatabaseUrl("mysql://app@h/d")), "mysql://app@h:3306/d");
  EXPECT_EQ(db::DescribeDatabaseUrl(db::ParseDatabaseUrl("sqlite:x.db")), "sqlite:x.db");
}

}  // namespace
