// The document window's browse list as a user meets it: a title click sorts up, down and back
// to the query's order; Space and a double-click on the selection column mark documents for a
// batch; Ctrl+click on a link cell asks the host to open the linked program with a condition
// from the document under the mouse; the colour rules colour the rows and a head control, and
// the colour filter keeps only the matching documents until the next refresh.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

#include "controls/FDBGrid.h"
#include "data/libColormanage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/SpeedButton.h"
#include "query/KlColorQBE.h"
#include "tests/forms/DocumentFormFixture_p.h"
#include "tests/session/HostRecorder_p.h"

namespace tv::test {
namespace {

class DocumentGridAidsTest : public DocumentFormTest {
protected:
    static TClientDataSet& Head(TfrmTestDocument* f) { return *f->Module()->cdsMain; }
    static std::vector<std::string> Numbers(TfrmTestDocument* f) {
        std::vector<std::string> out;
        TClientDataSet& ds = Head(f);
        // Walks the header dataset from First to Eof, collecting document numbers in the current
        // sort or filter order.
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("TK002").AsString());
        // The walk leaves the cursor at Eof; going back to First means later checks of the current
        // record start from the top row.
        ds.First();
        return out;
    }
    // A third document between the two demo ones, and remarks that order the three otherwise
    // than their numbers do.
    void ThreeDocuments() {
        // The remarks give b to 20240110001, c to 20240111001 and a to 20240112001, so sorting by
        // remark yields 12001, 10001, 11001 against the number order 10001, 11001, 12001. The new
        // document is open (TK004 'N'), as the colour test needs.
        Db()->Exec("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK009, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) "
                   "VALUES ('R501', '20240111001', '20240111', 'N', 'c', 'DEMO', 'admin', 'ADMIN', '20240111', 1)");
        Db()->Exec("UPDATE EQTTK SET TK009 = 'b' WHERE TK002 = '20240110001'");
        Db()->Exec("UPDATE EQTTK SET TK009 = 'a' WHERE TK002 = '20240112001'");
    }
    // Each step is followed by processEvents, so the page is laid out before focus moves and the
    // grid has focus before keys arrive.
    static void ToBrowsePage(TfrmTestDocument* f) {
        f->pgHead->SetActivePage(f->tbsBrowse);
        QApplication::processEvents();
        f->gdHead->SetFocus();
        QApplication::processEvents();
    }
    // Matches field names case-insensitively; -1 when the grid does not show the field.
    static int Column(TfrmTestDocument* f, const char* field) {
        for (int i = 0; i < f->gdHead->FieldCount(); ++i)
            if (SameText(f->gdHead->Fields(i)->FieldName(), field)) return i;
        return -1;
    }
    static void ClickTitle(TfrmTestDocument* f, const char* field) {
        QHeaderView* h = f->gdHead->View()->horizontalHeader();
        const int c = Column(f, field);
        ASSERT_GE(c, 0) << field;
        // Four pixels inside the section's left edge, vertically centred, in header-viewport
        // coordinates.
        const QPointF at(h->sectionViewportPosition(c) + 4, h->height() / 2);
        const QPointF global = h->viewport()->mapToGlobal(at);
        // A press holding the left button, then a release with no buttons held, sent synchronously
        // to the header's viewport, as a real click would arrive.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        }
        QApplication::processEvents();
    }
    // The centre of a cell in the grid's client coordinates.
    static QPoint CellCentre(TwwDBGrid* g, int column, int row) {
        QTableView* v = g->View();
        const QRect r = v->visualRect(v->model()->index(row, column));
        // Mapped from the viewport to the grid widget, because SendClick and the other input
        // helpers take grid client coordinates.
        return v->viewport()->mapTo(g->Widget(), r.center());
    }
    // Pixels of a row that are drawn in colour (neither grey nor white): the text and
    // background a rule gives.
    static int RedPixels(TwwDBGrid* g, int row) {
        QTableView* v = g->View();
        const QImage image = v->viewport()->grab().toImage();
        const QRect r = v->visualRect(v->model()->index(row, 1)).united(
            v->visualRect(v->model()->index(row, v->model()->columnCount() - 1)));
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return n;
    }
    void ColourManaged() {
        // Emptying ADMNH leaves this rule document as the only one: two conditions on gdHead and
        // one on edTK009.
        Db()->Exec("DELETE FROM ADMNH");
        Db()->Exec(
            "INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('RVMI32', '', ?)",
            {Variant(std::string("<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                                 "<condition value=\"TK004='N'\" colorx=\"255\" msg=\"open\"/>"
                                 "<condition value=\"TK004='Y'\" colorx=\"32768\" msg=\"approved\"/>"
                                 "</component><component name=\"edTK009\" enable=\"Y\">"
                                 "<condition value=\"TK004='N'\" colorx=\"255\" msg=\"open\"/>"
                                 "</component></head></colormanager>"))});
        // The user's option, as the options window keeps it.
        TfrmTestDocument* first = OpenDocumentForm("1=1");
        // The option is written through the first window's broker; tests open the window they
        // check after this call, so it starts with the option set.
        first->Brokers->SetUserDefine("InputSettings003/IsColorManage", "True");
    }
};

TEST_P(DocumentGridAidsTest, ATitleClickSortsUpThenDownThenBackToTheQueryOrder) {
    ThreeDocuments();
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ToBrowsePage(f);
    const std::vector<std::string> query{"20240110001", "20240111001", "20240112001"};
    ASSERT_EQ(Numbers(f), query);
    struct Step {
        std::vector<std::string> order;
        int image;  // the title's sort mark: 0 up, 1 down, -1 none
    };
    // Worked from ThreeDocuments: ascending by remark a, b, c gives 12001, 10001, 11001;
    // descending gives 11001, 10001, 12001; the third click drops the sort and the query's TK002
    // order returns; the fourth starts over ascending.
    const std::vector<Step> steps{{{"20240112001", "20240110001", "20240111001"}, 0},
                                  {{"20240111001", "20240110001", "20240112001"}, 1},
                                  {query, -1},
                                  {{"20240112001", "20240110001", "20240111001"}, 0}};
    TField* remark = Head(f).FindField("TK009");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ClickTitle(f, "TK009");
        EXPECT_EQ(Numbers(f), steps[i].order) << "click " << i + 1;
        int image = -1;
        // image is preset to -1, so it stays -1 when the grid gives no sort mark.
        f->gdHead->OnCalcTitleImage(f->gdHead, remark, image);
        EXPECT_EQ(image, steps[i].image) << "click " << i + 1;
    }
    // Key columns have the key colour as title background, others the grid's.
    TBrush key, plain;
    TFont font;
    f->gdHead->OnCalcTitleAttributes(f->gdHead, "TK002", &font, &key);
    f->gdHead->OnCalcTitleAttributes(f->gdHead, "TK009", &font, &plain);
    EXPECT_EQ(key.Color, RGB(0, 200, 200));
    EXPECT_EQ(plain.Color, TBrush().Color);
}

TEST_P(DocumentGridAidsTest, TheSelectionColumnMarksDocumentsBySpaceAndDoubleClick) {
    ThreeDocuments();
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    // Command state is brought up to date before the selection field's visibility is checked.
    f->UpdateCommandState();
    ToBrowsePage(f);
    TdmSingle* dm = f->Module();
    ASSERT_NE(dm->MultiSelectedField, nullptr);
    ASSERT_TRUE(dm->MultiSelectedField->Visible()) << "batch commands are open to admin";
    const int select = Column(f, "MultiSelected");
    ASSERT_GE(select, 0);
    f->gdHead->SetSelectedIndex(select);
    QApplication::processEvents();
    // Space marks row 0, two Downs reach row 2, Space marks it: two marked, with the cursor on
    // 20240112001.
    SendKey(*f->gdHead, VK_SPACE);
    SendKey(*f->gdHead, VK_DOWN);
    SendKey(*f->gdHead, VK_DOWN);
    SendKey(*f->gdHead, VK_SPACE);
    EXPECT_EQ(f->gdHead->SelectedList().size(), 2u);
    EXPECT_EQ(Head(f).FieldByName("TK002").AsString(), "20240112001");
    EXPECT_EQ(dm->MultiSelectedField->DisplayText(), "Y");
    // A double-click on the selection column takes the mark off again; elsewhere it shows the
    // document.
    const QPoint on = CellCentre(f->gdHead, select, 2);
    SendDblClick(*f->gdHead, mbLeft, {}, on.x(), on.y());
    EXPECT_EQ(f->gdHead->SelectedList().size(), 1u);
    EXPECT_EQ(f->pgHead->ActivePage(), f->tbsBrowse);
    // Row 1 was skipped by the Downs, so it shows "N".
    SendKey(*f->gdHead, VK_UP);
    EXPECT_EQ(dm->MultiSelectedField->DisplayText(), "N");
    // Double-clicking on a number cell leaves the selection alone but moves off the browse page.
    const QPoint other = CellCentre(f->gdHead, Column(f, "TK002"), 0);
    SendDblClick(*f->gdHead, mbLeft, {}, other.x(), other.y());
    EXPECT_NE(f->pgHead->ActivePage(), f->tbsBrowse);
    EXPECT_EQ(f->gdHead->SelectedList().size(), 1u);
    // The documents stay read-only on any other column.
    EXPECT_EQ(Head(f).State(), dsBrowse);
}

TEST_P(DocumentGridAidsTest, CtrlClickOnALinkHandsTheHostTheLinkedProgramAndCondition) {
    // The header's equipment-less remark links to the equipment master by two fields.
    Db()->Exec("INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR006, MR007, MR008, MR009, MR010, MR011) "
               "VALUES ('RVMI32', '0003', '', 'TK009', 'TK009', 'EQTI01', 'MJ002', 'MJ002', '', '', '0003')");
    // The doubled quote in the SQL stores EQ-O'1; the built condition doubles it again, giving
    // MJ002='EQ-O''1'.
    Db()->Exec("UPDATE EQTTK SET TK009 = 'EQ-O''1' WHERE TK002 = '20240112001'");
    Db()->Exec("UPDATE EQTTK SET TK009 = '' WHERE TK002 = '20240110001'");
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ToBrowsePage(f);
    // TK009 now appears among the grid's link source fields, after the line fields.
    EXPECT_EQ(f->LinkFields, "TL004\x03TL021\x03TL022\x03TK009");

    RecordingHost host;
    // ExecWork is stubbed to return 0 so that each call is recorded.
    host.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    f->Brokers->HostObject = host.Host();
    const int remark = Column(f, "TK009");
    ASSERT_GE(remark, 0);
    struct Case {
        int row;
        TShiftState shift;
        bool opens;
    };
    // Without ThreeDocuments, row 0 is 20240110001 with an empty remark and row 1 is 20240112001:
    // a plain click does not open, Ctrl on an empty remark does not open, and only Ctrl on row 1
    // opens.
    for (const Case& c : std::vector<Case>{{1, {}, false}, {0, {ssCtrl}, false}, {1, {ssCtrl}, true}}) {
        const QPoint at = CellCentre(f->gdHead, remark, c.row);
        // Moving with the same shift before clicking puts the grid in the hover state a real
        // pointer would leave.
        SendMouseMove(*f->gdHead, c.shift, at.x(), at.y());
        SendClick(*f->gdHead, mbLeft, c.shift, at.x(), at.y());
        EXPECT_EQ(host.Calls("ExecWork").size(), c.opens ? 1u : 0u) << c.row;
    }
    const auto calls = host.Calls("ExecWork");
    ASSERT_EQ(calls.size(), 1u);
    // The program name is element 2 of the first argument; the second argument pairs the program
    // with the condition.
    EXPECT_EQ(VarToStr(calls[0].args[0][2]), "EQTI01");
    EXPECT_TRUE(calls[0].args[1] == VarArrayOf({"EQTI01", "MJ002='EQ-O''1'"}));
    EXPECT_FALSE(f->gdHead->Hint().empty()) << "the link hint shows over a link";

    // A program the user may not open is reported by the host, and nothing opens.
    host.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(-5); });
    // The answer is queued before the click; Pending() of zero afterwards shows that the refusal's
    // message box was shown and answered.
    dialogs.Answer(mrOk);
    const QPoint at = CellCentre(f->gdHead, remark, 1);
    SendMouseMove(*f->gdHead, {ssCtrl}, at.x(), at.y());
    SendClick(*f->gdHead, mbLeft, {ssCtrl}, at.x(), at.y());
    EXPECT_EQ(TakeCodes(), (std::vector<std::string>{"E 000032"}));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(host.Calls("ExecWork").size(), 2u) << "asked once, refused by the host";
}

TEST(LinkConditionTest, EachSourceAndTargetShapeGivesItsCondition) {
    struct Case {
        TLinkRow row;
        std::string a, b;
        int dialect;
        std::string want;
    };
    // The seventh member is "-" in split and twoToOne, and that string shows up as the separator
    // in their conditions.
    const TLinkRow one{"", "TL004", "TL004", "EQTI01", "MJ002", "MJ002", "", ""};
    const TLinkRow split{"", "TL021", "TL021", "MOCI05", "TF001", "TF002", "-", ""};
    const TLinkRow joined{"", "TL021", "TL021", "MOCI05", "TF001", "TF002", "", ""};
    const TLinkRow twoToOne{"", "TL021", "TL022", "MOCI05", "TF001", "TF001", "-", ""};
    const TLinkRow twoToTwo{"", "TL021", "TL022", "MOCI05", "TF001", "TF002", "", ""};
    // For the joined shape under dialect 1, the 16-character source 5801202401050010 comes out as
    // the 15-character 580120240105001; dialect 0 joins with + and, in the split shape, cuts with
    // SUBSTRING to 3 and 4 characters. twoToTwo still builds a condition when only the second
    // value is given.
    for (const Case& c : std::vector<Case>{
             {one, "EQ-001", "", 1, "MJ002='EQ-001'"},
             {one, "", "", 1, ""},
             {one, "O'Neil", "", 1, "MJ002='O''Neil'"},
             {split, "A01-0001", "", 1, "TF001||'-'||TF002='A01-0001'"},
             {split, "A01-0001", "", 0, "SUBSTRING(TF001,1,3)+'-'+SUBSTRING(TF002,1,4)='A01-0001'"},
             {split, "", "", 1, ""},
             {joined, "5801202401050010", "", 1, "TF001||TF002='580120240105001'"},
             {joined, "5801", "", 0, "TF001+TF002='5801'"},
             {twoToOne, "5801", "20240105001", 1, "TF001='5801-20240105001'"},
             {twoToOne, "", "", 1, ""},
             {twoToTwo, "5801", "20240105001", 1, "TF001='5801' and TF002='20240105001'"},
             {twoToTwo, "", "x", 1, "TF001='' and TF002='x'"},
         })
        EXPECT_EQ(LinkCondition(c.row, c.a, c.b, c.dialect), c.want) << c.a << " / " << c.dialect;
}

TEST_P(DocumentGridAidsTest, ColourRulesColourRowsAndAHeadControlAndTheFilterKeepsTheMatchingRows) {
    ThreeDocuments();
    ColourManaged();
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ASSERT_TRUE(f->ColorManaged());
    ASSERT_NE(f->ColorRules, nullptr);
    ASSERT_NE(f->ColorQueryForm, nullptr);
    EXPECT_TRUE(f->btnColorQuery->Visible());
    // One drop-down item for each of gdHead's two conditions.
    ASSERT_EQ(f->pmColorCondition->Items()->Count(), 2);

    ToBrowsePage(f);
    // Enlarged so that all three rows and their columns are painted for the pixel counts.
    f->gdHead->Widget()->resize(900, 300);
    QApplication::processEvents();
    // Open documents (rows 1 and 2) are written in red, the approved one (row 0) is not.
    EXPECT_EQ(RedPixels(f->gdHead, 0), 0);
    EXPECT_GT(RedPixels(f->gdHead, 1), 10);
    EXPECT_GT(RedPixels(f->gdHead, 2), 10);
    // The remark edit is written in red on open documents only.
    SendKey(*f->gdHead, VK_DOWN);
    EXPECT_EQ(f->edTK009->Font()->Color(), RGB(255, 0, 0));
    SendKey(*f->gdHead, VK_UP);
    EXPECT_NE(f->edTK009->Font()->Color(), RGB(255, 0, 0));

    // The filter: tick "approved" in the colour window.
    dialogs.AnswerForm([&](TForm& form) {
        auto& c = static_cast<TColorQBEForm&>(form);
        SendClick(*c.Box(1), mbLeft, {}, 4, 4);
        SendClick(*c.btnOK, mbLeft, {}, 5, 5);
    });
    SendClick(*f->btnColorQuery, mbLeft, {}, 5, 5);
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240110001"}));
    // The filter is applied apart from the query's condition, so a refresh with LastCondition
    // brings every document back.
    EXPECT_EQ(f->LastCondition(), "1=1") << "the filter is not what a refresh reads";
    // The drop-down's condition ticks only itself.
    f->pmColorCondition->Items()->Items(0)->Click();
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240111001", "20240112001"}));
    f->RunQuery(Head(f), f->LastCondition(), f->LastOrder());
    EXPECT_EQ(Numbers(f).size(), 3u);
}

TEST_P(DocumentGridAidsTest, ARuleDocumentThatDoesNotParseLeavesTheWindowWithoutColours) {
    ColourManaged();
    // Cut short inside an element, the rule document no longer parses as XML.
    Db()->Exec("UPDATE ADMNH SET NH003 = '<colormanager><head><component'");
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    // The user's option still reads as on; only the rules and the colour button are gone.
    EXPECT_TRUE(f->ColorManaged());
    EXPECT_EQ(f->ColorRules, nullptr);
    EXPECT_FALSE(f->btnColorQuery->Visible());
    EXPECT_EQ(Numbers(f).size(), 2u) << "the documents are still listed";
}

TEST_P(DocumentGridAidsTest, TheQueryButtonDropsDownTheSavedSchemesAndRunsTheOneChosen) {
    Db()->Exec("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, CREATE_DATE) VALUES "
               "(?, 'admin', 'RVMI32', ?, 0, '20240116')",
               {Variant(std::string("一张单据")), Variant(std::string("40\a单号\r\n=\r\n20240112001\r\nAND\b"))});
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ASSERT_EQ(Numbers(f).size(), 2u);
    QMenu* menu = f->pmCondition->Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(f->btnQuery->Button()->menu(), menu) << "the query button drops the schemes down";
    // The item list is filled when the menu is about to show, so the signal is emitted by hand.
    emit menu->aboutToShow();
    TMenuItem* items = f->pmCondition->Items();
    std::vector<std::string> names;
    // Captions are converted from code page 936 and sorted, because the menu's order is not
    // checked.
    for (int i = 0; i < items->Count(); ++i) names.push_back(ToUtf8(items->Items(i)->Caption(), 936));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"一张单据", "本月单据"}));
    for (int i = 0; i < items->Count(); ++i)
        if (ToUtf8(items->Items(i)->Caption(), 936) == "一张单据") items->Items(i)->Click();
    EXPECT_EQ(Numbers(f), (std::vector<std::string>{"20240112001"}));
    // Opened again, the list is read again: a scheme deleted meanwhile is gone.
    Db()->Exec("DELETE FROM DOCUS WHERE CREATE_DATE = '20240116'");
    // Emitting the signal again reads the table anew, so the deleted scheme is dropped from the
    // items.
    emit menu->aboutToShow();
    EXPECT_EQ(items->Count(), 1);
}

TEST_P(DocumentGridAidsTest, CtrlClickOnALinkInTheLinesOpensTheEquipmentOfThatLine) {
    TfrmTestDocument* f = OpenDocumentForm("1=1");
    f->RunQuery(Head(f), "1=1", "TK002");
    ASSERT_TRUE(Head(f).Locate("TK002", Variant("20240112001")));
    // The line grid gdBody1 sits on the first header page.
    f->pgHead->SetActivePage(f->tbsHead1);
    QApplication::processEvents();
    RecordingHost host;
    host.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    f->Brokers->HostObject = host.Host();
    int column = -1;
    for (int i = 0; i < f->gdBody1->FieldCount(); ++i)
        if (SameText(f->gdBody1->Fields(i)->FieldName(), "TL004")) column = i;
    ASSERT_GE(column, 0);
    const QPoint at = CellCentre(f->gdBody1, column, 0);
    SendMouseMove(*f->gdBody1, {ssCtrl}, at.x(), at.y());
    SendClick(*f->gdBody1, mbLeft, {ssCtrl}, at.x(), at.y());
    const auto calls = host.Calls("ExecWork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args[1] == VarArrayOf({"EQTI01", "MJ002='EQ-004'"}));
}

// Every test above runs once per backend from HubBackends(), named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DocumentGridAidsTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
