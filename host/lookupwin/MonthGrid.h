#pragma once
// TMonthGrid: one month as a table of days under a row of weekday names (Items, Sunday
// first), the chosen day marked and today outlined. A click chooses a day; the owning window
// moves the day by the keys.
//
//   grid->SetDate(2024, 2, 29);
//   grid->MoveDays(1);        // 2024-03-01: the month follows the day
//   grid->MoveMonths(12);     // 2025-02-28: the day is held within the month

#include "platform/component/StringList.h"
#include "platform/ui/WinControl.h"

namespace tv {

class TMonthGrid : public TWinControl {
public:
    explicit TMonthGrid(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TStrings* Items() noexcept { return &items_; }
    int Year() const noexcept { return year_; }
    int Month() const noexcept { return month_; }
    int Day() const noexcept { return day_; }
    // A date outside 1..9999 or not in the calendar is refused (false, nothing changes).
    bool SetDate(int year, int month, int day);
    void MoveDays(int days);
    void MoveMonths(int months);
    // The cell rectangle of a day of the shown month, in client coordinates (for the pointer).
    bool DayRect(int day, int& x, int& y, int& w, int& h) const;
    int DayAt(int x, int y) const;  // 0 when the point is on no day

    TNotifyEvent OnChange;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    friend class MonthGridWidget;
    int FirstWeekday() const;  // 0 Sunday .. 6 Saturday, of the 1st of the month
    TStringList items_;
    int year_ = 2000, month_ = 1, day_ = 1;
};

}  // namespace tv
