/*
 * Checks the schema definitions and their installation. Pure tests check the SchemaTables entries:
 * audit and user-defined columns, keys, unique names, the column-naming rule, the text-column
 * test, and the generated data dictionary. Tests parameterised by back end then create the system
 * and a company on a real storage. They check where each table lands, that creation can be
 * repeated, column defaults, input checks on companies and users, and that client statements and
 * the PostgreSQL reader role can reach only the client-readable tables.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "StorageBackends.h"
#include "schema/Installation.h"
#include "schema/Schema.h"
#include "platform/text/Strings.h"

namespace tv {
namespace {

TEST(Schema, EveryTableCarriesAuditFieldsAndDocumentTablesTheUserDefinedFields) {
    for (const auto& t : SchemaTables()) {
        SCOPED_TRACE(t.name);
        for (const char* audit : {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"})
            EXPECT_NE(t.FindColumn(audit), nullptr) << audit;
        for (const char* udf : {"UDF01", "UDF06", "UDF07", "UDF12", "UDF51", "UDF56", "UDF57", "UDF62"})
            EXPECT_EQ(t.FindColumn(udf) != nullptr, t.kind == TableKind::Document) << udf;
        ASSERT_FALSE(t.key.empty());
        for (const auto& k : t.key) EXPECT_NE(t.FindColumn(k), nullptr) << k;
        std::set<std::string> seen;
        // insert returns false in .second for a repeat, and upper-casing makes MJ002 and mj002
        // count as the same name.
        for (const auto& c : t.AllColumns()) EXPECT_TRUE(seen.insert(UpperCase(c.name)).second) << "twice: " << c.name;
    }
}

TEST(Schema, TableNamesAreUniqueAcrossDatabasesAndColumnsFollowTheNaming) {
    // Tables whose names the rest of the suite fixed outside the letters-plus-digits rule.
    const std::set<std::string> ownNaming = {"F2LINK", "EFJOBQUE", "EFJOBLOG", "DOCUS", "ATTACH"};
    std::set<std::string> names;
    for (const auto& t : SchemaTables()) {
        EXPECT_TRUE(names.insert(UpperCase(t.name)).second) << t.name;
        if (ownNaming.count(t.name)) continue;
        // The rule is the table's last two letters plus three digits, so EQTMJ gives MJ[0-9]{3},
        // which matches MJ002. Only t.columns is checked, and names like COMPANY or UDF01 could
        // not match it.
        const std::regex rule(t.name.substr(t.name.size() - 2) + "[0-9]{3}");
        for (const auto& c : t.columns) EXPECT_TRUE(std::regex_match(c.name, rule)) << t.name << "." << c.name;
    }
    // Counts distinct table names, so the check fails if the schema lists fewer than 40 tables.
    EXPECT_GE(names.size(), 40u);
}

// Lower-case names must be accepted, TL008 and MF003 must be rejected, and a name outside the
// numbering must be rejected too.
TEST(Schema, TextColumnTestSeesEveryTable) {
    EXPECT_TRUE(IsTextColumnName("TK002"));
    EXPECT_TRUE(IsTextColumnName("mj002"));
    EXPECT_FALSE(IsTextColumnName("TL008"));
    EXPECT_FALSE(IsTextColumnName("MF003"));
    EXPECT_FALSE(IsTextColumnName("NOPE"));
}

// The checked-in markdown must match the generated text byte for byte, so any schema change
// without regenerating the file fails here.
TEST(Schema, DataDictionaryInDocsIsCurrent) {
    std::ifstream in(std::filesystem::path(TV_SOURCE_DIR) / "docs" / "data-dictionary.md");
    ASSERT_TRUE(in) << "docs/data-dictionary.md is missing; run tarvo-admin schema dictionary";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), DataDictionaryMarkdown()) << "regenerate with: tarvo-admin schema dictionary > docs/data-dictionary.md";
}

class SchemaInstallTest : public test::StorageTestBase {};

// The storage starts without a system. Calling CreateSystem and CreateCompanyDatabase a second
// time must neither throw nor create duplicates.
TEST_P(SchemaInstallTest, TablesLandInTheirDatabaseAndCreationIsRepeatable) {
    Installation in(*db);
    EXPECT_FALSE(in.HasSystem());
    in.CreateSystem();
    in.CreateCompanyDatabase("ACME");
    in.CreateSystem();                 // again: nothing breaks, nothing doubles
    in.CreateCompanyDatabase("ACME");
    EXPECT_TRUE(in.HasSystem());
    std::set<std::string> system, company;
    for (auto& n : db->Tables(StorageScope::System)) system.insert(n);
    for (auto& n : db->Tables(StorageScope::Company)) company.insert(n);
    for (const auto& t : SchemaTables()) {
        const bool isSystem = t.scope == TableScope::System;
        // Each table must appear exactly once, and only under the scope its definition gives.
        EXPECT_EQ(system.count(t.name), isSystem ? 1u : 0u) << t.name;
        EXPECT_EQ(company.count(t.name), isSystem ? 0u : 1u) << t.name;
    }
    // Every column exists with its name, mixed-case ones included.
    CodePageScope utf8(*db, kUtf8CodePage);
    for (const auto& t : SchemaTables()) {
        std::string cols;
        for (const auto& c : t.AllColumns()) cols += (cols.empty() ? "" : ", ") + c.name;
        // Company tables get the $$ prefix. Naming every column explicitly makes the query fail if
        // any one of them is missing.
        SqlRows r = db->Query("SELECT " + cols + " FROM " + (t.scope == TableScope::Company ? "$$" : "") + t.name);
        EXPECT_EQ(r.columns.size(), t.AllColumns().size()) << t.name;
    }
    // Defaults: a row given only its key reads back empty texts and zero numbers.
    in.Put("EQTMJ", {{"MJ002", "X1"}});
    SqlRows r = db->Query("SELECT MJ003, MJ020, FLAG FROM $$EQTMJ");
    EXPECT_EQ(r.rows[0][0].AsString(), "");
    EXPECT_EQ(r.rows[0][1].AsDouble(), 0.0);
    EXPECT_EQ(r.rows[0][2].AsDouble(), 0.0);
}

TEST_P(SchemaInstallTest, CompaniesAndUsersAreCheckedBeforeTheyAreStored) {
    Installation in(*db);
    in.CreateSystem();
    // Each call breaks one rule, and a refused company must leave nothing behind, which
    // CompanyExists confirms afterwards.
    EXPECT_THROW(in.AddCompany({"X", "x", "bad name", ""}), EStorageError);
    EXPECT_THROW(in.AddCompany({"", "x", "GOOD", ""}), EStorageError);
    EXPECT_THROW(in.AddCompany({"X", "x", "GOOD", "", "936", "9"}), EStorageError);
    EXPECT_FALSE(in.CompanyExists("X"));
    // Names with a blank, a quote, or no text at all are refused.
    EXPECT_THROW(in.AddUser({"a b", "x", "G", false, ""}), EStorageError);
    EXPECT_THROW(in.AddUser({"o'neil", "x", "G", false, ""}), EStorageError);
    EXPECT_THROW(in.AddUser({"", "x", "G", false, ""}), EStorageError);
    in.AddCompany({"ACME", "艾克米", "ACME_DB", "Acme", "936", "4", "-"});
    EXPECT_TRUE(in.CompanyExists("ACME"));
    EXPECT_TRUE(db->CompanyDatabaseExists("ACME_DB"));
    CodePageScope utf8(*db, kUtf8CodePage);
    // ORDER BY MS002 gives KLB002, then SYS001, then SYS002, so the rows hold the company name,
    // "4" and "-" in that order.
    SqlRows v = db->Query("SELECT MS002, MS003 FROM KLBMS WHERE MS001 = 'ACME' AND MS002 IN ('SYS001','SYS002','KLB002') ORDER BY MS002");
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(v.rows[0][1].AsString(), "艾克米");
    EXPECT_EQ(v.rows[1][1].AsString(), "4");
    EXPECT_EQ(v.rows[2][1].AsString(), "-");
}

// Users, rights and settings are no client's business. SQLite's authorizer refuses them to
// client statements; on PostgreSQL the roles client statements run as have no right on them
// either, so the plan check is not the only thing between a client and the password hashes.
TEST_P(SchemaInstallTest, ClientRolesHaveNoRightOnPrivateTables) {
    Installation in(*db);
    in.CreateSystem();
    in.AddCompany({"ACME", "x", "ACME_DB", ""});
    TableLimits readable;
    for (const auto& t : SchemaTables())
        if (t.clientReadable) (t.scope == TableScope::System ? readable.readSystem : readable.readCompany).insert(t.name);
    for (const auto& t : SchemaTables()) {
        SCOPED_TRACE(t.name);
        const std::string table = (t.scope == TableScope::Company ? "$$" : "") + t.name;
        if (t.clientReadable)
            EXPECT_NO_THROW(db->QueryLimited("SELECT * FROM " + table, {}, readable));
        else
            EXPECT_THROW(db->QueryLimited("SELECT * FROM " + table, {}, readable), EStorageError);
    }
    // Everything after this point uses PostgreSQL roles and functions, so other back ends stop
    // here.
    if (GetParam() != "postgres") return;
    // The reader role is the current database name plus _reader.
    const std::string reader = db->Query("SELECT current_database()").rows[0][0].AsString() + "_reader";
    auto readerMay = [&](const std::string& schemaTable) {
        return db->Query("SELECT has_table_privilege(?, ?, 'SELECT')", {reader, schemaTable}).rows[0][0].AsBoolean();
    };
    auto check = [&] {
        for (const auto& t : SchemaTables()) {
            // has_table_privilege is given schema-qualified, lower-case names, and company tables
            // sit in the acme_db schema.
            const std::string schemaTable = (t.scope == TableScope::System ? "system." : "acme_db.") + LowerCase(t.name);
            EXPECT_EQ(readerMay(schemaTable), t.clientReadable) << schemaTable;
        }
    };
    check();
    // Below every check: as the reader role itself the users table is not there to read.
    {
        // SET LOCAL ROLE lasts only until this transaction ends, so the session's own role returns
        // after the block.
        Transaction tx(*db);
        db->ExecScript("SET LOCAL ROLE " + reader);
        EXPECT_THROW(db->Query("SELECT MA005 FROM system.klbma"), EStorageError);
    }
    // An installation from before: the daemon takes the rights away at its start.
    db->ExecScript("GRANT SELECT ON system.klbma, system.klbmp TO " + reader);
    ASSERT_TRUE(readerMay("system.klbma"));
    in.HidePrivateTables(TableScope::System);
    check();
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaInstallTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
