// A running-volume document from entry to approval, driven through the data module's data sets
// and fields as the program form drives them, against the in-process application server, the
// transaction component and the demo installation.

#include "program/RVMI32CD.h"

#include <gtest/gtest.h>

#include "ProgramFixture_p.h"

namespace tv::test {
namespace {

class RVMI32ScenarioTest : public ProgramBackendTest {
protected:
    // Approves R501-number through the transaction component as the approval command asks it;
    // the error code when refused, "" when approved.
    static std::string Approve(const std::string& number, int flag, const std::string& date) {
        Variant txn(CreateOleObject("TxnCoordC.Class1"));
        Variant p = Variant::ArrayOf({Variant(""), Variant("N"), Variant("DO"), Variant("R501"), Variant(number),
                                      Variant(flag), Variant(""), Variant(date), Variant("RVMI32")});
        Variant r = Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), Variant("admin"), Variant(""),
                                      p, Variant("936"), Variant("936"), Variant(false), Variant()});
        const bool ok =
            txn.Call("DoIt2", {r, Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")})}).AsBoolean();
        const std::string code = ok ? std::string() : txn.Get("ErrorCode").AsString();
        txn.Call("CloseCOM");
        return code;
    }
    // "volume|last cut-off" of a piece of equipment as the master holds it.
    std::string Master(const char* equipment) {
        auto db = Db();
        SqlRows r = db->Query("SELECT MJ022, MJ023 FROM $$EQTMJ WHERE MJ002 = ?", {Variant(equipment)});
        return VarToStr(r.rows.at(0)[0]) + "|" + VarToStr(r.rows.at(0)[1]);
    }
    static std::string Row(TdmRVMI32* dm, std::initializer_list<const char*> fields) {
        std::string out;
        for (const char* f : fields) out += (out.empty() ? "" : "|") + Line(dm, f);
        return out;
    }
};

TEST_P(RVMI32ScenarioTest, EnterSaveReopenAndApproveADocument) {
    TdmRVMI32* dm = Open();

    // Header: an automatically numbered type; the number comes from the date.
    Add(dm);
    ASSERT_TRUE(EnterHead(dm, "TK001", "R501"));
    EXPECT_EQ(Head(dm, "TK001C"), "设备运行量单");
    EXPECT_EQ(Head(dm, "TK002"), "20240115001");
    EXPECT_EQ(Head(dm, "TK008"), "N");
    ASSERT_TRUE(EnterHead(dm, "TK010", "E001"));
    EXPECT_EQ(Head(dm, "TK010C"), "张伟");
    ASSERT_TRUE(EnterHead(dm, "TK009", "一月读数"));

    // Line 1: working days from 01-10 to 01-15 less the weekend, at 8 a day.
    dm->cdsBody1->Append();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    EXPECT_EQ(Row(dm, {"TL003", "TL005", "TL006C1", "TL006C2", "TL011"}), "0001|数控车床|20240110|080000000|HR");
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 24);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 1224);
    // A new current cut-off on Sunday: two working days; then the time of the reading.
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/14"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 16);
    EXPECT_EQ(Line(dm, "TL007C2"), "093000123");
    ASSERT_TRUE(EnterLine(dm, "TL007C2", "18:00:00"));
    EXPECT_EQ(Line(dm, "TL007"), "20240114180000123");
    // Before the previous cut-off: refused, the date stays.
    EXPECT_FALSE(EnterLine(dm, "TL007C1", "2024/01/09"));
    EXPECT_EQ(Line(dm, "TL007C1"), "20240114");
    ASSERT_TRUE(EnterLine(dm, "TL012", "E002"));
    EXPECT_EQ(Line(dm, "TL012C"), "李娜");
    ASSERT_TRUE(PostLine(dm));

    // Line 2: no previous cut-off, so nothing is proposed; the user types the volume.
    dm->cdsBody1->Append();
    EXPECT_FALSE(EnterLine(dm, "TL004", "EQ-001"));  // already on line 1
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-002"));
    EXPECT_EQ(Line(dm, "TL006"), "");
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 0);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 3400);
    EXPECT_FALSE(PostLine(dm));  // a line needs a running volume
    ASSERT_TRUE(EnterLine(dm, "TL008", "120.456"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 120.46);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 3520.46);
    ASSERT_TRUE(PostLine(dm));

    // Line 3: a category that runs no volume.
    dm->cdsBody1->Append();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-003"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 0);
    ASSERT_TRUE(EnterLine(dm, "TL008", "6"));
    ASSERT_TRUE(PostLine(dm));

    // Line 4: calendar days now, with a preceding production receipt of department D01.
    Db()->Exec("UPDATE $$EQTMA SET MA002 = 'N' WHERE MA001 = '1'");
    dm->cdsBody1->Append();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-006"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 30);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 120);
    ASSERT_TRUE(EnterLine(dm, "TL021", "5801"));
    ASSERT_TRUE(EnterLine(dm, "TL022", "20240105001"));
    ASSERT_TRUE(EnterLine(dm, "TL023", "0001"));
    EXPECT_EQ(Row(dm, {"TL024", "TL025", "TL026"}), "A-100|轴承|6204-2RS");
    EXPECT_FALSE(EnterLine(dm, "TL027", "D02"));
    ASSERT_TRUE(EnterLine(dm, "TL027", "D01"));
    ASSERT_TRUE(PostLine(dm));

    std::vector<std::string> refusals;
    for (const auto& m : messages) refusals.push_back(m.kind + " " + m.code + (m.args.empty() ? "" : " " + m.args[0]));
    EXPECT_EQ(refusals, (std::vector<std::string>{"E 000032 本次截止日期时间必须大于上次截止日期时间", "E 100100 设备编号",
                                                  "E 000032 本次运行量字段必须大于零！",
                                                  "E 000032 此部门编号与前置单据中部门编号不匹配!"}));
    messages.clear();
    ASSERT_TRUE(Save(dm));
    EXPECT_TRUE(messages.empty());

    // Another session finds the document with its number and lines.
    TdmRVMI32* other = Open();
    ASSERT_TRUE(other->cdsMain->Locate("TK002", Variant("20240115001")));
    EXPECT_EQ(Head(other, "TK001"), "R501");
    EXPECT_EQ(Head(other, "TK001C"), "设备运行量单");
    EXPECT_EQ(Head(other, "TK010C"), "张伟");
    EXPECT_EQ(Head(other, "TK009"), "一月读数");
    EXPECT_EQ(Head(other, "TK004"), "N");
    const int flag = other->cdsMain->FieldByName("FLAG").AsInteger();
    EXPECT_EQ(flag, 1);
    std::vector<std::string> lines;
    for (other->cdsBody1->First(); !other->cdsBody1->Eof(); other->cdsBody1->Next())
        lines.push_back(Row(other, {"TL001", "TL002", "TL003", "TL004", "TL006", "TL007", "TL008", "TL009", "TL010",
                                    "TL012C", "TL014", "TL024", "TL027"}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "R501|20240115001|0001|EQ-001|20240110080000000|20240114180000123|16|1200|1216|李娜|N||",
                         "R501|20240115001|0002|EQ-002||20240115093000123|120.46|3400|3520.46||N||",
                         "R501|20240115001|0003|EQ-003||20240115093000123|6|0|6||N||",
                         "R501|20240115001|0004|EQ-006|20240110080000000|20240115093000123|30|90|120||N|A-100|D01"}));
    // The saved lines are open readings: another document may not take their equipment yet.
    Add(other);
    ASSERT_TRUE(EnterHead(other, "TK001", "R501"));
    other->cdsBody1->Append();
    EXPECT_FALSE(EnterLine(other, "TL004", "EQ-001"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args, std::vector<std::string>{"该设备有其他未审核运行记录"});
    other->cdsBody1->Cancel();
    other->cdsMain->Cancel();
    messages.clear();

    // Approval moves every piece of equipment on to its new reading.
    EXPECT_EQ(Master("EQ-001"), "1200|20240110080000000");
    ASSERT_EQ(Approve("20240115001", flag, "20240116"), "");
    EXPECT_EQ(Master("EQ-001"), "1216|20240114180000123");
    EXPECT_EQ(Master("EQ-002"), "3520.46|20240115093000123");
    EXPECT_EQ(Master("EQ-003"), "6|20240115093000123");
    EXPECT_EQ(Master("EQ-006"), "120|20240115093000123");

    // The next document proposes from there.
    TdmRVMI32* next = Open();
    ASSERT_TRUE(next->cdsMain->Locate("TK002", Variant("20240115001")));
    EXPECT_EQ(Head(next, "TK004"), "Y");
    EXPECT_EQ(Head(next, "TK011"), "20240116");
    clock = At(2024, 1, 20, 8, 0, 0, 0);
    Add(next);
    ASSERT_TRUE(EnterHead(next, "TK001", "R501"));
    EXPECT_EQ(Head(next, "TK002"), "20240120001");
    next->cdsBody1->Append();
    ASSERT_TRUE(EnterLine(next, "TL004", "EQ-001"));
    EXPECT_EQ(Line(next, "TL006"), "20240114180000123");
    EXPECT_DOUBLE_EQ(Number(next, "TL009"), 1216);
    EXPECT_DOUBLE_EQ(Number(next, "TL008"), 48);  // six calendar days at 8
    EXPECT_DOUBLE_EQ(Number(next, "TL010"), 1264);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, RVMI32ScenarioTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
