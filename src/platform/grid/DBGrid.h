#pragma once
// TwwDBGrid: the data grid. A QTableView over TDBGridModel, which reads the data set of the
// grid's data source in place; the grid's data link keeps the view's current row and the data
// set's current record in step both ways (moving in the grid moves the data set, posting the
// record being left, and a refusal keeps the grid where it was).
//
//   grid->SetDataSourceComponent(dsMain);   // or DataSource = dsMain in a resource
//   grid->OnTitleButtonClick = [](TObject*, const std::string& field) { ... sort ... };
//   grid->OnCalcCellColors = ...;           // brush and font of each data cell
//
// Columns are the visible fields with their display labels, widths (display width times the
// width of "0", plus 4) and alignment. Cells of fields that the data set's ControlType marks
// "CheckBox;<checked>;<unchecked>" are drawn as check boxes and toggled by a click or Space;
// "CustomEdit;<combo>" (or "Combo;<combo>") edits with the owner's combo box of that name,
// whose Items may map display texts to stored values ("display<Tab>value"). Typing edits the
// current cell through the field's text path; Enter moves to the next column as Tab does.

#include <QPointer>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/component/DataControl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataTypes.h"
#include "platform/ui/WinControl.h"

class QPainter;
class QRect;
class QTableView;
class QWidget;

namespace tv {

class TDataSet;
class TDataSource;
class TField;
class TDBGridModel;
class TGridView;
class TGridDataLink;

class TBrush {
public:
    TColor Color = clWindow;
};

enum TGridDrawStateFlag { gdSelected, gdFocused, gdFixed };
using TGridDrawState = std::uint32_t;  // bit n = TGridDrawStateFlag n

enum TwwDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect,
};
using TwwDBGridOptions = std::uint32_t;
enum TwwDBGridKeyOption { dgEnterToTab, dgAllowDelete, dgAllowInsert };
using TwwDBGridKeyOptions = std::uint32_t;

// A cell's field, record and where it is drawn; what the drawing hooks receive.
struct TGridCell {
    int column = -1;     // among the shown fields
    int row = -1;        // the model's row
    int recordNo = 0;    // 1-based position in the grid (the new record's too)
    TField* field = nullptr;
    TGridDrawState state = 0;
    bool highlight = false;
    bool editing = false;  // the cell's editor is open
};

using TCalcCellColorsEvent = TEvent<TObject*, TField*, TGridDrawState, bool, TFont*, TBrush*>;
using TTitleButtonClickEvent = TEvent<TObject*, std::string>;
using TCalcTitleAttributesEvent = TEvent<TObject*, std::string, TFont*, TBrush*>;
using TCalcTitleImageEvent = TEvent<TObject*, TField*, int&>;

class TwwDBGrid : public TWinControl, public IDataControl {
public:
    explicit TwwDBGrid(TComponent* owner);
    ~TwwDBGrid() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Data.
    TComponent* DataSourceComponent() const { return sourceComponent_; }
    void SetDataSourceComponent(TComponent* source);  // a component that is a TDataSource
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);  // a source that is no component
    TDataSet* DataSet() const;
    TDataSet* DataControlDataSet() const override { return DataSet(); }
    TField* DataControlField() const override { return nullptr; }

    // Appearance and behaviour.
    TwwDBGridOptions Options() const noexcept { return options_; }
    void SetOptions(TwwDBGridOptions options);
    bool HasOption(TwwDBGridOption o) const noexcept { return (options_ & (1u << o)) != 0; }
    TwwDBGridKeyOptions KeyOptions() const noexcept { return keyOptions_; }
    void SetKeyOptions(TwwDBGridKeyOptions options) { keyOptions_ = options; }
    bool HasKeyOption(TwwDBGridKeyOption o) const noexcept { return (keyOptions_ & (1u << o)) != 0; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool v);
    bool TitleButtons() const noexcept { return titleButtons_; }
    void SetTitleButtons(bool v);
    int FixedCols() const noexcept { return fixedCols_; }
    void SetFixedCols(int n);
    TColor TitleColor() const noexcept { return titleColor_; }
    void SetTitleColor(TColor c);
    TColor FixedColor() const noexcept { return fixedColor_; }
    void SetFixedColor(TColor c);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int h);

    // Columns: the shown fields in order.
    int FieldCount() const;
    TField* Fields(int i) const;
    int ColWidths(int i) const;  // i among the shown fields
    void SetColWidths(int i, int width);
    int IndicatorWidth() const;  // 0 without the indicator
    // Columns fitted to the grid: while on, the width beyond what the columns take is shared
    // among them in proportion to their own widths (the last one takes what rounding leaves),
    // so no horizontal scroll bar shows when they fit; a grid narrower than its columns keeps
    // their own widths. A column whose width is the user's own (KeepColumnWidth, or dragged by
    // the user) keeps it.
    bool FitColumns() const noexcept { return fitColumns_; }
    void SetFitColumns(bool on);
    void KeepColumnWidth(const std::string& fieldName);
    int TitleHeight() const;     // 0 without titles
    int RowHeight() const;
    int GridLineWidth() const { return 1; }
    // Rows that fit in the data area, and the model rows on screen.
    int VisibleRowCount() const;
    int TopRow() const;
    int RowCount() const;  // the model's rows (records, and the one being inserted)

    // The current cell.
    TField* SelectedField() const;
    void SetSelectedField(TField* field);
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    bool EditorMode() const;
    void SetEditorMode(bool on);
    void HideEditor();

    // Multi-select: bookmarks of the selected records in the order they were selected.
    const std::vector<TBookmark>& SelectedList() const { return selected_; }
    bool IsSelectedRecord() const;  // the current record
    bool IsSelected(const TBookmark& bookmark) const;
    void SelectRecord();
    void UnselectRecord();
    void ToggleSelection();
    void SelectAll();
    void UnselectAll();

    // Check-box cells: the stored values of the checked and unchecked states, when the data
    // set's ControlType gives field such a control.
    bool CheckBoxValues(const TField& field, std::string& checked, std::string& unchecked) const;
    // The combo box (owner's component) whose items edit field, when ControlType names one.
    TComponent* ComboFor(const TField& field) const;
    // Columns and their controls again, after fields were shown or hidden or the data set's
    // ControlType changed.
    void RebuildColumns();

    QTableView* View() const;
    TDBGridModel* Model() const { return model_; }
    // Cell rectangle of a model row and shown column in client coordinates.
    QRect CellRect(int column, int row) const;
    // Inside the frame and left of a shown vertical scroll bar: indicator, titles and cells.
    int ClientWidth() const override;
    int ClientHeight() const override;
    // The bottom of the last record's row in client coordinates (the top of the data area
    // without records).
    int RecordsBottom() const;

    TCalcCellColorsEvent OnCalcCellColors;
    TTitleButtonClickEvent OnTitleButtonClick;
    TCalcTitleAttributesEvent OnCalcTitleAttributes;
    TCalcTitleImageEvent OnCalcTitleImage;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;

    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

protected:
    friend class TGridView;
    friend class TGridDelegate;
    friend class TGridDataLink;
    friend class TGridHeader;

    // Brush and font of a data cell, then the OnCalcCellColors event; runs while the fields
    // show the cell's record.
    virtual void DoCalcCellColors(const TGridCell& cell, TFont& font, TBrush& brush);
    // Draws one data cell (background, then text or check box); runs while the fields show
    // the cell's record.
    virtual void DrawDataCell(QPainter& painter, const QRect& rect, const TGridCell& cell);
    virtual void DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, const TBrush& brush);
    // After the view has painted its cells, in viewport coordinates.
    virtual void PaintOver(QPainter& painter) { (void)painter; }
    // After the indicator column has painted its rows, in its own coordinates.
    virtual void PaintIndicatorOver(QPainter& painter) { (void)painter; }
    void KeyDown(Word& key, TShiftState shift) override;
    void FontChanged() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

    // Moves the data set to the record of a model row; false when the data set refused to
    // leave its record (the refusal has been shown).
    bool MoveToRow(int row);
    // Writes an open editor's text into its field; false when refused (shown, editor kept).
    bool CommitEditor();
    // Puts the data set into edit state for a change in the grid; false when it cannot.
    bool BeginEdit();
    bool CanEditColumn(int column) const;
    void WriteText(TField& field, const std::string& text);
    std::string ComboDisplay(const TField& field, const std::string& text) const;
    // What a data cell shows: the field's display text, a mapped combo's display part.
    std::string CellText(int column, TField& field) const;
    void ToggleCheckBox(int column);
    int DataColumnAt(int x) const;  // the shown column at a client x, -1 when none
    int FixedColumnsWidth() const;

    // Record colour and text colour the grid draws cells with before any event.
    TColor LastRowColor() const { return lastRowColor_; }
    TColor lastRowColor_ = clWindow;

private:
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkScrolled();
    void LinkRecordChanged(TField* field);
    void LinkEditingChanged();
    void LinkUpdateData();
    void LinkFocusControl(TField*& field);
    void SyncCurrentIndex();
    void TitleClicked(int section);
    void ApplyOptions();
    void LayoutFixedColumns();
    void FitColumnsToWidth();
    bool WidthKept(int column) const;
    QString DecodeCell(const std::string& text) const;

    TwwDBGrid* self_ = nullptr;  // the view's way to its grid, set once the grid is whole
    TGridView* view_ = nullptr;
    TGridView* frozen_ = nullptr;  // the fixed columns, over the left of view_
    TDBGridModel* model_ = nullptr;
    std::unique_ptr<TGridDataLink> link_;
    TComponent* sourceComponent_ = nullptr;
    TwwDBGridOptions options_;
    TwwDBGridKeyOptions keyOptions_;
    bool readOnly_ = false;
    bool titleButtons_ = false;
    int fixedCols_ = 0;
    TColor titleColor_ = clBtnFace;
    TColor fixedColor_ = clBtnFace;
    std::vector<TBookmark> selected_;
    struct BookmarkLess {
        bool operator()(const TBookmark& a, const TBookmark& b) const {
            return a.table != b.table ? std::less<const void*>()(a.table, b.table) : a.row < b.row;
        }
    };
    std::set<TBookmark, BookmarkLess> selectedSet_;
    int syncing_ = 0;
    int lastColumn_ = -1;
    int selectAnchorRow_ = -1;
    std::unique_ptr<TFont> cellFont_;
    // What the data set's ControlType says of each shown column.
    using ColumnControl = TClientDataSet::TFieldControl;
    std::vector<ColumnControl> controls_;
    // The shown columns' own widths (from their fields, or the user's), before any fitting.
    std::vector<int> ownWidths_;
    std::set<std::string> keptWidths_;          // upper-case field names
    std::map<std::string, int> draggedWidths_;  // upper-case field names: the user's widths
    bool fitColumns_ = false;
    int settingWidths_ = 0;  // widths set by the grid itself, not by the user
};

}  // namespace tv
