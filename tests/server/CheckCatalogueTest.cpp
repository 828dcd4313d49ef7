/*
 * Drives CheckService against the demo data on every storage backend. CheckValue answers whether a
 * keyed lookup from the catalogue finds a record and fills an array of values. QueryData returns
 * whole rows, and QueryMaxSeq proposes the next document number from the type's numbering and the
 * company's date style. The tests are table driven and compare the answers at the positions the
 * client programs read. NormalizeDate is tested alone, with no database.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "services/CheckCatalogue.h"
#include "services/CheckService.h"

namespace tv {
namespace {

using test::DemoTest;

class CheckCatalogueTest : public DemoTest {};

// A value the program reads: "value k" is element k-1 of the answer row.
struct Read {
    // 1-based, so value 1 is compared with values[0].
    int value;
    const char* expected;  // UTF-8 text; numbers compare by their text
};

// One lookup: catalogue table and check number, the keys in order, whether a record must be found,
// and which values to compare when it is.
struct CheckCase {
    const char* table;
    const char* number;
    std::vector<const char*> keys;
    bool found;
    std::vector<Read> reads;
};

// Renders a value as comparable UTF-8 text. Blank gives "", and a whole number drops its fraction:
// 1200.0 gives "1200", so expected texts never carry ".0". Other numbers use AsString, and strings
// are converted from CP_GB.
std::string AsText(const Variant& v) {
    if (v.IsBlank()) return {};
    if (v.IsNumeric()) {
        const double d = v.AsDouble();
        return d == static_cast<long long>(d) ? std::to_string(static_cast<long long>(d)) : v.AsString();
    }
    return ToUtf8(v.AsString(), CP_GB);
}

TEST_P(CheckCatalogueTest, ChecksAnswerFoundAndTheValuesAtThePositionsTheProgramReads) {
    const CheckCase cases[] = {
        // Program description: elements 0-9 as the broker stores them.
        {"ADMMB", "06", {"RVMI32", "DEMO"}, true, {{1, "设备运行量录入"}, {2, "EQTR11"}, {6, "EF"}, {7, "EF"}, {8, "N"}, {10, "Equipment Running Volume Entry"}}},
        {"ADMMB", "06", {"NOPE", "DEMO"}, false, {}},
        // Document type: 1 name, 3 numbering, 11 approve after save, 12 print after save.
        {"CMSMQ", "01", {"R501", "M5", "admin"}, true, {{1, "设备运行量单"}, {3, "1"}, {11, "N"}, {12, "N"}}},
        {"CMSMQ", "01", {"R502", "M5", "admin"}, true, {{3, "4"}}},
        {"CMSMQ", "01", {"R504", "M5", "admin"}, true, {{11, "Y"}}},
        {"CMSMQ", "01", {"5801", "M5", "admin"}, false, {}},
        {"CMSMQ", "22", {"5801", "58", "59", "34"}, true, {}},
        {"CMSMQ", "22", {"3401", "58", "59", "34"}, true, {}},
        {"CMSMQ", "22", {"R501", "58", "59", "34"}, false, {}},
        // E-sign needed or not.
        {"ADMMQ", "02", {"RVMI32", "R503"}, true, {{2, "EF-RVMI32"}}},
        {"ADMMQ", "02", {"RVMI32", "R501"}, false, {}},
        {"EQTTK", "01", {"R501", "20240110001"}, true, {}},
        {"EQTTK", "01", {"R501", "20240110999"}, false, {}},
        {"CMSMV", "01", {"E001"}, true, {{1, "张伟"}}},
        {"CMSMV", "01", {"E999"}, false, {}},
        {"CMSMV", "07", {"E004"}, false, {}},  // has left
        {"CMSME", "01", {"D01"}, true, {{1, "生产部"}}},
        {"CMSME", "01", {"D99"}, false, {}},
        // Equipment: 1 name, 13 daily rate, 14 unit, 15 cumulative volume, 16 previous cut-off.
        {"EQTMJ", "02", {"EQ-001"}, true, {{1, "数控车床"}, {13, "8"}, {14, "HR"}, {15, "1200"}, {16, "20240110080000000"}}},
        {"EQTMJ", "02", {"EQ-002"}, true, {{13, "50"}, {14, "KM"}, {16, ""}}},
        {"EQTMJ", "02", {"EQ-004"}, true, {{14, ""}}},
        {"EQTMJ", "02", {"OTHER-EQ"}, false, {}},  // lives in the other company
        // Another unapproved line of the equipment (the line asking is not counted).
        {"EQTTL", "02", {"EQ-004", "R501", "20240199001", "0001"}, true, {}},
        {"EQTTL", "02", {"EQ-004", "R501", "20240112001", "0001"}, false, {}},
        {"EQTTL", "02", {"EQ-001", "R501", "20240199001", "0001"}, false, {}},
        // Day-count rule, whatever the key is.
        {"EQTMA", "01", {"EQ-001"}, true, {{1, "Y"}}},
        {"EQTMA", "01", {"20240115"}, true, {{1, "Y"}}},
        // Non-working days from 2024-01-11 to 01-15: the weekend of the 13th and 14th.
        {"CMSMP", "51", {"1", "20240111", "20240115"}, true, {{1, "2"}}},
        {"CMSMP", "51", {"1", "20240115", "20240115"}, true, {{1, "0"}}},
        {"CMSMP", "51", {"1", "20240101", "20240107"}, true, {{1, "3"}}},  // New Year's Day and a weekend
        // Preceding lines fill item, name and model/size.
        {"MOCTG", "07", {"5801", "20240105001", "0001"}, true, {{1, "A-100"}, {2, "轴承"}, {3, "6204-2RS"}}},
        {"MOCTI", "11", {"5901", "20240108001", "0001"}, true, {{1, "A-200"}, {2, "齿轮"}, {3, "M2 Z40"}}},
        {"PURTH", "17", {"3401", "20240109001", "0001"}, true, {{1, "B-300"}, {2, "润滑油"}, {3, "46# 18L"}}},
        {"PURTH", "17", {"5801", "20240105001", "0001"}, false, {}},
        {"EQTTE", "05", {"EQ-001", "20240110"}, true, {}},
        {"EQTTE", "05", {"EQ-001", "20240112"}, false, {}},
        {"ADMMD", "02", {"EQTTL", "UDF01"}, true, {{1, "设备位置"}, {2, "Location"}}},
        {"INVMB", "12", {"A-100"}, true, {{1, "docs/A-100.pdf"}, {2, "A1"}}},
        {"INVMB", "12", {"A-200"}, false, {}},
        {"DOCUS", "01", {"本月单据", "admin", "RVMI32"}, true, {}},
        {"DOCUS", "01", {"本月单据", "clerk", "RVMI32"}, false, {}},
        {"F2LINK", "01", {"1", "EQ", "MJ"}, true, {{1, "EQTMJ"}, {2, "01"}}},
        {"KLBMB", "02", {"DEMO"}, true, {{2, "DEMO"}}},
        {"KLBMA", "01", {"admin"}, true, {{2, "ADMIN"}}},
        {"EFJOBQUE", "02", {"DEMO", "RVMI32", "R503||20240201001"}, false, {}},
    };
    CheckService checks(session);
    for (const auto& c : cases) {
        // The trace names the case by table, number and first key, since one table appears in many
        // cases.
        SCOPED_TRACE(std::string(c.table) + " " + c.number + " " + (c.keys.empty() ? "" : c.keys[0]));
        std::vector<Variant> keys;
        // Each key goes through G, and all are packed into one array for the call.
        for (const char* k : c.keys) keys.push_back(G(k));
        Variant values;
        // ASSERT ends the whole test at the first case whose found flag differs, because the reads
        // after it would index a wrong answer.
        ASSERT_EQ(checks.CheckValue(c.table, c.number, "DEMO", Variant::ArrayOf(keys), values), c.found);
        if (!c.found) {
            // A lookup that finds nothing must leave values empty.
            EXPECT_TRUE(values.IsEmpty());
            continue;
        }
        for (const auto& r : c.reads) {
            // HighBound(1)+1 is the element count of a zero-based array, so value k is valid only
            // when k is at most that count. For example, ten elements have HighBound 9 and allow
            // reads 1 to 10.
            ASSERT_LE(r.value, values.HighBound(1) + 1) << "value " << r.value;
            EXPECT_EQ(AsText(values[r.value - 1]), r.expected) << "value " << r.value;
        }
    }
}

TEST_P(CheckCatalogueTest, QueriesAnswerRowsInTheShapeTheFormsWalk) {
    CheckService checks(session);
    Variant rows;
    // NUMFD check 01 for EQTTL answers three rows; the first holds a field name and two numbers.
    ASSERT_TRUE(checks.QueryData("NUMFD", "01", "DEMO", Variant::ArrayOf({"EQTTL"}), rows));
    ASSERT_EQ(rows.ElementCount(), 3);
    EXPECT_EQ(AsText(rows[0][0]), "TL008");
    EXPECT_EQ(AsText(rows[0][1]), "10");
    EXPECT_EQ(AsText(rows[0][2]), "2");

    // rows is reused, and the second call replaces its contents; otherwise rows[0][0] would still
    // read TL008.
    ASSERT_TRUE(checks.QueryData("ADMMD", "03", "DEMO", Variant::ArrayOf({"EQTTK"}), rows));
    EXPECT_EQ(AsText(rows[0][0]), "UDF01");
    EXPECT_EQ(AsText(rows[0][1]), "车间");
    EXPECT_EQ(AsText(rows[0][2]), "Workshop");

    // E-sign field mapping: element 1 the workflow form, 3 field, 4 table, 5 workflow identifier.
    ASSERT_TRUE(checks.QueryData("ADMMQ", "02", "DEMO", Variant::ArrayOf({"RVMI32", "R503"}), rows));
    // Five rows of field mappings; row 3 maps field TL004 of table EQTTL.
    ASSERT_EQ(rows.ElementCount(), 5);
    EXPECT_EQ(AsText(rows[0][1]), "EF-RVMI32");
    EXPECT_EQ(AsText(rows[0][3]), "TK001");
    EXPECT_EQ(AsText(rows[0][4]), "EQTTK");
    EXPECT_EQ(AsText(rows[3][3]), "TL004");
    EXPECT_EQ(AsText(rows[3][4]), "EQTTL");
    EXPECT_EQ(AsText(rows[3][5]), "F_EQUIPMENT");
    // With no e-sign mapping for R501, QueryData answers false.
    EXPECT_FALSE(checks.QueryData("ADMMQ", "02", "DEMO", Variant::ArrayOf({"RVMI32", "R501"}), rows));
}

TEST_P(CheckCatalogueTest, EveryCatalogueEntryRunsAndForeignOrUnknownRequestsAreRefused) {
    CheckService checks(session);
    Variant out;
    // Every catalogue entry must run without throwing, whatever it answers, when given no keys and
    // an empty database name.
    for (const auto& c : CheckCatalogue()) EXPECT_NO_THROW(checks.CheckValue(c.table, c.number, "", Variant(), out)) << c.table << c.number;
    // A database other than the session's company is refused with EServerError, as is a check
    // number the catalogue lacks.
    EXPECT_THROW(checks.CheckValue("EQTMJ", "02", "OTHER", Variant::ArrayOf({"OTHER-EQ"}), out), EServerError);
    EXPECT_THROW(checks.CheckValue("EQTMJ", "99", "DEMO", Variant::ArrayOf({"EQ-001"}), out), EServerError);
    // A single key need not come as an array; fewer keys than the check uses find nothing.
    EXPECT_TRUE(checks.CheckValue("EQTMJ", "02", "DEMO", Variant("EQ-001"), out));
    // EQTTK check 01 needs a type and a number, so the single key R501 finds nothing.
    EXPECT_FALSE(checks.CheckValue("EQTTK", "01", "DEMO", Variant("R501"), out));
}

// Expected outcome of one QueryMaxSeq call: whether a number is assigned, and which one.
struct SeqCase {
    const char* type;
    const char* date;
    bool assigned;
    const char* number;
};

TEST_P(CheckCatalogueTest, DocumentNumbersFollowTheTypesNumberingAndTheCompanysDateStyle) {
    CheckService checks(session);
    const SeqCase cases[] = {
        {"R501", "2024/01/10", true, "20240110002"},  // by day, after the stored 20240110001
        {"R501", "2024/01/11", true, "20240111001"},
        {"R502", "2024/01/10", false, ""},            // typed by the user
        {"R503", "2024/02/03", true, "202402001"},    // by month
        {"R504", "2024/02/03", true, "2024001"},      // by year
        {"R501", "2024/02/30", false, ""},            // no such day
        {"NOPE", "2024/01/10", false, ""},
    };
    for (const auto& c : cases) {
        std::string number;
        // The fields TK001,TK002 name the type and number columns of EQTTK. The keys pass the type
        // plus an empty number.
        EXPECT_EQ(checks.QueryMaxSeq("EQTTK", "TK001,TK002", Variant::ArrayOf({c.type, ""}), c.date, "RVMI32", "DEMO", number),
                  c.assigned)
            << c.type << " " << c.date;
        EXPECT_EQ(number, c.number) << c.type << " " << c.date;
    }
    std::string number;
    // A trailing comma in the field list, a one-element key array and a date already in stored
    // form still give the next number for that day.
    EXPECT_TRUE(checks.QueryMaxSeq("EQTTK", "TK001,", Variant::ArrayOf({"R501"}), "20240110", "RVMI32", "DEMO", number));
    EXPECT_EQ(number, "20240110002");
    // Style 4 counts years from 1911.
    Installation(*db).SetSystemValue("DEMO", "SYS001", "4");
    // 113 plus 1911 is 2024, so "113-01-10" reads as 2024-01-10 and gives the same number as
    // before.
    EXPECT_TRUE(checks.QueryMaxSeq("EQTTK", "TK001,TK002", Variant::ArrayOf({"R501", ""}), "113-01-10", "RVMI32", "DEMO", number));
    EXPECT_EQ(number, "20240110002");
    // Names from the client reach SQL only when the schema knows them.
    for (auto [table, fields] : std::vector<std::pair<const char*, const char*>>{
             {"KLBMA", "MA001,MA005"}, {"NOPE", "A,B"}, {"EQTTK", "TK001,TK002 FROM EQTTK;--"}, {"EQTMJ", "MJ001,MJ002"}})
        EXPECT_THROW(checks.QueryMaxSeq(table, fields, Variant::ArrayOf({"R501", ""}), "2024/01/10", "RVMI32", "DEMO", number),
                     EServerError)
            << table << " " << fields;
}

TEST(DateTexts, StylesReadBackToStoredDates) {
    struct Case {
        const char* text;
        int style;
        const char* stored;
    } cases[] = {{"2024/03/15", 1, "20240315"}, {"03/15/2024", 2, "20240315"}, {"15.03.2024", 3, "20240315"},
                 {"113/03/15", 4, "20240315"},  {"113-03-15", 5, "20240315"},  {"20240315", 2, "20240315"},
                 {"2023/02/29", 1, ""},         {"2024/02/29", 1, "20240229"}, {"abc", 1, ""}};
    // Styles 1 to 5 are year/month/day, month/day/year, day.month.year, and years from 1911 with
    // slash or dash. A stored-form text is also accepted in style 2. A day that does not exist,
    // such as 2023-02-29, or text that is not a date gives "".
    for (const auto& c : cases) EXPECT_EQ(NormalizeDate(c.text, c.style), c.stored) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Backends, CheckCatalogueTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
