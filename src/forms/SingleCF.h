#pragma once
// TfrmSingle: the document window over one main data set. Over the browse form it adds the
// header pages with the browse list as the last page, saving and cancelling, the keyboard rules
// of data entry (Enter moves through the header, Ctrl+Tab between pages, F12 saves), the
// calculator on numeric fields, the start actions the host asks for and the print menus.
//
//   form->StartAction = 1;                 // the host asked for a new document at once
//   form->DoAdd(true);  ... typed ...  form->DoSave();   // false: the form stays in Add
//
// The master/detail window derives from it.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/SingleCD.h"
#include "forms/BaseCF.h"
#include "platform/grid/DBGrid.h"
#include "platform/component/StringList.h"

namespace tv {

class TColorComponents;
class TColorQBEForm;
class TFDBGrid;
class TPageControl;
class TUDFField;
class TUDFFields;
class TwwDBGrid;
class TPanel;
class TPopupMenu;
class TTabSheet;

// One row of a program's link settings (ADMMR), values trimmed.
struct TLinkRow {
    std::string selectorField, sourceA, sourceB, program, targetD, targetE, separator, selectorValue;
};
// The condition a link hands the linked program for the source texts valueA and valueB;
// empty when there is nothing to follow. dialect 0 joins texts with "+", 1 with "||". The
// values are quoted (quotes doubled): they come from the user's documents.
std::string LinkCondition(const TLinkRow& row, const std::string& valueA, const std::string& valueB, int dialect);

class TfrmSingle : public TfrmBase {
public:
    explicit TfrmSingle(TComponent* owner);
    ~TfrmSingle() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TPanel* pnlHead = nullptr;
    TPageControl* pgHead = nullptr;
    TTabSheet *tbsHead1 = nullptr, *tbsUDF = nullptr, *tbsBrowse = nullptr;
    TFDBGrid* gdHead = nullptr;
    TToolButton *btnOK = nullptr, *btnCancel = nullptr;
    TMenuItem *miOK = nullptr, *miCancel = nullptr, *miPreview = nullptr, *miPrint = nullptr,
              *miVoucherFormats = nullptr, *miExport = nullptr, *miTable2Excel = nullptr, *miTable2Excel2 = nullptr,
              *P1 = nullptr, *miBBPrint = nullptr, *miBBSelectAll = nullptr, *miBBUnSelectAll = nullptr,
              *miTools = nullptr, *miCacl = nullptr, *miOptions = nullptr;
    TPopupMenu* popPrint = nullptr;
    TMenuItem *miDirectPrint = nullptr, *miPriewPrint = nullptr, *miVoucherFormatsPrint = nullptr;
    TToolButton* btnColorQuery = nullptr;
    TPopupMenu *pmColorCondition = nullptr, *pmCondition = nullptr;

    // Fields.
    bool CloseAfterShow = false;
    TWinControl* FirstAddControl = nullptr;
    TWinControl* FirstEditControl = nullptr;
    bool PrintPreview = false;
    // The options dialog (the workstation's options window): shown modally with the current
    // options, true with the user's choice on OK. Unset: the options command stays disabled.
    struct FormOptions {
        bool keepOnAdd = true, focusPageOne = true;
        bool numberAutoZero = true, numberThousand = true, moneyAutoZero = true, moneyThousand = true;
    };
    std::function<bool(TfrmSingle& form, FormOptions& options)> OptionsDialog;
    // Per header page, the name of its last control; the last page's one ends the header.
    TStringList LastControls;
    TWinControl* FinalControl = nullptr;

    // Head grid, links, colour rules and user-defined fields (SingleCFAids.cpp).
    std::string LinkFields;  // upper-case names joined by character 3
    bool LinkArmed = false;
    bool ColorManagedOn = false;
    std::unique_ptr<TColorComponents> ColorRules;
    TColorQBEForm* ColorQueryForm = nullptr;
    std::unique_ptr<TUDFFields> UdfDefinitions;

    TdmSingle* SingleModule() const;

    // --- overridable operations, in slot order (after TfrmBase's) ---
    virtual void pgHeadChange(TObject* sender);
    virtual TField* FieldOfTable(const std::string& table, const std::string& field);
    virtual void ShowAttachments() {}
    virtual bool HasAttachment() { return false; }
    virtual void LoadAttachmentKeys() {}
    // Outside the GB screen a look-up combo cannot show an empty choice: its field is required.
    virtual void RequireLookupCombos();
    virtual void UpdateBatchMenu();
    virtual void AfterQueryFormReady() {}
    virtual bool AddWithData(const Variant& value);
    virtual bool EditWithData(const Variant& value);
    virtual void GetVoucherKey(std::string& key);
    // Fills item with the report's voucher formats (once, or again when forced) and ticks the
    // user's default for the current document.
    virtual void BuildVoucherFormatMenu(TMenuItem* item, bool force);
    // Adds and saves one document per child of "//dataimport" (head fields from "head/row",
    // lines from "body/*"). A text that does not parse, or names a field the documents do not
    // have, imports nothing and says so; false then, and when a document is not saved.
    virtual bool ImportData(const std::string& xml);

    // The number of a new document from the server's sequence ("unknown" when there is none).
    void AssignDocumentNumber(std::string& number);
    std::string AssignDocumentNumber() override;
    // The data modules' checks before a header is posted.
    bool CheckHeadRecord() override;

    // User-defined fields and links.
    virtual bool ComputeUdfValue(const TUDFField& definition, const std::map<std::string, std::string>* values,
                                 std::string& text);
    virtual void UdfSourceChanged(TField& field);
    virtual TField* FieldOfQualifiedName(const std::string& name);
    virtual void ApplyColorFilter();
    virtual void ColorConditionClick(int index);
    virtual bool FollowLink(TwwDBGrid* grid, TDataSet& dataSet);
    virtual void CreateColorRules(const std::string& text);

    // The rules of a kind ("Z01"), with the change handlers of their source fields replaced
    // by UdfSourceChanged; none when the settings cannot be read (logged).
    std::unique_ptr<TUDFFields> HookUdfRules(const std::string& kind);
    // The copy rules of kind ("F01", "F01D") computed into dataSet from the source values.
    void ApplyCopyRules(const std::string& kind, TDataSet& dataSet, const std::vector<std::string>& sourceValues);
    // Computes a definition for the current record of dataSet and writes its target field.
    // With onlyChanged the record is put in edit state and written only when the value differs
    // from what the target holds. A failure is logged and told once while reported is false
    // (then set), so a caller decides how long "once" lasts; false when it failed.
    bool WriteUdfValue(const TUDFField& definition, TDataSet& dataSet, const std::map<std::string, std::string>* values,
                       bool& reported, bool onlyChanged = false);
    std::string LoadColorRuleText();
    void ColorRequiredControls();
    // Labels, bindings and hints of the UDF edits and combos of cdsMain.
    void PrepareUdfControls();
    // Set by windows whose UDF edits are hidden until the settings caption them: only captioned
    // fields are bound and their edits shown.
    bool UdfConfiguredOnly = false;
    // F2 on a UDF control or grid field: a phrase or the configured look-up.
    void UdfLookup(TDataSet& dataSet, TComponent* control, TField* field, const std::string& gridName);
    void ShowLinkHint(TwwDBGrid* grid, bool on);
    // Reads the link field list once the form is shown.
    void LoadLinkFields();
    // The scheme drop-down of the query button, filled when it opens.
    void BuildSchemeMenu();
    void AfterStartupHook() override;
    void DoF2Key(Word& key, TControl* control) override;

    // IFormLink: colours, selection, sorting and definitions.
    bool ColorManaged() const override { return ColorManagedOn; }
    TColorComponents* HeadColorRules() override { return ColorRules.get(); }
    bool IsHeadRecordSelected() override;
    void ClearHeadSelection() override;
    bool HeadTitleSortAllowed() const override { return true; }
    const TUDFFields* UDFDefinitions(const std::string& kind, const std::string& scope) override;

    // The calculator on control; true when it was offered (a numeric field or an edit).
    bool RunCalculator(TWinControl* control);

    // TfrmBase's commands completed.
    bool DoAdd(bool prepare) override;
    bool DoEdit() override;
    bool DoSave() override;
    bool DoCancel(bool ask) override;
    bool CheckRequired(TDataSet& dataSet) override;
    void ShowModeText(int kind) override;
    void UpdateCommandState() override;
    void StartUp() override;
    void OpenForm() override;
    void PrepareFields() override;
    const TClassInfo* DataModuleClass() const override { return &TdmSingle::StaticClass(); }

    // The page index of page in pgHead, -1 without one.
    int PageIndexOf(TTabSheet* page) const;
    void ShowPage(int index);

    // --- published handlers ---
    void miOKClick(TObject* sender);
    void miCancelClick(TObject* sender);
    void miPrintClick(TObject* sender);
    void miPreviewClick(TObject* sender);
    void miTable2ExcelClick(TObject* sender);
    void miTable2Excel2Click(TObject* sender);
    void P1Click(TObject* sender);
    void miBBPrintClick(TObject* sender);
    void miBBSelectAllClick(TObject* sender);
    void miBBUnSelectAllClick(TObject* sender);
    void miCaclClick(TObject* sender);
    void MenuItem1Click(TObject* sender);
    void popPrintPopup(TObject* sender);
    void miOptionsClick(TObject* sender);
    void MenuItemVoucherFormatClick(TObject* sender);
    void pgHeadChangeEvent(TObject* sender) { pgHeadChange(sender); }
    void gdHeadDblClick(TObject* sender);
    void gdHeadCalcCellColors(TObject* sender, TField* field, TGridDrawState state, bool highlight, TFont* font,
                              TBrush* brush);
    void gdHeadCalcTitleAttributes(TObject* sender, std::string field, TFont* font, TBrush* brush);
    void gdHeadCalcTitleImage(TObject* sender, TField* field, int& image);
    void gdHeadTitleButtonClick(TObject* sender, std::string field);
    void gdHeadColEnter(TObject* sender);
    void gdHeadKeyDown(TObject* sender, Word& key, TShiftState shift);
    void gdHeadKeyUp(TObject* sender, Word& key, TShiftState shift);
    void gdHeadMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void gdHeadMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void btnColorQueryClick(TObject* sender);
    void FormCreate(TObject* sender);
    void FormResize(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);

protected:
    // Status panel widths from the first panel on.
    void SetStatusWidths(std::initializer_list<int> widths);
    // A tool button drawn with the module's numbered picture instead of its caption.
    static void SetToolPicture(TToolButton* button, int number);
    // The detail pages: all but the trailing browse and user-defined pages.
    int DetailPageCount() const;
    // Moves the focus to the page after (or before) the current one, as Ctrl+Tab does.
    void StepPage(bool forward);
    // The page whose last control is control, -1 for none.
    int PageEndingWith(const TWinControl* control) const;
    // Runs base's Enter rule: the next control in the tab order.
    void FocusNextControl();

    // The grid's hint and link behaviour under the mouse at (x, y) of grid's client area.
    void GridMouseMove(TwwDBGrid* grid, TDataSet& dataSet, TShiftState shift, int x, int y, bool colourHint);
    // The field of the cell under (x, y), nullptr outside the cells.
    TField* GridFieldAt(TwwDBGrid* grid, int x, int y, bool& title) const;

    int previousPage_ = 0;
    bool changingPage_ = false;
    std::map<std::string, std::unique_ptr<TUDFFields>> udfByKind_;
    // Source fields whose change handler already calls UdfSourceChanged (header and body rules
    // may share a source: it must run once per change).
    std::set<const TField*> udfHooked_;
};

}  // namespace tv
