// The running-volume window over the demo documents, driven by keys as a user would: a whole
// document typed with look-ups and found again, the fields shown by the company's settings, the
// look-ups behind F2, F3 and F4, the cut-off time's access in Add and Edit, and the program's own
// checks before an approval is given or cancelled.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <deque>
#include <memory>

#include "controls/FDBGrid.h"
#include "controls/KlbEdit.h"
#include "platform/ui/PageControl.h"
#include "platform/automation/AutoObject.h"
#include "platform/dbctrls/DBText.h"
#include "platform/text/Format.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtModalService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/SendInput.h"
#include "program/RVMI32CD.h"
#include "program/MeterChangeCF.h"
#include "program/RVMI32CF.h"
#include "tests/forms/FormsFixture_p.h"
#include "tests/session/HostRecorder_p.h"

namespace tv::test {
namespace {

// The look-up window as a user works it: every request is kept, and the row answered is the
// one whose first value the test chose next (the first row when nothing was chosen).
class TRecordingLookup : public TAutoObject {
public:
    struct Request {
        std::string table, kind;
        Variant parameters;
    };
    explicit TRecordingLookup(Variant plain) : TAutoObject("LookupWindow") {
        AddMethod("F2GetData", [this, plain](Args& a) {
            Variant r = a[0];
            requests.push_back({VarToStr(r[0]), VarToStr(r[1]), r[2]});
            const std::string want = choices.empty() ? std::string() : choices.front();
            // The user clears the window's filter to find the row chosen.
            if (!want.empty()) r.PutElement({r.LowBound(1) + 4}, Variant(std::string()));
            const Variant rows = plain.Call("F2GetData", {r});
            if (!choices.empty()) choices.pop_front();
            if (!rows.IsArray()) return Variant();
            for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
                const Variant& row = rows[i];
                if (want.empty() || VarToStr(row[row.LowBound(1)]) == want) return Variant::ArrayOf({row});
            }
            return Variant();
        }, 1);
        AddMethod("ShowInputDay", [this](Args& a) {
            ++datePicks;
            return pickedDate.empty() ? a[0][1] : Variant(pickedDate);
        }, 1);
        AddMethod("GetPhrase2", [this](Args& a) {
            ++phrasePicks;
            a[3] = Variant(phrase);
            return Variant(0);
        }, 4);
    }
    std::vector<Request> requests;
    std::deque<std::string> choices;
    std::string pickedDate, phrase = "picked phrase";
    int datePicks = 0, phrasePicks = 0;
};

class RVMI32CFTest : public BrowseFormTestOn<HubBackendTest> {
protected:
    void SetUp() override {
        BrowseFormTestOn<HubBackendTest>::SetUp();
        if (IsSkipped()) return;
        // The texts of the coded messages, besides their codes.
        SetCodedMessageHandler([this, inner = SetCodedMessageHandler(nullptr)](
                                   TBrokers& b, const std::string& kind, const std::string& code,
                                   const std::vector<FormatArg>& args, bool abortOnCancel, int defaultButton) {
            std::string text;
            for (const FormatArg& a : args) text += Format("%s", {a});
            messageTexts.push_back(ToUtf8(text, 936));
            return inner(b, kind, code, args, abortOnCancel, defaultButton);
        });
    }
    void TearDown() override {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (std::size_t i = forms_.size(); i-- > 0;)
            if (alive_[i]) Free(forms_[i]);
        forms_.clear();
        services_.clear();
        BrowseFormTestOn<HubBackendTest>::TearDown();
    }

    // The program's window for admin on DEMO as the controller starts it, showing the documents
    // of condition; its look-ups go through lookup.
    TfrmRVMI32* Open(const std::string& condition = "1=1") {
        auto* form = Construct<TfrmRVMI32>(nullptr);
        forms_.push_back(form);
        alive_.push_back(QPointer<QWidget>(form->Widget()));
        form->SetModulePath(std::string(TV_BINARY_DIR) + "/lib/libRVMI32C.so");
        services_.push_back(std::make_unique<THostServices>("admin", "DEMO"));
        lookup = std::make_shared<TRecordingLookup>(services_.back()->Lookup());
        services_.back()->SetLookupWindow(Variant(DispatchPtr(lookup)));
        form->Broker().HostObject = services_.back()->HostObject();
        form->PassCondition = condition;
        EXPECT_TRUE(form->Initialize(VarArrayOf({"admin", "DEMO", "DEMO", 0, std::string()})));
        form->Show();
        form->Widget()->activateWindow();
        QApplication::processEvents();
        return form;
    }

    static TClientDataSet& Head(TfrmRVMI32* f) { return *f->Module()->cdsMain; }
    static TClientDataSet& Body(TfrmRVMI32* f) { return *f->Module()->cdsBody1; }
    static std::string BodyText(TfrmRVMI32* f, const char* field) {
        return ToUtf8(Body(f).FieldByName(field).AsString(), 936);
    }
    static void Type(TfrmRVMI32* f, const std::string& text, Word then = VK_RETURN) {
        SendChars(*f, text);
        if (then) SendKey(*f, then);
    }
    static std::string Selected(TfrmRVMI32* f) {
        TField* field = f->gdBody1->SelectedField();
        return field ? field->FieldName() : std::string();
    }
    std::string Lines(const std::string& number, const char* column) {
        std::string out;
        for (const auto& row : Db()->Query("SELECT " + std::string(column) + " FROM EQTTL WHERE TL002 = ? ORDER BY TL003", {number}).rows)
            out += (out.empty() ? "" : ",") + VarToStr(row[0]);
        return out;
    }
    // A running-volume document of DEMO: lines of (equipment, current cut-off, cumulative volume).
    struct Line {
        std::string equipment, cutOff;
        double cumulative;
    };
    void AddDocument(const std::string& number, const std::string& approval, const std::vector<Line>& lines) {
        auto db = Db();
        db->Exec("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY, "
                 "CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20240113', ?, '', 0, 0, 'N', 'E001', "
                 "'20240113', 'DEMO', 'admin', 'ADMIN', '20240113', 1)",
                 {number, approval});
        int n = 0;
        for (const Line& l : lines) {
            char line[16];
            std::snprintf(line, sizeof line, "%04d", ++n);
            db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL006, TL007, TL008, TL009, TL010, TL011, TL014, "
                     "COMPANY, CREATOR, FLAG) VALUES ('R501', ?, ?, ?, '', ?, 1, ?, ?, 'HR', ?, 'DEMO', 'admin', 1)",
                     {number, std::string(line), l.equipment, l.cutOff, l.cumulative - 1, l.cumulative, approval});
        }
    }
    std::string LastMessage() const { return messageTexts.empty() ? std::string() : messageTexts.back(); }

    std::shared_ptr<TRecordingLookup> lookup;
    std::vector<std::string> messageTexts;

private:
    std::vector<TComponent*> forms_;
    std::vector<QPointer<QWidget>> alive_;
    std::vector<std::unique_ptr<THostServices>> services_;
};

TEST_P(RVMI32CFTest, ADocumentTypedWithTheKeyboardAndLookupsIsSavedAndFoundAgain) {
    TfrmRVMI32* f = Open();
    SendKey(*f, VK_F5);
    ASSERT_EQ(f->GetFormMode(), fmAdd);
    ASSERT_TRUE(f->edTK001->Focused());
    // The document type comes from its look-up, which numbers the document.
    lookup->choices = {"R501"};
    SendKey(*f, VK_F2);
    ASSERT_EQ(lookup->requests.size(), 1u);
    EXPECT_EQ(lookup->requests[0].table, "CMSMQ");
    EXPECT_EQ(lookup->requests[0].kind, "01");
    EXPECT_EQ(VarToStr(lookup->requests[0].parameters[0]), "M5");
    EXPECT_EQ(VarToStr(lookup->requests[0].parameters[1]), "admin");
    EXPECT_EQ(Head(f).FieldByName("TK001").AsString(), "R501");
    EXPECT_EQ(f->txtTK001C->Caption(), G("设备运行量单"));
    const std::string number = Head(f).FieldByName("TK002").AsString();
    ASSERT_FALSE(number.empty());
    EXPECT_TRUE(f->edTK003->Focused());
    SendKey(*f, 'A', {ssCtrl});
    // The date's edit mask puts the separators in.
    Type(f, "20240520");
    EXPECT_EQ(Head(f).FieldByName("TK003").AsString(), "20240520");
    EXPECT_TRUE(f->edTK010->Focused());
    SendKey(*f, VK_RETURN);
    ASSERT_TRUE(f->edTK009->Focused());
    Type(f, "keyboard only");
    // The remark is the last header control: Enter leads into the lines.
    ASSERT_TRUE(f->gdBody1->Focused()) << ::testing::PrintToString(TakeCodes());
    ASSERT_EQ(Body(f).State(), dsInsert);

    const std::vector<std::string> stops = {"TL005", "TL006C1", "TL006C2", "TL007C1", "TL007C2", "TL008", "TL009",
                                            "TL010", "TL011",   "TL012",   "TL012C",  "TL013",   "TL021", "TL022",
                                            "TL023", "TL024",   "TL025",   "TL026",   "TL027"};
    const char* equipment[] = {"EQ-001", "EQ-002", "EQ-003"};
    const char* volume[] = {"10", "20", "30"};
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        ASSERT_EQ(Selected(f), "TL004");
        lookup->choices = {equipment[line]};
        SendKey(*f, VK_F2);
        EXPECT_EQ(lookup->requests.back().table, "EQTMJ");
        EXPECT_EQ(BodyText(f, "TL004"), equipment[line]);
        // Enter goes from cell to cell.
        for (const std::string& stop : stops) {
            SendKey(*f, VK_RETURN);
            ASSERT_EQ(Selected(f), stop);
            if (stop == "TL008") Type(f, volume[line], 0);
            // The cut-off time's mask puts the colons in.
            if (stop == "TL007C2" && line == 0) Type(f, "083000", 0);
        }
        if (line < 2) {
            SendKey(*f, VK_RETURN);
            EXPECT_EQ(Body(f).RecordCount(), line + 1);
        }
    }
    SendKey(*f, VK_F12);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}), "keyboard only");
    EXPECT_EQ(One("SELECT TK003 FROM EQTTK WHERE TK002 = ?", {number}), "20240520");
    EXPECT_EQ(Lines(number, "TL004"), "EQ-001,EQ-002,EQ-003");
    EXPECT_EQ(Lines(number, "TL008"), "10,20,30");
    EXPECT_EQ(Lines(number, "TL007").substr(8, 6), "083000");
    // The cumulative volume follows the equipment's previous one.
    EXPECT_EQ(Lines(number, "TL010"), "1210,3420,30");
    f->DoCancel(false);
    f->Close();
    QApplication::processEvents();

    TfrmRVMI32* again = Open("EQTTK.TK002='" + number + "'");
    ASSERT_EQ(Head(again).RecordCount(), 1);
    EXPECT_EQ(again->edTK009->Text(), "keyboard only");
    EXPECT_EQ(again->edTK001->Text(), "R501");
    EXPECT_EQ(Body(again).RecordCount(), 3);
}

// The e-sign status and the transfer count show only when the company uses them.
TEST_P(RVMI32CFTest, CompanySettingsHideTheESignStatusAndTheTransferCount) {
    struct Case {
        const char *sys060, *sys042;
        bool sign, transfers;
    };
    for (const Case& c : {Case{"Y", "Y", true, true}, Case{"N", "Y", false, true}, Case{"Y", "N", true, false},
                          Case{"N", "N", false, false}}) {
        SCOPED_TRACE(std::string(c.sys060) + c.sys042);
        auto db = Db();
        db->Exec("UPDATE KLBMS SET MS003 = ? WHERE MS001 = 'DEMO' AND UPPER(MS002) = 'SYS060'", {std::string(c.sys060)});
        db->Exec("UPDATE KLBMS SET MS003 = ? WHERE MS001 = 'DEMO' AND UPPER(MS002) = 'SYS042'", {std::string(c.sys042)});
        TfrmRVMI32* f = Open();
        EXPECT_EQ(f->cboTK008->Visible(), c.sign);
        EXPECT_EQ(f->cboTK008->EditLabel()->Visible(), c.sign);
        EXPECT_EQ(Head(f).FieldByName("TK008").Visible(), c.sign);
        EXPECT_EQ(f->edTK007->Visible(), c.transfers);
        EXPECT_EQ(Head(f).FieldByName("TK007").Visible(), c.transfers);
        // The other read-only fields stay.
        EXPECT_TRUE(f->edTK006->Visible());
        f->Close();
        QApplication::processEvents();
    }
}

// F2 on a header edit: the look-up of its field, nothing for a read-only field.
TEST_P(RVMI32CFTest, F2OnHeaderFieldsLooksUpWritableFieldsOnly) {
    TfrmRVMI32* f = Open();
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240112001")));
    // While the window only shows documents, a look-up request from an edit writes nothing.
    f->HandleUserMessage(TfrmRadical::kMsgF2, f->edTK010);
    EXPECT_TRUE(lookup->requests.empty());
    EXPECT_EQ(Head(f).State(), dsBrowse);
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    EXPECT_TRUE(f->edTK003->Focused());
    struct Case {
        TWinControl* edit;
        const char* field;
        std::string table;  // "" none, "date", "phrase"
    };
    for (const Case& c : {Case{f->edTK011, "TK011", ""}, Case{f->edTK005, "TK005", ""}, Case{f->edTK006, "TK006", ""},
                          Case{f->edTK010, "TK010", "CMSMV"}, Case{f->edTK003, "TK003", "date"},
                          Case{f->edTK009, "TK009", "phrase"}}) {
        SCOPED_TRACE(c.field);
        const std::string before = Head(f).FieldByName(c.field).AsString();
        const std::size_t requests = lookup->requests.size();
        const int dates = lookup->datePicks, phrases = lookup->phrasePicks;
        lookup->pickedDate = "20240119";
        c.edit->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(c.edit->Focused());
        lookup->choices = {"E002"};
        SendKey(*f, VK_F2);
        const std::string after = Head(f).FieldByName(c.field).AsString();
        if (c.table.empty()) {
            EXPECT_EQ(lookup->requests.size(), requests);
            EXPECT_EQ(lookup->datePicks + lookup->phrasePicks, dates + phrases);
            EXPECT_EQ(after, before);
        } else if (c.table == "date") {
            EXPECT_EQ(lookup->datePicks, dates + 1);
            EXPECT_EQ(after, "20240119");
        } else if (c.table == "phrase") {
            EXPECT_EQ(lookup->phrasePicks, phrases + 1);
            EXPECT_EQ(after, "picked phrase");
        } else {
            ASSERT_EQ(lookup->requests.size(), requests + 1);
            EXPECT_EQ(lookup->requests.back().table, c.table);
            EXPECT_EQ(lookup->requests.back().kind, "01");
            EXPECT_EQ(after, "E002");
            EXPECT_EQ(Head(f).FieldByName("TK010C").AsString(), G("李娜"));
        }
        lookup->choices.clear();
    }
    EXPECT_TRUE(TakeCodes().empty());
}

// The preceding document of a line comes from one of three look-ups, each filling type,
// number, line, item, item name and model.
TEST_P(RVMI32CFTest, F2F3F4OnThePrecedingDocumentUseTheirOwnLookups) {
    struct Case {
        Word key;
        const char *table, *kind;
        std::vector<std::string> filled;  // TL021..TL026
    };
    const std::vector<Case> cases = {
        {VK_F2, "MOCTG", "05", {"5801", "20240105001", "0001", "A-100", "轴承", "6204-2RS"}},
        {VK_F3, "MOCTI", "08", {"5901", "20240108001", "0001", "A-200", "齿轮", "M2 Z40"}},
        {VK_F4, "PURTH", "12", {"3401", "20240109001", "0001", "B-300", "润滑油", "46# 18L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TfrmRVMI32* f = Open();
        SendKey(*f, VK_F5);
        lookup->choices = {"R501"};
        SendKey(*f, VK_F2);
        f->gdBody1->SetFocus();
        QApplication::processEvents();
        ASSERT_EQ(Body(f).State(), dsInsert);
        f->gdBody1->SetSelectedField(&Body(f).FieldByName("TL021"));
        const std::size_t before = lookup->requests.size();
        lookup->choices = {c.filled[0]};
        SendKey(*f, c.key);
        ASSERT_EQ(lookup->requests.size(), before + 1);
        const TRecordingLookup::Request& r = lookup->requests.back();
        EXPECT_EQ(r.table, c.table);
        EXPECT_EQ(r.kind, c.kind);
        ASSERT_TRUE(r.parameters.IsArray());
        EXPECT_EQ(r.parameters.ElementCount(), 1);
        EXPECT_EQ(VarToStr(r.parameters[r.parameters.LowBound(1)]), "");
        const char* fields[] = {"TL021", "TL022", "TL023", "TL024", "TL025", "TL026"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(BodyText(f, fields[i]), c.filled[i]) << fields[i];
        EXPECT_TRUE(TakeCodes().empty());
        // The line has no equipment: it is given up with the document.
        Body(f).Cancel();
        f->DoCancel(false);
        f->Close();
        QApplication::processEvents();
    }
}

// F3 and F4 do nothing on another column, and a read-only column takes no look-up at all.
TEST_P(RVMI32CFTest, LookupKeysOnOtherColumnsLeaveTheLineAlone) {
    TfrmRVMI32* f = Open();
    SendKey(*f, VK_F5);
    lookup->choices = {"R501"};
    SendKey(*f, VK_F2);
    f->gdBody1->SetFocus();
    QApplication::processEvents();
    const std::size_t before = lookup->requests.size();
    for (const char* field : {"TL004", "TL013"})
        for (Word key : {VK_F3, VK_F4}) {
            f->gdBody1->SetSelectedField(&Body(f).FieldByName(field));
            SendKey(*f, key);
        }
    f->gdBody1->SetSelectedField(&Body(f).FieldByName("TL010"));
    SendKey(*f, VK_F2);
    EXPECT_EQ(lookup->requests.size(), before);
    EXPECT_EQ(lookup->phrasePicks, 0);
    EXPECT_EQ(BodyText(f, "TL004"), "");
}

// The cut-off time takes input in Add and Edit only when the current line has a cut-off date;
// a new line's date makes it writable.
TEST_P(RVMI32CFTest, TheCutOffTimeIsWritableOnlyWithACutOffDate) {
    AddDocument("20240114001", "N", {{"EQ-002", "", 3400}});
    struct Case {
        const char* number;
        Word key;
        bool writable;
    };
    for (const Case& c : {Case{"20240112001", VK_F7, true}, Case{"20240114001", VK_F7, false},
                          Case{"20240112001", VK_F5, true}, Case{"20240114001", VK_F5, false}}) {
        SCOPED_TRACE(std::string(c.number) + (c.key == VK_F5 ? " add" : " edit"));
        TfrmRVMI32* f = Open();
        ASSERT_TRUE(Head(f).Locate("TK002", Variant(c.number)));
        TField& time = Body(f).FieldByName("TL007C2");
        time.SetReadOnly(!c.writable);  // the opposite, so that the key must change it
        SendKey(*f, c.key);
        ASSERT_NE(f->GetFormMode(), fmBrowse);
        EXPECT_EQ(!time.ReadOnly(), c.writable);
        if (c.key == VK_F5) {
            // The first line starts with the cut-off of the moment.
            lookup->choices = {"R501"};
            SendKey(*f, VK_F2);
            f->gdBody1->SetFocus();
            QApplication::processEvents();
            ASSERT_EQ(Body(f).State(), dsInsert);
            EXPECT_FALSE(Body(f).FieldByName("TL007C1").AsString().empty());
            EXPECT_FALSE(time.ReadOnly());
        }
        f->DoCancel(false);
        f->Close();
        QApplication::processEvents();
    }
}

// Approving: a line whose equipment has another unapproved reading stops it, named, with the
// lines left on it.
TEST_P(RVMI32CFTest, ApprovalIsRefusedForEquipmentWithAnotherUnapprovedReading) {
    AddDocument("20240113001", "N", {{"EQ-003", "20240113080000000", 10}, {"EQ-004", "20240113080000000", 900}});
    AddDocument("20240113002", "N", {{"EQ-002", "20240113080000000", 3450}, {"EQ-005", "20240113080000000", 510}});
    struct Case {
        const char* number;
        bool allowed;
        int line;
    };
    for (const Case& c : {Case{"20240113001", false, 2}, Case{"20240113002", true, 0}}) {
        SCOPED_TRACE(c.number);
        messageTexts.clear();
        TfrmRVMI32* f = Open(std::string("EQTTK.TK002='") + c.number + "'");
        ASSERT_EQ(Body(f).RecordCount(), 2);
        Body(f).First();
        if (!c.allowed) dialogs.Answer(mrOk);
        EXPECT_EQ(f->CanChangeApproval(3), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(TakeCodes().empty());
        } else {
            EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000032"});
            EXPECT_EQ(LastMessage(), "设备 EQ-004 有其他未审核运行记录");
            EXPECT_EQ(Body(f).RecNo(), c.line);
            EXPECT_EQ(BodyText(f, "TL004"), "EQ-004");
        }
        // Voiding and cancelling a void are not the program's business.
        EXPECT_TRUE(f->CanChangeApproval(0));
        EXPECT_TRUE(f->CanChangeApproval(1));
        f->Close();
        QApplication::processEvents();
    }
}

// Cancelling an approval: refused with the line's number when its cumulative volume is no longer
// the equipment's, or when an approved maintenance follows the approval.
TEST_P(RVMI32CFTest, CancellingApprovalChecksEachLinesCumulativeVolumeAndMaintenance) {
    struct Case {
        double cumulative;
        bool maintenance, allowed;
        std::string message;
    };
    // The maintenance record goes with the last case.
    const std::vector<Case> cases = {
        {1190, true, false, "单身序号0001的累计运行量不等于对应设备信息中的累计运行量,不能撤销审核"},
        {1200, true, false, "单身序号0001的保修类别为维护且保修结果审核码为Y,不能撤销审核"},
        {1200, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messageTexts.clear();
        auto db = Db();
        db->Exec("UPDATE EQTTL SET TL010 = ? WHERE TL002 = '20240110001'", {c.cumulative});
        if (!c.maintenance) db->Exec("DELETE FROM EQTTE WHERE TE004 = 'EQ-001'");
        TfrmRVMI32* f = Open("EQTTK.TK002='20240110001'");
        ASSERT_EQ(Head(f).RecordCount(), 1);
        if (!c.allowed) dialogs.Answer(mrOk);
        EXPECT_EQ(f->CanChangeApproval(2), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(TakeCodes().empty());
        } else {
            EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000032"});
            EXPECT_EQ(LastMessage(), c.message);
        }
        f->Close();
        QApplication::processEvents();
    }
}

// Ctrl+G on a body line asks the host for the meter history of the line's equipment over the
// year up to the line's cut-off; a line without equipment asks for nothing.
TEST_P(RVMI32CFTest, CtrlGOnABodyLineOpensTheMeterHistoryOfItsEquipment) {
    TfrmRVMI32* f = Open("EQTTK.TK002='20240112001'");
    ASSERT_EQ(Head(f).RecordCount(), 1);
    RecordingHost host;
    host.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    f->Brokers->HostObject = host.Host();
    ASSERT_EQ(U(f->miMeterHistory->Caption()), "设备仪表历史图");
    f->gdBody1->SetFocus();
    QApplication::processEvents();
    SendKey(*f, 'G', {ssCtrl});
    auto calls = host.Calls("ExecWork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args[0] == VarArrayOf({"admin", "DEMO", "EQTR12", static_cast<long long>(f->Handle())}));
    EXPECT_TRUE(calls[0].args[2] == VarArrayOf({6, 0, VarArrayOf({"EQ-004", "20230113", "20240112"})}))
        << VarToStr(calls[0].args[2][2][1]) << " " << VarToStr(calls[0].args[2][2][2]);

    // A new line without equipment: nothing to show.
    SendKey(*f, VK_F7);
    QApplication::processEvents();
    Body(f).Append();
    f->miMeterHistoryClick(f);
    EXPECT_EQ(host.Calls("ExecWork").size(), 1u);
    f->DoCancel(false);
}

// A click in the middle of a control, as the user's mouse gives it.
void Click(TControl& c) { SendClick(c, mbLeft, {}, c.Width() / 2, c.Height() / 2); }

// Ctrl+K on a line being edited asks for its meter change; the answer goes through the line's
// rules: a replacement sets the end reading on the new meter, a rollover needs a meter range.
TEST_P(RVMI32CFTest, CtrlKSetsTheLinesMeterChangeThroughItsDialog) {
    TfrmRVMI32* f = Open("EQTTK.TK002='20240112001'");  // EQ-004: 800 + 60
    ASSERT_EQ(Head(f).RecordCount(), 1);
    SendKey(*f, VK_F7);
    f->gdBody1->SetFocus();
    QApplication::processEvents();
    struct Case {
        const char* name;
        const char* range;  // the equipment's MJ024 when the dialog opens
        std::function<void(TfrmMeterChange&)> answer;
        std::string change;
        double end;
        std::vector<std::string> codes;
    } cases[] = {
        {"replacement: 30 on the old meter, 30 on the new", "0",
         [](TfrmMeterChange& d) {
             EXPECT_TRUE(d.rbNone->Checked());
             Click(*d.rbReplacement);
             d.edOldFinal->SetText("830");
             d.edNewStart->SetText("5");
             Click(*d.btnOK);
         },
         "2", 35, {}},
        {"an unreadable reading keeps the dialog open", "0",
         [](TfrmMeterChange& d) {
             EXPECT_TRUE(d.rbReplacement->Checked());
             EXPECT_EQ(d.edOldFinal->Text(), "830");
             d.edNewStart->SetText("x");
             Click(*d.btnOK);
             EXPECT_EQ(d.ModalResult(), mrNone);
             SendKey(d, VK_ESCAPE);
         },
         "2", 35, {}},
        {"rollover without a meter range is refused", "0", [](TfrmMeterChange& d) {
             Click(*d.rbRollover);
             Click(*d.btnOK);
         },
         "2", 35, {"E 100462"}},
        {"rollover past 850", "850", [](TfrmMeterChange& d) {
             Click(*d.rbRollover);
             Click(*d.btnOK);
         },
         "1", 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db()->Exec("UPDATE $$EQTMJ SET MJ024 = " + std::string(c.range) + " WHERE MJ002 = 'EQ-004'");
        dialogs.AnswerForm([&](TForm& form) {
            form.Widget()->activateWindow();
            QApplication::processEvents();
            c.answer(dynamic_cast<TfrmMeterChange&>(form));
        });
        if (!c.codes.empty()) dialogs.Answer(mrOk);
        f->Widget()->activateWindow();  // the dialog before had the keyboard
        QApplication::processEvents();
        SendKey(*f, 'K', {ssCtrl});
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_EQ(BodyText(f, "TL028"), c.change);
        EXPECT_DOUBLE_EQ(Body(f).FieldByName("TL010").AsFloat(), c.end);
        EXPECT_EQ(TakeCodes(), c.codes);
    }
    f->DoCancel(false);
}

// The meter change dialog as each screen shows it (build/screenshots/program/meter-change-*.png).
// User fields: the header's captioned ones get their edits on the user page (in field order,
// without gaps), a line's field the customisation shows gets a column with its own editor; what
// is typed in both is saved, and F2 on the line's column runs the look-up the customisation
// names for it.
TEST_P(RVMI32CFTest, UserFieldsAreTypedOnTheirPageAndInTheLinesAndF2LooksUpTheLinesField) {
    Db()->Exec("INSERT INTO ADMMD (MD001, MD002, MD003, MD004, MD005, MD006) "
               "VALUES ('EQTTK', 'UDF07', '班组', 'Team', 'C', 'Y')");
    Db()->Exec("UPDATE KLBMF SET MF004 = ? WHERE MF002 = 'admin' AND MF003 = 'RVMI32'",
               {std::string("<MT_User><gdBody1>"
                            "<Field ID=\"UDF01\"><Visible>-1</Visible><DataSource>EQ</DataSource>"
                            "<RefFileID>EQ-MJ</RefFileID><RefFieldID>MJ002</RefFieldID>"
                            "<F2FieldID>MJ002</F2FieldID><F2Field>MJ002</F2Field></Field>"
                            "<Field ID=\"UDF02\"><Visible>-1</Visible></Field>"
                            "<Field ID=\"UDF03\"><Visible>-1</Visible><ControlType>Combo</ControlType>"
                            "<Items>1:Yes\r\n1</Items></Field>"
                            "</gdBody1></MT_User>")});
    TfrmRVMI32* f = Open("EQTTK.TK002='20240112001'");
    ASSERT_EQ(Head(f).RecordCount(), 1);
    EXPECT_TRUE(f->tbsUDF->TabVisible());
    struct Shown {
        const char* edit;
        const char* caption;  // empty: no caption in the settings, so the edit stays hidden
        int top;
    };
    for (const Shown& c : std::vector<Shown>{{"edUDF01", "车间", 10},
                                             {"edUDF07", "班组", 36},
                                             {"edUDF51", "环境温度", 62},
                                             {"edUDF02", "", 0},
                                             {"edUDF52", "", 0}}) {
        auto* edit = dynamic_cast<TKlBtnDBEdit*>(f->FindComponent(c.edit));
        ASSERT_NE(edit, nullptr) << c.edit;
        EXPECT_EQ(edit->Visible(), *c.caption != 0) << c.edit;
        if (!*c.caption) continue;
        EXPECT_EQ(ToUtf8(edit->LabelCaption(), 936), c.caption) << c.edit;
        EXPECT_EQ(edit->Top(), c.top) << c.edit;
        EXPECT_EQ(edit->Field(), Head(f).FindField(std::string(c.edit).substr(2))) << c.edit;
    }
    // The shown line fields have their editors; a look-up's hint names the column's caption.
    for (const auto& [editor, hint] : std::vector<std::pair<const char*, const char*>>{
             {"cboUDF01G_UDF", "[F2]设备位置查询"}, {"cboUDF02G_UDF", "[F2]常用语查询"}}) {
        auto* edit = dynamic_cast<TKlBtnDBEdit*>(f->FindComponent(editor));
        ASSERT_NE(edit, nullptr) << editor;
        EXPECT_EQ(ToUtf8(edit->Hint(), 936), hint) << editor;
        ASSERT_NE(edit->Field(), nullptr) << editor;
        f->gdBody1->SetSelectedField(edit->Field());
        EXPECT_EQ(Selected(f), edit->Field()->FieldName()) << "the grid shows the column";
    }
    EXPECT_EQ(f->FindComponent("cboUDF04G_UDF"), nullptr) << "a hidden line field has no editor";
    // A list column shows the text of the stored code.
    auto* list = dynamic_cast<TwwDBComboBox*>(f->FindComponent("cboUDF03G_UDF"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(f->gdBody1->ComboFor(Body(f).FieldByName("UDF03")), list);
    EXPECT_EQ(list->DisplayOf("1"), "1:Yes");

    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    f->pgHead->SetActivePage(f->tbsUDF);
    static_cast<TKlBtnDBEdit*>(f->FindComponent("edUDF01"))->SetFocus();
    QApplication::processEvents();
    SendKey(*f, 'A', {ssCtrl});
    Type(f, "WS-2");

    f->gdBody1->SetFocus();
    QApplication::processEvents();
    const std::string line = Body(f).FieldByName("TL003").AsString();
    f->gdBody1->SetSelectedField(&Body(f).FieldByName("UDF01"));
    lookup->choices = {"EQ-003"};
    SendKey(*f, VK_F2);
    ASSERT_FALSE(lookup->requests.empty());
    EXPECT_EQ(lookup->requests.back().table, "EQTMJ");
    // The look-up's row is written whole, its values joined by commas.
    const std::string picked = BodyText(f, "UDF01");
    EXPECT_EQ(picked.substr(0, 7), "EQ-003,");
    EXPECT_NE(picked.find(One("SELECT MJ003 FROM EQTMJ WHERE MJ002 = 'EQ-003'")), std::string::npos) << picked;
    // Without a configured source F2 offers the phrases.
    f->gdBody1->SetSelectedField(&Body(f).FieldByName("UDF02"));
    SendKey(*f, VK_F2);
    EXPECT_EQ(lookup->phrasePicks, 1);
    EXPECT_EQ(BodyText(f, "UDF02"), lookup->phrase);
    SendKey(*f, 'A', {ssCtrl});
    Type(f, "north", VK_LEFT);
    SendKey(*f, VK_F12);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(One("SELECT UDF01 FROM EQTTK WHERE TK002 = '20240112001'"), "WS-2");
    EXPECT_EQ(One("SELECT UDF01 FROM EQTTL WHERE TL002 = '20240112001' AND TL003 = ?", {line}), picked);
    EXPECT_EQ(One("SELECT UDF02 FROM EQTTL WHERE TL002 = '20240112001' AND TL003 = ?", {line}), "north");
}

// The user page as each screen shows it (build/screenshots/program/user-fields-*.png): the
// captions of the settings in the screen's language, each left of its edit and not under it.
TEST_P(RVMI32CFTest, TheUserFieldPageInEachCodePage) {
    struct Case {
        int system;
        std::string ui, caption;
    } cases[] = {{936, "936", "车间"}, {950, "950", "車間"}, {936, "437", "Workshop"}};
    for (const Case& c : cases) {
        UseCodePages(c.system, c.ui);
        const fs::path eng = dir_ / "client" / "MultiLanguage" / "ENG";
        fs::create_directories(eng);
        for (const auto& file : fs::directory_iterator(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG"))
            fs::copy_file(file.path(), eng / file.path().filename(), fs::copy_options::overwrite_existing);
        TfrmRVMI32* f = Open("EQTTK.TK002='20240112001'");
        f->pgHead->SetActivePage(f->tbsUDF);
        QApplication::processEvents();
        const int page = c.ui == "950" ? 950 : 936;
        for (const char* name : {"edUDF01", "edUDF51"}) {
            auto* edit = static_cast<TKlBtnDBEdit*>(f->FindComponent(name));
            ASSERT_TRUE(edit->Visible()) << name << " " << c.ui;
            TLabel* label = edit->EditLabel();
            ASSERT_NE(label, nullptr);
            EXPECT_LE(label->Left() + label->Width(), edit->Left()) << name << " " << c.ui;
            EXPECT_GE(label->Left(), 0) << name << " " << c.ui;
        }
        EXPECT_EQ(ToUtf8(static_cast<TKlBtnDBEdit*>(f->FindComponent("edUDF01"))->LabelCaption(), page), c.caption)
            << c.ui;
        const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots" / "program";
        fs::create_directories(out);
        EXPECT_TRUE(f->Widget()->grab().save(QString::fromStdString((out / ("user-fields-" + c.ui + ".png")).string())));
        f->Close();
        QApplication::processEvents();
    }
}

TEST_P(RVMI32CFTest, TheMeterChangeDialogInEachCodePage) {
    struct Case {
        int system;
        std::string ui, rollover, caption;
    } cases[] = {{936, "936", "仪表归零(&R)", "仪表变更"}, {950, "950", "儀表歸零(&R)", "儀表變更"}, {936, "437", "&Rollover", "Meter change"}};
    for (const Case& c : cases) {
        UseCodePages(c.system, c.ui);
        const fs::path eng = dir_ / "client" / "MultiLanguage" / "ENG";
        fs::create_directories(eng);
        for (const auto& file : fs::directory_iterator(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG"))
            fs::copy_file(file.path(), eng / file.path().filename(), fs::copy_options::overwrite_existing);
        TfrmRVMI32* f = Open("EQTTK.TK002='20240112001'");
        SendKey(*f, VK_F7);
        f->gdBody1->SetFocus();
        QApplication::processEvents();
        const int page = c.ui == "950" ? 950 : 936;
        std::string rollover, caption;
        dialogs.AnswerForm([&](TForm& form) {
            auto& d = dynamic_cast<TfrmMeterChange&>(form);
            form.Widget()->activateWindow();
            QApplication::processEvents();
            rollover = ToUtf8(d.rbRollover->Caption(), page);
            caption = ToUtf8(d.Caption(), page);
            const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots" / "program";
            fs::create_directories(out);
            EXPECT_TRUE(form.Widget()->grab().save(QString::fromStdString((out / ("meter-change-" + c.ui + ".png")).string())));
            SendKey(form, VK_ESCAPE);
        });
        SendKey(*f, 'K', {ssCtrl});
        EXPECT_EQ(rollover, c.rollover) << c.ui;
        EXPECT_EQ(caption, c.caption) << c.ui;
        f->DoCancel(false);
        f->Close();
        QApplication::processEvents();
    }
}

// A document dated before an approved reading of its equipment: moving its date back warns with
// the later document (the real message box is drawn to build/screenshots/program/), and approving
// it is refused with the server's message naming that document.
TEST_P(RVMI32CFTest, ABackDatedDocumentWarnsAndItsApprovalIsRefusedNamingTheLaterOne) {
    {
        auto db = Db();
        db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK008, TK011, FLAG, CREATOR, USR_GROUP, COMPANY)"
                 " VALUES ('R501', '20240109001', '20240109', 'N', 'N', '20240109', 1, 'admin', 'ADMIN', 'DEMO')");
        db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011, TL014,"
                 " FLAG, CREATOR, COMPANY) VALUES ('R501', '20240109001', '0001', 'EQ-001', 'lathe', '20240110080000000',"
                 " '20240111080000000', 8, 1200, 1208, 'HR', 'N', 1, 'admin', 'DEMO')");
    }
    TfrmRVMI32* f = Open("EQTTK.TK002='20240109001'");
    ASSERT_EQ(Head(f).RecordCount(), 1);
    SendKey(*f, VK_F7);
    QApplication::processEvents();
    // The warning as the screen shows it: the real message box, drawn and closed.
    std::string shown;
    {
        QtModalService screen;
        ScopedModalService use(screen);
        QTimer::singleShot(50, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text().toStdString();
                const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots" / "program";
                fs::create_directories(out);
                box->grab().save(QString::fromStdString((out / "back-dated-warning.png").string()));
                if (QAbstractButton* ok = box->defaultButton()) ok->click();  // the user confirms
                else box->accept();
            }
        });
        messageTexts.clear();
        Head(f).FieldByName("TK003").SetText("2024/01/08");
    }
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"W 100461"});
    EXPECT_EQ(LastMessage(), "EQ-001R501-20240110001");
    EXPECT_NE(shown.find("R501-20240110001"), std::string::npos) << shown;
    EXPECT_EQ(Head(f).FieldByName("TK003").AsString(), "20240108");  // a warning, not a refusal
    f->DoCancel(false);
    f->Widget()->activateWindow();  // the message box had the keyboard
    QApplication::processEvents();
    ASSERT_TRUE(f->miConfirm->Enabled());

    // Approving: the date question, then the server's refusal naming the later document.
    dialogs.AnswerForm(mrOk);
    dialogs.Answer(mrOk);
    messageTexts.clear();
    SendKey(*f, VK_F9);
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 200951"});
    EXPECT_EQ(LastMessage(), "EQ-001R501-20240110001");
    EXPECT_EQ(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240109001'", {}), "N");
}

// The resource binds every edit and both grids to the module's data sources, and carries the
// program's combos and the hidden memo the module reads its department message from.
TEST_P(RVMI32CFTest, TheResourceBindsTheWindowToTheModule) {
    TfrmRVMI32* f = Open();
    TdmRVMI32* dm = f->Module();
    for (TKlDBEdit* e : std::initializer_list<TKlDBEdit*>{f->edTK001, f->edTK002, f->edTK003, f->edTK005, f->edTK006,
                                                          f->edTK007, f->edTK009, f->edTK010, f->edTK011})
        EXPECT_EQ(e->DataLink().DataSourceComponent(), dm->dsMain) << e->Name();
    EXPECT_EQ(f->gdHead->DataSourceComponent(), dm->dsMain);
    EXPECT_EQ(f->gdBody1->DataSourceComponent(), dm->dsBody1);
    EXPECT_EQ(f->cboTL021G->DataLink().DataSourceComponent(), dm->dsBody1);
    EXPECT_EQ(f->edTK001->Text(), Head(f).FieldByName("TK001").AsString());
    std::vector<std::string> items;
    ASSERT_TRUE(f->GridComboItems("cboTK008G", items));
    EXPECT_EQ(items, TdmRVMI32::SignStatusItems());
    ASSERT_TRUE(f->GridComboItems("cboTK004G", items));
    EXPECT_EQ(items, TdmRVMI32::ApprovalCodeItems());
    EXPECT_EQ(f->mo1->Lines()->Strings(0), G("此部门编号与前置单据中部门编号不匹配!"));
    EXPECT_EQ(ToUtf8(f->edTK001->Hint(), 936), "[F2]单别资料查询");
    EXPECT_EQ(Head(f).FieldByName("TK003").EditMask, dm->DateFieldEditMask());
    EXPECT_EQ(Body(f).FieldByName("TL007C2").EditMask, "99:99:99;1; ");
}

INSTANTIATE_TEST_SUITE_P(Backends, RVMI32CFTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
