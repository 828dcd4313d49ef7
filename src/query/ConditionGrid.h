#pragma once
// TConditionGrid: the query form's condition grid. One row per condition with four cells (field,
// operator, value, logic word), a title row, pick lists for the field, operator and logic cells
// and, per row, a value editor chosen by the row's field: its pick list, a Y/N check box, a
// masked date or a plain edit (digits only for numbers). A QTableView over a model of our own;
// texts are byte strings in the control's code page.
//
//   grid->SetFieldItems({{"单据日期", "TK003"}, ...});
//   grid->FindField = [&](const std::string& caption) { return Lookup(caption); };
//   grid->ChooseField(0, "单据日期");       // as picking it from the list
//   auto rows = grid->Rows();
//
// Keys: Down past the last row adds one (when the rows above name a field), Up and Down first
// drop rows without a field, Ctrl+Delete deletes the row (empties the only one), Enter moves
// to the next cell and from the logic cell to a new row.

#include <QPointer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/WinControl.h"
#include "query/QBECondition.h"

class QTableView;

namespace tv {

class TConditionModel;

class TConditionGrid : public TWinControl {
public:
    explicit TConditionGrid(TComponent* owner);
    ~TConditionGrid() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    enum Column { colField = 0, colOperator = 1, colValue = 2, colLogic = 3 };
    // How a row's value cell is edited, from its field.
    enum class ValueKind { Plain, Numeric, CheckBox, PickList, Masked };

    QTableView* View() const;
    const std::vector<TQBERow>& Rows() const noexcept { return rows_; }
    int RowCount() const noexcept { return static_cast<int>(rows_.size()); }
    void SetCell(int row, int column, const std::string& text);
    const std::string& Cell(int row, int column) const;
    ValueKind ValueKindOf(int row) const;

    void SetTitles(const std::string& field, const std::string& op, const std::string& value);
    void SetFieldItems(std::vector<std::pair<std::string, std::string>> items);  // caption, name
    void SetOperatorCaptions(std::vector<std::string> captions);
    const std::vector<std::string>& OperatorCaptions() const noexcept { return operators_; }

    // Back to one empty row.
    void ClearRows();
    void AppendRow();
    void InsertRow(int at);
    // A field picked for row: the value cell is emptied and set up for the field.
    void ChooseField(int row, const std::string& caption);
    int CurrentRow() const;
    int CurrentColumn() const;
    void SetCurrentCell(int row, int column);
    // Ends the cell being edited, keeping its text; false when the value was refused.
    bool PostEditor();
    int RemoveEmptyRows();
    // Where Enter or Down adds a row, -1 for nowhere.
    int NewRowPosition() const;
    void DeleteCurrentRow();

    std::function<const TQBEField*(const std::string&)> FindField;
    // A value cell's text when its edit ends (date and year-month checks); false refuses it.
    std::function<bool(int row, std::string& value)> ValidateValue;

    // Called by the model and the editors.
    void CellEntered(int row, int column);
    bool AcceptValue(int row, std::string& value);
    const std::vector<std::pair<std::string, std::string>>& FieldItems() const noexcept { return fields_; }
    std::string Title(int column) const { return column >= 0 && column < 3 ? titles_[column] : std::string(); }

protected:
    void KeyDown(Word& key, TShiftState shift) override;

private:
    void SetValueKind(int row);
    std::vector<TQBERow> rows_;
    std::vector<ValueKind> kinds_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<std::string> operators_;
    std::string titles_[3];
    std::string currentField_;
    TConditionModel* model_ = nullptr;

    friend class TConditionModel;
    friend class TConditionDelegate;
};

}  // namespace tv
