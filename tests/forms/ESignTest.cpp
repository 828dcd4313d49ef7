// The e-sign hand-off on the master/detail window over the demo installation, driven by keys
// and clicks, with the workflow answered by `tarvo-admin esign` as a signer would: a document
// whose type needs e-sign is sent, returned with an opinion that the progress window shows as
// typed, sent again, approved by the workflow (the document approved and the equipment moved on
// exactly as a direct approval does), and its cancellation sent and settled. A second send
// while queued is refused, a server check of severity "E" queues nothing, an answer for a
// document changed, voided or deleted since it was sent is refused and logged, and the three
// sign modes decide what saving a new document does. The same runs through hubsrvd. The two
// dialogs are drawn to build/screenshots/forms/esign-*.png.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QImage>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "admin/AdminTool.h"
#include "reports/ReportProgram.h"
#include "platform/automation/Dispatch.h"
#include "controls/F2Button.h"
#include "dialogs/FEFInfo.h"
#include "dialogs/KLConfirmDate.h"
#include "dialogs/SetEFINFO.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/StringGrid.h"
#include "res/ApprovalCD.h"
#include "runtime/LibStrs.h"
#include "tests/forms/DocumentFormFixture_p.h"

namespace tv {

// The host as the shell is, for the programs it runs itself: its ExecWork starts the report
// program over the window's own counter; everything else goes to the services' host object.
class TPrintingHost : public IDispatch {
public:
    explicit TPrintingHost(Variant inner) : inner_(std::move(inner)) {}
    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
        if (kind != InvokeKind::Method || !SameText(std::string(name), "ExecWork"))
            return inner_.AsDispatch()->Invoke(name, kind, args);
        ++calls;
        if (fail) throw Exception("the report program is not installed");
        const Variant who = args.at(0);
        TReportContext context;
        context.user = VarToStr(who.GetElement({who.LowBound(1)}));
        context.company = VarToStr(who.GetElement({who.LowBound(1) + 1}));
        context.database = "DEMO";
        context.counter = inner_.Call("Com_Counter");
        context.uiCodePage = 437;
        return RunReportProgram(VarToStr(who.GetElement({who.LowBound(1) + 2})), context, args.at(1), args.at(2));
    }
    int calls = 0;
    bool fail = false;

private:
    Variant inner_;
};

class TdmSignTest : public TdmDocumentTest {
public:
    using TdmDocumentTest::TdmDocumentTest;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TdmSignTest>("TdmSignTest", &TdmDocumentTest::StaticClass()).Creatable().Resource(res::ApprovalCD).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TfrmSignTest : public TfrmTestDocument {
public:
    explicit TfrmSignTest(TComponent* owner) : TfrmTestDocument(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmSignTest>("TfrmSignTest", &TfrmTestDocument::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override { return &TdmSignTest::StaticClass(); }
};

namespace test {
namespace {

namespace fs = std::filesystem;

std::string Gb(const char* utf8) { return FromUtf8(utf8, 936); }

class ESignTest : public DocumentFormTest {
protected:
    TfrmSignTest* Open(const std::string& number) {
        auto* f = OpenDocumentForm<TfrmSignTest>(number.empty() ? "1=1" : "EQTTK.TK002='" + number + "'");
        host = std::make_shared<TPrintingHost>(f->Brokers->HostObject);
        f->Brokers->HostObject = Variant(DispatchPtr(host));
        f->ReportProgram = "EQTR11";
        f->ProfileFolder = (dir_ / "profile").string();
        f->OpenSignOpinion = [this](const std::string& url) { openedPages.push_back(url); };
        return f;
    }
    static TClientDataSet& Head(TfrmSignTest* f) { return *f->Module()->cdsMain; }
    std::string Field(const std::string& column, const std::string& number) {
        return One("SELECT " + column + " FROM EQTTK WHERE TK002 = ?", {number});
    }
    std::string Master(const std::string& equipment) {
        auto db = Db();
        return HubBackendTest::One(*db, "SELECT MJ022 FROM EQTMJ WHERE MJ002 = ?", {equipment}) + "@" +
               HubBackendTest::One(*db, "SELECT MJ023 FROM EQTMJ WHERE MJ002 = ?", {equipment});
    }
    int Queued() { return std::stoi(One("SELECT COUNT(*) FROM EFJOBQUE WHERE EF006 IN ('0', '1')")); }
    // A document of the e-sign type with one line on a new piece of equipment at 100.
    void AddSignDocument(const std::string& number, const std::string& equipment) {
        auto db = Db();
        db->Exec("INSERT INTO EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ020, MJ021, MJ022, MJ023) VALUES"
                 " ('P1', ?, 'signed', 'C01', 'D01', 8, 'HR', 100, '20240301080000000')",
                 {equipment});
        db->Exec("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                 " CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R503', ?, '20240305', 'N', '', 0, 0, '0', 'E001',"
                 " '20240305', 'DEMO', 'admin', 'ADMIN', '20240305', 1)",
                 {number});
        db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                 " TL014, TL027, COMPANY, CREATOR, FLAG) VALUES ('R503', ?, '0001', ?, '', '20240301080000000',"
                 " '20240305080000000', 32, 100, 132, 'HR', 'N', 'D01', 'DEMO', 'admin', 1)",
                 {number, equipment});
    }
    // tarvo-admin against this test's installation.
    int Admin(std::vector<std::string> args, std::string* output = nullptr) {
        args.push_back("--config");
        args.push_back((dir_ / "VeltraneS.ini").string());
        std::istringstream in;
        std::ostringstream out, err;
        const int rc = RunAdminTool(args, in, out, err);
        if (output) *output = out.str() + err.str();
        return rc;
    }
    int Answer(const std::string& verdict, const std::string& key, const std::string& opinion = {},
               const std::string& signer = "admin", std::string* output = nullptr) {
        std::vector<std::string> args{"esign", verdict == "pass" ? "approve" : verdict, key, "--company", "DEMO", "--user", signer};
        if (verdict == "pass") args.push_back("--pass");
        if (!opinion.empty()) args.insert(args.end(), {"--opinion", opinion});
        return Admin(args, output);
    }
    // The approval date question (today) and the sign details as offered, each when it comes.
    void ExpectDateQuestion() {
        dialogs.AnswerForm([this](TForm& form) {
            auto& d = dynamic_cast<TKLConfirmDateForm&>(form);
            ++dateQuestions;
            d.Widget()->activateWindow();
            QApplication::processEvents();
            d.edDate01->SetFocus();
            SendChars(*d.edDate01, "$");
            SendClick(*d.btnOK, mbLeft, {}, 10, 10);
        });
    }
    void ExpectSignDetails(int urgencyItem = 0) {
        dialogs.AnswerForm([this, urgencyItem](TForm& form) {
            auto& d = dynamic_cast<TfrmSetEFINFO&>(form);
            offeredPerson = d.ed02->Text();
            d.cbo01->SetItemIndex(urgencyItem);
            SendClick(*d.btnOK, mbLeft, {}, 10, 10);
        });
    }
    // The last job's urgency and person as queued.
    std::vector<std::string> QueuedRecord(const std::string& key) {
        const std::string text = One("SELECT EF007 FROM EFJOBQUE WHERE EF003 = ?", {key});
        return SplitString(text, '\x03');
    }
    static bool On(TMenuItem* item) { return item && item->Enabled(); }
    static bool On(TControl* c) { return c && c->Enabled(); }
    // Send approve, send cancel approval, send void | approve, cancel approval, void (direct).
    static std::string Commands(TfrmSignTest* f) {
        std::string s;
        for (TMenuItem* item : {f->miGoConfirm, f->miGoUnConfirm, f->miGoInvalid}) s += On(item) ? "1" : "0";
        s += "|";
        for (TControl* c : {static_cast<TControl*>(f->btnConfirm), static_cast<TControl*>(f->btnUnConfirm),
                            static_cast<TControl*>(f->btnInvalid)})
            s += On(c) ? "1" : "0";
        return s;
    }
    void Refresh(TfrmSignTest* f) {
        SendKey(*f, 'R', {ssCtrl});
        QApplication::processEvents();
    }

    // The whole round: send, return with an opinion, send again, approve, send the
    // cancellation and settle it.
    void RunRound(const std::string& number, const std::string& equipment) {
        const std::string key = "R503||" + number;
        TfrmSignTest* f = Open(number);
        ASSERT_TRUE(f->btnRivulet->Visible());
        EXPECT_EQ(Commands(f), "101|000");  // approval and void go to the workflow only
        EXPECT_TRUE(f->btnEdit->Enabled());

        // Alt+F9 sends it: the approval date, then the sign details.
        ExpectDateQuestion();
        ExpectSignDetails(1);
        dialogs.Answer(mrOk);  // "queued"
        SendKey(*f, VK_F9, {ssAlt});
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"I 200007"});
        EXPECT_EQ(offeredPerson, "admin");
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_EQ(Field("TK008", number), "S");
        const auto record = QueuedRecord(key);
        ASSERT_GE(record.size(), 17u) << One("SELECT EF007 FROM EFJOBQUE WHERE EF003 = ?", {key});
        EXPECT_EQ(record[6], "0");        // the action code: approve
        EXPECT_EQ(record[12], "2");       // urgency: the second item
        EXPECT_EQ(record[13], "admin");   // the person
        EXPECT_NE(record[4].find("F_DOCNO,C," + number + ";"), std::string::npos) << record[4];
        EXPECT_NE(record[4].find("F_VOLUME,N,32;"), std::string::npos) << record[4];
        EXPECT_EQ(Commands(f), "000|000");
        EXPECT_FALSE(f->btnEdit->Enabled());
        EXPECT_FALSE(f->btnDelete->Enabled());
        EXPECT_TRUE(On(f->miViewRivulet));

        // A second send while the job waits is refused; nothing more is queued.
        dialogs.Answer(mrOk);
        EXPECT_FALSE(f->SendToSign(TfrmDouble::kApprove, true));
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 200130"});
        EXPECT_EQ(Queued(), 1);

        // The workflow lists it and returns it with an opinion that looks like markup.
        std::string listed;
        EXPECT_EQ(Admin({"esign", "list", "--company", "DEMO"}, &listed), kExitOk);
        EXPECT_NE(listed.find("RVMI32  " + key + "  approve  queued  sent by admin"), std::string::npos) << listed;
        const std::string opinion = "<b>volume too high</b> & <i>check</i>";
        EXPECT_EQ(Answer("return", key, opinion), kExitOk);
        EXPECT_EQ(Field("TK008", number), "2");
        EXPECT_EQ(Field("TK004", number), "N");
        Refresh(f);
        EXPECT_EQ(Head(f).FieldByName("TK008").AsString(), "2");
        EXPECT_EQ(Commands(f), "101|000");

        // Ctrl+Shift+I: the progress, the opinion as typed.
        std::vector<std::vector<std::string>> shown;
        std::string shownOpinion;
        dialogs.AnswerForm([&](TForm& form) {
            auto& w = dynamic_cast<TfrmEFInfo&>(form);
            for (int r = 0; r < w.StringGrid1->RowCount(); ++r) {
                std::vector<std::string> row;
                for (int c = 0; c < w.StringGrid1->ColCount(); ++c) row.push_back(w.StringGrid1->Cell(c, r));
                shown.push_back(row);
            }
            if (QTableWidgetItem* item = w.StringGrid1->Table()->item(2, 11)) shownOpinion = item->text().toStdString();
            form.SetModalResult(mrOk);
        });
        SendKey(*f, 'I', {ssCtrl, ssShift});
        ASSERT_EQ(shown.size(), 3u);  // titles, sent, returned
        EXPECT_EQ(shown[1][0], "1");
        EXPECT_EQ(shown[1][6], "Sent");
        EXPECT_EQ(shown[2][6], "Returned");
        EXPECT_EQ(shown[2][9], "admin");
        EXPECT_EQ(shown[2][11], opinion);
        EXPECT_EQ(shownOpinion, opinion);

        // Sent again, passed on by one signer and approved by the next.
        ExpectDateQuestion();
        ExpectSignDetails();
        dialogs.Answer(mrOk);
        SendKey(*f, VK_F9, {ssAlt});
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"I 200007"});
        EXPECT_EQ(Field("TK008", number), "S");
        EXPECT_EQ(Answer("pass", key, "fine by me", "manager"), kExitOk);
        EXPECT_EQ(Field("TK008", number), "1");
        EXPECT_EQ(Master(equipment), "100@20240301080000000");
        EXPECT_EQ(Answer("approve", key, "approved"), kExitOk);
        EXPECT_EQ(Field("TK004", number), "Y");
        EXPECT_EQ(Field("TK008", number), "3");
        EXPECT_EQ(Field("TK005", number), "admin");
        EXPECT_EQ(One("SELECT TL014 FROM EQTTL WHERE TL002 = ?", {number}), "Y");
        EXPECT_EQ(Master(equipment), "132@20240305080000000");
        Refresh(f);
        EXPECT_EQ(f->ShownApprovalStamp(), "CONFIRM");
        EXPECT_EQ(Commands(f), "010|000");

        // Alt+Shift+F9 sends the cancellation (no date question); the workflow settles it.
        ExpectSignDetails();
        dialogs.Answer(mrOk);
        SendKey(*f, VK_F9, {ssAlt, ssShift});
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"I 200007"});
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_EQ(Field("TK008", number), "S");
        EXPECT_EQ(QueuedRecord(key).at(6), "1");
        EXPECT_EQ(Answer("approve", key), kExitOk);
        EXPECT_EQ(Field("TK004", number), "N");
        EXPECT_EQ(Field("TK008", number), "0");
        EXPECT_EQ(Master(equipment), "100@20240301080000000");
        Refresh(f);
        EXPECT_EQ(f->ShownApprovalStamp(), "");
        EXPECT_EQ(Commands(f), "101|000");
        EXPECT_EQ(Queued(), 0);
    }

    std::shared_ptr<TPrintingHost> host;
    std::vector<std::string> openedPages;
    std::string offeredPerson;
    int dateQuestions = 0;
};

TEST_P(ESignTest, SentReturnedSentAgainApprovedAndItsCancellationSettled) {
    AddSignDocument("20240305001", "EQ-S01");
    RunRound("20240305001", "EQ-S01");
}

// The job carries pictures of the printed document, drawn by the report program in a scratch
// folder that is emptied afterwards; the workflow keeps them with the job and lists them. When
// the pictures cannot be drawn, twice, the user is told and nothing is queued.
TEST_P(ESignTest, TheJobCarriesThePicturesOfThePrintedPages) {
    AddSignDocument("20240305009", "EQ-S09");
    const std::string key = "R503||20240305009";
    TfrmSignTest* f = Open("20240305009");
    host->fail = true;
    ExpectDateQuestion();
    ExpectSignDetails();
    dialogs.Answer(mrOk);  // the pictures could not be made
    SendKey(*f, VK_F9, {ssAlt});
    EXPECT_EQ(host->calls, 2);
    EXPECT_EQ(dialogs.Pending(), 0u);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_NE(dialogs.Shown().back().dialog.text.find(FromUtf8("送签生成图片失败", 936)), std::string::npos);
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(Field("TK008", "20240305009"), "0");

    host->fail = false;
    ExpectDateQuestion();
    ExpectSignDetails();
    dialogs.Answer(mrOk);  // "queued"
    SendKey(*f, VK_F9, {ssAlt});
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"I 200007"});
    EXPECT_EQ(Field("TK008", "20240305009"), "S");
    const std::string sizes = One("SELECT EF012 FROM EFJOBQUE WHERE EF003 = ?", {key});
    const SqlRows stored = Db()->Query("SELECT EF011 FROM EFJOBQUE WHERE EF003 = ?", {key});
    ASSERT_EQ(stored.rows.size(), 1u);
    const std::string bytes = stored.rows[0][0].Bytes();
    const std::vector<std::string> each = SplitString(sizes, ';');
    ASSERT_EQ(each.size(), 1u) << sizes;  // one line: one page
    ASSERT_EQ(std::to_string(bytes.size()), each[0]);
    const QImage page = QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());  // the printed page, landscape
    int ink = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 2000);
    // Nothing is left behind in the scratch folder.
    const fs::path scratch = dir_ / "profile" / "c_temp" / "DEMO";
    ASSERT_TRUE(fs::is_directory(scratch));
    EXPECT_TRUE(fs::is_empty(scratch));
    // Pictures are no print.
    EXPECT_EQ(Field("COALESCE(TK006, 0)", "20240305009"), "0");

    std::string listed;
    EXPECT_EQ(Admin({"esign", "list", "--company", "DEMO"}, &listed), kExitOk);
    EXPECT_NE(listed.find(key + "  approve  queued"), std::string::npos) << listed;
    EXPECT_NE(listed.find("pages 1 (bytes " + sizes + ")"), std::string::npos) << listed;
}

// The server's check answers "E" (the equipment moved on since the reading): the send ends
// after the message, nothing is queued and the document is free as before.
TEST_P(ESignTest, ACheckOfSeverityEEndsTheSendWithNothingQueued) {
    AddSignDocument("20240305002", "EQ-S02");
    Db()->Exec("UPDATE EQTMJ SET MJ022 = 110 WHERE MJ002 = 'EQ-S02'");
    TfrmSignTest* f = Open("20240305002");
    ExpectDateQuestion();
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F9, {ssAlt});
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 200911"});
    EXPECT_EQ(dialogs.Pending(), 0u);  // no sign details were asked
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(Field("TK008", "20240305002"), "0");
    EXPECT_EQ(Commands(f), "101|000");
}

// An answer for a document that is no longer the one sent: refused, logged in the job's
// history, never applied; the workflow lets go of the document.
TEST_P(ESignTest, AnAnswerForADocumentChangedVoidedOrDeletedIsRefusedAndLogged) {
    struct Case {
        const char* name;
        const char* change;  // run on the document after it was sent
        const char* reason;
        bool exists;
    };
    const Case cases[] = {
        {"a line changed", "UPDATE EQTTL SET TL008 = 40, TL010 = 140 WHERE TL002 = ?", "changed after it was sent", true},
        {"voided", "UPDATE EQTTK SET TK004 = 'V' WHERE TK002 = ?", "changed after it was sent", true},
        {"deleted", "DELETE FROM EQTTK WHERE TK002 = ?", "no longer exists", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = "2024030501" + std::to_string(++n), equipment = "EQ-X0" + std::to_string(n);
        const std::string key = "R503||" + number;
        AddSignDocument(number, equipment);
        TfrmSignTest* f = Open(number);
        ExpectDateQuestion();
        ExpectSignDetails();
        dialogs.Answer(mrOk);
        SendKey(*f, VK_F9, {ssAlt});
        ASSERT_EQ(TakeCodes(), std::vector<std::string>{"I 200007"});
        const std::string approvalBefore = Field("TK004", number);
        Db()->Exec(c.change, {number});
        std::string said;
        EXPECT_EQ(Answer("approve", key, {}, "admin", &said), kExitFailed);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(Master(equipment), "100@20240301080000000");
        EXPECT_EQ(One("SELECT EL006 FROM EFJOBLOG WHERE EL003 = ? ORDER BY EL004 DESC", {key}), "R");
        EXPECT_EQ(Queued(), 0);
        if (c.exists) {
            EXPECT_NE(Field("TK004", number), "Y");
            EXPECT_EQ(Field("TK008", number), "0");
        }
        // A later answer finds no job to apply.
        EXPECT_EQ(Answer("approve", key), kExitFailed);
        (void)approvalBefore;
        f->Close();
        QApplication::processEvents();
    }
}

// Saving a new document of the e-sign type: "Y" sends it at once asking only the approval date,
// "C" asks the sign details as well, "y" leaves it to the send command.
TEST_P(ESignTest, TheSignModeDecidesWhatSavingANewDocumentDoes) {
    struct Case {
        const char* mode;
        const char* number;
        bool queued;
        bool details;
    };
    const Case cases[] = {{"Y", "20990301001", true, false}, {"C", "20990301002", true, true}, {"y", "20990301003", false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Db()->Exec("UPDATE ADMMQ SET MQ003 = ? WHERE MQ001 = 'RVMI32' AND MQ002 = 'R503'", {c.mode});
        const std::string equipment = "EQ-M0" + std::to_string(++n);
        Db()->Exec("INSERT INTO EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ009, MJ020, MJ021, MJ022, MJ023) VALUES"
                   " ('P1', ?, 'mode', 'C01', 'D01', '1', 8, 'HR', 0, '')",
                   {equipment});
        TfrmSignTest* f = Open("");
        SendKey(*f, VK_F5);
        ASSERT_EQ(f->GetFormMode(), fmAdd);
        for (const char* text : {"R503", c.number, "20240501", "mode"}) {
            SendChars(*f, text);
            SendKey(*f, VK_RETURN);
        }
        // What the program's defaults and type handler do for a type that signs.
        Head(f).FieldByName("TK004").SetAsString("N");
        Head(f).FieldByName("TK008").SetAsString("0");
        ASSERT_TRUE(f->gdBody1->Focused());
        SendChars(*f, equipment);
        SendKey(*f, VK_RETURN);
        SendChars(*f, "4");
        SendKey(*f, VK_RETURN);
        SendChars(*f, "line");
        if (c.queued) ExpectDateQuestion();
        if (c.details) ExpectSignDetails();
        if (c.queued) dialogs.Answer(mrOk);
        SendKey(*f, VK_F12);
        const std::vector<std::string> shownCodes = TakeCodes();
        const std::string saved = One("SELECT MAX(TK002) FROM EQTTK WHERE TK001 = 'R503' AND TK003 = '20240501'");
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_EQ(Field("TK008", saved), c.queued ? "S" : "0");
        EXPECT_EQ(One("SELECT COUNT(*) FROM EFJOBQUE WHERE EF003 = ?", {"R503||" + saved}), c.queued ? "1" : "0");
        EXPECT_EQ(std::count(shownCodes.begin(), shownCodes.end(), std::string("I 200007")), c.queued ? 1 : 0);
        EXPECT_EQ(Field("TK004", saved), "N");  // never approved directly
        f->DoCancel(false);  // the window goes on adding
        f->Close();
        QApplication::processEvents();
        if (!c.queued) {
            // The direct approval is gone; the send command waits for the user.
            TfrmSignTest* g = Open(saved);
            EXPECT_EQ(Commands(g), "101|000");
            g->Close();
        }
        QApplication::processEvents();
        dialogs.Clear();
    }
}

// The settings of every type ("****") when the type has none; with neither, nothing needs e-sign.
TEST_P(ESignTest, ATypeWithoutSettingsFallsBackToTheSettingsOfEveryType) {
    struct Case {
        const char* name;
        const char* setup;
        const char* commands;  // on an unapproved R501 document
    };
    const Case cases[] = {
        {"no settings: direct commands", nullptr, "000|101"},
        {"every type signs its approval", "INSERT INTO ADMMQ (MQ001, MQ002, MQ003, MQ004, MQ005, MQ006, MQ007, MQ008)"
                                          " VALUES ('RVMI32', '****', 'y', 'N', 'EF-ALL', 'N', 'N', 'N')",
         "100|001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) Db()->Exec(c.setup);
        Db()->Exec("UPDATE EQTTK SET TK008 = '0' WHERE TK002 = '20240112001'");
        TfrmSignTest* f = Open("20240112001");
        EXPECT_EQ(Commands(f), c.commands);
        f->Close();
        QApplication::processEvents();
    }
}

// The settle commands: a document the workflow approved is approved here; mUpdateConfirm
// puts a finished document back to "waiting to be sent".
TEST_P(ESignTest, SettlingWhatTheWorkflowFinished) {
    AddSignDocument("20240305003", "EQ-S03");
    Db()->Exec("UPDATE EQTTK SET TK008 = '3' WHERE TK002 = '20240305003'");
    TfrmSignTest* f = Open("20240305003");
    ASSERT_TRUE(On(f->mConfirmErp));
    ASSERT_TRUE(On(f->mUpdateConfirm));
    f->mConfirmErp->Click();
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(Field("TK004", "20240305003"), "Y");
    EXPECT_EQ(Master("EQ-S03"), "132@20240305080000000");
    // Approved and still "3": nothing to settle.
    EXPECT_FALSE(On(f->mConfirmErp));
    EXPECT_FALSE(On(f->mUpdateConfirm));

    AddSignDocument("20240305004", "EQ-S04");
    Db()->Exec("UPDATE EQTTK SET TK008 = '3' WHERE TK002 = '20240305004'");
    TfrmSignTest* g = Open("20240305004");
    ASSERT_TRUE(On(g->mUpdateConfirm));
    g->mUpdateConfirm->Click();
    EXPECT_EQ(Field("TK008", "20240305004"), "0");
    EXPECT_EQ(Field("TK004", "20240305004"), "N");
    // While the workflow holds a document neither is offered.
    Db()->Exec("UPDATE EQTTK SET TK008 = 'S' WHERE TK002 = '20240305004'");
    Refresh(g);
    EXPECT_FALSE(On(g->mConfirmErp));
    EXPECT_FALSE(On(g->mUpdateConfirm));
}

// The message centre: the link to the document is kept for the user by the pager, the values
// written as text; the window then steps aside.
TEST_P(ESignTest, TheMessageCentreCommandLeavesALinkForTheUser) {
    TfrmSignTest* f = Open("20240112001");
    const std::string message = f->BuildPagerMessage();
    EXPECT_EQ(message.rfind("ARDX:", 0), 0u) << message;
    EXPECT_NE(message.find("<A href=\"ardx://Tarvo/DEMO/RVMI32/query/EQTTK.TK001 = 'R501' and EQTTK.TK002 = '20240112001'\">"),
              std::string::npos)
        << message;
    // Two key fields: the first label and value in two paragraph levels, the second in one.
    const std::string type = Head(f).FieldByName("TK001").DisplayLabel(), no = Head(f).FieldByName("TK002").DisplayLabel();
    EXPECT_NE(message.find("<p><p>" + type + " : R501</p>" + no + " : 20240112001</p></font></A>"), std::string::npos) << message;
    SendKey(*f, 'M', {ssCtrl, ssAlt});
    EXPECT_EQ(f->WindowState(), wsMinimized);
    EXPECT_EQ(One("SELECT COUNT(*) FROM KLBMC WHERE MC001 = 'DEMO' AND MC002 = 'admin'"), "1");
    EXPECT_EQ(One("SELECT MC006 FROM KLBMC WHERE MC002 = 'admin'"), ToUtf8(message, 936));
    EXPECT_EQ(dialogs.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ESignTest, HubBackends(), BackendName);

// The window on another machine than the server: the check, the queue and the pager go through
// hubsrvd with the host's session; the workflow answers on the server's database.
class ESignRemoteTest : public ESignTest {
protected:
    ESignRemoteTest() { address_ = "127.0.0.2"; }
    void SetUp() override {
        ESignTest::SetUp();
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
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        ESignTest::TearDown();
    }
    pid_t pid_ = 0;
};

TEST_P(ESignRemoteTest, TheWholeRoundAndThePagerThroughTheDaemon) {
    AddSignDocument("20240305001", "EQ-S01");
    {
        TfrmSignTest* probe = Open("20240305001");
        ASSERT_FALSE(probe->Module()->IsLocalServer());
        probe->Close();
        QApplication::processEvents();
    }
    RunRound("20240305001", "EQ-S01");
    TfrmSignTest* f = Open("20240305001");
    SendKey(*f, 'M', {ssCtrl, ssAlt});
    EXPECT_EQ(One("SELECT COUNT(*) FROM KLBMC WHERE MC001 = 'DEMO' AND MC002 = 'admin'"), "1");

}

INSTANTIATE_TEST_SUITE_P(Backends, ESignRemoteTest, HubBackends(), BackendName);

// The sign details and the signing progress in GB, BIG5 and English.
class ESignScreenshotTest : public ESignTest {};

TEST_P(ESignScreenshotTest, DrawsTheDialogsInEachCodePage) {
    const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
    QDir().mkpath(dir);
    for (const char* cp : {"936", "950", "437"}) {
        SCOPED_TRACE(cp);
        UseCodePages(std::string(cp) == "437" ? 437 : 936, cp);
        if (std::string(cp) == "437") {
            fs::create_directories(dir_ / "client" / "MultiLanguage");
            fs::copy(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG", dir_ / "client" / "MultiLanguage" / "ENG",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        if (std::string(cp) == "936") AddSignDocument("20240305009", "EQ-P09");
        TfrmSignTest* f = Open("20240305009");
        // The e-sign button beside the approval buttons, its menu offering what the document allows.
        ASSERT_TRUE(f->btnRivulet->Visible());
        EXPECT_LE(f->btnInvalid->Left() + f->btnInvalid->Width(), f->btnRivulet->Left());
        EXPECT_TRUE(f->Widget()->grab().save(dir + "/esign-window-" + cp + ".png"));
        if (f->popRivulet->Menu()) {
            f->popRivulet->Rebuild();
            f->popRivulet->Menu()->adjustSize();
            EXPECT_TRUE(f->popRivulet->Menu()->grab().save(dir + "/esign-menu-" + cp + ".png"));
        }
        auto* d = Construct<TfrmSetEFINFO>(f);
        d->Prepare();
        d->Show();
        QApplication::processEvents();
        EXPECT_TRUE(d->Widget()->grab().save(dir + "/esign-details-" + cp + ".png"));
        // Nothing overlaps: label, box and button in a row, the buttons inside the window.
        EXPECT_LT(d->lbl02->Left() + d->lbl02->Width(), d->ed02->Left());
        EXPECT_LE(d->ed02->Left() + d->ed02->Width(), d->F2Button1->Left());
        EXPECT_LE(d->btnCancel->Left() + d->btnCancel->Width(), d->ClientWidth());
        d->Hide();
        Free(d);

        auto* w = Construct<TfrmEFInfo>(nullptr);
        w->KlConverter->UseSettings(f->KlConverter->SystemCodePage(), f->KlConverter->UICodePage(),
                                    f->KlConverter->DBCodePage(), f->KlConverter->UIConvertMode(), f->KlConverter->DBConvertMode());
        w->ConvertCodePageOnce();
        w->ShowRows(f->KlConverter->ToDisplay(VarArrayOf({VarArrayOf({"1", "1", "Sender", "2024/03/05 12:00:00", "2024/03/05 12:00:00", "Sent", "admin",
                                            Gb("系统管理员"), "admin", Gb("系统管理员"), ""}),
                                VarArrayOf({"2", "1", "Signer", "2024/03/05 12:00:00", "2024/03/05 13:00:00", "Returned", "admin",
                                            Gb("系统管理员"), "manager", Gb("部门主管"), "<b>too high</b> & check"}),
                                Variant()})));
        w->Show();
        QApplication::processEvents();
        EXPECT_TRUE(w->Widget()->grab().save(dir + "/esign-progress-" + cp + ".png"));
        EXPECT_EQ(w->StringGrid1->Cell(11, 2), "<b>too high</b> & check");
        w->Hide();
        Free(w);
        f->Close();
        QApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ESignScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

// The progress table as rows of the dialog: numbering, widening, the closing element, the
// height limit, and the text file of padded columns.
class SignStatusTableTest : public ESignTest {};

TEST_P(SignStatusTableTest, RowsWidthsHeightAndTheTextFile) {
    auto* w = Construct<TfrmEFInfo>(nullptr);
    w->ConvertCodePageOnce();
    auto row = [](const std::string& role) {
        return VarArrayOf({"1", "1", role, "", "", "", "", "", "", "", ""});
    };
    struct Case {
        const char* name;
        Variant rows;
        int dataRows;
        int roleWidth;
    };
    const Case cases[] = {
        {"three rows and the closing element", VarArrayOf({row("a"), row("b"), row("twelve chars"), Variant()}), 3, 101},
        {"only the closing element", VarArrayOf({Variant()}), 1, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->ShowRows(c.rows);
        EXPECT_EQ(w->StringGrid1->RowCount() - 1, c.dataRows);
        EXPECT_EQ(w->StringGrid1->ColWidth(3), c.roleWidth);
        EXPECT_EQ(w->StringGrid1->Cell(0, c.dataRows), c.dataRows == 3 ? "3" : "");
    }
    // Taller than the screen: held to the screen less 170.
    std::vector<Variant> many(200, row("x"));
    many.emplace_back();
    w->ShowRows(Variant::ArrayOf(many));
    const int screen = QGuiApplication::primaryScreen()->size().height();
    EXPECT_EQ(w->StringGrid1->Height(), std::min(20 * 201 + 30, screen - 170));
    EXPECT_EQ(w->ClientHeight(), w->StringGrid1->Height() + 70);

    // The file: every cell padded to (width - 5) / 8 + 5 characters.
    w->ShowRows(VarArrayOf({row("twelve chars"), Variant()}));
    const std::string text = w->TableText();
    const auto lines = SplitString(text, '\n');
    ASSERT_GE(lines.size(), 2u);
    int total = 0;
    for (int col = 0; col < w->StringGrid1->ColCount(); ++col)
        total += static_cast<int>(std::lround((w->StringGrid1->ColWidth(col) - 5) / 8.0)) + 5;
    EXPECT_EQ(static_cast<int>(lines[1].size()), total + 1);  // and the CR
    EXPECT_NE(lines[1].find("twelve chars     "), std::string::npos);  // 12 + 5 at width 101
    const fs::path file = dir_ / "status.txt";
    setenv("TV_SHELL_OPEN", "/bin/true", 1);
    w->Show();
    w->Widget()->activateWindow();
    QApplication::processEvents();
    TfrmEFInfo::ChooseFile() = [&](TfrmEFInfo&) { return file.string(); };
    SendKey(*w, 'S', {ssCtrl});
    std::ifstream in(file, std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), text);
    // A folder that cannot be written: the error box, nothing raised.
    TfrmEFInfo::ChooseFile() = [&](TfrmEFInfo&) { return (dir_ / "no-such-folder" / "x.txt").string(); };
    dialogs.Answer(mrOk);
    SendKey(*w, 'S', {ssCtrl});
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].caption, "Information");
    unsetenv("TV_SHELL_OPEN");
    Free(w);
}

INSTANTIATE_TEST_SUITE_P(Backends, SignStatusTableTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace test
}  // namespace tv
