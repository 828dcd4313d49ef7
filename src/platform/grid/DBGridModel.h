#pragma once
// The table model of the data grid: rows are the records of the grid's data set in its current
// order, columns the fields the grid shows. Nothing is copied: every read goes to the data set,
// the current record directly (so an edit in progress shows) and the others through
// TClientDataSet::ReadRecord. While a record is inserted it appears as a row of its own where
// the data set will put it.
//
// The data set does not report fine-grained changes, so the grid tells the model what happened
// (RecordsChanged, RowChanged) and the model turns that into the least the view has to redo:
// one row inserted or removed when the count moved by one around the insert or the current
// row, a reset when the count changed otherwise, and a repaint of the cells when only values
// or the order changed.

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

namespace tv {

class TDataSet;
class TClientDataSet;
class TField;

class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(QObject* parent = nullptr);

    // How texts turn into Qt strings (the grid's code page), and the way back.
    std::function<QString(const std::string&)> decode;
    std::function<std::string(const QString&)> encode;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);  // resets
    void SetFields(std::vector<TField*> fields);  // the shown columns; resets
    const std::vector<TField*>& Fields() const { return fields_; }
    TField* FieldOf(int column) const;
    int ColumnOf(const TField* field) const;

    // Rows and record numbers. The row of a record is its number less one; while inserting,
    // the new record's row shifts the later ones down.
    int RowOfRecNo(int recNo) const;
    int RecNoOfRow(int row) const;      // 0 for the row of the record being inserted
    int CurrentRow() const;             // the row of the data set's current (or new) record
    bool IsInsertRow(int row) const { return insertRow_ >= 0 && row == insertRow_; }
    // Runs fn while the fields show the record of row (directly for the current row).
    void ReadRow(int row, const std::function<void()>& fn) const;

    // The data set changed as a whole (opened, posted, sorted, inserting, cancelled).
    void RecordsChanged();
    // A value of the current record changed.
    void RowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the typed text through the field's text path; false when the data set or the field
    // refused it (the grid writes through writeText itself where a refusal must be shown).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    std::function<std::string(int column, TField& field)> displayText;  // the text a cell shows
    std::function<bool(int column)> canEdit;  // the grid's say on editing a column
    std::function<void(TField& field, const std::string& text)> writeText;  // raises on refusal

private:
    int CountRows() const;
    int ActiveRow() const;  // the row whose record the fields show without help
    int InsertRowNow() const;

    TDataSet* dataSet_ = nullptr;
    TClientDataSet* cds_ = nullptr;
    std::vector<TField*> fields_;
    int rows_ = 0;
    int insertRow_ = -1;   // the row of the record being inserted, -1 when not inserting
    int goneRow_ = -1;     // the row of a deleted record while the view is being told
    int currentRow_ = -1;  // where the current record was when the model last looked
};

}  // namespace tv
