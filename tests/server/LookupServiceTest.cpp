/*
 * Drives LookupService::F2GetData against the demo company on every back end. A table of cases
 * checks row counts, first values and row shape, and separate tests check the column order of one
 * look-up, the language of the titles, and the refusal of unknown kinds and of other companies.
 * Filters and parameters are written as UTF-8 and converted to code page 936 with FromUtf8 or G
 * before the call. Returned cells are turned back with U so they can be compared.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "services/CheckCatalogue.h"
#include "services/LookupService.h"

namespace tv {
namespace {

using test::DemoTest;

class LookupServiceTest : public DemoTest {};

// rows is the exact row count expected. A null firstValue means the first cell is not compared.
struct LookupCase {
    const char* table;
    const char* kind;
    std::vector<const char*> params;
    const char* filter;  // UTF-8
    int rows;
    const char* firstValue;  // row 0, column 0 (UTF-8)
};

TEST_P(LookupServiceTest, LookUpsAnswerColumnsTitlesAndTheRowsMatchingTheFilter) {
    const LookupCase cases[] = {
        {"EQTMJ", "01", {}, "", 6, "EQ-001"},
        {"EQTMJ", "01", {}, "车床", 2, "EQ-001"},     // name contains the text
        {"EQTMJ", "01", {}, "eq-00", 6, "EQ-001"},    // code, without regard to case
        {"EQTMJ", "01", {}, "O'Neil", 1, "EQ-006"},   // a quote is just a character
        {"EQTMJ", "01", {}, "%", 0, nullptr},         // wildcards are taken literally
        {"EQTMJ", "01", {}, "_", 0, nullptr},
        {"EQTMJ", "01", {}, "昞", 0, nullptr},        // second byte a backslash in GBK
        {"CMSMV", "01", {}, "", 3, "E001"},           // E004 has left
        {"CMSME", "01", {}, "采购", 1, "D03"},
        {"CMSMQ", "01", {"M5", "admin"}, "", 4, "R501"},
        {"MOCTG", "05", {""}, "", 2, "5801"},
        {"MOCTI", "08", {""}, "", 1, "5901"},
        {"PURTH", "12", {""}, "B-300", 1, "3401"},
        {"INVMH", "01", {"6901234567892"}, "", 1, "A-100"},
        {"INVMT", "01", {}, "", 4, "A1"},                // characteristics, by characteristic then value
        {"INVMT", "01", {}, "色", 2, "BLUE"},
        {"COPMA", "61", {}, "", 1, "C001"},
    };
    LookupService lookups(session);
    for (const auto& c : cases) {
        // Labels every failure in this loop with its table, kind and filter, since all the cases
        // share one test.
        SCOPED_TRACE(std::string(c.table) + " " + c.kind + " '" + c.filter + "'");
        std::vector<Variant> params;
        for (const char* p : c.params) params.push_back(G(p));
        LookupResult r = lookups.F2GetData(c.table, c.kind, Variant::ArrayOf(params), FromUtf8(c.filter, CP_GB), "DEMO");
        EXPECT_EQ(static_cast<int>(r.rows.size()), c.rows);
        EXPECT_EQ(r.titles.size(), r.columns.size());
        // The first cell is compared only when the case names a value and rows came back, so the
        // empty cases index nothing.
        if (c.firstValue && !r.rows.empty()) {
            EXPECT_EQ(U(r.rows[0][0]), c.firstValue);
        }
        // Each row must be as wide as the column list, and the column list as long as the titles.
        for (const auto& row : r.rows) EXPECT_EQ(row.size(), r.columns.size());
    }
}

TEST_P(LookupServiceTest, PrecedingLinesFillTheSixTargetFieldsInOrder) {
    // The filter A-200 narrows MOCTG kind 05 to a single row, whose six cells are compared in the
    // order they are returned.
    LookupResult r = LookupService(session).F2GetData("MOCTG", "05", Variant::ArrayOf({""}), "A-200", "DEMO");
    ASSERT_EQ(r.rows.size(), 1u);
    const char* expected[] = {"5801", "20240105001", "0002", "A-200", "齿轮", "M2 Z40"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(U(r.rows[0][static_cast<std::size_t>(i)]), expected[i]);
    EXPECT_EQ(ToUtf8(r.titles[4], CP_GB), "品名");
    // In the wire form, element 0 must hold 6 entries, one per column, and element 2 must hold 1,
    // one per row.
    Variant wire = r.ToVariant();
    EXPECT_EQ(wire[0].ElementCount(), 6);
    EXPECT_EQ(wire[2].ElementCount(), 1);
}

TEST_P(LookupServiceTest, TitlesFollowTheUserInterfaceLanguage) {
    // With 437 as the last argument, the titles come back as the English texts.
    LookupResult r = LookupService(session).F2GetData("CMSME", "01", Variant(), "", "DEMO", 437);
    EXPECT_EQ(r.titles, (std::vector<std::string>{"Department", "Name"}));
}

TEST_P(LookupServiceTest, EveryLookUpRunsAndUnknownOrForeignOnesAreRefused) {
    LookupService lookups(session);
    // Every catalogue entry must run with the filter "x" and no parameters. Kind 99 and company
    // OTHER must throw. The OTHER-EQ row that the fixture added under OTHER must not show up from
    // DEMO.
    for (const auto& l : LookupCatalogue()) EXPECT_NO_THROW(lookups.F2GetData(l.table, l.kind, Variant(), "x", "DEMO")) << l.table << l.kind;
    EXPECT_THROW(lookups.F2GetData("EQTMJ", "99", Variant(), "", "DEMO"), EServerError);
    EXPECT_THROW(lookups.F2GetData("EQTMJ", "01", Variant(), "", "OTHER"), EServerError);
    EXPECT_EQ(lookups.F2GetData("EQTMJ", "01", Variant(), "OTHER-EQ", "DEMO").rows.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, LookupServiceTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
