// The document grid: row colours by record number and the current record, the colour event
// chain, check-box pictures, empty rows below the records and the click there that appends,
// the accounting-style amount drawing, fitting the columns, loading from a resource, and
// pictures of a grid in the GB and BIG5 code pages.
#include <gtest/gtest.h>

#include <numeric>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include "controls/CheckPictures.h"
#include "controls/FDBGrid.h"
#include "controls/LibProps.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DBGridModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/TextCodec.h"
#include "res/GridForm.h"

namespace tv::test {

// The form is built from the GridForm resource; the class info maps the resource's pnlGrid and
// gdBody to these members and its event names to these methods.
class TfrmGrid : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmGrid>("TfrmGrid", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::GridForm)
                                           .Field("pnlGrid", &TfrmGrid::pnlGrid)
                                           .Field("gdBody", &TfrmGrid::gdBody)
                                           .Method("gdBodyTitleButtonClick", &TfrmGrid::gdBodyTitleButtonClick)
                                           .Method("gdBodyCalcCellColors", &TfrmGrid::gdBodyCalcCellColors)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Records the field name of each title button click, in order.
    void gdBodyTitleButtonClick(TObject*, std::string field) { titles.push_back(field); }
    // Paints the CODE cell of record C2 yellow; the field may be null and is checked first.
    void gdBodyCalcCellColors(TObject*, TField* field, TGridDrawState, bool, TFont*, TBrush* brush) {
        if (field && field->FieldName() == "CODE" && field->AsString() == "C2") brush->Color = clYellow;
    }

    TPanel* pnlGrid = nullptr;
    TFDBGrid* gdBody = nullptr;
    std::vector<std::string> titles;
};

namespace {

// TColor keeps red in the low byte, then green, then blue, so 0x0000FF becomes QColor(255, 0, 0).
QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A data set of a few records, a form and a document grid over it.
class FDBGridTest : public ::testing::Test {
protected:
    // Builds three records, C1 to C3, with QTY 1 to 3, AMOUNT 1234.5, 2469 and 3703.5, and FLAG Y,
    // N, Y. It then shows a grid over them on a 560 by 300 form, with record 1 current.
    void SetUp() override {
        EnsureApplication();
        RegisterFDBGrid();
        cds.FieldDefs().Add("CODE", ftString, 8);
        cds.FieldDefs().Add("QTY", ftInteger);
        cds.FieldDefs().Add("AMOUNT", ftFloat);
        cds.FieldDefs().Add("FLAG", ftString, 1);
        cds.CreateDataSet();
        cds.FieldByName("AMOUNT").SetDisplayWidth(14);
        for (int i = 1; i <= 3; ++i)
            cds.AppendRecord({Variant("C" + std::to_string(i)), Variant(i), Variant(i * 1234.5), Variant(i % 2 ? "Y" : "N")});
        cds.First();
        source.SetDataSet(&cds);
        form = Construct<TForm>(nullptr);
        form->SetBounds(0, 0, 560, 300);
        grid = Construct<TFDBGrid>(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 540, 0);
        // The height holds the title row and ten rows plus 4 pixels, so seven rows stay below the
        // three records.
        grid->SetHeight(grid->TitleHeight() + 10 * grid->RowHeight() + 4);  // room for ten rows
        grid->SetDataSource(&source);
        // The form is shown and events are processed, so cell rectangles and row height are real
        // when the tests read them.
        form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { Free(form); }

    // Both the cells and the indicator column are asked to repaint before the cells' viewport is
    // grabbed. The picture is in viewport coordinates, the same as visualRect.
    QImage Shot() const {
        grid->View()->viewport()->update();
        grid->View()->verticalHeader()->viewport()->update();
        return grid->View()->viewport()->grab().toImage();
    }
    QRect Cell(int column, int row) const { return grid->View()->visualRect(grid->Model()->index(row, column)); }
    QColor CellColour(const QImage& shot, int column, int row) const {
        const QRect r = Cell(column, row);
        // Sampling one pixel in from the corner keeps clear of the grid lines.
        return shot.pixelColor(r.left() + 1, r.top() + 1);
    }
    int Column(const char* name) const { return grid->Model()->ColumnOf(cds.FindField(name)); }
    // A point below the last record, in the given column, in client coordinates.
    QPoint Below(int column, int rowsBelow = 1) const {
        const QRect last = grid->CellRect(column, grid->RowCount() - 1);
        // The y is the middle of the chosen empty row: with a row height of 20 and rowsBelow 1, it
        // is 10 below the last record's bottom.
        return {last.center().x(), last.bottom() + rowsBelow * grid->RowHeight() - grid->RowHeight() / 2};
    }

    TScriptedModalService modal;
    ScopedModalService useModal{modal};
    TClientDataSet cds{"cdsBody"};
    TDataSource source;
    TForm* form = nullptr;
    TFDBGrid* grid = nullptr;
};

TEST_F(FDBGridTest, RowsTakeTheColourOfTheirRecordNumberAndTheCurrentOneTheFocusColour) {
    const TFDBGridColors& colors = *grid->GridColors();
    EXPECT_EQ(Q(colors.OddRecColor()), QColor(251, 255, 236));
    EXPECT_EQ(Q(colors.EvenRecColor()), QColor(206, 249, 231));
    EXPECT_EQ(Q(colors.FocusRecColor()), QColor(183, 220, 242));
    struct Case {
        int current;                 // record made current
        std::vector<TColor> rows;    // expected colour of rows 1..3
    };
    const TColor odd = colors.OddRecColor(), even = colors.EvenRecColor(), focus = colors.FocusRecColor();
    // Records 1 and 3 are odd and record 2 even, and the current record takes the focus colour
    // over either; with record 2 current the rows read odd, focus, odd.
    for (const Case& c : {Case{1, {focus, even, odd}}, Case{2, {odd, focus, odd}}, Case{3, {odd, even, focus}}}) {
        SCOPED_TRACE(c.current);
        cds.SetRecNo(c.current);
        const QImage shot = Shot();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < grid->FieldCount(); ++column)
                EXPECT_EQ(CellColour(shot, column, row), Q(c.rows[static_cast<std::size_t>(row)])) << row << "," << column;
    }
    // Changing a colour repaints with it.
    grid->GridColors()->SetOddRecColor(clAqua);
    EXPECT_EQ(CellColour(Shot(), 0, 0), Q(clAqua));
}

TEST_F(FDBGridTest, TheCellColourEventRunsAfterTheRowColoursAndMayOverrideThem) {
    // The handler reads QTY from the data set, not from the cell, so the test relies on the grid
    // making each row's record current while it paints that row. Only the QTY cell of the second
    // row turns red.
    grid->OnCalcCellColors = [&](TObject*, TField* field, TGridDrawState, bool, TFont*, TBrush* brush) {
        if (field->FieldName() == "QTY" && cds.FieldByName("QTY").AsInteger() == 2) brush->Color = clRed;
    };
    const QImage shot = Shot();
    EXPECT_EQ(CellColour(shot, Column("QTY"), 1), QColor(255, 0, 0));
    // The other cells of that row keep the even colour, and the third row is untouched.
    EXPECT_EQ(CellColour(shot, Column("CODE"), 1), Q(grid->GridColors()->EvenRecColor()));
    EXPECT_EQ(CellColour(shot, Column("QTY"), 2), Q(grid->GridColors()->OddRecColor()));
}

TEST_F(FDBGridTest, CheckBoxCellsShowTheModulesPicturesAndAClickTogglesTheValue) {
    // The data source is set again after ControlType so the grid takes up the check-box entry for
    // FLAG.
    cds.ControlType = {"FLAG;CheckBox;Y;N"};
    grid->SetDataSource(&source);
    const int flag = Column("FLAG");
    auto pictureAt = [&](const QImage& shot, int row) {
        const QRect r = Cell(flag, row);
        const QPixmap& on = CheckPicture(true);
        // The picture is expected centred in the cell, shifted 2 right and 1 down; the cut-out is
        // converted so it compares with the painted reference.
        const int x = r.left() + (r.width() - on.width()) / 2 + 2, y = r.top() + (r.height() - on.height()) / 2 + 1;
        return shot.copy(x, y, on.width(), on.height()).convertToFormat(QImage::Format_RGB32);
    };
    // The reference is the module's picture painted over the row's background colour.
    auto picture = [&](bool checked, TColor back) {
        QImage img(CheckPicture(checked).size(), QImage::Format_RGB32);
        img.fill(Q(back));
        QPainter p(&img);
        p.drawPixmap(0, 0, CheckPicture(checked));
        return img;
    };
    QImage shot = Shot();
    // Row 0 is the current record, so its background is the focus colour.
    EXPECT_EQ(pictureAt(shot, 0), picture(true, grid->GridColors()->FocusRecColor()));   // "Y"
    EXPECT_EQ(pictureAt(shot, 1), picture(false, grid->GridColors()->EvenRecColor()));   // "N"
    // The checked and unchecked pictures differ, so the comparisons above tell them apart.
    EXPECT_NE(picture(true, clWhite), picture(false, clWhite));
    const QPoint p = grid->CellRect(flag, 1).center();
    // The click makes record 2 current and turns its N into Y, and the record is then posted.
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "Y");
    cds.Post();
    // After the post, row 1 shows the checked picture over the focus colour.
    EXPECT_EQ(pictureAt(Shot(), 1), picture(true, grid->GridColors()->FocusRecColor()));
}

TEST_F(FDBGridTest, EmptyRowsWithGridLinesContinueBelowTheRecords) {
    QImage shot = Shot();
    // Ten rows fit and three hold records, leaving seven empty rows, or eight if the partial row
    // at the bottom is counted.
    EXPECT_GE(grid->BlankRowsDrawn(), 7);
    EXPECT_LE(grid->BlankRowsDrawn(), 8);
    const QRect last = Cell(0, 2);
    const int rh = grid->RowHeight();
    // Record 4 would be even, 5 odd; each empty row ends in a grid line.
    EXPECT_EQ(shot.pixelColor(last.left() + 2, last.bottom() + 3), Q(grid->GridColors()->EvenRecColor()));
    EXPECT_EQ(shot.pixelColor(last.left() + 2, last.bottom() + rh + 3), Q(grid->GridColors()->OddRecColor()));
    // One row height below the last record's bottom is the next grid line, in silver (192, 192,
    // 192); the last cell's right edge carries a vertical line of the same colour.
    EXPECT_EQ(shot.pixelColor(last.left() + 2, last.bottom() + rh), QColor(192, 192, 192));
    EXPECT_EQ(shot.pixelColor(last.right(), last.bottom() + 3), QColor(192, 192, 192));
    // The indicator column goes on in the title colour.
    const QImage indicator = grid->View()->verticalHeader()->viewport()->grab().toImage();
    // The indicator is grabbed from the vertical header, and its empty rows use the title colour.
    EXPECT_EQ(indicator.pixelColor(indicator.width() / 2, last.bottom() + rh / 2 + 1), Q(ColorToRGB(grid->TitleColor())));
    // With blank drawing off, no empty row is drawn and the area below shows the grid's own
    // colour.
    grid->SetGrawGridInBlank(false);
    shot = Shot();
    EXPECT_EQ(grid->BlankRowsDrawn(), 0);
    EXPECT_EQ(shot.pixelColor(last.left() + 2, last.bottom() + 3), Q(ColorToRGB(grid->Color())));
}

TEST_F(FDBGridTest, AClickBelowTheRecordsAppendsOneRecordAndSelectsTheClickedColumn) {
    const int qty = Column("QTY"), amount = Column("AMOUNT");
    // The first click below the records starts an insert at the end, adding a fourth row, and puts
    // the cell cursor in the clicked column.
    QPoint p = Below(qty);
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    ASSERT_EQ(cds.State(), dsInsert);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->SelectedIndex(), qty);
    EXPECT_EQ(grid->View()->currentIndex().row(), 3);
    // Again while the new record is unchanged and last: only the column moves.
    p = Below(amount);
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    EXPECT_EQ(cds.State(), dsInsert);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->SelectedIndex(), amount);
    // Once it holds something, a click posts it and appends the next.
    cds.FieldByName("CODE").SetAsString("C4");
    // Clicked again after CODE got a value, the record is posted and another is appended: four
    // records and five rows.
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    EXPECT_EQ(cds.State(), dsInsert);
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(grid->RowCount(), 5);
    // An unchanged record inserted in the middle is dropped for the appended one.
    cds.Cancel();
    cds.SetRecNo(2);
    cds.Insert();
    ASSERT_EQ(grid->RowCount(), 5);
    p = Below(qty);
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    EXPECT_EQ(cds.State(), dsInsert);
    // The mid-list insert is dropped and the new record goes after the four others, at position 5,
    // so there are still five rows.
    EXPECT_EQ(cds.InsertRecNo(), 5);
    EXPECT_EQ(grid->RowCount(), 5);
    cds.Cancel();
    // Not in a read-only grid, nor above the last record's bottom.
    grid->SetReadOnly(true);
    // The read-only grid ignores the click below the records, and the data set stays in browse.
    SendClick(*grid, mbLeft, {}, p.x(), p.y());
    EXPECT_EQ(cds.State(), dsBrowse);
    grid->SetReadOnly(false);
    const QPoint inside = grid->CellRect(qty, 1).center();
    // A click in a record's own row only moves to that record.
    SendClick(*grid, mbLeft, {}, inside.x(), inside.y());
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.RecNo(), 2);
}

TEST_F(FDBGridTest, TheCurrencyStyleTakesItsFieldsDecimalsAndPositions) {
    TCurrencyStyle& style = *grid->CHNCurrencyFields();
    EXPECT_FALSE(style.Enabled());
    // DecimalNumber is accepted only below DigitalNumber.
    struct Decimals {
        int set;
        int expect;
    };
    // DigitalNumber starts at 10 here, so 10 and 11 are refused, as is -1, leaving 2; 9 and 0 are
    // accepted.
    for (const Decimals& d : {Decimals{10, 2}, Decimals{11, 2}, Decimals{-1, 2}, Decimals{9, 9}, Decimals{0, 0}}) {
        style.SetDecimalNumber(d.set);
        EXPECT_EQ(style.DecimalNumber(), d.expect) << d.set;
    }
    style.SetDigitalNumber(4);
    style.SetDecimalNumber(4);
    // With 4 digits a decimal count of 4 is refused, and the earlier 0 stays.
    EXPECT_EQ(style.DecimalNumber(), 0);
    style.SetDigitalNumber(10);
    // 10 and 2 are restored for the rest of the test.
    style.SetDecimalNumber(2);

    // Entries are split by ";" and line breaks, trimmed and matched without regard to case. "=3"
    // sets a field's own decimals, while a bare name or a value such as "x" falls back to
    // DecimalNumber, here 2.
    style.CurrencyNames()->SetText("AMOUNT=3; price \nQTY=x");
    int decimals = -1;
    EXPECT_TRUE(style.Covers("amount", decimals));
    EXPECT_EQ(decimals, 3);
    EXPECT_TRUE(style.Covers("PRICE", decimals));
    EXPECT_EQ(decimals, 2);
    EXPECT_TRUE(style.Covers("QTY", decimals));
    EXPECT_EQ(decimals, 2);
    EXPECT_FALSE(style.Covers("CODE", decimals));

    struct Case {
        double value;
        int decimals, positions;
        bool sign;
        std::string symbol;
        bool aligned;
        std::string expect;  // the positions joined by "|"
    };
    // Each value is scaled by its decimals and right-aligned, one digit per position: 1234.5 with
    // 2 decimals becomes 123450 in the last six of eight positions. A shown negative sign takes
    // the position before the digits, and 0.005 rounds to 0.01, keeping the unit zero. Too many
    // digits fill every position with "#", with the symbol kept first when one is given.
    const Case cases[] = {
        {1234.5, 2, 8, true, "", false, "||1|2|3|4|5|0"},
        {-12.3, 2, 6, true, "", false, "|-|1|2|3|0"},
        {-12.3, 2, 6, false, "", false, "||1|2|3|0"},
        {7, 0, 4, true, "", false, "|||7"},
        {0.005, 2, 4, true, "", false, "|0|0|1"},
        {123456.78, 2, 6, true, "", false, "#|#|#|#|#|#"},
        {12.5, 1, 6, true, "$", false, "||$|1|2|5"},
        {12.5, 1, 6, true, "$", true, "$|||1|2|5"},
        {12345.6, 1, 6, true, "$", false, "$|#|#|#|#|#"},
    };
    for (const Case& c : cases) {
        style.SetShowNegativeSign(c.sign);
        style.SetCurrencySymbol(c.symbol);
        // The symbol sits just before the digits, as in "||$|1|2|5", or in the first position when
        // aligned, as in "$|||1|2|5".
        style.SetCurrencySymbolAligned(c.aligned);
        const auto texts = style.PositionTexts(c.value, c.decimals, c.positions);
        std::string joined;
        for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
        EXPECT_EQ(joined, c.expect) << c.value << " " << c.symbol;
    }
}

TEST_F(FDBGridTest, AmountCellsAreRuledByPositionWithTheDecimalAndThousandsLines) {
    const int amount = Column("AMOUNT");
    // Scans the pixel row just below the cell's top for red decimal lines and green thousands
    // lines, and returns their x offsets within the cell.
    auto separators = [&](const QImage& shot, int row) {
        const QRect r = Cell(amount, row);
        std::vector<int> red, green;
        for (int x = r.left(); x < r.right(); ++x) {
            const QColor c = shot.pixelColor(x, r.top() + 1);
            if (c == QColor(255, 0, 0)) red.push_back(x - r.left());
            if (c == QColor(0, 128, 0)) green.push_back(x - r.left());
        }
        return std::pair{red, green};
    };
    auto [red0, green0] = separators(Shot(), 1);
    EXPECT_TRUE(red0.empty());  // disabled: an ordinary cell
    EXPECT_TRUE(green0.empty());
    TCurrencyStyle& style = *grid->CHNCurrencyFields();
    style.CurrencyNames()->Add("AMOUNT");
    style.SetEnabled(true);
    const QRect r = Cell(amount, 1);
    // Each position is one '0' wide in the currency font, plus 1.
    const int pw = QFontMetrics(style.CurrencyFont()->ToQFont()).horizontalAdvance('0') + 1;
    const int width = r.width() - 1;
    // n positions fit, each with a 1-pixel line after it except the last, and the spare pixels go
    // to the left; for example, a width of 100 and pw of 8 give n = 11 and spare = 100 - 88 - 10 =
    // 2.
    const int n = width / (pw + 1);
    const int spare = width - n * pw - (n - 1);
    // With 2 decimals the units position is third from the right, index n - 3, which is 8 in the
    // example.
    const int units = n - 1 - 2;
    // The x of the line right after a position: lineAfter(8) = 2 + 72 + 8 = 82 in the example.
    auto lineAfter = [&](int position) { return spare + (position + 1) * pw + position; };
    auto [red, green] = separators(Shot(), 1);
    EXPECT_EQ(red, std::vector<int>{lineAfter(units)});
    std::vector<int> thousands;
    // Thousands lines follow every third position left of the units, in the example after
    // positions 5 and 2, at 28 and 55, listed from left to right.
    for (int i = units - 3; i >= 0; i -= 3) thousands.insert(thousands.begin(), lineAfter(i));
    EXPECT_EQ(green, thousands);
    // Three decimals for the field move the decimal line one position left.
    style.CurrencyNames()->SetText("AMOUNT=3");
    auto [red3, green3] = separators(Shot(), 1);
    EXPECT_EQ(red3, std::vector<int>{lineAfter(units - 1)});
}

TEST_F(FDBGridTest, FitGridColumnsWidensTheColumnsOrTheParent) {
    auto* panel = Construct<TPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 250);
    grid->SetParent(panel);
    auto sumOf = [&] {
        // Adds the indicator and each column, each with 1 pixel for its line, then the scroll bar
        // width and 2.
        int sum = grid->IndicatorWidth() + 1;
        for (int i = 0; i < grid->FieldCount(); ++i) sum += grid->ColWidths(i) + 1;
        return sum + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    };
    auto widths = [&] {
        std::vector<int> w;
        for (int i = 0; i < grid->FieldCount(); ++i) w.push_back(grid->ColWidths(i));
        return w;
    };
    struct Case {
        const char* name;
        bool open;
        int gridWidth;
    };
    // Each case sets the grid width, puts the panel back at 300 and compares the result of
    // FitGridColumns with the widths measured before.
    for (const Case& c : {Case{"closed data set", false, 200}, Case{"narrow grid", true, 900}, Case{"wide grid", true, 150}}) {
        SCOPED_TRACE(c.name);
        // Closing leaves the grid nothing to fit; an open case after a closed one creates the data
        // set again.
        if (!c.open) cds.Close();
        else if (!cds.Active()) cds.CreateDataSet();
        grid->SetWidth(c.gridWidth);
        panel->SetWidth(300);
        QApplication::processEvents();
        const std::vector<int> before = widths();
        // With no fields the sum stays 0.
        const int sum = grid->FieldCount() ? sumOf() : 0;
        const int client = grid->ClientWidth();
        FitGridColumns(*grid);
        // Fitting leaves an enabled grid enabled.
        EXPECT_TRUE(grid->Enabled());
        if (!c.open) {
            EXPECT_EQ(widths(), before);
            EXPECT_EQ(panel->Width(), 300);
        } else if (sum < client) {
            // Spare room is split by integer division, and each column is expected to grow by the
            // same whole amount.
            const int extra = (client - sum) / grid->FieldCount();
            ASSERT_GT(extra, 0);
            for (int i = 0; i < grid->FieldCount(); ++i) EXPECT_EQ(grid->ColWidths(i), before[static_cast<std::size_t>(i)] + extra);
            EXPECT_EQ(panel->Width(), 300);
        } else {
            EXPECT_EQ(widths(), before);
            // When the columns do not fit, their widths stay and the parent panel is widened to
            // their sum.
            EXPECT_EQ(panel->Width(), sum);
        }
    }
    // A disabled grid stays disabled.
    grid->SetEnabled(false);
    FitGridColumns(*grid);
    EXPECT_FALSE(grid->Enabled());
}

TEST_F(FDBGridTest, FittedColumnsFillAWideGridAndKeepTheUsersOwnWidths) {
    auto widths = [&] {
        std::vector<int> w;
        for (int i = 0; i < grid->FieldCount(); ++i) w.push_back(grid->ColWidths(i));
        return w;
    };
    auto total = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
    grid->SetWidth(150);
    QApplication::processEvents();
    const std::vector<int> own = widths();
    // Room for the cells, the vertical scroll bar the rows may bring kept free.
    auto room = [&] {
        // The viewport width, less the scroll bar extent when the vertical bar is hidden, so that
        // space for one is kept free.
        return grid->View()->viewport()->width() -
               (grid->View()->verticalScrollBar()->isVisible()
                    ? 0
                    : grid->View()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->View()));
    };
    // From here the grid fits its columns itself whenever it is resized.
    grid->SetFitColumns(true);
    struct Case {
        const char* name;
        int gridWidth;
        const char* kept;  // a field whose width is the user's own, or none
    };
    for (const Case& c : {Case{"narrow grid", 150, nullptr}, Case{"wide grid", 540, nullptr},
                          Case{"wider again", 700, nullptr}, Case{"a kept column", 600, "QTY"}}) {
        SCOPED_TRACE(c.name);
        // A kept width stays kept for the later steps as well.
        if (c.kept) grid->KeepColumnWidth(c.kept);
        grid->SetWidth(c.gridWidth);
        QApplication::processEvents();
        const std::vector<int> w = widths();
        // When the own widths need all the room or more, nothing is fitted; this depends on the
        // style's sizes, so either branch may run.
        if (total(own) >= room()) {
            EXPECT_EQ(w, own) << "a narrow grid scrolls its columns at their own widths";
            continue;
        }
        // Otherwise the widths add up to exactly the room, and no horizontal bar is needed.
        EXPECT_EQ(total(w), room());
        EXPECT_FALSE(grid->View()->horizontalScrollBar()->isVisible());
        for (int i = 0; i < grid->FieldCount(); ++i) {
            const bool kept = c.kept && grid->Fields(i)->FieldName() == c.kept;
            if (kept) EXPECT_EQ(w[static_cast<std::size_t>(i)], own[static_cast<std::size_t>(i)]);
            else EXPECT_GT(w[static_cast<std::size_t>(i)], own[static_cast<std::size_t>(i)]) << i;
        }
        // Shared in proportion to the columns' own widths: the widest stays the widest.
        const int amount = Column("AMOUNT"), flag = Column("FLAG");
        EXPECT_GT(w[static_cast<std::size_t>(amount)] - own[static_cast<std::size_t>(amount)],
                  w[static_cast<std::size_t>(flag)] - own[static_cast<std::size_t>(flag)]);
    }
    // A column the user drags keeps that width when the grid is fitted again or its data
    // opened again; the others still fill the grid.
    const int code = Column("CODE");
    grid->View()->horizontalHeader()->resizeSection(code, 90);
    grid->SetWidth(650);
    QApplication::processEvents();
    // Rebuilding the columns keeps the width the user dragged.
    grid->RebuildColumns();  // as a query run again does
    QApplication::processEvents();
    EXPECT_EQ(grid->ColWidths(code), 90);
    EXPECT_EQ(total(widths()), room());
    // Back to a narrow grid: the columns' own widths and a scroll bar.
    grid->SetWidth(150);
    QApplication::processEvents();
    std::vector<int> expected = own;
    expected[static_cast<std::size_t>(code)] = 90;
    EXPECT_EQ(widths(), expected);
    EXPECT_TRUE(grid->View()->horizontalScrollBar()->isVisible());
    // Off: the columns take their own widths.
    grid->SetWidth(650);
    grid->SetFitColumns(false);
    QApplication::processEvents();
    // Turning fitting off returns each column to its own width, with the dragged CODE at 90.
    EXPECT_EQ(widths(), expected);
}

TEST_F(FDBGridTest, LoadsFromAResourceWithItsSubObjectsAndHandlers) {
    auto* frm = Construct<TfrmGrid>(nullptr);
    ASSERT_NE(frm->gdBody, nullptr);
    TFDBGrid& g = *frm->gdBody;
    // The colours and currency settings come from the resource as stored numbers.
    EXPECT_EQ(g.GridColors()->FocusRecColor(), 16776960);
    EXPECT_EQ(g.GridColors()->OddRecColor(), 15532027);
    EXPECT_TRUE(g.CHNCurrencyFields()->Enabled());
    EXPECT_EQ(g.CHNCurrencyFields()->DigitalNumber(), 12);
    EXPECT_EQ(g.CHNCurrencyFields()->CurrencyFont()->Color(), clNavy);
    int decimals = 0;
    EXPECT_TRUE(g.CHNCurrencyFields()->Covers("AMOUNT", decimals));
    EXPECT_EQ(decimals, 3);
    EXPECT_FALSE(g.GrawGridInBlank());
    EXPECT_TRUE(g.TitleButtons());
    // The same value is reached through the published property path, sub-object first.
    EXPECT_EQ(GetOrdProp(GetObjectProp(&g, "GridColors"), "FocusRecColor"), 16776960);
    g.SetDataSource(&source);
    frm->Show();
    QApplication::processEvents();
    const QRect title = g.CellRect(g.Model()->ColumnOf(cds.FindField("QTY")), 0);
    // The x comes from the QTY column and the y from the middle of the title row, so the click
    // lands on its title button.
    SendClick(g, mbLeft, {}, title.center().x(), g.TitleHeight() / 2);
    EXPECT_EQ(frm->titles, std::vector<std::string>{"QTY"});
    g.View()->viewport()->update();
    const QImage shot = g.View()->viewport()->grab().toImage();
    const QRect c2 = g.View()->visualRect(g.Model()->index(1, 0));
    // Row 1 is record C2, painted yellow by the form handler that the resource named.
    EXPECT_EQ(shot.pixelColor(c2.left() + 1, c2.top() + 1), QColor(255, 255, 0));
    // The form was constructed without an owner and is freed here.
    Free(frm);
}

// Renders a grid of demo rows with Chinese labels and texts in GB and BIG5 to PNG files under
// the build folder, and checks that the texts are drawn as glyphs rather than missing boxes.
TEST_F(FDBGridTest, RendersChineseLabelsAndTextsInTheGbAndBig5CodePages) {
    struct Case {
        int codePage;
        int charset;
        QString code, name, remark, amount;
    };
    const Case cases[] = {
        {936, GB2312_CHARSET, QStringLiteral("设备编号"), QStringLiteral("设备名称"), QStringLiteral("运转量说明"),
         QStringLiteral("本期运转量")},
        {950, CHINESEBIG5_CHARSET, QStringLiteral("設備編號"), QStringLiteral("設備名稱"), QStringLiteral("運轉量說明"),
         QStringLiteral("本期運轉量")},
    };
    const QString dir = QString::fromUtf8(TV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        TClientDataSet demo("cdsDemo");
        demo.FieldDefs().Add("TL004", ftString, 10);
        demo.FieldDefs().Add("TL004C", ftString, 30);
        demo.FieldDefs().Add("TL010", ftFloat);
        demo.FieldDefs().Add("TL014", ftString, 1);
        demo.FieldDefs().Add("TL016", ftString, 40);
        demo.CreateDataSet();
        demo.ControlType = {"TL014;CheckBox;Y;N"};
        // Labels and texts are stored as bytes in the case's code page, and the grid is expected
        // to decode them back to the same Unicode strings.
        demo.FieldByName("TL004").SetDisplayLabel(EncodeText(c.code, c.codePage));
        demo.FieldByName("TL004C").SetDisplayLabel(EncodeText(c.name, c.codePage));
        demo.FieldByName("TL004C").SetDisplayWidth(14);
        demo.FieldByName("TL010").SetDisplayLabel(EncodeText(c.amount, c.codePage));
        demo.FieldByName("TL014").SetDisplayLabel("OK");
        demo.FieldByName("TL014").SetDisplayWidth(3);
        demo.FieldByName("TL016").SetDisplayLabel(EncodeText(c.remark, c.codePage));
        demo.FieldByName("TL016").SetDisplayWidth(16);
        // Item names take the first two characters of the name caption plus 1, 22 and 333, so
        // their widths differ.
        const QString names[] = {c.name.left(2) + QStringLiteral("1"), c.name.left(2) + QStringLiteral("22"),
                                 c.name.left(2) + QStringLiteral("333")};
        for (int i = 0; i < 3; ++i)
            demo.AppendRecord({Variant("EQ0" + std::to_string(i + 1)), Variant(EncodeText(names[i], c.codePage)),
                               Variant(1250.5 * (i + 1)), Variant(i % 2 ? "N" : "Y"),
                               Variant(EncodeText(c.remark, c.codePage))});
        // Record 2 is made current before the grid is attached.
        demo.SetRecNo(2);
        TDataSource ds;
        ds.SetDataSet(&demo);
        auto* f = Construct<TForm>(nullptr);
        // The form's charset is expected to set the grid's code page: GB2312 gives 936 and BIG5
        // gives 950.
        f->Font()->SetCharset(c.charset);
        f->SetBounds(0, 0, 640, 240);
        auto* g = Construct<TFDBGrid>(f);
        g->SetParent(f);
        g->SetBounds(0, 0, 620, 200);
        g->SetTitleButtons(true);
        g->SetDataSource(&ds);
        f->Show();
        QApplication::processEvents();
        EXPECT_EQ(g->CodePage(), c.codePage);
        auto* model = g->Model();
        EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), c.name);
        EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), names[0]);
        // The caption fits its column.
        const QFontMetrics fm(g->Font()->ToQFont());
        for (int col = 0; col < g->FieldCount(); ++col)
            EXPECT_LE(fm.horizontalAdvance(model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()) + 4,
                      g->ColWidths(col))
                << col;
        // Every character drawn has a glyph in the font the grid uses.
        const QFont font = g->Font()->ToQFont();
        const QFontMetrics metrics(font);
        for (const QString& text : {c.code, c.name, c.remark, c.amount})
            for (QChar ch : text) EXPECT_TRUE(metrics.inFontUcs4(ch.unicode())) << text.toStdString();
        const QPixmap shot = g->Widget()->grab();
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid-%1.png").arg(c.codePage)));
        // The form is freed inside the iteration, before demo and ds, declared earlier, go out of
        // scope.
        Free(f);
    }
}

}  // namespace
}  // namespace tv::test
