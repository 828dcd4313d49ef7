// The data grid driven by synthesised keys and clicks: columns from the fields, the view and the
// data set moving together, Enter as Tab, title clicks, multi-select, in-place editing with
// posting and refusals, check-box and mapped combo cells, cell colours, and the model protocol.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include "platform/component/TypInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DBGridModel.h"
#include "platform/grid/GridClasses.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterGridClasses();
        cds.FieldDefs().Add("CODE", ftString, 8);
        cds.FieldDefs().Add("QTY", ftInteger);
        cds.FieldDefs().Add("FLAG", ftString, 1);
        cds.FieldDefs().Add("KIND", ftString, 1);
        cds.FieldDefs().Add("NAME", ftString, 20);
        cds.FieldDefs().Add("HIDDEN", ftString, 4);
        cds.CreateDataSet();
        cds.FieldByName("HIDDEN").SetVisible(false);
        cds.FieldByName("CODE").SetDisplayLabel("Code");
        cds.FieldByName("CODE").SetDisplayWidth(6);
        for (int i = 1; i <= 5; ++i)
            cds.AppendRecord({Variant("C" + std::to_string(i)), Variant(i), Variant(i % 2 ? "Y" : "N"),
                              Variant(i % 2 ? "A" : "B"), Variant("name" + std::to_string(i)), Variant("h")});
        cds.First();
        source.SetDataSet(&cds);
        form = Construct<TForm>(nullptr);
        form->SetBounds(0, 0, 560, 320);
        grid = Construct<TwwDBGrid>(form);
        grid->SetName("gdTest");
        grid->SetParent(form);
        grid->SetBounds(0, 0, 540, 280);
        grid->SetDataSource(&source);
        form->Show();
        QApplication::processEvents();
        grid->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override { Free(form); }

    QTableView* View() const { return grid->View(); }
    int Column(const char* name) const { return grid->Model()->ColumnOf(cds.FindField(name)); }
    // The centre of a cell in the grid's client coordinates.
    QPoint Centre(int column, int row) const { return grid->CellRect(column, row).center(); }
    void Click(int column, int row, TShiftState shift = {}) {
        const QPoint p = Centre(column, row);
        SendClick(*grid, mbLeft, shift, p.x(), p.y());
    }
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(View()->indexWidget(View()->currentIndex())); }
    std::string Value(const char* field, int recNo) const {
        std::string v;
        cds.ReadRecord(recNo, [&] { v = cds.FieldByName(field).AsString(); });
        return v;
    }

    TScriptedModalService modal;
    ScopedModalService useModal{modal};
    TClientDataSet cds{"cdsDemo"};
    TDataSource source;
    TForm* form = nullptr;
    TwwDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, ColumnsAreTheVisibleFieldsWithTheirLabelsWidthsAndAlignment) {
    ASSERT_EQ(grid->FieldCount(), 5);
    EXPECT_EQ(Column("HIDDEN"), -1);
    auto* model = grid->Model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Code");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "QTY");
    // A value as wide as the display width (six digits) and the title fit inside the text
    // insets (2 left, 3 right, 3 each side for titles) and the grid line: nothing is cut.
    const QFontMetrics fm(grid->Font()->ToQFont());
    EXPECT_GE(grid->ColWidths(0), fm.horizontalAdvance(QString(6, '0')) + 2 + 3 + 1);
    EXPECT_GE(grid->ColWidths(0), fm.horizontalAdvance("Code") + 3 + 3 + 1);
    EXPECT_EQ(model->data(model->index(2, 1), Qt::DisplayRole).toString(), "3");
    EXPECT_TRUE(model->data(model->index(2, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(model->data(model->index(2, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    // Hiding a field lays the grid out again.
    cds.FieldByName("NAME").SetVisible(false);
    EXPECT_EQ(grid->FieldCount(), 4);
    EXPECT_EQ(Column("NAME"), -1);
}

TEST_F(DBGridTest, TheViewAndTheDataSetMoveTogetherBothWays) {
    SendKey(*grid, VK_DOWN);
    EXPECT_EQ(cds.RecNo(), 2);
    SendKey(*grid, VK_END, {ssCtrl});
    EXPECT_EQ(cds.RecNo(), 5);
    cds.SetRecNo(3);
    EXPECT_EQ(View()->currentIndex().row(), 2);
    Click(Column("NAME"), 0);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(grid->SelectedField(), cds.FindField("NAME"));
    // Re-sorting keeps the current record current, now on its new row.
    cds.SetRecNo(2);
    cds.AddIndex("byQtyDesc", "QTY", 0, "QTY");
    cds.SetIndexName("byQtyDesc");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "C2");
    EXPECT_EQ(View()->currentIndex().row(), cds.RecNo() - 1);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, 0), Qt::DisplayRole).toString(), "C5");
}

TEST_F(DBGridTest, EnterMovesToTheNextColumnAsTabDoes) {
    grid->SetSelectedIndex(0);
    for (Word key : {VK_RETURN, VK_TAB}) {
        SCOPED_TRACE(key);
        const int before = grid->SelectedIndex();
        SendKey(*grid, key);
        EXPECT_EQ(grid->SelectedIndex(), before + 1);
    }
    // From the last column to the first of the next record, moving the data set.
    grid->SetSelectedIndex(grid->FieldCount() - 1);
    SendKey(*grid, VK_RETURN);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(cds.RecNo(), 2);
    // Without the key option Enter stays Enter.
    grid->SetKeyOptions(0);
    grid->SetOptions(grid->Options() & ~(1u << dgTabs));
    SendKey(*grid, VK_RETURN);
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DBGridTest, ATitleClickNamesTheFieldWhenTitlesAreButtons) {
    std::vector<std::string> clicked;
    grid->OnTitleButtonClick = [&](TObject* sender, std::string field) {
        EXPECT_EQ(sender, grid);
        clicked.push_back(field);
    };
    const QRect title = grid->CellRect(Column("QTY"), 0);
    SendClick(*grid, mbLeft, {}, title.center().x(), grid->TitleHeight() / 2);
    EXPECT_TRUE(clicked.empty());
    grid->SetTitleButtons(true);
    SendClick(*grid, mbLeft, {}, title.center().x(), grid->TitleHeight() / 2);
    EXPECT_EQ(clicked, std::vector<std::string>{"QTY"});
    EXPECT_EQ(cds.RecNo(), 1);  // a title click moves no record
}

TEST_F(DBGridTest, MultiSelectKeepsBookmarksInSelectionOrder) {
    grid->SetOptions(grid->Options() | (1u << dgMultiSelect));
    Click(0, 3, {ssCtrl});
    Click(0, 0, {ssCtrl});
    ASSERT_EQ(grid->SelectedList().size(), 2u);
    EXPECT_EQ(grid->SelectedList()[0], cds.RecordBookmark(4));
    EXPECT_EQ(grid->SelectedList()[1], cds.RecordBookmark(1));
    Click(0, 3, {ssCtrl});  // again: unselected
    ASSERT_EQ(grid->SelectedList().size(), 1u);
    EXPECT_EQ(grid->SelectedList()[0], cds.RecordBookmark(1));
    Click(0, 2, {ssShift});  // a range from the last plain or Ctrl click (row 3)
    EXPECT_EQ(grid->SelectedList().size(), 3u);
    for (int recNo : {1, 3, 4}) EXPECT_TRUE(grid->IsSelected(cds.RecordBookmark(recNo))) << recNo;
    EXPECT_FALSE(grid->IsSelected(cds.RecordBookmark(2)));
    // The selected records follow their data, not their rows: quantities 1, 3 and 4.
    cds.AddIndex("byQtyDesc", "QTY", 0, "QTY");
    cds.SetIndexName("byQtyDesc");
    for (int recNo : {5, 3, 2}) EXPECT_TRUE(grid->IsSelected(cds.RecordBookmark(recNo))) << recNo;
    grid->SelectAll();
    EXPECT_EQ(grid->SelectedList().size(), 5u);
    // A deleted record leaves the list.
    cds.First();
    cds.Delete();
    EXPECT_EQ(grid->SelectedList().size(), 4u);
    grid->UnselectAll();
    EXPECT_TRUE(grid->SelectedList().empty());
    grid->SetOptions(grid->Options() & ~(1u << dgMultiSelect));
    Click(0, 1, {ssCtrl});
    EXPECT_TRUE(grid->SelectedList().empty());
}

TEST_F(DBGridTest, TypingEditsTheCellAndLeavingTheRecordPostsIt) {
    grid->SetSelectedField(cds.FindField("NAME"));
    SendChars(*grid, "pump");
    ASSERT_TRUE(grid->EditorMode());
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "pump");
    EXPECT_EQ(cds.State(), dsEdit);
    SendKey(*grid, VK_DOWN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(Value("NAME", 1), "pump");
    // Esc while editing throws the typed text away and leaves the stored value.
    SendChars(*grid, "x");
    SendKey(*grid, VK_ESCAPE);
    SendKey(*grid, VK_ESCAPE);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(Value("NAME", 2), "name2");
}

// Each key that ends an edit closes the editor in the view that opened it, never in the fixed
// columns' view beside it (which would warn of an editor that is not its own).
TEST_F(DBGridTest, EndingAnEditClosesTheEditorOnlyInItsOwnView) {
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.push_back(text.toStdString());
    });
    for (int fixed : {0, 1}) {
        grid->SetFixedCols(fixed);
        for (Word key : {VK_RETURN, VK_TAB, VK_DOWN, VK_ESCAPE}) {
            SCOPED_TRACE(std::to_string(fixed) + " fixed, key " + std::to_string(key));
            cds.First();
            grid->SetSelectedField(cds.FindField("NAME"));
            SendChars(*grid, "k");
            ASSERT_TRUE(grid->EditorMode());
            SendKey(*grid, key);
            EXPECT_FALSE(grid->EditorMode());
            if (cds.State() != dsBrowse) cds.Cancel();
        }
    }
    qInstallMessageHandler(previous);
    for (const std::string& w : warnings) EXPECT_EQ(w.find("closeEditor"), std::string::npos) << w;
}

TEST_F(DBGridTest, ARefusedValueKeepsTheEditorOpenWithTheTypedText) {
    cds.FieldByName("NAME").OnValidate = [](TField& f) {
        if (f.AsString() == "bad") throw EAbort("");
    };
    grid->SetSelectedField(cds.FindField("NAME"));
    SendChars(*grid, "bad");
    for (Word key : {VK_TAB, VK_RETURN, VK_DOWN}) {
        SCOPED_TRACE(key);
        SendKey(*grid, key);
        ASSERT_TRUE(grid->EditorMode());
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->text(), "bad");
        EXPECT_EQ(grid->SelectedField(), cds.FindField("NAME"));
        EXPECT_EQ(cds.RecNo(), 1);
    }
    // A click on another record is refused the same way.
    Click(0, 3);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(cds.RecNo(), 1);
    // Corrected, the value goes through; Tab from the last column posts and goes on to the
    // next record.
    ASSERT_TRUE(Editor()->hasFocus());
    Editor()->setText("good");
    SendKey(*grid, VK_TAB);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(Value("NAME", 1), "good");
    EXPECT_TRUE(modal.Shown().empty());  // EAbort is silent
}

TEST_F(DBGridTest, CheckBoxCellsToggleTheStoredValue) {
    cds.ControlType = {"FLAG;CheckBox;Y;N"};
    grid->SetDataSource(&source);  // lays the columns out again with the control types
    const int flag = Column("FLAG");
    ASSERT_EQ(Value("FLAG", 1), "Y");
    Click(flag, 0);
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "N");
    SendKey(*grid, VK_SPACE);
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "Y");
    Click(flag, 1);  // another record: the first is posted, the second toggled
    EXPECT_EQ(Value("FLAG", 1), "Y");
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "Y");
    EXPECT_FALSE(grid->EditorMode());
    // A read-only grid draws the box but does not change it.
    cds.Post();
    grid->SetReadOnly(true);
    Click(flag, 2);
    EXPECT_EQ(Value("FLAG", 3), "Y");
    EXPECT_EQ(cds.State(), dsBrowse);
}

TEST_F(DBGridTest, MappedComboCellsShowTheDisplayTextAndStoreTheValue) {
    auto* combo = Construct<TComboBox>(form);
    combo->SetName("cboKind");
    combo->Items()->Add("Alpha\tA");
    combo->Items()->Add("Beta\tB");
    cds.ControlType = {"KIND;CustomEdit;cboKind"};
    grid->SetDataSource(&source);
    const int kind = Column("KIND");
    auto* model = grid->Model();
    EXPECT_EQ(model->data(model->index(0, kind), Qt::DisplayRole).toString(), "Alpha");
    EXPECT_EQ(model->data(model->index(1, kind), Qt::DisplayRole).toString(), "Beta");
    Click(kind, 0);
    Click(kind, 0);  // a click on the current cell opens the list
    auto* box = qobject_cast<QComboBox*>(View()->indexWidget(View()->currentIndex()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "Alpha");
    box->setCurrentIndex(1);
    SendKey(*grid, VK_RETURN);
    EXPECT_EQ(cds.FieldByName("KIND").AsString(), "B");
    EXPECT_EQ(model->data(model->index(0, kind), Qt::DisplayRole).toString(), "Beta");
}

// A control type may name an edit with a dialog button rather than a combo: the cell is typed
// as text and stores what was typed.
TEST_F(DBGridTest, ACellWhoseControlHasNoItemsIsTypedAsText) {
    auto* lookup = Construct<TEdit>(form);
    lookup->SetName("cboName");
    lookup->SetVisible(false);
    cds.ControlType = {"NAME;CustomEdit;cboName"};
    grid->SetDataSource(&source);
    const int name = Column("NAME");
    auto* model = grid->Model();
    EXPECT_EQ(model->data(model->index(0, name), Qt::DisplayRole).toString(), "name1");
    Click(name, 0);
    SendChars(*grid, "typed");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(View()->indexWidget(View()->currentIndex())), nullptr);
    SendKey(*grid, VK_RETURN);
    EXPECT_EQ(Value("NAME", 1), "typed");
}

// A field's edit mask shapes the cell's typing; the field receives the text with the mask's
// separators.
TEST_F(DBGridTest, AMaskedCellIsTypedIntoItsMask) {
    TField& code = cds.FieldByName("CODE");
    code.EditMask = "99-99;1; ";
    std::string written;
    code.OnSetText = [&written](TField& f, const std::string& text) {
        written = text;
        f.SetAsString(text);
    };
    const int column = Column("CODE");
    Click(column, 0);
    SendChars(*grid, "1234");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->inputMask().toStdString(), "00-00");
    SendKey(*grid, VK_RETURN);
    EXPECT_EQ(written, "12-34");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "12-34");
}

TEST_F(DBGridTest, TheCellColourEventColoursTheDrawnCells) {
    grid->OnCalcCellColors = [&](TObject*, TField* field, TGridDrawState, bool, TFont* font, TBrush* brush) {
        // Runs while the fields show the cell's record.
        if (field->FieldName() == "QTY" && cds.FieldByName("QTY").AsInteger() >= 4) brush->Color = clRed;
        font->SetColor(clBlack);
    };
    View()->viewport()->update();
    const QImage shot = View()->viewport()->grab().toImage();
    auto pixel = [&](int column, int row) {
        const QRect r = View()->visualRect(grid->Model()->index(row, column));
        return shot.pixelColor(r.left() + 2, r.top() + 2);
    };
    const int qty = Column("QTY");
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pixel(qty, row) == QColor(255, 0, 0), row >= 3);
        EXPECT_NE(pixel(0, row), QColor(255, 0, 0));
    }
}

TEST_F(DBGridTest, FixedColumnsAreSkippedByTabAndNotEdited) {
    grid->SetFixedCols(1);
    grid->SetSelectedIndex(grid->FieldCount() - 1);
    SendKey(*grid, VK_TAB);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(cds.RecNo(), 2);
    grid->SetSelectedIndex(0);
    SendChars(*grid, "Z");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "C2");
}

TEST_F(DBGridTest, FixedColumnsStayAtTheLeftWhenTheOthersScroll) {
    grid->SetBounds(0, 0, 200, 200);
    for (int c = 0; c < grid->FieldCount(); ++c) grid->SetColWidths(c, 70);
    grid->SetFixedColor(clRed);
    grid->SetFixedCols(1);
    QApplication::processEvents();
    const QRect before = grid->CellRect(0, 1);
    // Tab to the last column scrolls the view right; it ends up beside the fixed column.
    grid->SetSelectedIndex(1);
    for (int c = 1; c < grid->FieldCount() - 1; ++c) SendKey(*grid, VK_TAB);
    QApplication::processEvents();
    ASSERT_EQ(grid->SelectedIndex(), grid->FieldCount() - 1);
    ASSERT_GT(View()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid->CellRect(0, 1), before);
    EXPECT_GE(grid->CellRect(grid->SelectedIndex(), 1).left(), before.right());
    // Drawn there: the fixed colour with its title above, the scrolled column beside it.
    const QImage shot = grid->Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(before.left() + 2, before.top() + 2), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(before.right() + 4, before.top() + 2), QColor(255, 0, 0));
    // Without fixed columns the first column scrolls away.
    grid->SetFixedCols(0);
    QApplication::processEvents();
    EXPECT_LT(grid->CellRect(0, 1).left(), before.left());
    grid->SetFixedCols(1);
    QApplication::processEvents();
    // A click there goes to the fixed cell's record.
    SendClick(*grid, mbLeft, {}, before.center().x(), grid->CellRect(0, 3).center().y());
    EXPECT_EQ(cds.RecNo(), 4);
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DBGridTest, TheModelKeepsTheItemModelProtocolThroughDataSetChanges) {
    static std::vector<std::string> failures;
    failures.clear();
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
        if (msg.contains("FAIL")) failures.push_back(msg.toStdString());
    });
    {
        QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        cds.Append();
        EXPECT_EQ(grid->RowCount(), 6);
        EXPECT_EQ(View()->currentIndex().row(), 5);
        cds.Cancel();
        EXPECT_EQ(grid->RowCount(), 5);
        cds.SetRecNo(2);
        cds.Insert();  // before record 2
        EXPECT_EQ(View()->currentIndex().row(), 1);
        EXPECT_EQ(grid->Model()->data(grid->Model()->index(2, 0), Qt::DisplayRole).toString(), "C2");
        cds.FieldByName("CODE").SetAsString("NEW");
        cds.Post();
        EXPECT_EQ(grid->RowCount(), 6);
        cds.Delete();
        cds.AddIndex("byQtyDesc", "QTY", 0, "QTY");
        cds.SetIndexName("byQtyDesc");
        const Variant data = cds.Data();
        cds.Close();
        EXPECT_EQ(grid->RowCount(), 0);
        EXPECT_EQ(grid->FieldCount(), 0);
        cds.SetData(data);
        EXPECT_EQ(grid->RowCount(), 5);
        EXPECT_EQ(grid->FieldCount(), cds.FieldCount());  // fields made anew, all visible
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(DBGridTest, TheGridIsARegisteredComponentWithPublishedPropertiesAndEvents) {
    EXPECT_EQ(&FindClass("TwwDBGrid"), &TwwDBGrid::StaticClass());
    SetSetProp(grid, "Options", "[dgTitles,dgIndicator,dgMultiSelect]");
    EXPECT_TRUE(grid->HasOption(dgMultiSelect));
    EXPECT_FALSE(grid->HasOption(dgEditing));
    EXPECT_EQ(grid->IndicatorWidth(), View()->verticalHeader()->width());
    SetOrdProp(grid, "TitleButtons", 1);
    EXPECT_TRUE(grid->TitleButtons());
    SetOrdProp(grid, "FixedCols", 2);
    EXPECT_EQ(grid->FixedCols(), 2);
    for (const char* event : {"OnCalcCellColors", "OnTitleButtonClick", "OnCalcTitleAttributes", "OnCalcTitleImage",
                              "OnColEnter", "OnColExit", "OnKeyDown", "OnDblClick", "OnMouseDown"})
        EXPECT_NE(GetPropInfo(grid, event), nullptr) << event;
    EXPECT_NE(GetPropInfo(grid, "DataSource"), nullptr);
    // Without dgEditing typing does not edit.
    SendChars(*grid, "q");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds.State(), dsBrowse);
}

}  // namespace
}  // namespace tv::test
