/*
 * Implements the date picker over a month grid. Open parses the given "YYYYMMDD", or falls back to
 * today, and hands the day to grdDays, which holds the chosen date from then on. Key and button
 * handlers move the grid by days or months, the grid's change event rewrites the month title, and
 * ChosenDate reads the grid back as "YYYYMMDD". roc_ affects only the title.
 */
#include "InputDayCF.h"

#include <QDate>
#include <cstdio>

#include "MonthGrid.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "res/InputDayCF.h"

namespace tv {

bool ParseYmd(const std::string& text, int& year, int& month, int& day) {
    // Exactly eight digits are needed, so signs, blanks and separators fail before stoi runs;
    // "20240230" then fails the calendar check and "00000101" fails on the year.
    if (text.size() != 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(4, 2));
    day = std::stoi(text.substr(6, 2));
    return year >= 1 && QDate::isValid(year, month, day);
}

const TClassInfo& TfrmInputDay::StaticClass() {
    using T = TfrmInputDay;
    static const TClassInfo info = ClassBuilder<T>("TfrmInputDay", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::InputDayCF)
                                       .Field("lblMonth", &T::lblMonth)
                                       .Field("btnPrevMonth", &T::btnPrevMonth)
                                       .Field("btnNextMonth", &T::btnNextMonth)
                                       .Field("grdDays", &T::grdDays)
                                       .Field("lblKeys", &T::lblKeys)
                                       .Field("btnToday", &T::btnToday)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("grdDaysChange", &T::grdDaysChange)
                                       .Method("grdDaysDblClick", &T::grdDaysDblClick)
                                       .Method("btnPrevMonthClick", &T::btnPrevMonthClick)
                                       .Method("btnNextMonthClick", &T::btnNextMonthClick)
                                       .Method("btnTodayClick", &T::btnTodayClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("btnCancelClick", &T::btnCancelClick)
                                       .Build();
    return info;
}

TfrmInputDay::TfrmInputDay(TComponent* owner) : THostDialog(owner) {}

void TfrmInputDay::Open(const std::string& date, bool roc) {
    roc_ = roc;
    int y = 0, m = 0, d = 0;
    if (!ParseYmd(date, y, m, d)) {
        const QDate today = QDate::currentDate();
        y = today.year();
        m = today.month();
        d = today.day();
    }
    grdDays->SetDate(y, m, d);
    ShowTitle();
    SetActiveControl(grdDays);
}

std::string TfrmInputDay::ChosenDate() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", grdDays->Year(), grdDays->Month(), grdDays->Day());
    return buf;
}

void TfrmInputDay::ShowTitle() {
    const int y = grdDays->Year(), m = grdDays->Month();
    std::string title;
    // ROC years count 1912 as year 1: 2024 shows as year 113. Years up to 1911 use the pre-ROC
    // form, so 1911 gives 1 and 1900 gives 12.
    if (!roc_) title = Format(LangText("sMonth", "%d年%d月"), {y, m});
    else if (y > 1911) title = Format(LangText("sRocMonth", "民国%d年%d月"), {y - 1911, m});
    else title = Format(LangText("sBeforeRoc", "民国前%d年%d月"), {1912 - y, m});
    lblMonth->SetCaption(title);
}

void TfrmInputDay::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case VK_LEFT: grdDays->MoveDays(-1); break;
    case VK_RIGHT: grdDays->MoveDays(1); break;
    case VK_UP: grdDays->MoveDays(-7); break;
    case VK_DOWN: grdDays->MoveDays(7); break;
    // With Ctrl a page step becomes twelve months, which moves a whole year.
    case VK_PRIOR: grdDays->MoveMonths(ctrl ? -12 : -1); break;
    case VK_NEXT: grdDays->MoveMonths(ctrl ? 12 : 1); break;
    case VK_HOME: btnTodayClick(this); break;
    // Enter, like a double click, answers the grid's current day without further checks.
    case VK_RETURN: SetModalResult(mrOk); break;
    case VK_ESCAPE: SetModalResult(mrCancel); break;
    default: return;
    }
    // Only handled keys are cleared, so other keys still reach the focused control.
    key = 0;
}

// A grid change rewrites the title, so moves made through the grid keep it in step with the shown
// month.
void TfrmInputDay::grdDaysChange(TObject*) { ShowTitle(); }
void TfrmInputDay::grdDaysDblClick(TObject*) { SetModalResult(mrOk); }
void TfrmInputDay::btnPrevMonthClick(TObject*) { grdDays->MoveMonths(-1); }
void TfrmInputDay::btnNextMonthClick(TObject*) { grdDays->MoveMonths(1); }

void TfrmInputDay::btnTodayClick(TObject*) {
    const QDate today = QDate::currentDate();
    grdDays->SetDate(today.year(), today.month(), today.day());
}

void TfrmInputDay::btnOKClick(TObject*) { SetModalResult(mrOk); }
void TfrmInputDay::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
