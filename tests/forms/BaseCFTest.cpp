// The browse window over the demo documents, driven through its menus, tool bar, keys and edits.

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "session/MT_Doc.h"
#include "tests/forms/FormsFixture_p.h"

namespace tv::test {
namespace {

// Converts a UTF-8 literal into code page 936 bytes, the encoding in which the window's status
// texts are compared here.
std::string GBText(const char* utf8) { return FromUtf8(utf8, 936); }

class BaseCFTest : public BrowseFormTest {
protected:
    // Moves to a document that is not approved (approved ones change only by cancelling).
    static void ToOpenDocument(TfrmTestBrowse* f) {
        ASSERT_TRUE(Main(f).Locate("TK004", Variant("N")));
    }
    // Counts straight from the database, independent of what the window's list holds.
    int DocumentCount() { return std::stoi(One("SELECT COUNT(*) FROM EQTTK")); }
    static TClientDataSet& Main(TfrmTestBrowse* f) { return *f->Module()->cdsMain; }
    // processEvents lets focus-change handlers run before the next key arrives.
    static void Focus(TWinControl* c) {
        c->SetFocus();
        QApplication::processEvents();
    }
};

// Status panel 0 holds the mode, 3 the counter "current/total", 4 the server address and a number;
// the window opens on record 1.
TEST_P(BaseCFTest, OpensInBrowseWithTheDocumentsCountedAndTheServerShown) {
    TfrmTestBrowse* f = OpenForm();
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    const int total = f->Module()->TotalRecords;
    ASSERT_GT(total, 1);
    EXPECT_EQ(f->StatusText(0), GBText("浏览"));
    EXPECT_EQ(f->StatusText(3), "1/" + std::to_string(total));
    EXPECT_EQ(f->StatusText(4), "127.0.0.1 - 211");
    // The caption is the program's name and the company's title.
    EXPECT_NE(f->Caption().find("["), std::string::npos);
    for (TControl* c : std::initializer_list<TControl*>{f->btnAdd, f->btnQuery, f->btnEdit, f->btnDelete, f->btnFirst,
                                                       f->btnNext})
        EXPECT_TRUE(c->Enabled()) << c->Name();
    EXPECT_TRUE(f->miExit->Enabled());
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(BaseCFTest, RecordKeysMoveAndTheCounterFollows) {
    TfrmTestBrowse* f = OpenForm();
    const std::string total = std::to_string(f->Module()->TotalRecords);
    struct Step {
        Word key;
        TShiftState shift;
        std::string counter;
    };
    // With two documents, Page Down at the last record stays at "2/2"; Ctrl+End and Ctrl+E jump to
    // the last record, Ctrl+Home and Ctrl+H to the first.
    ASSERT_EQ(total, "2");
    for (const Step& s : std::vector<Step>{{VK_NEXT, {}, "2/"},
                                           {VK_NEXT, {}, "2/"},
                                           {VK_PRIOR, {}, "1/"},
                                           {VK_END, {ssCtrl}, total + "/"},
                                           {VK_HOME, {ssCtrl}, "1/"},
                                           {'E', {ssCtrl}, total + "/"},
                                           {'H', {ssCtrl}, "1/"}}) {
        SendKey(*f, s.key, s.shift);
        EXPECT_EQ(f->StatusText(3), s.counter + total) << "key " << s.key;
    }
    // Prior at the first record stays there.
    SendKey(*f, VK_PRIOR);
    EXPECT_EQ(f->StatusText(3), "1/" + total);
}

// F5 enters Add; the buttons that edit, delete or walk records and the exit item are disabled
// until the save.
TEST_P(BaseCFTest, AddTakesTheLookupAndSavesTheDocument) {
    TfrmTestBrowse* f = OpenForm();
    const int before = DocumentCount();
    SendKey(*f, VK_F5);
    ASSERT_EQ(f->GetFormMode(), fmAdd);
    EXPECT_EQ(f->StatusText(0), GBText("新增"));
    // Adding empties the list; editing commands wait for the save.
    for (TControl* c : std::initializer_list<TControl*>{f->btnAdd, f->btnEdit, f->btnDelete, f->btnNext})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    EXPECT_FALSE(f->miExit->Enabled());

    // The typed text narrows the look-up to one type, which fills the field and the edit.
    Focus(f->edTK001);
    SendChars(*f->edTK001, "R503");
    SendKey(*f->edTK001, VK_F2);
    EXPECT_EQ(f->lookups, 1);
    EXPECT_EQ(Main(f).FieldByName("TK001").AsString(), "R503");
    EXPECT_EQ(f->edTK001->Text(), "R503");

    Main(f).FieldByName("TK002").SetAsString("20990101001");
    Focus(f->edTK009);
    SendChars(*f->edTK009, "new one");
    // Moving focus off edTK009 before saving posts its typed text to the field; DoSave's failure
    // message prints the codes taken so far.
    Focus(f->edTK003);
    ASSERT_TRUE(f->DoSave()) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_EQ(DocumentCount(), before + 1);
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20990101001'"), "new one");
}

TEST_P(BaseCFTest, ARefusedValueKeepsTheModeAndTheFocus) {
    TfrmTestBrowse* f = OpenForm();
    ToOpenDocument(f);
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    EXPECT_EQ(f->StatusText(0), GBText("更改"));
    Focus(f->edTK009);
    // "BAD" is refused when Tab leaves the edit, with code "E 000005"; focus, mode and the data
    // set's edit state all stay put.
    SendChars(*f->edTK009, "BAD");
    dialogs.Answer(mrOk);
    SendKey(*f->edTK009, VK_TAB);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000005"});
    EXPECT_TRUE(f->edTK009->Focused());
    EXPECT_EQ(f->GetFormMode(), fmEdit);
    EXPECT_EQ(Main(f).State(), dsEdit);
    // Esc drops the edit (the audit fields make it a change worth asking about) and the edit
    // shows the stored value again.
    dialogs.Answer(mrOk);
    SendKey(*f->edTK009, VK_ESCAPE);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000002"});
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_NE(f->edTK009->Text(), "BAD");
    EXPECT_EQ(Main(f).ChangeCount(), 0);
}

TEST_P(BaseCFTest, EscapeAsksBeforeDroppingTypedChangesOnlyWhenSomethingWasTyped) {
    TfrmTestBrowse* f = OpenForm();
    const std::string remark = Main(f).FieldByName("TK009").AsString();
    // Nothing typed: Esc leaves Add without a question.
    SendKey(*f, VK_F5);
    SendKey(*f, VK_ESCAPE);
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_TRUE(TakeCodes().empty());
    f->RunQuery(Main(f), "1=1", "TK001,TK002");

    // Typed, then kept by answering Cancel; then dropped by answering OK.
    ToOpenDocument(f);
    SendKey(*f, VK_F7);
    Focus(f->edTK009);
    SendChars(*f->edTK009, "x");
    Focus(f->edTK003);
    // Cancel to the "C 000002" question keeps the edit; OK to the same question drops it,
    // restoring the stored remark with no pending changes.
    dialogs.Answer(mrCancel);
    SendKey(*f, VK_ESCAPE);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000002"});
    EXPECT_EQ(f->GetFormMode(), fmEdit);
    dialogs.Answer(mrOk);
    SendKey(*f, VK_ESCAPE);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000002"});
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_EQ(Main(f).FieldByName("TK009").AsString(), remark);
    EXPECT_EQ(Main(f).ChangeCount(), 0);
}

TEST_P(BaseCFTest, DeleteAsksAndRemovesOnlyWhenConfirmed) {
    TfrmTestBrowse* f = OpenForm();
    ToOpenDocument(f);
    const int before = DocumentCount();
    const std::string number = Main(f).FieldByName("TK002").AsString();
    // The question "C 000001" is asked on both presses; only the OK answer removes the document.
    dialogs.Answer(mrCancel);
    SendKey(*f, VK_F8);
    EXPECT_EQ(DocumentCount(), before);
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F8);
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"C 000001", "C 000001"}));
    EXPECT_EQ(DocumentCount(), before - 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK WHERE TK002 = ?", {number}), "0");
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
}

TEST_P(BaseCFTest, ClosingWhileEditingAsksSaveDiscardOrStay) {
    struct Case {
        int answer;
        bool closed;
        std::string stored;
    };
    // Answer to the close question per case: Cancel keeps the window and the stored value, No
    // closes without saving, Yes saves "closing" and closes.
    for (const Case& c : std::vector<Case>{{mrCancel, false, ""}, {mrNo, true, ""}, {mrYes, true, "closing"}}) {
        TfrmTestBrowse* f = OpenForm();
        ToOpenDocument(f);
        const std::string number = Main(f).FieldByName("TK002").AsString();
        const std::string before = One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number});
        SendKey(*f, VK_F7);
        Focus(f->edTK009);
        SendChars(*f->edTK009, "closing");
        // Setting the field as well makes the record hold the change whatever the edit posts on
        // close.
        Main(f).FieldByName("TK009").SetAsString("closing");
        dialogs.Answer(c.answer);
        f->Close();
        QApplication::processEvents();
        // Flushing deferred deletions lets Alive tell whether the window was destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{"D 000002"});
        EXPECT_EQ(Alive(f), !c.closed) << c.answer;
        EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {number}),
                  c.stored.empty() ? before : c.stored)
            << c.answer;
        // A window kept open is left in Browse so its edit does not linger into the next case.
        if (Alive(f)) f->DoCancel(false);
    }
}

// Rights come from the user's power record, the host's capability word and the host's
// single-component switches; the commands follow all three.
TEST_P(BaseCFTest, CommandsFollowRightsCapabilitiesAndExtraPower) {
    struct Case {
        std::string user;
        bool add, edit, del, query;
    };
    // Expected states per user: admin and manager get every command, clerk loses delete, viewer
    // keeps only query.
    for (const Case& c : std::vector<Case>{{"admin", true, true, true, true},
                                           {"clerk", true, true, false, true},
                                           {"viewer", false, false, false, true},
                                           {"manager", true, true, true, true}}) {
        TfrmTestBrowse* f = OpenForm(c.user);
        EXPECT_EQ(f->btnAdd->Enabled(), c.add) << c.user;
        EXPECT_EQ(f->miEdit->Enabled(), c.edit) << c.user;
        EXPECT_EQ(f->btnDelete->Enabled(), c.del) << c.user;
        EXPECT_EQ(f->btnQuery->Enabled(), c.query) << c.user;
    }
    // The clerk's power record switches the print button off by name.
    EXPECT_FALSE(OpenForm("clerk")->btnPrint->Enabled());

    TfrmTestBrowse* f = OpenForm();
    // Each "name=N" disables the control of that name alone: btnEdit goes off while miEdit stays
    // on, and the unknown name is ignored.
    f->ExtraPower = "btnEdit=N;miDelete=N;noSuchThing=Y";
    f->UpdateCommandState();
    EXPECT_FALSE(f->btnEdit->Enabled());
    EXPECT_TRUE(f->miEdit->Enabled());
    EXPECT_FALSE(f->miDelete->Enabled());
    f->ExtraPower.clear();

    // The host takes editing away: the key does nothing.
    f->Rights &= ~frEdit;
    f->UpdateCommandState();
    EXPECT_FALSE(f->btnEdit->Enabled());
    EXPECT_FALSE(f->miEdit->Enabled());
    SendKey(*f, VK_F7);
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
}

// With member 31 the record's creator and group choose which five rights apply.
TEST_P(BaseCFTest, RecordRightsFollowTheRecordsCreatorAndGroup) {
    TfrmTestBrowse* f = OpenForm();
    ASSERT_EQ(Main(f).FieldByName("CREATOR").AsString(), "admin");
    const std::string group = Main(f).FieldByName("USR_GROUP").AsString();
    ASSERT_FALSE(group.empty());
    struct Case {
        std::string user, groups;
        std::vector<int> rights;
        bool edit, del;
    };
    // Each case sets UserRights to exactly the listed bits, the session user and the group list,
    // then expects edit and delete as given; the record's creator is admin and its group is read
    // from USR_GROUP.
    for (const Case& c : std::vector<Case>{{"admin", "", {31, 38}, true, false},
                                           {"other", "'" + group + "'", {31, 38, 39, 48}, false, true},
                                           {"other", "\"" + group + "\"", {31, 47}, true, false},
                                           {"other", "'XX'", {31, 38, 39, 47, 48, 54}, true, false},
                                           {"other", "'XX'", {38, 39}, true, true}}) {
        f->UserRights.reset();
        for (int r : c.rights) f->UserRights.set(r);
        f->Brokers->UserID = c.user;
        f->GroupList = c.groups;
        f->ApplyRecordRights(Main(f));
        EXPECT_EQ(f->btnEdit->Enabled(), c.edit) << c.user << " " << c.groups;
        EXPECT_EQ(f->btnDelete->Enabled(), c.del) << c.user << " " << c.groups;
    }
}

// Opened by the host for one edit, a cancelled edit closes the list and hands nothing back.
TEST_P(BaseCFTest, AHostsSingleEditEndsWithTheCancel) {
    TfrmTestBrowse* f = OpenForm();
    // With CloseAfterSave and a pending return value, cancelling the edit closes the main data set
    // and empties ReturnValue.
    f->CloseAfterSave = true;
    f->ReturnValue = Variant("pending");
    ToOpenDocument(f);
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    dialogs.Answer(mrOk);
    SendKey(*f, VK_ESCAPE);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000002"});
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    EXPECT_FALSE(Main(f).Active());
    EXPECT_TRUE(f->ReturnValue.IsEmpty());
    // With the list closed nothing can be edited, deleted or walked.
    EXPECT_FALSE(f->btnEdit->Enabled());
    EXPECT_FALSE(f->btnNext->Enabled());
}

TEST_P(BaseCFTest, AnEmptyResultLeavesOnlyAddAndQuery) {
    TfrmTestBrowse* f = OpenForm();
    // Condition "1=2" returns no rows: only Add and Query remain, the counter reads "0" and the
    // condition is remembered.
    f->RunQuery(Main(f), "1=2", "");
    EXPECT_TRUE(f->btnAdd->Enabled());
    EXPECT_TRUE(f->btnQuery->Enabled());
    for (TControl* c : std::initializer_list<TControl*>{f->btnEdit, f->btnDelete, f->btnPrint, f->btnFirst,
                                                       f->btnPrior, f->btnNext, f->btnLast})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    EXPECT_EQ(f->StatusText(3), "0");
    EXPECT_EQ(f->LastCondition(), "1=2");
}

TEST_P(BaseCFTest, FunctionKeysOnAReadOnlyEditDoNothing) {
    TfrmTestBrowse* f = OpenForm();
    SendKey(*f, VK_F7);
    // edCREATOR is read-only: F2 on it makes no look-up and leaves focus and mode as they were.
    Focus(f->edCREATOR);
    SendKey(*f->edCREATOR, VK_F2);
    EXPECT_EQ(f->lookups, 0);
    EXPECT_TRUE(f->edCREATOR->Focused());
    EXPECT_EQ(f->GetFormMode(), fmEdit);
}

TEST_P(BaseCFTest, CustomisationDocumentMovesControlsAndMakesFieldsRequired) {
    // The document for admin and RVMI32 moves edTK009 to Left 140 and makes it required; the
    // component with an unknown ID is ignored.
    Db()->Exec("UPDATE KLBMF SET MF004 = ? WHERE MF002 = 'admin' AND MF003 = 'RVMI32'",
               {std::string("<MT_User><Components><Component ID=\"edTK009\"><Left>140</Left><Required>-1</Required>"
                            "</Component><Component ID=\"noSuchControl\"><Left>1</Left></Component></Components>"
                            "</MT_User>")});
    TfrmTestBrowse* f = OpenForm();
    EXPECT_EQ(f->edTK009->Left(), 140);
    EXPECT_EQ(f->RequiredFields, "cdsMain:TK009");
    SendKey(*f, VK_F5);
    Main(f).FieldByName("TK001").SetAsString("R501");
    Focus(f->edTK003);
    dialogs.Answer(mrOk);
    // With TK009 empty the required check fails with "E 000003" and puts focus on its edit.
    EXPECT_FALSE(f->CheckRequired(Main(f)));
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000003"});
    EXPECT_TRUE(f->edTK009->Focused());

    // A document that does not parse leaves the resource's layout.
    Db()->Exec("UPDATE KLBMF SET MF004 = '<MT_User><Components>' WHERE MF002 = 'admin' AND MF003 = 'RVMI32'");
    TfrmTestBrowse* g = OpenForm();
    EXPECT_EQ(g->edTK009->Left(), 100);
    EXPECT_TRUE(g->RequiredFields.empty());
}

TEST_P(BaseCFTest, GridViewsSavedByTheMenuComeBackInTheNextWindow) {
    TfrmTestBrowse* f = OpenForm();
    // The changed width and order are written by the NG menu item to the user's RVMI32C.ugs, which
    // the next window reads back.
    Main(f).FieldByName("TK009").SetDisplayWidth(33);
    Main(f).FieldByName("TK003").SetIndex(0);
    f->NG->Click();
    const std::filesystem::path file = this->dir_ / "client" / "c_Data" / "admin" / "RVMI32C.ugs";
    ASSERT_TRUE(std::filesystem::exists(file));

    TfrmTestBrowse* g = OpenForm();
    EXPECT_EQ(Main(g).FieldByName("TK009").DisplayWidth(), 33);
    EXPECT_EQ(Main(g).FieldByName("TK003").Index(), 0);
}

TEST_P(BaseCFTest, ToolBarAndAuditColumnsFollowTheirTicks) {
    TfrmTestBrowse* f = OpenForm();
    EXPECT_TRUE(f->ToolBar1->Visible());
    // Ctrl+S unticks the tool bar item and hides the bar; the audit column CREATOR starts hidden
    // and Ctrl+M ticks the manager item and shows it.
    SendKey(*f, 'S', {ssCtrl});
    EXPECT_FALSE(f->miToolBar->Checked());
    EXPECT_FALSE(f->ToolBar1->Visible());
    EXPECT_FALSE(Main(f).FieldByName("CREATOR").Visible());
    SendKey(*f, 'M', {ssCtrl});
    EXPECT_TRUE(f->miManager->Checked());
    EXPECT_TRUE(Main(f).FieldByName("CREATOR").Visible());
}

TEST_P(BaseCFTest, UserOptionsComeFromTheServerWithDefaults) {
    TfrmTestBrowse* f = OpenForm();
    EXPECT_TRUE(f->FocusPageOne);
    EXPECT_TRUE(f->KeepOnAdd);
    // A key missing from the server's options yields the default passed, here false.
    EXPECT_TRUE(f->GetUserOption("InputSettings003", "IsColorManage", false));
    EXPECT_FALSE(f->GetUserOption("InputSettings003", "NoSuchKey", false));
}

TEST_P(BaseCFTest, EnglishPackagesReplaceTheMenuAndStatusTexts) {
    const std::filesystem::path client = this->dir_ / "client";
    // UI code page 437 selects the ENG packages, so their texts replace menus, hints and status
    // panels, including the mode text after F7.
    UseCodePages(936, "437");
    std::filesystem::create_directories(client / "MultiLanguage" / "ENG");
    for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng"})
        std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name,
                                   client / "MultiLanguage" / "ENG" / name);
    TfrmTestBrowse* f = OpenForm();
    EXPECT_EQ(f->miAdd->Caption(), "&Add");
    EXPECT_EQ(f->miExit->Caption(), "E&xit");
    EXPECT_EQ(f->btnLast->Hint(), "Last");
    EXPECT_EQ(f->StatusText(0), "Browse");
    EXPECT_EQ(f->StatusText(2), "Records");
    SendKey(*f, VK_F7);
    EXPECT_EQ(f->StatusText(0), "Edit");
}

TEST_P(BaseCFTest, MissingLanguagePackagesLeaveTheResourceTexts) {
    const std::filesystem::path client = this->dir_ / "client";
    // With the ENG folder empty the menu keeps its code page 936 resource caption, while the mode
    // panel still reads "Browse".
    UseCodePages(936, "437");
    std::filesystem::create_directories(client / "MultiLanguage" / "ENG");
    TfrmTestBrowse* f = OpenForm();
    EXPECT_EQ(f->miAdd->Caption(), GBText("新增(&A)"));
    EXPECT_EQ(f->StatusText(0), "Browse");
}

// The item's document comes from the installation's store through the check-out client and the
// form's own server connection; a name that leads outside the company's store is refused.
TEST_P(BaseCFTest, ItemDocumentsAreCheckedOutFromTheStoreOnly) {
    namespace fs = std::filesystem;
    // A-100.pdf lies inside the company's store; outside.txt lies above DEMO, reached through
    // "../" by A-200 and through the symlink link.pdf by B-300.
    const fs::path store = this->dir_ / "docvault";
    fs::create_directories(store / "DEMO" / "docs");
    std::ofstream(store / "DEMO" / "docs" / "A-100.pdf", std::ios::binary) << "%PDF-1.4 bearing";
    std::ofstream(store / "outside.txt") << "not for clients";
    fs::create_symlink(store / "outside.txt", store / "DEMO" / "docs" / "link.pdf");
    // XDG_CACHE_HOME moves the checked-out copies under dir_/cache/tarvo/documents/admin.
    setenv("XDG_CACHE_HOME", (this->dir_ / "cache").c_str(), 1);
    Db()->Exec("UPDATE INVMB SET MB005 = '../outside.txt', MB006 = 'A1' WHERE MB001 = 'A-200'");
    Db()->Exec("UPDATE INVMB SET MB005 = 'docs/link.pdf', MB006 = 'A1' WHERE MB001 = 'B-300'");

    TfrmTestBrowse* f = OpenForm();
    std::vector<std::string> opened;
    // ShellOpen records the path instead of opening it; ItemFieldSpec makes TK009 the item field
    // F10 reads.
    f->ShellOpen = [&opened](const std::string& path) { opened.push_back(path); };
    f->ItemFieldSpec = "cdsMain:TK009";
    ToOpenDocument(f);
    SendKey(*f, VK_F7);
    struct Case {
        std::string item;
        bool opens;
    };
    // Only A-100 opens, with its bytes copied unchanged; the "../" path, the symlink and the
    // unknown item open nothing.
    for (const Case& c : std::vector<Case>{{"A-100", true}, {"A-200", false}, {"B-300", false}, {"NONE", false}}) {
        opened.clear();
        Main(f).FieldByName("TK009").SetAsString(c.item);
        SendKey(*f, VK_F10);
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.item;
        if (!c.opens) continue;
        EXPECT_EQ(opened[0], (this->dir_ / "cache" / "tarvo" / "documents" / "admin" / "A-100.pdf").string());
        std::ifstream in(opened[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 bearing");
    }
    // Neither refused file left a copy in the cache.
    EXPECT_FALSE(fs::exists(this->dir_ / "cache" / "tarvo" / "documents" / "admin" / "outside.txt"));
    EXPECT_FALSE(fs::exists(this->dir_ / "cache" / "tarvo" / "documents" / "admin" / "link.pdf"));
    unsetenv("XDG_CACHE_HOME");
}

INSTANTIATE_TEST_SUITE_P(Backends, BaseCFTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
