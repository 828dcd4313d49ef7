/*
 * Implements TdmSingle, the data module whose documents are single records of cdsMain, on top of
 * TdmBase. SetKeyFields and SetAutoNumber decide which key field the server numbers, and
 * GetKeyCondition uses that name while a new document is shown. A new record takes, in this order,
 * the base defaults, values kept from the last saved new document, the host's default values, user
 * defaults and server-computed user-defined fields. ApplyChanges remembers kept values only after
 * a successful save of a new document, then refreshes colours. Sorting, the MultiSelected column,
 * combo text lookup and exports act on cdsMain or on data sets passed in.
 */
#include "data/SingleCD.h"

#include <functional>
#include <utility>

#include "data/DataExport.h"
#include "data/libColormanage.h"
#include "data/libUDF.h"
#include "export/OleExcel.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSetField.h"
#include "platform/data/StringFields.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "res/SingleCD.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"

namespace tv {

namespace {

constexpr const char* kMultiSelected = "MultiSelected";
constexpr const char* kFailedSave = "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC";  // "保存失败"
constexpr const char* kSelected = "\xD1\xA1\xB6\xA8";                    // "选定"
// "自定义栏位(%s)赋值错误，可能是类型不匹配！！"
constexpr const char* kUDFError =
    "\xD7\xD4\xB6\xA8\xD2\xE5\xC0\xB8\xCE\xBB(%s)\xB8\xB3\xD6\xB5\xB4\xED\xCE\xF3\xA3\xAC\xBF\xC9\xC4\xDC\xCA\xC7"
    "\xC0\xE0\xD0\xCD\xB2\xBB\xC6\xA5\xC5\xE4\xA3\xA1\xA3\xA1";

// Splits list at separator, trims each item and drops blank ones: "a, ,b" gives {"a","b"}, so
// KeyFields with stray spaces or trailing commas still yields clean names.
std::vector<std::string> Items(const std::string& list, char separator = ',') {
    std::vector<std::string> out;
    for (const std::string& item : SplitString(list, separator))
        if (!Trim(item).empty()) out.push_back(Trim(item));
    return out;
}

bool IsTextField(const TField& f) {
    const TFieldType t = f.DataType();
    // Only these types are quoted in GetKeyCondition; every other type is written as its unquoted
    // text.
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}

// Fields a grid cannot order by.
bool IsUnsortable(const TField& f) {
    const TFieldType t = f.DataType();
    // Besides the listed types, any blob, calculated or aggregate field also counts, so
    // SortDataSetByField leaves the order unchanged for it.
    return t == ftDataSet || t == ftBlob || t == ftMemo || t == ftVariant || t == ftBytes || t == ftVarBytes ||
           f.IsBlob() || f.Calculated() || f.FieldKind() == fkAggregate;
}

// First row, first value of a server answer (an array of rows); false when there is none.
bool FirstValue(const Variant& answer, Variant& value) {
    if (!answer.IsArray() || answer.ElementCount() == 0) return false;
    // LowBound is used rather than 0, so arrays starting at any bound are read from their first
    // element.
    const Variant row = answer[answer.LowBound(1)];
    if (!row.IsArray() || row.ElementCount() == 0) return false;
    value = row[row.LowBound(1)];
    return true;
}

}  // namespace

const TClassInfo& TdmSingle::StaticClass() {
    using T = TdmSingle;
    // A function-local static, so the class info is built on the first call and shared afterwards;
    // cdsMainReconcileError is published under its own name.
    static const TClassInfo info = ClassBuilder<T>("TdmSingle", &TdmBase::StaticClass())
                                       .Creatable()
                                       .Resource(res::SingleCD)
                                       .Method("cdsMainReconcileError", &T::cdsMainReconcileError)
                                       .Build();
    return info;
}

TdmSingle::TdmSingle(TComponent* owner) : TdmBase(owner) {
    // Created with the module passed as its owner; the pointer is kept in OLEExcel1 as a plain
    // TComponent*.
    auto* excel = Construct<TOLEExcel>(this);
    excel->SetName("OLEExcel1");
    excel->AutoCloseExcel = true;
    excel->ExceptRaise = true;
    excel->Visible = false;
    excel->ThousandSign = ",";
    excel->UICodePage = "950";
    OLEExcel1 = excel;
}

TdmSingle::~TdmSingle() = default;

// --- numbering and keys ----------------------------------------------------------------------

void TdmSingle::SetAutoNumber(bool flag) {
    // Setting the same flag again returns early, so NumberFieldName is not cleared and recomputed.
    if (flag == IsAutoNumber) return;
    IsAutoNumber = flag;
    NumberFieldName.clear();
    const auto keys = Items(KeyFields);
    if (flag && !keys.empty()) {
        // The number field is always the last key field: KeyFields "TK001,TK002" numbers TK002.
        // With no keys yet, NumberFieldName stays empty until SetKeyFields fills it.
        NumberFieldName = keys.back();
        // The server fills the number, so the document may be posted without one.
        if (TField* f = cdsMain ? cdsMain->FindField(NumberFieldName) : nullptr) f->SetRequired(false);
    }
}

void TdmSingle::SetKeyFields(const std::string& text) {
    TdmBase::SetKeyFields(text);
    const auto keys = Items(KeyFields);
    // Counts only non-blank items of KeyFields.
    KeyFieldCount = static_cast<int>(keys.size());
    // Covers the other call order: auto numbering switched on before the keys were known gets its
    // number field here. An existing NumberFieldName is kept even when the new keys differ.
    if (IsAutoNumber && NumberFieldName.empty() && !keys.empty()) {
        NumberFieldName = keys.back();
        if (TField* f = cdsMain ? cdsMain->FindField(NumberFieldName) : nullptr) f->SetRequired(false);
    }
}

void TdmSingle::GetNumberFieldName(std::string& name) { name = NumberFieldName; }

void TdmSingle::SaveKeyValues() {
    const auto keys = Items(KeyFields);
    // KeyValues is indexed from 1: key i goes to slot i+1, and the loop stops at whichever list
    // ends first, so keys beyond KeyValues' size are dropped. A key field missing from cdsMain
    // stores an empty text.
    for (std::size_t i = 0; i < keys.size() && i + 1 < KeyValues.size(); ++i) {
        TField* f = cdsMain->FindField(keys[i]);
        KeyValues[i + 1] = Variant(f ? f->AsString() : std::string());
    }
}

bool TdmSingle::GetKeyCondition(std::string& text) {
    text.clear();
    // Only a browsing data set gives a condition; while editing or inserting, the text stays empty
    // and false is returned.
    if (!cdsMain || cdsMain->State() != dsBrowse) return false;
    for (const std::string& key : Items(KeyFields)) {
        TField* f = cdsMain->FindField(key);
        if (!f) continue;
        std::string value;
        // While a new document is shown and the server numbers it, the number comes from the
        // form's assigned number, not from the field, which may be posted empty.
        if (Form().FormMode() == fmAdd && IsAutoNumber && SameText(key, NumberFieldName))
            value = QuotedStr(Form().AssignedNumber());
        else
            value = IsTextField(*f) ? QuotedStr(f->AsString()) : f->AsString();
        // Example: MainTable EQTTK, a text key TK001 holding R501 and a numeric key TK003 holding
        // 5 give "EQTTK.TK001 = 'R501' and EQTTK.TK003 = 5"; an empty MainTable drops the prefix,
        // and keys missing from cdsMain are skipped.
        text += (text.empty() ? "" : " and ") + (MainTable.empty() ? std::string() : MainTable + ".") + f->FieldName() +
                " = " + value;
    }
    return !text.empty();
}

// --- new records -------------------------------------------------------------------------------

void TdmSingle::SetNewRecordDefaults() {
    TdmBase::SetNewRecordDefaults();
    IsAutoNumber = false;  // the document type switches it on again
    // Order matters: kept values, then host defaults, then user defaults, then user-defined
    // fields, so each later step overwrites earlier ones for the same field and the UDF queries
    // see the values filled before them.
    RestoreKeptValues();
    ApplyDefaultValues();
    Form().ApplyUserDefaults(*cdsMain, false);
    LoadUDFData(*cdsMain, Form().UDFDefinitions("Z01", "N"));
}

void TdmSingle::RememberKeptValues() {
    for (int i = 0; i < KeepOnAddList.Count(); ++i) {
        // An entry may be a bare field name or name=value; both give the field name.
        const std::string name = KeepOnAddList.Names(i).empty() ? KeepOnAddList.Strings(i) : KeepOnAddList.Names(i);
        TField* f = cdsMain->FindField(name);
        if (!f) continue;
        std::string kept;
        try {
            // A non-null value is stored with a trailing space, so even an empty string leaves a
            // non-empty kept text and differs from a null field, which stores nothing;
            // RestoreKeptValues trims the space away.
            if (!f->IsNull()) kept = f->AsString() + " ";
        } catch (const std::exception&) {
            kept.clear();
        }
        KeepOnAddList.SetStrings(i, name + "=" + kept);
    }
}

void TdmSingle::RestoreKeptValues() {
    for (int i = 0; i < KeepOnAddList.Count(); ++i) {
        // Names is empty for an entry without '=', so bare names never remembered are skipped.
        const std::string name = KeepOnAddList.Names(i);
        const std::string kept = KeepOnAddList.Values(name);
        // A value never remembered, or remembered from a null field, writes nothing.
        if (name.empty() || kept.empty()) continue;
        try {
            // Trim removes the space added by RememberKeptValues.
            SetFieldValue(cdsMain->FindField(name), Trim(kept));
        } catch (const std::exception&) {
            // A kept value the field refuses now is dropped for this document.
        }
    }
}

void TdmSingle::ClearKeptValues() {
    for (int i = 0; i < KeepOnAddList.Count(); ++i) {
        const std::string name = KeepOnAddList.Names(i).empty() ? KeepOnAddList.Strings(i) : KeepOnAddList.Names(i);
        // Keeps every name but drops its remembered value; bare names become name= entries.
        KeepOnAddList.SetStrings(i, name + "= ");
    }
}

void TdmSingle::ApplyDefaultValues() {
    // DefaultValues must be a two-dimensional array with at least two rows: the first holds field
    // names, the next their values, one column per field. Example: names {TK003, CUR} over values
    // {5, NTD} set TK003 to 5 and CUR to NTD; further rows are ignored.
    if (!DefaultValues.IsArray() || DefaultValues.DimCount() != 2) return;
    const int row = DefaultValues.LowBound(1);
    if (DefaultValues.HighBound(1) < row + 1) return;
    for (int c = DefaultValues.LowBound(2); c <= DefaultValues.HighBound(2); ++c) {
        TField* f = cdsMain->FindField(VarToStr(DefaultValues.GetElement({row, c})));
        // The host may name fields the form keeps read-only.
        if (f) SetFieldValue(f, VarToStr(DefaultValues.GetElement({row + 1, c})));
    }
}

void TdmSingle::LoadUDFData(TDataSet& dataSet, const TUDFFields* definitions) {
    // Nothing happens without definitions or without a broker.
    if (!definitions || !Brokers) return;
    bool reported = false;
    // Only the first failure shows a message, so many failing definitions raise one box per call.
    auto report = [&](const TField* target, const std::string& name) {
        if (reported) return;
        reported = true;
        const std::string text = Form().GetLangText("TfrmSingle", "sUDFError", true, kUDFError);
        std::string shown;
        try {
            // A language text that Format rejects is shown as it stands.
            shown = Format(text, {target ? target->DisplayLabel() : name});
        } catch (const std::exception&) {
            shown = text;
        }
        Brokers->ShowCodedMessage("E", "000032", {shown});
    };
    for (int i = 0; i < definitions->Count(); ++i) {
        const TUDFField& d = definitions->Item(i);
        std::vector<Variant> keys;
        // The query's parameters are the current texts of the definition's related fields, in
        // order; an entry without a field passes an empty text.
        for (int k = 0; k < d.RelatedFields.Count(); ++k) {
            const TField* f = d.RelatedFields.Item(k).Field;
            keys.emplace_back(f ? f->AsString() : std::string());
        }
        TField* target = dataSet.FindField(d.FieldName);
        Variant answer, value;
        try {
            // The server procedure receives the query text, an empty text, the database name, "N"
            // and the key array.
            Brokers->CallServerProc("QueryUDFData",
                                    VarArrayOf({d.QueryText, std::string(), Brokers->DatabaseName, "N",
                                                Variant::ArrayOf(keys)}),
                                    answer);
        } catch (const std::exception& e) {
            // A definition the server cannot run must not stop new records from being added.
            WriteAlertLog(Brokers->ProgramID, std::string("QueryUDFData ") + d.FieldName + ": " + e.what(), "D");
            report(target, d.FieldName);
            continue;
        }
        // A target absent from dataSet, or an answer without a first row and value, writes and
        // reports nothing.
        if (!target || !FirstValue(answer, value)) continue;
        try {
            SetFieldValue(target, VarToStr(value));
        } catch (const std::exception&) {
            report(target, d.FieldName);
        }
    }
}

// --- saving ----------------------------------------------------------------------------------

bool TdmSingle::ApplyChanges(TClientDataSet& dataSet) {
    // Saving comes first; kept values are taken only after a successful save of a new document, so
    // a failed save keeps the earlier ones. Colours are refreshed whether or not the save
    // succeeded.
    const bool ok = ApplyDataSet(Brokers, dataSet);
    IFormLink& form = Form();
    if (form.FormMode() == fmAdd && ok) RememberKeptValues();
    if (form.ColorManaged() && cdsMainColor && cdsMainColor->Active()) {
        // A new document's colours are fetched by its key; an edited one reruns the form's last
        // condition and order.
        if (form.FormMode() == fmAdd)
            form.RefreshColorDataByKey();
        else
            form.RefreshColorData(form.LastCondition(), form.LastOrder());
        RefreshRowColor();
    }
    return ok;
}

void TdmSingle::LogReconcileError(const std::string& tag, const EReconcileError& error) const {
    try {
        // Without a broker the log source is "Single".
        const std::string source = Brokers ? Brokers->ProgramID : std::string("Single");
        WriteAlertLog(source, tag + "Context :" + error.Context(), "D");
        WriteAlertLog(source, tag + "PreviousError :" + IntToStr(error.PreviousError()), "D");
    } catch (const std::exception&) {
        // The report is shown already; a log that cannot be written loses only the copy.
    }
}

void TdmSingle::cdsMainReconcileError(TDataSet&, EReconcileError& error, TUpdateKind, TReconcileAction&) {
    IFormLink& form = Form();
    // The error text passes through the form's ToDisplay before it is shown, and the box comes
    // before the log.
    form.ShowErrorBox(VarToStr(form.ToDisplay(Variant(std::string(error.what())))));
    std::string failed = kFailedSave;
    try {
        // The built-in text stays as the tag when the language lookup throws.
        failed = form.GetLangText("TdmSingle", "sFailedSave", false, kFailedSave);
    } catch (const std::exception&) {
    }
    LogReconcileError("Single" + failed, error);
}

TClientDataSet* TdmSingle::NestedDataSetOf(const TClientDataSet& master, std::string_view except) const {
    // Scans the module's own components in order; the first match wins.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* cds = dynamic_cast<TClientDataSetComponent*>(Components(i));
        if (!cds || SameText(cds->Name(), except)) continue;
        const TDataSetField* field = cds->DataSetField();
        // A data set counts as nested when its DataSetField belongs to master.
        if (field && field->DataSet() == &master) return cds;
    }
    return nullptr;
}

void TdmSingle::ShowRightsRefusal(const std::string& allCode, const std::string& keysCode, const std::string& denied) {
    if (!Brokers) return;
    // denied is either "ALL", shown with allCode and an empty parameter, or keys joined by ";",
    // shown one per line after a blank line: "A;B" becomes "\r\n\r\nA\r\nB" under keysCode.
    if (denied == "ALL")
        Brokers->ShowCodedMessage("E", allCode, {std::string()});
    else
        Brokers->ShowCodedMessage("E", keysCode, {"\r\n\r\n" + StringReplaceAll(denied, ";", "\r\n")});
}

bool TdmSingle::CheckRightsBeforeSave() {
    if (!TdmBase::CheckRightsBeforeSave()) return false;
    // The base-data check runs only when the server value H11_KEY is set and cdsMain exists;
    // otherwise the base result decides.
    if (ServerValue("H11_KEY").empty() || !cdsMain) return true;
    // cdsBody1 is passed over, so another data set nested in cdsMain is checked; with none, saving
    // is allowed.
    TClientDataSet* nested = NestedDataSetOf(*cdsMain, "cdsBody1");
    if (!nested) return true;
    std::string denied;
    const bool ok = CheckBaseDataRights(nested, "H11", denied);
    if (!ok) ShowRightsRefusal("200570", "200571", denied);
    return ok;
}

// --- order and selection ---------------------------------------------------------------------

bool TdmSingle::HasUsableIndex(const TClientDataSet& ds) {
    // Index field names count as ascending; a named index counts only when found and not
    // descending.
    if (!ds.IndexFieldNames().empty()) return true;
    const TIndexDef* index = ds.IndexName().empty() ? nullptr : ds.IndexDefs.Find(ds.IndexName());
    return index && !(index->Options & ixDescending);
}

void TdmSingle::SortDataSetByField(TClientDataSet& ds, TDataSource* source, const std::string& fieldName,
                                   TField*& sortField, const std::string& defaultIndexFieldNames, bool allowed,
                                   const char* logTag) {
    if (!allowed || !ds.Active()) return;
    TField* field = fieldName.empty() ? nullptr : ds.FindField(fieldName);
    if (field && IsUnsortable(*field)) return;
    // Comparing the record count before and after decides whether the grid needs a nudge.
    const int countBefore = ds.RecordCount();
    if (fieldName.empty()) {
        // An empty name with no sort in force does nothing; otherwise the named index is cleared
        // and the default field names come back.
        if (!sortField) return;
        sortField = nullptr;
        ds.SetIndexName("");
        ds.SetIndexFieldNames(defaultIndexFieldNames);
    } else if (field && Form().FormMode() == fmBrowse) {
        // Three clicks on one column: the first sets ascending field names and remembers the
        // field; the second finds a usable ascending order and switches to a descending index; the
        // third finds that index descending and sets ascending field names again.
        if (field != sortField) {
            ds.SetIndexFieldNames(field->FieldName());
            sortField = field;
        } else if (HasUsableIndex(ds)) {
            const std::string name = field->FieldName();
            // The descending index is named after the field and added once; later toggles reuse
            // it.
            if (ds.IndexDefs.IndexOf(name) < 0) ds.AddIndex(name, name, ixDescending, name);
            ds.SetIndexName(name);
        } else {
            ds.SetIndexFieldNames(field->FieldName());
        }
    } else {
        return;
    }
    if (ds.RecordCount() == countBefore) return;
    // The grid counts its rows again only when the cursor moves.
    std::function<void(TDataSource&, TField*)> held;
    // OnDataChange is detached during the one-step move and put back afterwards, also when the
    // move throws.
    if (source) held = std::exchange(source->OnDataChange, nullptr);
    try {
        ds.MoveBy(1);
        ds.MoveBy(-1);
    } catch (const std::exception& e) {
        WriteAlertLog(Brokers ? Brokers->ProgramID : std::string("Single"), std::string(logTag) + e.what(), "D");
    }
    if (source) source->OnDataChange = std::move(held);
}

void TdmSingle::SortByField(const std::string& fieldName) {
    if (!cdsMain) return;
    // The head grid uses cdsMain, dsMain, SortField and DefaultIndexFieldNames; nothing happens
    // when the form disallows title sorting.
    SortDataSetByField(*cdsMain, dsMain, fieldName, SortField, DefaultIndexFieldNames, Form().HeadTitleSortAllowed(),
                       "Single-763:");
}

void TdmSingle::ShowMultiSelectColumn(bool flag) {
    ShowMultiSelect = flag;
    // ShowMultiSelect is stored even before the column exists; cdsMainBeforeOpen applies it when
    // the field appears.
    if (MultiSelectedField) MultiSelectedField->SetVisible(flag);
}

void TdmSingle::cdsMainBeforeOpen(TDataSet& dataSet) {
    TdmBase::cdsMainBeforeOpen(dataSet);
    if (!cdsMain) return;
    // A MultiSelected field already in the field list is reused; a new one is made only when there
    // is none.
    MultiSelectedField = cdsMain->FindField(kMultiSelected);
    // Without fields of its own the data set makes its fields from the server's at open, and
    // one field added now would be the only one.
    if (!MultiSelectedField && cdsMain->FieldCount() > 0) {
        // A one-character internal calculated string, placed first and read-only, whose text is Y
        // or N from the form's head selection; release hands the object to the data set set just
        // after.
        auto field = std::make_unique<TStringField>();
        field->SetSize(1);
        field->SetFieldName(kMultiSelected);
        field->SetFieldKind(fkInternalCalc);
        const std::string cp = Form().UICodePage();
        // Two code pages get the built-in label; any other gets the English "Selected".
        field->SetDisplayLabel(cp == "950" || cp == "936" ? kSelected : "Selected");
        TField* f = field.release();
        f->SetDataSet(cdsMain);
        f->SetIndex(0);
        f->SetReadOnly(true);
        f->OnGetText = [this](TField&, std::string& text, bool) { text = Form().IsHeadRecordSelected() ? "Y" : "N"; };
        // The entry "MultiSelected;CheckBox;Y;N" describes the column as a check box with values Y
        // and N.
        cdsMain->ControlType.push_back(std::string(kMultiSelected) + ";CheckBox;Y;N");
        MultiSelectedField = f;
    }
    if (MultiSelectedField) MultiSelectedField->SetVisible(ShowMultiSelect);
    // Every open starts with an empty head selection.
    Form().ClearHeadSelection();
}

// --- colours ---------------------------------------------------------------------------------

void TdmSingle::RefreshRowColor() {
    IFormLink& form = Form();
    if (!form.ColorManaged() || !cdsMainColor) return;
    try {
        // While the colour data set has fewer rows than cdsMain, one more packet is fetched per
        // call, so colours catch up with records fetched later.
        if (cdsMainColor->Active() && cdsMain && cdsMainColor->RecordCount() < cdsMain->RecordCount())
            cdsMainColor->GetNextPacket();
        TColorComponents* rules = form.HeadColorRules();
        // Saved colours come back first, so a record without a colour row shows plain instead of
        // the previous record's colours.
        if (rules) rules->RestoreControlColors();
        // KeyFields "TK001,TK002" becomes "TK001;TK002" for Locate, matched against the form's
        // current key values.
        if (cdsMainColor->Active() && rules &&
            cdsMainColor->Locate(StringReplaceAll(KeyFields, ",", ";"), form.CurrentKeyValues()))
            rules->ApplyControlColors(*cdsMainColor);
    } catch (const std::exception&) {
        // Colours are a display aid: a record that cannot be coloured shows plain.
    }
}

void TdmSingle::cdsMainAfterScroll(TDataSet& dataSet) {
    // Colours are skipped while the form holds a pass condition; the base handler runs in every
    // case afterwards.
    if (!Form().HoldsPassCondition()) RefreshRowColor();
    TdmBase::cdsMainAfterScroll(dataSet);
}

// --- numbers and combos --------------------------------------------------------------------------

void TdmSingle::ApplyLocalCurrencyDecimals() {
    for (TCurrencyDigitType t : {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount}) {
        // Each currency-digit type is looked up as "SYS003||" plus its type name; a type without
        // an entry in CurrencyFields is skipped.
        const std::string name = std::string("SYS003||") + CurrencyDigitTypeName(t);
        const int i = CurrencyFields.IndexOfName(name);
        if (i < 0) continue;
        // The fields listed under that name get the decimals of the SYS003 currency for that type.
        ApplyNumberFormat(CurrencyFields.Values(name), GetCurrencyDecimals(SysValue("SYS003"), t), true);
    }
}

int TdmSingle::FindDecimalsByList(const std::string& name, int defaultDecimals) {
    // Groups 0 to 10 are checked in order and the first spec containing name as a substring wins,
    // so a name inside a longer listed name also matches.
    for (int n = 0; n <= 10; ++n) {
        const std::string& spec = DecimalGroupSpec(n);
        if (!spec.empty() && spec.find(name) != std::string::npos) return GroupDecimals(n);
    }
    return defaultDecimals;
}

void TdmSingle::GetComboDisplayText(TDataSet* dataSet, std::string& text, const std::string& value,
                                    const std::string& fieldName) {
    // The text starts as the value, so anything not found shows the raw code.
    text = value;
    auto* cds = dynamic_cast<TClientDataSet*>(dataSet);
    // Every item contains the empty text: an empty code has no combo text.
    if (!cds || value.empty()) return;
    for (const std::string& entry : cds->ControlType) {
        const auto parts = SplitString(entry, ';');
        // Only entries "field;CustomEdit;items key" for fieldName are used; the first one decides
        // and the search stops there.
        if (parts.size() < 3 || !SameText(parts[0], fieldName) || !SameText(parts[1], "CustomEdit")) continue;
        std::vector<std::string> items;
        if (!Form().GridComboItems(parts[2], items)) return;
        for (const std::string& item : items)
            if (item.find(value) != std::string::npos) {
                // An item matches when it contains the value anywhere; its text is the part before
                // the first tab: value A1 with item "Apple\tA1" gives "Apple".
                text = item.substr(0, item.find('\t'));
                return;
            }
        return;
    }
}

void TdmSingle::FetchAll(TClientDataSet& dataSet) {
    // Packets are fetched until none come back, then the cursor returns to the first record.
    while (dataSet.GetNextPacket() > 0) {
    }
    dataSet.First();
}

// --- spreadsheet export ------------------------------------------------------------------------

bool TdmSingle::ExportGridToExcel(TDataSet* dataSet, TDataSet* controlDataSet) {
    // Each export runs through a TDataExport bound to this module.
    return TDataExport(*this).Grid(dataSet, controlDataSet);
}

bool TdmSingle::ExportQueryToExcel(TDataSet* dataSet, TDataSet* controlDataSet, bool numbersAsNumbers) {
    return TDataExport(*this).Query(dataSet, controlDataSet, TDataExport::kTyped, numbersAsNumbers);
}

bool TdmSingle::ExportQueryToExcelAsText(TDataSet* dataSet, TDataSet* controlDataSet) {
    // Same as the typed query export, but in text mode and with numbersAsNumbers off.
    return TDataExport(*this).Query(dataSet, controlDataSet, TDataExport::kAsText, false);
}

}  // namespace tv
