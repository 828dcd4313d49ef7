/*
 * Implements the document grid and the two property holders it owns: record colours and
 * accounting-style amount drawing. Setters on either holder end in the grid's Relayout. The
 * colours call it through their grid pointer, and the currency style calls it through the OnChange
 * hook that the grid constructor assigns. During painting, DoCalcCellColors picks row backgrounds
 * and DrawDataCell overpaints covered amount fields through DrawAmount. PaintOver and
 * PaintIndicatorOver then fill the area below the records with ruled empty rows sized by
 * BlankRowCount. A left click in that area goes through MouseDown to AppendByClick, which may
 * append a record.
 */
#include "controls/FDBGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <cmath>

#include "controls/CheckPictures.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DBGridModel.h"
#include "platform/grid/GridClasses.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {

// Pen for the column and row lines of the empty rows that PaintOver draws.
const QColor kLineColor(192, 192, 192);
// The names under which TextLayout values are published.
const TEnumInfo kTextLayouts{{"tlTop", "tlCenter", "tlBottom"}};

}  // namespace

// --- TFDBGridColors ---------------------------------------------------------------------------

const TClassInfo& TFDBGridColors::StaticClass() {
    using T = TFDBGridColors;
    // Built once on first use and shared by every instance; each property maps its published name
    // to the getter and setter.
    static const TClassInfo info = ClassBuilder<T>("TFDBGridColors", &TPersistent::StaticClass())
                                       .Int("OddRecColor", &T::OddRecColor, &T::SetOddRecColor)
                                       .Int("EvenRecColor", &T::EvenRecColor, &T::SetEvenRecColor)
                                       .Int("FocusRecColor", &T::FocusRecColor, &T::SetFocusRecColor)
                                       .Build();
    return info;
}

void TFDBGridColors::SetOddRecColor(TColor c) {
    odd_ = c;
    Changed();
}
void TFDBGridColors::SetEvenRecColor(TColor c) {
    even_ = c;
    Changed();
}
void TFDBGridColors::SetFocusRecColor(TColor c) {
    focus_ = c;
    Changed();
}
// A colours object made without a grid only stores the new value; one owned by a grid repaints it.
void TFDBGridColors::Changed() {
    if (grid_) grid_->Relayout();
}

// --- TCurrencyStyle ---------------------------------------------------------------------------

TCurrencyStyle::TCurrencyStyle() {
    // Edits to the name list or to either font count as style changes, so the owning grid repaints
    // just as it does after a setter.
    names_.OnChange = [this](TObject*) { Changed(); };
    negativeFont_.OnChange = [this](TObject*) { Changed(); };
    currencyFont_.OnChange = [this](TObject*) { Changed(); };
}

const TClassInfo& TCurrencyStyle::StaticClass() {
    using T = TCurrencyStyle;
    static const TClassInfo info =
        ClassBuilder<T>("TCurrencyStyle", &TPersistent::StaticClass())
            .Bool("_Enabled", &T::Enabled, &T::SetEnabled)
            .Object<TStrings>("CurrencyNames", [](const T& s) { return const_cast<T&>(s).CurrencyNames(); },
                              [](T& s, TStrings* v) {
                                  // A null list leaves the current names unchanged.
                                  if (v) s.CurrencyNames()->Assign(*v);
                              })
            .Int("DigitalNumber", &T::DigitalNumber, &T::SetDigitalNumber)
            .Int("DecimalNumber", &T::DecimalNumber, &T::SetDecimalNumber)
            .Bool("FixColWidth", &T::FixColWidth, &T::SetFixColWidth)
            .Text("CurrencySymbol", &T::CurrencySymbol, &T::SetCurrencySymbol)
            .Bool("CurrencySymbolAligned", &T::CurrencySymbolAligned, &T::SetCurrencySymbolAligned)
            .Int("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth)
            .Int("GridLineColor", &T::GridLineColor, &T::SetGridLineColor)
            .Int("KilobitSeparatorColor", &T::KilobitSeparatorColor, &T::SetKilobitSeparatorColor)
            .Int("DecimalSeparatorColor", &T::DecimalSeparatorColor, &T::SetDecimalSeparatorColor)
            .Int("Color", &T::Color, &T::SetColor)
            .Bool("ColorUseGridCellColor", &T::ColorUseGridCellColor, &T::SetColorUseGridCellColor)
            .Int("NegativeColor", &T::NegativeColor, &T::SetNegativeColor)
            .Bool("ShowNegativeColor", &T::ShowNegativeColor, &T::SetShowNegativeColor)
            .Bool("ShowNegativeFont", &T::ShowNegativeFont, &T::SetShowNegativeFont)
            .Bool("ShowNegativeSign", &T::ShowNegativeSign, &T::SetShowNegativeSign)
            .Bool("ZeroEmpty", &T::ZeroEmpty, &T::SetZeroEmpty)
            .Enum("TextLayout", kTextLayouts, &T::TextLayout, &T::SetTextLayout)
            .Int("MaxLength", &T::MaxLength, &T::SetMaxLength)
            .Object<TFont>("NegativeFont", [](const T& s) { return const_cast<T&>(s).NegativeFont(); }, nullptr)
            .Object<TFont>("CurrencyFont", [](const T& s) { return const_cast<T&>(s).CurrencyFont(); }, nullptr)
            .Event("OnChange", &T::OnChange)
            .Build();
    return info;
}

void TCurrencyStyle::SetDigitalNumber(int v) {
    // Counts below 1 are ignored and the old count stays.
    if (v < 1) return;
    digits_ = v;
    Changed();
}

void TCurrencyStyle::SetDecimalNumber(int v) {
    // The check uses the current digit count, so with 10 digits a value of 9 is accepted and 10 is
    // rejected.
    if (v < 0 || v >= digits_) return;
    decimals_ = v;
    Changed();
}

// Each line of CurrencyNames may hold several entries separated by ';', each either "Name" or
// "Name=decimals". Names are trimmed and compared case-insensitively, and the first match wins.
// With the line "Amount=0; Price", "PRICE" gets DecimalNumber (2 by default) and "amount" gets 0.
// "Amount=x" falls back to DecimalNumber because StrToIntDef cannot read "x".
bool TCurrencyStyle::Covers(const std::string& fieldName, int& decimals) const {
    for (int i = 0; i < names_.Count(); ++i)
        for (const std::string& raw : SplitString(names_.Strings(i), ';')) {
            const std::string entry = Trim(raw);
            const auto eq = entry.find('=');
            const std::string name = Trim(entry.substr(0, eq));
            if (name.empty() || !SameText(name, fieldName)) continue;
            decimals = eq == std::string::npos ? decimals_ : StrToIntDef(Trim(entry.substr(eq + 1)), decimals_);
            return true;
        }
    return false;
}

std::vector<std::string> TCurrencyStyle::PositionTexts(double value, int decimals, int positions) const {
    // One entry per position, all empty to start; no positions yields an empty vector.
    std::vector<std::string> out(static_cast<std::size_t>(std::max(positions, 0)));
    if (positions <= 0) return out;
    decimals = std::max(decimals, 0);
    std::string text = FormatFloat(decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0", value);
    // Without the sign, a negative amount can still be marked by the negative colour or font in
    // DrawAmount.
    if (!showNegativeSign_ && !text.empty() && text[0] == '-') text.erase(0, 1);
    std::vector<std::string> chars;
    // The decimal point takes no position, because DrawAmount marks it with a coloured ruling line
    // instead.
    for (char c : text)
        if (c != '.') chars.emplace_back(1, c);
    const bool hasSymbol = !symbol_.empty();
    // A symbol reserves one position. Example: -1234.5 with 2 decimals gives "-1234.50", which
    // yields the 7 characters -,1,2,3,4,5,0; in 10 positions with no symbol they fill positions 3
    // to 9.
    const int room = positions - (hasSymbol ? 1 : 0);
    if (static_cast<int>(chars.size()) > room) {
        // An overflowing amount shows a '#' in every position left after the symbol. For instance,
        // 12 characters in 10 positions with a symbol become nine '#' in positions 1 to 9.
        chars.assign(static_cast<std::size_t>(std::max(room, 0)), "#");
    }
    // After the loop, p is the position just left of the leftmost character.
    int p = positions - 1;
    for (auto it = chars.rbegin(); it != chars.rend() && p >= 0; ++it) out[static_cast<std::size_t>(p--)] = *it;
    if (hasSymbol) {
        // An aligned symbol goes to the leftmost position; otherwise it sits directly before the
        // digits, at position 2 in the 7-character example.
        const int at = symbolAligned_ ? 0 : p;
        if (at >= 0) out[static_cast<std::size_t>(at)] = symbol_;
    }
    return out;
}

// --- TFDBGrid ---------------------------------------------------------------------------------

const TClassInfo& TFDBGrid::StaticClass() {
    using T = TFDBGrid;
    static const TClassInfo info =
        ClassBuilder<T>("TFDBGrid", &TwwDBGrid::StaticClass())
            .Creatable()
            .Object<TFDBGridColors>("GridColors", [](const T& g) { return const_cast<T&>(g).GridColors(); }, nullptr)
            .Object<TCurrencyStyle>("CHNCurrencyFields",
                                    [](const T& g) { return const_cast<T&>(g).CHNCurrencyFields(); }, nullptr)
            .Bool("GrawGridInBlank", &T::GrawGridInBlank, &T::SetGrawGridInBlank)
            .Build();
    return info;
}

TFDBGrid::TFDBGrid(TComponent* owner) : TwwDBGrid(owner) {
    // The colours get this grid through their member initializer; the currency style is linked
    // here, so its changes repaint the grid.
    currency_.OnChange = [this](TObject*) { Relayout(); };
}

TFDBGrid::~TFDBGrid() = default;

void TFDBGrid::SetGrawGridInBlank(bool v) {
    drawBlank_ = v;
    Relayout();
}

void TFDBGrid::Relayout() {
    // Only schedules repaints of the data viewport and the row header; without a view nothing
    // happens.
    if (!View()) return;
    View()->viewport()->update();
    View()->verticalHeader()->viewport()->update();
}

void TFDBGrid::DoCalcCellColors(const TGridCell& cell, TFont& font, TBrush& brush) {
    // While a data set is attached, a non-editing cell gets the focus colour if it is on the
    // current row. Other cells alternate by record number, with odd numbers taking OddRecColor.
    // The base class runs afterwards and may still adjust both colours.
    if (DataSet() && !cell.editing) {
        brush.Color = cell.row == Model()->CurrentRow() ? colors_.FocusRecColor() : colors_.RecordColor(cell.recordNo);
        font.SetColor(Font()->Color());
    }
    TwwDBGrid::DoCalcCellColors(cell, font, brush);
}

void TFDBGrid::DrawDataCell(QPainter& painter, const QRect& rect, const TGridCell& cell) {
    // The base draws the normal text first. A covered field is then fully overpainted, one pixel
    // short on the right and bottom so the grid lines stay visible, on the background the base
    // used.
    TwwDBGrid::DrawDataCell(painter, rect, cell);
    int decimals = 0;
    if (!currency_.Enabled() || !cell.field || !currency_.Covers(cell.field->FieldName(), decimals)) return;
    DrawAmount(painter, rect.adjusted(0, 0, -1, -1), cell.field->Text(), decimals, LastRowColor(), false);
}

void TFDBGrid::DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, const TBrush& brush) {
    painter.fillRect(rect, ToQColor(brush.Color));
    const QPixmap& picture = CheckPicture(checked);
    // The picture is centred, then shifted 2 pixels right and 1 down. With a 20-pixel-wide rect
    // and a 13-pixel picture, x is left + 3 + 2.
    const int x = rect.left() + (rect.width() - picture.width()) / 2 + 2;
    const int y = rect.top() + (rect.height() - picture.height()) / 2 + 1;
    painter.drawPixmap(x, y, picture);
}

// Top is the bottom edge of the last row, or 0 with no rows. The count includes a last, partial
// row: a 300-pixel viewport, top 120, line width 1 and row height 20 give (300 - 120 - 1) / 20 + 1
// = 9. The count is zero when the feature is off, when there is no data set or no field, or when
// the records fill the viewport.
int TFDBGrid::BlankRowCount(int& top) const {
    top = 0;
    if (!drawBlank_ || !DataSet() || FieldCount() == 0) return 0;
    QTableView* view = View();
    const int rows = RowCount();
    if (rows > 0) top = view->rowViewportPosition(rows - 1) + view->rowHeight(rows - 1);
    const int height = view->viewport()->height();
    if (top >= height) return 0;
    return (height - top - GridLineWidth()) / RowHeight() + 1;
}

void TFDBGrid::PaintOver(QPainter& painter) {
    int top = 0;
    // Stored so that BlankRowsDrawn reports what this paint drew.
    blankRows_ = BlankRowCount(top);
    if (blankRows_ == 0) return;
    QTableView* view = View();
    const int rh = RowHeight();
    // A pending insert counts as a record, so the alternation continues from it: after 5 records
    // the first empty row takes colour 6, the even colour.
    const int records = DataSet()->RecordCount() + (DataSet()->State() == dsInsert ? 1 : 0);
    for (int i = 0; i < blankRows_; ++i) {
        const int y = top + i * rh;
        const TColor rowColor = colors_.RecordColor(records + 1 + i);  // the alternation goes on
        for (int c = 0; c < FieldCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            const QRect cell(view->columnViewportPosition(c), y, view->columnWidth(c), rh);
            // Fixed columns are drawn unscrolled by the view over them, so no cell is skipped
            // for lying left of this view.
            if (cell.left() > view->viewport()->width()) continue;
            // Fixed columns take the title colour and get no amount ruling.
            const bool fixed = c < FixedCols();
            painter.fillRect(cell, ToQColor(fixed ? TitleColor() : rowColor));
            int decimals = 0;
            // Amount columns get their position ruling without digits, so the ruling runs on down
            // the grid.
            if (!fixed && currency_.Enabled() && Fields(c) && currency_.Covers(Fields(c)->FieldName(), decimals))
                DrawAmount(painter, cell.adjusted(0, 0, -1, -1), {}, decimals, rowColor, true);
            painter.setPen(kLineColor);
            if (HasOption(dgColLines)) painter.drawLine(cell.topRight(), cell.bottomRight());
            if (HasOption(dgRowLines)) painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        }
    }
}

void TFDBGrid::PaintIndicatorOver(QPainter& painter) {
    int top = 0;
    // Recomputes the count rather than relying on the value stored by PaintOver.
    const int count = BlankRowCount(top);
    const int rh = RowHeight();
    const int w = View()->verticalHeader()->width();
    for (int i = 0; i < count; ++i) {
        const QRect cell(0, top + i * rh, w, rh);
        painter.fillRect(cell, ToQColor(TitleColor()));
        // White top and left edges with grey bottom and right edges, matching the raised look of
        // the fixed indicator cells.
        painter.setPen(Qt::white);
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
}

void TFDBGrid::DrawAmount(QPainter& painter, const QRect& rect, const std::string& text, int decimals,
                          TColor cellColor, bool blank) {
    // Text that is not a number counts as 0, so it is neither negative nor hidden by ZeroEmpty
    // unless zero is hidden.
    const double value = StrToFloatDef(Trim(text), 0);
    TColor background = currency_.ColorUseGridCellColor() ? cellColor : currency_.Color();
    // Empty rows never take the negative colour.
    if (!blank && value < 0 && currency_.ShowNegativeColor()) background = currency_.NegativeColor();
    painter.fillRect(rect, ToQColor(background));
    const bool negativeFont = !blank && value < 0 && currency_.ShowNegativeFont();
    const TFont& tfont = negativeFont ? *currency_.NegativeFont() : *currency_.CurrencyFont();
    const QFont font = tfont.ToQFont();
    const QFontMetrics fm(font);
    const int lw = currency_.GridLineWidth();
    const int width = rect.width();
    int n = 0, pw = 0;
    if (currency_.FixColWidth()) {
        pw = fm.horizontalAdvance(QLatin1Char('0')) + 1;
        n = width / (pw + lw);
    } else {
        n = currency_.DigitalNumber();
        pw = n > 0 ? (width - (n - 1) * lw) / n : 0;
    }
    if (n <= 0 || pw <= 0) return;
    // Leftover pixels widen the leftmost position: 13 * 8 + 12 = 116 leaves 4 pixels in the first
    // example.
    const int spare = std::max(0, width - n * pw - (n - 1) * lw);
    // With n = 10 and 2 decimals, units is 7. The line after position 7 takes the decimal colour,
    // and the lines after positions 4 and 1 take the thousands colour because (7 - i) is a
    // multiple of 3 there.
    const int units = n - 1 - decimals;  // the position of the units digit
    std::vector<QRect> cells;
    int x = rect.left();
    for (int i = 0; i < n; ++i) {
        const int w = pw + (i == 0 ? spare : 0);
        cells.emplace_back(x, rect.top(), w, rect.height());
        x += w;
        // No line follows the last position, and none is drawn when the width is 0.
        if (i == n - 1 || lw <= 0) {
            x += lw;
            continue;
        }
        TColor line = currency_.GridLineColor();
        if (decimals > 0 && i == units) line = currency_.DecimalSeparatorColor();
        else if (i < units && (units - i) % 3 == 0) line = currency_.KilobitSeparatorColor();
        painter.fillRect(QRect(x, rect.top(), lw, rect.height()), ToQColor(line));
        x += lw;
    }
    // Empty rows, and zero under ZeroEmpty, get only the background and ruling.
    if (blank || (value == 0 && currency_.ZeroEmpty())) return;
    const std::vector<std::string> texts = currency_.PositionTexts(value, decimals, n);
    painter.setFont(font);
    painter.setPen(ToQColor(tfont.Color()));
    const int v = currency_.TextLayout() == tlTop ? Qt::AlignTop
                  : currency_.TextLayout() == tlBottom ? Qt::AlignBottom
                                                       : Qt::AlignVCenter;
    // Each non-empty entry is centred in its own position cell.
    for (int i = 0; i < n; ++i)
        if (!texts[static_cast<std::size_t>(i)].empty())
            painter.drawText(cells[static_cast<std::size_t>(i)], Qt::AlignHCenter | v,
                             Decode(texts[static_cast<std::size_t>(i)]));
}

void TFDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The base handles the click first; only a left click then tries to append.
    TwwDBGrid::MouseDown(button, shift, x, y);
    if (button == mbLeft) AppendByClick(x, y);
}

void TFDBGrid::AppendByClick(int x, int y) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    const int column = DataColumnAt(x);
    // Acts only under a data column, strictly below both the records and the titles and above the
    // client bottom.
    if (column < 0 || y <= RecordsBottom() || y >= ClientHeight() || y <= TitleHeight()) return;
    // An untouched insert already at the end is reused by moving to the clicked column. An
    // untouched insert elsewhere is cancelled, so clicking never stacks a second new record.
    if (ds->State() == dsInsert && !ds->Modified()) {
        auto* cds = dynamic_cast<TClientDataSet*>(ds);
        const bool atEnd = cds ? cds->InsertRecNo() == cds->RecordCount() + 1 : ds->Eof();
        if (atEnd) {
            SetSelectedIndex(column);
            return;
        }
        ds->Cancel();
    }
    // Appends only when the data set can be modified, editing and insertion are allowed, and the
    // grid is not read-only. The editor is hidden before appending.
    if (ds->CanModify() && HasOption(dgEditing) && !ReadOnly() && HasKeyOption(dgAllowInsert)) {
        HideEditor();
        ds->Append();
        SetSelectedIndex(column);
    }
}

void RegisterFDBGrid() {
    // The lambda runs only on the first call, so repeated calls register nothing twice. The grid
    // package's classes are registered first.
    static const bool done = [] {
        RegisterGridClasses();
        RegisterClass(TFDBGridColors::StaticClass());
        RegisterClass(TCurrencyStyle::StaticClass());
        RegisterClass(TFDBGrid::StaticClass());
        return true;
    }();
    (void)done;
}

}  // namespace tv
