#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StorageBackends.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {
namespace {

using test::StorageTestBase;

class StorageTest : public StorageTestBase {
protected:
    void SetUp() override {
        StorageTestBase::SetUp();
        if (IsSkipped()) return;
        db->ExecScript("CREATE TABLE SYSOPEN (A VARCHAR(20), B DOUBLE PRECISION, C BLOB);"
                       "CREATE TABLE SYSSECRET (S VARCHAR(20))");
        db->Exec("INSERT INTO SYSSECRET (S) VALUES ('hidden')");
        db->OpenCompany("DEMO", true);
        db->ExecScript("CREATE TABLE $$DOC (K VARCHAR(10) NOT NULL, X VARCHAR(255), N DOUBLE PRECISION, PRIMARY KEY (K));"
                       "CREATE TABLE $$MASTER (K VARCHAR(10), NAME VARCHAR(60))");
        db->Exec("INSERT INTO $$DOC (K, X, N) VALUES ('1', 'a', 1.5)");
        db->Exec("INSERT INTO $$MASTER (K, NAME) VALUES ('M', 'master')");
    }
    int Count(const std::string& table) { return db->Query("SELECT COUNT(*) FROM " + table).rows[0][0].AsInteger(); }
    TableLimits Limits() const {
        TableLimits l;
        l.readSystem = {"SYSOPEN"};
        l.readCompany = {"DOC", "MASTER"};
        l.writeCompany = {"DOC"};
        return l;
    }
};

TEST_P(StorageTest, ValuesKeepTheirKindThroughParameters) {
    db->Exec("INSERT INTO SYSOPEN (A, B, C) VALUES (?, ?, ?)", {"text", 2.25, Variant::FromBytes(std::string("\0\1\2", 3))});
    db->Exec("INSERT INTO SYSOPEN (A, B, C) VALUES (?2, ?1, ?3)", {7, Variant::Null(), Variant()});
    SqlRows r = db->Query("SELECT A, B, C FROM SYSOPEN ORDER BY B DESC");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.columns, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(r.rows[0][0].IsNull());                 // ?2 bound the null
    EXPECT_EQ(r.rows[0][1].AsInteger(), 7);
    EXPECT_TRUE(r.rows[0][2].IsNull());                 // empty binds as null
    EXPECT_EQ(r.rows[1][0].AsString(), "text");
    EXPECT_DOUBLE_EQ(r.rows[1][1].AsDouble(), 2.25);
    EXPECT_EQ(r.rows[1][2].Bytes(), std::string("\0\1\2", 3));
    EXPECT_EQ(r.ColumnIndex("b"), 1);
    EXPECT_EQ(r.ColumnIndex("Z"), -1);
}

TEST_P(StorageTest, MissingParameterIsAnErrorNotANull) {
    EXPECT_THROW(db->Query("SELECT A FROM SYSOPEN WHERE A = ?2", {"x"}), EStorageError);
}

// Texts travel in the code page and are stored as Unicode; quotes and a GBK character whose
// second byte is a backslash survive both bound values and literals quoted by the client.
TEST_P(StorageTest, GbkTextWithQuotesAndBackslashTrailByteRoundTrips) {
    const std::string tricky = "O'Brien \"x\" \x95\x5C\x81\x5C' OR '1'='1 \\";  // 昞乗 in GBK
    db->SetCodePage(CP_GB);
    db->Exec("INSERT INTO $$DOC (K, X) VALUES ('2', ?)", {tricky});
    db->Exec("INSERT INTO $$DOC (K, X) VALUES ('3', " + QuotedStr(tricky) + ")");
    SqlRows byLiteral = db->Query("SELECT K, X FROM $$DOC WHERE X = " + QuotedStr(tricky) + " ORDER BY K");
    ASSERT_EQ(byLiteral.rows.size(), 2u);
    for (const auto& row : byLiteral.rows) EXPECT_EQ(row[1].AsString(), tricky);
    EXPECT_EQ(Count("$$DOC"), 3);  // the quote inside the text closed nothing
    {
        CodePageScope utf8(*db, kUtf8CodePage);
        SqlRows stored = db->Query("SELECT X FROM $$DOC WHERE K = '2'");
        EXPECT_EQ(stored.rows[0][0].AsString(), ToUtf8(tricky, CP_GB));
        EXPECT_NE(stored.rows[0][0].AsString().find("昞乗"), std::string::npos);
    }
    // A wide string binds as Unicode whatever the code page.
    db->Exec("INSERT INTO $$DOC (K, X) VALUES ('4', ?)", {Utf8ToWide("设备")});
    EXPECT_EQ(db->Query("SELECT X FROM $$DOC WHERE K = '4'").rows[0][0].AsString(), FromUtf8("设备", CP_GB));
}

// LIKE reads as SQLite reads it on every back end: ASCII letters in either case, other letters
// exactly, a backslash as itself unless the statement names it the escape character; by the
// server's statements and by client ones.
TEST_P(StorageTest, LikeFindsTheSameRowsOnEveryBackEnd) {
    CodePageScope utf8(*db, kUtf8CodePage);
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"2", "abcdef"}, {"3", "ABCxyz"}, {"4", "é"}, {"5", "É"}, {"6", "a\\bc"}, {"7", "批量单据 012345"}, {"8", "50%"}};
    for (const auto& [k, x] : rows) db->Exec("INSERT INTO $$DOC (K, X) VALUES (?, ?)", {k, x});
    const struct {
        std::string condition, keys;
    } cases[] = {
        {"X LIKE 'abc%'", "2,3"},
        {"X LIKE 'ABC%'", "2,3"},
        {"X LIKE '%12345%'", "7"},
        {"X like '%单据%'", "7"},
        {"X LIKE '%é%'", "4"},
        {"X LIKE '%É%'", "5"},
        {"X LIKE '%\\%'", "6"},
        {"X LIKE 'a\\b%'", "6"},
        {"X LIKE 'a\\\\b%' ESCAPE '\\'", "6"},
        {"X LIKE '50!%' ESCAPE '!'", "8"},
        {"X LIKE '%' || 'B%'", "2,3,6"},
        {"X NOT LIKE '%a%' AND K <> '1'", "4,5,7,8"},
        {"(X LIKE '%5%')", "7,8"},
    };
    for (const auto& c : cases) {
        const std::string sql = "SELECT K FROM $$DOC WHERE " + c.condition + " ORDER BY K";
        for (const bool client : {false, true}) {
            SqlRows r = client ? db->QueryLimited(sql, {}, Limits()) : db->Query(sql);
            std::string keys;
            for (const auto& row : r.rows) keys += (keys.empty() ? "" : ",") + row[0].AsString();
            EXPECT_EQ(keys, c.keys) << c.condition << (client ? " (client)" : "");
        }
    }
}

TEST_P(StorageTest, TransactionRollsBackUnlessCommitted) {
    {
        Transaction tx(*db);
        db->Exec("DELETE FROM $$DOC");
    }
    EXPECT_EQ(Count("$$DOC"), 1);
    {
        Transaction outer(*db);
        db->Exec("INSERT INTO $$DOC (K) VALUES ('o')");
        {
            Transaction inner(*db);
            db->Exec("INSERT INTO $$DOC (K) VALUES ('i')");
        }
        outer.Commit();
    }
    EXPECT_EQ(Count("$$DOC"), 2);
    EXPECT_EQ(db->Query("SELECT K FROM $$DOC WHERE K = 'i'").rows.size(), 0u);
}

TEST_P(StorageTest, ErrorsCarryCodeAndStatementAndTryExecDoesNotThrow) {
    try {
        db->Exec("INSERT INTO $$DOC (K) VALUES ('1')");  // duplicate key
        FAIL() << "duplicate key accepted";
    } catch (const EStorageError& e) {
        EXPECT_NE(e.Code(), 0);
        EXPECT_NE(e.Statement().find("INSERT INTO"), std::string::npos);
    }
    std::string why;
    EXPECT_FALSE(db->TryExec("INSERT INTO NO_SUCH_TABLE VALUES (1)", {}, &why));
    EXPECT_NE(UpperCase(why).find("NO_SUCH_TABLE"), std::string::npos);  // PostgreSQL names it in lower case
    EXPECT_TRUE(db->TryExec("UPDATE $$DOC SET X = 'b' WHERE K = '1'"));
    EXPECT_EQ(db->ChangedRows(), 1);
}

// Texts of a column are read back as stored whatever repeats among them: a text equal to the
// row before, one that changes back, an empty one beside a null, a long one, in the code page
// (GBK) and in UTF-8.
TEST_P(StorageTest, RepeatedAndChangingTextsOfAColumnReadBackAsStored) {
    const std::string longText(400, 'L');
    const std::string longOther = std::string(399, 'L') + "M";  // differs only at the end
    struct Case {
        const char* key;
        Variant x;
    };
    const std::vector<Case> cases = {
        {"a1", Variant(FromUtf8("叉车", CP_GB))}, {"a2", Variant(FromUtf8("叉车", CP_GB))},
        {"a3", Variant(FromUtf8("设备", CP_GB))}, {"a4", Variant(FromUtf8("叉车", CP_GB))},
        {"a5", Variant(std::string())},           {"a6", Variant::Null()},
        {"a7", Variant(std::string())},           {"a8", Variant(longText)},
        {"a9", Variant(longText)},                {"b1", Variant(longOther)},
        {"b2", Variant("km")},                    {"b3", Variant("km")},
    };
    db->ExecScript("CREATE TABLE $$MEMO (K VARCHAR(10), X VARCHAR(2000))");
    db->SetCodePage(CP_GB);
    for (const auto& c : cases) db->Exec("INSERT INTO $$MEMO (K, X) VALUES (?, ?)", {c.key, c.x});
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "QueryRepeated" : "Query");
        const std::string sql = "SELECT K, X FROM $$MEMO WHERE K <> ? ORDER BY K";
        SqlRows r = repeated ? db->QueryRepeated(sql, {"1"}) : db->Query(sql, {"1"});
        ASSERT_EQ(r.rows.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].key);
            EXPECT_EQ(r.rows[i][0].AsString(), cases[i].key);
            if (cases[i].x.IsNull()) {
                EXPECT_TRUE(r.rows[i][1].IsNull());
            } else {
                EXPECT_TRUE(r.rows[i][1].IsStr());
                EXPECT_EQ(r.rows[i][1].AsString(), cases[i].x.AsString());
            }
        }
    }
    CodePageScope utf8(*db, kUtf8CodePage);
    SqlRows r = db->Query("SELECT X FROM $$MEMO WHERE K IN ('a1', 'a2', 'a3', 'a4') ORDER BY K");
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[1][0].AsString(), "叉车");
    EXPECT_EQ(r.rows[2][0].AsString(), "设备");
    EXPECT_EQ(r.rows[3][0].AsString(), "叉车");
}

// A statement run again and again with other values gives each run its own rows, keeps doing
// so after a rolled-back transaction and a failed run, and past the number of statements a
// connection keeps prepared.
TEST_P(StorageTest, RepeatedQueriesAnswerEachRunWithItsOwnValues) {
    db->Exec("INSERT INTO $$DOC (K, X, N) VALUES ('2', 'b', 2), ('3', 'c', 3)");
    const std::string sql = "SELECT K, N FROM $$DOC WHERE K IN (?, ?) ORDER BY K";
    struct Case {
        const char *a, *b;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {{"1", "2", {"1", "2"}}, {"3", "9", {"3"}}, {"8", "9", {}}, {"3", "1", {"1", "3"}}};
    auto check = [&] {
        for (const auto& c : cases) {
            SqlRows r = db->QueryRepeated(sql, {c.a, c.b});
            std::vector<std::string> keys;
            for (const auto& row : r.rows) keys.push_back(row[0].AsString());
            EXPECT_EQ(keys, c.keys) << c.a << ", " << c.b;
            EXPECT_EQ(r.columns, (std::vector<std::string>{"K", "N"}));
        }
    };
    check();
    {
        Transaction tx(*db);
        check();
        db->Exec("DELETE FROM $$DOC WHERE K = '3'");
        EXPECT_TRUE(db->QueryRepeated(sql, {"3", "3"}).empty());
    }
    check();  // the delete was rolled back
    EXPECT_THROW(db->QueryRepeated(sql, {"1"}), EStorageError);  // a value missing
    check();
    for (int i = 0; i < 80; ++i) {
        const std::string own = "SELECT N + " + std::to_string(i) + " FROM $$DOC WHERE K = ?";
        ASSERT_EQ(db->QueryRepeated(own, {"2"}).rows.at(0).at(0).AsDouble(), 2 + i) << own;
    }
    check();
}

// The same value boxed: the same kind and the same contents.
void ExpectSameValue(const Variant& got, const Variant& want, const std::string& where) {
    EXPECT_EQ(got.Type(), want.Type()) << where;
    if (want.IsArray())
        EXPECT_EQ(got.Bytes(), want.Bytes()) << where;
    else
        EXPECT_EQ(VarToStr(got), VarToStr(want)) << where;
}

void ExpectSameRows(SqlResultView& view, const SqlRows& rows, const std::string& what) {
    ASSERT_EQ(view.RowCount(), rows.rows.size()) << what;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        for (std::size_t c = 0; c < rows.rows[r].size(); ++c)
            ExpectSameValue(view.Value(r, c).ToVariant(), rows.rows[r][c],
                            what + ", row " + std::to_string(r) + ", column " + std::to_string(c));
}

// Rows read in place hold what the boxed rows hold, value by value, in every code page: whole
// and fractional numbers, large ones, truth values, bytes, nulls, ASCII and converted texts
// repeating from row to row or not, and memos too long to be remembered.
TEST_P(StorageTest, RowsReadInPlaceHoldTheValuesOfTheBoxedRows) {
    db->ExecScript("CREATE TABLE $$VALS (K INTEGER NOT NULL, BIG BIGINT, D NUMERIC(12, 4), F DOUBLE PRECISION,"
                   " T VARCHAR(20), M VARCHAR(2000), B BLOB, PRIMARY KEY (K))");
    const std::string memo(300, 'm');
    const std::string longWord = [] {
        std::string w;
        for (int i = 0; i < 120; ++i) w += "设备";
        return w;
    }();
    db->SetCodePage(kUtf8CodePage);
    const std::vector<SqlParams> rows = {
        {1, 1LL << 40, 2.5, 0.125, "plain", memo, Variant::FromBytes(std::string("\0\1", 2))},
        {2, 7, 3, -1.5, "叉车", longWord, Variant::Null()},
        {3, Variant::Null(), -0.0001, 1e12, "叉车", longWord, Variant::FromBytes("")},
        {4, -9, Variant::Null(), Variant::Null(), "设备", memo, Variant::Null()},
        {5, 0, 1234567.8912, 0, "", Variant::Null(), Variant::Null()},
        {6, 0, 0, 0, Variant::Null(), "叉车", Variant::Null()},
    };
    db->ExecMany("INSERT INTO $$VALS (K, BIG, D, F, T, M, B) VALUES (?, ?, ?, ?, ?, ?, ?)", rows);
    const std::string sql = "SELECT K, BIG, D, F, T, M, B, K > ?, T || ?, NULL FROM $$VALS WHERE K >= ? ORDER BY K";
    for (const int codePage : {CP_GB, CP_BIG5, kUtf8CodePage}) {
        db->SetCodePage(codePage);
        const std::string suffix = FromUtf8("车", codePage);
        for (const int from : {1, 3, 9}) {
            const std::string what = "code page " + std::to_string(codePage) + ", from " + std::to_string(from);
            const SqlParams params = {2, suffix, from};
            const SqlRows want = db->QueryRepeated(sql, params);
            ASSERT_EQ(want.rows.size(), from == 9 ? 0u : 7u - static_cast<std::size_t>(from)) << what;
            ExpectSameRows(*db->QueryRepeatedView(sql, params), want, what);
            ExpectSameRows(*db->SendRepeated(sql, params)->TakeView(), want, what + ", sent ahead");
            // Each value read twice in a row, as a reader of a derived column does.
            auto view = db->QueryRepeatedView(sql, params);
            for (std::size_t r = 0; r < want.rows.size(); ++r)
                for (std::size_t c : {4u, 5u, 4u, 5u})
                    ExpectSameValue(view->Value(r, c).ToVariant(), want.rows[r][c], what + ", again");
        }
    }
}

// A statement sent ahead gives at Take what QueryRepeated would give then, whatever the
// connection did in between: other statements get their own answers (the connection is not
// left waiting on the rows on the wire), a write of this connection shows in the rows, the texts
// come in the code page of the send, a failure is raised by Take and not by the bystander, and
// rows dropped unread leave the connection usable.
TEST_P(StorageTest, RowsSentAheadAnswerAsTheRepeatedQueryWhateverHappensMeanwhile) {
    db->SetCodePage(CP_GB);
    const std::string word = FromUtf8("叉车", CP_GB);
    db->Exec("INSERT INTO $$DOC (K, X, N) VALUES ('2', ?, 2), ('3', 'c', 0)", {word});
    const std::string sql = "SELECT K, X, 6 / N FROM $$DOC WHERE K IN (?, ?) ORDER BY K";
    auto keys = [](const SqlRows& r) {
        std::string out;
        for (const auto& row : r.rows) out += row[0].AsString();
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char *a, *b;
        std::string want;  // keys, or "error"
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, "1", "2", "12"},
        {"another query", [&] { EXPECT_EQ(Count("$$MASTER"), 1); }, "1", "2", "12"},
        {"a failed statement", [&] { EXPECT_FALSE(db->TryExec("INSERT INTO $$NOWHERE (K) VALUES ('x')")); }, "1", "2", "12"},
        {"a write of this connection", [&] { db->Exec("DELETE FROM $$DOC WHERE K = '1'"); }, "1", "2", "2"},
        {"another code page", [&] {
             CodePageScope utf8(*db, kUtf8CodePage);
             EXPECT_EQ(db->Query("SELECT X FROM $$DOC WHERE K = '2'").rows.at(0).at(0).AsString(), "叉车");
         }, "2", "9", "2"},
        // SQLite divides by zero into a null.
        {"a division by zero in the rows", [&] { EXPECT_EQ(Count("$$MASTER"), 1); }, "3", "2",
         GetParam() == "postgres" ? "error" : "23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two sent: one taken boxed, one read in place.
        std::unique_ptr<SentQuery> ahead = db->SendRepeated(sql, {c.a, c.b});
        std::unique_ptr<SentQuery> inPlace = db->SendRepeated(sql, {c.a, c.b});
        c.meanwhile();
        if (c.want == "error") {
            EXPECT_THROW(ahead->Take(), EStorageError);
            EXPECT_THROW(inPlace->TakeView(), EStorageError);
        } else {
            std::unique_ptr<SqlResultView> view = inPlace->TakeView();
            std::string viewKeys;
            for (std::size_t n = 0; n < view->RowCount(); ++n) viewKeys += view->Value(n, 0).text;
            EXPECT_EQ(viewKeys, c.want);
            SqlRows r = ahead->Take();
            EXPECT_EQ(keys(r), c.want);
            EXPECT_EQ(r.columns.size(), 3u);
            for (const auto& row : r.rows) {
                if (row[0].AsString() == "2") {
                    EXPECT_EQ(row[1].AsString(), word);
                }
            }
            EXPECT_EQ(keys(db->QueryRepeated(sql, {c.a, c.b})), c.want);
        }
    }
    // Two out at once, the first dropped unread: the connection answers on.
    std::unique_ptr<SentQuery> first = db->SendRepeated(sql, {"2", "2"});
    std::unique_ptr<SentQuery> second = db->SendRepeated(sql, {"2", "9"});
    first.reset();
    EXPECT_EQ(keys(second->Take()), "2");
    second = db->SendRepeated(sql, {"2", "2"});
    second.reset();
    EXPECT_EQ(Count("$$DOC"), 2);
}

// Many rows through one statement land in order; one refused row (a key taken twice) refuses
// the batch with the database's error, its transaction rolls back whole, and the connection
// serves the next statement. Batches larger than what a back end sends at once included.
TEST_P(StorageTest, BatchOfRowsLandsWholeOrRaisesAndTheConnectionGoesOn) {
    struct Case {
        int rows;
        int duplicateAt;  // 0: none
    };
    for (const Case c : {Case{3, 0}, Case{700, 0}, Case{700, 2}, Case{700, 650}, Case{600, 257}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, duplicate at " + std::to_string(c.duplicateAt));
        db->Exec("DELETE FROM $$DOC WHERE K <> '1'");
        std::vector<SqlParams> rows;
        for (int i = 1; i <= c.rows; ++i)
            rows.push_back({i == c.duplicateAt ? std::string("1") : "r" + std::to_string(i), FromUtf8("设备", CP_GB), i});
        db->SetCodePage(CP_GB);
        bool refused = false;
        {
            Transaction tx(*db);
            try {
                db->ExecMany("INSERT INTO $$DOC (K, X, N) VALUES (?, ?, ?)", rows);
                tx.Commit();
            } catch (const EStorageError& e) {
                refused = true;
                EXPECT_NE(e.Code(), 0);
                EXPECT_NE(e.Statement().find("INSERT INTO"), std::string::npos);
            }
        }
        EXPECT_EQ(refused, c.duplicateAt != 0);
        SqlRows r = db->Query("SELECT K, X, N FROM $$DOC WHERE K <> '1' ORDER BY N");
        ASSERT_EQ(r.rows.size(), c.duplicateAt ? 0u : static_cast<std::size_t>(c.rows));
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            EXPECT_EQ(r.rows[i][0].AsString(), "r" + std::to_string(i + 1));
            EXPECT_EQ(r.rows[i][1].AsString(), FromUtf8("设备", CP_GB));
        }
        EXPECT_EQ(Count("$$DOC"), 1 + static_cast<int>(r.rows.size()));  // the connection answers
    }
    // A row without its values refuses the batch too, before or after rows that went out.
    for (std::size_t shortAt : {std::size_t{0}, std::size_t{300}}) {
        std::vector<SqlParams> rows;
        for (int i = 1; i <= 400; ++i) rows.push_back({"s" + std::to_string(i), Variant("x"), i});
        rows[shortAt].resize(2);
        Transaction tx(*db);
        EXPECT_THROW(db->ExecMany("INSERT INTO $$DOC (K, X, N) VALUES (?, ?, ?)", rows), EStorageError) << shortAt;
    }
    EXPECT_EQ(Count("$$DOC"), 1);
}

TEST_P(StorageTest, CompanyNamesResolveToTheOpenCompanyOnly) {
    db->OpenCompany("OTHER", true);
    db->ExecScript("CREATE TABLE $$DOC (K VARCHAR(10))");
    db->OpenCompany("DEMO");
    EXPECT_EQ(db->CompanyDatabase(), "DEMO");
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM DEMO..DOC").rows[0][0].AsInteger(), 1);
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM demo.DOC").rows[0][0].AsInteger(), 1);
    EXPECT_THROW(db->Query("SELECT COUNT(*) FROM OTHER..DOC"), EStorageError);
    // "$$" inside a literal is text, not a name.
    EXPECT_EQ(db->Query("SELECT '$$DOC' FROM $$DOC").rows[0][0].AsString(), "$$DOC");
}

TEST_P(StorageTest, CompanyDatabaseNamesAreChecked) {
    for (const char* bad : {"", "1abc", "a b", "../x", "main", "TEMP", "DEMO;DROP", "x\"y",
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567"}) {
        EXPECT_THROW(db->OpenCompany(bad, true), EStorageError) << bad;
        EXPECT_FALSE(db->CompanyDatabaseExists(bad)) << bad;
    }
    EXPECT_THROW(db->OpenCompany("NOTTHERE"), EStorageError);
    EXPECT_EQ(db->CompanyDatabase(), "DEMO");
}

TEST_P(StorageTest, TablesAreListedPerScope) {
    EXPECT_EQ(db->Tables(StorageScope::System), (std::vector<std::string>{"SYSOPEN", "SYSSECRET"}));
    EXPECT_EQ(db->Tables(StorageScope::Company), (std::vector<std::string>{"DOC", "MASTER"}));
}

struct LimitCase {
    const char* sql;
    bool allowed;
};

TEST_P(StorageTest, ClientQueriesAreReadOnlyAndLimitedToAllowedTables) {
    db->OpenCompany("OTHER", true);
    db->ExecScript("CREATE TABLE $$DOC (K VARCHAR(10))");
    db->OpenCompany("DEMO");
    const LimitCase cases[] = {
        {"SELECT K, X FROM $$DOC", true},
        {"select top 1 K from DOC", false},  // not translated here: TOP is a syntax error
        {"SELECT A FROM SYSOPEN", true},
        {"SELECT K FROM $$DOC WHERE K IN (SELECT S FROM SYSSECRET)", false},
        {"SELECT S FROM SYSSECRET", false},
        {"SELECT S FROM main.SYSSECRET", false},
        {"WITH c AS (SELECT S FROM SYSSECRET) SELECT S FROM c", false},
        {"SELECT K FROM OTHER.DOC", false},
        {"SELECT name FROM sqlite_master", false},
        {"UPDATE $$DOC SET X = 'changed'", false},
        {"DELETE FROM $$DOC", false},
        {"INSERT INTO $$DOC (K) VALUES ('new')", false},
        {"SELECT 1; DELETE FROM $$DOC", false},
        {"SELECT K FROM $$DOC; ", true},
        {"PRAGMA writable_schema = 1", false},
        {"ATTACH DATABASE ':memory:' AS X", false},
        {"SELECT load_extension('libevil')", false},
        {"DROP TABLE $$DOC", false},
        {"CREATE TABLE $$EVIL (A INT)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.allowed) {
            EXPECT_NO_THROW(db->QueryLimited(c.sql, {}, Limits()));
        } else {
            try {
                db->QueryLimited(c.sql, {}, Limits());
                ADD_FAILURE() << "accepted";
            } catch (const EStorageError& e) {
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
        EXPECT_EQ(Count("$$DOC"), 1);
        EXPECT_EQ(db->Query("SELECT X FROM $$DOC").rows[0][0].AsString(), "a");
        EXPECT_EQ(Count("SYSSECRET"), 1);
    }
    // The refusal names the reason.
    try {
        db->QueryLimited("DELETE FROM $$DOC", {}, Limits());
    } catch (const EStorageError& e) {
        EXPECT_EQ(e.Code(), EStorageError::kRefused);
        EXPECT_NE(std::string(e.what()).find("only reading"), std::string::npos) << e.what();
    }
}

TEST_P(StorageTest, ClientWritesReachOnlyWritableCompanyTables) {
    EXPECT_NO_THROW(db->ExecLimited("UPDATE $$DOC SET X = ? WHERE K = '1'", {"b"}, Limits()));
    EXPECT_EQ(db->Query("SELECT X FROM $$DOC").rows[0][0].AsString(), "b");
    for (const char* sql : {"UPDATE $$MASTER SET NAME = 'x'", "DELETE FROM SYSOPEN", "INSERT INTO SYSSECRET VALUES ('x')",
                            "UPDATE $$DOC SET X = (SELECT S FROM SYSSECRET)", "DROP TABLE $$DOC"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db->ExecLimited(sql, {}, Limits()), EStorageError);
    }
    EXPECT_EQ(db->Query("SELECT NAME FROM $$MASTER").rows[0][0].AsString(), "master");
    EXPECT_EQ(db->Query("SELECT X FROM $$DOC").rows[0][0].AsString(), "b");
}

class ClientLimitTest : public StorageTest {
protected:
    // 2000 rows in DOC (N = 1..2000): three of them joined give 8e9 rows to count, which takes
    // minutes on either back end.
    void SetUp() override {
        StorageTest::SetUp();
        if (IsSkipped()) return;
        std::vector<SqlParams> rows;
        for (int i = 2; i <= 2000; ++i) rows.push_back({std::to_string(i), i});
        Transaction tx(*db);
        db->ExecMany("INSERT INTO $$DOC (K, N) VALUES (?, ?)", rows);
        tx.Commit();
    }
    static constexpr const char* kEndless = "SELECT COUNT(*) FROM $$DOC a, $$DOC b, $$DOC c";
};

// A client statement that runs too long is stopped at its time limit with a clear error, through
// either entry, and the connection serves the next statement at once; the server's own
// statements have no such limit.
TEST_P(ClientLimitTest, ClientStatementsStopAtTheirTimeLimit) {
    ClientStatementLimits limits;
    limits.timeoutMs = 1000;
    db->SetClientLimits(limits);
    const std::function<void()> runs[] = {
        [&] { db->QueryLimited(kEndless, {}, Limits()); },
        [&] { db->ExecLimited("UPDATE $$DOC SET X = (" + std::string(kEndless) + ") WHERE K = '1'", {}, Limits()); },
    };
    for (const auto& run : runs) {
        const auto start = std::chrono::steady_clock::now();
        try {
            run();
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const EStorageError& e) {
            EXPECT_EQ(e.Code(), EStorageError::kTimeLimit) << e.what();
            EXPECT_NE(std::string(e.what()).find("1 s"), std::string::npos) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(db->QueryLimited("SELECT X FROM $$DOC WHERE K = '1'", {}, Limits()).rows.at(0).at(0).AsString(), "a");
    }
    limits.timeoutMs = 1;
    db->SetClientLimits(limits);
    const char* twoWay = "SELECT COUNT(*) FROM $$DOC a, $$DOC b";
    EXPECT_EQ(db->Query(twoWay).rows[0][0].AsInteger(), 4'000'000);
    EXPECT_THROW(db->QueryLimited(twoWay, {}, Limits()), EStorageError);
}

// A client statement may not build a text or blob beyond the value limit, nor return rows beyond
// the result limit; afterwards the server's own statements are not held to either.
TEST_P(ClientLimitTest, ClientStatementsStayWithinTheirMemoryLimits) {
    ClientStatementLimits limits;
    limits.maxValueBytes = 1 << 20;
    limits.maxResultBytes = 4 << 20;
    db->SetClientLimits(limits);
    const bool pg = GetParam() == "postgres";
    const std::string kilobyte = pg ? "LPAD('x', 1000)" : "zeroblob(1000)";
    const std::string tenThousand = " FROM $$DOC a, $$DOC b WHERE b.N <= 5";  // 10 MB of kilobytes
    std::vector<std::string> cases = {"SELECT a.K, " + kilobyte + tenThousand,
                                      pg ? "SELECT LPAD('x', 20000000)" : "SELECT zeroblob(20000000)"};
    if (!pg) {
        cases.push_back("SELECT length(zeroblob(500000000))");
        cases.push_back("SELECT length(replace(hex(zeroblob(400000)), '0', 'xx'))");
        cases.push_back("SELECT length(group_concat(" + kilobyte + "))" + tenThousand);
    }
    for (const auto& sql : cases) {
        try {
            db->QueryLimited(sql, {}, Limits());
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const EStorageError& e) {
            EXPECT_EQ(e.Code(), EStorageError::kMemoryLimit) << sql << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(" MB"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(db->QueryLimited("SELECT COUNT(*)" + tenThousand, {}, Limits()).rows[0][0].AsInteger(), 10000);
    if (!pg) {
        EXPECT_EQ(db->Query("SELECT length(zeroblob(5000000))").rows[0][0].AsInteger(), 5000000);
    }
}

// The process-wide bound on SQLite's memory stops a statement that would pass it, with the
// same error, and lifting it lets the same statement run.
TEST_P(ClientLimitTest, SqliteMemoryOfTheProcessIsBounded) {
    if (GetParam() == "postgres") GTEST_SKIP() << "a bound of SQLite's own";
    ClientStatementLimits limits;
    limits.maxValueBytes = 500 << 20;
    db->SetClientLimits(limits);
    const char* big = "SELECT length(hex(zeroblob(40000000)))";  // 80 MB of text
    SqliteStorage::SetProcessMemoryLimit(32 << 20);
    try {
        db->QueryLimited(big, {}, Limits());
        ADD_FAILURE() << "ran within 32 MB";
    } catch (const EStorageError& e) {
        EXPECT_EQ(e.Code(), EStorageError::kMemoryLimit) << e.what();
    }
    SqliteStorage::SetProcessMemoryLimit(0);
    EXPECT_EQ(db->QueryLimited(big, {}, Limits()).rows[0][0].AsInteger(), 80000000);
}

INSTANTIATE_TEST_SUITE_P(Backends, ClientLimitTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

TEST(SqliteStorageFiles, CompanyDatabaseLivesInItsOwnFileAndSurvivesReopening) {
    test::TempDir dir;
    {
        auto db = SqliteStorage::Open(dir.path());
        db->OpenCompany("ACME", true);
        db->ExecScript("CREATE TABLE $$T (A VARCHAR(5)); INSERT INTO $$T VALUES ('x')");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "system.db"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ACME.db"));
    auto db = SqliteStorage::Open(dir.path());
    EXPECT_TRUE(db->CompanyDatabaseExists("acme"));
    db->OpenCompany("acme");
    EXPECT_EQ(db->Query("SELECT A FROM $$T").rows[0][0].AsString(), "x");
}

// Write transactions of connections to one installation take turns in the order they asked,
// and a turn ends with the commit, the rollback or the connection: nobody waits for a writer
// that is gone.
TEST(SqliteStorageFiles, WritersOfOneInstallationTakeTurnsInTheOrderTheyAsk) {
    test::TempDir dir;
    auto first = SqliteStorage::Open(dir.path());
    first->ExecScript("CREATE TABLE TURNS (WHO VARCHAR(10))");
    first->Begin();
    std::vector<std::thread> waiting;
    for (const char* who : {"second", "third", "fourth"}) {
        waiting.emplace_back([&dir, who] {
            auto db = SqliteStorage::Open(dir.path());
            Transaction tx(*db);
            db->Exec("INSERT INTO TURNS (WHO) VALUES (?)", {who});
            tx.Commit();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // each asks after the last
    }
    first->Exec("INSERT INTO TURNS (WHO) VALUES ('first')");
    first->Commit();
    for (auto& t : waiting) t.join();
    std::string order;
    for (const auto& row : first->Query("SELECT WHO FROM TURNS ORDER BY rowid").rows) order += row[0].AsString() + " ";
    EXPECT_EQ(order, "first second third fourth ");

    // A writer rolled back or gone hands on its turn at once.
    const auto start = std::chrono::steady_clock::now();
    first->Begin();
    first->Rollback();
    {
        auto gone = SqliteStorage::Open(dir.path());
        gone->Begin();
    }
    first->Begin();
    first->Commit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The databases hold password hashes: whatever the umask, a new data folder is the owner's
// alone, and so is every file SQLite keeps in it (databases, WAL and shared memory); files an
// older version left readable are closed up when opened.
TEST(SqliteStorageFiles, DataFolderAndEveryDatabaseFileAreTheOwnersAlone) {
    namespace fs = std::filesystem;
    test::TempDir root;
    const fs::path data = root.path() / "new" / "data";
    const mode_t saved = ::umask(022);
    auto everyFileIsPrivate = [](const fs::path& dir, std::size_t atLeast) {
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            ++files;
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << e.path() << " " << std::oct << st.st_mode;
        }
        EXPECT_GE(files, atLeast);
    };
    {
        auto db = SqliteStorage::Open(data);
        db->ExecScript("CREATE TABLE T (A INT); INSERT INTO T VALUES (1)");
        db->OpenCompany("DEMO", true);
        db->ExecScript("CREATE TABLE $$X (A INT); INSERT INTO $$X VALUES (1)");
        everyFileIsPrivate(data, 6);  // two databases, each with its -wal and -shm
    }
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);

    const fs::path older = root.path() / "older";
    {
        auto db = SqliteStorage::Open(older);
        db->OpenCompany("DEMO", true);
        db->ExecScript("CREATE TABLE $$X (A INT); INSERT INTO $$X VALUES (1)");
    }
    for (const auto& e : fs::directory_iterator(older)) fs::permissions(e.path(), fs::perms(0644));
    {
        auto db = SqliteStorage::Open(older);
        db->OpenCompany("DEMO");
        EXPECT_EQ(db->Query("SELECT A FROM $$X").rows[0][0].AsInteger(), 1);
        everyFileIsPrivate(older, 2);
    }
    ::umask(saved);
}

}  // namespace
}  // namespace tv
