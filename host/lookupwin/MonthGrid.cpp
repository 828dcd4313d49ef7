/*
 * Draws one month as a 7×7 grid in a Qt widget: row 0 holds the weekday names taken from Items,
 * and rows 1–6 hold the days, placed from the weekday of the 1st. Year, month and day change only
 * through SetDate, which rejects invalid dates, repaints, and fires OnChange when the date
 * actually changed. MoveDays and MoveMonths use QDate arithmetic and then go through SetDate.
 * Painting, DayRect and DayAt share the same cell formula, so a clicked point maps back to the day
 * drawn there.
 */
#include "MonthGrid.h"

#include <QDate>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/text/DateTime.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {

constexpr int kRows = 7;  // the weekday names and six weeks
constexpr int kCols = 7;

}  // namespace

class MonthGridWidget : public QWidget {
public:
    TMonthGrid* grid = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!grid) return;
        QPainter p(this);
        p.fillRect(rect(), ToQColor(grid->Color()));
        // Integer division of the widget size, so leftover pixels on the right and bottom stay
        // outside the cells.
        const int cw = width() / kCols, ch = height() / kRows;
        p.setPen(Qt::darkGray);
        for (int c = 0; c < kCols; ++c) {
            const QRect cell(c * cw, 0, cw, ch);
            p.fillRect(cell, QColor(230, 230, 230));
            const QString name = c < grid->items_.Count() ? grid->Decode(grid->items_.Strings(c)) : QString();
            // Columns 0 and 6, Sunday and Saturday, are drawn in red.
            p.setPen(c == 0 || c == 6 ? QColor(170, 0, 0) : QColor(0, 0, 0));
            p.drawText(cell, Qt::AlignCenter, name);
        }
        const QDate today = QDate::currentDate();
        const int first = grid->FirstWeekday();
        const int days = DaysInMonth(grid->year_, grid->month_);
        for (int d = 1; d <= days; ++d) {
            // Cells run row by row after the blank leading cells. If the 1st is a Thursday (first
            // = 4), day 10 has at = 13: column 6, grid row 2.
            const int at = first + d - 1;
            const QRect cell((at % kCols) * cw, (at / kCols + 1) * ch, cw, ch);
            const bool chosen = d == grid->day_;
            // The chosen day is drawn darker while the grid has focus, so the user can see where
            // keys will act.
            if (chosen) p.fillRect(cell.adjusted(1, 1, -1, -1), hasFocus() ? QColor(0, 84, 166) : QColor(120, 150, 190));
            if (today == QDate(grid->year_, grid->month_, d)) {
                p.setPen(QColor(200, 0, 0));
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            const int wd = at % kCols;
            p.setPen(chosen ? QColor(255, 255, 255) : (wd == 0 || wd == 6 ? QColor(170, 0, 0) : QColor(0, 0, 0)));
            p.drawText(cell, Qt::AlignCenter, QString::number(d));
        }
        p.setPen(Qt::darkGray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

const TClassInfo& TMonthGrid::StaticClass() {
    using T = TMonthGrid;
    static const TClassInfo info =
        ClassBuilder<T>("TMonthGrid", &TWinControl::StaticClass())
            .Creatable()
            .Object<TStrings>("Items", [](const T& g) { return const_cast<T&>(g).Items(); },
                              [](T& g, TStrings* s) {
                                  // Assigning a null list is ignored. Otherwise the items are
                                  // copied, and UpdateTexts repaints through the items' OnChange.
                                  if (s) g.Items()->Assign(*s);
                              })
            .Event("OnChange", &T::OnChange)
            .Build();
    return info;
}

TMonthGrid::TMonthGrid(TComponent* owner) : TWinControl(owner, NewWidget<MonthGridWidget>()) {
    auto* w = static_cast<MonthGridWidget*>(Widget());
    w->grid = this;
    w->setFocusPolicy(Qt::StrongFocus);
    w->resize(210, 140);
    SetTabStop(true);
    // Any change to the weekday names repaints the header.
    items_.OnChange = [this](TObject*) { UpdateTexts(); };
    const QDate today = QDate::currentDate();
    SetDate(today.year(), today.month(), today.day());
}

bool TMonthGrid::SetDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    const bool changed = year != year_ || month != month_ || day != day_;
    year_ = year;
    month_ = month;
    day_ = day;
    // Repaints even when the date is unchanged. OnChange fires only on a real change.
    if (Widget()) Widget()->update();
    if (changed) OnChange(this);
    return true;
}

void TMonthGrid::MoveDays(int days) {
    const QDate d = QDate(year_, month_, day_).addDays(days);
    SetDate(d.year(), d.month(), d.day());
}

void TMonthGrid::MoveMonths(int months) {
    const QDate d = QDate(year_, month_, day_).addMonths(months);  // keeps the day within the month
    SetDate(d.year(), d.month(), d.day());
}

// QDate numbers Monday 1 through Sunday 7, so % 7 turns Sunday into 0 and leaves Monday through
// Saturday as 1–6.
int TMonthGrid::FirstWeekday() const { return QDate(year_, month_, 1).dayOfWeek() % 7; }

bool TMonthGrid::DayRect(int day, int& x, int& y, int& w, int& h) const {
    if (day < 1 || day > DaysInMonth(year_, month_) || !Widget()) return false;
    w = Widget()->width() / kCols;
    h = Widget()->height() / kRows;
    const int at = FirstWeekday() + day - 1;
    x = (at % kCols) * w;
    y = (at / kCols + 1) * h;
    return true;
}

int TMonthGrid::DayAt(int x, int y) const {
    if (!Widget()) return 0;
    const int cw = Widget()->width() / kCols, ch = Widget()->height() / kRows;
    // Points in the header row, left of the grid, or right of the last full column are on no day.
    if (cw <= 0 || ch <= 0 || x < 0 || y < ch || x >= cw * kCols) return 0;
    const int row = y / ch - 1, col = x / cw;
    if (row >= 6) return 0;
    // This inverts the paint formula. At 210×140 the cells are 30×20, so (95, 45) falls in row 1,
    // column 3. With first = 4 that gives day 7, and DayRect(7) returns x 90, y 40.
    const int day = row * kCols + col - FirstWeekday() + 1;
    return day >= 1 && day <= DaysInMonth(year_, month_) ? day : 0;
}

void TMonthGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Clicks on empty cells or the header leave the date alone, but still reach the base handler.
    if (const int d = DayAt(x, y)) SetDate(year_, month_, d);
    TWinControl::MouseDown(button, shift, x, y);
}

void TMonthGrid::UpdateTexts() {
    if (Widget()) Widget()->update();
}

}  // namespace tv
