// The query windows over the demo documents, driven by keys and clicks: conditions from the
// grid and the free-condition pages found on the server, a refused condition keeping the query
// window open, saved schemes shared and reloaded, the colour filter and quick locate.

#include <QPixmap>
#include <QTableView>
#include <QDir>

#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SendInput.h"
#include "query/ConditionGrid.h"
#include "query/DocuConditionCF.h"
#include "query/KlColorQBE.h"
#include "query/KlQBE.h"
#include "query/KlSearch.h"
#include "tests/forms/FormsFixture_p.h"

namespace tv::test {
namespace {

// A browse-form fixture over the demo documents, run once per backend. It has helpers to add
// documents, read the shown numbers and drive the condition grid by keys.
class QueryFormTest : public BrowseFormTest {
protected:
    // Adds five R502 documents whose remarks exercise escaping. They are: a percent sign, the same
    // text without it, a quote, and a two-byte character with second byte 0x5C, once followed by
    // more text and once alone.
    void AddDocuments() {
        auto db = Db();
        CodePageScope gb(*db, 936);
        const std::vector<std::pair<std::string, std::string>> docs = {
            {"30000000001", G("完成50%")}, {"30000000002", G("完成50")}, {"30000000003", "it's"},
            {"30000000004", "\x81\x5C" + G("机")}, {"30000000005", "\x81\x5C"}};
        for (const auto& [no, remark] : docs)
            db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK009, COMPANY, CREATOR, FLAG)"
                     " VALUES ('R502', ?, '20240301', 'N', ?, 'DEMO', 'admin', 1)",
                     {no, remark});
    }
    // Walks the main data set from its first row and collects TK002 in the order shown.
    std::vector<std::string> Numbers(TfrmTestBrowse* f) {
        std::vector<std::string> out;
        TClientDataSet& ds = *f->Module()->cdsMain;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("TK002").AsString());
        return out;
    }
    // Picks item n of the cell's list by keys: F2 opens it, Down moves, Enter takes it.
    static void Pick(TConditionGrid& g, int row, int col, int n) {
        g.SetCurrentCell(row, col);
        SendKey(g, VK_F2);
        for (int i = 0; i < n; ++i) SendKey(g, VK_DOWN);
        SendKey(g, VK_RETURN);
    }
    // As the window system does when a window is shown again.
    static void Activate(TForm& form) {
        form.Widget()->activateWindow();
        QApplication::setActiveWindow(form.Widget());
        QApplication::processEvents();
    }
    // The caption's position in the grid's field list, which is also the number of Down presses
    // Pick needs. It is -1 when the caption is absent.
    static int FieldIndex(TConditionGrid& g, const std::string& caption) {
        for (std::size_t i = 0; i < g.FieldItems().size(); ++i)
            if (g.FieldItems()[i].first == caption) return static_cast<int>(i);
        return -1;
    }
};

TEST_P(QueryFormTest, GridRowsFindTheDocumentsExactly) {
    AddDocuments();
    TfrmTestBrowse* f = OpenForm();
    struct Case {
        int op;  // 0 =, 8 contains
        std::string value;
        std::vector<std::string> want;
    } cases[] = {
        {8, "50%", {"30000000001"}},                       // the percent sign matches itself
        {0, "it's", {"30000000003"}},                      // a quote doubled, not closing the literal
        {0, "\x81\x5C", {"30000000005"}},                  // a second byte 0x5C is no escape
        {8, "\x81\x5C", {"30000000004", "30000000005"}},
    };
    // DoQuery opens the query window, and the handler given to AnswerForm runs when the window
    // shows. It fills one row with the remark field, the operator and the typed value, then
    // presses OK.
    for (const Case& c : cases) {
        dialogs.AnswerForm([&](TForm& form) {
            auto& q = static_cast<TQBEForm&>(form);
            Activate(form);
            TConditionGrid& g = *q.sg1;
            g.ClearRows();
            Pick(g, 0, 0, FieldIndex(g, G("备注")));
            Pick(g, 0, 1, c.op);
            g.SetCurrentCell(0, 2);
            SendKey(g, VK_F2);
            SendChars(g, c.value);
            SendKey(g, VK_RETURN);
            // The cell holds the bytes exactly as typed, including the lone 0x5C second byte,
            // before any condition is built.
            EXPECT_EQ(g.Cell(0, 2), c.value);
            SendClick(*q.btnOK, mbLeft, {}, 5, 5);
        });
        // True once the window was answered and the query ran. The shown documents must then match
        // exactly, with no neighbour caught by a stray wildcard.
        ASSERT_TRUE(f->DoQuery());
        EXPECT_EQ(Numbers(f), c.want) << c.value;
    }
}

TEST_P(QueryFormTest, GridKeysAddDropAndDeleteRows) {
    TfrmTestBrowse* f = OpenForm();
    dialogs.AnswerForm([&](TForm& form) {
        auto& q = static_cast<TQBEForm&>(form);
        Activate(form);
        TConditionGrid& g = *q.sg1;
        // The key fields fill the first rows, the cursor in the first value.
        ASSERT_EQ(g.RowCount(), 2);
        EXPECT_EQ(g.Cell(0, 0), G("单别"));
        EXPECT_EQ(g.CurrentColumn(), TConditionGrid::colValue);
        // Down on the last row that names a field adds one with the first operator and AND.
        g.SetCurrentCell(1, 1);
        SendKey(g, VK_DOWN);
        ASSERT_EQ(g.RowCount(), 3);
        EXPECT_EQ(g.CurrentRow(), 2);
        EXPECT_EQ(g.Cell(2, 1), DefaultQBEOperators()[0].Caption);
        EXPECT_EQ(g.Cell(2, 3), "AND");
        // Down again drops the row without a field instead of adding another.
        SendKey(g, VK_DOWN);
        EXPECT_EQ(g.RowCount(), 2);
        // Ctrl+Delete deletes the current row; on the only row it empties it.
        g.SetCurrentCell(1, 2);
        SendKey(g, VK_DELETE, {ssCtrl});
        ASSERT_EQ(g.RowCount(), 1);
        SendKey(g, VK_DELETE, {ssCtrl});
        EXPECT_EQ(g.RowCount(), 1);
        EXPECT_EQ(g.Cell(0, 0), "");
        // Two rows without a field and Down: one row is left, empty, and none is added.
        g.AppendRow();
        g.SetCurrentCell(1, 0);
        SendKey(g, VK_DOWN);
        EXPECT_EQ(g.RowCount(), 1);
        EXPECT_EQ(g.Cell(0, 1), "");
        // Enter on the logic cell of a complete row starts the next row.
        Pick(g, 0, 0, FieldIndex(g, G("备注")));
        g.SetCurrentCell(0, 3);
        SendKey(g, VK_RETURN);
        EXPECT_EQ(g.RowCount(), 2);
        EXPECT_EQ(g.CurrentRow(), 1);
        EXPECT_EQ(g.CurrentColumn(), 0);
        // Escape closes the window without a query. A Pending count of zero afterwards shows the
        // handler was used.
        SendKey(g, VK_ESCAPE);
    });
    EXPECT_TRUE(f->DoQuery());
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_P(QueryFormTest, TheRowLimitCapsTheDocumentsRead) {
    AddDocuments();
    TfrmTestBrowse* f = OpenForm();
    // "3" reads three documents. "x" is not a number, so all seven are read: the two of the demo
    // data and the five added.
    for (const auto& [limit, want] : std::vector<std::pair<std::string, std::size_t>>{{"3", 3}, {"x", 7}}) {
        dialogs.AnswerForm([&](TForm& form) {
            auto& q = static_cast<TQBEForm&>(form);
            Activate(form);
            q.cboTopRow->SetFocus();
            // Cleared first so the typed limit does not join the old text.
            q.cboTopRow->SetText("");
            SendChars(*q.cboTopRow, limit);
            SendClick(*q.btnOK, mbLeft, {}, 5, 5);
        });
        ASSERT_TRUE(f->DoQuery());
        EXPECT_EQ(Numbers(f).size(), want) << limit;  // a limit that is no number reads as 500
    }
}

TEST_P(QueryFormTest, ARefusedConditionKeepsTheWindowOpenWithTheConditionAsTyped) {
    TfrmTestBrowse* f = OpenForm();
    const std::size_t before = Numbers(f).size();
    // Closes the bracket and appends a second statement. The form must refuse this text, not run
    // it.
    const std::string typed = "EQTTK.TK001 = 'R501'); DELETE FROM EQTTK --";
    bool stillOpen = false;
    std::string left;
    dialogs.AnswerForm([&](TForm& form) {
        auto& q = static_cast<TQBEForm&>(form);
        Activate(form);
        q.pgMain->SetActivePageIndex(1);
        q.moHead->SetFocus();
        SendChars(*q.moHead, typed);
        // Queued before the click so the refusal's message box is answered and the click returns.
        dialogs.Answer(mrOk);  // the message saying why
        SendClick(*q.btnOK, mbLeft, {}, 5, 5);
        // mrNone after OK means the window stayed open. The text is read before Escape closes it.
        stillOpen = q.ModalResult() == mrNone;
        left = q.moHead->Text();
        SendKey(*q.moHead, VK_ESCAPE);
    });
    EXPECT_TRUE(f->DoQuery());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Trim(left), typed);
    ASSERT_FALSE(dialogs.Dialogs().empty());
    // The last dialog is the refusal, recognised by the word Condition in its text.
    EXPECT_NE(dialogs.Dialogs().back().text.find("Condition"), std::string::npos) << dialogs.Dialogs().back().text;
    EXPECT_EQ(Numbers(f).size(), before);  // the documents shown before are shown again
    // The table still has its two rows, so the appended statement never ran.
    EXPECT_EQ(One("SELECT COUNT(*) FROM $$EQTTK"), "2");
}

TEST_P(QueryFormTest, FreeConditionsSortAndBodyConditionsFindHeadersByTheirLines) {
    TfrmTestBrowse* f = OpenForm();
    // A body condition: the headers with a line of EQ-004.
    const TBodyFilter body{"EQTTK", "TK001,TK002", "EQTTL", "", "TL001,TL002,TL003"};
    // An empty answer means the query ran. The body condition finds the one header with a line
    // EQ-004; adding TK004 = 'Y' leaves none, so that header's TK004 is not 'Y'.
    EXPECT_EQ(f->QueryOrSayWhy(CombinedCondition("", "EQTTL.TL004 = 'EQ-004'", body), "TK002"), "");
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240112001"}));
    EXPECT_EQ(f->QueryOrSayWhy(CombinedCondition("EQTTK.TK004 = 'Y'", "EQTTL.TL004 = 'EQ-004'", body), "TK002"), "");
    EXPECT_TRUE(Numbers(f).empty());

    dialogs.AnswerForm([&](TForm& form) {
        auto& q = static_cast<TQBEForm&>(form);
        q.pgMain->SetActivePageIndex(1);
        q.cboHeadField->SetItemIndex(0);  // the document type
        q.edHeadValue->SetFocus();
        SendChars(*q.edHeadValue, "R501");
        // Adds a condition on the document type with value R501 to the free text.
        SendClick(*q.btnHeadAdd, mbLeft, {}, 5, 5);
        // Sort by the first candidate, descending: Space on the chosen item.
        for (int i = 0; i < q.lstSortFrom->Items()->Count(); ++i) q.lstSortFrom->SetSelected(i, i == 1);
        SendClick(*q.btnSortAdd, mbLeft, {}, 5, 5);
        q.lstSortTo->SetItemIndex(0);
        q.lstSortTo->SetFocus();
        // Space turns the chosen sort item descending, which gives TK002 desc and the two R501
        // documents in reverse order.
        SendKey(*q.lstSortTo, VK_SPACE);
        SendClick(*q.btnOK, mbLeft, {}, 5, 5);
    });
    ASSERT_TRUE(f->DoQuery());
    EXPECT_EQ(f->LastOrder(), "EQTTK.TK002 desc");
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240112001", "20240110001"}));
}

TEST_P(QueryFormTest, SchemesAreSavedSharedReloadedAndDeleted) {
    TfrmTestBrowse* f = OpenForm();
    // QueryForm returns the form without showing it, so its controls can be set directly.
    TQBEForm* q = f->QueryForm();
    ASSERT_NE(q, nullptr);
    q->pgMain->SetActivePageIndex(1);
    q->moHead->SetText("EQTTK.TK002 = '20240110001'");
    dialogs.AnswerForm([&](TForm& form) {
        auto& d = static_cast<TfrmDocuCondition&>(form);
        d.edConName->SetFocus();
        SendChars(*d.edConName, "mine");
        SendClick(*d.btnOK, mbLeft, {}, 5, 5);
    });
    // Saving asks for the name in the dialog answered above. The scheme is stored with the page it
    // was made on, here the free-condition page 1.
    SendClick(*q->btnSaveScheme, mbLeft, {}, 5, 5);
    ASSERT_NE(q->Schemes()->Find("mine", true), nullptr);
    EXPECT_EQ(q->Schemes()->Find("mine", true)->Page, 1);
    // Shared, and asked to open with the program.
    for (int i = 0; i < q->lstCondition->Items()->Count(); ++i)
        q->lstCondition->SetSelected(i, q->Schemes()->Records()[static_cast<std::size_t>(i)].Name == "mine");
    SendClick(*q->btnShareScheme, mbLeft, {}, 5, 5);
    SendClick(*q->chkOpenLast, mbLeft, {}, 5, 5);
    EXPECT_TRUE(q->Schemes()->Find("mine", true)->Shared);

    // A new session of the same user opens with the scheme's documents.
    TfrmTestBrowse* again = OpenForm("admin", false);
    EXPECT_EQ(Numbers(again), (std::vector<std::string>{"20240110001"}));

    // Another user sees it, may open it, may not change it.
    TfrmTestBrowse* other = OpenForm("clerk", false);
    TQBEForm* oq = other->QueryForm();
    const TSchemeRecord* shared = oq->Schemes()->Find("mine", false);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->Own);
    EXPECT_TRUE(other->RunScheme("mine"));
    // A refused change returns its reason; an empty text means done.
    EXPECT_NE(oq->Schemes()->Remove("mine"), "");  // the server refuses it too
    EXPECT_NE(oq->Schemes()->Rename("mine", "theirs"), "");

    // The owner renames and deletes it; deleting asks with the name.
    q->RefreshSchemeList();
    // A 20-character name is accepted; 21 characters are refused.
    EXPECT_EQ(q->Schemes()->Rename("mine", std::string(20, 'N')), "");
    EXPECT_NE(q->Schemes()->Rename(std::string(20, 'N'), std::string(21, 'N')), "");
    q->RefreshSchemeList();
    for (int i = 0; i < q->lstCondition->Items()->Count(); ++i)
        q->lstCondition->SetSelected(i, q->Schemes()->Records()[static_cast<std::size_t>(i)].Name == std::string(20, 'N'));
    // Yes is queued for the confirmation the delete asks for.
    dialogs.Answer(mrYes);
    SendClick(*q->btnDeleteScheme, mbLeft, {}, 5, 5);
    EXPECT_NE(dialogs.Dialogs().back().text.find(std::string(20, 'N')), std::string::npos);
    EXPECT_EQ(q->Schemes()->Find(std::string(20, 'N'), true), nullptr);
}

TEST_P(QueryFormTest, TheColourFilterKeepsTheRowsWhoseTickedRuleHolds) {
    TfrmTestBrowse* f = OpenForm();
    TColorConditions conditions;
    // Two colour rules on TK004, 'Y' and 'N'. Only the first has a background colour.
    TColorCondition& approved = conditions.Add();
    approved.Value = "EQTTK.TK004 = 'Y'";
    approved.Msg = G("已审核");
    approved.BkColor = "255";
    TColorCondition& open = conditions.Add();
    open.Value = "EQTTK.TK004 = 'N'";
    open.Msg = G("未审核");
    auto* colour = TColorQBEForm::CreateColorQuery(f, conditions, true);
    dialogs.AnswerForm([&](TForm& form) {
        auto& c = static_cast<TColorQBEForm&>(form);
        // Ticks the second rule's box only, so afterwards only its Flag is 1.
        SendClick(*c.Box(1), mbLeft, {}, 4, 4);
        SendClick(*c.btnOK, mbLeft, {}, 5, 5);
    });
    ASSERT_TRUE(colour->ExecuteColorQuery(true, conditions));
    EXPECT_EQ(conditions.Item(0).Flag, 0);
    EXPECT_EQ(conditions.Item(1).Flag, 1);
    const std::string last = f->LastCondition();
    // ColorFilterCondition keeps the rows where any ticked rule holds within the given condition.
    // With only 'N' ticked, one document is left. With both ticked, every row qualifies, and the
    // base condition alone picks 20240110001.
    EXPECT_EQ(f->QueryOrSayWhy(ColorFilterCondition(conditions, last), "TK002"), "");
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240112001"}));
    conditions.Item(0).Flag = 1;
    EXPECT_EQ(f->QueryOrSayWhy(ColorFilterCondition(conditions, "EQTTK.TK002 = '20240110001'"), "TK002"), "");
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240110001"}));
}

TEST_P(QueryFormTest, QuickLocateFindsForwardBackwardWholeOrPartAndCase) {
    AddDocuments();
    TfrmTestBrowse* f = OpenForm();
    TClientDataSet& ds = *f->Module()->cdsMain;
    auto at = [&] { return ds.FieldByName("TK002").AsString(); };
    // Searches start from the current row, so the cursor goes to the first.
    ds.First();
    // Each step searches TK009 with these settings: from the beginning, backward, whole field and
    // case-sensitive. It then checks whether a match was found and where the cursor is. A failed
    // search leaves the cursor in place. The whole-field search skips the remark with the percent
    // sign, and the backward part search from 30000000002 lands on 30000000001.
    struct Step {
        std::string text;
        bool fromBeginning, backward, whole, cs, found;
        std::string where;
    } steps[] = {
        {"IT'S", false, false, false, false, true, "30000000003"},
        {"IT'S", true, false, false, true, false, "30000000003"},  // case: nothing moves
        {G("完成50"), true, false, true, false, true, "30000000002"},
        {G("完成50"), false, true, false, false, true, "30000000001"},  // backward, part
        {G("完成50"), false, true, false, false, false, "30000000001"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SearchGridRows(*f->gdHead, "TK009", s.text, s.fromBeginning, s.backward, s.whole, s.cs), s.found)
            << s.text;
        EXPECT_EQ(at(), s.where) << s.text;
    }
    // Through the window: Ctrl+F on the grid, typed text, Next twice from the beginning.
    ds.First();
    f->gdHead->SetFocus();
    dialogs.AnswerForm([&](TForm& form) {
        auto& d = static_cast<TfrmSearchDlg&>(form);
        for (std::size_t i = 0; i < d.FieldNames.size(); ++i)
            if (d.FieldNames[i] == "TK009") d.cbbFields->SetItemIndex(static_cast<int>(i));
        d.rbBeginning->SetChecked(true);
        d.cbbText->SetFocus();
        SendChars(*d.cbbText, G("完成"));
        SendKey(*d.cbbText, VK_RETURN);
        // Searching from the beginning, the first Enter finds 30000000001. The second goes on from
        // there to 30000000002.
        EXPECT_EQ(at(), "30000000001");
        SendKey(*d.cbbText, VK_RETURN);
        EXPECT_EQ(at(), "30000000002");
        SendKey(*d.cbbText, VK_ESCAPE);
    });
    // Ctrl+F opens the search window handled above. After Escape, the cursor stays where the last
    // Enter left it.
    SendKey(*f->gdHead, 'F', {ssCtrl});
    EXPECT_EQ(at(), "30000000002");

    // Ctrl+F is the menu's: it opens the search on the grid wherever the focus is in the form.
    struct Place {
        const char* name;
        TWinControl* control;
    } places[] = {{"the grid", f->gdHead}, {"a header field", f->edTK009}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        ds.First();
        f->Widget()->activateWindow();  // the search window had the activation
        QApplication::processEvents();
        // Focus moves to each control in turn before Ctrl+F is sent to it.
        p.control->SetFocus();
        QApplication::processEvents();
        bool opened = false;
        dialogs.AnswerForm([&](TForm& form) {
            auto& d = static_cast<TfrmSearchDlg&>(form);
            opened = true;
            for (std::size_t i = 0; i < d.FieldNames.size(); ++i)
                if (d.FieldNames[i] == "TK009") d.cbbFields->SetItemIndex(static_cast<int>(i));
            d.rbBeginning->SetChecked(true);
            d.cbbText->SetFocus();
            SendChars(*d.cbbText, "IT'S");
            SendKey(*d.cbbText, VK_RETURN);
            SendKey(*d.cbbText, VK_ESCAPE);
        });
        // The flag shows the window came up from this control. The cursor on 30000000003 shows the
        // search ran on the grid.
        SendKey(*p.control, 'F', {ssCtrl});
        EXPECT_TRUE(opened);
        EXPECT_EQ(at(), "30000000003");
    }
}

TEST_P(QueryFormTest, DrawsTheQueryWindowsInEachCodePage) {
    struct Case {
        int system;
        std::string ui, file;
    };
    // Each case sets the system and interface code pages; the last pairs system 936 with interface
    // 437. The screenshots are named by the third value.
    for (const Case& c : std::vector<Case>{{936, "936", "936"}, {950, "950", "950"}, {936, "437", "437"}}) {
        UseCodePages(c.system, c.ui);
        // The language files are copied into the test directory's ENG folder for the forms to
        // load.
        const std::filesystem::path eng = this->dir_ / "client" / "MultiLanguage" / "ENG";
        std::filesystem::create_directories(eng);
        for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng", "TQBEForm.Lng", "TfrmDocuCondition.Lng",
                                 "TColorQBEForm.Lng", "TfrmSearchDlg.Lng"})
            std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name,
                                       eng / name, std::filesystem::copy_options::overwrite_existing);
        TfrmTestBrowse* f = OpenForm();
        TQBEForm* q = f->QueryForm();
        q->Show();
        QApplication::processEvents();
        const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/query");
        QDir().mkpath(dir);
        for (int page = 0; page < 2; ++page) {
            q->pgMain->SetActivePageIndex(page);
            QApplication::processEvents();
            // Saves a grab of each of the query window's two pages into the screenshot folder.
            ASSERT_TRUE(q->Widget()->grab().save(dir + QString("/qbe%1-%2.png").arg(page).arg(QString::fromStdString(c.file))));
        }
        q->Hide();
        // The name, colour and search windows are each built, shown, grabbed and freed in turn.
        auto* d = Construct<TfrmDocuCondition>(nullptr);
        d->Show();
        QApplication::processEvents();
        ASSERT_TRUE(d->Widget()->grab().save(dir + "/name-" + QString::fromStdString(c.file) + ".png"));
        Free(d);
        TColorConditions conditions;
        for (const char* caption : {"已审核", "未审核的单据"}) {
            TColorCondition& cc = conditions.Add();
            cc.Msg = G(caption);
            cc.BkColor = "8454143";
        }
        auto* colour = TColorQBEForm::CreateColorQuery(nullptr, conditions, true);
        colour->Show();
        QApplication::processEvents();
        ASSERT_TRUE(colour->Widget()->grab().save(dir + "/colour-" + QString::fromStdString(c.file) + ".png"));
        Free(colour);
        auto* s = Construct<TfrmSearchDlg>(nullptr);
        s->Show();
        QApplication::processEvents();
        ASSERT_TRUE(s->Widget()->grab().save(dir + "/search-" + QString::fromStdString(c.file) + ".png"));
        Free(s);
        // Closing and then sending the deferred deletes removes the form's widgets before the next
        // code page is set.
        f->Close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each test runs once for every backend HubBackends yields, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, QueryFormTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
