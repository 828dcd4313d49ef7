#pragma once
// TfrmInputDay: the date picker. It opens on the given day and answers the chosen one as
// "YYYYMMDD"; with the ROC calendar the month title counts years from 1911 (the answer stays
// Gregorian, as dates are stored).
//
// Keys: Left/Right a day, Up/Down a week, PgUp/PgDn a month, Ctrl+PgUp/PgDn a year, Home
// today, Enter chooses, Esc cancels; a click chooses the day, a double click answers it.

#include <string>

#include "HostDialog.h"

namespace tv {

class TButton;
class TLabel;
class TMonthGrid;

class TfrmInputDay : public THostDialog {
public:
    explicit TfrmInputDay(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblMonth = nullptr;
    TButton* btnPrevMonth = nullptr;
    TButton* btnNextMonth = nullptr;
    TMonthGrid* grdDays = nullptr;
    TLabel* lblKeys = nullptr;
    TButton* btnToday = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // A text that is not a date "YYYYMMDD" opens on today.
    void Open(const std::string& date, bool roc);
    std::string ChosenDate() const;
    bool Roc() const noexcept { return roc_; }

    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void grdDaysChange(TObject* sender);
    void grdDaysDblClick(TObject* sender);
    void btnPrevMonthClick(TObject* sender);
    void btnNextMonthClick(TObject* sender);
    void btnTodayClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);

private:
    void ShowTitle();
    bool roc_ = false;
};

// "YYYYMMDD" of a real calendar day -> true with its parts.
bool ParseYmd(const std::string& text, int& year, int& month, int& day);

}  // namespace tv
