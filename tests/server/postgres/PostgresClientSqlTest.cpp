// Client statements on PostgreSQL: what the lexical checks refuse before the server sees a
// statement, what the plan tells about tables, and that a statement that gets through runs as
// the read-only role and cannot leave it.
#include <gtest/gtest.h>

#include "../StorageBackends.h"
#include "platform/text/Strings.h"
#include "storage/PostgresClientSql.h"

namespace tv {
namespace {

struct StatementCase {
    const char* sql;
    bool write;
    bool allowed;
};

TEST(PostgresClientSql, StatementsOutsideTheSafeFormAreRefusedBeforeTheServerSeesThem) {
    const StatementCase cases[] = {
        {"SELECT K, COALESCE(X, '') FROM demo.doc WHERE UPPER(K) LIKE 'A%'", false, true},
        {"SELECT COUNT(*), MAX(N) FROM demo.doc GROUP BY K HAVING SUM(N) > 0", false, true},
        {"WITH c AS (SELECT K FROM demo.doc) SELECT K FROM c", false, true},
        {"SELECT K FROM demo.doc WHERE K IN (SELECT K FROM demo.doc)", false, true},
        {"INSERT INTO demo.doc (K, X) VALUES ('a', 'b')", true, true},
        {"INSERT INTO demo.doc (K, X) VALUES ('a', 'b')", false, false},
        {"UPDATE demo.doc SET X = SUBSTR(X, 1, 2)", true, true},
        {"SELECT 'a;b' FROM demo.doc;", false, true},
        {"SELECT 1; SELECT 2", false, false},
        {"SELECT set_config('role', 'postgres', true)", false, false},
        {"SELECT pg_catalog.set_config('role', 'postgres', true)", false, false},
        {"SELECT \"set_config\"('role', 'postgres', true)", false, false},
        {"SELECT pg_read_file('/etc/passwd')", false, false},
        {"SELECT query_to_xml('select * from system.klbma', true, true, '')", false, false},
        {"SELECT nextval('s')", false, false},
        {"SELECT $a$ ' $a$, set_config('role','postgres',true) --'", false, false},
        {"SELECT E'\\'' , set_config('role','postgres',true) --'", false, false},
        {"SET ROLE postgres", false, false},
        {"COPY demo.doc TO PROGRAM 'id'", true, false},
        {"EXPLAIN ANALYZE DELETE FROM demo.doc", true, false},
        {"DO 'BEGIN END'", true, false},
        {"DROP TABLE demo.doc", true, false},
        {"SELECT [K] FROM demo.doc", false, false},
        // Comments end where the server ends them: at a carriage return, and nested.
        {"SELECT 1 --\r, query_to_xml('select 1', true, true, '')\n", false, false},
        {"SELECT 1 /* /* */ , query_to_xml('select 1', true, true, '') */", false, true},
        {"SELECT 1 /* /* */ */ , query_to_xml('select 1', true, true, '')", false, false},
        {"SELECT 1 /* /* */ */ ; SELECT 2", false, false},
        {"   ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.allowed) {
            EXPECT_NO_THROW(CheckPostgresClientStatement(c.sql, c.write));
        } else {
            try {
                CheckPostgresClientStatement(c.sql, c.write);
                ADD_FAILURE() << "accepted";
            } catch (const EStorageError& e) {
                EXPECT_EQ(e.Code(), EStorageError::kRefused);
            }
        }
    }
}

TEST(PostgresClientSql, PlanRelationsNameEveryTableWithItsSchemaAndTheWrittenOne) {
    const std::string plan = R"([{"Plan": {"Node Type": "ModifyTable", "Operation": "Update",
        "Relation Name": "doc", "Schema": "demo", "Alias": "doc", "Plans": [
        {"Node Type": "Seq Scan", "Relation Name": "doc", "Schema": "demo", "Alias": "doc"},
        {"Node Type": "Index Scan", "Index Name": "klbma_pkey", "Relation Name": "klbma", "Schema": "system",
         "Output": ["\"Relation Name\": \"fake\""]}]}}])";
    const auto r = PlanRelations(plan);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].written);
    EXPECT_EQ(r[0].schema, "demo");
    EXPECT_FALSE(r[1].written);
    EXPECT_EQ(r[2].table, "klbma");
    EXPECT_EQ(r[2].schema, "system");

    TableLimits limits;
    limits.readCompany = {"DOC"};
    limits.writeCompany = {"DOC"};
    limits.readSystem = {"KLBMG"};
    EXPECT_THROW(CheckPlanAgainstLimits(r, limits, "demo", "system", true, ""), EStorageError);  // KLBMA
    limits.readSystem.insert("KLBMA");
    EXPECT_NO_THROW(CheckPlanAgainstLimits(r, limits, "demo", "system", true, ""));
    EXPECT_THROW(CheckPlanAgainstLimits(r, limits, "demo", "system", false, ""), EStorageError);  // a write
    EXPECT_THROW(CheckPlanAgainstLimits(r, limits, "other", "system", true, ""), EStorageError);  // another company
}

// On a real server: a statement that passes the checks runs as the reader role in a read-only
// transaction, and the session is itself again afterwards.
TEST(PostgresClientSql, ClientStatementsRunAsTheReaderRoleAndLeaveTheSessionAsItWas) {
    if (!test::PgTestDsn()) GTEST_SKIP() << "TV_PG_TEST_DSN is not set";
    test::PgScratchDatabase scratch;
    auto db = PostgresStorage::Open(scratch.Dsn());
    db->SetCodePage(kUtf8CodePage);
    db->ExecScript("CREATE TABLE SECRETS (S VARCHAR(20)); INSERT INTO SECRETS VALUES ('hidden')");
    db->OpenCompany("DEMO", true);
    db->ExecScript("CREATE TABLE $$DOC (K VARCHAR(80))");
    TableLimits limits;
    limits.readCompany = {"DOC"};
    limits.writeCompany = {"DOC"};
    const std::string reader = scratch.name() + "_reader", writer = scratch.name() + "_writer";
    auto who = [&] { return db->Query("SELECT current_user").rows.at(0).at(0).AsString(); };
    const std::string me = who();
    SqlRows r = db->QueryLimited("SELECT current_user FROM $$DOC UNION ALL SELECT current_user", {}, limits);
    EXPECT_EQ(r.rows.at(0).at(0).AsString(), reader);
    EXPECT_EQ(who(), me);
    {
        Transaction tx(*db);
        db->ExecLimited("INSERT INTO $$DOC (K) VALUES (current_user)", {}, limits);
        EXPECT_EQ(who(), me);  // still the session's own user inside the transaction
        db->Exec("INSERT INTO $$DOC (K) VALUES ('own')");
        tx.Commit();
    }
    SqlRows rows = db->Query("SELECT K FROM $$DOC ORDER BY K");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][0].AsString(), "own");
    EXPECT_EQ(rows.rows[1][0].AsString(), writer);  // the batch statement ran as the writer role
    // Tables outside the limits stay out of reach, however they are named.
    for (const char* sql : {"SELECT S FROM SECRETS", "SELECT S FROM system.secrets", "SELECT relname FROM pg_class",
                            "SELECT table_name FROM information_schema.tables",
                            "WITH d AS (DELETE FROM $$DOC RETURNING K) SELECT K FROM d"})
        EXPECT_THROW(db->QueryLimited(sql, {}, limits), EStorageError) << sql;
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM $$DOC").rows[0][0].AsInteger(), 2);
}

// A database copied under another name gets roles of its own, granted on the company schemas
// it brought along; client statements would otherwise be refused in the copy.
TEST(PostgresClientSql, ACopiedDatabaseGrantsItsOwnRolesOnEveryCompany) {
    if (!test::PgTestDsn()) GTEST_SKIP() << "TV_PG_TEST_DSN is not set";
    test::PgScratchDatabase original;
    {
        auto db = PostgresStorage::Open(original.Dsn());
        db->SetCodePage(kUtf8CodePage);
        db->OpenCompany("DEMO", true);
        db->ExecScript("CREATE TABLE $$DOC (K VARCHAR(80)); INSERT INTO $$DOC VALUES ('kept')");
    }
    test::PgScratchDatabase copy(original.name());
    auto db = PostgresStorage::Open(copy.Dsn());
    db->SetCodePage(kUtf8CodePage);
    db->OpenCompany("DEMO");
    TableLimits limits;
    limits.readCompany = {"DOC"};
    limits.writeCompany = {"DOC"};
    SqlRows r = db->QueryLimited("SELECT K, current_user FROM $$DOC", {}, limits);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].AsString(), "kept");
    EXPECT_EQ(r.rows[0][1].AsString(), copy.name() + "_reader");
    Transaction tx(*db);
    EXPECT_NO_THROW(db->ExecLimited("UPDATE $$DOC SET K = 'changed'", {}, limits));
}

}  // namespace
}  // namespace tv
