/*
 * Implements the base browse-and-edit form around the main client dataset of its data module. Menu
 * items and toolbar buttons are enabled according to the form mode, the dataset state and the
 * user's rights. Initialize opens the form, prepares the fields and runs StartUp, which applies
 * the server's custom layout, loads the saved grid views and opens the start-up scheme. RunQuery
 * and the Do commands move the form between browse, edit and add. After queries, deletes, cancels
 * and navigation, ApplyRecordRights recomputes the per-record rights and the record counter. Free
 * helpers parse field specs written as "dataSet:field,field;dataSet:field", which are used for
 * required, guarded and item fields.
 */
#include "forms/BaseCF.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/component/TypInfo.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/grid/DBGrid.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/xml/XmlDocument.h"
#include "res/BaseCF.h"
#include "runtime/LibSys.h"
#include "session/MT_Doc.h"

namespace tv {

namespace {

// A program text of this file (UTF-8 source) as the GB bytes the forms hold.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// One dataset's part of a field spec: the dataset name and its field names, with no name repeated
// under a case-insensitive comparison.
struct SpecItem {
    std::string dataSet;
    std::vector<std::string> fields;
};

// A part without a colon, with an empty dataset name or with no non-empty fields is dropped.
// Fields repeated within a part are kept once. Example: "cdsMain: A , a ,B;x" gives one item,
// cdsMain with A and B.
std::vector<SpecItem> ParseSpec(const std::string& spec) {
    std::vector<SpecItem> items;
    for (const std::string& raw : SplitString(spec, ';')) {
        const auto colon = raw.find(':');
        if (colon == std::string::npos) continue;
        SpecItem item{Trim(raw.substr(0, colon)), {}};
        for (const std::string& f : SplitString(raw.substr(colon + 1), ',')) {
            const std::string name = Trim(f);
            if (name.empty()) continue;
            if (std::none_of(item.fields.begin(), item.fields.end(),
                             [&name](const std::string& have) { return SameText(have, name); }))
                item.fields.push_back(name);
        }
        if (item.dataSet.empty() || item.fields.empty()) continue;
        items.push_back(std::move(item));
    }
    return items;
}

// Joins the parts with ';', each written as its name, a colon and its fields separated by commas,
// with no spaces added.
std::string JoinSpec(const std::vector<SpecItem>& items) {
    std::string out;
    for (const SpecItem& item : items) {
        if (!out.empty()) out += ";";
        out += item.dataSet + ":";
        for (std::size_t i = 0; i < item.fields.size(); ++i) out += (i ? "," : "") + item.fields[i];
    }
    return out;
}

bool IsEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Only the listed numeric and byte types are written bare in a condition; every other type is
// quoted.
bool IsQuotedType(TFieldType t) {
    return !(t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftBytes);
}

}  // namespace

// Dataset names are matched case-insensitively. A matched dataset moves to the end under the added
// spelling of its name, with its old fields first. Example: current "a:X;b:Y" and added "A:Y,x,Z"
// give "b:Y;A:X,Y,Z".
std::string MergeFieldSpecs(const std::string& current, const std::string& added) {
    std::vector<SpecItem> items = ParseSpec(current);
    for (SpecItem& add : ParseSpec(added)) {
        auto it = std::find_if(items.begin(), items.end(),
                               [&add](const SpecItem& i) { return SameText(i.dataSet, add.dataSet); });
        if (it == items.end()) {
            items.push_back(std::move(add));
            continue;
        }
        SpecItem merged{add.dataSet, it->fields};
        for (const std::string& f : add.fields)
            if (std::none_of(merged.fields.begin(), merged.fields.end(),
                             [&f](const std::string& have) { return SameText(have, f); }))
                merged.fields.push_back(f);
        items.erase(it);
        items.push_back(std::move(merged));
    }
    return JoinSpec(items);
}

// Returns the fields of the first part whose dataset matches, or an empty string. Joining an item
// with an empty name yields ":f1,f2", and substr(1) drops the colon.
std::string FieldSpecFields(const std::string& spec, const std::string& dataSetName) {
    for (const SpecItem& item : ParseSpec(spec))
        if (SameText(item.dataSet, dataSetName)) return JoinSpec({SpecItem{"", item.fields}}).substr(1);
    return {};
}

// Reads the first direct child element of the root whose name equals key, compared
// case-sensitively. The result is true only when its text is exactly True. Empty or unparsable
// XML, a missing key or any exception gives defaultValue.
bool UserOptionFromXml(const std::string& xml, const std::string& key, bool defaultValue) {
    if (Trim(xml).empty()) return defaultValue;
    try {
        XmlDocument doc(936);
        if (!doc.LoadXml(xml)) return defaultValue;
        const XmlNode root = doc.DocumentElement();
        if (!root) return defaultValue;
        for (const XmlNode& child : root.ChildNodes())
            if (child.NodeType() == XmlNodeType::Element && child.NodeName() == key) return child.Text() == "True";
    } catch (const std::exception&) {
    }
    return defaultValue;
}

// --- class ---

const TClassInfo& TfrmBase::StaticClass() {
    using T = TfrmBase;
    // Registers the published fields and event methods by name so that the form resource can bind
    // its components and handlers; each name must be the one the resource uses.
    static const TClassInfo info = ClassBuilder<T>("TfrmBase", &TfrmRadical::StaticClass())
                                       .Resource(res::BaseCF)
                                       .Field("MainMenu1", &T::MainMenu1)
                                       .Field("MenuItem1", &T::MenuItem1)
                                       .Field("miAdd", &T::miAdd)
                                       .Field("miQuery", &T::miQuery)
                                       .Field("miEdit", &T::miEdit)
                                       .Field("miDelete", &T::miDelete)
                                       .Field("miViewItem", &T::miViewItem)
                                       .Field("miFirst", &T::miFirst)
                                       .Field("miPrior", &T::miPrior)
                                       .Field("miNext", &T::miNext)
                                       .Field("miLast", &T::miLast)
                                       .Field("NG", &T::NG)
                                       .Field("MenuItem11", &T::MenuItem11)
                                       .Field("miToolBar", &T::miToolBar)
                                       .Field("miManager", &T::miManager)
                                       .Field("mnSearch", &T::mnSearch)
                                       .Field("MenuItem16", &T::MenuItem16)
                                       .Field("miExit", &T::miExit)
                                       .Field("ToolBar1", &T::ToolBar1)
                                       .Field("btnAdd", &T::btnAdd)
                                       .Field("btnQuery", &T::btnQuery)
                                       .Field("btnEdit", &T::btnEdit)
                                       .Field("btnDelete", &T::btnDelete)
                                       .Field("btnPrint", &T::btnPrint)
                                       .Field("btnFirst", &T::btnFirst)
                                       .Field("btnPrior", &T::btnPrior)
                                       .Field("btnNext", &T::btnNext)
                                       .Field("btnLast", &T::btnLast)
                                       .Field("btnReFresh", &T::btnReFresh)
                                       .Field("Status", &T::Status)
                                       .Method("miAddClick", &T::miAddClick)
                                       .Method("miQueryClick", &T::miQueryClick)
                                       .Method("miEditClick", &T::miEditClick)
                                       .Method("miDeleteClick", &T::miDeleteClick)
                                       .Method("miFirstClick", &T::miFirstClick)
                                       .Method("miPriorClick", &T::miPriorClick)
                                       .Method("miNextClick", &T::miNextClick)
                                       .Method("miLastClick", &T::miLastClick)
                                       .Method("miExitClick", &T::miExitClick)
                                       .Method("miToolBarClick", &T::miToolBarClick)
                                       .Method("miManagerClick", &T::miManagerClick)
                                       .Method("miViewItemClick", &T::miViewItemClick)
                                       .Method("NGClick", &T::NGClick)
                                       .Method("mnSearchClick", &T::mnSearchClick)
                                       .Method("MenuItem11Click", &T::MenuItem11Click)
                                       .Method("FormActivate", &T::FormActivate)
                                       .Method("FormCreate", &T::FormCreate)
                                       .Method("FormShow", &T::FormShow)
                                       .Method("FormClose", &T::FormClose)
                                       .Method("FormCloseQuery", &T::FormCloseQuery)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TfrmBase::TfrmBase(TComponent* owner) : TfrmRadical(owner) {}
TfrmBase::~TfrmBase() = default;

// --- mode and commands ---

void TfrmBase::SetFormMode(TFormMode mode) {
    // Maps the mode to the index of the status word: 1 for browse, 2 for edit, 3 for any other
    // mode.
    mode_ = mode;
    ShowModeText(mode == fmBrowse ? 1 : mode == fmEdit ? 2 : 3);
}

void TfrmBase::ShowModeText(int kind) {
    const std::string cp = GetUICodePage();
    // UI code pages other than 950 and 936 get English words. Those two get the GB words, which
    // are turned into display text when the form has been converted.
    auto textOf = [&](int k) {
        if (cp != "950" && cp != "936") return std::string(k == 1 ? "Browse" : k == 2 ? "Edit" : "Insert");
        std::string text = GB(k == 1 ? "浏览" : k == 2 ? "更改" : "新增");
        return Converted() ? VarToStr(ToDisplay(Variant(text))) : text;
    };
    // The mode panel is as wide as the language's widest mode word, so none is ever cut.
    if (Status && Status->Panel(0)) {
        int width = 0;
        for (int k = 1; k <= 3; ++k) width = std::max(width, Status->PanelWidthFor(textOf(k)));
        if (width != Status->Panel(0)->Width()) Status->Panel(0)->SetWidth(width);
    }
    SetStatusPanelText(0, textOf(kind));
    // Each mode change ends in UpdateCommandState, so the commands are recomputed with every mode
    // text shown.
    UpdateCommandState();
}

// Only controls and menu items are switched; a null or any other component is ignored.
void TfrmBase::SetEnabledOf(TComponent* c, bool enabled) {
    if (auto* control = dynamic_cast<TControl*>(c)) control->SetEnabled(enabled);
    else if (auto* item = dynamic_cast<TMenuItem*>(c)) item->SetEnabled(enabled);
}

// Without a module or a main dataset nothing changes. A command needs its Can flag and its bit in
// Rights: bit 0 add, 1 edit, 2 query, 3 delete, 4 print. Edit, delete, print and navigation also
// need a non-empty active list. All of these, Exit included, are disabled during an edit or
// insert. Example: Rights 5 (binary 101) allows add and query but not edit.
void TfrmBase::UpdateCommandState() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMain) return;
    TClientDataSet& ds = *dm->cdsMain;
    const bool editing = IsEditing(ds);
    const bool empty = !ds.Active() || (ds.Bof() && ds.Eof());
    const auto bit = [this](int b) { return (Rights >> b) & 1u; };
    for (TComponent* c : {static_cast<TComponent*>(btnAdd), static_cast<TComponent*>(miAdd)})
        SetEnabledOf(c, !editing && CanAdd && bit(0));
    for (TComponent* c : {static_cast<TComponent*>(btnQuery), static_cast<TComponent*>(miQuery)})
        SetEnabledOf(c, !editing && CanQuery && bit(2));
    for (TComponent* c : {static_cast<TComponent*>(btnEdit), static_cast<TComponent*>(miEdit)})
        SetEnabledOf(c, !empty && !editing && CanEdit && bit(1));
    for (TComponent* c : {static_cast<TComponent*>(btnDelete), static_cast<TComponent*>(miDelete)})
        SetEnabledOf(c, !empty && !editing && CanDelete && bit(3));
    SetEnabledOf(btnPrint, !empty && !editing && CanPrint && bit(4));
    for (TComponent* c : std::initializer_list<TComponent*>{btnFirst, miFirst, btnPrior, miPrior, btnNext, miNext,
                                                            btnLast, miLast})
        SetEnabledOf(c, !empty && !editing);
    SetEnabledOf(miExit, !editing);
    if (miViewItem) {
        // View item needs a record and a non-empty item spec; it is hidden rather than only
        // disabled.
        const bool view = !empty && !ItemFieldSpec.empty();
        miViewItem->SetVisible(view);
        miViewItem->SetEnabled(view);
    }
    // Each refresh of the commands clears LastSaveFailed, which DoCancel reads to decide whether a
    // failed edit may be dropped.
    LastSaveFailed = false;
    // The host's single-component switches come last and win.
    for (const std::string& item : SplitString(ExtraPower, ';')) {
        // Each item has the form "Component=Y"; any other value after '=' disables the component.
        // Items without '=', unknown names and components without a published Enabled are skipped.
        const auto eq = item.find('=');
        if (eq == std::string::npos) continue;
        TComponent* c = FindComponent(Trim(item.substr(0, eq)));
        if (c && IsPublishedProp(c, "Enabled")) SetPropValue(c, "Enabled", Variant(Trim(item.substr(eq + 1)) == "Y"));
    }
}

// Sets the form-level flags from numbered rights. While right 31 is held, the edit, delete,
// confirm, unconfirm and void flags keep the values that ApplyRecordRights gave them.
void TfrmBase::ApplyRights() {
    CanQuery = HasRight(37);
    ViewRight1 = HasRight(32);
    ReadOnlyRight1 = HasRight(34);
    ViewRight2 = HasRight(33);
    ReadOnlyRight2 = HasRight(35);
    CanAdd = HasRight(36);
    CanPrint = HasRight(42);
    CanSendToSign = HasRight(43);
    if (!HasRight(31)) {
        CanEdit = HasRight(38);
        CanDelete = HasRight(39);
        CanConfirm = HasRight(40);
        CanUnconfirm = HasRight(41);
        CanVoid = HasRight(45);
    }
    UpdateCommandState();
}

// With right 31, the five record flags depend on the current record's owner. Base 38 is used for
// an empty creator or the user's own record, 47 for a record of a listed group, and 54 otherwise.
// Example: base 47 reads rights 47 to 50 and takes void from 52. The ApplyRights call that follows
// leaves these five alone because 31 is held.
void TfrmBase::ApplyRecordRights(TDataSet& ds) {
    if (HasRight(31) && ds.Active()) {
        TField* creatorField = ds.FindField("CREATOR");
        TField* groupField = ds.FindField("USR_GROUP");
        const std::string creator = creatorField ? Trim(creatorField->AsString()) : std::string();
        const std::string group = groupField ? Trim(groupField->AsString()) : std::string();
        // GroupList is searched as text, so the group must appear inside single or double quotes.
        // A name that is only part of another group's name then does not match.
        int base = 54;
        if (creator.empty() || creator == Brokers->UserID) base = 38;
        else if (!group.empty() && (GroupList.find("'" + group + "'") != std::string::npos ||
                                    GroupList.find("\"" + group + "\"") != std::string::npos))
            base = 47;
        // Own records use 38..41 and 45; group and other records the same five steps on.
        CanEdit = HasRight(base);
        CanDelete = HasRight(base + 1);
        CanConfirm = HasRight(base + 2);
        CanUnconfirm = HasRight(base + 3);
        CanVoid = HasRight(base == 38 ? 45 : base + 5);
    }
    ApplyRights();
    const int total = BaseModule() ? BaseModule()->TotalRecords : 0;
    const int recNo = ds.Active() ? ds.RecNo() : 0;
    // Example: record 3 of 120 shows "3/120"; an inactive dataset, with no record number, shows
    // "120".
    SetStatusPanelText(3, recNo > 0 ? std::to_string(recNo) + "/" + std::to_string(total) : std::to_string(total));
}

void TfrmBase::RecordChanged() {
    if (TdmBase* dm = BaseModule(); dm && dm->cdsMain) ApplyRecordRights(*dm->cdsMain);
}

void TfrmBase::SetStatusPanelText(int panel, const std::string& text) {
    if (Status && Status->Panel(panel)) Status->Panel(panel)->SetText(text);
}

std::string TfrmBase::StatusText(int panel) const {
    return Status && Status->Panel(panel) ? Status->Panel(panel)->Text() : std::string();
}

// Returns the current record's KeyFields values as strings in a variant array. Missing fields are
// skipped, and an absent or inactive dataset gives an empty array.
Variant TfrmBase::CurrentKeyValues() const {
    std::vector<Variant> values;
    if (TdmBase* dm = BaseModule(); dm && dm->cdsMain && dm->cdsMain->Active())
        for (const std::string& k : SplitString(dm->KeyFields, ','))
            if (TField* f = dm->cdsMain->FindField(Trim(k))) values.emplace_back(f->AsString());
    return Variant::ArrayOf(values);
}

// --- fields ---

void TfrmBase::RestrictField(TField& field, const std::string& how) {
    // ReadOnly makes the field and its bound controls read-only and takes the controls out of the
    // tab order. Any other value hides the field, unbinds its controls and disables them. Controls
    // are matched by their published DataField name. A control bound to a different dataset is
    // left alone, and every control that is changed takes the form's colour.
    const bool readOnly = how == "ReadOnly";
    if (readOnly) field.SetReadOnly(true);
    else field.SetVisible(false);
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!IsPublishedProp(c, "DataField") || !SameText(GetStrProp(c, "DataField"), field.FieldName())) continue;
        auto* data = dynamic_cast<IDataControl*>(c);
        if (data && data->DataControlDataSet() && data->DataControlDataSet() != field.DataSet()) continue;
        if (readOnly) {
            if (IsPublishedProp(c, "ReadOnly")) SetPropValue(c, "ReadOnly", Variant(true));
            if (IsPublishedProp(c, "TabStop")) SetPropValue(c, "TabStop", Variant(false));
        } else {
            // Clearing DataField unbinds the control, so it no longer shows the hidden value.
            SetStrProp(c, "DataField", "");
            if (IsPublishedProp(c, "Enabled")) SetPropValue(c, "Enabled", Variant(false));
        }
        if (auto* control = dynamic_cast<TControl*>(c)) control->SetColor(Color());
    }
}

// Datasets are looked up on the data module by the names in the spec; unknown datasets and fields
// are skipped.
void TfrmBase::RestrictFields(const std::string& spec, const std::string& how) {
    TdmBase* dm = BaseModule();
    if (!dm) return;
    for (const SpecItem& item : ParseSpec(spec)) {
        auto* ds = dynamic_cast<TClientDataSet*>(dm->FindComponent(item.dataSet));
        if (!ds) continue;
        for (const std::string& name : item.fields)
            if (TField* f = ds->FindField(name)) RestrictField(*f, how);
    }
}

// Returns, in spec order, the first field listed for ds that is writable, visible, a data field
// and blank after trimming; returns null when there is none.
TField* TfrmBase::FindEmptyRequired(TDataSet& ds, const std::string& spec) {
    for (const std::string& name : SplitString(FieldSpecFields(spec, ds.Name()), ',')) {
        TField* f = ds.FindField(name);
        if (f && !f->ReadOnly() && f->Visible() && f->FieldKind() == fkData && Trim(f->AsString()).empty()) return f;
    }
    return nullptr;
}

// Browse mode saves nothing, so it always passes. Otherwise the first blank required field is
// reported by message 000003 with its label, and then brought into view.
bool TfrmBase::CheckRequired(TDataSet& ds) {
    if (mode_ == fmBrowse) return true;
    TField* f = FindEmptyRequired(ds, RequiredFields);
    if (!f) return true;
    Brokers->ShowCodedMessage("E", "000003", {f->DisplayLabel()});
    BringFieldIntoView(*f);
    return false;
}

// A field outside the main dataset is selected in the focused grid when the focus is in a grid.
// Otherwise the first control bound to the field is found, and each page control around it
// switches to the sheet holding it. That walk stops at a hidden or disabled page control, and the
// control then gets the focus if it can take it.
void TfrmBase::BringFieldIntoView(TField& field) {
    TWinControl* focused = FocusedControl();
    const bool mainSet = BaseModule() && field.DataSet() == BaseModule()->cdsMain;
    if (auto* grid = dynamic_cast<TwwDBGrid*>(focused); !mainSet && grid) {
        grid->SetSelectedField(&field);
        return;
    }
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* data = dynamic_cast<IDataControl*>(Components(i));
        auto* control = dynamic_cast<TWinControl*>(Components(i));
        if (!data || !control || data->DataControlField() != &field) continue;
        for (TWinControl* p = control->Parent(); p; p = p->Parent()) {
            auto* sheet = dynamic_cast<TTabSheet*>(p);
            auto* pages = sheet ? dynamic_cast<TPageControl*>(sheet->Parent()) : nullptr;
            if (!pages) continue;
            if (!pages->Visible() || !pages->Enabled()) break;
            pages->SetActivePage(sheet);
        }
        if (control->CanFocus()) control->SetFocus();
        return;
    }
}

// Asks the server procedure GetUserDefine for this section's settings for the company, user and
// program. A call that throws, or an empty or null answer, gives defaultValue.
bool TfrmBase::GetUserOption(const std::string& section, const std::string& key, bool defaultValue) {
    try {
        Variant result;
        Brokers->CallServerProc("GetUserDefine",
                                VarArrayOf({Brokers->CompanyID, Brokers->UserID, Brokers->ProgramID, section}), result);
        return UserOptionFromXml(result.IsEmpty() || result.IsNull() ? std::string() : VarToStr(result), key,
                                 defaultValue);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

// Each guarded spec is made read-only when its read-only right is held, or else disabled when its
// view right is missing.
void TfrmBase::PrepareFields() {
    TfrmRadical::PrepareFields();
    if (ReadOnlyRight1) RestrictFields(GuardedFields1, "ReadOnly");
    else if (!ViewRight1) RestrictFields(GuardedFields1, "Disabled");
    if (ReadOnlyRight2) RestrictFields(GuardedFields2, "ReadOnly");
    else if (!ViewRight2) RestrictFields(GuardedFields2, "Disabled");
    // SYS024 value 1 disables both spec sets, 3 only the first, 2 only the second, and any other
    // value neither.
    const std::string sys024 = Trim(Brokers->GetSysValue("SYS024"));
    if (sys024 == "1" || sys024 == "3") RestrictFields(Sys024Fields1, "Disabled");
    if (sys024 == "1" || sys024 == "2") RestrictFields(Sys024Fields2, "Disabled");
    // Only the form's direct child controls are visited. A hint whose part before '|' is empty, an
    // empty hint included, gets a space in front.
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        const std::string& hint = c->Hint();
        if (hint.substr(0, hint.find('|')).empty()) c->SetHint(" " + hint);
    }
    if (TdmBase* dm = BaseModule()) dm->LoadNumberDisplaySettings();
    FocusPageOne = GetUserOption("InputSettings001", "IsFocusPageOne", true);
    KeepOnAdd = GetUserOption("InputSettings002", "IsKeepOnAdd", true);
}

// Built once and cached. The GetFormat XML for this company and program is loaded when the module
// has an app server object. On any failure the document is replaced by a fresh empty one, so
// callers get a document even then.
TMT_Doc& TfrmBase::CustomDoc() {
    if (customDoc_) return *customDoc_;
    customDoc_ = std::make_unique<TMT_Doc>(KlConverter);
    std::string xml;
    try {
        if (DataModule && DataModule->AppServer.IsObject())
            xml = VarToStr(DataModule->AppServer.Call("GetFormat", {Variant(Brokers->CompanyID), Variant(Brokers->ProgramID)}));
        if (!Trim(xml).empty()) customDoc_->LoadXml(xml);
    } catch (const std::exception& e) {
        // A document the server cannot give or that does not parse leaves the resource's layout.
        WriteAlertLog("BaseCF-CustomDoc", e.what(), "D");
        customDoc_ = std::make_unique<TMT_Doc>(KlConverter);
    }
    return *customDoc_;
}

void TfrmBase::AfterConvert() {
    TfrmRadical::AfterConvert();
    // Menu texts were read in the form's code page of the moment; the conversion may have
    // changed it after them.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(Components(i))) item->SetCaption(std::string(item->Caption()));
}

// --- start-up and opening ---

bool TfrmBase::Initialize(const Variant& params) {
    // The count label is set even when the base initialization fails. Opening, field preparation
    // and start-up run only on success with an app server, and in that order.
    const bool ok = TfrmRadical::Initialize(params);
    // Status panels are no components of their own: the package gives their label as a text.
    SetStatusPanelText(2, GetLangText("TfrmBase", "sDocCount", Converted(), GB("单据笔数")));
    if (ok && DataModule && DataModule->AppServer.IsObject()) {
        OpenForm();
        PrepareFields();
        StartUp();
    }
    return ok;
}

void TfrmBase::OpenForm() {
    TdmBase* dm = BaseModule();
    if (!dm) return;
    dm->ShowAuditColumns(false);
    for (int i = 0; i < ComponentCount(); ++i) RebindDataSource(Components(i));
    dm->AfterConnectHook();
    ShowModeText(1);
    if (dm->cdsMain) ApplyRecordRights(*dm->cdsMain);
    // Panel 4 shows the module's server as "address - port".
    if (dm->MIDAS) SetStatusPanelText(4, dm->MIDAS->Address() + " - " + std::to_string(dm->MIDAS->Port()));
}

// StartAction 10 skips the custom layout. Otherwise the ids of the components the layout marks
// Required are passed to MergeFieldSpec as a cdsMain part.
void TfrmBase::StartUp() {
    if (StartAction != 10) {
        TMT_Doc& doc = CustomDoc();
        doc.ApplyToForm(*this);
        const std::string required = doc.ListIds("Components/*[Required='-1']");
        if (!required.empty()) MergeFieldSpec("cdsMain:" + required);
    }
    LoadGridViews();
    AfterStartupHook();
    // The start-up scheme opens only when no PassCondition was given.
    if (Trim(PassCondition).empty()) OpenStartupScheme();
}

// Views are stored per user under the program ID with a C suffix, for every client dataset of the
// module that has fields. SaveGridViews uses the same key, so the two must stay the same.
void TfrmBase::LoadGridViews() {
    if (!DataModule) return;
    for (int i = 0; i < DataModule->ComponentCount(); ++i)
        if (auto* ds = dynamic_cast<TClientDataSet*>(DataModule->Components(i)))
            if (ds->FieldCount() > 0) LoadGridView(Brokers->UserID, Brokers->ProgramID + "C", *ds, -1);
}

void TfrmBase::SaveGridViews() {
    if (!DataModule) return;
    for (int i = 0; i < DataModule->ComponentCount(); ++i)
        if (auto* ds = dynamic_cast<TClientDataSet*>(DataModule->Components(i)))
            if (ds->FieldCount() > 0) SaveGridView(Brokers->UserID, Brokers->ProgramID + "C", *ds, -1);
}

// --- queries ---

void TfrmBase::RunQuery(TClientDataSet& ds, const std::string& condition, const std::string& order) {
    // Queries on the main dataset remember their condition and order for RequeryLast and also
    // refresh the colour dataset. The condition All opens the dataset without sending a request. A
    // failure is logged, not thrown, and the record rights are recomputed either way.
    TdmBase* dm = BaseModule();
    if (dm && &ds == static_cast<TClientDataSet*>(dm->cdsMain)) {
        lastCondition_ = condition;
        lastOrder_ = order;
        RefreshColorDataFor(condition, order);
    }
    try {
        ds.Close();
        if (condition != "All") {
            // Conditions travel in GB whatever the screen shows.
            const std::string gb = GetUICodePage() == "950" && KlConverter ? KlConverter->BIG5ToGBText(condition) : condition;
            ds.DataRequest(VarArrayOf({gb, order}));
        }
        ds.Open();
    } catch (const std::exception& e) {
        WriteAlertLog("knlBase-103", e.what(), "D");
    }
    if (dm && &ds == static_cast<TClientDataSet*>(dm->cdsMain)) ApplyRecordRights(ds);
}

void TfrmBase::RequeryLast() {
    if (TdmBase* dm = BaseModule(); dm && dm->cdsMain) RunQuery(*dm->cdsMain, lastCondition_, lastOrder_);
}

// Runs only when the module has a colour dataset with a provider. The condition passes through
// AdjustCondition first, and All again opens without a request. Returns false after logging a
// failure.
bool TfrmBase::RefreshColorDataFor(const std::string& condition, const std::string& order) {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMainColor || dm->cdsMainColor->ProviderName.empty()) return false;
    try {
        std::string adjusted;
        AdjustCondition(condition, adjusted);
        TClientDataSet& ds = *dm->cdsMainColor;
        ds.Close();
        if (adjusted != "All") ds.DataRequest(VarArrayOf({adjusted, order}));
        ds.Open();
        ColorDataChanged();
        return true;
    } catch (const std::exception& e) {
        WriteAlertLog("knlBase-103", e.what(), "D");
        return false;
    }
}

// Builds "key=value and ..." from KeyFields, each key prefixed by the M11_TABLE server value when
// that is set. Example: text ID A1 and integer NO 5 give ID='A1' and NO=5. The condition becomes
// lastCondition_, so RequeryLast then uses it.
bool TfrmBase::RefreshColorDataByKeyValues() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active()) return false;
    try {
        const std::string table = Trim(Brokers->GetServerValue("M11_TABLE"));
        std::string condition;
        for (const std::string& raw : SplitString(dm->KeyFields, ',')) {
            const std::string name = Trim(raw);
            TField* f = name.empty() ? nullptr : dm->cdsMain->FindField(name);
            if (!f) continue;
            if (!condition.empty()) condition += " and ";
            condition += (table.empty() ? std::string() : table + ".") + name + "=" +
                         (IsQuotedType(f->DataType()) ? QuotedStr(f->AsString()) : f->AsString());
        }
        lastCondition_ = condition;
        TClientDataSet& ds = *dm->cdsMainColor;
        ds.Close();
        ds.DataRequest(VarArrayOf({condition, lastOrder_}));
        ds.Open();
        ColorDataChanged();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- commands ---

bool TfrmBase::DoAdd(bool) {
    // The 1=2 query empties the list, so the appended record is the only one shown. The mode is
    // set both before and after Append, so it holds during the append's events and after them.
    TdmBase* dm = BaseModule();
    if (!dm) return false;
    dm->RefreshToday();
    RunQuery(*dm->cdsMain, "1=2", dm->KeyFields);
    SetFormMode(fmAdd);
    dm->cdsMain->Append();
    SetFormMode(fmAdd);
    return true;
}

// Refuses unless the module's rights check passes and the dataset is active, not empty and in
// browse state.
bool TfrmBase::DoEdit() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->CheckRightsBeforeSave()) return false;
    TClientDataSet& ds = *dm->cdsMain;
    if (!ds.Active() || ds.State() != dsBrowse || ds.IsEmpty()) return false;
    dm->RefreshToday();
    SetFormMode(fmEdit);
    ds.Edit();
    SetFormMode(fmEdit);
    return true;
}

// The dataset's delete and scroll events are detached while the record is deleted and sent to the
// server. They are restored on success and on failure alike. ApplyUpdates(0) tolerates no errors,
// so any nonzero count counts as a refusal. The form returns to browse mode in every case.
bool TfrmBase::DoDelete(bool ask) {
    TdmBase* dm = BaseModule();
    if (!dm) return false;
    TClientDataSet& ds = *dm->cdsMain;
    bool allowed = ds.Active() && ds.State() == dsBrowse && !ds.IsEmpty() && dm->CheckRightsBeforeSave();
    // With ask set, the deletion goes on only when the confirm message returns 1.
    if (ask && allowed) allowed = Brokers->ShowCodedMessage("C", "000001") == 1;
    bool result = false;
    if (allowed) {
        auto afterDelete = std::exchange(ds.AfterDelete, nullptr);
        auto afterScroll = std::exchange(ds.AfterScroll, nullptr);
        auto beforeDelete = std::exchange(ds.BeforeDelete, nullptr);
        auto beforeScroll = std::exchange(ds.BeforeScroll, nullptr);
        const auto restore = [&] {
            ds.AfterDelete = afterDelete;
            ds.AfterScroll = afterScroll;
            ds.BeforeDelete = beforeDelete;
            ds.BeforeScroll = beforeScroll;
        };
        try {
            ds.Delete();
            if (ds.ApplyUpdates(0) != 0) throw Exception("the server refused the deletion");
            result = true;
            restore();
        } catch (const std::exception& e) {
            restore();
            WriteAlertLog("BaseCF-484", e.what(), "D");
            // The refused deletion must not travel with the next save: the record comes back.
            try {
                ds.CancelUpdates();
            } catch (const std::exception&) {
            }
            Brokers->ShowCodedMessage("E", "000007");
        }
    }
    SetFormMode(fmBrowse);
    if (ds.Active()) ApplyRecordRights(ds);
    return result;
}

// Asks only when ask is set and changes are pending, using the add or the edit wording. A refused
// cancel still discards an edit whose last save failed, unless KeepFailedEdit holds; the return
// value stays false in that case.
bool TfrmBase::DoCancel(bool ask) {
    TdmBase* dm = BaseModule();
    if (!dm) return true;
    TClientDataSet& ds = *dm->cdsMain;
    bool result = true;
    if (ask && (ds.ChangeCount() > 0 || ds.Modified())) {
        const std::string code = mode_ == fmAdd ? "000004" : "000002";
        result = Brokers->ShowCodedMessage("C", code) == 1;
    }
    if (result || (mode_ == fmEdit && LastSaveFailed && !KeepFailedEdit())) {
        if (IsEditing(ds)) ds.Cancel();
        ds.CancelUpdates();
        SetFormMode(fmBrowse);
        // After a confirmed cancel with CloseAfterSave set, the return value is cleared and the
        // list is closed.
        if (result && CloseAfterSave) {
            ReturnValue = Variant();
            ds.Close();
            // The commands were set for the open list.
            UpdateCommandState();
        }
        if (ds.Active()) ApplyRecordRights(ds);
    }
    return result;
}

bool TfrmBase::DoClose() {
    Close();
    return true;
}

// Uses only the first field of the first item spec part. Values missing from the broker's answer
// read as empty strings, so a short array is never indexed past its end.
bool TfrmBase::ViewItemDocument() {
    TdmBase* dm = BaseModule();
    if (!dm) return false;
    const std::vector<SpecItem> items = ParseSpec(ItemFieldSpec);
    if (items.empty()) return true;
    auto* ds = dynamic_cast<TDataSet*>(dm->FindComponent(items[0].dataSet));
    TField* f = ds ? ds->FindField(items[0].fields[0]) : nullptr;
    if (!f) return true;
    Variant values;
    if (!Brokers->CheckValue("INVMB", "12", VarArrayOf({f->AsString()}), values) || !values.IsArray()) return true;
    // The broker hands the check's values from the first one on: document, version, name.
    const auto value = [&values](int i) {
        const int at = values.LowBound(1) + i;
        return at <= values.HighBound(1) ? values[at] : Variant(std::string());
    };
    if (VarToStr(value(0)).empty()) return true;
    try {
        Variant vault(CreateOleObject("DocVaultC.DocVaultClass1"));
        // The document comes over the user's own connection, as the rest of the form's data.
        vault.Set("AppServer", dm->AppServer);
        // CheckOut fills the fifth argument by reference with a path, as a string or an array
        // whose first element is used. A non-negative answer with a path opens it with ShellOpen
        // when that is set, or else with the desktop's default application.
        std::vector<Variant> args{Variant(Brokers->UserID), Variant("R"), value(0), value(1), Variant(std::string())};
        const Variant answer = vault.CallRef("CheckOut", args);
        if (answer.AsInteger() >= 0) {
            const Variant& out = args[4];
            const std::string path = out.IsArray() ? VarToStr(out[out.LowBound(1)]) : VarToStr(out);
            if (!path.empty()) {
                if (ShellOpen) ShellOpen(path);
                else QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
            }
        }
    } catch (const std::exception& e) {
        WriteAlertLog("BaseCF-ViewItem", e.what(), "D");
        ShowErrorBox(e.what());
    }
    return true;
}

// --- keys ---

void TfrmBase::RefuseOnReadOnly(Word& key, TControl* control) {
    // For a read-only control the key is zeroed and Abort ends the handling, so the inherited F2,
    // F3 and F4 actions never run for it.
    if (control && IsPublishedProp(control, "ReadOnly") && GetPropValue(control, "ReadOnly").AsBoolean()) {
        key = 0;
        Abort();
    }
}

void TfrmBase::DoF2Key(Word& key, TControl* control) {
    RefuseOnReadOnly(key, control);
    TfrmRadical::DoF2Key(key, control);
}

void TfrmBase::DoF3Key(Word& key, TControl* control) {
    RefuseOnReadOnly(key, control);
    TfrmRadical::DoF3Key(key, control);
}

void TfrmBase::DoF4Key(Word& key, TControl* control) {
    RefuseOnReadOnly(key, control);
    TfrmRadical::DoF4Key(key, control);
}

// After the inherited handling, F11 on a writable control whose field is listed in ItemFieldSpec
// for its dataset opens the character picker. Spaces are removed from the spec first. The picked
// text replaces the field only outside browse mode, with the dataset put into edit first. In a
// grid the key is consumed.
void TfrmBase::DoF11Key(Word& key, TControl* control) {
    TfrmRadical::DoF11Key(key, control);
    if (!control || (IsPublishedProp(control, "ReadOnly") && GetPropValue(control, "ReadOnly").AsBoolean())) return;
    TDataSet* ds = nullptr;
    std::string fieldName;
    if (auto* data = dynamic_cast<IDataControl*>(control)) {
        ds = data->DataControlDataSet();
        if (TField* f = data->DataControlField()) fieldName = f->FieldName();
        else if (auto* grid = dynamic_cast<TwwDBGrid*>(control); grid && grid->SelectedField())
            fieldName = grid->SelectedField()->FieldName();
    }
    if (!ds || fieldName.empty()) return;
    const std::string fields = FieldSpecFields(StringReplaceAll(ItemFieldSpec, " ", ""), ds->Name());
    TField* f = ds->FindField(fieldName);
    const std::vector<std::string> listed = SplitString(fields, ',');
    if (!f || f->ReadOnly() ||
        std::none_of(listed.begin(), listed.end(), [&](const std::string& n) { return SameText(n, fieldName); }))
        return;
    Variant picked;
    Brokers->PickCharacters(Variant(f->AsString()), Variant(2), Handle(), Brokers->CompanyID, Brokers->UserID, picked);
    if (picked.IsArray() && picked.ElementCount() > 0 && mode_ != fmBrowse) {
        if (ds->State() == dsBrowse) ds->Edit();
        f->SetAsString(VarToStr(picked[picked.LowBound(1)]));
    }
    if (IsGrid(control)) key = 0;
}

std::string TfrmBase::GetHelpTopic(const std::string& key) {
    // In browse mode the help topic is the program ID followed by 0000.
    if (mode_ == fmBrowse) return GetProgramID() + "0000";
    return TfrmRadical::GetHelpTopic(key);
}

// --- handlers ---

void TfrmBase::miAddClick(TObject*) { DoAdd(true); }
void TfrmBase::miQueryClick(TObject*) { DoQuery(); }
void TfrmBase::miEditClick(TObject*) { DoEdit(); }
void TfrmBase::miDeleteClick(TObject*) { DoDelete(true); }

void TfrmBase::miFirstClick(TObject*) {
    if (TdmBase* dm = BaseModule()) dm->cdsMain->First();
}

void TfrmBase::miPriorClick(TObject*) {
    if (TdmBase* dm = BaseModule(); dm && !dm->cdsMain->Bof()) dm->cdsMain->Prior();
}

void TfrmBase::miNextClick(TObject*) {
    TdmBase* dm = BaseModule();
    if (!dm) return;
    dm->cdsMain->Next();
    // At the last loaded record the second step fetches the next packet.
    if (dm->cdsMain->Eof()) dm->cdsMain->Next();
}

void TfrmBase::miLastClick(TObject*) {
    TdmBase* dm = BaseModule();
    if (!dm) return;
    TClientDataSet& ds = *dm->cdsMain;
    // At Eof with more data on the server, one more packet is fetched before moving to the last
    // record.
    if (ds.Eof() && ds.HasMoreData()) {
        ds.GetNextPacket();
        ds.Last();
    } else {
        ds.Last();
    }
    ApplyRecordRights(ds);
}

void TfrmBase::miExitClick(TObject*) { Close(); }

void TfrmBase::miToolBarClick(TObject*) {
    miToolBar->SetChecked(!miToolBar->Checked());
    if (ToolBar1) ToolBar1->SetVisible(miToolBar->Checked());
}

void TfrmBase::miManagerClick(TObject*) {
    miManager->SetChecked(!miManager->Checked());
    if (TdmBase* dm = BaseModule()) dm->ShowAuditColumns(miManager->Checked());
}

void TfrmBase::miViewItemClick(TObject*) { ViewItemDocument(); }
void TfrmBase::NGClick(TObject*) { SaveGridViews(); }

void TfrmBase::mnSearchClick(TObject*) { Locate(); }

// The grid quick locate searches: the one holding the focus, else the data grid the user sees
// (the focus may be in a header field, a button or nowhere when Ctrl+F comes).
TControl* TfrmBase::SearchTarget() const {
    // Walks up from the focused control, so a cell editor inside a grid still finds its grid.
    TControl* grid = FocusedControl();
    while (grid && !IsGrid(grid)) grid = grid->Parent();
    if (grid) return grid;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* g = dynamic_cast<TwwDBGrid*>(Components(i));
        if (g && g->Widget() && g->Widget()->isVisible() && g->DataSet() && g->DataSet()->Active()) return g;
    }
    return nullptr;
}

// FetchOnScroll is switched off while the search dialog runs and restored afterwards, also when
// the dialog throws.
void TfrmBase::Locate() {
    TControl* target = SearchTarget();
    if (!target) return;
    TdmBase* dm = BaseModule();
    const bool fetch = dm ? dm->FetchOnScroll : false;
    if (dm) dm->FetchOnScroll = false;
    try {
        // The search dialog itself belongs to the query layer; without it there is nothing to run.
        if (TComponent* dialog = FindComponent("klSearchDialog1"))
            if (IsPublishedProp(dialog, "SearchGrid")) {
                // Focus moves to the target grid only when the focused control is not already
                // inside a grid.
                if (auto* w = dynamic_cast<TWinControl*>(target); w && !IsInGrid(FocusedControl())) w->SetFocus();
                SetObjectProp(dialog, "SearchGrid", target);
                GetPropValue(dialog, "Execute");
            }
    } catch (...) {
        if (dm) dm->FetchOnScroll = fetch;
        throw;
    }
    if (dm) dm->FetchOnScroll = fetch;
}

void TfrmBase::MenuItem11Click(TObject*) {
    // Enabled whenever a grid can be searched: a disabled item would swallow its Ctrl+F.
    if (mnSearch) mnSearch->SetEnabled(SearchTarget() != nullptr);
}

void TfrmBase::FormCreate(TObject* sender) {
    TfrmRadical::FormCreate(sender);
    LoadToolPictures();
    ApplyRights();
    CreateSearchDialog();
}

void TfrmBase::LoadToolPictures() {
    // Add, query, edit, delete, print, first, prior, next, last, refresh from the module's
    // numbered pictures; Qt draws the disabled state of each from the picture itself.
    const std::pair<TToolButton*, int> pictures[] = {{btnAdd, 17},   {btnQuery, 8},  {btnEdit, 19}, {btnDelete, 20},
                                                     {btnPrint, 11}, {btnFirst, 13}, {btnPrior, 14}, {btnNext, 15},
                                                     {btnLast, 16},  {btnReFresh, 21}};
    // Buttons without a widget, or whose picture does not load, are left as they are.
    for (const auto& [button, number] : pictures) {
        QPixmap picture;
        if (!button || !button->Button() || !LoadBmp(picture, number)) continue;
        button->Button()->setIcon(QIcon(WithTransparentColor(picture)));
        button->Button()->setIconSize(QSize(18, 18));
        button->Button()->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

void TfrmBase::FormShow(TObject* sender) { TfrmRadical::FormShow(sender); }

void TfrmBase::FormClose(TObject* sender, TCloseAction& action) {
    TfrmRadical::FormClose(sender, action);
    // The form is freed on close, whatever the inherited handler chose.
    action = caFree;
}

// Closing from browse mode is not questioned. Otherwise answer 6 saves and answer 7 cancels
// without a second question, and the form closes only if that step succeeds. Any other answer
// keeps the form open.
void TfrmBase::FormCloseQuery(TObject*, bool& canClose) {
    if (!DataModule || mode_ == fmBrowse) return;
    const int answer = Brokers->ShowCodedMessage("D", mode_ == fmEdit ? "000002" : "000001");
    if (answer == 6) canClose = DoSave();
    else if (answer == 7) canClose = DoCancel(false);
    else canClose = false;
}

// Escape with no modifier closes the form in browse mode and otherwise cancels, asking first.
void TfrmBase::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
    TfrmRadical::FormKeyDown(sender, key, shift);
    if (key == VK_ESCAPE && shift == TShiftState{}) {
        key = 0;
        if (mode_ == fmBrowse) DoClose();
        else DoCancel(true);
        return;
    }
    // First and last record also from an edit, which keeps Ctrl+Home/End for itself, and by
    // the keys of earlier releases (Ctrl+H, Ctrl+E).
    if (shift == TShiftState{ssCtrl} && (key == 'H' || key == 'E' || key == VK_HOME || key == VK_END)) {
        TMenuItem* item = key == 'H' || key == VK_HOME ? miFirst : miLast;
        key = 0;
        // The item is clicked only when enabled, so these keys obey the same rules as the menu.
        if (item && item->Enabled()) item->Click();
    }
}

}  // namespace tv
