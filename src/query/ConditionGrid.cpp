/*
 * Provides a four-column query-condition grid (field, operator, value, logic) on a Qt table view.
 * TConditionGrid owns rows_ and a parallel kinds_ vector that holds each row's value kind.
 * TConditionModel reads cells through Cell and Decode, and writes them through ChooseField,
 * AcceptValue and SetCell after Encode. TConditionDelegate picks each cell's editor by column and
 * value kind. ConditionView reports each cell entered, so blank operator and logic cells get their
 * defaults. KeyDown handles Enter, Ctrl+Delete, Down and Up to commit, move, add and remove rows.
 * The grid always keeps at least one row.
 */
#include "query/ConditionGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
// Cell returns this by reference for any row or column out of range, so it needs static storage.
const std::string kEmpty;
// kLogic[0] is the default logic for new and entered rows.
const char* const kLogic[] = {"AND", "OR"};
}  // namespace

class TConditionModel : public QAbstractTableModel {
public:
    explicit TConditionModel(TConditionGrid& grid) : grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat, so no index has child rows.
        return parent.isValid() ? 0 : grid_.RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole:
        // Display and edit both show the stored text decoded, so an editor opens on exactly what
        // the cell shows.
        case Qt::EditRole: return grid_.Decode(grid_.Cell(index.row(), index.column()));
        // Rows alternate so that a long list of conditions stays readable.
        case Qt::BackgroundRole: return index.row() % 2 == 0 ? QColor(251, 255, 236) : QColor(206, 249, 231);
        case Qt::ForegroundRole: return QColor(Qt::black);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Row headers are numbered from 1.
        if (orientation == Qt::Vertical) return section + 1;
        return grid_.Decode(grid_.Title(section));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        std::string text = grid_.Encode(value.toString());
        const int row = index.row(), col = index.column();
        // A field choice goes through ChooseField. That clears the value and recomputes the row's
        // kind only when the field actually changes.
        if (col == TConditionGrid::colField) {
            grid_.ChooseField(row, text);
            return true;
        }
        // AcceptValue may rewrite the text before it is stored, for example by clearing an
        // unreadable number. A refusal returns false, and the delegate uses that to reopen the
        // editor.
        if (col == TConditionGrid::colValue && !grid_.AcceptValue(row, text)) return false;
        grid_.SetCell(row, col, text);
        return true;
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Only the one changed cell is repainted.
    void Changed(int row, int col) { emit dataChanged(index(row, col), index(row, col)); }
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endRemoveRows;

private:
    TConditionGrid& grid_;
};

class TConditionDelegate : public QStyledItemDelegate {
public:
    TConditionDelegate(TConditionGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int row = index.row();
        // Item texts are decoded for display. Only the pick-list editor is editable, so free text
        // is possible only there.
        auto combo = [&](const std::vector<std::string>& items, bool editable) {
            auto* c = new QComboBox(parent);
            c->setEditable(editable);
            for (const std::string& s : items) c->addItem(grid_.Decode(s));
            c->setFrame(false);
            return c;
        };
        switch (index.column()) {
        case TConditionGrid::colField: {
            std::vector<std::string> captions;
            // The field combo lists captions, not names, and ChooseField stores the caption.
            for (const auto& [caption, name] : grid_.FieldItems()) captions.push_back(caption);
            return combo(captions, false);
        }
        case TConditionGrid::colOperator: return combo(grid_.OperatorCaptions(), false);
        case TConditionGrid::colLogic: return combo({kLogic[0], kLogic[1]}, false);
        default: break;
        }
        // The value column's editor depends on the row's kind, which SetValueKind set when the
        // field was chosen.
        switch (grid_.ValueKindOf(row)) {
        case TConditionGrid::ValueKind::CheckBox: return combo({"Y", "N"}, false);
        case TConditionGrid::ValueKind::PickList: {
            std::vector<std::string> items;
            // FindField is an optional callback. Without it, or without a match for the trimmed
            // caption in the field column, the pick list is empty.
            if (const TQBEField* f = grid_.FindField ? grid_.FindField(Trim(grid_.Cell(row, 0))) : nullptr)
                for (const auto& [display, code] : f->PickItems) items.push_back(display);
            return combo(items, true);
        }
        case TConditionGrid::ValueKind::Numeric: {
            auto* e = new QLineEdit(parent);
            // Digits, one point and a sign; a comma separates the items of an IN list.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.,]*")), e));
            e->setFrame(false);
            return e;
        }
        default: {
            auto* e = new QLineEdit(parent);
            e->setFrame(false);
            return e;
        }
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            // Text that is not in the list is shown only in an editable combo. A fixed list keeps
            // its current item.
            const int at = c->findText(text);
            if (at >= 0) c->setCurrentIndex(at);
            else if (c->isEditable()) c->setEditText(text);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->setText(text);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text;
        if (auto* c = qobject_cast<QComboBox*>(editor)) text = c->currentText();
        else if (auto* e = qobject_cast<QLineEdit*>(editor)) text = e->text();
        // Only the value column reopens after a refusal. A refused field, operator or logic edit
        // is simply lost.
        if (!model->setData(index, text, Qt::EditRole) && index.column() == TConditionGrid::colValue) {
            // A refused value: the cell is edited again with the text as typed.
            QPointer<QTableView> view = grid_.View();
            // The reopening is deferred until the delegate has finished closing the editor. The
            // check covers the view being destroyed in the meantime.
            QTimer::singleShot(0, view, [view, index, text] {
                if (!view) return;
                view->setCurrentIndex(index);
                view->edit(index);
                // The new editor is looked up as an index widget first and then as the focus
                // widget, and it is given back the refused text.
                if (auto* e = qobject_cast<QLineEdit*>(view->indexWidget(index))) e->setText(text);
                else if (QWidget* w = view->focusWidget())
                    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(text);
            });
        }
    }

private:
    TConditionGrid& grid_;
};

namespace {

class ConditionView : public QTableView {
public:
    TConditionGrid* grid = nullptr;
    using QTableView::QTableView;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        // Each move of the current cell notifies the grid, which fills that row's blank operator
        // and logic.
        if (grid && current.isValid()) RunGuarded([&] { grid->CellEntered(current.row(), current.column()); });
    }
};

}  // namespace

const TClassInfo& TConditionGrid::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TConditionGrid>("TConditionGrid", &TWinControl::StaticClass()).Creatable().Build();
    return info;
}

// The model and the delegate are parented to the view, so they are destroyed with it.
TConditionGrid::TConditionGrid(TComponent* owner) : TWinControl(owner, NewWidget<ConditionView>()) {
    auto* view = static_cast<ConditionView*>(Widget());
    view->grid = this;
    // model_ must exist before ClearRows, which resets the model.
    model_ = new TConditionModel(*this);
    model_->setParent(view);
    view->setModel(model_);
    view->setItemDelegate(new TConditionDelegate(*this, view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->setMinimumSectionSize(18);
    view->verticalHeader()->setFixedWidth(24);
    view->horizontalHeader()->setStretchLastSection(true);
    SetTabStop(true);
    ClearRows();
    // Column widths are set only after the model is attached, because the header has its four
    // sections only from then on.
    view->setColumnWidth(0, 131);
    view->setColumnWidth(1, 88);
    view->setColumnWidth(2, 187);
    view->setColumnWidth(3, 40);
}

TConditionGrid::~TConditionGrid() = default;

QTableView* TConditionGrid::View() const { return static_cast<QTableView*>(Widget()); }

void TConditionGrid::SetCell(int row, int column, const std::string& text) {
    // Out-of-range rows and columns are ignored without any notice.
    if (row < 0 || row >= RowCount()) return;
    TQBERow& r = rows_[static_cast<std::size_t>(row)];
    // Column indexes map 0 to Field, 1 to Operator, 2 to Value and 3 to Logic, in the same order
    // as Cell.
    std::string* cells[] = {&r.Field, &r.Operator, &r.Value, &r.Logic};
    if (column < 0 || column > 3) return;
    *cells[column] = text;
    model_->Changed(row, column);
}

const std::string& TConditionGrid::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column > 3) return kEmpty;
    const TQBERow& r = rows_[static_cast<std::size_t>(row)];
    const std::string* cells[] = {&r.Field, &r.Operator, &r.Value, &r.Logic};
    return *cells[column];
}

TConditionGrid::ValueKind TConditionGrid::ValueKindOf(int row) const {
    // kinds_ runs parallel to rows_. Every insert and erase touches both.
    return row >= 0 && row < RowCount() ? kinds_[static_cast<std::size_t>(row)] : ValueKind::Plain;
}

void TConditionGrid::SetTitles(const std::string& field, const std::string& op, const std::string& value) {
    titles_[0] = field;
    titles_[1] = op;
    titles_[2] = value;
    // The notification covers all four columns, but only the first three titles are set here.
    model_->headerDataChanged(Qt::Horizontal, 0, 3);
}

void TConditionGrid::SetFieldItems(std::vector<std::pair<std::string, std::string>> items) { fields_ = std::move(items); }

void TConditionGrid::SetOperatorCaptions(std::vector<std::string> captions) { operators_ = std::move(captions); }

void TConditionGrid::ClearRows() {
    // Clearing leaves one blank row, so the grid is never empty.
    rows_.assign(1, TQBERow{});
    kinds_.assign(1, ValueKind::Plain);
    // Forgetting the last entered field makes the next field choice count as a change.
    currentField_.clear();
    model_->Reset();
}

void TConditionGrid::InsertRow(int at) {
    // The position is clamped, so inserting at 10 into 3 rows appends at 3.
    at = std::clamp(at, 0, RowCount());
    TQBERow r;
    // A new row starts with the first operator, "AND", an empty value and the Plain kind.
    r.Operator = operators_.empty() ? std::string() : operators_.front();
    r.Logic = kLogic[0];
    // Both vectors change between beginInsertRows and endInsertRows, so the view never sees rows_
    // and kinds_ out of step.
    model_->beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, r);
    kinds_.insert(kinds_.begin() + at, ValueKind::Plain);
    model_->endInsertRows();
}

void TConditionGrid::AppendRow() { InsertRow(RowCount()); }

void TConditionGrid::SetValueKind(int row) {
    ValueKind kind = ValueKind::Plain;
    const TQBEField* f = FindField ? FindField(Trim(Cell(row, colField))) : nullptr;
    if (f) {
        // The order of checks decides ties. A numeric field without a pick list is Numeric even if
        // it is a check box. After that come check box, pick list, then edit mask.
        if (TypeClassOf(f->DataType) == TTypeClass::Numeric && f->PickItems.empty()) kind = ValueKind::Numeric;
        else if (f->IsCheckBox) kind = ValueKind::CheckBox;
        else if (!f->PickItems.empty()) kind = ValueKind::PickList;
        else if (!f->EditMask.empty()) kind = ValueKind::Masked;
    }
    kinds_[static_cast<std::size_t>(row)] = kind;
    // A check-box value starts as "N".
    if (kind == ValueKind::CheckBox) SetCell(row, colValue, "N");
}

void TConditionGrid::ChooseField(int row, const std::string& caption) {
    if (row < 0 || row >= RowCount()) return;
    // A field counts as changed when the caption differs from either the field remembered on entry
    // or the cell. Choosing the row's own field again keeps its value.
    const bool changed = caption != currentField_ || caption != Cell(row, colField);
    SetCell(row, colField, caption);
    if (!changed) return;
    currentField_ = caption;
    SetCell(row, colValue, "");
    SetValueKind(row);
}

// -1 means there is no current cell.
int TConditionGrid::CurrentRow() const { return View()->currentIndex().isValid() ? View()->currentIndex().row() : -1; }
int TConditionGrid::CurrentColumn() const {
    return View()->currentIndex().isValid() ? View()->currentIndex().column() : -1;
}

void TConditionGrid::SetCurrentCell(int row, int column) {
    if (row < 0 || row >= RowCount()) return;
    // The column is clamped to 0–3, while an out-of-range row is ignored.
    View()->setCurrentIndex(model_->index(row, std::clamp(column, 0, 3)));
}

bool TConditionGrid::PostEditor() {
    auto* view = static_cast<ConditionView*>(Widget());
    // Returns false only when an open value editor's text is refused. With no editor open there is
    // nothing to commit.
    if (!view->Editing()) return true;
    const QModelIndex at = view->currentIndex();
    const std::string before = Cell(at.row(), at.column());
    QWidget* editor = view->indexWidget(at);
    // Delegate editors are not always index widgets, so the focus widget is tried as well.
    if (!editor) editor = view->focusWidget();
    if (editor && editor != view) {
        std::string typed;
        // The typed text is captured before the commit, because AcceptValue may clear it while
        // storing.
        if (auto* c = qobject_cast<QComboBox*>(editor)) typed = Encode(c->currentText());
        else if (auto* e = qobject_cast<QLineEdit*>(editor)) typed = Encode(e->text());
        else return true;
        view->itemDelegate()->setModelData(editor, model_, at);
        view->closePersistentEditor(at);
        // Leaving the editing state without another commit.
        view->setCurrentIndex(at);
        view->setFocus();
        // The stored value differs from the typed text and still equals the old value, so the
        // model refused the text. Checking a copy returns that refusal. A numeric value that was
        // only cleared passes here.
        if (at.column() == colValue && Cell(at.row(), colValue) != typed && before == Cell(at.row(), colValue)) {
            std::string check = typed;
            if (!AcceptValue(at.row(), check)) return false;
        }
    }
    return true;
}

int TConditionGrid::RemoveEmptyRows() {
    int removed = 0;
    // Rows are walked from the end, so erasing one never shifts a row that has not been visited
    // yet.
    for (int r = RowCount() - 1; r >= 0; --r) {
        if (!Trim(Cell(r, colField)).empty()) continue;
        // The last remaining row is blanked instead of removed. It is counted only if it held
        // anything.
        if (RowCount() == 1) {
            if (!rows_[0].Field.empty() || !rows_[0].Operator.empty() || !rows_[0].Value.empty() ||
                !rows_[0].Logic.empty()) {
                rows_[0] = TQBERow{};
                kinds_[0] = ValueKind::Plain;
                model_->Reset();
                ++removed;
            }
            break;
        }
        model_->beginRemoveRows({}, r, r);
        rows_.erase(rows_.begin() + r);
        kinds_.erase(kinds_.begin() + r);
        model_->endRemoveRows();
        ++removed;
    }
    return removed;
}

int TConditionGrid::NewRowPosition() const {
    // A row is added only when there are fields to choose from, no row has a blank field, and the
    // cursor is on the last row. The result is then RowCount, so the row is appended.
    if (fields_.empty()) return -1;
    for (const TQBERow& r : rows_)
        if (Trim(r.Field).empty()) return -1;
    if (CurrentRow() != RowCount() - 1) return -1;
    if (RowCount() == 1) {
        const TQBERow& r = rows_[0];
        // A single row also needs its operator and logic before another row is added.
        return !Trim(r.Operator).empty() && !Trim(r.Logic).empty() ? 1 : -1;
    }
    return RowCount();
}

void TConditionGrid::DeleteCurrentRow() {
    const int row = CurrentRow();
    if (row < 0) return;
    // The only row is blanked rather than removed, and the cursor goes back to the first cell.
    if (RowCount() < 2) {
        rows_[0] = TQBERow{};
        kinds_[0] = ValueKind::Plain;
        model_->Reset();
        SetCurrentCell(0, 0);
        return;
    }
    model_->beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    kinds_.erase(kinds_.begin() + row);
    model_->endRemoveRows();
    // The cursor stays at the same row index, or on the new last row, and keeps its column.
    SetCurrentCell(std::min(row, RowCount() - 1), CurrentColumn() < 0 ? 0 : CurrentColumn());
}

void TConditionGrid::CellEntered(int row, int column) {
    if (row < 0 || row >= RowCount()) return;
    if (Trim(Cell(row, colOperator)).empty() && !operators_.empty()) SetCell(row, colOperator, operators_.front());
    if (Trim(Cell(row, colLogic)).empty()) SetCell(row, colLogic, kLogic[0]);
    // The field is remembered on entry so that ChooseField can tell a real change.
    if (column == colField) currentField_ = Cell(row, colField);
}

bool TConditionGrid::AcceptValue(int row, std::string& value) {
    if (ValueKindOf(row) == ValueKind::Numeric && !Trim(value).empty()) {
        // A list for IN keeps its commas; anything else must read as one number.
        double d = 0;
        // Without a comma, text that does not read as a number is cleared and still accepted. For
        // example "1,2,3" is kept, while "abc" becomes "".
        if (value.find(',') == std::string::npos && !TryStrToFloat(Trim(value), d)) value.clear();
        return true;
    }
    // Without a ValidateValue callback every value is accepted. A blank numeric value also reaches
    // this line.
    return !ValidateValue || ValidateValue(row, value);
}

void TConditionGrid::KeyDown(Word& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    auto* view = static_cast<ConditionView*>(Widget());
    const bool editing = view->Editing();
    // Ctrl+Delete closes any editor before deleting, so the stale editor is never committed to the
    // next row.
    if (key == VK_DELETE && shift == TShiftState{ssCtrl}) {
        if (editing) view->closePersistentEditor(view->currentIndex());
        view->setFocus();
        DeleteCurrentRow();
        key = 0;
        return;
    }
    if (key == VK_RETURN && shift == TShiftState{}) {
        // If the commit is refused, Enter is consumed and the cursor stays on the refused cell.
        if (!PostEditor()) {
            key = 0;
            return;
        }
        const int row = std::max(0, CurrentRow()), col = CurrentColumn();
        // From the logic column, Enter adds a row when NewRowPosition allows it, and otherwise
        // wraps to the first cell.
        if (col == colLogic) {
            const int at = NewRowPosition();
            if (at < 0) SetCurrentCell(0, 0);
            else {
                InsertRow(at);
                SetCurrentCell(at, colField);
            }
        } else {
            // With no current cell, col is -1 and the cursor goes to column 0.
            SetCurrentCell(row, col + 1);
        }
        key = 0;
        return;
    }
    if (editing) return;  // the open list keeps its own arrows
    if (key == VK_DOWN && shift == TShiftState{}) {
        // Down first removes rows with a blank field. Only when none were removed can it add a row
        // below the last one.
        if (RemoveEmptyRows() > 0) {
            key = 0;
            return;
        }
        const int at = NewRowPosition();
        if (at >= 0) {
            const int col = std::max(0, CurrentColumn());
            InsertRow(at);
            SetCurrentCell(at, col);
            key = 0;
        }
    } else if (key == VK_UP && shift == TShiftState{}) {
        // Up consumes the key only after removing empty rows. Otherwise the view moves the cursor
        // as usual.
        if (RemoveEmptyRows() > 0) key = 0;
    }
}

}  // namespace tv
