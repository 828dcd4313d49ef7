/*
 * Checks on each storage back end that the demo installation loaded by DemoTest gives rows to
 * every path listed in needs, has both catalogue texts for each listed message code, and does not
 * grow when it is loaded a second time. Count runs a one-value query through the fixture's db.
 * Each need pairs a label with a COUNT query, so a failure names the path that has no data. The
 * suite is instantiated once for each entry of StorageBackends, and BackendName names each
 * instance.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"

namespace tv {
namespace {

using test::DemoTest;

class DemoDataTest : public DemoTest {
protected:
    // Reads the first cell of the first row as an integer. Every query given here is a bare COUNT,
    // which always returns exactly one row, so row 0 always exists.
    int Count(const std::string& sql) { return db->Query(sql).rows[0][0].AsInteger(); }
};

// Each row is a path of the program that the demo data must make reachable.
TEST_P(DemoDataTest, EveryPathOfTheProgramHasData) {
    // what is only streamed into the failure message; sql must produce a single integer.
    struct Need {
        const char* what;
        const char* sql;
    };
    const Need needs[] = {
        {"automatic numbering", "SELECT COUNT(*) FROM $$CMSMQ WHERE MQ003 = 'M5' AND MQ004 <> '4'"},
        {"manual numbering", "SELECT COUNT(*) FROM $$CMSMQ WHERE MQ003 = 'M5' AND MQ004 = '4'"},
        {"a type needing e-sign", "SELECT COUNT(*) FROM $$ADMMQ WHERE MQ001 = 'RVMI32' AND MQ003 IN ('Y','C','y')"},
        {"a type approving after save", "SELECT COUNT(*) FROM $$CMSMQ WHERE MQ003 = 'M5' AND MQ012 = 'Y'"},
        {"a category without running volume", "SELECT COUNT(*) FROM $$EQTMC WHERE MC024 = 'Y'"},
        {"equipment with a previous cut-off", "SELECT COUNT(*) FROM $$EQTMJ WHERE MJ023 <> '' AND MJ020 > 0"},
        {"equipment without a previous cut-off", "SELECT COUNT(*) FROM $$EQTMJ WHERE MJ023 = ''"},
        {"equipment without a unit", "SELECT COUNT(*) FROM $$EQTMJ WHERE MJ021 = ''"},
        {"equipment with a zero rate", "SELECT COUNT(*) FROM $$EQTMJ WHERE MJ020 = 0"},
        {"non-working days", "SELECT COUNT(*) FROM $$CMSMP WHERE MP003 = 'N'"},
        {"production receipts with lines", "SELECT COUNT(*) FROM $$MOCTG INNER JOIN $$MOCTF ON TF001 = TG001 AND TF002 = TG002"},
        {"subcontract receipts with lines", "SELECT COUNT(*) FROM $$MOCTI INNER JOIN $$MOCTH ON TH001 = TI001 AND TH002 = TI002"},
        {"purchase receipts with lines", "SELECT COUNT(*) FROM $$PURTH INNER JOIN $$PURTG ON TG001 = TH001 AND TG002 = TH002"},
        {"an unapproved running-volume line", "SELECT COUNT(*) FROM $$EQTTL WHERE TL014 = 'N'"},
        {"an approved maintenance", "SELECT COUNT(*) FROM $$EQTTE WHERE TE005 = '1' AND TE006 = 'Y'"},
        {"voucher formats", "SELECT COUNT(*) FROM $$WARRANT WHERE NT001 = 'EQTR11'"},
        {"user-defined field captions", "SELECT COUNT(*) FROM $$ADMMD"},
        {"user-defined field rules", "SELECT COUNT(*) FROM $$ADMTL WHERE TL003 = 'RVMI32'"},
        {"currencies", "SELECT COUNT(*) FROM $$CMSMF"},
        {"date style and separator", "SELECT COUNT(*) FROM KLBMS WHERE MS001 = 'DEMO' AND MS002 IN ('SYS001','SYS002')"},
        {"users with different rights", "SELECT COUNT(DISTINCT MP007) FROM KLBMP WHERE MP002 = 'DEMO'"},
        {"a user with per-record rights", "SELECT COUNT(*) FROM KLBMP WHERE MP007 LIKE '%R%'"},
    };
    // EXPECT rather than ASSERT, so one run reports every path that lacks data and not just the
    // first.
    for (const auto& n : needs) EXPECT_GT(Count(n.sql), 0) << n.what;
    // The reverse rule: no KLBMA row may have a non-blank MA005, so this count must be exactly
    // zero.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KLBMA WHERE MA005 <> ''"), 0) << "demo users come without passwords";
}

// ASSERT_EQ ends the test at the first code with no row or with two rows, before row 0 is indexed;
// both MG002 and MG003 must still hold something after trimming.
TEST_P(DemoDataTest, CatalogueHoldsBothLanguagesForEveryMessageTheProgramsShow) {
    const char* codes[] = {"000001", "000002", "000003", "000004", "000005", "000006", "000007", "000008", "000009",
                           "000032", "000033", "000038", "100002", "100007", "100061", "100079", "100100", "100187",
                           "100280", "100288", "100455", "200002", "200007", "200010", "200128", "200129", "200130",
                           "200132", "200399", "200570", "200571", "200572", "200573", "200574", "200575", "200820"};
    for (const char* code : codes) {
        // The code is bound as a parameter, not spliced into the SQL text.
        SqlRows r = db->Query("SELECT MG002, MG003 FROM KLBMG WHERE MG001 = ?", {code});
        ASSERT_EQ(r.rows.size(), 1u) << code;
        EXPECT_FALSE(Trim(r.rows[0][0].AsString()).empty()) << code;
        EXPECT_FALSE(Trim(r.rows[0][1].AsString()).empty()) << code;
    }
}

// The three counts are summed before and after a second LoadDemoData; if they were 12, 4 and 30,
// the sum must be 46 again afterwards.
TEST_P(DemoDataTest, LoadingAgainChangesNothing) {
    const int before = Count("SELECT COUNT(*) FROM $$CMSMP") + Count("SELECT COUNT(*) FROM KLBMA") + Count("SELECT COUNT(*) FROM $$EQTTL");
    LoadDemoData(*db);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$CMSMP") + Count("SELECT COUNT(*) FROM KLBMA") + Count("SELECT COUNT(*) FROM $$EQTTL"), before);
}

// Runs every test above once per back end returned by StorageBackends.
INSTANTIATE_TEST_SUITE_P(Backends, DemoDataTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
