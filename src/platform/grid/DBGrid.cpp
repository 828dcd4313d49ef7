/*
 * Shows a data set's visible fields as a Qt table and edits them in place. TGridDataLink passes
 * data set events to the grid's Link* methods. TDBGridModel, wired up in the constructor with
 * callbacks for decoding, encoding, edit permission, cell text and writing, supplies the rows.
 * TGridDelegate paints each cell through DrawDataCell and creates line-edit or combo editors, but
 * it writes only through CommitEditor. TGridView moves the data set's record with MoveToRow before
 * its own current row changes. A second TGridView, frozen_, shares the model and selection model
 * and lies over the left side for the fixed columns. The syncing_ counter marks the grid's own
 * changes, so LinkUpdateData does not write during them.
 */
#include "platform/grid/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/component/ClassBuilder.h"
#include "platform/component/StringList.h"
#include "platform/component/TypInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Widgets_p.h"
#include "platform/grid/DBGridModel.h"

namespace tv {

namespace {

// Where cell and title texts stand inside their cells; a column is as wide as its field's
// display width of digits plus these and the grid line, so a full-width value is never cut.
constexpr int kCellTextLeft = 2, kCellTextRight = 3, kTitleTextInset = 3, kGridLine = 1;

const TEnumInfo kOptions{{"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize",
                          "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection",
                          "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"}};
const TEnumInfo kKeyOptions{{"dgEnterToTab", "dgAllowDelete", "dgAllowInsert"}};

// Turns an option's enum value into its bit in the set: Bit(3) is 8.
constexpr TwwDBGridOptions Bit(int n) { return 1u << n; }
// Every option is on except dgAlwaysShowEditor, dgRowSelect, dgAlwaysShowSelection and
// dgMultiSelect.
constexpr TwwDBGridOptions kDefaultOptions = Bit(dgEditing) | Bit(dgTitles) | Bit(dgIndicator) |
                                             Bit(dgColumnResize) | Bit(dgColLines) | Bit(dgRowLines) |
                                             Bit(dgTabs) | Bit(dgConfirmDelete) | Bit(dgCancelOnExit);
// The pixel width given to the vertical header, where the row indicator is drawn.
constexpr int kIndicatorWidth = 11;
const QColor kLineColor(192, 192, 192);

// Runs fn as a Qt event handler would, telling whether it went through.
bool Guarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        // The exception goes to the application's handler, and anything that handler throws is
        // dropped, so nothing leaves through Qt's event loop.
        try {
            Application().HandleException();
        } catch (...) {
        }
        // false tells the caller that fn was refused, so a move or an edit can stay where it was.
        return false;
    }
}

}  // namespace

// --- the data link ---------------------------------------------------------------------------

class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TwwDBGrid& grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_.LinkActiveChanged(); }
    void DataSetChanged() override { grid_.LinkDataSetChanged(); }
    void DataSetScrolled(int) override { grid_.LinkScrolled(); }
    void RecordChanged(TField* field) override { grid_.LinkRecordChanged(field); }
    // A layout change is handled like an activation change, which rebuilds the columns from the
    // data set's fields.
    void LayoutChanged() override { grid_.LinkActiveChanged(); }
    void EditingChanged() override { grid_.LinkEditingChanged(); }
    void UpdateData() override { grid_.LinkUpdateData(); }
    // Browse-mode checks write the open editor's text in the same way as UpdateData, so the field
    // gets the typed text whenever the link asks.
    void CheckBrowseMode() override { grid_.LinkUpdateData(); }
    void FocusControl(TField*& field) override { grid_.LinkFocusControl(field); }

private:
    TwwDBGrid& grid_;
};

// Declared ahead so that the delegate can move the view's cursor before TGridView is defined.
void MoveGridCursor(TGridView* view, int qtKey);

// --- cell drawing and editors ----------------------------------------------------------------

class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(TwwDBGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TGridCell cell;
        cell.column = index.column();
        cell.row = index.row();
        // recordNo counts from 1 as row + 1; the selection check below asks the model for the
        // row's record number instead.
        cell.recordNo = index.row() + 1;
        cell.field = grid_.model_->FieldOf(index.column());
        QTableView* view = grid_.View();
        const bool currentRow = index.row() == view->currentIndex().row();
        const bool currentCell = currentRow && index.column() == view->currentIndex().column();
        // A cell counts as editing only when it is current and the view has an editor open.
        cell.editing = currentCell && grid_.EditorMode();
        if (currentCell && view->hasFocus()) cell.state |= 1u << gdFocused;
        const int recNo = grid_.model_->RecNoOfRow(index.row());
        bool selectedRow = false;
        // Multi-selection is looked up by the row's bookmark, and only on a client data set, which
        // can give a bookmark for any record number.
        if (!grid_.selected_.empty() && recNo > 0)
            if (auto* cds = dynamic_cast<TClientDataSet*>(grid_.DataSet()))
                selectedRow = grid_.IsSelected(cds->RecordBookmark(recNo));
        // gdSelected marks a multi-selected row, the whole current row under dgRowSelect, or the
        // current cell when the view has focus or dgAlwaysShowSelection is on.
        if (selectedRow || (currentRow && grid_.HasOption(dgRowSelect)) ||
            (currentCell && (view->hasFocus() || grid_.HasOption(dgAlwaysShowSelection))))
            cell.state |= 1u << gdSelected;
        // Only multi-selected rows and the focused current cell without an editor get highlight
        // colours; gdSelected alone leaves the colours to OnCalcCellColors.
        cell.highlight = selectedRow || (currentCell && view->hasFocus() && !cell.editing);
        if (index.column() < grid_.fixedCols_) cell.state |= 1u << gdFixed;
        // ReadRow runs the drawing with the fields reading this row's record, so one painting pass
        // shows every row's values.
        grid_.model_->ReadRow(index.row(), [&] { grid_.DrawDataCell(*painter, option.rect, cell); });
        if ((cell.state & (1u << gdFocused)) && !cell.editing) {
            painter->save();
            QPen pen(Qt::black, 1, Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // The frame stops 2 pixels short on the right and bottom, inside the grid lines that
            // the cell draws on its right and bottom edges.
            painter->drawRect(option.rect.adjusted(0, 0, -2, -2));
            painter->restore();
        }
    }

    // A column whose control type names a combo gets a fixed-choice box. Its entries show each
    // item's text part and carry the code part as their data, which is what EditorText later hands
    // back.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        TField* field = grid_.model_->FieldOf(index.column());
        if (!field) return nullptr;
        QWidget* editor = nullptr;
        if (TComponent* combo = grid_.ComboFor(*field)) {
            auto* box = new QComboBox(parent);
            box->setEditable(false);
            if (auto* items = dynamic_cast<TStrings*>(GetObjectProp(combo, "Items")))
                for (int i = 0; i < items->Count(); ++i) {
                    const std::string& item = items->Strings(i);
                    const auto tab = item.find('\t');
                    const std::string shown = tab == std::string::npos ? item : item.substr(0, tab);
                    const std::string stored = tab == std::string::npos ? item : item.substr(tab + 1);
                    box->addItem(grid_.DecodeCell(shown), grid_.DecodeCell(stored));
                }
            editor = box;
        } else {
            // Any other column gets a frameless line edit: an edit mask becomes a Qt input mask;
            // without a mask, string and fixed-char fields are capped at the field's size.
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            if (const std::string mask = QtInputMask(field->EditMask); !mask.empty())
                edit->setInputMask(QString::fromLatin1(mask.c_str()));
            else if (field->Size() > 0 && (field->DataType() == ftString || field->DataType() == ftFixedChar))
                edit->setMaxLength(field->Size());
            editor = edit;
        }
        editor->setFont(grid_.Font()->ToQFont());
        // The delegate filters the editor's keys, so Tab, Enter, Escape and the arrows go through
        // CommitEditor instead of Qt's own commit.
        editor->installEventFilter(const_cast<TGridDelegate*>(this));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        TField* field = grid_.model_->FieldOf(index.column());
        if (!field) return;
        std::string text;
        // The field is read inside ReadRow, so it gives the value of the edited row.
        grid_.model_->ReadRow(index.row(), [&] { text = field->Text(); });
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The stored code picks the entry; a code that no entry has gives -1, an empty box.
            const int i = box->findData(grid_.DecodeCell(text));
            box->setCurrentIndex(i);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The editor opened by a typed key keeps that key (Qt hands it over after this).
            if (!edit->property("tvLoaded").toBool()) {
                edit->setText(grid_.DecodeCell(text));
                edit->setProperty("tvLoaded", true);
            }
        }
    }

    // Writing happens in CommitEditor, where a refusal can keep the editor open.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The editor stops a pixel short, so the cell's right and bottom grid lines stay visible.
        editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
    }

    // A masked text goes with its separators and blanks, as the field's handlers read it.
    static QString EditorText(QWidget* editor) {
        // A combo gives the selected entry's code, not its shown text.
        if (auto* box = qobject_cast<QComboBox*>(editor)) return box->currentData().toString();
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (edit->inputMask().isEmpty()) return edit->text();
            const QString mask = edit->inputMask();
            const int semi = mask.lastIndexOf(';');
            // The blank character follows the mask's last ';', or is a space without one. With
            // mask "99/99;_" and "1" typed in the first position, the display "1_/__" comes back
            // as "1 /  ".
            const QChar blank = semi >= 0 && semi + 1 < mask.size() ? mask.at(semi + 1) : QChar(' ');
            return edit->displayText().replace(blank, QChar(' '));
        }
        return {};
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor) return false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                // Enter only closes the editor; Tab and Backtab also move the cursor one cell.
                if (!grid_.CommitEditor()) return true;  // refused: the typed text stays
                // Shift+Tab counts as backwards, the same as Backtab.
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
                emit closeEditor(editor, NoHint);
                if (moves) MoveGridCursor(grid_.view_, back ? Qt::Key_Backtab : Qt::Key_Tab);
                return true;
            }
            case Qt::Key_Escape:
                // Nothing has been written yet, so closing with a revert leaves the field as it
                // was.
                emit closeEditor(editor, RevertModelCache);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // A combo keeps the arrow and page keys for choosing among its own entries.
                if (qobject_cast<QComboBox*>(editor)) return false;
                // Without a combo, the vertical keys commit and then move a row, like Tab moves a
                // column.
                if (!grid_.CommitEditor()) return true;
                emit closeEditor(editor, NoHint);
                MoveGridCursor(grid_.view_, key->key());
                return true;
            default:
                return false;
            }
        }
        // Losing focus never writes; the writes happen in CommitEditor, called from keys, clicks,
        // row moves and the link.
        if (event->type() == QEvent::FocusOut) return false;  // the grid decides when to write
        return false;
    }

private:
    TwwDBGrid& grid_;
};

// --- headers: titles and the row indicator ---------------------------------------------------

class TGridHeader : public QHeaderView {
public:
    TGridHeader(TwwDBGrid& grid, Qt::Orientation o, QWidget* parent) : QHeaderView(o, parent), grid_(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        if (orientation() == Qt::Vertical) PaintIndicator(*painter, rect, logicalIndex);
        else PaintTitle(*painter, rect, logicalIndex);
        painter->restore();
    }

    // The base paints the sections first; PaintIndicatorOver then draws over the indicator column.
    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        if (orientation() != Qt::Vertical) return;
        QPainter painter(viewport());
        Guarded([&] { grid_.PaintIndicatorOver(painter); });
    }

private:
    // A raised bevel is white on the top and left and dark grey on the bottom and right; a flat
    // one is the line colour all round.
    void Bevel(QPainter& p, const QRect& r, bool raised) const {
        p.setPen(raised ? Qt::white : kLineColor);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(raised ? QColor(128, 128, 128) : kLineColor);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    void PaintIndicator(QPainter& p, const QRect& rect, int row) const {
        p.fillRect(rect, ToQColor(grid_.fixedColor_));
        Bevel(p, rect, true);
        // Only the current row gets a mark: '*' while inserting, an I-beam while editing, and a
        // triangle while browsing.
        if (row != grid_.model_->CurrentRow()) return;
        TDataSet* ds = grid_.DataSet();
        const QPoint c = rect.center();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        if (ds && ds->State() == dsInsert) {
            p.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (ds && ds->State() == dsEdit) {
            // The I-beam is a 9-pixel upright with 5-pixel bars at its top and bottom.
            p.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            p.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            p.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        } else {
            const QPoint tri[3] = {{c.x() - 2, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 2, c.y() + 4}};
            p.drawPolygon(tri, 3);
        }
    }

    void PaintTitle(QPainter& p, const QRect& rect, int column) const {
        TField* field = grid_.model_->FieldOf(column);
        TFont font;
        font.Assign(*grid_.Font());
        TBrush brush;
        // Fixed columns take the fixed colour; the handler may then change both font and brush,
        // and a failing handler leaves the defaults.
        brush.Color = column < grid_.fixedCols_ ? grid_.fixedColor_ : grid_.titleColor_;
        if (field) Guarded([&] { grid_.OnCalcTitleAttributes(&grid_, field->FieldName(), &font, &brush); });
        p.fillRect(rect, ToQColor(brush.Color));
        // Titles look raised only when they act as buttons.
        Bevel(p, rect, grid_.titleButtons_);
        int image = -1;
        if (field) Guarded([&] { grid_.OnCalcTitleImage(&grid_, field, image); });
        QRect text = rect.adjusted(kTitleTextInset, 1, -kTitleTextInset, -1);
        if (image >= 0) {
            // 0: ascending, 1: descending, as the forms' sort marks
            const int x = text.right() - 7, y = text.center().y();
            p.setPen(QColor(64, 64, 64));
            p.setBrush(QColor(64, 64, 64));
            const QPoint up[3] = {{x, y + 3}, {x + 6, y + 3}, {x + 3, y - 3}};
            const QPoint down[3] = {{x, y - 3}, {x + 6, y - 3}, {x + 3, y + 3}};
            p.drawPolygon(image == 0 ? up : down, 3);
            text.setRight(x - 2);
        }
        QFont qf = font.ToQFont();
        p.setFont(qf);
        p.setPen(ToQColor(font.Color()));
        if (field) p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, grid_.DecodeCell(field->DisplayLabel()));
    }

    TwwDBGrid& grid_;
};

// --- the view ----------------------------------------------------------------------------------

class TGridView : public QTableView {
public:
    // gridRef_ refers to the grid's self_ slot, which is null before the grid is fully built and
    // after it starts to go, so each handler checks it first.
    explicit TGridView(TwwDBGrid*& grid) : gridRef_(grid) {}
    TwwDBGrid& Grid() const { return *gridRef_; }
    // The view of the fixed columns laid over the left of the main one: same model, delegate
    // and current cell, no focus, no editing, scrolled vertically with it.
    bool frozen = false;

    bool IsEditing() const { return state() == EditingState; }
    // The open editor is the widget at the current index; there is none when no cell is current.
    QWidget* Editor() const {
        const QModelIndex i = currentIndex();
        return i.isValid() ? indexWidget(i) : nullptr;
    }
    using QTableView::edit;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        QModelIndex next = QTableView::moveCursor(action, modifiers);
        if (!next.isValid() || !gridRef_) return next;
        TwwDBGrid& grid = Grid();
        // A Tab move that lands in a fixed column jumps to the first scrolling column (MoveNext)
        // or the last column (MovePrevious). This applies only when some columns scroll.
        if ((action == MoveNext || action == MovePrevious) && next.column() < grid.fixedCols_ &&
            grid.fixedCols_ < model()->columnCount()) {
            // Tab passes over the fixed columns
            next = model()->index(next.row(), action == MoveNext ? grid.fixedCols_ : model()->columnCount() - 1);
            // Backtab from the first scrolling column goes to the previous row's last column. With
            // one fixed column of four, Backtab at row 3, column 1 ends at row 2, column 3.
            if (action == MovePrevious && currentIndex().column() <= grid.fixedCols_ && next.row() == currentIndex().row() &&
                next.row() > 0)
                next = model()->index(next.row() - 1, model()->columnCount() - 1);
        }
        // A row change moves the data set first. If the move is refused, the cursor stays;
        // otherwise it follows the row the data set landed on, which can differ from the row asked
        // for.
        if (next.row() != currentIndex().row()) {
            if (!grid.MoveToRow(next.row())) return currentIndex();
            return model()->index(grid.model_->CurrentRow(), next.column());
        }
        return next;
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (!gridRef_) return;
        TwwDBGrid& grid = Grid();
        // A click on the fixed columns gives the focus to the main view, because the overlay never
        // takes focus.
        if (frozen) grid.view_->setFocus(Qt::MouseFocusReason);
        const QModelIndex at = indexAt(event->position().toPoint());
        // A click on another cell commits the editor first; a refused value swallows the click, so
        // the editor stays open with the typed text.
        if (IsEditing() && at != currentIndex() && !grid.CommitEditor()) return;
        if (IsEditing() && at != currentIndex()) grid.HideEditor();
        if (at.isValid() && at.row() != currentIndex().row()) {
            // If the data set ends on another row, the cursor goes there and the click goes no
            // further.
            if (!grid.MoveToRow(at.row())) return;
            const int row = grid.model_->CurrentRow();
            if (row != at.row()) {
                setCurrentIndex(model()->index(row, at.column()));
                return;
            }
        }
        if (at.isValid() && grid.HasOption(dgMultiSelect) && event->button() == Qt::LeftButton) {
            // Ctrl toggles the record just moved to. Shift adds every row from the anchor to the
            // clicked one: anchor 2 and a click on 5 add rows 2 to 5. Any click without Shift sets
            // a new anchor.
            if (event->modifiers() & Qt::ControlModifier) {
                grid.ToggleSelection();
            } else if ((event->modifiers() & Qt::ShiftModifier) && grid.selectAnchorRow_ >= 0) {
                const int lo = std::min(grid.selectAnchorRow_, at.row()), hi = std::max(grid.selectAnchorRow_, at.row());
                if (auto* cds = dynamic_cast<TClientDataSet*>(grid.DataSet()))
                    for (int r = lo; r <= hi; ++r) {
                        const TBookmark b = cds->RecordBookmark(grid.model_->RecNoOfRow(r));
                        // selectedSet_ rejects duplicates, while selected_ keeps the order in
                        // which records were added.
                        if (!b.IsEmpty() && grid.selectedSet_.insert(b).second) grid.selected_.push_back(b);
                    }
                viewport()->update();
            }
            if (!(event->modifiers() & Qt::ShiftModifier)) grid.selectAnchorRow_ = at.row();
        }
        // Taken before the base handler, which makes the clicked cell current.
        const bool wasCurrent = at.isValid() && at == currentIndex();
        QTableView::mousePressEvent(event);
        // A plain left click on a check-box column toggles it. A click on the already-current cell
        // of an editable combo column opens its editor at once.
        if (at.isValid() && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier) &&
            grid.controls_.size() > static_cast<std::size_t>(at.column()) &&
            grid.controls_[static_cast<std::size_t>(at.column())].kind == TwwDBGrid::ColumnControl::CheckBox) {
            grid.ToggleCheckBox(at.column());
        } else if (wasCurrent && event->button() == Qt::LeftButton && grid.CanEditColumn(at.column()) && !IsEditing() &&
                   grid.controls_.size() > static_cast<std::size_t>(at.column()) &&
                   grid.controls_[static_cast<std::size_t>(at.column())].kind == TwwDBGrid::ColumnControl::Combo) {
            edit(at, QAbstractItemView::AllEditTriggers, event);
        }
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        if (!gridRef_ || !index.isValid()) return false;
        TwwDBGrid& grid = Grid();
        // Anything a user does, as opposed to a current-cell change, must pass these checks. The
        // column must be editable and in the current row, must not be a check box, and the data
        // set must go into edit state before the editor opens.
        if (trigger != CurrentChanged && trigger != NoEditTriggers) {
            if (!grid.CanEditColumn(index.column()) || index.row() != currentIndex().row()) return false;
            const auto& c = grid.controls_;
            if (static_cast<std::size_t>(index.column()) < c.size() &&
                c[static_cast<std::size_t>(index.column())].kind == TwwDBGrid::ColumnControl::CheckBox)
                return false;
            if (trigger == AnyKeyPressed && event) {
                auto* key = static_cast<QKeyEvent*>(event);
                // Keys with no text or a control character, such as Enter or Backspace, open no
                // editor.
                if (key->text().isEmpty() || key->text().at(0).unicode() < 0x20) return false;
            }
            if (!grid.BeginEdit()) return false;
        }
        return QTableView::edit(index, trigger, event);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        // The overlay only repaints on row changes, so its cells show the new current row.
        if (frozen && current.row() != previous.row()) viewport()->update();
        if (!gridRef_ || frozen) return;
        TwwDBGrid& grid = Grid();
        // The view scrolls to the cell the keys reach (its own auto-scroll is off).
        if (current.isValid() && current.column() != previous.column()) scrollTo(current);
        if (current.row() != previous.row()) {
            verticalHeader()->viewport()->update();
            viewport()->update();
        }
        // OnColExit fires for the column left, then OnColEnter for the new one. lastColumn_ is -1
        // after a rebuild, so the first entry fires no exit.
        if (current.column() != previous.column() && current.isValid()) {
            if (grid.lastColumn_ >= 0) Guarded([&] { grid.OnColExit(&grid); });
            grid.lastColumn_ = current.column();
            Guarded([&] { grid.OnColEnter(&grid); });
        }
    }

    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (!gridRef_) return;
        QPainter painter(viewport());
        // What is drawn over the main view's cells lands on the fixed ones unscrolled.
        if (frozen) painter.translate(Grid().view_->horizontalOffset(), 0);
        Guarded([&] { Grid().PaintOver(painter); });
    }

    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        if (!gridRef_ || frozen) return;
        // A new width is fitted again, and the overlay is laid out again to match.
        Grid().FitColumnsToWidth();
        Grid().LayoutFixedColumns();
    }

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        QTableView::scrollTo(index, hint);
        if (!gridRef_ || frozen || !index.isValid()) return;
        // A scrolling column brought into view must not end up under the fixed ones.
        TwwDBGrid& grid = Grid();
        const int fixedWidth = grid.FixedColumnsWidth();
        if (index.column() < grid.fixedCols_ || fixedWidth == 0) return;
        // With fixed columns 80 pixels wide and a column at section position 300 showing at
        // viewport x 50, the scroll bar is set to 220, so the column starts at x 80.
        if (columnViewportPosition(index.column()) < fixedWidth)
            horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(index.column()) - fixedWidth);
    }

protected:

    void keyPressEvent(QKeyEvent* event) override {
        // Space on a check-box cell toggles it instead of opening an editor.
        if (gridRef_ && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            const QModelIndex i = currentIndex();
            const auto& c = Grid().controls_;
            if (i.isValid() && static_cast<std::size_t>(i.column()) < c.size() &&
                c[static_cast<std::size_t>(i.column())].kind == TwwDBGrid::ColumnControl::CheckBox) {
                Grid().ToggleCheckBox(i.column());
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }

public:
    // AllEditTriggers counts as a user request, so the column checks and BeginEdit run before the
    // editor opens.
    void OpenEditor(const QModelIndex& index) { edit(index, AllEditTriggers, nullptr); }
    void MoveCurrent(int qtKey) {
        // Any key other than Tab, Backtab, Up, Down and PageUp is taken as PageDown.
        const CursorAction action = qtKey == Qt::Key_Tab       ? MoveNext
                                    : qtKey == Qt::Key_Backtab ? MovePrevious
                                    : qtKey == Qt::Key_Up     ? MoveUp
                                    : qtKey == Qt::Key_Down ? MoveDown
                                    : qtKey == Qt::Key_PageUp ? MovePageUp
                                                              : MovePageDown;
        // The move goes through moveCursor, so fixed columns are skipped and the data set moves
        // first.
        const QModelIndex next = moveCursor(action, Qt::NoModifier);
        if (next.isValid() && next != currentIndex()) setCurrentIndex(next);
        // With dgAlwaysShowEditor, an editor opens again on the cell just reached.
        if (gridRef_ && Grid().HasOption(dgAlwaysShowEditor) && next.isValid()) edit(next, AllEditTriggers, nullptr);
    }
    void CloseEditorNow() {
        // The editor is closed without any commit; callers write first when they need to.
        if (QWidget* editor = Editor(); editor && IsEditing()) QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    TwwDBGrid*& gridRef_;
};

void MoveGridCursor(TGridView* view, int qtKey) { view->MoveCurrent(qtKey); }

// --- the grid ----------------------------------------------------------------------------------

const TClassInfo& TwwDBGrid::StaticClass() {
    using T = TwwDBGrid;
    // The published properties and events that the class registry reads and writes by name.
    static const TClassInfo info =
        ClassBuilder<T>("TwwDBGrid", &TWinControl::StaticClass())
            .Creatable()
            .Object<TComponent>("DataSource", &T::DataSourceComponent, &T::SetDataSourceComponent)
            .Set("Options", kOptions, &T::Options, &T::SetOptions)
            .Set("KeyOptions", kKeyOptions, &T::KeyOptions, &T::SetKeyOptions)
            .Bool("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
            .Bool("TitleButtons", &T::TitleButtons, &T::SetTitleButtons)
            .Int("FixedCols", &T::FixedCols, &T::SetFixedCols)
            .Int("TitleColor", &T::TitleColor, &T::SetTitleColor)
            .Int("FixedColor", &T::FixedColor, &T::SetFixedColor)
            .Int("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight)
            .Event("OnCalcCellColors", &T::OnCalcCellColors)
            .Event("OnTitleButtonClick", &T::OnTitleButtonClick)
            .Event("OnCalcTitleAttributes", &T::OnCalcTitleAttributes)
            .Event("OnCalcTitleImage", &T::OnCalcTitleImage)
            .Event("OnColEnter", &T::OnColEnter)
            .Event("OnColExit", &T::OnColExit)
            .Build();
    return info;
}

// The view is made before the grid's own members; it reaches the grid through a slot the grid
// fills once built and clears when it goes, so no Qt callback sees a half-made grid.
static TGridView* NewGridView(TwwDBGrid*& slot) {
    EnsureApplication();
    return new TGridView(slot);
}

TwwDBGrid::TwwDBGrid(TComponent* owner)
    : TWinControl(owner, NewGridView(self_)), options_(kDefaultOptions), keyOptions_(Bit(dgEnterToTab) | Bit(dgAllowInsert)) {
    // From here on the views' handlers reach the grid; until this line they return early.
    self_ = this;
    view_ = static_cast<TGridView*>(Widget());
    link_ = std::make_unique<TGridDataLink>(*this);
    cellFont_ = std::make_unique<TFont>();
    view_->resize(320, 120);  // the class library's default size
    SetTabStop(true);
    // The model is parented to the view, which therefore owns it.
    model_ = new TDBGridModel(view_);
    // The model reaches the grid's decoding, encoding, edit checks, cell text and writing through
    // these callbacks.
    model_->decode = [this](const std::string& s) { return DecodeCell(s); };
    model_->encode = [this](const QString& s) { return Encode(s); };
    model_->canEdit = [this](int column) { return CanEditColumn(column); };
    model_->displayText = [this](int column, TField& f) { return CellText(column, f); };
    model_->writeText = [this](TField& f, const std::string& t) { WriteText(f, t); };
    view_->setHorizontalHeader(new TGridHeader(*this, Qt::Horizontal, view_));
    view_->setVerticalHeader(new TGridHeader(*this, Qt::Vertical, view_));
    view_->setModel(model_);
    view_->setItemDelegate(new TGridDelegate(*this, view_));
    // Qt's own selection is off; the delegate draws the selection from the current index and the
    // bookmarks.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setShowGrid(false);  // cells draw their own lines, as the empty rows below them do
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(true);
    // Typing or a double click opens an editor, and TGridView::edit decides whether it may.
    view_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Vertical scrolling goes by rows; horizontal scrolling goes by pixels, so scrollTo can place
    // a column exactly at the fixed columns' edge.
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setAutoScroll(false);
    QHeaderView* v = view_->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setMinimumSectionSize(1);
    v->setFixedWidth(kIndicatorWidth);
    QHeaderView* h = view_->horizontalHeader();
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(1);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(h, &QHeaderView::sectionClicked, view_, [this](int section) { TitleClicked(section); });
    // Fixed columns stay at the left while the others scroll under them.
    frozen_ = new TGridView(self_);
    // The overlay is a child of the main view. It shares the selection model, so both always have
    // the same current cell.
    frozen_->frozen = true;
    frozen_->setParent(view_);
    frozen_->setHorizontalHeader(new TGridHeader(*this, Qt::Horizontal, frozen_));
    frozen_->setModel(model_);
    frozen_->setSelectionModel(view_->selectionModel());
    // A delegate of its own: a delegate's closeEditor reaches every view it serves, and the
    // view that did not open the editor would refuse it.
    frozen_->setItemDelegate(new TGridDelegate(*this, frozen_));
    frozen_->setSelectionMode(QAbstractItemView::NoSelection);
    // The overlay never edits or takes focus; clicks on it hand the focus to the main view.
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setShowGrid(false);
    frozen_->setWordWrap(false);
    frozen_->setAutoScroll(false);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The overlay has no scroll bars of its own; its vertical position follows the main view's
    // scroll bar.
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setMinimumSectionSize(1);
    frozen_->horizontalHeader()->setSectionsClickable(true);
    frozen_->horizontalHeader()->setHighlightSections(false);
    frozen_->horizontalHeader()->setMinimumSectionSize(1);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // It stays hidden until LayoutFixedColumns finds fixed columns to show.
    frozen_->hide();
    QObject::connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, view_,
                     [this](int section) { TitleClicked(section); });
    QObject::connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(h, &QHeaderView::sectionResized, view_, [this](int column, int, int width) {
        // A column the user drags keeps its width from then on, fitted or not.
        if (fitColumns_ && settingWidths_ == 0 && column >= 0 && column < FieldCount()) {
            if (TField* f = Fields(column)) draggedWidths_[UpperCase(f->FieldName())] = width;
            if (column < static_cast<int>(ownWidths_.size())) ownWidths_[static_cast<std::size_t>(column)] = width;
        }
        LayoutFixedColumns();
    });
    // Header, reset and row changes can alter the fixed columns' size or position, so the overlay
    // is laid out again after each.
    QObject::connect(h, &QHeaderView::geometriesChanged, view_, [this] { LayoutFixedColumns(); });
    QObject::connect(model_, &QAbstractItemModel::modelReset, view_, [this] { LayoutFixedColumns(); });
    QObject::connect(model_, &QAbstractItemModel::rowsInserted, view_, [this] { LayoutFixedColumns(); });
    QObject::connect(model_, &QAbstractItemModel::rowsRemoved, view_, [this] { LayoutFixedColumns(); });
    SetColor(clWindow);  // the base constructor could not ask this class for its default
    // FontChanged comes last, because it sets the row and title heights and rebuilds the columns
    // under the options just applied.
    ApplyOptions();
    FontChanged();
}

TwwDBGrid::~TwwDBGrid() {
    // self_ is cleared first, so the views' handlers do nothing while the grid goes; detaching the
    // link stops further notifications.
    self_ = nullptr;
    link_->SetDataSource(nullptr);
}

QTableView* TwwDBGrid::View() const { return view_; }

// --- data source ---

TDataSource* TwwDBGrid::DataSource() const { return link_->DataSource(); }

void TwwDBGrid::SetDataSourceComponent(TComponent* source) {
    // A free notification makes Notification forget the source when it is freed. A component that
    // is no TDataSource leaves the link without a source.
    if (sourceComponent_) sourceComponent_->RemoveFreeNotification(this);
    sourceComponent_ = source;
    if (source) source->FreeNotification(this);
    link_->SetDataSource(dynamic_cast<TDataSource*>(source));
    LinkActiveChanged();
}

void TwwDBGrid::SetDataSource(TDataSource* source) {
    // A source set directly is not a component the grid follows, so any previous free notification
    // is dropped.
    if (sourceComponent_) sourceComponent_->RemoveFreeNotification(this);
    sourceComponent_ = nullptr;
    link_->SetDataSource(source);
    LinkActiveChanged();
}

// The grid's code sees no data set at all unless the link is active.
TDataSet* TwwDBGrid::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

void TwwDBGrid::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == sourceComponent_) {
        sourceComponent_ = nullptr;
        link_->SetDataSource(nullptr);
        LinkActiveChanged();
    }
}

void TwwDBGrid::Loaded() {
    TWinControl::Loaded();
    // The columns are rebuilt once every streamed property is in.
    RebuildColumns();
}

// --- options ---

void TwwDBGrid::SetOptions(TwwDBGridOptions options) {
    options_ = options;
    // Turning multi-select off drops any selection made under it.
    if (!HasOption(dgMultiSelect)) UnselectAll();
    ApplyOptions();
}

void TwwDBGrid::ApplyOptions() {
    if (!view_) return;
    view_->horizontalHeader()->setVisible(HasOption(dgTitles));
    view_->verticalHeader()->setVisible(HasOption(dgIndicator));
    view_->horizontalHeader()->setSectionResizeMode(HasOption(dgColumnResize) ? QHeaderView::Interactive
                                                                             : QHeaderView::Fixed);
    // Tab moves between cells under dgTabs, and also with Enter-to-tab, since KeyDown turns Enter
    // into Tab.
    view_->setTabKeyNavigation(HasOption(dgTabs) || HasKeyOption(dgEnterToTab));
    view_->viewport()->update();
    LayoutFixedColumns();
}

int TwwDBGrid::FixedColumnsWidth() const {
    int width = 0;
    // Only hidden columns are skipped: two fixed columns 40 and 60 wide make 100.
    for (int c = 0; c < std::min(fixedCols_, model_ ? model_->columnCount() : 0); ++c)
        if (!view_->isColumnHidden(c)) width += view_->columnWidth(c);
    return width;
}

void TwwDBGrid::LayoutFixedColumns() {
    if (!view_ || !frozen_ || !model_) return;
    const int columns = model_->columnCount();
    // The overlay is never wider than the main viewport.
    const int width = std::min(FixedColumnsWidth(), view_->viewport()->width());
    if (fixedCols_ == 0 || columns == 0 || width == 0) {
        frozen_->hide();
        return;
    }
    for (int c = 0; c < columns; ++c) {
        // The overlay shows only the fixed columns, each as wide as in the main view, so it covers
        // those columns exactly.
        frozen_->setColumnHidden(c, c >= fixedCols_);
        if (c < fixedCols_) frozen_->setColumnWidth(c, view_->columnWidth(c));
    }
    QHeaderView* titles = frozen_->horizontalHeader();
    titles->setVisible(HasOption(dgTitles));
    titles->setFixedHeight(view_->horizontalHeader()->height());
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozen_->setFont(view_->font());
    const QRect area = view_->viewport()->geometry();
    // The overlay starts at the title row when titles show, otherwise at the top of the cells, and
    // runs to the bottom of the viewport.
    const int top = HasOption(dgTitles) ? view_->horizontalHeader()->geometry().top() : area.top();
    frozen_->setGeometry(area.left(), top, width, area.bottom() + 1 - top);
    // The scroll position is copied at once; the connection made in the constructor only follows
    // later changes.
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    frozen_->show();
    // Raised so it stays above the main viewport.
    frozen_->raise();
    frozen_->viewport()->update();
}

void TwwDBGrid::SetReadOnly(bool v) {
    readOnly_ = v;
    // Turning read-only on closes an open editor without writing its text.
    if (v) HideEditor();
}

void TwwDBGrid::SetTitleButtons(bool v) {
    titleButtons_ = v;
    if (view_) view_->horizontalHeader()->viewport()->update();
}

void TwwDBGrid::SetFixedCols(int n) {
    // Negative counts become 0, which hides the overlay.
    fixedCols_ = std::max(0, n);
    if (view_) view_->viewport()->update();
    LayoutFixedColumns();
}

void TwwDBGrid::SetTitleColor(TColor c) {
    titleColor_ = c;
    if (view_) view_->horizontalHeader()->viewport()->update();
}

void TwwDBGrid::SetFixedColor(TColor c) {
    fixedColor_ = c;
    if (view_) view_->viewport()->update();
    if (frozen_) frozen_->viewport()->update();
}

int TwwDBGrid::DefaultRowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }
void TwwDBGrid::SetDefaultRowHeight(int h) {
    // Heights of zero or less are ignored.
    if (h > 0) view_->verticalHeader()->setDefaultSectionSize(h);
    LayoutFixedColumns();
}

void TwwDBGrid::FontChanged() {
    TWinControl::FontChanged();
    if (!view_) return;
    const QFontMetrics fm(Font()->ToQFont());
    // Rows are the font's height plus 4, and titles its height plus 6. Column widths are measured
    // in the font too, so the columns are rebuilt.
    view_->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    view_->horizontalHeader()->setFixedHeight(fm.height() + 6);
    RebuildColumns();
}

QString TwwDBGrid::DecodeCell(const std::string& text) const {
    // Pure ASCII text is read as Latin-1 directly; a single byte of 0x80 or above sends the whole
    // text through Decode.
    for (unsigned char c : text)
        if (c >= 0x80) return Decode(text);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// --- columns ---

int TwwDBGrid::FieldCount() const { return static_cast<int>(model_->Fields().size()); }
TField* TwwDBGrid::Fields(int i) const { return model_->FieldOf(i); }
int TwwDBGrid::ColWidths(int i) const { return view_->columnWidth(i); }
void TwwDBGrid::SetColWidths(int i, int width) {
    if (i < 0 || i >= FieldCount()) return;
    // settingWidths_ keeps the sectionResized handler from taking this as a drag. The own width is
    // kept, so a refit or turning fitting off returns to it.
    ++settingWidths_;
    view_->setColumnWidth(i, std::max(0, width));
    --settingWidths_;
    if (i < static_cast<int>(ownWidths_.size())) ownWidths_[static_cast<std::size_t>(i)] = std::max(0, width);
}

void TwwDBGrid::SetFitColumns(bool on) {
    if (fitColumns_ == on) return;
    fitColumns_ = on;
    // Turning fitting off gives each column back its own width.
    if (on) {
        FitColumnsToWidth();
        return;
    }
    ++settingWidths_;
    for (int i = 0; i < FieldCount() && i < static_cast<int>(ownWidths_.size()); ++i)
        view_->setColumnWidth(i, ownWidths_[static_cast<std::size_t>(i)]);
    --settingWidths_;
}

void TwwDBGrid::KeepColumnWidth(const std::string& fieldName) {
    // Names are upper-cased, so a kept width matches the field in any case.
    keptWidths_.insert(UpperCase(fieldName));
    FitColumnsToWidth();
}

bool TwwDBGrid::WidthKept(int column) const {
    TField* f = Fields(column);
    // A column without a field is treated as kept and never stretched.
    if (!f) return true;
    const std::string name = UpperCase(f->FieldName());
    return keptWidths_.count(name) > 0 || draggedWidths_.count(name) > 0;
}

void TwwDBGrid::FitColumnsToWidth() {
    const int n = FieldCount();
    // Fitting waits until RebuildColumns has given every column an own width.
    if (!fitColumns_ || n == 0 || static_cast<int>(ownWidths_.size()) != n) return;
    // Room is left for the vertical scroll bar that more rows bring, so it never pushes the
    // last column out of sight.
    int available = view_->viewport()->width();
    // When no vertical scroll bar shows yet, its width is held back so one appearing later does
    // not hide the last column.
    if (!view_->verticalScrollBar()->isVisible())
        available -= view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    long long own = 0, stretchable = 0;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        own += ownWidths_[static_cast<std::size_t>(i)];
        if (WidthKept(i)) continue;
        stretchable += ownWidths_[static_cast<std::size_t>(i)];
        last = i;
    }
    // The spare room is shared among the columns that are not kept, in proportion to their own
    // widths. Take 400 pixels for own widths 100, 100 and 50, with the 50 kept: spare is 150, the
    // first gets 150*100/200 = 75, and the last stretchable gets the remaining 75. The result is
    // 175, 175 and 50. When the room is short, spare is 0 and no column shrinks.
    const long long spare = std::max<long long>(0, available - own);
    ++settingWidths_;
    long long given = 0;
    for (int i = 0; i < n; ++i) {
        int w = ownWidths_[static_cast<std::size_t>(i)];
        if (spare > 0 && stretchable > 0 && !WidthKept(i)) {
            // The last stretchable column takes what is left, so the whole spare room is used
            // however the division rounds.
            const long long share = i == last ? spare - given : spare * w / stretchable;
            given += share;
            w += static_cast<int>(share);
        }
        if (view_->columnWidth(i) != w) view_->setColumnWidth(i, w);
    }
    --settingWidths_;
}
int TwwDBGrid::IndicatorWidth() const { return HasOption(dgIndicator) ? view_->verticalHeader()->width() : 0; }
int TwwDBGrid::TitleHeight() const { return HasOption(dgTitles) ? view_->horizontalHeader()->height() : 0; }
int TwwDBGrid::RowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }
int TwwDBGrid::RowCount() const { return model_->rowCount(); }
int TwwDBGrid::VisibleRowCount() const {
    const int h = view_->viewport()->height();
    // A row height of 0 gives 0 rows rather than a division by zero.
    return RowHeight() > 0 ? h / RowHeight() : 0;
}
// -1 when no row is at the top of the viewport.
int TwwDBGrid::TopRow() const { return view_->rowAt(0); }

QRect TwwDBGrid::CellRect(int column, int row) const {
    // Fixed columns are measured in the overlay when it shows, since the overlay covers them
    // there; the result is mapped into the main view's coordinates.
    QTableView* view = column < fixedCols_ && frozen_->isVisible() ? frozen_ : view_;
    const QRect r = view->visualRect(model_->index(row, column));
    return QRect(view->viewport()->mapTo(view_, r.topLeft()), r.size());
}

int TwwDBGrid::ClientWidth() const {
    // The view's inside: its width less both frame sides and a visible vertical scroll bar.
    int w = view_->width() - 2 * view_->frameWidth();
    if (view_->verticalScrollBar()->isVisible()) w -= view_->verticalScrollBar()->width();
    return w;
}

int TwwDBGrid::ClientHeight() const {
    // The same for height, less a visible horizontal scroll bar.
    int h = view_->height() - 2 * view_->frameWidth();
    if (view_->horizontalScrollBar()->isVisible()) h -= view_->horizontalScrollBar()->height();
    return h;
}

int TwwDBGrid::RecordsBottom() const {
    const int rows = model_->rowCount();
    int y = 0;
    if (rows > 0) {
        const int last = rows - 1;
        // The bottom edge of the last row; with no rows, y stays 0, the top of the viewport.
        y = view_->rowViewportPosition(last) + view_->rowHeight(last);
    }
    return view_->viewport()->mapTo(view_, QPoint(0, y)).y();
}

int TwwDBGrid::DataColumnAt(int x) const {
    // x is in the main view's coordinates. The overlay is checked first because it covers the
    // fixed columns; a point outside every column gives -1.
    if (frozen_->isVisible() && x >= frozen_->x() && x < frozen_->x() + frozen_->width())
        return frozen_->columnAt(frozen_->viewport()->mapFrom(view_, QPoint(x, 0)).x());
    const int vx = view_->viewport()->mapFrom(view_, QPoint(x, 0)).x();
    return view_->columnAt(vx);
}

void TwwDBGrid::RebuildColumns() {
    if (!view_ || !model_) return;
    // The editor is closed without writing, as its column may be about to go.
    HideEditor();
    TDataSet* ds = DataSet();
    if (model_->DataSet() != ds) model_->SetDataSet(ds);
    std::vector<TField*> fields;
    controls_.clear();
    // Only visible fields become columns. controls_ runs in parallel, with each column's control
    // type from the client data set, or the default kind for any other data set.
    if (ds)
        for (TField* f : ds->Fields())
            if (f->Visible()) fields.push_back(f);
    auto* cds = dynamic_cast<TClientDataSet*>(ds);
    for (TField* f : fields) {
        controls_.push_back(cds ? cds->FieldControl(f->FieldName()) : ColumnControl{});
    }
    model_->SetFields(fields);
    const QFontMetrics fm(Font()->ToQFont());
    const int zero = fm.horizontalAdvance(QLatin1Char('0'));
    ownWidths_.clear();
    ++settingWidths_;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const TField& f = *fields[static_cast<std::size_t>(i)];
        // A field 10 digits wide with a '0' 7 pixels wide gets 70 + 2 + 3 + 1 = 76 pixels. Titles
        // can widen it, and a width the user dragged replaces it.
        int w = f.DisplayWidth() * zero + kCellTextLeft + kCellTextRight + kGridLine;
        if (HasOption(dgTitles))
            w = std::max(w, fm.horizontalAdvance(DecodeCell(f.DisplayLabel())) + 2 * kTitleTextInset + kGridLine);
        if (auto dragged = draggedWidths_.find(UpperCase(f.FieldName())); dragged != draggedWidths_.end())
            w = dragged->second;
        ownWidths_.push_back(w);
        view_->setColumnWidth(i, w);
    }
    --settingWidths_;
    FitColumnsToWidth();
    // With no last column, the next current-cell change fires no OnColExit.
    lastColumn_ = -1;
    SyncCurrentIndex();
    LayoutFixedColumns();
}

// --- link notifications ---

void TwwDBGrid::LinkActiveChanged() {
    if (!model_) return;
    // Bookmarks mean nothing once the link goes inactive, so the selection is dropped.
    if (!link_->Active()) UnselectAll();
    RebuildColumns();
}

void TwwDBGrid::LinkDataSetChanged() {
    if (!model_) return;
    // Another data set behind the same source needs new columns, not a refresh.
    if (model_->DataSet() != DataSet()) {
        RebuildColumns();
        return;
    }
    // Records that went away leave the selection.
    if (!selected_.empty())
        if (TDataSet* ds = DataSet()) {
            std::vector<TBookmark> keep;
            for (const TBookmark& b : selected_)
                if (ds->BookmarkValid(b)) keep.push_back(b);
                else selectedSet_.erase(b);
            selected_.swap(keep);
        }
    ++syncing_;
    // The model's refresh can move the view's current cell; syncing_ keeps LinkUpdateData from
    // writing the editor's text meanwhile.
    model_->RecordsChanged();
    --syncing_;
    SyncCurrentIndex();
    view_->viewport()->update();
    view_->verticalHeader()->viewport()->update();
}

void TwwDBGrid::LinkScrolled() {
    const int before = view_->currentIndex().row();
    // The old and new current rows are both repainted, so the indicator and the row highlight
    // move.
    model_->RowChanged(before);
    SyncCurrentIndex();
    model_->RowChanged(model_->CurrentRow());
}

void TwwDBGrid::LinkRecordChanged(TField* field) {
    (void)field;
    model_->RowChanged(model_->CurrentRow());
}

void TwwDBGrid::LinkEditingChanged() {
    view_->verticalHeader()->viewport()->update();
    // The data set left edit or insert state by itself, so the open editor is closed without
    // writing.
    if (!link_->Editing() && view_->IsEditing()) {
        ++syncing_;
        HideEditor();
        --syncing_;
    }
}

void TwwDBGrid::LinkUpdateData() {
    // Nothing is written while the grid is making its own changes, or with no editor open.
    if (!view_->IsEditing() || syncing_) return;
    QWidget* editor = view_->Editor();
    TField* field = SelectedField();
    if (!editor || !field) return;
    const std::string text = Encode(TGridDelegate::EditorText(editor));
    // Unchanged text is not written, so a post does not run the field's handlers for nothing.
    if (text != field->Text()) WriteText(*field, text);  // a refusal stops the post
}

void TwwDBGrid::LinkFocusControl(TField*& field) {
    // A field the grid does not show is left for other controls.
    const int column = model_->ColumnOf(field);
    if (column < 0) return;
    SetSelectedIndex(column);
    if (CanFocus()) SetFocus();
    // The field is cleared once the grid has taken it.
    field = nullptr;
}

void TwwDBGrid::SyncCurrentIndex() {
    if (!view_ || !model_) return;
    const int row = model_->CurrentRow();
    if (row < 0 || model_->columnCount() == 0) return;
    int column = view_->currentIndex().column();
    // With no current column, the first scrolling column is used, or the last column when all are
    // fixed: one fixed column of three gives column 1.
    if (column < 0) column = std::min(fixedCols_, model_->columnCount() - 1);
    column = std::min(column, model_->columnCount() - 1);
    const QModelIndex want = model_->index(row, column);
    if (view_->currentIndex() == want) return;
    ++syncing_;
    if (view_->IsEditing()) HideEditor();
    // NoUpdate changes the current cell without touching any selection; an open editor on the old
    // cell is closed first, without writing.
    view_->selectionModel()->setCurrentIndex(want, QItemSelectionModel::NoUpdate);
    view_->scrollTo(want);
    --syncing_;
}

// --- moving and editing ---

bool TwwDBGrid::MoveToRow(int row) {
    TDataSet* ds = DataSet();
    if (!ds) return false;
    const int recNo = model_->RecNoOfRow(row);
    // A row with no record, or the row already current, needs no move and counts as done.
    if (recNo <= 0 || row == model_->CurrentRow()) return true;
    // A refused editor value blocks the move, so the typed text stays.
    if (view_->IsEditing() && !CommitEditor()) return false;
    HideEditor();
    return Guarded([&] { ds->SetRecNo(recNo); });
}

bool TwwDBGrid::CanEditColumn(int column) const {
    TDataSet* ds = DataSet();
    TField* f = model_->FieldOf(column);
    // Editing needs a data set and a field, no read-only flag on the grid, the link or the field,
    // dgEditing, a scrolling column and a data set that can modify.
    return ds && f && !readOnly_ && HasOption(dgEditing) && !link_->ReadOnly() && column >= fixedCols_ &&
           !f->ReadOnly() && ds->CanModify();
}

bool TwwDBGrid::BeginEdit() {
    TDataSet* ds = DataSet();
    if (!ds) return false;
    // A record already in edit or insert needs no new edit state.
    if (ds->State() == dsEdit || ds->State() == dsInsert) return true;
    bool editing = false;
    // A refusal or an exception from Edit gives false; the exception goes to the application's
    // handler.
    Guarded([&] { editing = link_->Edit(); });
    return editing;
}

void TwwDBGrid::WriteText(TField& field, const std::string& text) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    // If the data set cannot be put into edit state, the text is not written.
    if (ds->State() != dsEdit && ds->State() != dsInsert && !link_->Edit()) return;
    // SetText runs the field's handlers; an exception reaches the caller, which decides whether
    // the editor stays.
    field.SetText(text);
}

bool TwwDBGrid::CommitEditor() {
    if (!view_->IsEditing()) return true;
    QWidget* editor = view_->Editor();
    TField* field = SelectedField();
    if (!editor || !field) return true;
    const std::string text = Encode(TGridDelegate::EditorText(editor));
    bool same = false;
    // The field is compared on the edited row; unchanged text needs no write.
    model_->ReadRow(view_->currentIndex().row(), [&] { same = text == field->Text(); });
    if (same) return true;
    // syncing_ stops the write from reaching LinkUpdateData and being written a second time.
    ++syncing_;
    const bool ok = Guarded([&] { WriteText(*field, text); });
    --syncing_;
    if (!ok) {
        // After a refusal, the focus and a full selection go back to the editor so the user can
        // correct the value.
        editor->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->selectAll();
    }
    return ok;
}

bool TwwDBGrid::EditorMode() const { return view_ && view_->IsEditing(); }

void TwwDBGrid::SetEditorMode(bool on) {
    if (on == EditorMode()) return;
    if (!on) {
        HideEditor();
        return;
    }
    const QModelIndex i = view_->currentIndex();
    // The editor opens through the same checks as typing does.
    if (i.isValid()) view_->OpenEditor(i);
}

void TwwDBGrid::HideEditor() {
    if (!view_ || !view_->IsEditing()) return;
    // When the editor had the focus, the view gets it back, so the keyboard stays on the grid.
    const bool hadFocus = view_->Editor() && view_->Editor()->hasFocus();
    view_->CloseEditorNow();
    if (hadFocus) view_->setFocus();
}

TField* TwwDBGrid::SelectedField() const { return model_->FieldOf(view_->currentIndex().column()); }

void TwwDBGrid::SetSelectedField(TField* field) { SetSelectedIndex(model_->ColumnOf(field)); }

int TwwDBGrid::SelectedIndex() const { return view_->currentIndex().column(); }

void TwwDBGrid::SetSelectedIndex(int column) {
    // Unknown columns are ignored; without a current row the model's current row is used, and
    // without one of those nothing happens.
    if (column < 0 || column >= model_->columnCount()) return;
    int row = view_->currentIndex().row();
    if (row < 0) row = model_->CurrentRow();
    if (row < 0) return;
    // Moving to another column commits first; a refusal keeps the editor and the column.
    if (view_->IsEditing() && column != SelectedIndex() && !CommitEditor()) return;
    HideEditor();
    view_->setCurrentIndex(model_->index(row, column));
}

void TwwDBGrid::KeyDown(Word& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // Enter without modifiers becomes Tab when dgEnterToTab is on and there are columns.
    if (key == VK_RETURN && shift.Empty() && HasKeyOption(dgEnterToTab) && FieldCount() > 0) key = VK_TAB;
    // Escape without an editor cancels a record being edited or inserted, and the key is used up.
    if (key == VK_ESCAPE && !view_->IsEditing())
        if (TDataSet* ds = DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            ds->Cancel();
            key = 0;
        }
}

// --- check boxes and combos ---

bool TwwDBGrid::CheckBoxValues(const TField& field, std::string& checked, std::string& unchecked) const {
    const int column = model_->ColumnOf(&field);
    // The check-box values come from the control type stored for the field's column.
    if (column < 0 || static_cast<std::size_t>(column) >= controls_.size()) return false;
    const ColumnControl& c = controls_[static_cast<std::size_t>(column)];
    if (c.kind != ColumnControl::CheckBox) return false;
    checked = c.checked;
    unchecked = c.unchecked;
    return true;
}

TComponent* TwwDBGrid::ComboFor(const TField& field) const {
    const int column = model_->ColumnOf(&field);
    if (column < 0 || static_cast<std::size_t>(column) >= controls_.size()) return nullptr;
    const ColumnControl& c = controls_[static_cast<std::size_t>(column)];
    if (c.kind != ColumnControl::Combo) return nullptr;
    // A control without items (a look-up edit with a dialog button) leaves the cell a text.
    for (TComponent* o = Owner(); o; o = o->Owner())
        if (TComponent* found = o->FindComponent(c.combo)) return IsPublishedProp(found, "Items") ? found : nullptr;
    return nullptr;
}

std::string TwwDBGrid::ComboDisplay(const TField& field, const std::string& text) const {
    TComponent* combo = ComboFor(field);
    if (!combo) return text;
    auto* items = dynamic_cast<TStrings*>(GetObjectProp(combo, "Items"));
    if (!items) return text;
    for (int i = 0; i < items->Count(); ++i) {
        const std::string& item = items->Strings(i);
        const auto tab = item.find('\t');
        // Only items with a tab can match: with "Open\tO", a field holding "O" shows "Open". A
        // code that no item has is shown as itself.
        if (tab != std::string::npos && item.compare(tab + 1, std::string::npos, text) == 0) return item.substr(0, tab);
    }
    return text;
}

std::string TwwDBGrid::CellText(int column, TField& field) const {
    std::string text = field.DisplayText();
    if (column >= 0 && static_cast<std::size_t>(column) < controls_.size() &&
        controls_[static_cast<std::size_t>(column)].kind == ColumnControl::Combo)
        text = ComboDisplay(field, text);
    return text;
}

void TwwDBGrid::ToggleCheckBox(int column) {
    TField* field = model_->FieldOf(column);
    if (!field || !CanEditColumn(column)) return;
    std::string on, off;
    if (!CheckBoxValues(*field, on, off)) return;
    if (!BeginEdit()) return;
    // SameText compares without regard to case. A value equal to the checked value becomes the
    // unchecked one; any other value, empty or unknown, becomes checked.
    Guarded([&] { field->SetAsString(SameText(field->AsString(), on) ? off : on); });
}

// --- multi-select ---

bool TwwDBGrid::IsSelected(const TBookmark& bookmark) const {
    // An empty bookmark never counts as selected.
    return !bookmark.IsEmpty() && selectedSet_.count(bookmark) > 0;
}

bool TwwDBGrid::IsSelectedRecord() const {
    TDataSet* ds = DataSet();
    return ds && IsSelected(ds->GetBookmark());
}

void TwwDBGrid::SelectRecord() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    const TBookmark b = ds->GetBookmark();
    // Records without a bookmark, and ones already in the selection, are not added.
    if (b.IsEmpty() || !selectedSet_.insert(b).second) return;
    selected_.push_back(b);
    view_->viewport()->update();
}

void TwwDBGrid::UnselectRecord() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    const TBookmark b = ds->GetBookmark();
    // Removing from the set and the list together keeps the two in step.
    if (!selectedSet_.erase(b)) return;
    selected_.erase(std::remove(selected_.begin(), selected_.end(), b), selected_.end());
    view_->viewport()->update();
}

void TwwDBGrid::ToggleSelection() { IsSelectedRecord() ? UnselectRecord() : SelectRecord(); }

void TwwDBGrid::SelectAll() {
    auto* cds = dynamic_cast<TClientDataSet*>(DataSet());
    if (!cds) return;
    // Only a client data set can give a bookmark for each record number; with any other data set
    // nothing is selected.
    for (int recNo = 1; recNo <= cds->RecordCount(); ++recNo) {
        const TBookmark b = cds->RecordBookmark(recNo);
        if (!b.IsEmpty() && selectedSet_.insert(b).second) selected_.push_back(b);
    }
    view_->viewport()->update();
}

void TwwDBGrid::UnselectAll() {
    selected_.clear();
    selectedSet_.clear();
    if (view_) view_->viewport()->update();
}

// --- titles ---

void TwwDBGrid::TitleClicked(int section) {
    TField* field = model_->FieldOf(section);
    // Titles act only when TitleButtons is on and the column has a field.
    if (!field || !titleButtons_) return;
    // A refused editor value blocks the click, as the handler may sort or reload.
    if (view_->IsEditing() && !CommitEditor()) return;
    const std::string name = field->FieldName();
    Guarded([&] { OnTitleButtonClick(this, name); });
}

// --- drawing ---

void TwwDBGrid::DoCalcCellColors(const TGridCell& cell, TFont& font, TBrush& brush) {
    // The handler gets the cell's field, state and highlight, and may change the font and brush in
    // place.
    OnCalcCellColors(this, cell.field, cell.state, cell.highlight, &font, &brush);
}

void TwwDBGrid::DrawDataCell(QPainter& painter, const QRect& rect, const TGridCell& cell) {
    TFont& font = *cellFont_;
    // cellFont_ is reused for every cell and reset to the grid's font each time, so one cell's
    // changes never leak into the next.
    font.Assign(*Font());
    TBrush brush;
    brush.Color = (cell.state & (1u << gdFixed)) ? fixedColor_ : Color();
    if (cell.highlight) {
        brush.Color = clHighlight;
        font.SetColor(clHighlightText);
    }
    // A failing handler leaves the default colours.
    Guarded([&] { DoCalcCellColors(cell, font, brush); });
    painter.fillRect(rect, ToQColor(brush.Color));
    if (cell.field) {
        std::string on, off;
        // Check-box columns draw a box for the value and no text.
        if (CheckBoxValues(*cell.field, on, off)) {
            DrawCheckBox(painter, rect, SameText(cell.field->AsString(), on), brush);
        } else {
            const std::string text = CellText(cell.column, *cell.field);
            if (!text.empty()) {
                // An unchanged font draws with the view's font; a font the handler changed is
                // converted.
                if (font.SameAs(*Font())) painter.setFont(view_->font());
                else painter.setFont(font.ToQFont());
                painter.setPen(ToQColor(font.Color()));
                const Qt::Alignment h = cell.field->Alignment == taRightJustify ? Qt::AlignRight
                                        : cell.field->Alignment == taCenter    ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
                // Text stands 2 pixels in from the left, 3 from the right and 1 above the bottom
                // grid line.
                painter.drawText(rect.adjusted(kCellTextLeft, 0, -kCellTextRight, -1),
                                 static_cast<int>(h | Qt::AlignVCenter | Qt::TextSingleLine),
                                 DecodeCell(text));
            }
        }
    }
    painter.setPen(kLineColor);
    // Grid lines are drawn on each cell's right and bottom edges, in the same place as the focus
    // frame and editor geometry expect.
    if (HasOption(dgColLines)) painter.drawLine(rect.topRight(), rect.bottomRight());
    if (HasOption(dgRowLines)) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    lastRowColor_ = brush.Color;
}

void TwwDBGrid::DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, const TBrush& brush) {
    (void)brush;
    const int s = 13;
    // A 13-pixel box centred in the cell, with a two-stroke tick in a 2-pixel pen when checked.
    const QRect box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (checked) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(box.left() + 3, box.center().y(), box.left() + 5, box.bottom() - 4);
        painter.drawLine(box.left() + 5, box.bottom() - 4, box.right() - 3, box.top() + 3);
    }
    painter.setBrush(Qt::NoBrush);
}

}  // namespace tv
