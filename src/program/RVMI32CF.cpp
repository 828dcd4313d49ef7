/*
 * The window of the running-volume documents, built on the double-document form with TdmRVMI32 as
 * its data module. It registers the published controls and handlers the resource names, hands the
 * base form its field, status and layout settings, and hides the e-sign and TK007 fields when the
 * matching system settings are "N". F2, F3 and F4 are routed to a header or body look-up,
 * depending on the control that has focus. Before approval is changed, each body line is checked
 * against the server. The meter menu items either run the meter history report or send the
 * meter-change dialog's values through the body fields, whose validators set the end reading or
 * refuse.
 */
#include "program/RVMI32CF.h"

#include <cstdio>

#include "controls/ControlClasses.h"
#include "controls/FDBGrid.h"
#include "controls/KlbEdit.h"
#include "dialogs/OptionsCF.h"
#include "platform/base/Exceptions.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/component/StringList.h"
#include "platform/component/TypInfo.h"
#include "platform/dbctrls/DBText.h"
#include "platform/dbctrls/wwDBComboBox.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "program/MeterChangeCF.h"
#include "program/RVMI32CD.h"
#include "res/RVMI32CF.h"
#include "runtime/LibStrs.h"

namespace tv {

namespace {

// A program text of this file (UTF-8 source) as the GB bytes the forms hold.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// Both edit and insert count, so callers do not put a dataset that is already editing into edit a
// second time.
bool IsEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// The walk starts at the control itself, so a control equal to the parent counts as inside it. A
// null control gives false.
bool IsInside(const TControl* control, const TControl* parent) {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == parent) return true;
    return false;
}

// Element i of a counted look-up answer (element 0 the count), empty when there is none.
Variant CountedValue(const Variant& counted, int i) {
    // An answer that is not an array, such as an empty look-up result, gives an empty Variant.
    if (!counted.IsArray()) return Variant();
    // The index counts from the low bound, so i 0 is the count whatever the array's base; with low
    // bound 1 and i 15 the element read is 16, and an index past the high bound gives an empty
    // Variant.
    const int at = counted.LowBound(1) + i;
    return at <= counted.HighBound(1) ? counted[at] : Variant();
}

}  // namespace

// The function-local static builds the class info once, on first use. It maps each name the
// resource refers to onto a member of the form.
const TClassInfo& TfrmRVMI32::StaticClass() {
    using T = TfrmRVMI32;
    static const TClassInfo info = ClassBuilder<T>("TfrmRVMI32", &TfrmDouble::StaticClass())
                                       .Creatable()
                                       .Resource(res::RVMI32CF)
                                       .Field("edTK001", &T::edTK001)
                                       .Field("edTK002", &T::edTK002)
                                       .Field("edTK003", &T::edTK003)
                                       .Field("edTK005", &T::edTK005)
                                       .Field("edTK006", &T::edTK006)
                                       .Field("edTK007", &T::edTK007)
                                       .Field("edTK009", &T::edTK009)
                                       .Field("edTK010", &T::edTK010)
                                       .Field("edTK011", &T::edTK011)
                                       .Field("cboTK008", &T::cboTK008)
                                       .Field("txtTK001C", &T::txtTK001C)
                                       .Field("txtTK005C", &T::txtTK005C)
                                       .Field("txtTK010C", &T::txtTK010C)
                                       .Field("cboTK004G", &T::cboTK004G)
                                       .Field("cboTK008G", &T::cboTK008G)
                                       .Field("mo1", &T::mo1)
                                       .Field("cboTL004G", &T::cboTL004G)
                                       .Field("cboTL007C1G", &T::cboTL007C1G)
                                       .Field("cboTL012G", &T::cboTL012G)
                                       .Field("cboTL013G", &T::cboTL013G)
                                       .Field("cboTL021G", &T::cboTL021G)
                                       .Field("cboTL027G", &T::cboTL027G)
                                       .Method("BodyCustomDlg", &T::BodyCustomDlg)
                                       .Method("miMeterHistoryClick", &T::miMeterHistoryClick)
                                       .Field("miMeterHistory", &T::miMeterHistory)
                                       .Method("miMeterChangeClick", &T::miMeterChangeClick)
                                       .Field("miMeterChange", &T::miMeterChange)
                                       .Build();
    return info;
}

// The suite's controls must be known before the resource names them.
TfrmRVMI32::TfrmRVMI32(TComponent* owner) : TfrmDouble(owner) {
    RegisterControlClasses();
    UdfConfiguredOnly = true;
    // The workstation's options window, kept per user on the server.
    OptionsDialog = [](TfrmSingle& form, FormOptions& options) {
        auto* dialog = Construct<TfrmOptions>(&form);
        // The options are written only when the user confirms, and the result tells the caller
        // whether they changed.
        const bool ok = dialog->ShowModal() == mrOk;
        if (ok) {
            options.keepOnAdd = dialog->KeepOnAdd();
            options.focusPageOne = dialog->FocusPageOne();
            options.numberAutoZero = dialog->NumberAutoZero();
            options.numberThousand = dialog->NumberThousand();
            options.moneyAutoZero = dialog->MoneyAutoZero();
            options.moneyThousand = dialog->MoneyThousand();
        }
        Free(dialog);
        return ok;
    };
}

// The base form creates its data module from this class.
const TClassInfo* TfrmRVMI32::DataModuleClass() const { return &TdmRVMI32::StaticClass(); }

// This is null when there is no data module or it is not a TdmRVMI32, so callers check it before
// use.
TdmRVMI32* TfrmRVMI32::Module() const { return dynamic_cast<TdmRVMI32*>(DataModule); }

// --- settings and field set-up ---

void TfrmRVMI32::PrepareFields() {
    // The base set-up runs first, so the layout below sees the final visibility of each user
    // field.
    TfrmDouble::PrepareFields();
    // The captioned user fields fill their page in columns of six, in field order, so a few
    // captions leave no gaps.
    int shown = 0;
    // The names run from edUDF01 to edUDF62; missing or hidden edits are skipped and do not take a
    // slot.
    for (int i = 1; i <= 62; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "edUDF%02d", i);
        auto* edit = dynamic_cast<TControl*>(FindComponent(name));
        if (!edit || !edit->Visible()) continue;
        // For example, the eighth visible edit (shown 7) lands in column 1, row 1: left 88 + 236 =
        // 324 and top 10 + 26 = 36.
        edit->SetLeft(88 + (shown / 6) * 236);
        edit->SetTop(10 + (shown % 6) * 26);
        ++shown;
    }
}

void TfrmRVMI32::LoadClientSettings() {
    TfrmDouble::LoadClientSettings();
    // A new document starts at the form code, and an edited one starts at the document date.
    FirstAddControl = edTK001;
    FirstEditControl = edTK003;
    if (TdmRVMI32* dm = Module()) {
        dm->SetAutoLineNumber(true);
        dm->NumberFieldName = "TK002";
        dm->DocumentDateField = "TK003";
        dm->SetDecimalGroup(2, "CdsBody1:TL008,TL009,TL010");
    }
    MergeFieldSpec("CdsMain:TK003;CdsBody1:TL004,TL007C1,TL007C2,TL008");
    // These settings name the approval code, approval date and e-sign fields the base form reads
    // and shows.
    StatusField = "TK004";
    BodyStatusField = "TL014";
    ApprovalDateField = "TK011";
    SignStatusField = "TK008";
    ApprovalImageLeft = 296;
    ApprovalImageTop = 40;
    BodySummaryFields = "TL004,TL005";
    // The body has no item field of this name: the item document finds nothing to show.
    ItemFieldSpec = "cdsBody1:TD004";
    ReportProgram = "EQTR11";
}

void TfrmRVMI32::AfterConvert() {
    TdmRVMI32* dm = Module();
    if (dm && Brokers) {
        // The settings are read before the base conversion runs, and both the control and its
        // field are hidden.
        if (Trim(Brokers->GetSysValue("Sys060")) == "N") {
            if (cboTK008) cboTK008->SetVisible(false);
            if (TField* f = dm->cdsMain->FindField("TK008")) f->SetVisible(false);
        }
        if (Trim(Brokers->GetSysValue("Sys042")) == "N") {
            if (edTK007) edTK007->SetVisible(false);
            if (TField* f = dm->cdsMain->FindField("TK007")) f->SetVisible(false);
        }
    }
    TfrmDouble::AfterConvert();
    if (!dm) return;
    // Date fields take the module's date mask. Time fields take a fixed mask that saves the colons
    // and shows blanks as spaces.
    const std::string dateMask = dm->DateFieldEditMask();
    for (const char* name : {"TK003", "TK011"})
        if (TField* f = dm->cdsMain->FindField(name)) f->EditMask = dateMask;
    for (const char* name : {"TL006C1", "TL007C1"})
        if (TField* f = dm->cdsBody1->FindField(name)) f->EditMask = dateMask;
    for (const char* name : {"TL006C2", "TL007C2"})
        if (TField* f = dm->cdsBody1->FindField(name)) f->EditMask = "99:99:99;1; ";
}

// This copies the Items of a named component that publishes an Items string list. It returns
// false, with items untouched, when there is no such list.
bool TfrmRVMI32::GridComboItems(const std::string& name, std::vector<std::string>& items) const {
    TComponent* combo = FindComponent(name);
    auto* list = combo && IsPublishedProp(combo, "Items") ? dynamic_cast<TStrings*>(GetObjectProp(combo, "Items")) : nullptr;
    if (!list) return false;
    items.clear();
    for (int i = 0; i < list->Count(); ++i) items.push_back(list->Strings(i));
    return true;
}

// --- look-ups ---

TField* TfrmRVMI32::BodyFieldOf(TControl* control) const {
    TdmRVMI32* dm = Module();
    if (!dm || !control || !gdBody1) return nullptr;
    if (IsInside(control, gdBody1)) return gdBody1->SelectedField();
    // A body look-up control stands for its column.
    if (auto* data = dynamic_cast<IDataControl*>(control); data && data->DataControlDataSet() == dm->cdsBody1) {
        TField* f = data->DataControlField();
        // Moving the grid's selection to this column lets F3 and F4, which read the selected
        // column, act on the same field.
        if (f && gdBody1->SelectedField() != f) gdBody1->SetSelectedField(f);
        return f;
    }
    return nullptr;
}

// Module() is not checked here; every caller checks it first.
void TfrmRVMI32::EditBody() {
    TClientDataSet& body = *Module()->cdsBody1;
    if (gdBody1) gdBody1->HideEditor();
    if (IsEditing(body)) return;
    // An empty body gets a new line, because Edit needs a current record.
    if (body.IsEmpty()) body.Append();
    else body.Edit();
}

void TfrmRVMI32::BodyLookup(Word& key, TField& field, Word functionKey) {
    EditBody();
    // Setting key to 0 consumes the key on a read-only field, so nothing further handles it.
    if (field.ReadOnly()) {
        key = 0;
        return;
    }
    const std::string name = UpperCase(field.FieldName());
    const Variant none;
    const Variant oneEmpty = VarArrayOf({std::string()});
    // F3 and F4 act only on TL021, each with its own look-up table. Any other field ignores them.
    if (functionKey == VK_F3) {
        if (name == "TL021") FieldLookup(field, "MOCTI", oneEmpty, "08", kPrecedingFields);
        return;
    }
    if (functionKey == VK_F4) {
        if (name == "TL021") FieldLookup(field, "PURTH", oneEmpty, "12", kPrecedingFields);
        return;
    }
    if (name == "TL004") FieldLookup(field, "EQTMJ", none, "01");
    else if (name == "TL007C1") FieldPickDate(field);
    else if (name == "TL012") FieldLookup(field, "CMSMV", none, "01");
    else if (name == "TL013") FieldPickPhrase(field);
    else if (name == "TL021") FieldLookup(field, "MOCTG", oneEmpty, "05", kPrecedingFields);
    else if (name == "TL027") FieldLookup(field, "CMSME", none, "01");
}

void TfrmRVMI32::HeaderLookup(Word& key, TControl* control) {
    TdmRVMI32* dm = Module();
    // A control without a DataField property, or bound to no header field, is ignored.
    if (!IsPublishedProp(control, "DataField")) return;
    TField* f = dm->cdsMain->FindField(GetStrProp(control, "DataField"));
    if (!f) return;
    if (f->ReadOnly()) {
        key = 0;
        return;
    }
    if (!IsEditing(*dm->cdsMain)) dm->cdsMain->Edit();
    const std::string name = UpperCase(f->FieldName());
    // The form-code look-up is narrowed by the fixed key "M5" and the signed-in user.
    if (name == "TK001") FieldLookup(*f, "CMSMQ", VarArrayOf({"M5", Brokers->UserID}), "01");
    else if (name == "TK003") FieldPickDate(*f);
    else if (name == "TK009") FieldPickPhrase(*f);
    else if (name == "TK010") FieldLookup(*f, "CMSMV", Variant(), "01");
}

void TfrmRVMI32::DoF2Key(Word& key, TControl* control) {
    TfrmDouble::DoF2Key(key, control);
    // Nothing is written while the window only shows documents.
    if (!control || !Module() || GetFormMode() == fmBrowse) return;
    // Body fields are tried first. Anything else falls through to the header.
    if (TField* f = BodyFieldOf(control)) BodyLookup(key, *f, VK_F2);
    else HeaderLookup(key, control);
}

void TfrmRVMI32::DoF3Key(Word& key, TControl* control) {
    TfrmDouble::DoF3Key(key, control);
    // F3 and F4 act only on the grid's selected column, whatever control has focus.
    if (!control || !Module() || !gdBody1 || GetFormMode() == fmBrowse) return;
    if (TField* f = gdBody1->SelectedField()) BodyLookup(key, *f, VK_F3);
}

void TfrmRVMI32::DoF4Key(Word& key, TControl* control) {
    TfrmDouble::DoF4Key(key, control);
    if (!control || !Module() || !gdBody1 || GetFormMode() == fmBrowse) return;
    if (TField* f = gdBody1->SelectedField()) BodyLookup(key, *f, VK_F4);
}

void TfrmRVMI32::BodyCustomDlg(TObject* sender) {
    TdmRVMI32* dm = Module();
    auto* control = dynamic_cast<TControl*>(sender);
    // This handler serves the resource's look-up buttons and works as F2 on the button. It runs
    // only while the header is being edited.
    if (!dm || !control || !IsEditing(*dm->cdsMain)) return;
    Word key = VK_F2;
    LookupMode = 0;
    DoF2Key(key, control);
}

// --- modes ---

void TfrmRVMI32::UpdateCutOffTimeAccess() {
    TdmRVMI32* dm = Module();
    if (!dm || !dm->cdsBody1->Active()) return;
    TField* date = dm->cdsBody1->FindField("TL007C1");
    TField* time = dm->cdsBody1->FindField("TL007C2");
    // The cut-off time is read-only until the current line has a cut-off date. It is also
    // read-only when the body has no line.
    if (date && time) time->SetReadOnly(dm->cdsBody1->IsEmpty() || Trim(date->AsString()).empty());
}

bool TfrmRVMI32::DoAdd(bool prepare) {
    UpdateCutOffTimeAccess();
    return TfrmDouble::DoAdd(prepare);
}

bool TfrmRVMI32::DoEdit() {
    UpdateCutOffTimeAccess();
    return TfrmDouble::DoEdit();
}

// --- approval ---

bool TfrmRVMI32::CanChangeApproval(int kind) {
    TdmRVMI32* dm = Module();
    // Only kinds 2 and 3 are checked here; any other kind goes straight to the base form.
    if (!dm || !dm->cdsBody1->Active() || (kind != 2 && kind != 3)) return TfrmDouble::CanChangeApproval(kind);
    TClientDataSet& body = *dm->cdsBody1;
    TField& equipment = body.FieldByName("TL004");
    // Each refusal shows coded message 000032 with the reason and stops the loop. The body cursor
    // then stays on the refused line, or ends past the last line.
    const auto refuse = [&](const std::string& text) {
        Brokers->ShowCodedMessage("E", "000032", {ToDisplayText(text)});
        return false;
    };
    for (body.First(); !body.Eof(); body.Next()) {
        Variant counted;
        const std::string line = body.FieldByName("TL003").AsString();
        if (kind == 3) {
            const Variant keys = VarArrayOf({equipment.AsString(), body.FieldByName("TL001").AsString(),
                                             body.FieldByName("TL002").AsString(), line});
            // Kind 3 refuses as soon as the equipment has another unapproved running record, keyed
            // by equipment, document type, number and line.
            if (dm->LookupCodeValues(equipment, "EQTTL", counted, keys, "02"))
                return refuse(GB("设备 ") + equipment.AsString() + GB(" 有其他未审核运行记录"));
            continue;
        }
        dm->LookupCodeValues(equipment, "EQTMJ", counted, VarArrayOf({equipment.AsString()}), "02");
        if (CountedValue(counted, 0).AsInteger() > 0) {
            // Element 15 of the equipment answer is the cumulative volume it holds; a blank or
            // non-numeric value counts as 0.
            const double current = StrToFloatDef(Trim(VarToStr(CountedValue(counted, 15))), 0);
            // The line's cumulative volume after the period must equal that value, or undoing
            // approval is refused.
            if (CompareValue(body.FieldByName("TL010").AsFloat(), current) != 0)
                return refuse(GB("单身序号") + line + GB("的累计运行量不等于对应设备信息中的累计运行量,不能撤销审核"));
        }
        const Variant keys = VarArrayOf({equipment.AsString(), dm->cdsMain->FieldByName("TK011").AsString()});
        // A maintenance record of the equipment, keyed by the approval date, also blocks the
        // change.
        if (dm->LookupCodeValues(equipment, "EQTTE", counted, keys, "05"))
            return refuse(GB("单身序号") + line + GB("的保修类别为维护且保修结果审核码为Y,不能撤销审核"));
    }
    return TfrmDouble::CanChangeApproval(kind);
}

// --- meter history ---

bool TfrmRVMI32::BuildMeterHistoryRequest(Variant& work, Variant& request) {
    TdmRVMI32* dm = dynamic_cast<TdmRVMI32*>(DoubleModule());
    if (!dm || !dm->cdsBody1->Active() || dm->cdsBody1->RecordCount() == 0) return false;
    const std::string equipment = TrimRight(dm->cdsBody1->FieldByName("TL004").AsString());
    if (equipment.empty()) return false;
    std::string to = Trim(dm->cdsBody1->FieldByName("TL007C1").AsString());
    // A cut-off date that is not eight characters is replaced by today.
    if (to.size() != 8) to = FormatDateTime("yyyymmdd", Now());
    TDateTime last = 0;
    std::string from = to;
    // The window starts one day after the same day a year earlier; when the date does not decode,
    // from stays equal to to.
    if (TryEncodeDate(StrToIntDef(to.substr(0, 4), 0), StrToIntDef(to.substr(4, 2), 0), StrToIntDef(to.substr(6, 2), 0), last))
        from = FormatDateTime("yyyymmdd", IncMonth(last, -12) + 1);
    // The work runs report program EQTR12 for this user, company and window handle.
    work = VarArrayOf({Brokers->UserID, Brokers->CompanyID, "EQTR12", static_cast<long long>(Handle())});
    request = VarArrayOf({equipment, from, to});
    return true;
}

void TfrmRVMI32::miMeterHistoryClick(TObject*) {
    Variant work, request;
    if (!Brokers || !BuildMeterHistoryRequest(work, request)) return;
    Brokers->RunWork(work, request);
}

void TfrmRVMI32::miMeterChangeClick(TObject*) {
    TdmRVMI32* dm = dynamic_cast<TdmRVMI32*>(DoubleModule());
    // A meter change is entered only while adding or editing.
    if (!dm || (GetFormMode() != fmAdd && GetFormMode() != fmEdit) || !dm->cdsBody1->Active()) return;
    TDataSet& body = *dm->cdsBody1;
    // An empty body that is not inserting a line has nothing to change.
    if (body.RecordCount() == 0 && body.State() == dsBrowse) return;
    if (TrimRight(body.FieldByName("TL004").AsString()).empty()) return;
    Variant equipment;
    dm->LookupCodeValues(body.FieldByName("TL004"), "EQTMJ", equipment, Variant(), "02");
    double range = 0;
    // Element 17 of the equipment answer is passed as the dialog's range. It is read only when the
    // answer has at least 18 elements, and a blank value gives 0.
    if (equipment.IsArray() && equipment.HighBound(1) - equipment.LowBound(1) >= 17) {
        const Variant v = equipment[equipment.LowBound(1) + 17];
        range = v.IsBlank() ? 0 : v.AsDouble();
    }
    auto* dialog = Construct<TfrmMeterChange>(this);
    try {
        dialog->Prepare(Trim(body.FieldByName("TL028").AsString()), body.FieldByName("TL029").AsFloat(),
                        body.FieldByName("TL030").AsFloat(), range);
        if (dialog->ShowModal() == mrOk) {
            if (body.State() == dsBrowse) body.Edit();
            // Each value goes through the line's rules, which set the end reading or refuse.
            try {
                // SetText runs the line's validators. An EAbort from their refusal is swallowed
                // here, after the module has shown its message, so a later value is not set.
                body.FieldByName("TL028").SetText(dialog->Code);
                // The old final and new start readings are sent only for code "2".
                if (dialog->Code == "2") {
                    body.FieldByName("TL029").SetText(FloatToStr(dialog->OldFinal));
                    body.FieldByName("TL030").SetText(FloatToStr(dialog->NewStart));
                }
            } catch (const EAbort&) {
            }
        }
    } catch (...) {
        // The dialog is freed on any exception before the exception is rethrown.
        Free(dialog);
        throw;
    }
    Free(dialog);
}

}  // namespace tv
