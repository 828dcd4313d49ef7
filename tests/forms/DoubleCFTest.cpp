// The master/detail window over the demo documents, driven by keys alone where a user would
// type: a whole new document, edits given up, a save the server refuses, lines inserted and
// deleted, print requests and the host's start actions; and the window drawn in GB, BIG5 and
// English (build/screenshots/forms/document-<code page>.png).

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <filesystem>

#include "controls/FDBGrid.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "tests/forms/DocumentFormFixture_p.h"
#include "tests/session/HostRecorder_p.h"

namespace tv::test {
namespace {

// Parameterised GoogleTest cases drive the document fixture's forms with simulated keys and
// clicks, then check form mode, focus, dataset states, status-bar panels and the EQTTK header rows
// and EQTTL line rows read back through the fixture's database. DoubleCFTest adds helpers on top
// of DocumentFormTest: Head and Body reach the module's cdsMain and cdsBody1, Type sends
// characters and then a key, and Lines joins one column of a document's lines in TL003 order.
// Dialog answers are queued with dialogs.Answer before the key that raises the dialog, and
// TakeCodes drains the message codes shown so far, so each test checks them right after the
// action. GBText converts UTF-8 literals to code page 936 so they compare equal to form text held
// in that page. DoubleCFTest runs over every HubBackends backend; the screenshot suite runs only
// on sqlite and writes one PNG per code-page case.
std::string GBText(const char* utf8) { return FromUtf8(utf8, 936); }

// The helpers are static and take the form, so the same calls work on any of several forms open at
// once, as with mine and theirs in the concurrent-save test.
class DoubleCFTest : public DocumentFormTest {
protected:
    static TClientDataSet& Head(TfrmTestDocument* f) { return *f->Module()->cdsMain; }
    static TClientDataSet& Body(TfrmTestDocument* f) { return *f->Module()->cdsBody1; }
    static std::string HeadText(TfrmTestDocument* f, const char* field) { return Head(f).FieldByName(field).AsString(); }
    // then defaults to Enter, which moves focus to the next control; passing 0 types without
    // leaving the control, which the tests use for the last value before a save, navigation or
    // close key.
    static void Type(TfrmTestDocument* f, const std::string& text, Word then = VK_RETURN) {
        SendChars(*f, text);
        if (then) SendKey(*f, then);
    }
    // Moves to a document that can be edited (approved ones cannot).
    static void ToOpenDocument(TfrmTestDocument* f) { ASSERT_TRUE(Head(f).Locate("TK004", Variant("N"))); }
    // Returns the column's values for one document number, joined by commas in TL003 order, e.g.
    // "12.5,3,40" for three lines; the result is empty when the document has no lines. The number
    // is bound as a parameter and the column is spliced into the SQL text.
    std::string Lines(const std::string& number, const char* column) {
        std::string out;
        for (const auto& row : Db()->Query("SELECT " + std::string(column) + " FROM EQTTL WHERE TL002 = ? ORDER BY TL003", {number}).rows)
            out += (out.empty() ? "" : ",") + VarToStr(row[0]);
        return out;
    }
};

TEST_P(DoubleCFTest, ANewDocumentTypedWithTheKeyboardAloneIsSavedAndFoundAgain) {
    TfrmTestDocument* f = OpenDocumentForm();
    ASSERT_EQ(f->GetFormMode(), fmBrowse);
    // F5 starts a new document and focus must land on the first key field, so the typing below
    // starts with TK001.
    SendKey(*f, VK_F5);
    ASSERT_EQ(f->GetFormMode(), fmAdd);
    ASSERT_TRUE(f->edTK001->Focused());
    // The browse list is no page while typing, and the key fields take input.
    EXPECT_FALSE(f->tbsBrowse->TabVisible());
    EXPECT_TRUE(f->edTK002->Enabled());
    EXPECT_TRUE(f->btnOK->Enabled());

    // Each Enter moves focus forward one header control, which the focus checks after each value
    // confirm.
    Type(f, "R501");
    EXPECT_TRUE(f->edTK002->Focused());
    Type(f, "20990101001");
    EXPECT_TRUE(f->edTK003->Focused());
    Type(f, "20240501");
    // The read-only approval code is passed over.
    EXPECT_TRUE(f->edTK009->Focused());
    Type(f, "typed only");
    // Enter on the last header control leads into the lines, which start with one line.
    ASSERT_TRUE(f->gdBody1->Focused()) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(Body(f).State(), dsInsert);
    EXPECT_EQ(f->gdBody1->SelectedField()->FieldName(), "TL004");

    // Equipment repeats on purpose, so the same code may appear on two lines of one document.
    const char* equipment[] = {"EQ-001", "EQ-004", "EQ-001"};
    const char* volume[] = {"12.5", "3", "40"};
    for (int line = 0; line < 3; ++line) {
        Type(f, equipment[line]);
        // Enter from TL004 lands on TL008, so any cells between them are passed over.
        EXPECT_EQ(f->gdBody1->SelectedField()->FieldName(), "TL008") << line;
        Type(f, volume[line]);
        // Enter leaving the last cell of the last line starts the next line; after the third
        // the document is saved instead.
        Type(f, "line " + std::to_string(line + 1), line < 2 ? VK_RETURN : 0);
        if (line < 2) {
            EXPECT_EQ(Body(f).State(), dsInsert) << line;
            // The count excludes the line being inserted: after the first line is typed one line
            // is posted and the second is in insert, so the count is 1.
            EXPECT_EQ(Body(f).RecordCount(), line + 1) << line;
            EXPECT_EQ(f->gdBody1->SelectedField()->FieldName(), "TL004") << line;
        }
    }
    // Panel 2 shows the label for the lines count while the header page is active; the browse page
    // shows the other label, see the page test below.
    EXPECT_EQ(f->StatusText(2), GBText("单身笔数"));
    // F12 saves; the empty code list means the save raised no message.
    SendKey(*f, VK_F12);
    EXPECT_TRUE(TakeCodes().empty());
    // With the option to keep adding, the next new document starts at once.
    EXPECT_EQ(f->GetFormMode(), f->KeepOnAdd ? fmAdd : fmBrowse);
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20990101001'"), "typed only");
    EXPECT_EQ(Lines("20990101001", "TL004"), "EQ-001,EQ-004,EQ-001");
    EXPECT_EQ(Lines("20990101001", "TL008"), "12.5,3,40");
    // Lines are numbered on save as four-digit sequence values from 0001.
    EXPECT_EQ(Lines("20990101001", "TL003"), "0001,0002,0003");
    // DoCancel leaves any new document that KeepOnAdd started, so Close does not meet unsaved
    // input.
    f->DoCancel(false);
    f->Close();
    QApplication::processEvents();

    // Opening with a condition limits the header set to the saved number, proving the data came
    // from the database and not the old form.
    TfrmTestDocument* again = OpenDocumentForm("EQTTK.TK002='20990101001'");
    ASSERT_EQ(Head(again).RecordCount(), 1);
    EXPECT_EQ(again->edTK009->Text(), "typed only");
    EXPECT_EQ(Body(again).RecordCount(), 3);
    Body(again).Last();
    EXPECT_EQ(Body(again).FieldByName("TL013").AsString(), "line 3");
    // Panel 3 reads position/total, so after Last it shows 3/3.
    EXPECT_EQ(again->StatusText(3), "3/3");
}

TEST_P(DoubleCFTest, EditThenCancelRestoresHeaderAndLines) {
    TfrmTestDocument* f = OpenDocumentForm();
    ToOpenDocument(f);
    const std::string number = HeadText(f, "TK002");
    const std::string remark = HeadText(f, "TK009");
    const int lines = Body(f).RecordCount();
    ASSERT_GT(lines, 0);
    const std::string firstLine = Body(f).FieldByName("TL013").AsString();
    // F7 enters Edit on the open document located above; approved documents would not allow it.
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    // Keys cannot change while editing.
    EXPECT_FALSE(f->edTK001->Enabled());
    EXPECT_FALSE(f->edTK002->Enabled());
    // Focus goes to the first editable header control, since both key fields are disabled.
    ASSERT_TRUE(f->edTK003->Focused());
    SendKey(*f, VK_RETURN);
    ASSERT_TRUE(f->edTK009->Focused());
    Type(f, "changed", 0);
    // Ctrl+Down moves from the header into the lines grid.
    SendKey(*f, VK_DOWN, {ssCtrl});
    ASSERT_TRUE(f->gdBody1->Focused());
    Body(f).First();
    f->gdBody1->SetSelectedField(&Body(f).FieldByName("TL013"));
    Type(f, "changed line");
    // Insert leaves an unposted new line, so the cancel below must discard both a posted line edit
    // and a pending insert.
    SendKey(*f, VK_INSERT);
    EXPECT_EQ(Body(f).State(), dsInsert);

    f->edTK009->SetFocus();
    QApplication::processEvents();
    // The answer is queued before Escape because Escape raises the confirmation shown as C 000002.
    dialogs.Answer(mrOk);
    SendKey(*f, VK_ESCAPE);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000002"});
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_EQ(HeadText(f, "TK009"), remark);
    EXPECT_EQ(f->edTK009->Text(), remark);
    EXPECT_EQ(Body(f).RecordCount(), lines);
    Body(f).First();
    EXPECT_EQ(Body(f).FieldByName("TL013").AsString(), firstLine);
    // The database is checked too, so the cancel is shown to have written nothing.
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}), remark);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = ?", {number}), std::to_string(lines));
}

TEST_P(DoubleCFTest, ASaveRefusedByAConcurrentChangeKeepsTheTypedValues) {
    TfrmTestDocument* mine = OpenDocumentForm();
    ToOpenDocument(mine);
    const std::string number = HeadText(mine, "TK002");
    SendKey(*mine, VK_F7);
    mine->edTK009->SetFocus();
    Type(mine, "mine", 0);

    // A second form on the same document, opened after mine entered Edit, saves first and changes
    // TK009 underneath it.
    TfrmTestDocument* theirs = OpenDocumentForm("EQTTK.TK002='" + number + "'");
    SendKey(*theirs, VK_F7);
    theirs->edTK009->SetFocus();
    Type(theirs, "theirs", 0);
    SendKey(*theirs, VK_F12);
    ASSERT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}), "theirs");
    // Drains the messages from their save so only those of mine's save are checked below.
    TakeCodes();

    mine->Widget()->activateWindow();
    QApplication::processEvents();
    const std::size_t shownBefore = dialogs.Shown().size();
    // Four answers are queued so every dialog the refused save raises is answered; the test only
    // requires that at least one appears and that E 000008 is among the codes.
    for (int i = 0; i < 4; ++i) dialogs.Answer(mrOk);
    EXPECT_FALSE(mine->DoSave());
    EXPECT_GT(dialogs.Shown().size(), shownBefore);
    const std::vector<std::string> shown = TakeCodes();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "E 000008"), shown.end()) << ::testing::PrintToString(shown);
    // Nothing typed is lost: the form stays in Edit with the value on screen.
    EXPECT_EQ(mine->GetFormMode(), fmEdit);
    EXPECT_EQ(Head(mine).State(), dsEdit);
    EXPECT_EQ(HeadText(mine, "TK009"), "mine");
    EXPECT_EQ(mine->edTK009->Text(), "mine");
    EXPECT_TRUE(mine->LastSaveFailed);
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}), "theirs");
    // Drops any unused queued answers so they are not taken by a later test.
    dialogs.Clear();
}

TEST_P(DoubleCFTest, BodyLinesAreInsertedAndDeletedByKeysWithTheCountsShown) {
    TfrmTestDocument* f = OpenDocumentForm();
    ToOpenDocument(f);
    const std::string number = HeadText(f, "TK002");
    const int lines = Body(f).RecordCount();
    SendKey(*f, VK_F7);
    SendKey(*f, VK_DOWN, {ssCtrl});
    ASSERT_TRUE(f->gdBody1->Focused());
    // On entering the grid the position panel shows 1/n, with n the document's line count.
    EXPECT_EQ(f->StatusText(3), "1/" + std::to_string(lines));
    // Down on the last line appends one; a line with nothing typed is dropped by Ctrl+Delete
    // after the question (Cancel keeps it).
    Body(f).Last();
    // Down on the last line appends a line in insert state.
    SendKey(*f, VK_DOWN);
    ASSERT_EQ(Body(f).State(), dsInsert);
    Type(f, "EQ-004");
    Type(f, "7", 0);
    // Up posts the new line and moves back to the old last line, so the count is lines+1 and the
    // position is lines/lines+1.
    SendKey(*f, VK_UP);
    EXPECT_EQ(Body(f).RecordCount(), lines + 1);
    EXPECT_EQ(f->StatusText(3), std::to_string(lines) + "/" + std::to_string(lines + 1));
    // Cancel on the Ctrl+Delete question (C 000005) keeps the line; the count is unchanged.
    dialogs.Answer(mrCancel);
    SendKey(*f, VK_DELETE, {ssCtrl});
    EXPECT_EQ(Body(f).RecordCount(), lines + 1);
    dialogs.Answer(mrOk);
    // OK deletes the current line, which is the old last line Up returned to, so the count falls
    // back to lines.
    SendKey(*f, VK_DELETE, {ssCtrl});
    EXPECT_EQ(Body(f).RecordCount(), lines);
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"C 000005", "C 000005"}));
    SendKey(*f, VK_F12);
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    // The line Up went back to is gone, the appended one stays.
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = ?", {number}), std::to_string(lines));
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = ? AND TL004 = 'EQ-004' AND TL008 = 7", {number}), "1");
    // Browse: Ctrl+Delete does nothing.
    f->gdBody1->SetFocus();
    SendKey(*f, VK_DELETE, {ssCtrl});
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(Body(f).RecordCount(), lines);
}

TEST_P(DoubleCFTest, PrintingHandsTheCurrentKeysToTheHostsWorkRunner) {
    TfrmTestDocument* f = OpenDocumentForm();
    // Locates the current number, then Last moves to the final document, whose keys are captured
    // for the print request.
    ASSERT_TRUE(Head(f).Locate("TK002", Variant(HeadText(f, "TK002"))));
    Head(f).Last();
    const std::string type = HeadText(f, "TK001"), number = HeadText(f, "TK002");
    // An empty ReportProgram would leave the print commands disabled, so EQTR11 is set, then
    // command state is recomputed.
    if (f->ReportProgram.empty()) f->ReportProgram = "EQTR11";
    f->UpdateCommandState();
    EXPECT_TRUE(f->btnPrint->Enabled());
    EXPECT_TRUE(f->miPreview->Enabled());

    Variant parameters, keys;
    ASSERT_TRUE(f->BuildPrintRequest(parameters, keys));
    // The parameters end with the report program and the window handle; keys pair a false flag
    // with the document's TK001 and TK002.
    EXPECT_TRUE(parameters == VarArrayOf({"admin", "DEMO", f->ReportProgram, static_cast<long long>(f->Handle())}));
    EXPECT_TRUE(keys == VarArrayOf({false, VarArrayOf({type, number})}));

    RecordingHost host;
    // ExecWork is stubbed to return 0, so no work runs and the host only records the calls.
    host.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    f->Brokers->HostObject = host.Host();
    f->miPreview->Click();
    f->miPrint->Click();
    const auto calls = host.Calls("ExecWork");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].args[0] == parameters);
    // Preview and print send the same parameters; in the third argument the keys flag is true for
    // preview and false for print.
    EXPECT_TRUE(calls[0].args[2] == VarArrayOf({6, 0, VarArrayOf({true, VarArrayOf({type, number})})}));
    EXPECT_TRUE(calls[1].args[2] == VarArrayOf({6, 0, VarArrayOf({false, VarArrayOf({type, number})})}));
    // Nothing to print while typing.
    SendKey(*f, VK_F7);
    EXPECT_FALSE(f->btnPrint->Enabled());
    EXPECT_FALSE(f->miPrint->Enabled());
    f->DoCancel(false);
}

TEST_P(DoubleCFTest, TheHostsStartActionAndPassConditionApplyAtOpening) {
    // The first open document by number, so the Edit case can enter Edit.
    const std::string number = One("SELECT TK002 FROM EQTTK WHERE TK004 = 'N' ORDER BY TK002 LIMIT 1");
    const std::string condition = "EQTTK.TK002='" + number + "'";
    struct Case {
        int action;
        std::string condition;
        TFormMode mode;
        int records;  // -1: the new document only
    };
    // Action 0 browses one record, action 3 opens it in Edit, and action 1 with no condition
    // starts a new document.
    for (const Case& c : std::vector<Case>{{0, condition, fmBrowse, 1}, {3, condition, fmEdit, 1}, {1, "", fmAdd, -1}}) {
        TfrmTestDocument* f = OpenDocumentForm(c.condition, c.action);
        EXPECT_EQ(f->GetFormMode(), c.mode) << c.action;
        if (c.records > 0) {
            EXPECT_EQ(Head(f).RecordCount(), c.records) << c.action;
            EXPECT_EQ(HeadText(f, "TK002"), number) << c.action;
        } else {
            EXPECT_EQ(Head(f).State(), dsInsert) << c.action;
        }
        // The pass condition is cleared once the form has applied it, in every case.
        EXPECT_TRUE(f->PassCondition.empty());
        f->DoCancel(false);
        f->Close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(DoubleCFTest, PagesMoveByCtrlTabAndTheBrowseListTakesTheWindow) {
    TfrmTestDocument* f = OpenDocumentForm();
    ASSERT_EQ(f->pgHead->ActivePage(), f->tbsHead1);
    EXPECT_TRUE(f->pgBody->Visible());
    // Ctrl+Tab from the first header page goes to the browse list; a second one returns to the
    // first page.
    SendKey(*f, VK_TAB, {ssCtrl});
    ASSERT_EQ(f->pgHead->ActivePage(), f->tbsBrowse);
    // The list fills the window and counts documents.
    EXPECT_FALSE(f->pgBody->Visible());
    EXPECT_EQ(f->StatusText(2), GBText("单头笔数"));
    SendKey(*f, VK_TAB, {ssCtrl});
    EXPECT_EQ(f->pgHead->ActivePage(), f->tbsHead1);
    EXPECT_TRUE(f->pgBody->Visible());
    EXPECT_EQ(f->StatusText(2), GBText("单身笔数"));
    // While typing, Ctrl+Tab never reaches the list.
    ToOpenDocument(f);
    SendKey(*f, VK_F7);
    SendKey(*f, VK_TAB, {ssCtrl});
    EXPECT_EQ(f->pgHead->ActivePage(), f->tbsHead1);
    f->DoCancel(false);
}

TEST_P(DoubleCFTest, DeletingADocumentRemovesItsAttachmentRecords) {
    // The demo's document with an attachment, its approval cancelled so that it may go.
    Db()->Exec("UPDATE EQTTK SET TK004 = 'N' WHERE TK002 = '20240110001'", {});
    TfrmTestDocument* f = OpenDocumentForm();
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240110001")));
    // The attachment key joins TK001 and TK002 with "||".
    EXPECT_EQ(f->AttachmentKey(), "R501||20240110001");
    EXPECT_TRUE(f->HasAttachment());
    EXPECT_TRUE(f->btnAttach->Enabled());
    // A different document has no attachment, so HasAttachment follows the current record.
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240112001")));
    EXPECT_FALSE(f->HasAttachment());

    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240110001")));
    dialogs.Answer(mrOk);
    // F8 deletes after the confirmation C 000001 answered OK; the header row and its ATTACH rows
    // both go.
    SendKey(*f, VK_F8);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000001"});
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK WHERE TK002 = '20240110001'"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues = 'R501||20240110001'"), "0");
    // The form's in-memory attachment key set drops the key as well.
    EXPECT_EQ(f->AttachmentKeys().count("R501||20240110001"), 0u);
}

TEST_P(DoubleCFTest, ArithmeticKeysInANumericCellOpenTheCalculator) {
    TfrmTestDocument* f = OpenDocumentForm();
    ToOpenDocument(f);
    RecordingHost host;
    // The stub returns "75" for "60" and "1" for anything else, so the two calls can be told apart
    // by the value left in the field.
    host.lookup->On("GetCalcValue", [](TAutoObject::Args& a) { return Variant(a[0].AsString() == "60" ? "75" : "1"); });
    const Variant lookupService = f->Brokers->LookupService;
    f->Brokers->LookupService = Variant(DispatchPtr(host.lookup));
    SendKey(*f, VK_F7);
    SendKey(*f, VK_DOWN, {ssCtrl});
    ASSERT_TRUE(f->gdBody1->Focused());
    Body(f).First();
    Body(f).Edit();
    // TL008 starts at 60, which the first call must receive.
    Body(f).FieldByName("TL008").SetAsFloat(60);
    struct Case {
        const char* field;
        char key;
        int calls;          // calculator calls so far
        std::string value;  // of the field afterwards
    };
    // '+' in TL008 sends 60 and gets 75; '*' then sends 75 and gets 1; '+' in the text field TL004
    // makes no call and is typed as a character.
    for (const Case& c : std::vector<Case>{{"TL008", '+', 1, "75"}, {"TL008", '*', 2, "1"}, {"TL004", '+', 2, "+"}}) {
        f->gdBody1->SetSelectedField(&Body(f).FieldByName(c.field));
        if (std::string(c.field) == "TL004") {
            if (Body(f).State() == dsBrowse) Body(f).Edit();
            Body(f).FieldByName("TL004").SetAsString("");
        }
        SendChars(*f, std::string(1, c.key));
        // If the key left the grid in editor mode, Tab posts the cell so the field holds the typed
        // value.
        if (f->gdBody1->EditorMode()) SendKey(*f, VK_TAB);
        EXPECT_EQ(static_cast<int>(host.Calls("GetCalcValue").size()), c.calls) << c.field << c.key;
        EXPECT_EQ(Body(f).FieldByName(c.field).AsString(), c.value) << c.field << c.key;
    }
    EXPECT_EQ(host.Calls("GetCalcValue").at(0).args[0].AsString(), "60");
    // Without the look-up window's calculator the user is told and nothing changes.
    f->Brokers->LookupService = lookupService;
    f->gdBody1->SetSelectedField(&Body(f).FieldByName("TL008"));
    dialogs.Answer(mrOk);
    SendChars(*f, "+");
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000032"});
    EXPECT_EQ(Body(f).FieldByName("TL008").AsString(), "1");
    f->DoCancel(false);
}

TEST_P(DoubleCFTest, ImportedDocumentsAreSavedAndTheWindowClosesAfterwards) {
    const std::string before = One("SELECT COUNT(*) FROM EQTTK");
    struct Case {
        std::string xml;
        int documents;  // added by the import
        std::vector<std::string> codes;
    };
    // Three lines reused for both documents; only the third sets TL013.
    const std::string lines = "<body><l TL004='EQ-001' TL008='1'/><l TL004='EQ-004' TL008='2'/>"
                              "<l TL004='EQ-001' TL008='3' TL013='third'/></body>";
    // headfields and bodyfields name the columns taken from each row's attributes; the second
    // document omits TK009.
    const std::string good = "<dataimport headfields='TK001|TK002|TK003|TK009' bodyfields='TL004|TL008|TL013'>"
                             "<doc><head><row TK001='R501' TK002='20990301001' TK003='20240301' TK009='one'/></head>" +
                             lines +
                             "</doc><doc><head><row TK001='R501' TK002='20990301002' TK003='20240301'/></head>" +
                             lines + "</doc></dataimport>";
    // A truncated document and an unknown head field each fail with E 000032 and add nothing; the
    // good import adds both documents.
    for (const Case& c : std::vector<Case>{
             {"<dataimport headfields='TK001' bodyfields='TL004'><doc>", 0, {"E 000032"}},
             {"<dataimport headfields='TK001|NOSUCH' bodyfields='TL004'><doc/></dataimport>", 0, {"E 000032"}},
             {good, 2, {}}}) {
        // One OK is queued per expected message so the form is not left waiting on a dialog.
        for (std::size_t i = 0; i < c.codes.size(); ++i) dialogs.Answer(mrOk);
        TfrmTestDocument* f = OpenDocumentForm(c.xml, 11);
        QApplication::processEvents();
        EXPECT_EQ(TakeCodes(), c.codes) << c.xml;
        // With action 11 the form closes itself after the import, whether it succeeded or failed.
        EXPECT_FALSE(AliveDoc(f)) << c.xml;
        EXPECT_EQ(std::stoi(One("SELECT COUNT(*) FROM EQTTK")), std::stoi(before) + c.documents) << c.xml;
    }
    EXPECT_EQ(Lines("20990301002", "TL008"), "1,2,3");
    EXPECT_EQ(One("SELECT TL013 FROM EQTTL WHERE TL002 = '20990301001' AND TL003 = '0003'"), "third");
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20990301001'"), "one");
}

TEST_P(DoubleCFTest, VoucherFormatsComeFromTheReportAndTheDefaultIsKeptPerUser) {
    TfrmTestDocument* f = OpenDocumentForm();
    f->ReportProgram = "NOPE";
    // An unknown report gives one disabled placeholder item.
    f->MenuItem1->Click();
    ASSERT_EQ(f->miVoucherFormats->Count(), 1);
    EXPECT_FALSE(f->miVoucherFormats->Items(0)->Enabled());
    EXPECT_EQ(f->miVoucherFormats->Items(0)->Caption(), GBText("<无格式>"));

    // The report name is given in lower case here and still yields two formats.
    f->ReportProgram = "eqtr11";
    f->BuildVoucherFormatMenu(f->miVoucherFormats, true);
    ASSERT_EQ(f->miVoucherFormats->Count(), 2);
    // Finds an item by caption; if none matches it records a failure and returns the first item so
    // the test can go on.
    const auto item = [f](const char* caption) {
        for (int i = 0; i < f->miVoucherFormats->Count(); ++i)
            if (f->miVoucherFormats->Items(i)->Caption() == GBText(caption)) return f->miVoucherFormats->Items(i);
        ADD_FAILURE() << caption;
        return f->miVoucherFormats->Items(0);
    };
    TMenuItem* simple = item("简易格式");
    EXPECT_FALSE(simple->Checked());
    dialogs.Answer(mrOk);
    // Clicking an unchecked format after W 100079 is answered makes it the default and checks it.
    simple->Click();
    EXPECT_TRUE(simple->Checked());
    // The default survives a new menu and belongs to the document's key.
    f->BuildVoucherFormatMenu(f->miVoucherFormats, true);
    EXPECT_TRUE(item("简易格式")->Checked());
    EXPECT_FALSE(item("标准格式")->Checked());
    dialogs.Answer(mrOk);
    // Clicking the checked default clears it, and a rebuilt menu keeps it cleared.
    item("简易格式")->Click();
    EXPECT_FALSE(item("简易格式")->Checked());
    f->BuildVoucherFormatMenu(f->miVoucherFormats, true);
    EXPECT_FALSE(item("简易格式")->Checked());
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"W 100079", "W 100079"}));
}

TEST_P(DoubleCFTest, ClosingWithUnsavedLinesAsksSaveDiscardOrStay) {
    struct Case {
        int answer;
        bool closed;
        bool saved;
    };
    for (const Case& c : std::vector<Case>{{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}}) {
        TfrmTestDocument* f = OpenDocumentForm();
        ToOpenDocument(f);
        const std::string number = HeadText(f, "TK002");
        const std::string lines = One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = ?", {number});
        SendKey(*f, VK_F7);
        SendKey(*f, VK_DOWN, {ssCtrl});
        Body(f).Last();
        SendKey(*f, VK_DOWN);
        Type(f, "EQ-004");
        Type(f, "5", 0);
        // The answer is queued for the close question D 000002: Cancel stays in Edit, No closes
        // without saving, Yes saves the added line and closes.
        dialogs.Answer(c.answer);
        f->Close();
        QApplication::processEvents();
        // Runs the deferred deletion so AliveDoc reflects whether the form was really destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"D 000002"}) << c.answer;
        EXPECT_EQ(AliveDoc(f), !c.closed) << c.answer;
        EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = ?", {number}),
                  std::to_string(std::stoi(lines) + (c.saved ? 1 : 0)))
            << c.answer;
        if (AliveDoc(f)) {
            EXPECT_EQ(f->GetFormMode(), fmEdit);
            f->DoCancel(false);
        }
    }
}

TEST_P(DoubleCFTest, RefreshAfterSavingShowsTheSavedDocumentThenThoseFromItOn) {
    // The always-true condition opens every document.
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    // KeepOnAdd is off so the save returns to Browse before refreshing.
    f->KeepOnAdd = false;
    // A new document numbered before the last demo document of its type.
    const std::string last = One("SELECT MAX(TK002) FROM EQTTK WHERE TK001 = 'R501'");
    const std::string number = "20240101999";
    // The number must sort before the last R501 document, so the second refresh has later
    // documents to show.
    ASSERT_LT(number, last);
    SendKey(*f, VK_F5);
    Type(f, "R501");
    Type(f, number);
    Type(f, "20240101");
    Type(f, "refresh");
    Type(f, "EQ-001");
    Type(f, "1", 0);
    SendKey(*f, VK_F12);
    ASSERT_EQ(f->GetFormMode(), fmBrowse) << ::testing::PrintToString(TakeCodes());
    // The first refresh shows only the saved document.
    f->btnReFresh->Click();
    ASSERT_EQ(Head(f).RecordCount(), 1);
    EXPECT_EQ(HeadText(f, "TK002"), number);
    f->btnReFresh->Click();
    // The second refresh shows R501 documents from the saved number on; the count must match this
    // query and exceed 1, and the cursor stays on the saved one.
    const int after = std::stoi(One("SELECT COUNT(*) FROM EQTTK WHERE TK001 = 'R501' AND TK002 >= ?", {number}));
    EXPECT_GT(after, 1);
    EXPECT_EQ(Head(f).RecordCount(), after);
    EXPECT_EQ(HeadText(f, "TK002"), number);
}

TEST_P(DoubleCFTest, TheSingleTableWindowSavesOnEnterAtItsLastControl) {
    struct Case {
        bool keepOnAdd;
        TFormMode after;
    };
    int added = 0;
    for (const Case& c : std::vector<Case>{{true, fmAdd}, {false, fmBrowse}}) {
        auto* f = OpenDocumentForm<TfrmTestSingle>();
        f->KeepOnAdd = c.keepOnAdd;
        SendKey(*f, VK_F5);
        ASSERT_TRUE(f->edTK001->Focused());
        // The counter gives 20990201001 and then 20990201002, so the two cases save different
        // documents.
        const std::string number = "2099020100" + std::to_string(++added);
        for (const std::string& text : {std::string("R501"), number, std::string("20240201")}) {
            SendChars(*f, text);
            SendKey(*f, VK_RETURN);
        }
        ASSERT_TRUE(f->edTK009->Focused());
        // The single-table form's last control is TK009, where Enter saves instead of moving
        // focus.
        EXPECT_EQ(f->FinalControl, f->edTK009);
        SendChars(*f, "saved by Enter");
        SendKey(*f, VK_RETURN);
        EXPECT_EQ(f->GetFormMode(), c.after) << c.keepOnAdd;
        EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}), "saved by Enter") << c.keepOnAdd;
        if (c.after == fmAdd) {
            // The next document starts empty and at the first control.
            EXPECT_EQ(f->Module()->cdsMain->State(), dsInsert);
            EXPECT_TRUE(f->Module()->cdsMain->FieldByName("TK002").AsString().empty());
            f->DoCancel(false);
        }
        f->Close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(TakeCodes().empty());
}

// Each HubBackends backend gets its own instance of the suite, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DoubleCFTest, HubBackends(), BackendName);

class DocumentScreenshotTest : public DocumentFormTest {};

TEST_P(DocumentScreenshotTest, DrawsTheMasterDetailWindowInEachCodePage) {
    struct Case {
        int system;
        std::string ui, file, okCaption, bodyCount;
    };
    // Each case pairs a system code page with a UI page; UI 437 uses the English strings from the
    // language files copied below.
    for (const Case& c : std::vector<Case>{{936, "936", "document-936", "确定", "单身笔数"},
                                           {950, "950", "document-950", "確定", "單身筆數"},
                                           {936, "437", "document-437", "&OK", "Lines"}}) {
        UseCodePages(c.system, c.ui);
        const std::filesystem::path eng = this->dir_ / "client" / "MultiLanguage" / "ENG";
        std::filesystem::create_directories(eng);
        // The ENG language files are copied into the test's client directory, overwritten on each
        // pass.
        for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng", "TfrmSingle.Lng", "TfrmDouble.Lng", "TdmDouble.Lng"})
            std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name,
                                       eng / name, std::filesystem::copy_options::overwrite_existing);
        TfrmTestDocument* f = OpenDocumentForm();
        // A fixed size keeps the pictures comparable across code pages.
        f->SetBounds(0, 0, 800, 520);
        ASSERT_TRUE(f->Module()->cdsMain->Locate("TK004", Variant("N")));
        SendKey(*f, VK_F7);
        QApplication::processEvents();
        // Captions are converted with 950 for the BIG5 case and 936 otherwise; the English
        // captions are ASCII, so 936 gives the same text.
        const int page = c.ui == "950" ? 950 : 936;
        EXPECT_EQ(ToUtf8(f->miOK->Caption(), page), c.okCaption) << c.ui;
        EXPECT_EQ(ToUtf8(f->StatusText(2), page), c.bodyCount) << c.ui;

        // Grabs the whole top-level window, not only the form widget.
        const QPixmap picture = f->Widget()->window()->grab();
        const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
        QDir().mkpath(dir);
        ASSERT_TRUE(picture.save(dir + "/" + QString::fromStdString(c.file) + ".png")) << c.file;
        f->DoCancel(false);
        f->Close();
        QApplication::processEvents();
        // Destroys the form before the next code page is set up.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The screenshots are drawn on sqlite only.
INSTANTIATE_TEST_SUITE_P(Backends, DocumentScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace tv::test
