// The running-volume data module against the in-process application server and the demo
// installation: a new header, document types and numbering, the running-volume proposal, the
// cut-off rules, preceding documents and departments, and every message the module shows.

#include "program/RVMI32CD.h"

#include <gtest/gtest.h>

#include <functional>

#include "ProgramFixture_p.h"

namespace tv::test {
namespace {

class RVMI32CDTest : public ProgramBackendTest {
protected:
    // A new R501 document with one new line, ready for its equipment.
    TdmRVMI32* NewLine() {
        TdmRVMI32* dm = Open();
        Add(dm);
        EXPECT_TRUE(EnterHead(dm, "TK001", "R501"));
        dm->cdsBody1->Append();
        return dm;
    }
    // Drops the document being entered, its line first.
    static void Discard(TdmRVMI32* dm) {
        dm->cdsBody1->Cancel();
        dm->cdsMain->Cancel();
    }
    void SetDayRule(const char* rule) { Db()->Exec("UPDATE $$EQTMA SET MA002 = ? WHERE MA001 = '1'", {Variant(rule)}); }
};

TEST_P(RVMI32CDTest, ANewHeaderIsDatedTodayNotApprovedAndChecksTypedVolumes) {
    TdmRVMI32* dm = Open();
    EXPECT_FALSE(dm->EntryChecks);
    Add(dm);
    EXPECT_EQ(Head(dm, "TK003"), "20240115");
    EXPECT_EQ(Head(dm, "TK011"), "20240115");  // follows the document date
    EXPECT_EQ(Head(dm, "TK004"), "N");
    EXPECT_EQ(dm->cdsMain->FieldByName("TK006").AsFloat(), 0);
    EXPECT_EQ(dm->cdsMain->FieldByName("TK007").AsFloat(), 0);
    EXPECT_EQ(Head(dm, "CREATOR"), "admin");
    EXPECT_EQ(Head(dm, "TK009"), "");  // null fields filled after the defaults
    EXPECT_TRUE(dm->EntryChecks);

    // A new line: the cut-off is now, the approval code the header's.
    ASSERT_TRUE(EnterHead(dm, "TK001", "R501"));
    dm->cdsBody1->Append();
    EXPECT_EQ(Line(dm, "TL003"), "0001");
    EXPECT_EQ(Line(dm, "TL007C1"), "20240115");
    EXPECT_EQ(Line(dm, "TL007C2"), "093000123");
    EXPECT_EQ(Line(dm, "TL007"), "20240115093000123");
    EXPECT_EQ(Line(dm, "TL014"), "N");
    EXPECT_FALSE(dm->cdsBody1->FieldByName("TL007C2").ReadOnly());
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(RVMI32CDTest, TheDocumentTypeDecidesNumberingSigningAndTheSwitchesAfterSaving) {
    struct Case {
        const char* type;
        bool autoNumber;
        const char* number;  // "" when the user types it
        const char* sign;
        bool autoConfirm;
    } cases[] = {
        {"R501", true, "20240115001", "N", false},
        {"R502", false, "", "N", false},
        {"R503", true, "202401001", "0", false},  // numbered by month; approval needs e-sign
        {"R504", true, "2024001", "N", true},      // numbered by year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TdmRVMI32* dm = Open();
        Add(dm);
        ASSERT_TRUE(EnterHead(dm, "TK001", c.type));
        EXPECT_EQ(dm->IsAutoNumber, c.autoNumber);
        EXPECT_EQ(FormOf(dm).numbersAssigned, c.autoNumber ? 1 : 0);
        EXPECT_EQ(Head(dm, "TK002"), c.number);
        EXPECT_EQ(Head(dm, "TK008"), c.sign);
        EXPECT_EQ(FormOf(dm).autoConfirm, c.autoConfirm);
        EXPECT_FALSE(FormOf(dm).printAfterSave);
        EXPECT_FALSE(Head(dm, "TK001C").empty());
        Discard(dm);
    }

    // A type whose name is longer than ten bytes keeps its whole name.
    TdmRVMI32* dm = Open();
    Add(dm);
    ASSERT_TRUE(EnterHead(dm, "TK001", "R502"));
    EXPECT_EQ(Head(dm, "TK001C"), "手工编号运行量单");
    // Clearing the type clears its name and number.
    ASSERT_TRUE(EnterHead(dm, "TK002", "20240115777"));
    ASSERT_TRUE(EnterHead(dm, "TK001", ""));
    EXPECT_EQ(Head(dm, "TK001C"), "");
    EXPECT_EQ(Head(dm, "TK002"), "");
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(RVMI32CDTest, AnEmptyDocumentDateIsFilledOnlyFromTheFirstOpenMonth) {
    struct Case {
        const char* firstOpenMonth;  // sys011
        const char* date;
    } cases[] = {{"202401", "20240115"}, {"202312", "20240115"}, {"202402", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstOpenMonth);
        TdmRVMI32* dm = Open();
        dm->Brokers->SetSysValue("sys011", c.firstOpenMonth);
        Add(dm);
        dm->cdsMain->FieldByName("TK003").SetAsString("");
        ASSERT_TRUE(EnterHead(dm, "TK001", "R501"));
        EXPECT_EQ(Head(dm, "TK003"), c.date);
        Discard(dm);
    }
}

TEST_P(RVMI32CDTest, PickingEquipmentProposesThePeriodsRunningVolume) {
    struct Case {
        const char* equipment;
        const char* rule;  // EQTMA day-count rule
        const char* previous;
        double volume, before, after;
        const char* unit;
    } cases[] = {
        // 2024-01-10 to 01-15 at 8 a day: five calendar days, or three without the weekend.
        {"EQ-001", "Y", "20240110080000000", 24, 1200, 1224, "HR"},
        {"EQ-001", "N", "20240110080000000", 40, 1200, 1240, "HR"},
        // No previous cut-off: nothing to count from.
        {"EQ-002", "Y", "", 0, 3400, 3400, "KM"},
        // Hand tools run no volume, whatever the dates.
        {"EQ-003", "N", "", 0, 0, 0, "HR"},
        // No daily rate.
        {"EQ-005", "N", "20240101080000000", 0, 500, 500, "HR"},
        // 2024-01-10 to 01-15 at 6 a day, calendar days.
        {"EQ-006", "N", "20240110080000000", 30, 90, 120, "HR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.equipment) + " " + c.rule);
        SetDayRule(c.rule);
        TdmRVMI32* dm = NewLine();
        ASSERT_TRUE(EnterLine(dm, "TL004", c.equipment));
        EXPECT_EQ(Line(dm, "TL006"), c.previous);
        const std::string previous = c.previous;
        EXPECT_EQ(Line(dm, "TL006C1"), previous.substr(0, std::min<std::size_t>(8, previous.size())));
        EXPECT_EQ(Line(dm, "TL006C2"), previous.size() > 8 ? previous.substr(8) : "");
        EXPECT_DOUBLE_EQ(Number(dm, "TL008"), c.volume);
        EXPECT_DOUBLE_EQ(Number(dm, "TL009"), c.before);
        EXPECT_DOUBLE_EQ(Number(dm, "TL010"), c.after);
        EXPECT_EQ(Line(dm, "TL011"), c.unit);
        EXPECT_FALSE(Line(dm, "TL005").empty());
        EXPECT_TRUE(dm->EntryChecks);
        EXPECT_TRUE(TakeCodes().empty());
        Discard(dm);
    }

    // Clearing the equipment clears what came with it.
    TdmRVMI32* dm = NewLine();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    ASSERT_TRUE(EnterLine(dm, "TL004", ""));
    for (const char* f : {"TL005", "TL006", "TL006C1", "TL006C2", "TL011"}) EXPECT_EQ(Line(dm, f), "") << f;
    EXPECT_EQ(Number(dm, "TL009"), 0);
    EXPECT_EQ(Number(dm, "TL010"), Number(dm, "TL008"));
}

TEST_P(RVMI32CDTest, ANewCurrentCutOffDateProposesAgainAndResetsTheTime) {
    SetDayRule("N");
    TdmRVMI32* dm = NewLine();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    clock = At(2024, 1, 15, 14, 5, 6, 789);
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/12"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 16);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 1216);
    EXPECT_EQ(Line(dm, "TL007C2"), "140506789");
    EXPECT_EQ(Line(dm, "TL007"), "20240112140506789");

    // The same day as the previous cut-off is allowed by the date.
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/10"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 0);
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 1200);

    // Clearing the date clears and locks the time.
    ASSERT_TRUE(EnterLine(dm, "TL007C1", ""));
    EXPECT_EQ(Line(dm, "TL007C2"), "");
    EXPECT_EQ(Line(dm, "TL007"), "");
    EXPECT_TRUE(dm->cdsBody1->FieldByName("TL007C2").ReadOnly());
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/11"));
    EXPECT_FALSE(dm->cdsBody1->FieldByName("TL007C2").ReadOnly());
    EXPECT_DOUBLE_EQ(Number(dm, "TL008"), 8);
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(RVMI32CDTest, CutOffTimesAreTypedWithTheClocksMillisecondsAndShownWithColons) {
    TdmRVMI32* dm = NewLine();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    TField& time = dm->cdsBody1->FieldByName("TL007C2");
    ASSERT_TRUE(EnterLine(dm, "TL007C2", "08:30:45:999"));
    EXPECT_EQ(Line(dm, "TL007C2"), "083045123");
    EXPECT_EQ(time.DisplayText(), "08:30:45");  // the stored milliseconds are not shown
    EXPECT_EQ(Line(dm, "TL007"), "20240115083045123");
    ASSERT_TRUE(EnterLine(dm, "TL007C2", "  :  :  "));
    EXPECT_EQ(Line(dm, "TL007C2"), "");
    EXPECT_EQ(Line(dm, "TL007"), "20240115083045123");  // one part empty: kept
    // The previous cut-off's time shows the same way; the audit dates keep their own display.
    EXPECT_EQ(dm->cdsBody1->FieldByName("TL006C2").DisplayText(), "08:00:00");
    EXPECT_NE(dm->cdsBody1->FieldByName("CREATE_DATE").DisplayText().find('/'), std::string::npos);

    // On the previous cut-off's day, the time may not go back; the same time of day is allowed.
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/10"));
    EXPECT_FALSE(EnterLine(dm, "TL007C2", "07:59:59"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args, std::vector<std::string>{"本次截止日期时间必须大于上次截止日期时间"});
    TakeCodes();
    clock = At(2024, 1, 15, 9, 30, 0, 0);
    EXPECT_TRUE(EnterLine(dm, "TL007C2", "08:00:00"));
    EXPECT_EQ(Line(dm, "TL007"), "20240110080000000");
}

TEST_P(RVMI32CDTest, PrecedingDocumentsFillTheItemAndClearWhatDependsOnThem) {
    struct Case {
        const char *type, *number, *line, *item;
    } cases[] = {
        {"5801", "20240105001", "0002", "A-200"},  // production receipt
        {"5901", "20240108001", "0001", "A-200"},  // subcontract receipt
        {"3401", "20240109001", "0001", "B-300"},  // purchase receipt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TdmRVMI32* dm = NewLine();
        ASSERT_TRUE(EnterLine(dm, "TL021", c.type));
        ASSERT_TRUE(EnterLine(dm, "TL022", c.number));
        ASSERT_TRUE(EnterLine(dm, "TL023", c.line));
        EXPECT_EQ(Line(dm, "TL024"), c.item);
        EXPECT_FALSE(Line(dm, "TL025").empty());
        EXPECT_FALSE(Line(dm, "TL026").empty());
        ASSERT_TRUE(EnterLine(dm, "TL022", c.number));
        for (const char* f : {"TL023", "TL024", "TL025", "TL026"}) EXPECT_EQ(Line(dm, f), "") << f;
        ASSERT_TRUE(EnterLine(dm, "TL023", c.line));
        // A line the document does not have is refused, and the handler's clearing stays.
        EXPECT_TRUE(TakeCodes().empty());
        EXPECT_FALSE(EnterLine(dm, "TL023", "0009"));
        EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"E 100061"}));
        EXPECT_EQ(Line(dm, "TL023"), "");
        EXPECT_EQ(Line(dm, "TL024"), c.item);
        ASSERT_TRUE(EnterLine(dm, "TL023", c.line));
        ASSERT_TRUE(EnterLine(dm, "TL021", c.type));
        for (const char* f : {"TL022", "TL023", "TL024", "TL025", "TL026"}) EXPECT_EQ(Line(dm, f), "") << f;
        EXPECT_TRUE(TakeCodes().empty());
        Discard(dm);
    }
}

TEST_P(RVMI32CDTest, TheDepartmentMustBeThePrecedingDocumentsDepartment) {
    TdmRVMI32* dm = NewLine();
    ASSERT_TRUE(EnterLine(dm, "TL027", "D02"));  // no preceding document: any department
    ASSERT_TRUE(EnterLine(dm, "TL021", "5801"));
    // A new preceding number checks the department already entered (5801 belongs to D01).
    EXPECT_FALSE(EnterLine(dm, "TL022", "20240105001"));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000032"});
    EXPECT_EQ(Line(dm, "TL022"), "");
    ASSERT_TRUE(EnterLine(dm, "TL027", "D01"));
    ASSERT_TRUE(EnterLine(dm, "TL022", "20240105001"));
    EXPECT_FALSE(EnterLine(dm, "TL027", "D03"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args, std::vector<std::string>{"此部门编号与前置单据中部门编号不匹配!"});
    EXPECT_EQ(Line(dm, "TL027"), "D01");
    TakeCodes();
    // A preceding number the statement finds nothing for leaves the department free.
    ASSERT_TRUE(EnterLine(dm, "TL022", "20240105999"));
    EXPECT_TRUE(EnterLine(dm, "TL027", "D03"));
    // A quote in the number stays inside its SQL string: it matches no document either.
    ASSERT_TRUE(EnterLine(dm, "TL022", "x'OR'1'='1"));
    EXPECT_TRUE(EnterLine(dm, "TL027", "D02"));
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(RVMI32CDTest, AnExistingDocumentChecksTypedVolumesOnlyWhenTheLineIsPosted) {
    TdmRVMI32* dm = Open();
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    FormOf(dm).mode = fmEdit;
    dm->cdsMain->Edit();
    ASSERT_TRUE(dm->RefreshBodyCursor());
    dm->cdsBody1->Edit();
    // No proposal has run in this session yet: the typed value stands for now.
    EXPECT_FALSE(dm->EntryChecks);
    ASSERT_TRUE(EnterLine(dm, "TL008", "0"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 800);
    EXPECT_FALSE(PostLine(dm));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000032"});
    // After a proposal the typed value is checked at once.
    ASSERT_TRUE(EnterLine(dm, "TL007C1", "2024/01/13"));
    EXPECT_TRUE(dm->EntryChecks);
    EXPECT_FALSE(EnterLine(dm, "TL008", "-1"));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 100455"});
    ASSERT_TRUE(EnterLine(dm, "TL008", "75"));
    EXPECT_DOUBLE_EQ(Number(dm, "TL010"), 875);
    EXPECT_TRUE(PostLine(dm));
}

TEST_P(RVMI32CDTest, GridCombosShowTheCodesTexts) {
    TdmRVMI32* dm = Open();
    struct Case {
        TClientDataSet* ds;
        const char *field, *code, *text;
    } cases[] = {
        {dm->cdsMain, "TK004", "Y", "Y:已审核"}, {dm->cdsMain, "TK004", "U", "U:审核失败"},
        {dm->cdsMain, "TK008", "N", "N:不运行电子签核"}, {dm->cdsMain, "TK008", "6", "6:取消作废中"},
        {dm->cdsBody1, "TL013", "x", "x"},  // a custom edit of another kind: the code itself
    };
    for (const Case& c : cases) {
        std::string text;
        dm->GetComboDisplayText(c.ds, text, c.code, c.field);
        EXPECT_EQ(U(text), c.text) << c.field << " " << c.code;
    }
}

TEST_P(RVMI32CDTest, TheGridShowsTheBodyColumnsInOrderWithTheirCaptions) {
    TdmRVMI32* dm = Open();
    std::vector<std::string> shown;  // name=caption, "(RO)" for the columns the user cannot type in
    for (TField* f : dm->cdsBody1->Fields())
        if (f->Visible()) shown.push_back(f->FieldName() + "=" + U(f->DisplayLabel()) + (f->ReadOnly() ? "(RO)" : ""));
    const std::vector<std::string> expected = {
        "TL003=序号", "TL004=设备编号", "TL005=设备名称(RO)", "TL006C1=上次截止日期(RO)",
        "TL006C2=上次截止时间(RO)", "TL007C1=本次截止日期", "TL007C2=本次截止时间", "TL008=本次运行量",
        "TL009=上次累计运行量 (RO)", "TL010=累计运行量(RO)", "TL011=运行量单位(RO)", "TL012=记录人",
        "TL012C=记录人名称(RO)", "TL013=备注", "TL021=前置单别", "TL022=前置单号", "TL023=前置序号",
        "TL024=品号(RO)", "TL025=品名(RO)", "TL026=规格(RO)", "TL027=部门编号"};
    // The meter change columns are hidden: a line without one looks and types as before.
    EXPECT_EQ(shown, expected);
    // Every stored column of the server's lines has its field, so nothing is lost on save.
    for (TClientDataSet* ds : {static_cast<TClientDataSet*>(dm->cdsMain), static_cast<TClientDataSet*>(dm->cdsBody1)}) {
        int data = 0;
        for (TField* f : ds->Fields()) data += f->FieldKind() == fkData ? 1 : 0;
        EXPECT_EQ(data, ds->FieldDefs().Count()) << ds->Name();
    }
}

// Every message the module shows: when it appears, its code and severity, and its argument.
TEST_P(RVMI32CDTest, EveryMessageAndWhenItAppears) {
    struct Case {
        const char* name;
        std::function<bool(TdmRVMI32*)> act;  // false when the module refused
        bool accepted;
        std::string message;   // "kind code"
        std::vector<std::string> args;
    } cases[] = {
        {"unknown document type",
         [](TdmRVMI32* dm) { return EnterHead(dm, "TK001", "ZZZ"); }, false, "E 100007", {}},
        {"document type of another family",
         [](TdmRVMI32* dm) { return EnterHead(dm, "TK001", "5801"); }, false, "E 100007", {}},
        {"document number used",
         [](TdmRVMI32* dm) { return EnterHead(dm, "TK002", "20240110001"); }, false, "E 000002", {"单号"}},
        {"document date that is no date",
         [](TdmRVMI32* dm) {
             try {
                 dm->cdsMain->FieldByName("TK003").SetAsString("20241301");
                 return true;
             } catch (const EAbort&) {
                 return false;
             }
         },
         false, "E 000005", {}},
        {"person not found, confirmed",
         [](TdmRVMI32* dm) { return EnterHead(dm, "TK010", "E999") && Head(dm, "TK010C").empty(); }, true,
         "W 000004", {"录入人员"}},
        {"person not found, not confirmed",
         [this](TdmRVMI32* dm) {
             answer = 2;
             return EnterLine(dm, "TL012", "E999");
         },
         false, "W 000004", {"记录人"}},
        {"equipment not found",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL004", "NOPE"); }, false, "E 000001", {"设备编号"}},
        {"equipment without a unit",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL004", "EQ-004"); }, false, "E 000032",
         {">运行量单位为空！请在设备信息中录入运行量单位"}},
        {"equipment with another unapproved reading",
         [this](TdmRVMI32* dm) {
             Db()->Exec("UPDATE $$EQTMJ SET MJ021 = 'HR' WHERE MJ002 = 'EQ-004'");
             return EnterLine(dm, "TL004", "EQ-004");
         },
         false, "E 000032", {">该设备有其他未审核运行记录"}},
        {"same equipment on another line",
         [](TdmRVMI32* dm) {
             return EnterLine(dm, "TL004", "EQ-001") && PostLine(dm) && (dm->cdsBody1->Append(), true) &&
                    EnterLine(dm, "TL004", "EQ-001");
         },
         false, "E 100100", {"设备编号"}},
        {"same equipment reaching the post",
         [](TdmRVMI32* dm) {
             if (!EnterLine(dm, "TL004", "EQ-001") || !PostLine(dm)) return true;
             dm->cdsBody1->Append();
             TField& equipment = dm->cdsBody1->FieldByName("TL004");
             auto held = std::exchange(equipment.OnValidate, nullptr);  // as a carried-over value arrives
             equipment.SetAsString("EQ-001");
             equipment.OnValidate = held;
             dm->cdsBody1->FieldByName("TL008").SetAsFloat(5);
             return PostLine(dm);
         },
         false, "E 100100", {"设备编号"}},
        {"current cut-off before the previous one",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL004", "EQ-001") && EnterLine(dm, "TL007C1", "2024/01/09"); },
         false, "E 000032", {">本次截止日期时间必须大于上次截止日期时间"}},
        {"time of day out of range",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL007C2", "24:00:00"); }, false, "E 000032",
         {"时间输入错误！"}},
        {"typed running volume not positive",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL004", "EQ-001") && EnterLine(dm, "TL008", "0"); }, false,
         "E 100455", {""}},
        {"line posted without a running volume",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL004", "EQ-003") && PostLine(dm); }, false, "E 000032",
         {">本次运行量字段必须大于零！"}},
        {"preceding document type of another kind",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL021", "R501"); }, false, "E 100007", {}},
        {"preceding line not found",
         [](TdmRVMI32* dm) {
             return EnterLine(dm, "TL021", "5801") && EnterLine(dm, "TL022", "20240105001") &&
                    EnterLine(dm, "TL023", "0009");
         },
         false, "E 100061", {}},
        {"department not found",
         [](TdmRVMI32* dm) { return EnterLine(dm, "TL027", "D99"); }, false, "E 000001", {"部门编号"}},
        {"department of another preceding document",
         [](TdmRVMI32* dm) {
             return EnterLine(dm, "TL021", "3401") && EnterLine(dm, "TL022", "20240109001") &&
                    EnterLine(dm, "TL027", "D01");
         },
         false, "E 000032", {"此部门编号与前置单据中部门编号不匹配!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = 1;
        TdmRVMI32* dm = NewLine();
        FormOf(dm).prefix = ">";  // marks the texts the form's converter made ready for display
        TakeCodes();
        EXPECT_EQ(c.act(dm), c.accepted);
        ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages.back().code);
        EXPECT_EQ(messages[0].kind + " " + messages[0].code, c.message);
        EXPECT_EQ(messages[0].args, c.args);
        messages.clear();
        Discard(dm);
    }
}

// A meter that rolled over or was replaced in the period: the line's end reading follows the
// change, the proposal and the readings typed; a change that does not fit is refused at the post.
TEST_P(RVMI32CDTest, AMeterChangeSetsTheLinesEndReading) {
    SetDayRule("N");  // EQ-001: 1200 on 2024-01-10, 8 a day: 40 by the 15th
    Db()->Exec("UPDATE $$EQTMJ SET MJ024 = 1220 WHERE MJ002 = 'EQ-001'");
    Db()->Exec("UPDATE $$EQTMJ SET MJ024 = 3410 WHERE MJ002 = 'EQ-002'");
    struct Case {
        const char* name;
        const char* equipment;
        std::vector<std::pair<const char*, const char*>> entries;  // field, typed text
        double end;
        bool posts;
        std::vector<std::string> codes;
    } cases[] = {
        {"no change", "EQ-001", {}, 1240, true, {}},
        {"rollover past 1220", "EQ-001", {{"TL028", "1"}}, 20, true, {}},
        {"rollover, then the proposal follows a new date", "EQ-001", {{"TL028", "1"}, {"TL007C1", "2024/01/14"}}, 12, true, {}},
        {"rollover, then a date too early to pass the range", "EQ-001", {{"TL028", "1"}, {"TL007C1", "2024/01/12"}}, 1216, false, {"E 100463"}},
        {"rollover that does not pass the range", "EQ-001", {{"TL028", "1"}, {"TL008", "10"}}, 1210, false, {"E 100463"}},
        {"rollover without a meter range", "EQ-006", {{"TL028", "1"}}, 120, true, {"E 100462"}},
        {"rollover on the first reading of an equipment", "EQ-002", {{"TL008", "20"}, {"TL028", "1"}}, 10, true, {}},
        {"replacement: 10 on the old meter, 30 on the new", "EQ-001",
         {{"TL028", "2"}, {"TL029", "1210"}, {"TL030", "5"}}, 35, true, {}},
        {"replacement whose old part exceeds the volume", "EQ-001",
         {{"TL028", "2"}, {"TL029", "1250"}, {"TL030", "5"}}, 1240, false, {"E 100463"}},
        {"replacement withdrawn", "EQ-001",
         {{"TL028", "2"}, {"TL029", "1210"}, {"TL030", "5"}, {"TL028", ""}}, 1240, true, {}},
        {"unknown change code", "EQ-001", {{"TL028", "9"}}, 1240, true, {"E 100463"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TdmRVMI32* dm = NewLine();
        ASSERT_TRUE(EnterLine(dm, "TL004", c.equipment));
        for (const auto& [field, text] : c.entries) EnterLine(dm, field, text);
        EXPECT_DOUBLE_EQ(Number(dm, "TL010"), c.end);
        EXPECT_EQ(PostLine(dm), c.posts);
        EXPECT_EQ(TakeCodes(), c.codes);
        Discard(dm);
    }
    // What the line holds is saved and is what the approval moves the master to.
    TdmRVMI32* dm = NewLine();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    ASSERT_TRUE(EnterLine(dm, "TL028", "1"));
    ASSERT_TRUE(PostLine(dm));
    ASSERT_TRUE(Save(dm)) << ::testing::PrintToString(TakeCodes());
    auto db = Db();
    EXPECT_EQ(One(*db, "SELECT TL028 FROM $$EQTTL WHERE TL004 = 'EQ-001' AND TL014 = 'N'"), "1");
    EXPECT_EQ(One(*db, "SELECT TL010 FROM $$EQTTL WHERE TL004 = 'EQ-001' AND TL014 = 'N'"), "20");
}

// A document dated before an approved reading of its equipment warns with the documents it
// would slip under, when the equipment is picked and when the date moves back; the same day
// does not. A warning not confirmed keeps what was there.
TEST_P(RVMI32CDTest, ABackDatedReadingWarnsWithTheLaterApprovedDocuments) {
    struct Case {
        const char* date;
        std::vector<std::string> codes;
    } cases[] = {
        {"2024/01/08", {"W 100461"}},
        {"2024/01/10", {}},
        {"2024/01/15", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        TdmRVMI32* dm = Open();
        Add(dm);
        ASSERT_TRUE(EnterHead(dm, "TK001", "R501"));
        ASSERT_TRUE(EnterHead(dm, "TK003", c.date));
        dm->cdsBody1->Append();
        ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
        EXPECT_EQ(TakeCodes().size(), 0u + c.codes.size());
        ASSERT_TRUE(PostLine(dm));
        // Moving the date afterwards warns the same way.
        messages.clear();
        ASSERT_TRUE(EnterHead(dm, "TK003", c.date));
        const auto shown = messages;
        EXPECT_EQ(TakeCodes(), c.codes);
        if (!c.codes.empty()) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].args, (std::vector<std::string>{"EQ-001", "R501-20240110001"}));
        }
        Discard(dm);
    }
    // Not confirmed, the date stays and so does the line's equipment.
    TdmRVMI32* dm = Open();
    Add(dm);
    ASSERT_TRUE(EnterHead(dm, "TK001", "R501"));
    ASSERT_TRUE(EnterHead(dm, "TK003", "2024/01/15"));
    dm->cdsBody1->Append();
    ASSERT_TRUE(EnterLine(dm, "TL004", "EQ-001"));
    ASSERT_TRUE(PostLine(dm));
    answer = 2;  // cancel
    EXPECT_FALSE(EnterHead(dm, "TK003", "2024/01/08"));
    EXPECT_EQ(Head(dm, "TK003"), "20240115");
    EXPECT_EQ(Head(dm, "TK011"), "20240115");
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"W 100461"}));
    answer = 1;
    Discard(dm);
}

INSTANTIATE_TEST_SUITE_P(Backends, RVMI32CDTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
