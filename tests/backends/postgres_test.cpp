// What only the PostgreSQL backend does: URI options and masked passwords,
// the server's column types, prefetching, and its failures.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "backends/BackendFixture.h"
#include "database/access/postgresql/PgOptions.h"

namespace kez {
namespace test {
namespace {

// The sources listed by the factory, one a line.
std::string Listed() {
  std::string listed;
  for (const auto& source : KezDcDbDataSourceFactory::GetDataSources()) listed += source.second.Std() + "\n";
  return listed;
}

// Checks that the first error so far starts with the text, and clears them.
void SaidFirst(const std::string& start) {
  std::vector<std::string> errors = Errors();
  EXPECT_TRUE(!errors.empty() && errors[0].rfind(start, 0) == 0) << ::testing::PrintToString(errors);
  for (const std::string& error : errors) EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  KezDcCMError::ClearErrors();
}

using PostgresUriTest = KezTest;

TEST_F(PostgresUriTest, LibraryOptionsAreTakenOutAndPasswordsMasked) {
  kez::detail::PgOptions o;
  ASSERT_TRUE(kez::detail::ParsePostgresUri(
      "postgres://u:s3cret@h:5/db?sslmode=disable&batch=50&text_size=9&password=x&max_field_size=7", &o));
  EXPECT_EQ(o.conninfo, "postgres://u:s3cret@h:5/db?sslmode=disable&password=x");
  EXPECT_EQ(o.shown, "postgres://u:***@h:5/db?sslmode=disable&batch=50&text_size=9&password=***&max_field_size=7");
  EXPECT_EQ(std::to_string(o.batch) + " " + std::to_string(o.text_size) + " " + std::to_string(o.max_field_size),
            "50 9 7");
  EXPECT_EQ(kez::detail::MaskPostgresPassword("postgresql://u@h/db"), "postgresql://u@h/db");
  EXPECT_EQ(kez::detail::MaskPostgresPassword("postgresql://u:p@w@h"), "postgresql://u:***@h");
  EXPECT_FALSE(kez::detail::ParsePostgresUri("postgresql://u:pw@h/db?batch=0", &o));
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"ERROR: postgresql data source <postgresql://u:***@h/db?batch=0>: "
                                     "option <batch> must be a whole number from 1 to 2147483647, not <0> \n"});
  KezDcCMError::ClearErrors();
  // Catalog lines take PostgreSQL URIs, listed without their password.
  TempDir dir("kez_pg_catalog");
  std::ofstream(dir.File("catalog"))
      << "sales = postgresql://kez:pw@db.example.com/sales?batch=100\nold = postgres://db.example.com/old\n";
  EXPECT_TRUE(KezDcDbDataSourceFactory::LoadCatalogFile(dir.File("catalog").c_str()));
  EXPECT_EQ(KezDcDbDataSourceFactory::GetDataSourceUri("sales").Std(),
            "postgresql://kez:pw@db.example.com/sales?batch=100");
  EXPECT_EQ(Listed(), "postgres://db.example.com/old\npostgresql://kez:***@db.example.com/sales?batch=100\n");
  KezDcDbDataSourceFactory::ResetCatalog();
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  // A password reaches no message and no listing.
  KezDcDbDataSourceFactory::RegisterDataSource("secret", "postgresql://kez:hunter2@127.0.0.1:1/kez?connect_timeout=2");
  KezDcQrQuery::NewQuery("Get(@secret:main:t:{*}:1:v)")->DoQuery();
  EXPECT_NE(Listed().find("postgresql://kez:***@127.0.0.1:1/kez"), std::string::npos) << Listed();
  EXPECT_EQ(Listed().find("hunter2"), std::string::npos);
  KezDcQrQuery::DeleteAllQueries();
  KezDcDbDataSourceFactory::UnregisterDataSource("secret");
  SaidFirst("ERROR: postgresql cannot connect to <postgresql://kez:***@127.0.0.1:1/kez?connect_timeout=2>: ");
}

// BackendTest over PostgreSQL alone.
class PostgresTest : public BackendTest {
 protected:
  // Fills t (one text column v) with rows v1 ... v2500.
  void Fill() { db_->Sql("CREATE TABLE t (v TEXT); INSERT INTO t SELECT 'v' || g FROM generate_series(1, 2500) g"); }
  // Inserts the texts, one row each, into t(v) through the data source "b".
  static void Insert(const std::vector<std::string>& values) {
    for (const std::string& value : values)
      RunQuery("Put(\"" + value + "\", @b:main:t:{v}:1:v)"), RunQuery("Put(@b:main:t:{v}:1)");
  }
  static std::string Failure(const std::string& what, const std::string& message, const char* state) {
    return "ERROR: postgresql " + what + ": " + message + " (SQLSTATE " + state + ") \n";
  }
};

TEST_P(PostgresTest, ServerTypesMapToFieldsAndKeepEveryDigit) {
  const std::string types = db_->Schema() + "_s.types";
  db_->Sql("CREATE SCHEMA IF NOT EXISTS " + db_->Schema() + "_s; CREATE TABLE " + types +
           " (a int2, b int4, c int8, d float4, e float8, f numeric, g varchar(5), h char(3), i text, j json,"
           " k date, l uuid, m bytea, n boolean); INSERT INTO " +
           types +
           " VALUES (-32768, 2147483647, 9223372036854775807, 0.5, 0.1,"
           " 12345678901234567890.123456789012345678901234567890, 'été', 'ab', 't', '{\"k\": 1}', '2024-02-29',"
           " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x00ff', true)");
  Use("text_size=40");
  auto* data = static_cast<KezDcQrQRData*>(KezDcQrQResult::NewQResult(("@b:main:" + types + ":{*}:1").c_str()));
  data->GetData();
  KezDcQrQRAccessor* accessor = data->p_QRAccessor;
  ASSERT_TRUE(accessor && accessor->p_BufferBinding && data->p_RowBuffer);
  std::string values;
  for (uint32_t i = 0; i < accessor->NbAtt; ++i) {
    const KezDcDbBinding& b = (*accessor->p_BufferBinding)[i];
    const char* field = reinterpret_cast<const char*>(data->p_RowBuffer->data() + b.offset);
    values += std::string(field, strnlen(field, b.maxlen)) + "|";
  }
  EXPECT_EQ(values,
            "-32768|2147483647|9223372036854775807|0.5|0.1|12345678901234567890.123456789012345678901234567890|été|ab "
            "|t|{\"k\": 1}|2024-02-29|a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11|\\x00ff|t|");
  KezDcQrQuery::DeleteAllQueries();
  db_->Sql("DROP SCHEMA " + db_->Schema() + "_s CASCADE");
}

TEST_P(PostgresTest, RowsComeAThousandPerRoundTripWhateverTheBlock) {
  Fill();
  Use();
  for (const char* block : {"1", "10", "999"}) {
    long before = kez::detail::PostgresRoundTrips();
    std::string path = std::string("@b:main:t:{v}:") + block;
    std::vector<std::string> values = Walk(path, path + ":v");
    EXPECT_EQ(values.size(), 2500u) << block;
    EXPECT_EQ(values.back(), "v2500");
    EXPECT_EQ(kez::detail::PostgresRoundTrips() - before, 3) << block;
    KezDcQrQuery::DeleteAllQueries();
  }
}

// A missing table, a denied permission and a statement timeout: each is said
// once, in the server's words, naming the rowset and the data source.
TEST_P(PostgresTest, MissingTableDeniedPermissionAndTimeoutAreReported) {
  db_->Sql(
      "DO $$ BEGIN CREATE ROLE kez_visitor LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
      "GRANT USAGE ON SCHEMA " +
      db_->Schema() +
      " TO kez_visitor; CREATE TABLE secret (v TEXT); CREATE VIEW slow AS SELECT pg_sleep(2)::text AS v");
  const struct {
    std::string uri, table, what, message, state;
  } cases[] = {
      {db_->Uri(), "nowhere", "open", "relation \"nowhere\" does not exist", "42P01"},
      {db_->UriAs("kez_visitor", ""), "secret", "open", "permission denied for table secret", "42501"},
      {db_->UriAs("kez", "", "-cstatement_timeout%3D100"), "slow", "read",
       "canceling statement due to statement timeout", "57014"},
  };
  for (const auto& c : cases) {
    UseUri(c.uri);
    EXPECT_EQ(Get("@b:main:" + c.table + ":{*}:1:v"), "");
    Said({Failure("cannot " + c.what + " rowset <" + c.table + "> of <" + c.uri + ">", c.message, c.state.c_str())});
  }
}

TEST_P(PostgresTest, AUniqueViolationRollsItsBatchBackAndSaysHowManyRowsWereLost) {
  db_->Sql("CREATE TABLE t (v TEXT PRIMARY KEY)");
  Use("batch=10");
  Insert({"a", "b", "c", "b", "e"});
  KezDcQrQuery::DeleteAllQueries();  // commits, and finds the batch failed
  const std::string shown = "<" + db_->Uri("batch=10") + ">";
  Said({Failure("cannot insert a row into <t> of " + shown + " (row 4 of the batch)",
                "duplicate key value violates unique constraint \"t_pkey\"", "23505"),
        "ERROR: postgresql rolled back the transaction on " + shown +
            ": 5 rows inserted since the last commit were not committed \n"});
  EXPECT_EQ(db_->Select("SELECT count(*) FROM t"), (Table{{"0"}}));
  Insert({"a", "b"});
  KezDcQrQuery::DeleteAllQueries();
  EXPECT_EQ(db_->Select("SELECT v FROM t ORDER BY v"), (Table{{"a"}, {"b"}}));
}

TEST_P(PostgresTest, ABatchLostWithItsConnectionIsCountedAndTheSessionReconnects) {
  db_->Sql("CREATE TABLE t (v TEXT)");
  Use("batch=100");
  Insert({"a", "b", "c"});
  db_->TerminateLibraryConnections();
  KezDcQrQuery::DeleteAllQueries();
  EXPECT_EQ(CountError("ERROR: postgresql lost the connection to <" + db_->Uri("batch=100") +
                       ">: 3 rows inserted since the last commit were not committed \n"),
            1)
      << ::testing::PrintToString(Errors());
  KezDcCMError::ClearErrors();
  EXPECT_EQ(db_->Select("SELECT count(*) FROM t"), (Table{{"0"}}));
  Use();
  Insert({"d"});
  db_->TerminateLibraryConnections();
  Insert({"e"});  // fails: the connection is gone, and says so
  Said({"ERROR: postgresql cannot insert a row into <t> of <" + db_->Uri() +
            ">: terminating connection due to administrator command (SQLSTATE 08006) \n",
        "ERROR in QrQRData::PutQResult  Error in InsertRow with Rc=1 \n"});
  Insert({"f"});  // reconnects
  EXPECT_EQ(db_->Select("SELECT v FROM t ORDER BY v"), (Table{{"d"}, {"f"}}));
}

// A walk whose connection ends, or whose server stops, after its fifth row
// reads the rows already fetched (a thousand or two), then says so.
int WalkEndedAtTheFifthRow(const char* block, const std::function<void()>& end) {
  int rows = 0;
  for (KezDcQrQResult* data = KezDcQrQResult::NewQResult(block); data->IsMoreData() && rows < 3000;
       data->GetNextLine()) {
    if (++rows == 5) end();
  }
  return rows;
}

TEST_P(PostgresTest, AWalkWhoseConnectionEndsStopsWithAnErrorAndTheNextWalkReconnects) {
  Fill();
  Use();
  int rows = WalkEndedAtTheFifthRow("@b:main:t:{v}:10", [&] { db_->TerminateLibraryConnections(); });
  EXPECT_TRUE(rows == 1000 || rows == 2000) << rows;
  EXPECT_EQ(Errors().size(), 1u);
  SaidFirst("ERROR: postgresql cannot read rowset <t> of <" + db_->Uri() + ">: ");
  KezDcQrQResult::NewQResult("@b:main:t:{v}:10")->GetNextLine();  // starts again, on a new connection
  EXPECT_EQ(Get("@b:main:t:{v}:10:v"), "v2");
}

TEST_P(PostgresTest, ASerializationFailureAtTheStartOfAWalkIsRetried) {
  db_->Sql(
      "CREATE SEQUENCE tries; CREATE FUNCTION flaky() RETURNS text LANGUAGE plpgsql VOLATILE AS $$ BEGIN"
      " IF nextval('tries') < 3 THEN RAISE EXCEPTION 'try again' USING ERRCODE = '40001'; END IF;"
      " RETURN 'done'; END $$; CREATE VIEW flaky_view AS SELECT flaky() AS v");
  Use();
  EXPECT_EQ(Get("@b:main:flaky_view:{v}:1:v"), "done");
}

// Stopping the server would break the other tests that share it: the test
// runs again in a process of its own beside a server of its own.
TEST_P(PostgresTest, AWalkWhoseServerStopsEndsWithAnErrorAndNothingLeaks) {
  if (!std::getenv("KEZDCQR_TEST_PG_PRIVATE")) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "KEZDCQR_TEST_PG_PRIVATE=1 " + std::string(KEZDCQR_TESTS_DIR) + "/../scripts/with-pg.sh '" +
                          self + "' --gtest_filter='*AWalkWhoseServerStops*' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return;
  }
  Fill();
  Use();
  int rows = WalkEndedAtTheFifthRow("@b:main:t:{v}:10", [] {
    std::string owner = std::getenv("KEZDCQR_TEST_PG_OWNER") ? std::getenv("KEZDCQR_TEST_PG_OWNER") : "";
    std::string stop = (owner.empty() ? "" : "runuser -u " + owner + " -- ") + std::getenv("KEZDCQR_TEST_PG_BIN") +
                       "/pg_ctl -D " + std::getenv("KEZDCQR_TEST_PG_DATA") + " -m fast -w stop >/dev/null";
    ASSERT_EQ(std::system(stop.c_str()), 0);
  });
  EXPECT_TRUE(rows == 1000 || rows == 2000) << rows;
  SaidFirst("ERROR: postgresql cannot read rowset <t> of <" + db_->Uri() + ">: ");
  KezDcQrQResult::NewQResult("@b:main:t:{v}:10")->GetNextLine();  // tries to reconnect, and says it cannot
  SaidFirst("ERROR: postgresql cannot reconnect to <" + db_->Uri() + ">: ");
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresTest, ::testing::Values(Backend::kPostgres), ParamName);

}  // namespace
}  // namespace test
}  // namespace kez
