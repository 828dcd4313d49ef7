/*
 * Checks the SQL name helpers. ResolveCompanyTables must replace $$ and same-company db..table
 * forms with the given prefix, while leaving quoted text, comments and plain names alone. It must
 * throw for a name in another database, or for $$ when no company is set. IsValidDatabaseName must
 * accept names that start with a letter, hold only letters, digits and underscores, and are not
 * reserved schema names.
 */
#include <gtest/gtest.h>

#include "storage/SqlNames.h"
#include "storage/StorageError.h"

namespace tv {
namespace {

struct NameCase {
    const char* in;
    const char* out;
};

TEST(SqlNames, CompanyTablesResolveOutsideLiteralsAndComments) {
    const NameCase cases[] = {
        {"SELECT MC024,MJ005 FROM $$EQTMJ LEFT JOIN $$EQTMC ON MJ005 = MC001",
         "SELECT MC024,MJ005 FROM DEMO.EQTMJ LEFT JOIN DEMO.EQTMC ON MJ005 = MC001"},
        {"select * from $$CMSMF CMSMF where MF001='$$X'", "select * from DEMO.CMSMF CMSMF where MF001='$$X'"},
        {"SELECT A FROM demo..EQTTK", "SELECT A FROM DEMO.EQTTK"},
        {"SELECT A FROM DEMO.EQTTK", "SELECT A FROM DEMO.EQTTK"},
        {"SELECT A -- $$B\nFROM ADMMB", "SELECT A -- $$B\nFROM ADMMB"},
        {"SELECT \"$$X\" FROM ADMMB", "SELECT \"$$X\" FROM ADMMB"},
        {"SELECT a.b FROM ADMMB a", "SELECT a.b FROM ADMMB a"},
    };
    // The arguments are the company name and the prefix that replaces $$; demo..EQTTK becomes
    // DEMO.EQTTK regardless of the case it was written in.
    for (const auto& c : cases) EXPECT_EQ(ResolveCompanyTables(c.in, "DEMO", "DEMO."), c.out) << c.in;
}

TEST(SqlNames, OtherDatabasesAndMissingCompanyAreRefused) {
    EXPECT_THROW(ResolveCompanyTables("SELECT * FROM OTHER..EQTTK", "DEMO", "DEMO."), EStorageError);
    EXPECT_THROW(ResolveCompanyTables("SELECT * FROM $$EQTTK", "", ""), EStorageError);
    // With no company set, SQL that has no $$ passes through unchanged.
    EXPECT_EQ(ResolveCompanyTables("SELECT 1", "", ""), "SELECT 1");
}

TEST(SqlNames, DatabaseNames) {
    for (const char* good : {"DEMO", "demo_2", "A", "Tarvo_Demo"}) EXPECT_TRUE(IsValidDatabaseName(good)) << good;
    // The last bad name is two bytes above 0x7F, so only ASCII letters count as letters.
    for (const char* bad : {"", "_x", "2x", "a-b", "a.b", "a b", "main", "Temp", "public", "x/y", "\xD6\xD0"})
        EXPECT_FALSE(IsValidDatabaseName(bad)) << bad;
}

}  // namespace
}  // namespace tv
