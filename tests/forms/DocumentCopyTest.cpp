// Copying a document through the copy wizard as a user does (Ctrl+Shift+Y, step one's keys,
// "next", the new keys typed, "next", F12), the refusals that write nothing, and the
// user-defined fields computed from their source fields when those change and when a document
// is copied; the wizard and the coloured window drawn in GB, BIG5 and English
// (build/screenshots/forms/copy-<code page>.png, colours-<code page>.png).

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <filesystem>

#include "controls/FDBGrid.h"
#include "controls/F2Button.h"
#include "dialogs/KlCopy.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SendInput.h"
#include "res/TestUdfDocument.h"
#include "tests/forms/DocumentFormFixture_p.h"
#include "tests/session/HostRecorder_p.h"

namespace tv {

// The document window with the user-defined fields' edits on their page.
class TfrmTestUdfDocument : public TfrmTestDocument {
public:
    // Takes only the owner and passes it to TfrmTestDocument; everything specific to this window
    // comes from the class description built below.
    explicit TfrmTestUdfDocument(TComponent* owner) : TfrmTestDocument(owner) {}
    // Builds the class description once, on the first call, through a function-local static. It
    // chains to TfrmTestDocument's description, is marked creatable and carries
    // res::TestUdfDocument, so OpenDocumentForm<TfrmTestUdfDocument> opens the window whose
    // edUDF01, edUDF51 and edUDF52 edits the last test finds by name.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmTestUdfDocument>("TfrmTestUdfDocument",
                                                                         &TfrmTestDocument::StaticClass())
                                           .Creatable()
                                           .Resource(res::TestUdfDocument)
                                           .Build();
        return info;
    }
    // Returns this class's own description rather than the base's, so code that asks an instance
    // for its type sees TfrmTestUdfDocument.
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// The document window noting where the lines stand once the header's post has been handled.
class TfrmTestPostedDocument : public TfrmTestDocument {
public:
    explicit TfrmTestPostedDocument(TComponent* owner) : TfrmTestDocument(owner) {}
    // Built like the description above but with no resource, so only the HeaderPosted override
    // sets this window apart from TfrmTestDocument.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmTestPostedDocument>("TfrmTestPostedDocument", &TfrmTestDocument::StaticClass())
                .Creatable()
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // The base handling runs first, so the recorded RecNo is where the lines' cursor stands after
    // the header's post has been fully handled, not before it.
    void HeaderPosted() override {
        TfrmTestDocument::HeaderPosted();
        linesAfterPost.push_back(Module()->cdsBody1->RecNo());
    }
    // One entry per header post, in order; a form is opened for each case, so the list starts
    // empty each time and front() is the first save's position.
    std::vector<int> linesAfterPost;
};

namespace test {
namespace {

// Turns a UTF-8 literal into code page 936 bytes, because the captions, labels, hints and dialog
// texts it is compared with are held in that code page.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

class DocumentCopyTest : public DocumentFormTest {
protected:
    // The header data set, where the document keys TK002 and the remark TK009 live.
    static TClientDataSet& Head(TfrmTestDocument* f) { return *f->Module()->cdsMain; }
    // Two more lines on the approved demo document, so it has three.
    void ThreeLines() {
        for (const char* line : {"0002", "0003"})
            Db()->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL008, TL009, TL010, TL011, TL012, TL014, "
                       "TL027, COMPANY, CREATOR, FLAG) SELECT TL001, TL002, ?, ?, TL005, ?, TL009, TL010, TL011, TL012, "
                       "TL014, TL027, COMPANY, CREATOR, FLAG FROM EQTTL WHERE TL002 = '20240110001' AND TL003 = '0001'",
                       {Variant(std::string(line)), Variant(std::string(line) == "0002" ? "EQ-002" : "EQ-003"),
                        Variant(std::string(line) == "0002" ? 7.5 : 9.0)});
        // The remark marks the source document, so a copy can be checked for carrying it and the
        // computed-field test can read it back as UDF01.
        Db()->Exec("UPDATE EQTTK SET TK009 = 'copied remark' WHERE TK002 = '20240110001'");
    }
    // Joins one column of a document's lines, ordered by line number, with commas: three lines
    // give "EQ-001,EQ-002,EQ-003", and a document without lines gives "".
    std::string Lines(const std::string& number, const char* column) {
        std::string out;
        for (const auto& row :
             Db()->Query("SELECT " + std::string(column) + " FROM EQTTL WHERE TL002 = ? ORDER BY TL003", {number}).rows)
            out += (out.empty() ? "" : ",") + VarToStr(row[0]);
        return out;
    }
    // Types text over a box's content.
    static void TypeInto(TWinControl& box, const std::string& text) {
        // Focus and a round of events come first so the keys sent next reach this box.
        box.SetFocus();
        QApplication::processEvents();
        // Selecting all makes the typed text replace the content; this happens only for TEdit
        // boxes.
        if (auto* edit = dynamic_cast<TEdit*>(&box)) edit->SelectAll();
        // With nothing to type, Delete removes the selected content, which leaves the box empty.
        if (text.empty()) SendKey(box, VK_DELETE);
        SendChars(box, text);
    }
    // The wizard's answer: step one as shown, then the new keys.
    void AnswerWizard(const std::string& type, const std::string& number, std::vector<std::string>* shownKeys = nullptr) {
        // The callback captures by value, so type and number still hold when the wizard opens
        // later. It reads step one's two source keys before moving on, clicks Next at (5, 5)
        // inside the button, checks that the destination page came, types the new keys and clicks
        // Next again to finish. A failed ASSERT leaves only the callback.
        dialogs.AnswerForm([=, this](TForm& form) {
            auto& c = static_cast<TfrmCopy&>(form);
            if (shownKeys) *shownKeys = {c.edSource[0]->Text(), c.edSource[1]->Text()};
            SendClick(*c.btnNext, mbLeft, {}, 5, 5);
            ASSERT_TRUE(c.OnDestinationPage());
            TypeInto(*c.edDest[0], type);
            TypeInto(*c.edDest[1], number);
            SendClick(*c.btnNext, mbLeft, {}, 5, 5);
        });
    }
};

// Ctrl+Shift+Y copies 20240110001, whose three lines ThreeLines gives, into R501 / 20240120001.
// F12 then saves the copy, and the test checks both documents in the database.
TEST_P(DocumentCopyTest, ADocumentOfThreeLinesIsCopiedToANewKeyAndSaved) {
    ThreeLines();
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    // The query orders by TK002 and covers every document, so Locate can find the source.
    f->RunQuery(Head(f), "1=1", "TK002");
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240110001")));
    // Refreshes the commands for the located record; mnuCopy's state is checked only after it.
    f->UpdateCommandState();
    ASSERT_TRUE(f->mnuCopy->Enabled());
    std::vector<std::string> shown;
    // Queued before the key, because the wizard opens inside SendKey.
    AnswerWizard("R501", "20240120001", &shown);
    SendKey(*f, 'Y', {ssCtrl, ssShift});
    EXPECT_EQ(shown, (std::vector<std::string>{"R501", "20240110001"}));
    ASSERT_EQ(f->GetFormMode(), fmAdd) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(f->Module()->cdsBody1->RecordCount(), 3);
    EXPECT_TRUE(f->edTK003->Focused()) << "the user goes on with the header after the keys";
    SendKey(*f, VK_F12);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_FALSE(f->LastSaveFailed);
    // A save that shows no dialog at all is expected, so each recorded dialog counts as a failure
    // and its text is reported.
    for (const auto& d : dialogs.Dialogs()) ADD_FAILURE() << d.text;
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20240120001'"), "copied remark");
    // The copy is a new document: not approved, whatever its source was.
    EXPECT_NE(One("SELECT TK004 FROM EQTTK WHERE TK002 = '20240120001'"), "Y");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL WHERE TL002 = '20240120001' AND TL014 = 'Y'"), "0");
    EXPECT_EQ(Lines("20240120001", "TL004"), Lines("20240110001", "TL004"));
    EXPECT_EQ(Lines("20240120001", "TL004"), "EQ-001,EQ-002,EQ-003");
    EXPECT_EQ(Lines("20240120001", "TL008"), Lines("20240110001", "TL008"));
    EXPECT_EQ(Lines("20240120001", "TL003"), "0001,0002,0003");
    EXPECT_EQ(Lines("20240110001", "TL003"), "0001,0002,0003") << "the source is left as it was";
}

// Each case must end in browse mode with the header and line counts unchanged. An existing key
// (20240112001) gives E 000002 after the wizard. A user without the right to add gets E 000032 and
// no wizard.
TEST_P(DocumentCopyTest, ACopyThatCannotBeMadeWritesNothing) {
    ThreeLines();
    const std::string documents = One("SELECT COUNT(*) FROM EQTTK"), lines = One("SELECT COUNT(*) FROM EQTTL");
    struct Case {
        std::string name, user, number;
        std::vector<std::string> codes;
    };
    for (const Case& c : std::vector<Case>{
             {"a key in use", "admin", "20240112001", {"E 000002"}},
             {"no right to add", "viewer", "", {"E 000032"}},
         }) {
        TfrmTestDocument* f = OpenDocumentForm("1=1", 0, c.user);
        f->RunQuery(Head(f), "1=1", "TK002");
        ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240110001"))) << c.name;
        // Discards codes raised while opening, so only the copy's codes are compared.
        TakeCodes();
        // The viewer case has an empty number, so no wizard answer is queued and only the
        // refusal's OK remains.
        if (!c.number.empty()) AnswerWizard("R501", c.number);
        dialogs.Answer(mrOk);  // the refusal's message
        EXPECT_FALSE(f->CopyDocument()) << c.name;
        EXPECT_EQ(TakeCodes(), c.codes) << c.name;
        EXPECT_EQ(f->GetFormMode(), fmBrowse) << c.name;
        // Zero pending answers shows every queued answer was used. In the viewer case that also
        // means no wizard form was left waiting.
        EXPECT_EQ(dialogs.Pending(), 0u) << c.name;
        EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK"), documents) << c.name;
        EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTL"), lines) << c.name;
    }
}

// Both attempts end in Escape, so CopyDocument returns false and the header count stays as it was
// before them.
TEST_P(DocumentCopyTest, TheWizardRefusesEmptyKeysAndEscapeGivesUpAtEitherStep) {
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    const std::string documents = One("SELECT COUNT(*) FROM EQTTK");
    // An empty source key: the error names the row and step one stays.
    dialogs.AnswerForm([&](TForm& form) {
        auto& c = static_cast<TfrmCopy&>(form);
        // A key row has a look-up button except the last of the two keys, and a third source row
        // is hidden.
        EXPECT_TRUE(c.btnDest[0]->Visible());
        EXPECT_FALSE(c.btnDest[1]->Visible()) << "the last of two keys has no look-up button";
        EXPECT_FALSE(c.edSource[2]->Visible());
        // Emptying the second key and pressing Next must keep step one and put the focus back on
        // that box. A real key then lets the wizard move on.
        TypeInto(*c.edSource[1], "");
        SendClick(*c.btnNext, mbLeft, {}, 5, 5);
        EXPECT_FALSE(c.OnDestinationPage());
        EXPECT_TRUE(c.edSource[1]->Focused());
        TypeInto(*c.edSource[1], "20240112001");
        SendClick(*c.btnNext, mbLeft, {}, 5, 5);
        ASSERT_TRUE(c.OnDestinationPage());
        SendKey(*c.edDest[0], VK_ESCAPE);
    });
    // Answers the message about the blank key, which is the last dialog checked below.
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->CopyDocument());
    ASSERT_GE(dialogs.Dialogs().size(), 1u);
    EXPECT_NE(dialogs.Dialogs().back().text.find(GB(" 不可空白 !")), std::string::npos);
    EXPECT_EQ(f->GetFormMode(), fmBrowse);
    // A source that does not exist is said so, and step one stays.
    dialogs.AnswerForm([&](TForm& form) {
        auto& c = static_cast<TfrmCopy&>(form);
        TypeInto(*c.edSource[0], "R501");
        // A well-formed key that matches no document: Next stays on step one, and the message text
        // is compared whole.
        TypeInto(*c.edSource[1], "19990101999");
        SendClick(*c.btnNext, mbLeft, {}, 5, 5);
        EXPECT_FALSE(c.OnDestinationPage());
        SendKey(*c.edSource[1], VK_ESCAPE);
    });
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->CopyDocument());
    EXPECT_EQ(dialogs.Dialogs().back().text, GB("来源信息不存在!!"));
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK"), documents);
}

// Two header rules feed UDF01. Rule 0003 looks up the equipment name in EQTMJ from the remark
// TK009; rule 0004 reads the remark of the document named by the other document's TK002. With the
// ADMTJ row, a copy fills UDF01 from the source's remark.
TEST_P(DocumentCopyTest, AComputedUserFieldFollowsItsSourceAndACopy) {
    // The header's UDF01 is the name of the equipment named in the remark; on a copy it is the
    // source document's remark, found by the source's number.
    Db()->Exec("INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, TL013) VALUES "
               "('R01', '0003', 'RVMI32', 'EQTTK', 'Z01', 'UDF01', 'Y', '0003', 'EQTTK.TK009,', "
               "'SELECT MJ003 FROM $$EQTMJ WHERE MJ002 = ?')");
    Db()->Exec("INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, TL013) VALUES "
               "('R01', '0004', 'RVMI32', 'EQTTK', 'F01', 'UDF01', 'Y', '0004', 'other.TK002,', "
               "'SELECT TK009 FROM $$EQTTK WHERE TK002 = ?')");
    Db()->Exec("INSERT INTO ADMTJ (TJ001, TJ002, TJ003, TJ004, TJ005) VALUES ('RVMI32', 'F01', 'TK002', '0002', '')");
    ThreeLines();
    // 'old' on the source makes it visible whether the copy kept the source's UDF01 or recomputed
    // it.
    Db()->Exec("UPDATE EQTTK SET UDF01 = 'old' WHERE TK002 = '20240110001'");
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ASSERT_NE(f->UdfDefinitions, nullptr);
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240112001")));
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    // Each remark confirmed with Enter must recompute UDF01 as that equipment's MJ003. The name is
    // converted to 936 because the field holds GB bytes.
    for (const char* equipment : {"EQ-001", "EQ-004"}) {
        TypeInto(*f->edTK009, equipment);
        SendKey(*f, VK_RETURN);
        EXPECT_EQ(Head(f).FieldByName("UDF01").AsString(),
                  FromUtf8(One("SELECT MJ003 FROM EQTMJ WHERE MJ002 = ?", {Variant(std::string(equipment))}), 936))
            << equipment;
    }
    // Gives up the edit so 20240112001 is not saved with a changed remark.
    f->DoCancel(false);

    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240110001")));
    AnswerWizard("R501", "20240121001");
    SendKey(*f, 'Y', {ssCtrl, ssShift});
    ASSERT_EQ(f->GetFormMode(), fmAdd) << ::testing::PrintToString(TakeCodes());
    // After the copy UDF01 is the source's remark, "copied remark", not the 'old' stored on the
    // source.
    EXPECT_EQ(Head(f).FieldByName("UDF01").AsString(), "copied remark");
    SendKey(*f, VK_F12);
    EXPECT_FALSE(f->LastSaveFailed) << ::testing::PrintToString(TakeCodes());
    for (const auto& d : dialogs.Dialogs()) ADD_FAILURE() << d.text;
    EXPECT_EQ(One("SELECT UDF01 FROM EQTTK WHERE TK002 = '20240121001'"), "copied remark");
}

// A line rule read from a header field: the lines follow when the header is posted, if the user
// agrees, and only then.
TEST_P(DocumentCopyTest, LinesFollowAHeaderFieldTheirRulesReadWhenTheUserAgrees) {
    // The lines' UDF02 is the name of the equipment named in the header's remark.
    auto rule = [&](const char* number, const char* target, const char* query) {
        // The rule's number fills both TL002 and TL011; TL006 names the line column it writes, and
        // TL012 makes the header remark its source.
        Db()->Exec("INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, TL013) VALUES "
                   "('R01', ?, 'RVMI32', 'EQTTL', 'Z01D', ?, 'Y', ?, 'EQTTK.TK009,', ?)",
                   {Variant(std::string(number)), Variant(std::string(target)), Variant(std::string(number)),
                    Variant(std::string(query))});
    };
    const std::string document = "20240112001";
    // Null values become empty strings, so lines whose UDF02 was never written still compare.
    auto lines = [&](const char* column) {
        std::string out;
        for (const auto& row :
             Db()->Query("SELECT " + std::string(column) + " FROM EQTTL WHERE TL002 = ? ORDER BY TL003", {document}).rows)
            out += (out.empty() ? "" : ",") + (row[0].IsNull() ? std::string() : VarToStr(row[0]));
        return out;
    };
    // The expected name for EQ-002; "name" in each case's udf02 is replaced by it before
    // comparing.
    const std::string name = One("SELECT MJ003 FROM EQTMJ WHERE MJ002 = 'EQ-002'");
    struct Case {
        const char* name;
        bool failing;     // the rules' query cannot run
        int lineCount;    // lines of the document (its own one, a copy of it, or none)
        int answer;       // to the question, when it comes
        std::vector<std::string> codes;
        std::string udf02;  // the lines' UDF02 afterwards ("name": the equipment's name)
    };
    // W 200399 is the question asked when the posted header's remark changed and line rules depend
    // on it. With no lines it is not asked, and no codes come.
    for (const Case& c : std::vector<Case>{
             {"agreed", false, 2, mrOk, {"W 200399"}, "name,name"},
             {"declined", false, 2, mrCancel, {"W 200399"}, "old,old"},
             {"failing rules", true, 2, mrOk, {"E 000032", "W 200399", "E 000032"}, "old,old"},
             {"no lines", false, 0, mrOk, {}, ""},
         }) {
        SCOPED_TRACE(c.name);
        Db()->Exec("DELETE FROM ADMTL WHERE TL005 = 'Z01D' AND TL012 = 'EQTTK.TK009,'");
        Db()->Exec("DELETE FROM EQTTL WHERE TL002 = ? AND TL003 <> '0001'", {document});
        // Also removes header rule 0013, which only the failing case adds.
        Db()->Exec("DELETE FROM ADMTL WHERE TL005 = 'Z01' AND TL012 = 'EQTTK.TK009,'");
        if (c.failing) {
            // Two rules that fail on two lines: told once in the pass. A header rule failing on
            // the same source is told once when the remark changes.
            rule("0011", "UDF02", "SELECT NO_SUCH_COLUMN FROM $$EQTMJ WHERE MJ002 = ?");
            rule("0012", "UDF02", "SELECT MJ003 FROM $$NO_SUCH_TABLE WHERE MJ002 = ?");
            Db()->Exec("INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, TL013) "
                       "VALUES ('R01', '0013', 'RVMI32', 'EQTTK', 'Z01', 'UDF01', 'Y', '0013', 'EQTTK.TK009,', "
                       "'SELECT NO_SUCH_COLUMN FROM $$EQTMJ WHERE MJ002 = ?')");
        } else {
            rule("0011", "UDF02", "SELECT MJ003 FROM $$EQTMJ WHERE MJ002 = ?");
        }
        if (c.lineCount == 0)
            Db()->Exec("DELETE FROM EQTTL WHERE TL002 = ?", {document});
        else
            Db()->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL008, TL009, TL010, TL011, TL012, TL014, "
                       "TL027, COMPANY, CREATOR, FLAG) SELECT TL001, TL002, '0002', 'EQ-005', TL005, TL008, TL009, "
                       "TL010, TL011, TL012, TL014, TL027, COMPANY, CREATOR, FLAG FROM EQTTL WHERE TL002 = ? AND "
                       "TL003 = '0001'",
                       {document});
        // 'old' shows whether the lines were rewritten: only the agreed case ends with the
        // equipment's name.
        Db()->Exec("UPDATE EQTTL SET UDF02 = 'old' WHERE TL002 = ?", {document});
        auto* f = OpenDocumentForm<TfrmTestPostedDocument>("1=1");
        f->RunQuery(Head(f), "1=1", "TK002");
        ASSERT_TRUE(Head(f).Locate("TK002", Variant(document)));
        ASSERT_EQ(f->Module()->cdsBody1->RecordCount(), c.lineCount);
        // The cursor position before editing; after the first post linesAfterPost must still show
        // it.
        const int line = f->Module()->cdsBody1->RecNo();
        SendKey(*f, VK_F7);
        ASSERT_EQ(f->GetFormMode(), fmEdit);
        // Clears codes from opening and editing, so only the save's codes are compared.
        TakeCodes();
        TypeInto(*f->edTK009, "EQ-002");
        // Answers are queued in the order the codes are expected. The question gets the case's
        // answer and every error gets OK; "no lines" queues nothing.
        for (const std::string& code : c.codes) dialogs.Answer(code == "W 200399" ? c.answer : mrOk);
        SendKey(*f, VK_F12);
        EXPECT_EQ(TakeCodes(), c.codes);
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_FALSE(f->LastSaveFailed);
        EXPECT_EQ(f->GetFormMode(), fmBrowse);
        EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = ?", {Variant(document)}), "EQ-002");
        EXPECT_EQ(lines("UDF02"), StringReplaceAll(c.udf02, "name", name));
        if (c.failing) {
            ASSERT_FALSE(dialogs.Dialogs().empty());
            EXPECT_NE(dialogs.Dialogs().back().text.find(GB("赋值错误")), std::string::npos);
        }
        ASSERT_FALSE(f->linesAfterPost.empty());
        EXPECT_EQ(f->linesAfterPost.front(), line) << "the grid stays on its line";
        // After the post no pass may stay pending and no target columns may stay noted, or the
        // next save would ask again.
        EXPECT_FALSE(f->BodyUdfPending);
        EXPECT_EQ(f->BodyUdfTargets, "");
        // Saved again without touching the remark, or after a change given up: nothing is
        // asked, the lines stay as they are.
        SendKey(*f, VK_F7);
        ASSERT_EQ(f->GetFormMode(), fmEdit);
        SendKey(*f, VK_F12);
        EXPECT_EQ(TakeCodes(), std::vector<std::string>{});
        // The failing case skips this: a remark change followed by Cancel must not leave a pass
        // behind, so the next save asks nothing.
        if (!c.failing) {
            SendKey(*f, VK_F7);
            TypeInto(*f->edTK009, "EQ-003");
            SendKey(*f, VK_TAB);
            ASSERT_TRUE(f->DoCancel(false));
            SendKey(*f, VK_F7);
            ASSERT_EQ(f->GetFormMode(), fmEdit);
            SendKey(*f, VK_F12);
            EXPECT_EQ(TakeCodes(), std::vector<std::string>{});
        }
        EXPECT_EQ(lines("UDF02"), StringReplaceAll(c.udf02, "name", name));
        // Clears the remark so the next case's typing of EQ-002 counts as a change.
        Db()->Exec("UPDATE EQTTK SET TK009 = NULL WHERE TK002 = ?", {document});
    }
}

TEST_P(DocumentCopyTest, UserFieldEditsTakeTheirLabelsAndF2OffersThePhrases) {
    auto* f = OpenDocumentForm<TfrmTestUdfDocument>("1=1");
    struct Case {
        const char* field;
        std::string label;  // a configured caption, else the running number of the fields found
    };
    // UDF52 has no configured caption, so its label is the generic text with the running number of
    // the fields found.
    for (const Case& c : std::vector<Case>{{"UDF01", GB("车间")}, {"UDF51", GB("环境温度")}, {"UDF52", GB("自定义项3")}}) {
        auto* edit = dynamic_cast<TDBEdit*>(f->FindComponent(std::string("ed") + c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        EXPECT_EQ(edit->Field(), Head(f).FindField(c.field)) << c.field;
        EXPECT_EQ(Head(f).FieldByName(c.field).DisplayLabel(), c.label) << c.field;
        // These fields are hidden in the list because their edits show them on the UDF page.
        EXPECT_FALSE(Head(f).FieldByName(c.field).Visible()) << "shown on its page, not in the list";
        EXPECT_EQ(edit->Hint(), GB("[F2]常用语查询")) << c.field;
    }
    EXPECT_TRUE(f->tbsUDF->TabVisible());
    // F2 in a user field without a configured source asks for a phrase and writes the answer.
    ASSERT_TRUE(Head(f).Locate("TK004", Variant("N")));
    SendKey(*f, VK_F7);
    ASSERT_EQ(f->GetFormMode(), fmEdit);
    RecordingHost host;
    // The stub writes "phrase" into argument 3 and returns 1; the test expects exactly one call
    // and that value in UDF01.
    host.lookup->On("GetPhrase2", [](TAutoObject::Args& a) {
        a[3] = Variant(std::string("phrase"));
        return Variant(1);
    });
    f->Brokers->LookupService = Variant(DispatchPtr(host.lookup));
    // The UDF page is made active first, so its edit can take the focus that F2 needs.
    f->pgHead->SetActivePage(f->tbsUDF);
    auto* edit = static_cast<TDBEdit*>(f->FindComponent("edUDF01"));
    edit->SetFocus();
    QApplication::processEvents();
    SendKey(*edit, VK_F2);
    EXPECT_EQ(host.Calls("GetPhrase2").size(), 1u);
    EXPECT_EQ(Head(f).FieldByName("UDF01").AsString(), "phrase");
    // Gives up the edit so the phrase is not saved.
    f->DoCancel(false);
}

// Runs every test above once for each backend HubBackends gives.
INSTANTIATE_TEST_SUITE_P(Backends, DocumentCopyTest, HubBackends(), BackendName);

// The wizard over the document it copies, and the window with coloured rows and link cells,
// in each code page.
class CopyScreenshotTest : public DocumentFormTest {};

TEST_P(CopyScreenshotTest, DrawsTheCopyWizardAndTheColouredListInEachCodePage) {
    // Gives 20240112001 an equipment remark, and the ADMMR row ties TK009 to MJ002 for the drawn
    // list.
    Db()->Exec("UPDATE EQTTK SET TK009 = 'EQ-004' WHERE TK002 = '20240112001'");
    Db()->Exec("INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR006, MR007, MR008, MR009, MR010, MR011) "
               "VALUES ('RVMI32', '0003', '', 'TK009', 'TK009', 'EQTI01', 'MJ002', 'MJ002', '', '', '0003')");
    // The admin's saved layout sets TK009's DisplayWidth to 24, which is the column expected to
    // keep its width when the window grows.
    Db()->Exec("UPDATE KLBMF SET MF004 = ? WHERE MF002 = 'admin' AND MF003 = 'RVMI32'",
               {std::string("<MT_User><gdHead><Field ID=\"TK009\"><DisplayWidth>24</DisplayWidth></Field>"
                            "</gdHead></MT_User>")});
    const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
    QDir().mkpath(dir);
    struct Case {
        int system;
        std::string ui, file, next;
    };
    for (const Case& c : std::vector<Case>{
             {936, "936", "936", "下一步(&N)"}, {950, "950", "950", "下一步(&N)"}, {936, "437", "437", "&Next"}}) {
        UseCodePages(c.system, c.ui);
        // The English language files are copied, with overwrite, before the form opens, so the 437
        // case draws its texts from them.
        const std::filesystem::path eng = this->dir_ / "client" / "MultiLanguage" / "ENG";
        std::filesystem::create_directories(eng);
        for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng", "TfrmSingle.Lng", "TfrmDouble.Lng", "TdmDouble.Lng",
                                 "TfrmKLDialog.Lng", "TfrmCopy.Lng"})
            std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name,
                                       eng / name, std::filesystem::copy_options::overwrite_existing);
        TfrmTestDocument* f = OpenDocumentForm("1=1");
        f->RunQuery(*f->Module()->cdsMain, "1=1", "TK002");
        f->Widget()->window()->resize(900, 560);
        f->pgHead->SetActivePage(f->tbsBrowse);
        QApplication::processEvents();
        // The list page is drawn at 900 by 560 before the grid's widths are checked.
        ASSERT_TRUE(f->Widget()->window()->grab().save(dir + "/colours-" + QString::fromStdString(c.file) + ".png"));
        // The list's columns fill its page, the remark at the width the customisation gives it.
        auto widths = [&] {
            std::map<std::string, int> w;
            for (int i = 0; i < f->gdHead->FieldCount(); ++i) w[f->gdHead->Fields(i)->FieldName()] = f->gdHead->ColWidths(i);
            return w;
        };
        // The columns fill the page when their widths add up to the viewport width; the scroll bar
        // extent is added only while the vertical scroll bar is hidden.
        auto filled = [&] {
            int sum = 0;
            for (const auto& [name, w] : widths()) sum += w;
            QTableView* view = f->gdHead->View();
            return sum + (view->verticalScrollBar()->isVisible()
                              ? 0
                              : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view)) ==
                   view->viewport()->width();
        };
        EXPECT_TRUE(filled()) << c.ui;
        EXPECT_FALSE(f->gdHead->View()->horizontalScrollBar()->isVisible()) << c.ui;
        const std::map<std::string, int> at900 = widths();
        // At 1100 the grid spreads the extra width: TK009 keeps its customised width and every
        // other column must grow.
        f->Widget()->window()->resize(1100, 560);
        QApplication::processEvents();
        EXPECT_TRUE(filled()) << c.ui;
        for (const auto& [name, w] : widths())
            if (name == "TK009") EXPECT_EQ(w, at900.at(name)) << c.ui;
            else EXPECT_GT(w, at900.at(name)) << c.ui << " " << name;
        f->pgHead->SetActivePage(f->tbsHead1);
        // The wizard's Next caption is compared as UTF-8 in the screen's code page. Next, Show and
        // a round of events come before the grab, and Escape then gives up.
        dialogs.AnswerForm([&](TForm& form) {
            auto& w = static_cast<TfrmCopy&>(form);
            EXPECT_EQ(ToUtf8(w.btnNext->Caption(), c.ui == "950" ? 950 : 936), c.next) << c.ui;
            SendClick(*w.btnNext, mbLeft, {}, 5, 5);
            w.Show();
            QApplication::processEvents();
            ASSERT_TRUE(w.Widget()->window()->grab().save(dir + "/copy-" + QString::fromStdString(c.file) + ".png"));
            SendKey(*w.edDest[0], VK_ESCAPE);
        });
        // The copy was given up in the wizard, so CopyDocument returns false.
        EXPECT_FALSE(f->CopyDocument());
    }
}

// The pictures are drawn on the sqlite backend alone.
INSTANTIATE_TEST_SUITE_P(Backends, CopyScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace test
}  // namespace tv
