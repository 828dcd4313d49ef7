/*
 * TdmDouble extends TdmSingle's header module with a body data set, cdsBody1, whose lines are tied
 * to the header by two parallel key lists: header key i corresponds to body key i. Opening reads
 * the body key list from a server value, then opens the body and, when present, a nested colour
 * set. A new line is filled with keys, a next line number, linked and carried-over fields and user
 * defaults. BodyCursor is a clone of the body, used for line numbers, duplicate checks and
 * carry-over without moving the body's own record. BeforeSaveNew writes the header's keys into
 * every line before a new document is saved, rights checks cover body and nested data, and exports
 * go through TDataExport with the header key list.
 */
#include "data/DoubleCD.h"

#include <functional>
#include <utility>

#include "data/DataExport.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSetField.h"
#include "platform/text/Strings.h"
#include "res/DoubleCD.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Built-in captions, used as the fallback when GetLangText finds no translated text.
constexpr const char* kSaveError = "\xB1\xA3\xB4\xE6\xB4\xED\xCE\xF3";       // "保存错误"
constexpr const char* kFailedSave = "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC";      // "保存失败"
constexpr const char* kHeadRecCount = "\xB5\xA5\xCD\xB7\xB1\xCA\xCA\xFD";    // "单头笔数"
constexpr const char* kBodyRecCount = "\xB5\xA5\xC9\xED\xB1\xCA\xCA\xFD";    // "单身笔数"

// Comma list items, trimmed and cut at their first blank; empty items are kept so that the two
// key lists stay in step.
std::vector<std::string> KeyItems(const std::string& list) {
    std::vector<std::string> out;
    // A blank or whitespace-only list yields no keys. An item such as " B C" becomes "B". Trailing
    // empty items are dropped and inner ones are kept, so index i still pairs header and body
    // keys.
    if (Trim(list).empty()) return out;
    for (const std::string& item : SplitString(list, ',')) {
        std::string name = Trim(item);
        out.push_back(name.substr(0, name.find(' ')));
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Both edit and insert count as editing, so lines can be added to a new document or to a modified
// one.
bool IsEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// For example, (3, 10) gives "3/10". A zero or negative position or total, as with a closed or
// empty set, gives "0/0".
std::string Counter(int current, int total) {
    return current <= 0 || total <= 0 ? std::string("0/0") : IntToStr(current) + "/" + IntToStr(total);
}

}  // namespace

// Each field and handler is registered under the string given here, so renaming a member also
// needs its string changed.
const TClassInfo& TdmDouble::StaticClass() {
    using T = TdmDouble;
    static const TClassInfo info = ClassBuilder<T>("TdmDouble", &TdmSingle::StaticClass())
                                       .Creatable()
                                       .Resource(res::DoubleCD)
                                       .Field("cdsBody1", &T::cdsBody1)
                                       .Field("dsBody1", &T::dsBody1)
                                       .Field("cdsBodyColor", &T::cdsBodyColor)
                                       .Field("dsBodyColor", &T::dsBodyColor)
                                       .Method("cdsBody1AfterOpen", &T::cdsBody1AfterOpen)
                                       .Method("cdsBody1AfterEdit", &T::cdsBody1AfterEdit)
                                       .Method("cdsBody1BeforePost", &T::cdsBody1BeforePost)
                                       .Method("cdsBody1AfterPost", &T::cdsBody1AfterPost)
                                       .Method("cdsBody1AfterDelete", &T::cdsBody1AfterDelete)
                                       .Method("cdsBody1AfterScroll", &T::cdsBody1AfterScroll)
                                       .Method("cdsBody1NewRecord", &T::cdsBody1NewRecord)
                                       .Method("cdsBody1ReconcileError", &T::cdsBody1ReconcileError)
                                       .Method("dsBody1DataChange", &T::dsBody1DataChange)
                                       .Method("cdsMainAfterPost", &T::cdsMainAfterPost)
                                       .Build();
    return info;
}

// The module owns BodyCursor through the unique_ptr. The line number field is chosen later, when
// SetBodyKeyFields receives a key list, because it is only set while it is empty.
TdmDouble::TdmDouble(TComponent* owner) : TdmSingle(owner), BodyCursor(std::make_unique<TClientDataSet>("BodyCursor")) {
    SetAutoLineNumber(true);
}

TdmDouble::~TdmDouble() = default;

void TdmDouble::AfterConstruction() {
    // IndexName takes precedence over IndexFieldNames. If neither is set, BodyIndexSetting is left
    // as it is, and SetBodyIndex falls back to the first body key after the header keys.
    TdmSingle::AfterConstruction();
    // The body's design-time order, for SetBodyIndex to return to.
    if (cdsBody1 && !cdsBody1->IndexName().empty())
        BodyIndexSetting = "IndexName=" + cdsBody1->IndexName();
    else if (cdsBody1 && !cdsBody1->IndexFieldNames().empty())
        BodyIndexSetting = "IndexFieldNames=" + cdsBody1->IndexFieldNames();
}

// Both lists pass through KeyItems, so their positions stay aligned for the pairwise loops below.
std::vector<std::string> TdmDouble::HeaderKeys() const { return KeyItems(KeyFields); }
std::vector<std::string> TdmDouble::BodyKeys() const { return KeyItems(BodyKeyFields); }

// --- opening ---------------------------------------------------------------------------------

bool TdmDouble::OpenMainData() {
    if (!TdmSingle::OpenMainData()) return false;
    // The body keys must be known before the body opens: SetBodyKeyFields may choose the last body
    // key as the line number field.
    SetBodyKeyFields(ServerValue("D11_KEY"));
    cdsBody1->Open();
    try {
        // The body colour set is rebound to the nested field of the header colour set. Nothing is
        // done if that field is missing or is not a data set field.
        if (cdsMainColor && cdsBodyColor && cdsMainColor->Active())
            if (auto* nested = dynamic_cast<TDataSetField*>(cdsMainColor->FindField("qryBodyColor"))) {
                cdsBodyColor->Close();
                cdsBodyColor->SetDataSetField(nested);
                cdsBodyColor->Open();
            }
    } catch (const std::exception&) {
        // Without the body's colour data the body rows are drawn plain.
    }
    SetAuditFieldLabels(*cdsBody1);
    // Success means the body set ended up open.
    return cdsBody1->Active();
}

void TdmDouble::ShowAuditColumns(bool show) {
    ShowAuditFields(*cdsMain, show);
    ShowAuditFields(*cdsBody1, show);
}

// --- keys and line numbers -------------------------------------------------------------------

void TdmDouble::SetBodyKeyFields(const std::string& text) {
    // An unchanged text returns early. A changed list only fills LineNumberField when it is empty,
    // so an earlier choice survives.
    if (text == BodyKeyFields) return;
    BodyKeyFields = text;
    const auto keys = BodyKeys();
    if (AutoLineNumber && LineNumberField.empty() && !keys.empty()) LineNumberField = keys.back();
}

void TdmDouble::SetAutoLineNumber(bool flag) {
    if (flag == AutoLineNumber) return;
    // Toggling always clears the field and, when turning on, picks the last body key again.
    // Turning off leaves it empty, which skips numbering in SetBodyDefaults.
    AutoLineNumber = flag;
    LineNumberField.clear();
    const auto keys = BodyKeys();
    if (flag && !keys.empty()) LineNumberField = keys.back();
}

void TdmDouble::GetNumberFieldName(std::string& name) {
    // The result is NumberFieldName plus a comma, followed by the body key paired with each header
    // key equal to it, ignoring case. With header keys A,B, body keys X,Y,Z and NumberFieldName
    // "B", the result is "B,Y".
    name = NumberFieldName + ",";
    const auto head = HeaderKeys();
    const auto body = BodyKeys();
    for (std::size_t i = 0; i < head.size() && i < body.size(); ++i)
        if (SameText(head[i], NumberFieldName)) name += body[i];
}

void TdmDouble::NextLineNumber(TDataSet& ds, const std::string& fieldName, std::string& text) {
    text.clear();
    TField* field = ds.Active() ? ds.FindField(fieldName) : nullptr;
    // An inactive set or a missing field leaves the text empty, and the caller then sets no
    // number.
    if (!field) return;
    std::int64_t highest = 0;
    // This scans every record, so it moves ds's cursor. The caller passes BodyCursor so that the
    // body's own position stays put. Texts that are not integers are ignored.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::int64_t n = 0;
        if (TryStrToInt64(Trim(field->AsString()), n) && n > highest) highest = n;
    }
    // The width is at least 1. For example, a DataSize of 5 gives width 4, and a highest value of
    // 12 gives "0013". Longer numbers are not cut.
    const int width = std::max(1, field->DataSize() - 1);
    text = IntToStr(highest + 1);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
}

bool TdmDouble::RefreshBodyCursor() {
    try {
        // On failure the clone is left as it was, and false is returned.
        BodyCursor->CloneCursor(*cdsBody1, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmDouble::IsDuplicateInBody(TField& field, const std::string& fieldList) {
    TDataSet* ds = field.DataSet();
    if (!ds || !BodyCursor->Active()) return false;
    // Field names are joined with '+'. An empty list checks the field alone.
    const auto names = SplitString(fieldList.empty() ? field.FieldName() : fieldList, '+');
    auto keyOf = [&](const TDataSet& d) {
        std::string key;
        for (const std::string& n : names) {
            const TField* f = d.FindField(Trim(n));
            // A tab follows each value, so "AB"+"C" and "A"+"BC" give different keys. A missing
            // field adds an empty value.
            key += (f ? f->AsString() : std::string()) + "\t";
        }
        return key;
    };
    const std::string key = keyOf(*ds);
    const TBookmark current = ds->GetBookmark();
    for (BodyCursor->First(); !BodyCursor->Eof(); BodyCursor->Next())
        if (keyOf(*BodyCursor) == key && !(BodyCursor->GetBookmark() == current)) return true;
    return false;
}

void TdmDouble::CopyHeaderKeys() {
    const auto head = HeaderKeys();
    const auto body = BodyKeys();
    // Pairs stop at the shorter key list. A pair whose header or body field is missing is skipped.
    for (std::size_t i = 0; i < head.size() && i < body.size(); ++i) {
        TField* from = cdsMain->FindField(head[i]);
        TField* to = cdsBody1->FindField(body[i]);
        if (!from || !to) continue;
        if (cdsBody1->State() == dsBrowse) cdsBody1->Edit();
        SetFieldValue(to, from->AsString(), false);
    }
}

void TdmDouble::SetPlaceholderKeys() {
    const auto body = BodyKeys();
    // The last body key, the line number, is excluded. Only string-type keys get the placeholder;
    // others stay untouched.
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        TField* f = cdsBody1->FindField(body[i]);
        if (f && (f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftWideString))
            SetFieldValue(f, kPlaceholderKey, false);
    }
}

void TdmDouble::CopyLinkedFields() {
    // Entries have the form "HeaderField->BodyField". Entries without an arrow, unknown fields and
    // values that are already equal are skipped, so no needless edit is started.
    for (const std::string& pair : SplitString(HeaderBodyLinks, ',')) {
        const std::size_t arrow = pair.find("->");
        if (arrow == std::string::npos) continue;
        TField* from = cdsMain->FindField(Trim(pair.substr(0, arrow)));
        TField* to = cdsBody1->FindField(Trim(pair.substr(arrow + 2)));
        if (!from || !to || from->AsString() == to->AsString()) continue;
        if (cdsBody1->State() == dsBrowse) cdsBody1->Edit();
        SetFieldValue(to, from->AsString());
    }
}

void TdmDouble::CarryOverFields() {
    // Values come from the clone's last row in its current order, and only fields that are still
    // null are filled.
    if (!BodyCursor->Active() || BodyCursor->IsEmpty()) return;
    BodyCursor->Last();
    for (const std::string& name : SplitString(Form().CarryOverFields(), ',')) {
        TField* to = cdsBody1->FindField(Trim(name));
        const TField* from = BodyCursor->FindField(Trim(name));
        if (to && from && to->IsNull()) SetFieldValue(to, from->AsString());
    }
}

// --- new lines and line events ---------------------------------------------------------------

void TdmDouble::SetBodyDefaults() {
    // While the header is being inserted, lines get placeholders. BeforeSaveNew replaces them with
    // the header's keys when the new document is saved.
    if (cdsMain->State() == dsInsert)
        SetPlaceholderKeys();
    else
        CopyHeaderKeys();
    if (!LineNumberField.empty()) {
        std::string number;
        // The number comes from BodyCursor, so the body stays on its new record.
        NextLineNumber(*BodyCursor, LineNumberField, number);
        if (!number.empty()) SetFieldValue(cdsBody1->FindField(LineNumberField), number, false);
    }
    CopyLinkedFields();
    CarryOverFields();
    Form().ApplyUserDefaults(*cdsBody1, true);
    LoadUDFData(*cdsBody1, Form().UDFDefinitions("Z01D", "ALL"));
}

void TdmDouble::cdsBody1NewRecord(TDataSet&) {
    // Lines belong to a document being added or modified.
    if (!IsEditing(*cdsMain)) Abort();
    FillAuditFields(*cdsBody1);
    SetBodyDefaults();
    FillNullFields(*cdsBody1);
    Form().FocusFirstBodyColumn();
}

void TdmDouble::cdsBody1AfterOpen(TDataSet&) { RefreshBodyCursor(); }

void TdmDouble::cdsBody1AfterEdit(TDataSet&) { FillAuditFields(*cdsBody1); }

void TdmDouble::cdsBody1BeforePost(TDataSet&) {
    // The form's check runs first, then PrepareBodyEdit, then the rejection test. Any Abort stops
    // the post.
    if (!Form().CheckBodyRecord()) Abort();
    PrepareBodyEdit();
    if (IsBodyLineRejected()) Abort();
}

void TdmDouble::EnsureHeaderEditing() {
    if (cdsMain->State() == dsBrowse) cdsMain->Edit();
}

void TdmDouble::cdsBody1AfterPost(TDataSet&) {
    // With EditHeaderOnBodyChange set, a posted or deleted line puts a browsing header into edit
    // state.
    if (EditHeaderOnBodyChange) EnsureHeaderEditing();
}

void TdmDouble::cdsBody1AfterDelete(TDataSet&) {
    if (EditHeaderOnBodyChange) EnsureHeaderEditing();
}

void TdmDouble::dsBody1DataChange(TDataSource&, TField*) { Form().ShowBodySummary(); }

void TdmDouble::cdsMainAfterPost(TDataSet&) { Form().HeaderPosted(); }

// This keeps one extra slot: n = 3 gives 4 zeros, and a negative n gives 1.
void TdmDouble::InitBodySums(int n) { BodySums.assign(static_cast<std::size_t>(std::max(0, n) + 1), 0.0); }

// --- saving ----------------------------------------------------------------------------------

void TdmDouble::BeforeSaveNew() {
    if (!cdsBody1->Active() || cdsBody1->IsEmpty()) return;
    const std::string indexName = cdsBody1->IndexName();
    const std::string indexFields = cdsBody1->IndexFieldNames();
    std::function<void(TDataSource&, TField*)> held;
    // The data-change handler is detached for the loop, so ShowBodySummary does not run on every
    // line. It is restored on both the normal path and the exception path.
    if (dsBody1) held = std::exchange(dsBody1->OnDataChange, nullptr);
    cdsBody1->DisableControls();
    int failed = 0;
    std::string firstError;
    try {
        // The lines are ordered by FLAG when that field exists, and otherwise by no fields.
        cdsBody1->SetIndexFieldNames(cdsBody1->FindField("FLAG") ? "FLAG" : "");
        // A posted line may move within its order, so the lines are taken by bookmark, once each.
        std::vector<TBookmark> lines;
        for (cdsBody1->First(); !cdsBody1->Eof(); cdsBody1->Next()) lines.push_back(cdsBody1->GetBookmark());
        for (const TBookmark& line : lines) {
            // A failing line is cancelled and counted, only the first message is kept, and the
            // loop goes on with the next line.
            try {
                cdsBody1->GotoBookmark(line);
                cdsBody1->Edit();
                CopyHeaderKeys();
                cdsBody1->Post();
            } catch (const std::exception& e) {
                cdsBody1->Cancel();
                if (failed++ == 0) firstError = e.what();
            }
        }
    } catch (...) {
        // The same restore as the normal path, followed by a rethrow, so the order, the controls
        // and the handler come back whatever happens.
        if (!indexName.empty()) cdsBody1->SetIndexName(indexName); else cdsBody1->SetIndexFieldNames(indexFields);
        cdsBody1->EnableControls();
        if (dsBody1) dsBody1->OnDataChange = std::move(held);
        throw;
    }
    if (!indexName.empty()) cdsBody1->SetIndexName(indexName); else cdsBody1->SetIndexFieldNames(indexFields);
    cdsBody1->EnableControls();
    if (dsBody1) dsBody1->OnDataChange = std::move(held);
    // A line left with the placeholder keys would be saved under no document: stop the save.
    if (failed > 0)
        throw Exception(IntToStr(failed) + " body line(s) could not take the document's keys: " + firstError);
}

void TdmDouble::cdsBody1ReconcileError(TDataSet&, EReconcileError& error, TUpdateKind, TReconcileAction&) {
    IFormLink& form = Form();
    std::string caption = kSaveError;
    try {
        // If the lookup throws, the built-in caption stays. The message box comes first, then the
        // log entry.
        caption = form.GetLangText("TdmDouble", "sSaveError", true, kSaveError);
    } catch (const std::exception&) {
    }
    form.ShowMessageBox(error.what(), caption, fmiError);
    LogReconcileError(kFailedSave, error);
}

bool TdmDouble::CheckRightsBeforeSave() {
    if (!TdmSingle::CheckRightsBeforeSave()) return false;
    std::string denied;
    // Body data is checked under D11. A refusal shows its message pair and stops the save.
    if (!CheckBaseDataRights(cdsBody1, "D11", denied)) {
        ShowRightsRefusal("200572", "200573", denied);
        return false;
    }
    // The nested check only runs when the server gives an F11 key and the body has a nested set
    // and lines.
    if (ServerValue("F11_KEY").empty()) return true;
    TClientDataSet* sub = NestedDataSetOf(*cdsBody1, "");
    if (!sub || !cdsBody1->Active() || cdsBody1->IsEmpty()) return true;
    const TBookmark here = cdsBody1->GetBookmark();
    cdsBody1->DisableControls();
    bool ok = true;
    try {
        // The nested set is checked under F11 for each body line. The loop stops at the first
        // refusal, and the bookmark is restored afterwards, also on an exception.
        for (cdsBody1->First(); ok && !cdsBody1->Eof(); cdsBody1->Next()) {
            if (CheckBaseDataRights(sub, "F11", denied)) continue;
            ShowRightsRefusal("200574", "200575", denied);
            ok = false;
        }
    } catch (...) {
        if (cdsBody1->BookmarkValid(here)) cdsBody1->GotoBookmark(here);
        cdsBody1->EnableControls();
        throw;
    }
    if (cdsBody1->BookmarkValid(here)) cdsBody1->GotoBookmark(here);
    cdsBody1->EnableControls();
    return ok;
}

// --- order -----------------------------------------------------------------------------------

bool TdmDouble::SetBodyIndex() {
    // The substr offsets are the lengths of the prefixes, 10 and 16. If no design-time order was
    // recorded, the body is ordered by the first body key after the header keys: header keys A,B
    // with body keys A2,B2,LINE give "LINE". Without such a key, the order is empty.
    if (BodyIndexSetting.rfind("IndexName=", 0) == 0) {
        cdsBody1->SetIndexName(BodyIndexSetting.substr(10));
    } else if (BodyIndexSetting.rfind("IndexFieldNames=", 0) == 0) {
        cdsBody1->SetIndexFieldNames(BodyIndexSetting.substr(16));
    } else {
        cdsBody1->SetIndexName("");
        const auto head = HeaderKeys();
        const auto body = BodyKeys();
        cdsBody1->SetIndexFieldNames(body.size() > head.size() ? body[head.size()] : std::string());
    }
    // A fixed order clears any column sort. The result is always true.
    BodySortField = nullptr;
    return true;
}

void TdmDouble::SortBodyByField(const std::string& fieldName) {
    if (!cdsBody1) return;
    // The current sort field and the default index names are passed by name to the shared sorter,
    // followed by the form's permission.
    SortDataSetByField(*cdsBody1, dsBody1, fieldName, BodySortField, DefaultBodyIndexFieldNames,
                       Form().BodyTitleSortAllowed(), "DoubleCD-1025:");
    Form().ShowBodySummary();
}

// --- record counts ---------------------------------------------------------------------------

void TdmDouble::ShowRecordCounts(bool header, bool body) {
    // Header and body counts share panels 2 and 3. If both are asked for, the body's text wins
    // because it is written last.
    IFormLink& form = Form();
    if (header) {
        form.SetStatusPanelText(2, form.GetLangText("TdmDouble", "sHeadRecCount", true, kHeadRecCount));
        form.SetStatusPanelText(3, VarToStr(form.ToDisplay(Variant(Counter(cdsMain->RecNo(), TotalRecords)))));
    }
    if (body) {
        form.SetStatusPanelText(2, form.GetLangText("TdmDouble", "sBodyRecCount", true, kBodyRecCount));
        // A closed or missing body shows "0/0".
        const bool open = cdsBody1 && cdsBody1->Active();
        form.SetStatusPanelText(
            3, VarToStr(form.ToDisplay(Variant(Counter(open ? cdsBody1->RecNo() : 0, open ? cdsBody1->RecordCount() : 0)))));
    }
}

void TdmDouble::cdsMainAfterScroll(TDataSet& dataSet) {
    // The base handler runs first, then the counts for whichever page is active.
    TdmSingle::cdsMainAfterScroll(dataSet);
    ShowRecordCounts(Form().IsHeaderPageActive(), Form().IsBodyGridActive());
}

void TdmDouble::cdsBody1AfterScroll(TDataSet&) {
    // Body counts are shown only when the body grid is active and the header page is not.
    if (Form().IsBodyGridActive() && !Form().IsHeaderPageActive()) ShowRecordCounts(false, true);
}

// --- spreadsheet export ------------------------------------------------------------------------

bool TdmDouble::ExportBodyToExcel(TDataSet* header, TDataSet* body, TDataSet* controlDataSet, bool numbersAsNumbers) {
    // The export goes through the spreadsheet application, with the header key list giving the key
    // columns.
    return TDataExport(*this).Body(header, body, controlDataSet, numbersAsNumbers, false, KeyFields);
}

bool TdmDouble::ExportBodyToXlsFile(TDataSet* header, TDataSet* body, TDataSet* controlDataSet) {
    // The export goes into an .xls file, with numbersAsNumbers passed as false.
    return TDataExport(*this).Body(header, body, controlDataSet, false, true, KeyFields);
}

}  // namespace tv
