// What only the PostgreSQL backend does: its URI options and masked
// passwords, the server's column types, schema-qualified names, prefetching,
// and its failures: a missing table, a denied permission, a statement
// timeout, a unique violation in a batch, a connection ended mid-walk or
// mid-batch, and a serialization failure retried when a walk starts.
#include <cstring>
#include <fstream>

#include "backends/BackendFixture.h"
#include "database/access/postgresql/PgOptions.h"

namespace kez {
namespace test {
namespace {

// BackendTest over PostgreSQL alone.
class PostgresTest : public BackendTest {
 protected:
  // Fills `table` (one text column v) with rows v1 ... vN.
  void Fill(const std::string& table, int rows) {
    db_->Sql("CREATE TABLE " + table + " (v TEXT); INSERT INTO " + table + " SELECT 'v' || g FROM generate_series(1, " +
             std::to_string(rows) + ") g");
  }
  // Inserts the texts, one row each, into t(v) through the data source "b".
  static void Insert(const std::vector<std::string>& values) {
    for (const std::string& value : values) {
      Run("Put(\"" + value + "\", @b:main:t:{v}:1:v)");
      Run("Put(@b:main:t:{v}:1)");
    }
  }
  static std::string Failure(const std::string& what, const std::string& message, const char* state) {
    return "ERROR: postgresql " + what + ": " + message + " (SQLSTATE " + state + ") \n";
  }
};

TEST(PostgresUriTest, LibraryOptionsAreTakenOutAndPasswordsMasked) {
  kez::detail::PgOptions o;
  ASSERT_TRUE(kez::detail::ParsePostgresUri(
      "postgres://u:s3cret@h:5/db?sslmode=disable&batch=50&text_size=9&password=x&max_field_size=7", &o));
  EXPECT_EQ(o.conninfo, "postgres://u:s3cret@h:5/db?sslmode=disable&password=x");
  EXPECT_EQ(o.shown, "postgres://u:***@h:5/db?sslmode=disable&batch=50&text_size=9&password=***&max_field_size=7");
  EXPECT_EQ(o.batch, 50u);
  EXPECT_EQ(o.text_size, 9u);
  EXPECT_EQ(o.max_field_size, 7u);
  EXPECT_EQ(kez::detail::MaskPostgresPassword("postgresql://u@h/db"), "postgresql://u@h/db");
  EXPECT_EQ(kez::detail::MaskPostgresPassword("postgresql://u:p@w@h"), "postgresql://u:***@h");
  KezDcCMError::ClearErrors();
  EXPECT_FALSE(kez::detail::ParsePostgresUri("postgresql://u:pw@h/db?batch=0", &o));
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"ERROR: postgresql data source <postgresql://u:***@h/db?batch=0>: option "
                                     "<batch> must be a whole number from 1 to 2147483647, not <0> \n"});
  KezDcCMError::ClearErrors();
}

TEST(PostgresUriTest, APasswordNeverReachesAMessageOrAListing) {
  KezDcCMError::ClearErrors();
  KezDcDbDataSourceFactory::RegisterDataSource("secret", "postgresql://kez:hunter2@127.0.0.1:1/kez?connect_timeout=2");
  KezDcQrQuery::NewQuery("Get(@secret:main:t:{*}:1:v)")->DoQuery();
  std::string listed;
  for (const auto& source : KezDcDbDataSourceFactory::GetDataSources()) listed += source.second.Std() + "\n";
  KezDcQrQuery::DeleteAllQueries();
  KezDcDbDataSourceFactory::UnregisterDataSource("secret");
  std::vector<std::string> errors = Errors();
  KezDcCMError::ClearErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].rfind(
                "ERROR: postgresql cannot connect to <postgresql://kez:***@127.0.0.1:1/kez?connect_timeout=2>: ", 0),
            0u)
      << errors[0];
  for (const std::string& error : errors) EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  EXPECT_NE(listed.find("postgresql://kez:***@127.0.0.1:1/kez"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("hunter2"), std::string::npos);
}

TEST(PostgresUriTest, CatalogLinesTakePostgresUris) {
  KezDcCMError::ClearErrors();
  TempDir dir("kez_pg_catalog");
  {
    std::ofstream catalog(dir.File("catalog"));
    catalog << "sales = postgresql://kez:pw@db.example.com/sales?batch=100\nold = postgres://db.example.com/old\n";
  }
  EXPECT_TRUE(KezDcDbDataSourceFactory::LoadCatalogFile(dir.File("catalog").c_str()));
  EXPECT_EQ(KezDcDbDataSourceFactory::GetDataSourceUri("sales").Std(),
            "postgresql://kez:pw@db.example.com/sales?batch=100");
  std::vector<std::string> listed;
  for (const auto& source : KezDcDbDataSourceFactory::GetDataSources()) listed.push_back(source.second.Std());
  EXPECT_EQ(listed, (std::vector<std::string>{"postgres://db.example.com/old",
                                              "postgresql://kez:***@db.example.com/sales?batch=100"}));
  KezDcDbDataSourceFactory::ResetCatalog();
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, ServerTypesMapToFieldsAndKeepEveryDigit) {
  db_->Sql("CREATE SCHEMA IF NOT EXISTS " + Pg()->Schema() + "_s; CREATE TABLE " + Pg()->Schema() +
           "_s.types (a int2, b int4, c int8, d float4, e float8, f numeric, g varchar(5), h char(3), i text, j json,"
           " k date, l uuid, m bytea, n boolean);"
           "INSERT INTO " +
           Pg()->Schema() +
           "_s.types VALUES (-32768, 2147483647, 9223372036854775807, 0.5, "
           "0.1, 12345678901234567890.123456789012345678901234567890, 'été', 'ab', 't', '{\"k\": 1}', '2024-02-29',"
           " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x00ff', true)");
  Use("text_size=40");
  const std::string block = "@b:main:" + Pg()->Schema() + "_s.types:{*}:1";
  auto* data = static_cast<KezDcQrQRData*>(KezDcQrQResult::NewQResult(block.c_str()));
  data->GetData();
  KezDcQrQRAccessor* accessor = data->p_QRAccessor;
  ASSERT_TRUE(accessor && accessor->p_BufferBinding && data->p_RowBuffer);
  std::string values, sizes;
  for (uint32_t i = 0; i < accessor->NbAtt; ++i) {
    const KezDcDbBinding& b = (*accessor->p_BufferBinding)[i];
    const char* field = reinterpret_cast<const char*>(data->p_RowBuffer->data() + b.offset);
    values += std::string(field, strnlen(field, b.maxlen)) + "|";
    sizes += std::to_string(b.maxlen) + " ";
  }
  EXPECT_EQ(values,
            "-32768|2147483647|9223372036854775807|0.5|0.1|12345678901234567890.123456789012345678901234567890|été|ab "
            "|t|{\"k\": 1}|2024-02-29|a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11|\\x00ff|t|");
  EXPECT_EQ(sizes, "80 80 80 80 80 80 20 12 40 40 40 40 40 40 ");
  KezDcQrQuery::DeleteAllQueries();
  db_->Sql("DROP SCHEMA " + Pg()->Schema() + "_s CASCADE");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, RowsComeAThousandPerRoundTripWhateverTheBlock) {
  Fill("t", 2500);
  Use();
  for (const char* block : {"1", "10", "999"}) {
    long before = kez::detail::PostgresRoundTrips();
    std::string path = std::string("@b:main:t:{v}:") + block;
    int rows = 0;
    std::string last;
    for (KezDcQrQResult* data = KezDcQrQResult::NewQResult(path.c_str()); data->IsMoreData() && rows < 3000;
         data->GetNextLine()) {
      last = Get(path + ":v");
      ++rows;
    }
    EXPECT_EQ(rows, 2500) << block;
    EXPECT_EQ(last, "v2500");
    EXPECT_EQ(kez::detail::PostgresRoundTrips() - before, 3) << block;
    KezDcQrQuery::DeleteAllQueries();
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, MissingTableDeniedPermissionAndTimeoutAreReported) {
  db_->Sql(
      "DO $$ BEGIN CREATE ROLE kez_visitor LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
      "GRANT USAGE ON SCHEMA " +
      Pg()->Schema() +
      " TO kez_visitor;"
      "CREATE TABLE secret (v TEXT); CREATE VIEW slow AS SELECT pg_sleep(2)::text AS v");
  Use();
  EXPECT_EQ(Get("@b:main:nowhere:{*}:1:v"), "");
  const std::string shown = "<" + db_->Uri() + ">";
  EXPECT_EQ(
      CountError(Failure("cannot open rowset <nowhere> of " + shown, "relation \"nowhere\" does not exist", "42P01")),
      1);
  KezDcCMError::ClearErrors();
  UseUri(Pg()->UriAs("kez_visitor", ""));
  EXPECT_EQ(Get("@b:main:secret:{*}:1:v"), "");
  EXPECT_EQ(CountError(Failure("cannot open rowset <secret> of <" + Pg()->UriAs("kez_visitor", "") + ">",
                               "permission denied for table secret", "42501")),
            1);
  KezDcCMError::ClearErrors();
  const std::string timed = Pg()->UriAs("kez", "", "-cstatement_timeout%3D100");
  UseUri(timed);
  EXPECT_EQ(Get("@b:main:slow:{*}:1:v"), "");
  EXPECT_EQ(Errors(), std::vector<std::string>{Failure("cannot read rowset <slow> of <" + timed + ">",
                                                       "canceling statement due to statement timeout", "57014")});
}

TEST_P(PostgresTest, AUniqueViolationRollsItsBatchBackAndSaysHowManyRowsWereLost) {
  db_->Sql("CREATE TABLE t (v TEXT PRIMARY KEY)");
  Use("batch=10");
  Insert({"a", "b", "c", "b", "e"});
  KezDcQrQuery::DeleteAllQueries();  // commits, and finds the batch failed
  const std::string shown = "<" + db_->Uri("batch=10") + ">";
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{Failure("cannot insert a row into <t> of " + shown + " (row 4 of the batch)",
                                              "duplicate key value violates unique constraint \"t_pkey\"", "23505"),
                                      "ERROR: postgresql rolled back the transaction on " + shown +
                                          ": 5 rows inserted since the last commit were not committed \n"}));
  EXPECT_EQ(db_->Select("SELECT count(*) FROM t"), (Table{{"0"}}));
  KezDcCMError::ClearErrors();
  Insert({"a", "b"});
  KezDcQrQuery::DeleteAllQueries();
  EXPECT_EQ(db_->Select("SELECT v FROM t ORDER BY v"), (Table{{"a"}, {"b"}}));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, ABatchLostWithItsConnectionIsCountedAndTheSessionReconnects) {
  db_->Sql("CREATE TABLE t (v TEXT)");
  Use("batch=100");
  Insert({"a", "b", "c"});
  Pg()->TerminateLibraryConnections();
  KezDcQrQuery::DeleteAllQueries();
  const std::string lost = "ERROR: postgresql lost the connection to <" + db_->Uri("batch=100") +
                           ">: 3 rows inserted since the last commit were not committed \n";
  EXPECT_EQ(CountError(lost), 1) << ::testing::PrintToString(Errors());
  EXPECT_EQ(db_->Select("SELECT count(*) FROM t"), (Table{{"0"}}));
  KezDcCMError::ClearErrors();
  Use();
  Insert({"d"});
  Pg()->TerminateLibraryConnections();
  Insert({"e"});  // fails: the connection is gone, and says so
  ASSERT_EQ(Errors().size(), 2u) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Errors()[0], "ERROR: postgresql cannot insert a row into <t> of <" + db_->Uri() +
                             ">: terminating connection due to administrator command (SQLSTATE 08006) \n");
  EXPECT_EQ(Errors()[1], "ERROR in QrQRData::PutQResult  Error in InsertRow with Rc=1 \n");
  KezDcCMError::ClearErrors();
  Insert({"f"});  // reconnects
  EXPECT_EQ(db_->Select("SELECT v FROM t ORDER BY v"), (Table{{"d"}, {"f"}}));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, AWalkWhoseConnectionEndsStopsWithAnErrorAndTheNextWalkReconnects) {
  Fill("t", 2500);
  Use();
  const std::string path = "@b:main:t:{v}:10";
  KezDcQrQResult* data = KezDcQrQResult::NewQResult(path.c_str());
  int rows = 0;
  for (; data->IsMoreData() && rows < 3000; data->GetNextLine()) {
    if (++rows == 5) Pg()->TerminateLibraryConnections();
  }
  // the rows fetched before the end (the next thousand may have arrived)
  EXPECT_TRUE(rows == 1000 || rows == 2000) << rows;
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("ERROR: postgresql cannot read rowset <t> of <" + db_->Uri() + ">: ", 0), 0u)
      << Errors()[0];
  KezDcCMError::ClearErrors();
  data->GetNextLine();  // starts again, on a new connection
  EXPECT_EQ(Get(path + ":v"), "v2");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_P(PostgresTest, ASerializationFailureAtTheStartOfAWalkIsRetried) {
  db_->Sql(
      "CREATE SEQUENCE tries; CREATE FUNCTION flaky() RETURNS text LANGUAGE plpgsql VOLATILE AS $$ BEGIN"
      " IF nextval('tries') < 3 THEN RAISE EXCEPTION 'try again' USING ERRCODE = '40001'; END IF;"
      " RETURN 'done'; END $$; CREATE VIEW flaky_view AS SELECT flaky() AS v");
  Use();
  EXPECT_EQ(Get("@b:main:flaky_view:{v}:1:v"), "done");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Stopping the server would break the other tests that share it: the test
// runs again in a process of its own beside a server of its own.
TEST(PostgresServerStopTest, AWalkWhoseServerStopsEndsWithAnErrorAndNothingLeaks) {
  const char* inner = std::getenv("KEZDCQR_TEST_PG_PRIVATE");
  if (!inner) {
    KEZ_SKIP_WITHOUT_PG();
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string command = "KEZDCQR_TEST_PG_PRIVATE=1 " + std::string(KEZDCQR_TESTS_DIR) + "/../scripts/with-pg.sh '" +
                          self + "' --gtest_filter=PostgresServerStopTest.* >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return;
  }
  KezDcCMError::ClearErrors();
  PostgresDatabase db(PgServerUri());
  db.Sql("CREATE TABLE t (v TEXT); INSERT INTO t SELECT 'v' || g FROM generate_series(1, 2500) g");
  KezDcDbDataSourceFactory::RegisterDataSource("b", db.Uri().c_str());
  KezDcQrQResult* data = KezDcQrQResult::NewQResult("@b:main:t:{v}:10");
  int rows = 0;
  for (; data->IsMoreData() && rows < 3000; data->GetNextLine()) {
    if (++rows != 5) continue;
    std::string owner = std::getenv("KEZDCQR_TEST_PG_OWNER") ? std::getenv("KEZDCQR_TEST_PG_OWNER") : "";
    std::string stop = (owner.empty() ? "" : "runuser -u " + owner + " -- ") + std::getenv("KEZDCQR_TEST_PG_BIN") +
                       "/pg_ctl -D " + std::getenv("KEZDCQR_TEST_PG_DATA") + " -m fast -w stop >/dev/null";
    ASSERT_EQ(std::system(stop.c_str()), 0);
  }
  // the rows fetched before the server stopped (the next thousand may have arrived)
  EXPECT_TRUE(rows == 1000 || rows == 2000) << rows;
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0].rfind("ERROR: postgresql cannot read rowset <t> of <" + db.Uri() + ">: ", 0), 0u)
      << Errors()[0];
  KezDcCMError::ClearErrors();
  data->GetNextLine();  // tries to reconnect, and says it cannot
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0].rfind("ERROR: postgresql cannot reconnect to <" + db.Uri() + ">: ", 0), 0u) << Errors()[0];
  KezDcQrQuery::DeleteAllQueries();
  KezDcDbDataSourceFactory::UnregisterDataSource("b");
  EXPECT_EQ(db.Held(), "0/0/0/0");
  KezDcCMError::ClearErrors();
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresTest, ::testing::Values(Backend::kPostgres), ParamName);

}  // namespace
}  // namespace test
}  // namespace kez
