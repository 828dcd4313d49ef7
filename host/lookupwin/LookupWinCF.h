#pragma once
// TfrmLookupWin: the look-up window. It shows what a data source answers for the typed filter
// (columns, titles, rows), asks again whenever the filter changes, sorts by a column when its
// title is clicked (again: the other way), and answers the chosen rows: the current one, or,
// when several may be chosen, every selected one in the shown order.
//
//   auto* win = Construct<TfrmLookupWin>(nullptr);
//   win->Open([&](const std::string& filter) { return plain.Call("F2Data", {...filter...}); },
//             currentText, /*several*/ false);
//   if (win->ShowModalOver(handle) == mrOk) rows = win->ChosenRows();
//
// Keys: typing goes to the filter; Up/Down/PgUp/PgDn move in the list from anywhere; Space
// (with Ctrl) adds a row to the choice when several may be chosen; Enter chooses; Esc cancels.

#include <functional>
#include <string>
#include <vector>

#include "HostDialog.h"

namespace tv {

class TButton;
class TEdit;
class TLabel;
class TListView;

class TfrmLookupWin : public THostDialog {
public:
    // The data source: the filter (data code page) -> [columns, titles, rows].
    using Fetch = std::function<Variant(const std::string& filter)>;

    explicit TfrmLookupWin(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblFilter = nullptr;
    TEdit* edFilter = nullptr;
    TListView* lvRows = nullptr;
    TLabel* lblStatus = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // Fills the window for the filter text (in the data code page); when that finds nothing
    // the filter is cleared and everything is shown.
    void Open(Fetch fetch, const std::string& filter, bool several);
    // Puts the cursor on the first row holding the value (data code page) in the column.
    void SelectValue(int column, const std::string& value);
    // What the data source raised at the last asking ("" when it answered).
    const std::string& LastError() const noexcept { return lastError_; }
    // The rows answered for mrOk, each the whole row as the source gave it, in the shown order.
    std::vector<std::vector<Variant>> ChosenRows() const;
    const std::vector<std::string>& Columns() const noexcept { return columns_; }
    int RowCount() const noexcept { return static_cast<int>(rows_.size()); }
    const std::vector<Variant>& Row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    int SortColumn() const noexcept { return sortColumn_; }
    bool SortDescending() const noexcept { return sortDescending_; }
    void SortBy(int column);  // the same column again turns the order round
    void SetNote(const std::string& screenText);

    // Handlers.
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void edFilterChange(TObject* sender);
    void lvRowsDblClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);

private:
    void Requery();
    void ShowRows(int keepRow);
    void Choose();
    int CurrentRow() const;
    void SetCurrentRow(int row);

    Fetch fetch_;
    bool several_ = false;
    std::vector<std::string> columns_;
    std::vector<std::string> titles_;
    std::vector<std::vector<Variant>> rows_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    bool opening_ = false;
    std::string note_;
    std::string lastError_;
};

}  // namespace tv
