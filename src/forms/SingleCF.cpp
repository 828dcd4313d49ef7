/*
 * Provides the form for entering and browsing one kind of document: a header panel plus a page
 * control whose last sheets are a UDF sheet and a browse grid over the data module's cdsMain. Add,
 * edit, save and cancel go through TfrmBase's Do* methods, which this form wraps to choose the
 * page, set focus and decide what follows a save; UpdateCommandState then enables buttons and menu
 * items from the form mode and whether records exist. The keyboard handlers step between pages and
 * controls using LastControls and FinalControl, which OpenForm rebuilds. StartUp runs the passed
 * condition and then acts on StartAction, import included. Voucher-format menus come from a server
 * query, and the chosen format is kept per report and key in TUserDefIni.
 */
#include "forms/SingleCF.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QMenu>
#include <QToolButton>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "data/DataComponents.h"
#include "data/SingleCD.h"
#include "data/libColormanage.h"
#include "data/libUDF.h"
#include "query/KlColorQBE.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/component/TypInfo.h"
#include "platform/dbctrls/DBComboBox.h"
#include "platform/dbctrls/DBMemo.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "platform/text/DateTime.h"
#include "platform/text/Format.h"
#include "platform/ui/ToolBar.h"
#include "platform/xml/XmlDocument.h"
#include "res/SingleCF.h"
#include "runtime/LibSys.h"
#include "runtime/UserDefINI.h"

namespace tv {

namespace {

// Insert counts as editing too, so callers treat an unposted new record the same as a changed one.
bool IsEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Only the listed integer, float and currency types count. A null field or any other type gives
// false, so the calculator keys do nothing on it.
bool IsNumeric(const TField* f) {
    if (!f) return false;
    switch (f->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftLargeint: return true;
    default: return false;
    }
}

// The field a control edits: a data-aware control's field, a grid's selected one.
TField* FieldOfControl(TControl* control) {
    // The grid test runs first, so a grid answers with the field of its selected column.
    if (auto* grid = dynamic_cast<TwwDBGrid*>(control)) return grid->SelectedField();
    if (auto* data = dynamic_cast<IDataControl*>(control)) return data->DataControlField();
    return nullptr;
}

// The walk starts at the control itself, so a control that is the parent counts as inside it.
bool IsInside(const TControl* control, const TWinControl* parent) {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == parent) return true;
    return false;
}

}  // namespace

// The static local is built once, on the first call, and every later call returns the same record.
// Members and handlers are registered under string names. pgHeadChange is registered against
// pgHeadChangeEvent, not the method of that name below.
const TClassInfo& TfrmSingle::StaticClass() {
    using T = TfrmSingle;
    static const TClassInfo info = ClassBuilder<T>("TfrmSingle", &TfrmBase::StaticClass())
                                       .Resource(res::SingleCF)
                                       .Field("pnlHead", &T::pnlHead)
                                       .Field("pgHead", &T::pgHead)
                                       .Field("tbsHead1", &T::tbsHead1)
                                       .Field("tbsUDF", &T::tbsUDF)
                                       .Field("tbsBrowse", &T::tbsBrowse)
                                       .Field("gdHead", &T::gdHead)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Field("miOK", &T::miOK)
                                       .Field("miCancel", &T::miCancel)
                                       .Field("miPreview", &T::miPreview)
                                       .Field("miPrint", &T::miPrint)
                                       .Field("miVoucherFormats", &T::miVoucherFormats)
                                       .Field("miExport", &T::miExport)
                                       .Field("miTable2Excel", &T::miTable2Excel)
                                       .Field("miTable2Excel2", &T::miTable2Excel2)
                                       .Field("P1", &T::P1)
                                       .Field("miBBPrint", &T::miBBPrint)
                                       .Field("miBBSelectAll", &T::miBBSelectAll)
                                       .Field("miBBUnSelectAll", &T::miBBUnSelectAll)
                                       .Field("miTools", &T::miTools)
                                       .Field("miCacl", &T::miCacl)
                                       .Field("miOptions", &T::miOptions)
                                       .Field("popPrint", &T::popPrint)
                                       .Field("miDirectPrint", &T::miDirectPrint)
                                       .Field("miPriewPrint", &T::miPriewPrint)
                                       .Field("miVoucherFormatsPrint", &T::miVoucherFormatsPrint)
                                       .Field("btnColorQuery", &T::btnColorQuery)
                                       .Field("pmColorCondition", &T::pmColorCondition)
                                       .Field("pmCondition", &T::pmCondition)
                                       .Method("gdHeadCalcCellColors", &T::gdHeadCalcCellColors)
                                       .Method("gdHeadCalcTitleAttributes", &T::gdHeadCalcTitleAttributes)
                                       .Method("gdHeadCalcTitleImage", &T::gdHeadCalcTitleImage)
                                       .Method("gdHeadTitleButtonClick", &T::gdHeadTitleButtonClick)
                                       .Method("gdHeadColEnter", &T::gdHeadColEnter)
                                       .Method("gdHeadKeyDown", &T::gdHeadKeyDown)
                                       .Method("gdHeadKeyUp", &T::gdHeadKeyUp)
                                       .Method("gdHeadMouseMove", &T::gdHeadMouseMove)
                                       .Method("gdHeadMouseDown", &T::gdHeadMouseDown)
                                       .Method("btnColorQueryClick", &T::btnColorQueryClick)
                                       .Method("popPrintPopup", &T::popPrintPopup)
                                       .Method("miOptionsClick", &T::miOptionsClick)
                                       .Method("miOKClick", &T::miOKClick)
                                       .Method("miCancelClick", &T::miCancelClick)
                                       .Method("miPrintClick", &T::miPrintClick)
                                       .Method("miPreviewClick", &T::miPreviewClick)
                                       .Method("miTable2ExcelClick", &T::miTable2ExcelClick)
                                       .Method("miTable2Excel2Click", &T::miTable2Excel2Click)
                                       .Method("P1Click", &T::P1Click)
                                       .Method("miBBPrintClick", &T::miBBPrintClick)
                                       .Method("miBBSelectAllClick", &T::miBBSelectAllClick)
                                       .Method("miBBUnSelectAllClick", &T::miBBUnSelectAllClick)
                                       .Method("miCaclClick", &T::miCaclClick)
                                       .Method("MenuItem1Click", &T::MenuItem1Click)
                                       .Method("pgHeadChange", &T::pgHeadChangeEvent)
                                       .Method("gdHeadDblClick", &T::gdHeadDblClick)
                                       .Method("FormCreate", &T::FormCreate)
                                       .Method("FormResize", &T::FormResize)
                                       .Method("FormShow", &T::FormShow)
                                       .Method("FormClose", &T::FormClose)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("FormKeyPress", &T::FormKeyPress)
                                       .Build();
    return info;
}

TfrmSingle::TfrmSingle(TComponent* owner) : TfrmBase(owner) {}
TfrmSingle::~TfrmSingle() = default;

// Gives null when there is no data module or it is not a TdmSingle. The callers in this file all
// test for that.
TdmSingle* TfrmSingle::SingleModule() const { return dynamic_cast<TdmSingle*>(DataModule); }

// --- pages ---

int TfrmSingle::PageIndexOf(TTabSheet* page) const {
    // This is a linear search. It gives -1 when there is no page control, the page is null, or the
    // page is not found.
    if (!pgHead || !page) return -1;
    for (int i = 0; i < pgHead->PageCount(); ++i)
        if (pgHead->Pages(i) == page) return i;
    return -1;
}

void TfrmSingle::ShowPage(int index) {
    // Out-of-range indexes, -1 included, are ignored, so callers can pass the result of
    // PageIndexOf without checking it.
    if (pgHead && index >= 0 && index < pgHead->PageCount()) pgHead->SetActivePageIndex(index);
}

// Strips the trailing browse sheet only when it is last, then the UDF sheet only when it is last
// after that. Example: pages [A, B, UDF, Browse] give 4, then 3, then 2.
int TfrmSingle::DetailPageCount() const {
    if (!pgHead) return 0;
    int n = pgHead->PageCount();
    if (n > 0 && pgHead->Pages(n - 1) == tbsBrowse) --n;
    if (n > 0 && pgHead->Pages(n - 1) == tbsUDF) --n;
    return n;
}

// Sends the user back to previousPage_ when the newly shown page is refused. changingPage_ makes
// any call that arrives while the revert is running return at once.
void TfrmSingle::pgHeadChange(TObject*) {
    if (!pgHead || changingPage_) return;
    TTabSheet* now = pgHead->ActivePage();
    const int index = PageIndexOf(now);
    bool back = false;
    // When FocusPageOne is set, the browse sheet is refused while a record is being added or
    // edited.
    if (BaseModule() && GetFormMode() != fmBrowse && now == tbsBrowse && FocusPageOne) back = true;
    // Pages 1..14 that the user's rights lock.
    if (index >= 1 && index <= 14 && HasRight(15 + index)) back = true;
    // For pages 1 to 14, page i asks right 15+i: page 1 asks right 16 and page 14 asks right 29.
    // When the refused page is already previousPage_, no revert happens and the index is stored
    // again.
    if (back && previousPage_ != index) {
        changingPage_ = true;
        ShowPage(previousPage_);
        changingPage_ = false;
        return;
    }
    previousPage_ = index;
}

// Moves to the next visible tab and wraps at the ends. Stepping back adds count-1 so the modulo
// never goes negative: with 4 pages, backward from 0 gives (0+3)%4 = 3. The loop runs at most
// count times, so if every tab is hidden, next comes back to current and nothing changes.
void TfrmSingle::StepPage(bool forward) {
    if (!pgHead || pgHead->PageCount() == 0) return;
    TdmBase* dm = BaseModule();
    const bool editing = dm && IsEditing(*dm->cdsMain);
    const int count = pgHead->PageCount();
    int current = pgHead->ActivePageIndex();
    int next = current;
    for (int step = 0; step < count; ++step) {
        next = (next + (forward ? 1 : count - 1)) % count;
        TTabSheet* page = pgHead->Pages(next);
        if (!page->TabVisible()) continue;
        if (editing && page == tbsBrowse) {
            // While typing, the browse list is no page to go to: forward wraps to page 0,
            // backward from page 0 goes to the last detail page.
            if (forward) next = 0;
            else continue;
        }
        break;
    }
    if (next != current) ShowPage(next);
    // The change handler is called directly, so the rights and browse checks run on the page just
    // reached and previousPage_ follows it.
    pgHeadChange(pgHead);
}

// Gives the index of the LastControls entry whose name matches the control's name, ignoring case,
// or -1. Empty entries are skipped, so an unnamed control never matches.
int TfrmSingle::PageEndingWith(const TWinControl* control) const {
    if (!control) return -1;
    for (int i = 0; i < LastControls.Count(); ++i)
        if (!LastControls.Strings(i).empty() && SameText(LastControls.Strings(i), control->Name())) return i;
    return -1;
}

// Feeds a carriage return to TfrmRadical's key handler rather than this class's override. That
// keeps the Enter from being handled here a second time and triggering a save or a page step.
void TfrmSingle::FocusNextControl() {
    char enter = '\r';
    TfrmRadical::FormKeyPress(this, enter);
}

// --- mode and commands ---

void TfrmSingle::ShowModeText(int kind) {
    // Only kind 1 counts as not entering. Kind 2 additionally locks the key-field controls below.
    const bool entering = kind != 1;
    if (pgHead) {
        const int pages = pgHead->PageCount();
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* button = dynamic_cast<TSpeedButton*>(Components(i));
            if (!button) continue;
            bool onHeader = pnlHead && IsInside(button, pnlHead);
            // `p + 1 < pages` leaves out the last page, so only speed buttons on the header panel
            // or on the earlier pages follow the mode.
            for (int p = 0; p + 1 < pages && !onHeader; ++p) onHeader = IsInside(button, pgHead->Pages(p));
            if (onHeader) button->SetEnabled(entering);
        }
        // Key fields are typed in Add only.
        if (TdmBase* dm = BaseModule())
            for (const std::string& raw : SplitString(dm->KeyFields, ',')) {
                // Each KeyFields entry is trimmed and cut at its first space, so an entry "NO ASC"
                // gives "NO".
                std::string name = Trim(raw);
                name = name.substr(0, name.find(' '));
                for (int i = 0; i < ComponentCount(); ++i) {
                    auto* data = dynamic_cast<IDataControl*>(Components(i));
                    auto* control = dynamic_cast<TControl*>(Components(i));
                    // Grids are skipped. Only controls bound to cdsMain's field of that name are
                    // changed, and they are disabled only when kind is 2.
                    if (!data || !control || dynamic_cast<TwwDBGrid*>(control)) continue;
                    if (data->DataControlField() && data->DataControlDataSet() == dm->cdsMain &&
                        SameText(data->DataControlField()->FieldName(), name))
                        control->SetEnabled(kind != 2);
                }
            }
        // The last page is enabled only outside entry, the reverse of the others. Pages 0 to 14
        // that are not last also need right k. Pages above 14 keep whatever state they had.
        for (int k = 0; k < pages; ++k) {
            TTabSheet* page = pgHead->Pages(k);
            if (k == pages - 1) page->SetEnabled(!entering);
            else if (k <= 14) page->SetEnabled(HasRight(k) && entering);
        }
    }
    // The header panel needs right 0 as well as entry mode.
    if (pnlHead) pnlHead->SetEnabled(HasRight(0) && entering);
    // The base call runs last, after these enables have been set.
    TfrmBase::ShowModeText(kind);
}

void TfrmSingle::UpdateCommandState() {
    // The base decides first. The checks below can only narrow what it enabled for print, or set
    // the other items outright.
    TfrmBase::UpdateCommandState();
    TdmSingle* dm = SingleModule();
    if (!dm || !dm->cdsMain) return;
    TClientDataSet& ds = *dm->cdsMain;
    const bool hasRecords = ds.Active() && !ds.IsEmpty();
    const bool browse = GetFormMode() == fmBrowse;
    if (btnPrint) {
        // Print stays on only if the base left it on and there is a report program, browse mode,
        // at least one record, CanPrint, and bit 4 of Rights. Example: Rights 0x10 gives
        // (0x10>>4)&1 = 1.
        btnPrint->SetEnabled(btnPrint->Enabled() && !Trim(ReportProgram).empty() && browse && hasRecords && CanPrint &&
                             ((Rights >> 4) & 1u));
        // Every print menu item copies the button's final state.
        for (TMenuItem* item : {miPrint, miPreview, miVoucherFormats, miDirectPrint, miPriewPrint, miVoucherFormatsPrint})
            if (item) item->SetEnabled(btnPrint->Enabled());
    }
    if (miOptions) miOptions->SetEnabled(static_cast<bool>(OptionsDialog));
    // OK and cancel, both button and menu item, are usable only outside browse mode.
    for (TComponent* c : std::initializer_list<TComponent*>{static_cast<TComponent*>(btnOK), miOK, btnCancel, miCancel}) SetEnabledOf(c, !browse);
    const bool exportable = hasRecords && !IsEditing(ds) && CanPrint;
    for (TMenuItem* item : {miTable2Excel, miTable2Excel2})
        if (item) item->SetEnabled(exportable);
    // Must follow the print checks above, because the batch menu reads btnPrint's final Enabled
    // state.
    UpdateBatchMenu();
    // The browse tab is hidden during add and edit, and shown again in browse mode.
    if (tbsBrowse) tbsBrowse->SetTabVisible(browse);
}

void TfrmSingle::UpdateBatchMenu() {
    if (!miBBPrint) return;
    // A missing miDirectPrint does not block batch print. A present one must be enabled, and so
    // must btnPrint, and a report program must be set.
    miBBPrint->SetEnabled((!miDirectPrint || miDirectPrint->Enabled()) && btnPrint && btnPrint->Enabled() &&
                          !Trim(ReportProgram).empty());
    const bool select = GetFormMode() == fmBrowse && miBBPrint->Enabled();
    if (miBBSelectAll) miBBSelectAll->SetEnabled(select);
    if (miBBUnSelectAll) miBBUnSelectAll->SetEnabled(select);
    // The multi-select column follows whether selecting is allowed. It is switched only when its
    // state actually changes.
    if (TdmSingle* dm = SingleModule(); dm && dm->ShowMultiSelect != select) dm->ShowMultiSelectColumn(select);
}

// prepare=true clears the values kept from the last entry. DoSave's repeat add passes false, so
// those values carry over into the next document.
bool TfrmSingle::DoAdd(bool prepare) {
    TdmSingle* dm = SingleModule();
    if (prepare && dm) dm->ClearKeptValues();
    // Page 0 is shown before the base add, so FirstAddControl can take focus afterwards.
    ShowPage(0);
    if (!TfrmBase::DoAdd(prepare)) return false;
    if (FirstAddControl && FirstAddControl->CanFocus()) FirstAddControl->SetFocus();
    return true;
}

bool TfrmSingle::DoEdit() {
    // Edit returns to page 0 when FocusPageOne is set or when it starts from the browse grid.
    // Otherwise the current detail page stays.
    if (FocusPageOne || (pgHead && pgHead->ActivePage() == tbsBrowse)) ShowPage(0);
    if (!TfrmBase::DoEdit()) return false;
    if (FirstEditControl && FirstEditControl->CanFocus()) FirstEditControl->SetFocus();
    return true;
}

bool TfrmSingle::DoSave() {
    TdmSingle* dm = SingleModule();
    if (!dm) return false;
    TClientDataSet& ds = *dm->cdsMain;
    const bool adding = GetFormMode() == fmAdd;
    bool result = false;
    try {
        // A pending edit is posted first, and for a new document BeforeSaveNew runs before the
        // changes are applied.
        if (IsEditing(ds)) ds.Post();
        if (adding) dm->BeforeSaveNew();
        result = dm->ApplyChanges(ds);
    } catch (const EAbort&) {
        // A field or record check refused the post and said why; the typing stays.
        result = false;
        LastSaveFailed = true;
        // This return skips the message and the re-edit below, because the check has already shown
        // its own message.
        return false;
    }
    if (result) {
        // CloseAfterSave takes priority over KeepOnAdd. KeepOnAdd only starts another add after
        // saving a new document, never after an edit.
        if (CloseAfterSave) {
            SetFormMode(fmBrowse);
            Close();
        } else if (KeepOnAdd && adding) {
            DoAdd(false);
        } else {
            SetFormMode(fmBrowse);
        }
    } else {
        // After a failed apply the record is put back into edit, so the user can correct it and
        // save again.
        Brokers->ShowCodedMessage("E", "000008");
        if (ds.Active() && !IsEditing(ds)) ds.Edit();
    }
    LastSaveFailed = !result;
    return result;
}

bool TfrmSingle::DoCancel(bool ask) {
    const bool result = TfrmBase::DoCancel(ask);
    // A refresh after giving up an entry reads every document again.
    if (result) SetLastCondition("1=1");
    return result;
}

bool TfrmSingle::CheckRequired(TDataSet& ds) {
    TdmBase* dm = BaseModule();
    // Applies only to cdsMain while it is being edited outside browse mode. Other datasets go
    // straight to the base check.
    if (dm && &ds == static_cast<TDataSet*>(dm->cdsMain) && IsEditing(ds) && GetFormMode() != fmBrowse) {
        // The key list has its spaces removed: KeyFields "A, B" becomes "cdsMain:A,B". The first
        // empty required field is named to the user and scrolled into view.
        if (TField* f = FindEmptyRequired(ds, "cdsMain:" + StringReplaceAll(dm->KeyFields, " ", ""))) {
            Brokers->ShowCodedMessage("E", "000003", {f->DisplayLabel()});
            BringFieldIntoView(*f);
            return false;
        }
    }
    // The base check still runs after this one passes.
    return TfrmBase::CheckRequired(ds);
}

bool TfrmSingle::CheckHeadRecord() {
    TdmBase* dm = BaseModule();
    // Gives true when there is no module or no cdsMain, so there is nothing to refuse.
    return !dm || !dm->cdsMain || CheckRequired(*dm->cdsMain);
}

void TfrmSingle::AssignDocumentNumber(std::string& number) {
    // "unknown" is set first, so an early return or any failure leaves that value in number.
    number = "unknown";
    TdmSingle* dm = SingleModule();
    if (!dm) return;
    try {
        std::string date;
        TField* f = dm->DocumentDateField.empty() ? nullptr : dm->cdsMain->FindField(dm->DocumentDateField);
        // The date is the text of the document date field when one is named and found. Otherwise
        // it is today, formatted yyyymmdd.
        if (f) dm->DateFieldGetText(*f, date, true);
        else date = FormatDateTime("yyyymmdd", Now());
        number = Brokers->QueryMaxSeq(*dm->cdsMain, dm->MainTable, Variant(date),
                                      StringReplaceAll(dm->KeyFields, " ", "") + ",");
    } catch (const std::exception& e) {
        WriteAlertLog("SingleCF-Number", e.what(), "D");
        number = "unknown";
    }
    // Only a failed query shows the message. A missing module returns above and shows nothing.
    if (number == "unknown") Brokers->ShowCodedMessage("E", "000033");
}

std::string TfrmSingle::AssignDocumentNumber() {
    std::string number;
    AssignDocumentNumber(number);
    return number;
}

TField* TfrmSingle::FieldOfTable(const std::string& table, const std::string& field) {
    TdmBase* dm = BaseModule();
    // Gives the field only when the table name equals the server's M11_TABLE value, trimmed and
    // compared without case. Otherwise it gives null.
    if (!dm || !SameText(Trim(table), Trim(Brokers->GetServerValue("M11_TABLE")))) return nullptr;
    return dm->cdsMain->FindField(field);
}

bool TfrmSingle::AddWithData(const Variant& value) {
    // Both entry-with-data paths close the form after a successful save, and leave DefaultValues
    // for the module to use.
    CloseAfterSave = true;
    if (TdmSingle* dm = SingleModule()) dm->DefaultValues = value;
    return DoAdd(true);
}

bool TfrmSingle::EditWithData(const Variant& value) {
    CloseAfterSave = true;
    if (TdmSingle* dm = SingleModule()) dm->DefaultValues = value;
    return DoEdit();
}

void TfrmSingle::GetVoucherKey(std::string& key) {
    key.clear();
    TdmBase* dm = BaseModule();
    // The key stays empty when the dataset is inactive, there are no key fields, or the first one
    // is not found.
    if (!dm || !dm->cdsMain->Active()) return;
    const auto keys = SplitString(dm->KeyFields, ',');
    if (!keys.empty())
        if (TField* f = dm->cdsMain->FindField(Trim(keys[0]))) key = f->AsString();
}

// --- opening and start-up ---

void TfrmSingle::OpenForm() {
    // The grid is bound to dsMain only if it has no data source yet, so a binding set elsewhere is
    // kept.
    if (gdHead && BaseModule() && !gdHead->DataSourceComponent()) gdHead->SetDataSourceComponent(BaseModule()->dsMain);
    TfrmBase::OpenForm();
    ShowPage(0);
    // LastControls and FinalControl are rebuilt on every open, because FormKeyPress reads them to
    // decide on page steps and saving.
    LastControls.Clear();
    FinalControl = nullptr;
    if (pgHead) CollectLastControls(*pgHead, LastControls, FinalControl);
}

void TfrmSingle::PrepareFields() {
    TfrmBase::PrepareFields();
    if (SingleModule()) RequireLookupCombos();
    // The UDF sheet is always hidden here, even when there is no single-document module.
    if (tbsUDF) tbsUDF->SetTabVisible(false);
    if (!SingleModule()) return;
    ColorManagedOn = GetUserOption("InputSettings003", "IsColorManage", false);
    PrepareUdfControls();
    UdfDefinitions = HookUdfRules("Z01");
}

void TfrmSingle::RequireLookupCombos() {
    TdmSingle* dm = SingleModule();
    // Does nothing when both the UI and the system code page are 936.
    if (!dm || !dm->cdsMain || (GetUICodePage() == "936" && GetSystemCodePage() == "936")) return;
    std::string spec;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* combo = dynamic_cast<TDBComboBox*>(Components(i));
        // Skips combos that are invisible, disabled, read-only, or whose name contains CBOUDF in
        // any case.
        if (!combo || !combo->Visible() || !combo->Enabled() || combo->ReadOnly() ||
            UpperCase(combo->Name()).find("CBOUDF") != std::string::npos)
            continue;
        TField* field = combo->Field();
        if (!field || field->DataSet() != static_cast<TDataSet*>(dm->cdsMain) || field->ReadOnly()) continue;
        // Builds a comma list of field names, for example "A,B", with no leading comma.
        spec += (spec.empty() ? "" : ",") + field->FieldName();
    }
    // Fields already required stay where they are: the merge keeps the first of each.
    if (!spec.empty()) MergeFieldSpec("cdsMain:" + spec);
}

void TfrmSingle::StartUp() {
    // A StartAction of 0 falls back to RunMode.
    if (StartAction == 0) StartAction = RunMode;
    TfrmBase::StartUp();
    TdmSingle* dm = SingleModule();
    if (!dm) return;
    // Action 11 skips the query because its PassCondition holds the import text for ImportData,
    // not a filter.
    if (!Trim(PassCondition).empty() && StartAction != 11) {
        try {
            RunQuery(*dm->cdsMain, PassCondition, "");
        } catch (const std::exception& e) {
            WriteAlertLog("Class BaseCF-476", e.what(), "D");
            // The error is logged and then rethrown, so AfterQueryFormReady and the start action
            // do not run.
            throw;
        }
    }
    AfterQueryFormReady();
    // PassCondition is emptied before any action runs, and its old value is kept only to hand to
    // ImportData.
    const std::string condition = std::exchange(PassCondition, {});
    // 1 adds, 3 edits, 5 prints without preview, 7 and 8 add or edit with PassValue, and 11
    // imports. Any other value only opens the form.
    switch (StartAction) {
    case 1: DoAdd(true); break;
    case 3: DoEdit(); break;
    case 5: PrintPreview = false; DoPrint(); break;
    case 7: AddWithData(PassValue); break;
    case 8: EditWithData(PassValue); break;
    case 11: ImportData(condition); break;
    default: break;
    }
}

// --- voucher formats ---

void TfrmSingle::BuildVoucherFormatMenu(TMenuItem* item, bool force) {
    if (!item) return;
    // The menu is rebuilt only when forced or still empty. Old items are removed from last to
    // first and freed.
    if (force || item->Count() == 0) {
        while (item->Count() > 0) {
            TMenuItem* old = item->Items(item->Count() - 1);
            item->Remove(old);
            Free(old);
        }
        std::vector<std::string> names;
        try {
            // The LIKE pattern is the trimmed report program in upper case between % signs: "rpt1"
            // gives '%RPT1%'.
            const Variant rows = Brokers->SimpleSql("select NT001,NT002 from WARRANT where UPPER(NT001) like " +
                                                        QuotedStr("%" + UpperCase(Trim(ReportProgram)) + "%") +
                                                        " order by NT002",
                                                    "NT002");
            // Each row may be an array, in which case its first element is the caption, or a
            // single value.
            if (rows.IsArray())
                for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
                    const Variant& row = rows[i];
                    names.push_back(row.IsArray() ? VarToStr(row[row.LowBound(1)]) : VarToStr(row));
                }
        } catch (const std::exception& e) {
            // A failed query is only logged, so the menu gets the disabled placeholder below.
            WriteAlertLog("SingleCF-Formats", e.what(), "D");
        }
        for (const std::string& name : names) {
            auto* format = Construct<TMenuItem>(this);
            format->SetCaption(VarToStr(ToDisplay(Variant(name))));
            format->SetRadioItem(true);
            format->OnClick = [this](TObject* sender) { MenuItemVoucherFormatClick(sender); };
            item->Add(format);
        }
        if (names.empty()) {
            auto* none = Construct<TMenuItem>(this);
            none->SetCaption(VarToStr(ToDisplay(Variant(FromUtf8("<无格式>", 936)))));
            none->SetEnabled(false);
            item->Add(none);
        }
    }
    std::string key;
    GetVoucherKey(key);
    // Items are checked by comparing captions with the stored choice. kNewPrintFormat never checks
    // an item.
    const std::string chosen = TUserDefIni().GetPrintFormat(UpperCase(Trim(ReportProgram)), key);
    for (int i = 0; i < item->Count(); ++i)
        item->Items(i)->SetChecked(chosen != kNewPrintFormat && item->Items(i)->Caption() == chosen);
}

void TfrmSingle::MenuItem1Click(TObject*) { BuildVoucherFormatMenu(miVoucherFormats, false); }

void TfrmSingle::popPrintPopup(TObject*) { BuildVoucherFormatMenu(miVoucherFormatsPrint, false); }

void TfrmSingle::miOptionsClick(TObject*) {
    // Without an options dialog, nothing happens.
    if (!OptionsDialog) return;
    FormOptions options;
    options.keepOnAdd = KeepOnAdd;
    options.focusPageOne = FocusPageOne;
    TdmBase* dm = BaseModule();
    if (dm) {
        options.numberAutoZero = dm->QuantityFieldAutoZero;
        options.numberThousand = dm->QuantityFieldThousand;
        options.moneyAutoZero = dm->MoneyFieldAutoZero;
        options.moneyThousand = dm->MoneyFieldThousand;
    }
    // When the dialog is declined, nothing is copied back.
    if (!OptionsDialog(*this, options)) return;
    KeepOnAdd = options.keepOnAdd;
    FocusPageOne = options.focusPageOne;
    if (!dm) return;
    dm->QuantityFieldAutoZero = options.numberAutoZero;
    dm->QuantityFieldThousand = options.numberThousand;
    dm->MoneyFieldAutoZero = options.moneyAutoZero;
    dm->MoneyFieldThousand = options.moneyThousand;
    // Every control shows its field again with the new number display.
    for (int i = 0; i < dm->ComponentCount(); ++i)
        if (auto* source = dynamic_cast<TDataSourceComponent*>(dm->Components(i))) {
            // Each data source is detached from its dataset and reattached, so bound controls show
            // their fields again with the new number display.
            TDataSet* ds = source->DataSet();
            source->SetDataSet(nullptr);
            source->SetDataSet(ds);
        }
}

void TfrmSingle::MenuItemVoucherFormatClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    // A checked item asks about removing the local default, and an unchecked one asks about making
    // it the default.
    const std::string question =
        item->Checked() ? FromUtf8("是否要取消本机默认格式?", 936)
                        : StringReplaceAll(FromUtf8("将格式[%s]设为本机默认格式?", 936), "%s", item->Caption());
    // Anything other than answer 1 leaves both the stored format and the menu unchanged.
    if (Brokers->ShowCodedMessage("W", "100079", {VarToStr(ToDisplay(Variant(question)))}) != 1) return;
    const bool tick = !item->Checked();
    std::string key;
    GetVoucherKey(key);
    TUserDefIni formats;
    const std::string report = UpperCase(Trim(ReportProgram));
    // Ticking writes the caption for this report and key, and unticking deletes it. A failed write
    // shows the error and leaves the checks unchanged.
    const bool written = tick ? formats.SetPrintFormat(report, key, item->Caption()) : formats.DeletePrintFormat(report, key);
    if (!written) {
        Brokers->ShowCodedMessage("E", "000032", {VarToStr(ToDisplay(Variant(FromUtf8("更新失败!", 936))))});
        return;
    }
    // The radio behaviour is done by hand: all sibling items are unchecked, then this one takes
    // the new state.
    if (TMenuItem* parent = item->Parent())
        for (int i = 0; i < parent->Count(); ++i) parent->Items(i)->SetChecked(false);
    item->SetChecked(tick);
}

// --- data import ---

bool TfrmSingle::ImportData(const std::string& xml) {
    TdmSingle* dm = SingleModule();
    if (!dm || Trim(xml).empty()) return false;
    // An import never chains adds, and the form closes once it has been shown.
    KeepOnAdd = false;
    CloseAfterShow = true;
    auto* body = dynamic_cast<TClientDataSet*>(dm->FindComponent("cdsBody1"));
    XmlDocument doc(936);
    std::vector<XmlNode> documents;
    std::vector<std::string> headFields, bodyFields;
    // Everything is checked before the first document is added: a half-imported text would
    // leave the user guessing which documents made it.
    std::string fault;
    // The fault is either the parse error's reason, "dataimport" when that element is missing, or
    // the name of an unknown field.
    if (!doc.LoadXml(xml)) fault = doc.ParseError().Reason;
    XmlNode root = fault.empty() ? doc.SelectSingleNode("//dataimport") : XmlNode();
    if (fault.empty() && !root) fault = "dataimport";
    if (fault.empty()) {
        // Names are separated by pipes and empty ones are dropped: "A| B||C" gives A, B and C.
        for (const std::string& n : SplitString(root.GetAttribute("headfields"), '|'))
            if (!Trim(n).empty()) headFields.push_back(Trim(n));
        for (const std::string& n : SplitString(root.GetAttribute("bodyfields"), '|'))
            if (!Trim(n).empty()) bodyFields.push_back(Trim(n));
        for (const std::string& n : headFields)
            if (!dm->cdsMain->FindField(n)) fault = n;
        for (const std::string& n : bodyFields)
            if (!body || !body->FindField(n)) fault = n;
        for (const XmlNode& child : root.ChildNodes())
            if (child.NodeType() == XmlNodeType::Element) documents.push_back(child);
    }
    if (!fault.empty()) {
        WriteAlertLog("SingleCF-Import", fault, "D");
        Brokers->ShowCodedMessage("E", "000032", {fault});
        return false;
    }
    try {
        for (const XmlNode& document : documents) {
            if (!DoAdd(true)) return false;
            const XmlNode row = document.SelectSingleNode("head/row");
            for (const std::string& name : headFields)
                if (row && row.HasAttribute(name)) SetFieldValue(&dm->cdsMain->FieldByName(name), row.GetAttribute(name));
            if (body)
                for (const XmlNode& line : document.SelectNodes("body/*")) {
                    body->Append();
                    for (const std::string& name : bodyFields)
                        if (line.HasAttribute(name)) SetFieldValue(&body->FieldByName(name), line.GetAttribute(name));
                    body->Post();
                }
            if (!DoSave()) return false;
        }
    } catch (const std::exception& e) {
        WriteAlertLog("SingleCF-Import", e.what(), "D");
        return false;
    }
    return true;
}

// --- calculator ---

bool TfrmSingle::RunCalculator(TWinControl* control) {
    if (!control) return false;
    TField* field = FieldOfControl(control);
    std::string text;
    if (field) {
        try {
            // DisplayText may throw, and then the control's own text is used instead.
            text = field->DisplayText();
        } catch (const std::exception&) {
            text = control->Text();
        }
    } else {
        text = control->Text();
    }
    const std::string answer = Trim(Brokers->ShowCalculator(text));
    // An empty answer changes nothing but still counts as handled.
    if (answer.empty()) return true;
    if (field) {
        // Read-only fields, disabled controls, controls whose published ReadOnly is true, and
        // inactive datasets are left alone.
        if (field->ReadOnly() || !control->Enabled()) return true;
        if (IsPublishedProp(control, "ReadOnly") && GetPropValue(control, "ReadOnly").AsBoolean()) return true;
        TDataSet* ds = field->DataSet();
        if (!ds || !ds->Active()) return true;
        // A dataset that is not yet editing is put into edit, but only outside browse mode.
        if (!IsEditing(*ds)) {
            if (GetFormMode() == fmBrowse) return true;
            ds->Edit();
        }
        std::string value = answer;
        const std::string edit = field->AsString();
        // When the stored text ends in '%' and differs from the displayed text, the answer is
        // multiplied by 100: 0.15 gives 15.
        if (!edit.empty() && edit.back() == '%' && edit != field->DisplayText())
            value = FloatToStr(StrToFloat(answer) * 100);
        SetFieldValue(field, value);
    } else if (auto* edit = dynamic_cast<TEdit*>(control); edit && !edit->ReadOnly() && control->Enabled()) {
        edit->SetText(answer);
    }
    return true;
}

// --- handlers ---

void TfrmSingle::miOKClick(TObject*) { DoSave(); }
void TfrmSingle::miCancelClick(TObject*) { DoCancel(true); }

void TfrmSingle::miPrintClick(TObject*) {
    PrintPreview = false;
    DoPrint();
}

void TfrmSingle::miPreviewClick(TObject*) {
    PrintPreview = true;
    DoPrint();
    // PrintPreview is reset after previewing, so a later print from anywhere else goes straight to
    // the printer.
    PrintPreview = false;
}

void TfrmSingle::miTable2ExcelClick(TObject*) {
    if (TdmSingle* dm = SingleModule()) dm->ExportQueryToExcel(dm->cdsMain, dm->cdsMain, true);
}

void TfrmSingle::miTable2Excel2Click(TObject*) {
    if (TdmSingle* dm = SingleModule()) dm->ExportGridToExcel(dm->cdsMain, dm->cdsMain);
}

void TfrmSingle::P1Click(TObject*) { UpdateBatchMenu(); }

// Does nothing unless there is a grid, a module and at least one selected row.
void TfrmSingle::miBBPrintClick(TObject*) {
    TdmBase* dm = BaseModule();
    if (!gdHead || !dm || gdHead->SelectedList().empty()) return;
    TClientDataSet& ds = *dm->cdsMain;
    // The selected bookmarks are copied before the loop. Each row is made current and printed with
    // the bound controls disabled, and controls are re-enabled even if a print throws.
    const std::vector<TBookmark> rows = gdHead->SelectedList();
    ds.DisableControls();
    try {
        for (const TBookmark& row : rows) {
            ds.GotoBookmark(row);
            DoPrint();
        }
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    // The selection is cleared only after every selected row has printed.
    gdHead->UnselectAll();
    ds.EnableControls();
}

void TfrmSingle::miBBSelectAllClick(TObject*) {
    TdmBase* dm = BaseModule();
    if (!gdHead || !dm) return;
    // Switches to the browse sheet before selecting, if it exists.
    if (tbsBrowse) pgHead->SetActivePage(tbsBrowse);
    // FetchOnScroll is turned off while every row is selected, then restored to its old value,
    // even when SelectAll throws.
    const bool fetch = std::exchange(dm->FetchOnScroll, false);
    try {
        gdHead->SelectAll();
    } catch (...) {
        dm->FetchOnScroll = fetch;
        throw;
    }
    dm->FetchOnScroll = fetch;
}

void TfrmSingle::miBBUnSelectAllClick(TObject*) {
    if (gdHead) gdHead->UnselectAll();
}

void TfrmSingle::miCaclClick(TObject*) { RunCalculator(FocusedControl()); }

void TfrmSingle::gdHeadDblClick(TObject*) {
    TdmSingle* dm = SingleModule();
    // A double-click on the module's multi-select column toggles the row's selection, provided
    // cdsMain has records.
    if (gdHead && dm && dm->MultiSelectedField && gdHead->SelectedField() == dm->MultiSelectedField &&
        dm->cdsMain->Active() && !dm->cdsMain->IsEmpty()) {
        gdHead->ToggleSelection();
        UpdateCommandState();
        return;
    }
    // Any other double-click opens page 0 for the current record, but only in browse mode.
    if (pgHead && GetFormMode() == fmBrowse) {
        ShowPage(0);
        pgHeadChange(pgHead);
    }
}

void TfrmSingle::SetToolPicture(TToolButton* button, int number) {
    QPixmap picture;
    // Does nothing without a button, its tool button, or a picture that loads.
    if (!button || !button->Button() || !LoadBmp(picture, number)) return;
    button->Button()->setIcon(QIcon(WithTransparentColor(picture)));
    button->Button()->setIconSize(QSize(18, 18));
    button->Button()->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TfrmSingle::FormCreate(TObject* sender) {
    TfrmBase::FormCreate(sender);
    // Save and cancel beside the base commands: the module's save and undo pictures.
    SetToolPicture(btnOK, 3);
    SetToolPicture(btnCancel, 9);
    // Sets widths for five status panels in order. A missing panel is skipped, and its width is
    // not used for another one.
    SetStatusWidths({45, 280, 65, 50, 50});
    // Print drops down its choices: direct, preview and the voucher formats.
    if (btnPrint && btnPrint->Button() && popPrint && popPrint->Menu()) {
        QToolButton* button = btnPrint->Button();
        button->setMenu(popPrint->Menu());
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // Before the drop-down menu opens, popPrint's OnPopup handler runs and the menu is
        // rebuilt, so voucher formats and enable states are current.
        QObject::connect(popPrint->Menu(), &QMenu::aboutToShow, button, [this] {
            RunGuarded([this] {
                popPrint->OnPopup(popPrint);
                popPrint->Rebuild();
            });
        });
    }
}

void TfrmSingle::SetStatusWidths(std::initializer_list<int> widths) {
    int i = 0;
    for (int w : widths) {
        if (Status && Status->Panel(i)) Status->Panel(i)->SetWidth(w);
        ++i;
    }
}

void TfrmSingle::FormResize(TObject* sender) {
    TfrmRadical::FormResize(sender);
    // Panel 1 takes the form width less 290: a width of 800 gives 510. Widths of 290 or less leave
    // it as it was.
    if (Status && Status->Panel(1) && Width() > 290) Status->Panel(1)->SetWidth(Width() - 290);
}

void TfrmSingle::FormShow(TObject* sender) {
    TfrmBase::FormShow(sender);
    // The zero-delay timer closes the form after showing has finished, rather than during
    // FormShow.
    if (CloseAfterShow && Widget()) QTimer::singleShot(0, Widget(), [this] { Close(); });
}

void TfrmSingle::FormClose(TObject* sender, TCloseAction& action) {
    TfrmBase::FormClose(sender, action);
    // The form is always freed on close. ReturnCode is 1 for start actions 7 and 8 and 2 for every
    // other.
    action = caFree;
    ReturnCode = StartAction == 7 || StartAction == 8 ? 1 : 2;
}

void TfrmSingle::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
    TdmBase* dm = BaseModule();
    if (dm && pgHead) {
        // Shift states must match exactly, so adding Alt to these keys leaves them to the base
        // handler.
        const bool ctrl = shift == TShiftState{ssCtrl};
        const bool ctrlShift = shift == TShiftState{ssCtrl, ssShift};
        // Ctrl+Shift+Tab and Ctrl+PgUp go back a page. The key is zeroed so the base handler never
        // sees it.
        if ((ctrlShift && key == VK_TAB) || (ctrl && key == VK_PRIOR)) {
            key = 0;
            if (IsEditing(*dm->cdsMain) && pgHead->ActivePageIndex() == 0) {
                // While editing on page 0, going back lands on the last visible detail page rather
                // than the browse sheet. With no detail pages, last is -1 and ShowPage ignores it.
                int last = DetailPageCount() - 1;
                while (last > 0 && !pgHead->Pages(last)->TabVisible()) --last;
                ShowPage(last);
                pgHeadChange(pgHead);
            } else {
                StepPage(false);
            }
            return;
        }
        if ((ctrl && key == VK_TAB) || (ctrl && key == VK_NEXT)) {
            key = 0;
            StepPage(true);
            return;
        }
        // Enter on the browse grid, with no modifiers, opens page 0 for the current row.
        if (key == VK_RETURN && shift == TShiftState{} && IsGrid(FocusedControl()) && pgHead->ActivePage() == tbsBrowse &&
            FocusedControl() == gdHead) {
            key = 0;
            ShowPage(0);
            pgHeadChange(pgHead);
            return;
        }
    }
    TfrmBase::FormKeyDown(sender, key, shift);
}

void TfrmSingle::FormKeyPress(TObject* sender, char& key) {
    TWinControl* control = FocusedControl();
    TdmBase* dm = BaseModule();
    if (!control || !dm) {
        TfrmRadical::FormKeyPress(sender, key);
        return;
    }
    // +, * and / open the calculator when the focused control, or its nearest data-control parent,
    // edits a numeric field. Otherwise the key is typed normally.
    if (key == '+' || key == '*' || key == '/') {
        TControl* owner = control;
        while (owner && !dynamic_cast<IDataControl*>(owner)) owner = owner->Parent();
        if (IsNumeric(FieldOfControl(owner))) {
            key = 0;
            // The data-control parent found above is cast to TWinControl for RunCalculator.
            RunCalculator(static_cast<TWinControl*>(owner));
            return;
        }
    }
    // Enter outside memos and grids, while cdsMain is not in browse state, never reaches the base
    // handler. On FinalControl it saves; on the name listed in LastControls it steps a page and
    // then moves focus; otherwise it only moves focus.
    if (key == '\r' && !dynamic_cast<TMemo*>(control) && dm->cdsMain->State() != dsBrowse && !IsInGrid(control)) {
        key = 0;
        if (control == FinalControl) {
            DoSave();
            return;
        }
        if (PageEndingWith(control) >= 0) {
            StepPage(true);
            FocusNextControl();
            return;
        }
        FocusNextControl();
        return;
    }
    TfrmRadical::FormKeyPress(sender, key);
}

}  // namespace tv
