// Approval, void and batch approval on the master/detail window over the demo documents, driven
// by keys and clicks: the commands and the stamp follow the status and the user's rights, the
// equipment master moves forward on approval and back on its cancellation, every refusal leaves
// the document and the equipment as they were, the approval date dialog is typed over its
// template, and a batch approves each selected document on its own, lists every refused one
// with its reason and stops when the user cancels. The dialog and the progress window are drawn
// to build/screenshots/forms/approval-*.png.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "controls/F2Button.h"
#include "controls/FDBGrid.h"
#include "dialogs/Gauge.h"
#include "dialogs/KLConfirmDate.h"
#include "dialogs/ShowStatusCF.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/DateTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "res/ApprovalCD.h"
#include "runtime/LibStrs.h"
#include "tests/forms/DocumentFormFixture_p.h"

namespace tv {

// The document module with the e-sign status, the approval date and the lines' status.
class TdmApprovalTest : public TdmDocumentTest {
public:
    using TdmDocumentTest::TdmDocumentTest;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmApprovalTest>("TdmApprovalTest", &TdmDocumentTest::StaticClass())
                                           .Creatable()
                                           .Resource(res::ApprovalCD)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// The document window with the program's own check and a hook after each approval.
class TfrmApprovalTest : public TfrmTestDocument {
public:
    explicit TfrmApprovalTest(TComponent* owner) : TfrmTestDocument(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmApprovalTest>("TfrmApprovalTest", &TfrmTestDocument::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override { return &TdmApprovalTest::StaticClass(); }

    bool CanChangeApproval(int kind) override {
        asked.push_back(kind);
        return programAllows;
    }
    void AfterApprovalOk(int kind, const Variant& request, const Variant& result) override {
        TfrmDouble::AfterApprovalOk(kind, request, result);
        ++approved;
        if (afterApproval) afterApproval(*this);
    }

    bool programAllows = true;
    std::vector<int> asked;
    int approved = 0;
    std::function<void(TfrmApprovalTest&)> afterApproval;
};

namespace test {
namespace {

std::string GBText(const char* utf8) { return FromUtf8(utf8, 936); }
std::string Today() { return FormatDateTime("yyyymmdd", Date()); }

class ApprovalTest : public DocumentFormTest {
protected:
    TfrmApprovalTest* Open(const std::string& number, const std::string& user = "admin") {
        return OpenDocumentForm<TfrmApprovalTest>(number.empty() ? "1=1" : "EQTTK.TK002='" + number + "'", 0, user);
    }
    static TClientDataSet& Head(TfrmApprovalTest* f) { return *f->Module()->cdsMain; }
    static void RunQueryAll(TfrmApprovalTest* f) { f->RunQuery(Head(f), "1=1", "TK001,TK002"); }
    static std::string Status(TfrmApprovalTest* f) { return Head(f).FieldByName("TK004").AsString(); }
    // Header status, approver and FLAG, then each line's equipment master: cumulative volume
    // and last cut-off.
    std::string State(const std::string& number) {
        auto db = Db();
        std::string s = HubBackendTest::One(*db, "SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}) + "|" +
                        HubBackendTest::One(*db, "SELECT TK005 FROM EQTTK WHERE TK002 = ?", {number}) + "|" +
                        HubBackendTest::One(*db, "SELECT FLAG FROM EQTTK WHERE TK002 = ?", {number});
        for (const auto& row : db->Query("SELECT MJ022, MJ023 FROM EQTTL JOIN EQTMJ ON MJ002 = TL004 WHERE TL002 = ?"
                                         " ORDER BY TL003",
                                         {number})
                                   .rows)
            s += "|" + VarToStr(row[0]) + "@" + VarToStr(row[1]);
        return s;
    }
    std::string Master(const char* equipment) {
        auto db = Db();
        return HubBackendTest::One(*db, "SELECT MJ022 FROM EQTMJ WHERE MJ002 = ?", {equipment}) + "@" +
               HubBackendTest::One(*db, "SELECT MJ023 FROM EQTMJ WHERE MJ002 = ?", {equipment});
    }
    // A document with one line on equipment, starting from the master's values unless
    // start/before say otherwise.
    void AddDocument(const std::string& number, const std::string& equipment, double volume, const std::string& after,
                     const char* start = nullptr, const char* before = nullptr) {
        auto db = Db();
        const SqlRows m = db->Query("SELECT MJ022, MJ023 FROM EQTMJ WHERE MJ002 = ?", {equipment});
        const Variant from = start ? Variant(std::stod(start)) : m.rows.at(0)[0];
        const Variant cut = before ? Variant(std::string(before)) : m.rows.at(0)[1];
        db->Exec("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                 " CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20240201', 'N', '', 0, 0, 'N', 'E001',"
                 " '20240201', 'DEMO', 'admin', 'ADMIN', '20240201', 1)",
                 {number});
        db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                 " TL014, TL027, COMPANY, CREATOR, FLAG) VALUES ('R501', ?, '0001', ?, '', ?, ?, ?, ?, ?, 'HR', 'N',"
                 " 'D01', 'DEMO', 'admin', 1)",
                 {number, equipment, cut, after, volume, from, Variant(from.AsDouble() + volume)});
    }
    // The approval date dialog's turn: its box focused, then what the user does in it.
    void OnDateDialog(std::function<void(TKLConfirmDateForm&)> action) {
        dialogs.AnswerForm([action](TForm& form) {
            auto& d = dynamic_cast<TKLConfirmDateForm&>(form);
            d.Widget()->activateWindow();
            QApplication::processEvents();
            d.edDate01->SetFocus();
            QApplication::processEvents();
            action(d);
        });
    }
    static void ClickOk(TKLConfirmDateForm& d) { SendClick(*d.btnOK, mbLeft, {}, 10, 10); }
    static bool Enabled(TComponent* c) {
        if (auto* item = dynamic_cast<TMenuItem*>(c)) return item->Enabled();
        return static_cast<TControl*>(c)->Enabled();
    }
    // Approve, cancel approval, void as the window offers them (button and menu item agree).
    static std::string Commands(TfrmApprovalTest* f) {
        std::string s;
        for (auto [button, item] : {std::pair<TComponent*, TComponent*>{f->btnConfirm, f->miConfirm},
                                    {f->btnUnConfirm, f->miUnConfirm},
                                    {f->btnInvalid, f->miInvalid}}) {
            EXPECT_EQ(Enabled(button), Enabled(item)) << button->Name();
            s += Enabled(button) ? "1" : "0";
        }
        return s;
    }
};

TEST_P(ApprovalTest, ApproveCancelVoidAndCancelVoidThroughTheWindow) {
    const std::string number = "20240112001";
    const std::string open = State(number);
    EXPECT_EQ(Master("EQ-004"), "800@20240105080000000");
    TfrmApprovalTest* f = Open(number);
    ASSERT_EQ(Status(f), "N");
    EXPECT_EQ(Commands(f), "101");
    EXPECT_EQ(f->ShownApprovalStamp(), "");
    EXPECT_TRUE(f->btnEdit->Enabled());

    // F9: the approval date dialog shows the document's date; "$" puts today.
    std::string shownDate;
    OnDateDialog([&](TKLConfirmDateForm& d) {
        shownDate = d.edDate01->Text();
        SendChars(*d.edDate01, "$");
        ClickOk(d);
    });
    SendKey(*f, VK_F9);
    EXPECT_EQ(shownDate, "2024/01/12");
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "Y");
    EXPECT_EQ(One("SELECT TK011 FROM EQTTK WHERE TK002 = ?", {number}), Today());
    EXPECT_EQ(One("SELECT TL014 FROM EQTTL WHERE TL002 = ?", {number}), "Y");
    EXPECT_EQ(Master("EQ-004"), "860@20240112080000000");
    EXPECT_EQ(Status(f), "Y");
    EXPECT_EQ(Commands(f), "010");
    EXPECT_EQ(f->ShownApprovalStamp(), "CONFIRM");
    EXPECT_FALSE(f->ImgConfirm->Empty());
    EXPECT_FALSE(f->btnEdit->Enabled());
    EXPECT_FALSE(f->btnDelete->Enabled());

    // Shift+F9 cancels it: the master moves back.
    SendKey(*f, VK_F9, {ssShift});
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "N");
    EXPECT_EQ(Master("EQ-004"), "800@20240105080000000");
    EXPECT_EQ(Commands(f), "101");
    EXPECT_EQ(f->ShownApprovalStamp(), "");

    // Ctrl+F9 voids after the question; every line says so too.
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F9, {ssCtrl});
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 200002"});
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "V");
    EXPECT_EQ(One("SELECT TL014 FROM EQTTL WHERE TL002 = ?", {number}), "V");
    EXPECT_EQ(Master("EQ-004"), "800@20240105080000000");
    EXPECT_EQ(f->ShownApprovalStamp(), "INVALID");
    EXPECT_EQ(Commands(f).substr(0, 2), "00");
    // The void command now cancels the void.
    ASSERT_TRUE(f->btnInvalid->Enabled());
    EXPECT_TRUE(f->miInvalid->Checked());

    // Answering no to the question changes nothing.
    dialogs.Answer(mrCancel);
    SendClick(*f->btnInvalid, mbLeft, {}, 5, 5);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 200002"});
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "V");

    dialogs.Answer(mrOk);
    SendClick(*f->btnInvalid, mbLeft, {}, 5, 5);
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "N");
    EXPECT_EQ(One("SELECT TL014 FROM EQTTL WHERE TL002 = ?", {number}), "N");
    EXPECT_EQ(Commands(f), "101");
    EXPECT_EQ(f->ShownApprovalStamp(), "");
    EXPECT_TRUE(f->btnEdit->Enabled());
    // Every change went through the program's own check first.
    EXPECT_EQ(f->asked, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(State(number).substr(0, 2), open.substr(0, 2));
    EXPECT_EQ(dialogs.Pending(), 0u);
}

// A document type that approves on saving: the saved document is approved at once, without the
// date question, and its equipment moves on.
TEST_P(ApprovalTest, ADocumentOfAnAutoApprovingTypeIsApprovedWhenSaved) {
    TfrmApprovalTest* f = Open("");
    SendKey(*f, VK_F5);
    ASSERT_EQ(f->GetFormMode(), fmAdd);
    f->SetAutoConfirm(true);
    for (const char* text : {"R501", "20990101001", "20240501", "auto"}) {
        SendChars(*f, text);
        SendKey(*f, VK_RETURN);
    }
    ASSERT_TRUE(f->gdBody1->Focused());
    for (const char* text : {"EQ-003", "4"}) {
        SendChars(*f, text);
        SendKey(*f, VK_RETURN);
    }
    SendChars(*f, "line");
    SendKey(*f, VK_F12);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(f->asked, std::vector<int>{3});
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20990101001'"), "Y");
    EXPECT_EQ(One("SELECT TK005 FROM EQTTK WHERE TK002 = '20990101001'"), "admin");
    EXPECT_EQ(Master("EQ-003"), "4@");
    f->DoCancel(false);
}

// Each refusal: the server's coded message, nothing changed in the document or the equipment.
TEST_P(ApprovalTest, RefusalsLeaveTheDocumentAndTheEquipmentAsTheyWere) {
    struct Case {
        const char* name;
        const char* number;
        const char* user;
        int kind;
        const char* setup;  // SQL run before the window reads the document (nullptr: none)
        const char* date;   // typed in the date dialog (approve only), nullptr: no dialog
        const char* code;
    };
    const Case cases[] = {
        {"no right to approve", "20240112001", "clerk", 3, nullptr, nullptr, "E 200905"},
        {"already approved", "20240110001", "admin", 3, nullptr, nullptr, "E 200909"},
        {"approval date before the document date", "20240112001", "admin", 3, nullptr, "20240101", "E 200913"},
        {"equipment moved on since the reading", "20240112001", "admin", 3,
         "UPDATE EQTMJ SET MJ022 = 810 WHERE MJ002 = 'EQ-004'", nullptr, "E 200911"},
        {"equipment maintained after the approval", "20240110001", "admin", 2, nullptr, nullptr, "E 200912"},
        {"not approved", "20240112001", "admin", 2, nullptr, nullptr, "E 200910"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) Db()->Exec(c.setup);
        const std::string before = State(c.number);
        TfrmApprovalTest* f = Open(c.number, c.user);
        const bool ask = c.date != nullptr;
        if (ask)
            OnDateDialog([&](TKLConfirmDateForm& d) {
                d.edDate01->SetText("");
                SendChars(*d.edDate01, c.date);
                ClickOk(d);
            });
        dialogs.Answer(mrOk);
        EXPECT_FALSE(f->ChangeApproval(c.kind, ask));
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{c.code});
        EXPECT_EQ(State(c.number), before);
        EXPECT_EQ(Status(f), One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {c.number}));
        EXPECT_EQ(dialogs.Pending(), 0u);
        dialogs.Clear();
        f->Close();
        QApplication::processEvents();
    }
}

TEST_P(ApprovalTest, CommandsFollowTheRightsOfTheUser) {
    // The clerk may neither approve nor void; the approved document offers nothing to him.
    TfrmApprovalTest* clerk = Open("20240112001", "clerk");
    EXPECT_EQ(Commands(clerk), "000");
    EXPECT_FALSE(clerk->miBBConfirm->Enabled());
    // A menu key of a disabled command does nothing.
    SendKey(*clerk, VK_F9);
    SendKey(*clerk, VK_F9, {ssCtrl});
    EXPECT_TRUE(clerk->asked.empty());
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240112001'"), "N");
    // The host narrows the rights word: without bit 5 no approval, without bit 7 no void.
    TfrmApprovalTest* admin = Open("20240112001");
    EXPECT_EQ(Commands(admin), "101");
    admin->Rights &= ~(1u << 5);
    admin->ApplyRights();
    EXPECT_EQ(Commands(admin), "001");
    admin->Rights &= ~(1u << 7);
    admin->ApplyRights();
    EXPECT_EQ(Commands(admin), "000");
}

TEST_P(ApprovalTest, AStaleDocumentIsRefusedNotApprovedOnOldValues) {
    TfrmApprovalTest* f = Open("20240112001");
    // Another user changed the document after this window read it.
    Db()->Exec("UPDATE EQTTK SET FLAG = 7, TK009 = 'theirs' WHERE TK002 = '20240112001'");
    const std::string before = State("20240112001");
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->ChangeApproval(TfrmDouble::kApprove, false));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000009"});
    EXPECT_EQ(State("20240112001"), before);
    // A void on the stale copy is refused by the save and leaves nothing in the change log.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->ChangeApproval(TfrmDouble::kVoid, false));
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240112001'"), "N");
    EXPECT_EQ(Head(f).ChangeCount(), 0);
    EXPECT_EQ(Status(f), "N");
    dialogs.Clear();
}

TEST_P(ApprovalTest, TheProgramsOwnCheckStopsTheChangeBeforeAnythingIsSent) {
    TfrmApprovalTest* f = Open("20240112001");
    f->programAllows = false;
    const std::string before = State("20240112001");
    // No date question, no server call, no void question answered into a change.
    SendKey(*f, VK_F9);
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F9, {ssCtrl});
    EXPECT_EQ(f->asked, (std::vector<int>{3, 1}));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 200002"});
    EXPECT_EQ(State("20240112001"), before);
    EXPECT_EQ(Status(f), "N");
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_P(ApprovalTest, TheApprovalDateDialogTypedOverItsTemplate) {
    TfrmApprovalTest* f = Open("20240112001");
    const std::string before = State("20240112001");
    std::string label, afterTyping, afterBackspace, afterTwelve, afterF2, afterClear;
    std::vector<std::string> codesInside;
    // 1st showing: the template, digits jump the separators, Backspace, Delete, a day that
    // does not exist refused on leaving the box, OK with only the template refused; then
    // cancelled: nothing is sent.
    OnDateDialog([&](TKLConfirmDateForm& d) {
        label = d.lbl01->Caption();
        d.edDate01->SetText("");
        SendChars(*d.edDate01, "2024");
        SendChars(*d.edDate01, "02");
        SendChars(*d.edDate01, "3");
        afterTyping = d.edDate01->Text();
        SendKey(*d.edDate01, VK_BACK);
        SendKey(*d.edDate01, VK_DELETE);
        afterBackspace = d.edDate01->Text();
        SendChars(*d.edDate01, "3x0");
        SendChars(*d.edDate01, "999");  // past the end: nothing
        afterTwelve = d.edDate01->Text();
        dialogs.Answer(mrOk);
        SendKey(*d.edDate01, VK_RETURN);  // leaves the box: 2024/02/30 does not exist
        codesInside = TakeCodes();
        EXPECT_TRUE(d.edDate01->Focused());
        d.edDate01->SetText("");
        SendKey(*d.edDate01, VK_F2);  // the picker starts from today for an empty box
        afterF2 = d.edDate01->Text();
        d.edDate01->SetText("");
        SendChars(*d.edDate01, "1");
        SendKey(*d.edDate01, VK_BACK);
        afterClear = d.edDate01->Text();
        // Only the template: "000003", the dialog stays up for the next turn, which cancels.
        dialogs.Answer(mrOk);
        dialogs.AnswerForm([&](TForm& form) {
            auto& again = dynamic_cast<TKLConfirmDateForm&>(form);
            EXPECT_TRUE(again.Visible());
            SendClick(*again.btnCancel, mbLeft, {}, 10, 10);
        });
        ClickOk(d);
    });
    SendKey(*f, VK_F9);
    EXPECT_EQ(label, GBText("审核日期"));
    EXPECT_EQ(afterTyping, "2024/02/3 ");
    EXPECT_EQ(afterBackspace, "2024/02/  ");
    EXPECT_EQ(afterTwelve, "2024/02/30");
    EXPECT_EQ(codesInside, std::vector<std::string>{"E 000005"});
    const std::string today = Today();
    EXPECT_EQ(afterF2, today.substr(0, 4) + "/" + today.substr(4, 2) + "/" + today.substr(6, 2));
    EXPECT_EQ(afterClear, "    /  /  ");
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000003"});
    EXPECT_EQ(State("20240112001"), before);
    EXPECT_EQ(dialogs.Pending(), 0u);

    // 2nd showing: the same dialog; a typed date is the approval date.
    OnDateDialog([&](TKLConfirmDateForm& d) {
        SendKey(*d.edDate01, VK_END);
        for (int i = 0; i < 10; ++i) SendKey(*d.edDate01, VK_BACK);
        SendKey(*d.edDate01, VK_HOME);
        SendChars(*d.edDate01, "20240215");
        ClickOk(d);
    });
    SendKey(*f, VK_F9);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT TK011 FROM EQTTK WHERE TK002 = '20240112001'"), "20240215");
    EXPECT_EQ(Status(f), "Y");
}

TEST(ApprovalDateTemplate, FollowsTheDateStyle) {
    struct Case {
        int style;
        const char* separator;
        const char* text;
    } cases[] = {{1, "/", "    /  /  "}, {2, "/", "  /  /    "}, {3, "-", "  -  -    "},
                 {4, "/", "  /  /  "},   {5, ".", "   .  .  "},  {1, "", "        "}};
    for (const Case& c : cases)
        EXPECT_EQ(TfrmKLDialog::EmptyDateText(c.style, c.separator), c.text) << c.style << c.separator;
}

TEST_P(ApprovalTest, TheLabelNamesTheApprovalDate) {
    TfrmApprovalTest* f = Open("20240112001");
    auto* d = Construct<TKLConfirmDateForm>(f);
    struct Case {
        const char* caption;
        const char* label;
    } cases[] = {{"审核日期", "审核日期"}, {"日期", "审核日期"}, {"签收日", "审核签收日"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(d->PrepareConfirmDate("", "20240301", GBText(c.caption)));
        EXPECT_EQ(d->lbl01->Caption(), GBText(c.label)) << c.caption;
        EXPECT_EQ(d->edDate01->Text(), "2024/03/01");
        // The box right of the label, the button right of the box.
        EXPECT_EQ(d->edDate01->Left(), d->lbl01->Left() + d->lbl01->Width() + 5);
        EXPECT_EQ(d->btn01->Left(), d->edDate01->Left() + d->edDate01->Width() + 2);
    }
    // Mode "1": today whatever the document says; a text that is no date: an empty box.
    d->PrepareConfirmDate("1", "20240301", "");
    EXPECT_EQ(ConvertDateToYMD(d->edDate01->Text(), 1, "/"), Today());
    d->PrepareConfirmDate("", "2024", "");
    EXPECT_EQ(d->edDate01->Text(), "");
}

// A batch over every document: the approvable ones are approved, each on its own; one whose
// equipment moved on is refused, reported with its reason, and the others go on.
TEST_P(ApprovalTest, BatchApprovesEachSelectedDocumentAndListsTheRefusedOnes) {
    AddDocument("20240201001", "EQ-002", 10, "20240201080000000");
    AddDocument("20240201002", "EQ-003", 4, "20240201080000000");
    AddDocument("20240201003", "EQ-002", 5, "20240202080000000", "9999", "20240101080000000");  // moved on
    AddDocument("20240201004", "EQ-005", 7, "20240201080000000");
    const std::string refused = State("20240201003").substr(0, 4);
    TfrmApprovalTest* f = Open("");
    ASSERT_EQ(Head(f).RecordCount(), 6);
    EXPECT_FALSE(f->miBBConfirm->Enabled());  // nothing selected yet
    f->miBBSelectAll->Click();
    f->UpdateBatchMenu();
    ASSERT_TRUE(f->miBBConfirm->Enabled());
    ASSERT_EQ(f->gdHead->SelectedList().size(), 6u);
    dialogs.Answer(mrYes);  // "go on?" after the refusal
    dialogs.Answer(mrOk);   // the summary
    SendKey(*f, 'B', {ssCtrl});
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"T 200911", "I 200010"}));
    const auto& batch = f->LastBatch();
    // The approved document is not counted.
    EXPECT_EQ(batch.total, 5);
    EXPECT_EQ(batch.done, 4);
    EXPECT_EQ(batch.failed, 1);
    EXPECT_EQ(batch.errors, 0);
    EXPECT_FALSE(batch.cancelled);
    EXPECT_NE(batch.summary.find("R501-20240201003: "), std::string::npos) << batch.summary;
    EXPECT_NE(batch.summary.find("EQ-002"), std::string::npos) << batch.summary;
    for (const char* number : {"20240201001", "20240201002", "20240201004", "20240112001"})
        EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = ?", {number}), "Y") << number;
    EXPECT_EQ(State("20240201003").substr(0, 4), refused);
    EXPECT_EQ(Master("EQ-002"), "3410@20240201080000000");
    EXPECT_EQ(Master("EQ-003"), "4@20240201080000000");
    EXPECT_EQ(Master("EQ-005"), "507@20240201080000000");
    EXPECT_EQ(Master("EQ-004"), "860@20240112080000000");
    EXPECT_TRUE(f->gdHead->SelectedList().empty());
    EXPECT_EQ(f->BatchProgress(), nullptr);
    EXPECT_FALSE(f->BatchRunning);
    EXPECT_EQ(dialogs.Pending(), 0u);

    // Cancelling the approvals of the same selection: answering "yes to all" lists the
    // refusals without asking again.
    f->miBBSelectAll->Click();
    f->UpdateBatchMenu();
    Db()->Exec("UPDATE EQTMJ SET MJ022 = 3411 WHERE MJ002 = 'EQ-002'");
    dialogs.Answer(mrYesToAll);
    dialogs.Answer(mrOk);
    SendKey(*f, 'B', {ssCtrl, ssShift});
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"T 200912", "I 200010"}));
    // 20240110001 has a maintenance after it, 20240201001 its equipment moved on.
    EXPECT_EQ(f->LastBatch().total, 5);
    EXPECT_EQ(f->LastBatch().failed, 2);
    EXPECT_EQ(f->LastBatch().done, 3);
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240201002'"), "N");
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240201001'"), "Y");
    EXPECT_EQ(Master("EQ-003"), "0@");
}

// Answering "no" to the question after a refusal, or the cancel button of the progress window,
// ends the batch: what was approved stays approved, the rest is untouched.
TEST_P(ApprovalTest, TheUserEndsTheBatchHalfway) {
    AddDocument("20240201001", "EQ-002", 1, "20240201080000000");
    AddDocument("20240201002", "EQ-003", 1, "20240201080000000");
    AddDocument("20240201003", "EQ-005", 1, "20240201080000000");
    AddDocument("20240201004", "EQ-006", 1, "20240201080000000");
    const auto statuses = [this] {
        std::string s;
        for (const auto& row : Db()->Query("SELECT TK004 FROM EQTTK ORDER BY TK002").rows) s += VarToStr(row[0]);
        return s;
    };
    ASSERT_EQ(statuses(), "YNNNNN");
    TfrmApprovalTest* f = Open("");
    // The second approval done, the user clicks the progress window's cancel button.
    bool progressShown = false;
    f->afterApproval = [&progressShown](TfrmApprovalTest& form) {
        progressShown = form.BatchProgress() && form.BatchProgress()->Visible();
        if (form.approved == 2) SendClick(*form.BatchProgress()->btnCancel, mbLeft, {}, 5, 5);
    };
    f->miBBSelectAll->Click();
    f->UpdateBatchMenu();
    dialogs.Answer(mrOk);  // the summary
    SendKey(*f, 'B', {ssCtrl});
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(f->LastBatch().cancelled);
    EXPECT_EQ(f->LastBatch().total, 2);
    EXPECT_EQ(f->LastBatch().done, 2);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"I 200010"});
    EXPECT_EQ(statuses(), "YYYNNN");
    EXPECT_EQ(Master("EQ-005"), "500@20240101080000000");

    // "No" after a refusal ends it too.
    Db()->Exec("UPDATE EQTMJ SET MJ022 = 1 WHERE MJ002 = 'EQ-003'");
    f->afterApproval = nullptr;
    f->miBBSelectAll->Click();
    f->UpdateBatchMenu();
    dialogs.Answer(mrNo);
    dialogs.Answer(mrOk);
    SendKey(*f, 'B', {ssCtrl});
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"T 200911", "I 200010"}));
    EXPECT_TRUE(f->LastBatch().cancelled);
    EXPECT_EQ(f->LastBatch().total, 1);
    EXPECT_EQ(f->LastBatch().failed, 1);
    EXPECT_EQ(statuses(), "YYYNNN");
    EXPECT_EQ(dialogs.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ApprovalTest, HubBackends(), BackendName);

// The window on another machine than the server: it reaches the transaction manager through
// hubsrvd with the host's session. The daemon killed during a batch leaves each document
// approved with its equipment moved on, or untouched; the batch reports the rest as refused.
class ApprovalRemoteTest : public ApprovalTest {
protected:
    ApprovalRemoteTest() { address_ = "127.0.0.2"; }
    void SetUp() override {
        ApprovalTest::SetUp();
        if (IsSkipped()) return;
        if (std::string(TV_HUBSRVD).empty()) GTEST_SKIP() << "no hubsrvd in this build";
        const fs::path config = dir_ / "VeltraneS.ini";
        {
            std::ofstream ini(config, std::ios::app);
            ini << "[Network]\nListenAddress=127.0.0.2\nThreads=2\nCallsPerSecond=0\nLogFile="
                << (dir_ / "hubsrvd.log").string() << "\n";
        }
        const std::string portFile = (dir_ / "port").string();
        pid_ = fork();
        if (pid_ == 0) {
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", config.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(portFile);
        ASSERT_TRUE(in >> port_) << "hubsrvd did not start";
        WriteFile(dir_ / "client" / "VeltraneC.ini",
                  "[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=" + std::to_string(port_) + "\r\n");
        TSocketConnection login(nullptr);
        login.SetAddress("127.0.0.2");
        login.SetPort(port_);
        login.SetServerName("HubSrv1.Class1");
        login.SetUserName("admin");
        login.SetPassword("secret-admin");
        login.SetConnected(true);
        setenv("TV_SESSION_USER", "admin", 1);
        setenv("TV_SESSION_TOKEN", login.IssuedToken().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TV_SESSION_USER");
        unsetenv("TV_SESSION_TOKEN");
        Kill(SIGTERM);
        ApprovalTest::TearDown();
    }
    void Kill(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
};

TEST_P(ApprovalRemoteTest, ApprovesThroughTheDaemonAndSurvivesItsDeathInABatch) {
    for (int i = 1; i <= 6; ++i) {
        const std::string eq = "EQ-R0" + std::to_string(i);
        Db()->Exec("INSERT INTO EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ020, MJ021, MJ022, MJ023) VALUES"
                   " ('P1', ?, 'remote', 'C01', 'D01', 8, 'HR', 0, '')",
                   {eq});
        AddDocument("2024030100" + std::to_string(i), eq, 3, "20240301080000000");
    }
    TfrmApprovalTest* f = Open("");
    ASSERT_FALSE(f->Module()->IsLocalServer());
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240112001")));
    f->ApplyRights();
    OnDateDialog([](TKLConfirmDateForm& d) {
        SendChars(*d.edDate01, "$");
        ClickOk(d);
    });
    SendKey(*f, VK_F9);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240112001'"), "Y");
    EXPECT_EQ(Master("EQ-004"), "860@20240112080000000");
    // The transaction manager refuses over the network as well.
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->ChangeApproval(TfrmDouble::kApprove, false));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 200909"});

    RunQueryAll(f);
    f->afterApproval = [this](TfrmApprovalTest& form) {
        if (form.approved == 3) Kill(SIGKILL);  // after the second document of the batch
    };
    f->miBBSelectAll->Click();
    f->UpdateBatchMenu();
    dialogs.Answer(mrOk);  // the summary
    SendKey(*f, 'B', {ssCtrl});
    const auto& batch = f->LastBatch();
    EXPECT_EQ(batch.total, 6);
    EXPECT_EQ(batch.done, 2);
    EXPECT_EQ(batch.failed + batch.errors, 4);
    for (int i = 3; i <= 6; ++i)
        EXPECT_NE(batch.summary.find("R501-2024030100" + std::to_string(i)), std::string::npos) << batch.summary;
    for (int i = 1; i <= 6; ++i) {
        const std::string number = "2024030100" + std::to_string(i);
        const std::string state = State(number);
        EXPECT_TRUE(state == "Y|admin|2|3@20240301080000000" || state == "N||1|0@") << number << " " << state;
        EXPECT_EQ(state[0] == 'Y', i <= 2) << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ApprovalRemoteTest, HubBackends(), BackendName);

// The approval date dialog, the stamp on the document window and the batch's progress window
// with its cancel button, in GB, BIG5 and English.
class ApprovalScreenshotTest : public ApprovalTest {};

TEST_P(ApprovalScreenshotTest, DrawsTheDialogsInEachCodePage) {
    const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
    QDir().mkpath(dir);
    for (const char* cp : {"936", "950", "437"}) {
        SCOPED_TRACE(cp);
        UseCodePages(std::string(cp) == "437" ? 437 : 936, cp);
        if (std::string(cp) == "437") {
            std::filesystem::create_directories(dir_ / "client" / "MultiLanguage");
            std::filesystem::copy(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG",
                                  dir_ / "client" / "MultiLanguage" / "ENG",
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        }
        TfrmApprovalTest* f = Open("20240110001");
        EXPECT_EQ(f->ShownApprovalStamp(), std::string(cp) == "437" ? "CONFIRM_ENG" : "CONFIRM");
        QApplication::processEvents();
        EXPECT_TRUE(f->Widget()->grab().save(dir + "/approval-window-" + cp + ".png"));
        auto* d = Construct<TKLConfirmDateForm>(f);
        // The program's English package names the field in English.
        d->PrepareConfirmDate("", "20240110",
                              std::string(cp) == "437" ? "Approval date" : f->Module()->cdsMain->FieldByName("TK011").DisplayLabel());
        d->Show();
        QApplication::processEvents();
        EXPECT_TRUE(d->Widget()->grab().save(dir + "/approval-date-" + cp + ".png"));
        d->Hide();
        auto* s = Construct<TfrmShowStatus>(f);
        s->KlConverter->UseSettings(f->KlConverter->SystemCodePage(), f->KlConverter->UICodePage(),
                                    f->KlConverter->DBCodePage(), f->KlConverter->UIConvertMode(),
                                    f->KlConverter->DBConvertMode());
        s->AllowCancel(true);
        s->ShowDisplayStatus(f->GetLangText("TfrmDouble", "sBatchConfirm", true, GBText("整批审核")), 0, 10);
        for (int i = 0; i < 4; ++i) s->StepStatus();
        EXPECT_TRUE(s->btnCancel->Visible());
        EXPECT_LT(s->StatusBar->Left() + s->StatusBar->Width(), s->btnCancel->Left());
        EXPECT_TRUE(s->Widget()->grab().save(dir + "/approval-progress-" + cp + ".png"));
        s->CloseStatus();
        f->Close();
        QApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ApprovalScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace test
}  // namespace tv
