/*
 * Implements the grid's table model by mapping model rows to the data set's record numbers and
 * reading every cell from the data set when the view asks. SetDataSet and SetFields reset the
 * whole model. RecordsChanged and RowChanged are called by the grid after the data set changed.
 * They compare the stored row count, insert row and current row with fresh values and emit the
 * smallest matching Qt signal. insertRow_ and goneRow_ shift the row-to-record mapping while a new
 * record is shown or a deleted one is being removed. Text passes through the decode, encode,
 * displayText, canEdit and writeText hooks, and any of them may be unset.
 */
#include "platform/grid/DBGridModel.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace tv {

TDBGridModel::TDBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDBGridModel::SetDataSet(TDataSet* dataSet) {
    beginResetModel();
    dataSet_ = dataSet;
    cds_ = dynamic_cast<TClientDataSet*>(dataSet);
    // The old fields belong to the old data set, so the model has no columns until SetFields is
    // called.
    fields_.clear();
    rows_ = CountRows();
    insertRow_ = InsertRowNow();
    currentRow_ = CurrentRow();
    endResetModel();
}

void TDBGridModel::SetFields(std::vector<TField*> fields) {
    beginResetModel();
    fields_ = std::move(fields);
    rows_ = CountRows();
    insertRow_ = InsertRowNow();
    currentRow_ = CurrentRow();
    endResetModel();
}

TField* TDBGridModel::FieldOf(int column) const {
    return column >= 0 && column < static_cast<int>(fields_.size()) ? fields_[static_cast<std::size_t>(column)] : nullptr;
}

int TDBGridModel::ColumnOf(const TField* field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == field) return static_cast<int>(i);
    return -1;
}

int TDBGridModel::CountRows() const {
    if (!dataSet_ || !dataSet_->Active()) return 0;
    // The record being inserted is not yet counted by RecordCount, so it adds one row of its own.
    return dataSet_->RecordCount() + (dataSet_->State() == dsInsert ? 1 : 0);
}

int TDBGridModel::InsertRowNow() const {
    if (!dataSet_ || !dataSet_->Active() || dataSet_->State() != dsInsert) return -1;
    // InsertRecNo is 1-based. With a non-client data set, an insert at Eof is placed after the
    // last row (5 records: row 5), and any other insert is placed at row 0.
    if (cds_) return cds_->InsertRecNo() - 1;
    return dataSet_->Eof() ? dataSet_->RecordCount() : 0;
}

int TDBGridModel::RowOfRecNo(int recNo) const {
    if (recNo < 1) return -1;
    // Records at or after the insert row move down by one. With insertRow_ 2, record 3 gives row 3
    // and record 2 gives row 1.
    return insertRow_ >= 0 && recNo - 1 >= insertRow_ ? recNo : recNo - 1;
}

int TDBGridModel::RecNoOfRow(int row) const {
    // While a deleted row is being removed, the data set already holds one record fewer. So rows
    // after it read the record one up (gone 2: row 4 reads record 4), and the gone row reads none.
    if (goneRow_ >= 0) return row == goneRow_ ? -1 : (row < goneRow_ ? row + 1 : row);
    if (insertRow_ >= 0) {
        // Record number 0 marks the new record, which has no stored position yet.
        if (row == insertRow_) return 0;
        return row < insertRow_ ? row + 1 : row;
    }
    return row + 1;
}

int TDBGridModel::CurrentRow() const {
    if (!dataSet_ || !dataSet_->Active()) return -1;
    if (dataSet_->State() == dsInsert) return InsertRowNow();
    return RowOfRecNo(dataSet_->RecNo());
}

int TDBGridModel::ActiveRow() const {
    if (!dataSet_ || !dataSet_->Active()) return -1;
    if (insertRow_ >= 0) return insertRow_;
    // While a row is being removed, no row is read directly from the fields.
    if (goneRow_ >= 0) return -1;
    // An insert the model has not been told of yet: every row it shows is a stored record.
    if (dataSet_->State() == dsInsert) return -1;
    return RowOfRecNo(dataSet_->RecNo());
}

void TDBGridModel::ReadRow(int row, const std::function<void()>& fn) const {
    if (!dataSet_ || !dataSet_->Active() || row < 0 || row >= rows_) return;
    const int active = ActiveRow();
    if (goneRow_ >= 0 && row == goneRow_) return;
    // Without a TClientDataSet, only the active row can be read; fn is not called for the other
    // rows, and their cells come out empty.
    if (row == active || !cds_) {
        if (row == active) fn();
        return;
    }
    cds_->ReadRecord(RecNoOfRow(row), fn);
}

void TDBGridModel::RecordsChanged() {
    const int rows = CountRows();
    const int insertRow = InsertRowNow();
    const int current = CurrentRow();
    // An insert has begun: the count rose by one and an insert row appeared. With 5 records and
    // InsertRecNo 3, row 2 is inserted.
    if (rows == rows_ + 1 && insertRow >= 0 && insertRow_ < 0) {
        beginInsertRows({}, insertRow, insertRow);
        rows_ = rows;
        insertRow_ = insertRow;
        endInsertRows();
    } else if (rows == rows_ - 1 && insertRow < 0 && (insertRow_ >= 0 || currentRow_ >= 0)) {
        // An insert cancelled, or the current record deleted.
        const int gone = insertRow_ >= 0 ? insertRow_ : currentRow_;
        // goneRow_ is set before beginRemoveRows because the view may read rows during that call.
        // It is cleared once rows_ matches the data set again.
        if (insertRow_ < 0) goneRow_ = gone;  // the deleted record: later rows read one up until told
        beginRemoveRows({}, gone, gone);
        rows_ = rows;
        insertRow_ = -1;
        goneRow_ = -1;
        endRemoveRows();
    } else if (rows != rows_ || (insertRow != insertRow_ && insertRow >= 0)) {
        beginResetModel();
        rows_ = rows;
        insertRow_ = insertRow;
        endResetModel();
    } else if (rows_ > 0 && !fields_.empty()) {
        insertRow_ = insertRow;  // a posted new record is an ordinary row now
        // The count is the same, but values or the order may have changed, so every cell and the
        // indicator headers are repainted.
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    // currentRow_ is updated last because the delete branch needs the row where the current record
    // was before the change.
    currentRow_ = current;
}

void TDBGridModel::RowChanged(int row) {
    // currentRow_ is refreshed even when nothing is repainted, so that the next RecordsChanged
    // compares against the present position.
    currentRow_ = CurrentRow();
    if (row < 0 || row >= rows_ || fields_.empty()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // The vertical header is repainted too, so the indicator of the row can follow its editing
    // state.
    emit headerDataChanged(Qt::Vertical, row, row);
}

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    TField* field = FieldOf(index.column());
    if (!field) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        std::string text;
        ReadRow(index.row(), [&] {
            // EditRole returns the raw Text for the editor. DisplayRole returns the grid's
            // displayText hook when it is set, and otherwise the field's DisplayText.
            if (role == Qt::EditRole) text = field->Text();
            else text = displayText ? displayText(index.column(), *field) : field->DisplayText();
        });
        // Without a decode hook, each byte is taken as one Latin-1 character.
        return decode ? decode(text) : QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = field->Alignment == taRightJustify ? Qt::AlignRight
                                : field->Alignment == taCenter    ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        TField* field = FieldOf(section);
        if (!field) return {};
        // Without a decode hook, the title is an empty string rather than the raw label.
        if (role == Qt::DisplayRole) return decode ? decode(field->DisplayLabel()) : QString();
        return {};
    }
    return {};  // the row indicator is drawn by the grid
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only when the grid has set canEdit and it allows the column.
    if (canEdit && canEdit(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the current row can take a value, because writeText acts on the fields, which hold the
    // current record.
    if (role != Qt::EditRole || !index.isValid() || index.row() != CurrentRow() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TField* field = FieldOf(index.column());
    if (!field || !writeText) return false;
    try {
        writeText(*field, encode ? encode(value.toString()) : value.toString().toStdString());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace tv
