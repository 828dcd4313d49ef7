/*
 * Completes the single-table form for documents with a header in cdsMain and lines in cdsBody1. It
 * switches the layout between the browse page and a header-over-lines view, blocks editing and
 * deleting by the header's status, checks the lines' own keys, saves lines and header together,
 * reads documents again by key, prints, and tracks attached files on the server. Saving posts the
 * line, then the header, then applies the changes through the module; after success the form adds
 * again, returns to browse, or closes. Attachment keys are read into a set in PrepareFields and
 * again after the attachment dialog, and HasAttachment looks the current key up in that set.
 */
#include "forms/DoubleCF.h"

#include "data/libColormanage.h"
#include "data/libUDF.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "controls/FDBGrid.h"
#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ToolBar.h"
#include "res/DoubleCF.h"
#include "runtime/LibSys.h"

namespace tv {

namespace {

// Converts a UTF-8 literal to code page 936 for the built-in fallback texts given to GetLangText.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// True while the data set edits or inserts a record, the states in which a Post is needed.
bool IsEditing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Numeric field types go into conditions unquoted, and every other type is quoted. For example, an
// ftInteger 7 gives "K2=7" and an ftString A gives "K1='A'".
bool IsQuotedType(TFieldType t) {
    return !(t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftLargeint);
}

// Splits a comma list into bare field names, dropping everything after the first space of each
// item. So "TK001 DESC, TK002" gives TK001 and TK002, and empty items are skipped.
std::vector<std::string> KeyNames(const std::string& list) {
    std::vector<std::string> out;
    for (const std::string& raw : SplitString(list, ',')) {
        std::string name = Trim(raw);
        name = name.substr(0, name.find(' '));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

}  // namespace

// Built once as a function-local static with TfrmSingle's info as parent. It registers the
// approval, copy and sign members plus the named components and handlers, so the resource can bind
// them by name.
const TClassInfo& TfrmDouble::StaticClass() {
    using T = TfrmDouble;
    static const TClassInfo info = [] {
        ClassBuilder<T> b("TfrmDouble", &TfrmSingle::StaticClass());
        AddApprovalMembers(b);
        AddCopyMembers(b);
        AddSignMembers(b);
        return b
                                       .Resource(res::DoubleCF)
                                       .Field("sprBody", &T::sprBody)
                                       .Field("pgBody", &T::pgBody)
                                       .Field("tbsBody1", &T::tbsBody1)
                                       .Field("gdBody1", &T::gdBody1)
                                       .Field("pnlFoot", &T::pnlFoot)
                                       .Field("btnAttach", &T::btnAttach)
                                       .Field("miBodyToExcel", &T::miBodyToExcel)
                                       .Field("miBodyToExcel2", &T::miBodyToExcel2)
                                       .Method("btnReFreshClick", &T::btnReFreshClick)
                                       .Method("btnAttachClick", &T::btnAttachClick)
                                       .Method("miBodyToExcelClick", &T::miBodyToExcelClick)
                                       .Method("miBodyToExcel2Click", &T::miBodyToExcel2Click)
                                       .Method("gdBody1Enter", &T::gdBody1Enter)
                                       .Method("gdBody1Exit", &T::gdBody1Exit)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("FormKeyPress", &T::FormKeyPress)
                                       .Build();
    }();
    return info;
}

TfrmDouble::TfrmDouble(TComponent* owner) : TfrmSingle(owner) {}
TfrmDouble::~TfrmDouble() = default;

// --- layout ---

void TfrmDouble::pgHeadChange(TObject* sender) {
    TfrmSingle::pgHeadChange(sender);
    // Does nothing until PrepareFields has recorded a header height. The browse page then fills
    // the client area and hides the lines. Any other page docks the header at the top at its
    // recorded height and shows the lines. Status panel 2 names which count is shown.
    if (HeadPageHeight <= 0 || !pgHead) return;
    if (pgHead->ActivePage() == tbsBrowse) {
        if (sprBody) sprBody->SetVisible(false);
        if (pgBody) pgBody->SetVisible(false);
        pgHead->SetAlign(alClient);
        SetStatusPanelText(2, GetLangText("TfrmDouble", "sHeadRecCount", Converted(), GB("单头笔数")));
        if (TdmBase* dm = BaseModule(); dm && dm->cdsMain->Active())
            ApplyRecordRights(*dm->cdsMain);
    } else {
        pgHead->SetAlign(alTop);
        pgHead->SetHeight(HeadPageHeight);
        if (sprBody) sprBody->SetVisible(true);
        if (pgBody) pgBody->SetVisible(true);
        SetStatusPanelText(2, GetLangText("TfrmDouble", "sBodyRecCount", Converted(), GB("单身笔数")));
        ShowBodySummary();
    }
}

bool TfrmDouble::IsHeaderPageActive() const { return pgHead && pgHead->ActivePage() == tbsBrowse; }
bool TfrmDouble::IsBodyGridActive() const { return !IsHeaderPageActive(); }

// Panel 3 gets "RecNo/RecordCount" of the lines, for example "3/12", or "0/0" for a closed or
// empty body. Panel 1 gets the trimmed texts of BodySummaryFields joined by single spaces, with
// blank texts skipped. Nothing happens while the browse page is showing.
void TfrmDouble::ShowBodySummary() {
    TdmDouble* dm = DoubleModule();
    if (!dm || IsHeaderPageActive()) return;
    TClientDataSet* body = dm->cdsBody1;
    const bool open = body && body->Active() && !body->IsEmpty();
    const int recNo = open ? body->RecNo() : 0;
    const int count = open ? body->RecordCount() : 0;
    SetStatusPanelText(3, recNo > 0 && count > 0 ? std::to_string(recNo) + "/" + std::to_string(count) : "0/0");
    std::string summary;
    if (open)
        for (const std::string& name : KeyNames(BodySummaryFields))
            if (TField* f = body->FindField(name)) {
                const std::string text = Trim(f->Text());
                if (!text.empty()) summary += (summary.empty() ? "" : " ") + text;
            }
    SetStatusPanelText(1, summary);
}

void TfrmDouble::FocusFirstBodyColumn() {
    // Selects the first non-fixed column, and only when the grid has such a column.
    if (gdBody1 && gdBody1->FieldCount() > gdBody1->FixedCols()) gdBody1->SetSelectedIndex(gdBody1->FixedCols());
}

// --- modes and commands ---

void TfrmDouble::ShowModeText(int kind) {
    TfrmSingle::ShowModeText(kind);
    // Kind 1 locks the lines grid and disables the footer panel; any other kind unlocks both.
    if (gdBody1) gdBody1->SetReadOnly(kind == 1);
    if (pnlFoot) pnlFoot->SetEnabled(kind != 1);
}

void TfrmDouble::UpdateCommandState() {
    TfrmSingle::UpdateCommandState();
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain) return;
    // Copy needs browse mode, the add right and a current header record.
    if (mnuCopy) mnuCopy->SetEnabled(GetFormMode() == fmBrowse && CanAdd && dm->cdsMain->Active() && !dm->cdsMain->IsEmpty());
    TClientDataSet& ds = *dm->cdsMain;
    TField* status = ds.Active() ? ds.FindField(StatusField) : nullptr;
    const std::string s = status ? Trim(status->AsString()) : std::string();
    // A header whose status is Y, U or V cannot be edited or deleted, whatever the inherited state
    // had enabled.
    if (s == "Y" || s == "U" || s == "V")
        for (TComponent* c : std::initializer_list<TComponent*>{static_cast<TComponent*>(btnEdit), miEdit, btnDelete, miDelete}) SetEnabledOf(c, false);
    ShowApprovalState();
    ShowSettleCommands();
    UpdateSignCommands();
    if (btnAttach)
        btnAttach->SetEnabled(AttachmentsAllowed && ((miLast != nullptr && miLast->Enabled()) || GetFormMode() == fmEdit));
    ShowAttachmentMark();
    // The two line export items follow the enabled state of the table export item.
    for (TMenuItem* item : {miBodyToExcel, miBodyToExcel2})
        if (item && miTable2Excel) item->SetEnabled(miTable2Excel->Enabled());
}

// Lines can be typed only with an open body, an editable grid, a mode other than browse, and a
// body not marked ReadOnly.
bool TfrmDouble::BodyWritable() const {
    TdmDouble* dm = DoubleModule();
    return dm && dm->cdsBody1 && dm->cdsBody1->Active() && gdBody1 && !gdBody1->ReadOnly() &&
           GetFormMode() != fmBrowse && !dm->cdsBody1->ReadOnly;
}

void TfrmDouble::SetOkEnabled(bool enabled) {
    for (TComponent* c : std::initializer_list<TComponent*>{static_cast<TComponent*>(btnOK), miOK}) SetEnabledOf(c, enabled);
}

// Runs after entering add or edit. It applies the rights again, restores the header height off the
// browse page, and gives the body the module's index when it has none. A body cursor must exist;
// if refreshing it fails, an exception is thrown after the mode has already changed.
void TfrmDouble::PrepareBody() {
    TdmDouble* dm = DoubleModule();
    if (!dm) return;
    ApplyRights();
    if (pgHead && HeadPageHeight > 0 && pgHead->ActivePage() != tbsBrowse) pgHead->SetHeight(HeadPageHeight);
    if (dm->cdsBody1->IndexName().empty() && dm->cdsBody1->IndexFieldNames().empty()) dm->SetBodyIndex();
    if (!dm->BodyCursor && !dm->RefreshBodyCursor()) throw Exception("Copy Body Clone Error!!");
}

bool TfrmDouble::DoAdd(bool prepare) {
    TdmDouble* dm = DoubleModule();
    if (!dm) return false;
    // After the inherited add, the layout follows the current page and the body is opened so lines
    // can be appended to the new header.
    if (!TfrmSingle::DoAdd(prepare)) return false;
    pgHeadChange(pgHead);
    if (!dm->cdsBody1->Active()) dm->cdsBody1->Open();
    PrepareBody();
    return true;
}

bool TfrmDouble::DoEdit() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain->Active()) return false;
    // Uses the same status rule as UpdateCommandState: Y, U or V refuses the edit.
    if (TField* status = dm->cdsMain->FindField(StatusField)) {
        const std::string s = Trim(status->AsString());
        if (s == "Y" || s == "U" || s == "V") return false;
    }
    // The current line number is kept before the inherited edit, which may move the body. It is
    // restored only while it is still within the record count.
    const int line = dm->cdsBody1->Active() ? dm->cdsBody1->RecNo() : 0;
    if (!TfrmSingle::DoEdit()) return false;
    pgHeadChange(pgHead);
    PrepareBody();
    if (line > 0 && line <= dm->cdsBody1->RecordCount()) dm->cdsBody1->SetRecNo(line);
    return true;
}

bool TfrmDouble::DoDelete(bool ask) {
    // The key and the attachment flag are taken before the delete, while the deleted header is
    // still the current record.
    const std::string key = AttachmentKey();
    const bool had = HasAttachment();
    const bool result = TfrmSingle::DoDelete(ask);
    if (result) {
        SetFormMode(fmBrowse);
        if (had) {
            // The document is gone: its attachment records go with it.
            try {
                Variant answer;
                Brokers->CallServerProc(
                    "TransactionSQL",
                    VarArrayOf({" DELETE FROM ATTACH  WHERE Parent = " + QuotedStr(Brokers->ProgramID) +
                                "        AND CompanyID = " + QuotedStr(Brokers->CompanyID) +
                                "        AND KeyValues = " + QuotedStr(key) + " "}),
                    answer);
            } catch (const std::exception& e) {
                WriteAlertLog("DoubleCF-Attach", e.what(), "D");
            }
            // The key leaves the local set even when the server delete failed. The mark then stays
            // off until LoadAttachmentKeys reads the keys again.
            attachmentKeys_.erase(key);
        }
    }
    ApplyRights();
    return result;
}

bool TfrmDouble::DoCancel(bool ask) {
    const bool result = TfrmSingle::DoCancel(ask);
    // The header's change is gone: the lines have nothing to follow.
    if (result && GetFormMode() == fmBrowse) {
        BodyUdfPending = false;
        BodyUdfTargets.clear();
    }
    // A form opened to close after saving also closes on cancel, with an empty return value.
    if (CloseAfterSave) {
        ReturnValue = Variant();
        Close();
    }
    ApplyRights();
    pgHeadChange(pgHead);
    return result;
}

bool TfrmDouble::CheckRequired(TDataSet& ds) {
    TdmDouble* dm = DoubleModule();
    // For a line being typed, the body key fields after the header's key count are the line's own
    // keys. For example, header keys K1,K2 and body keys K1,K2,K3 leave K3. An empty own key is
    // refused only when line numbers are not automatic. Other data sets, and browse mode, go
    // straight to the inherited check.
    if (dm && &ds == static_cast<TDataSet*>(dm->cdsBody1) && GetFormMode() != fmBrowse && IsEditing(ds)) {
        const auto header = KeyNames(dm->KeyFields);
        const auto body = KeyNames(dm->BodyKeyFields);
        std::string own;
        for (std::size_t i = header.size(); i < body.size(); ++i) own += (own.empty() ? "" : ",") + body[i];
        if (!own.empty())
            if (TField* f = FindEmptyRequired(ds, "cdsBody1:" + own); f && !dm->AutoLineNumber) {
                Brokers->ShowCodedMessage("E", "000003", {f->DisplayLabel()});
                FocusBodyCell(*f);
                return false;
            }
        if (TfrmSingle::CheckRequired(ds)) return true;
        // The refused line stays current: the user corrects it in the cell that is missing.
        if (TField* f = FindEmptyRequired(ds, RequiredFields)) FocusBodyCell(*f);
        return false;
    }
    return TfrmSingle::CheckRequired(ds);
}

void TfrmDouble::FocusBodyCell(TField& field) {
    if (!gdBody1) return;
    if (!gdBody1->Focused() && gdBody1->CanFocus()) gdBody1->SetFocus();
    gdBody1->SetSelectedField(&field);
}

// True without a module; otherwise the result of the body's required check.
bool TfrmDouble::CheckBodyRecord() {
    TdmDouble* dm = DoubleModule();
    return !dm || CheckRequired(*dm->cdsBody1);
}

bool TfrmDouble::DoSave() {
    TdmDouble* dm = DoubleModule();
    if (!dm) return false;
    TClientDataSet& head = *dm->cdsMain;
    TClientDataSet& body = *dm->cdsBody1;
    const TFormMode mode = GetFormMode();
    bool result = false;
    try {
        // A refused line or header keeps the focus where the refusal put it.
        if (IsEditing(body)) body.Post();
        if (IsEditing(head)) head.Post();
    } catch (const EAbort&) {
        LastSaveFailed = true;
        return false;
    }
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    TField* number = numberField.empty() ? nullptr : head.FindField(numberField);
    // The number before saving is kept so that a number assigned by the server can be recognised
    // afterwards.
    if (dm->IsAutoNumber && number) NumberBeforeSave = number->AsString();

    // The empty-body rule applies only while the lines are on screen, meaning a pane taller than 5
    // pixels. Rule 2 refuses outright, rule 1 asks and saves only on answer 1, and any other value
    // skips the check. A refusal re-enables OK and puts the header back into edit.
    const bool bodyShown = pgBody && pgBody->Visible() && gdBody1 && gdBody1->Visible() && pgBody->Height() > 5;
    if (bodyShown && body.Active() && body.IsEmpty() && (EmptyBodyRule == 1 || EmptyBodyRule == 2)) {
        const std::string text = GetLangText("TfrmDouble", "sNoBodyRec", Converted(), GB("单身没有资料"));
        bool go = false;
        if (EmptyBodyRule == 2) Brokers->ShowCodedMessage("E", "000032", {text});
        else go = Brokers->ShowCodedMessage("W", "100079", {text}) == 1;
        if (!go) {
            SetOkEnabled(true);
            if (!IsEditing(head)) head.Edit();
            LastSaveFailed = true;
            return false;
        }
    }

    try {
        // For a new document the header is put into edit so BeforeSaveNew can change it, and that
        // change is posted before ApplyChanges sends header and lines.
        if (!IsEditing(head)) head.Edit();
        if (mode == fmAdd) dm->BeforeSaveNew();
        if (IsEditing(head)) head.Post();
        dm->AppServer.Call("SetIsSeq", {Variant(dm->IsAutoNumber)});
        // OK stays disabled while the changes are applied. After a failure only KeepFailedEdit
        // re-enables it.
        SetOkEnabled(false);
        result = dm->ApplyChanges(head);
        if (result) {
            AfterSaveHook();
            if (mode == fmAdd) {
                // For a new document the server's SEQNO is read back. When auto-numbering gave a
                // number other than the one typed, the user is told the new number.
                NewNumber = VarToStr(dm->AppServer.Call("WhatIs", {Variant("SEQNO")}));
                if (dm->IsAutoNumber && number && !NewNumber.empty() && NewNumber != NumberBeforeSave)
                    Brokers->ShowCodedMessage("I", "000006", {number->DisplayLabel(), NewNumber});
            }
            // A type that signs its documents sends a new one at once (mode "y" only on request);
            // one that approves on saving approves it without the date question.
            if (mode == fmAdd && IsSignRequired(kApprove) && (SignMode == "Y" || SignMode == "C"))
                SendToSign(kApprove, true);
            else if (AutoConfirm == 1 && CanConfirm)
                ChangeApproval(kApprove, false);
            if (PrintAfterSave) {
                PrintPreview = false;
                DoPrint();
            }
            if (CloseAfterSave) {
                SetFormMode(fmBrowse);
                Close();
                LastSaveFailed = false;
                return true;
            }
            // With KeepOnAdd set, a saved new document starts the next add at once (without
            // prepare), and an edited one returns to browse. Otherwise the form browses and reads
            // the saved document again, by its new number, or by its current number when a sign
            // requery is pending.
            if (KeepOnAdd) {
                RequeryOnlyCurrent = true;
                if (mode == fmAdd) DoAdd(false);
                else SetFormMode(fmBrowse);
            } else {
                RequeryOnlyCurrent = false;
                SetFormMode(fmBrowse);
                if (dm->IsAutoNumber && mode == fmAdd && !NewNumber.empty() && NewNumber != NumberBeforeSave)
                    RequeryDocument(NewNumber);
                else if (SignRequeryPending && number)
                    RequeryDocument(number->AsString());
            }
            SignRequeryPending = false;
            ApplyRights();
        }
    } catch (const EAbort&) {
        result = false;
    } catch (const std::exception& e) {
        WriteAlertLog("Radical", std::string("DoubleCF-876 :") + e.what(), "D");
        throw;
    }
    if (!result) {
        if (KeepFailedEdit()) SetOkEnabled(true);
        else Brokers->ShowCodedMessage("E", "000008");
        // A failed save leaves the header in edit so the user can correct it and save again.
        if (head.Active() && !IsEditing(head)) head.Edit();
    }
    LastSaveFailed = !result;
    return result;
}

// Builds "table.key=value" terms joined by " and " over the key fields, with numberValue used for
// the number field. For example, keys K1,K2 with number field K2 and numberValue 7 give "T.K1='A'
// and T.K2='7'" for string fields. Keys missing from cdsMain are skipped, and an empty condition
// runs no query.
void TfrmDouble::RequeryDocument(const std::string& numberValue) {
    TdmDouble* dm = DoubleModule();
    if (!dm) return;
    const std::string table = Trim(dm->MainTable);
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    std::string condition;
    for (const std::string& name : KeyNames(dm->KeyFields)) {
        TField* f = dm->cdsMain->FindField(name);
        if (!f) continue;
        const std::string value = SameText(name, numberField) ? numberValue : f->AsString();
        condition += (condition.empty() ? "" : " and ") + (table.empty() ? "" : table + ".") + name + "=" +
                     (IsQuotedType(f->DataType()) ? QuotedStr(value) : value);
    }
    if (!condition.empty()) RunQuery(*dm->cdsMain, condition, LastOrder());
}

void TfrmDouble::RequeryLast() {
    TdmDouble* dm = DoubleModule();
    // A closed or empty header list is left to the inherited refresh.
    if (!dm || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) {
        TfrmSingle::RequeryLast();
        return;
    }
    // With RequeryOnlyCurrent off, only the current document is read again. The flag is then set,
    // so the next refresh reads the range that starts from it.
    if (!RequeryOnlyCurrent) {
        std::string numberField;
        dm->GetNumberFieldName(numberField);
        TField* number = numberField.empty() ? nullptr : dm->cdsMain->FindField(numberField);
        RequeryDocument(number ? number->AsString() : std::string());
        RequeryOnlyCurrent = true;
        return;
    }
    // The same leading keys, the last one from the current value on (the key columns' order
    // then lists the documents after it).
    const std::string table = Trim(dm->MainTable);
    const auto keys = KeyNames(dm->KeyFields);
    std::string condition;
    // For example, keys K1,K2 holding A and 7 give "T.K1='A' and T.K2>='7'" for string fields,
    // which lists the current document and those after it.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        TField* f = dm->cdsMain->FindField(keys[i]);
        if (!f) continue;
        condition += (condition.empty() ? "" : " and ") + (table.empty() ? "" : table + ".") + keys[i] +
                     (i + 1 == keys.size() ? ">=" : "=") +
                     (IsQuotedType(f->DataType()) ? QuotedStr(f->AsString()) : f->AsString());
    }
    RunQuery(*dm->cdsMain, condition, LastOrder());
}

// --- printing ---

bool TfrmDouble::BuildPrintRequest(Variant& parameters, Variant& keys) {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain->Active()) return false;
    // The parameters are user, company, report program and window handle. The keys are the preview
    // flag and the key values, with NewNumber in place of the number field for an auto-numbered
    // document still in add mode.
    parameters = VarArrayOf({Brokers->UserID, Brokers->CompanyID, ReportProgram, static_cast<long long>(Handle())});
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    std::vector<Variant> values;
    for (const std::string& name : KeyNames(dm->KeyFields)) {
        TField* f = dm->cdsMain->FindField(name);
        if (!f) continue;
        const bool renumbered = GetFormMode() == fmAdd && dm->IsAutoNumber && SameText(name, numberField);
        values.emplace_back(renumbered ? NewNumber : f->AsString());
    }
    keys = VarArrayOf({PrintPreview, Variant::ArrayOf(values)});
    return true;
}

bool TfrmDouble::DoPrint() {
    Variant parameters, keys;
    if (!BuildPrintRequest(parameters, keys)) return false;
    try {
        Brokers->RunWork(parameters, keys);
        return true;
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Print", e.what(), "D");
        ShowErrorBox(e.what());
        return false;
    }
}

// --- attachments ---

std::string TfrmDouble::AttachmentKey() const {
    // The key values are joined by "||" in key-field order, for example "A||7", with NewNumber
    // substituted as in printing. The result is empty while the header is closed. The same text is
    // stored in ATTACH.KeyValues and passed to the dialog.
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain->Active()) return {};
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    std::string key;
    bool first = true;
    for (const std::string& name : KeyNames(dm->KeyFields)) {
        TField* f = dm->cdsMain->FindField(name);
        if (!f) continue;
        const bool renumbered = GetFormMode() == fmAdd && dm->IsAutoNumber && SameText(name, numberField);
        key += (first ? "" : "||") + (renumbered ? NewNumber : f->AsString());
        first = false;
    }
    return key;
}

// Reads every distinct attachment key of this program and company into the set. On failure the
// error is logged and the set stays empty.
void TfrmDouble::LoadAttachmentKeys() {
    attachmentKeys_.clear();
    try {
        const Variant rows = Brokers->SimpleSql("SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = " +
                                                    QuotedStr(Brokers->ProgramID) + " AND CompanyID = " +
                                                    QuotedStr(Brokers->CompanyID),
                                                "KeyValues");
        if (rows.IsArray())
            for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
                const Variant& row = rows[i];
                // A row may arrive as an array of columns or as a single value; for an array, its
                // first column is taken.
                attachmentKeys_.insert(row.IsArray() ? VarToStr(row[row.LowBound(1)]) : VarToStr(row));
            }
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Attach", e.what(), "D");
    }
}

bool TfrmDouble::HasAttachment() { return attachmentKeys_.count(AttachmentKey()) > 0; }

void TfrmDouble::ShowAttachments() {
    // The attachment dialog is the host's automation class; a workstation without it has none.
    if (GetFormMode() == fmAdd || !(GetFormMode() == fmEdit || (miLast != nullptr && miLast->Enabled()))) return;
    TdmDouble* dm = DoubleModule();
    if (!dm) return;
    try {
        Variant annex(CreateOleObject("AnnexSvcC.Class1"));
        // The files travel over the form's own connection, as the rest of its data.
        annex.Set("AppServer", dm->AppServer);
        annex.Call("Init", {Variant(Brokers->CompanyID), Variant(Brokers->UserID), Variant(Brokers->ProgramID),
                            Variant(AttachmentKey()), Variant(StringReplaceAll(dm->KeyFields, ",", "||")), Variant("1")});
        annex.Set("ParentHandle", Variant(static_cast<long long>(Handle())));
        annex.Call("ShowModal");
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Attach", e.what(), "D");
        ShowErrorBox(e.what());
    }
}

void TfrmDouble::ShowAttachmentMark() {
    // The button stands pressed while the current document has files attached.
    if (!btnAttach || !btnAttach->Button()) return;
    btnAttach->Button()->setCheckable(true);
    btnAttach->Button()->setChecked(AttachmentsAllowed && HasAttachment());
}

// --- opening ---

void TfrmDouble::OpenForm() {
    // Picture indexes for the attachment, e-sign and flow buttons. Each drop-down menu is attached
    // only when both the button widget and the menu widget exist.
    SetToolPicture(btnAttach, 38);
    SetToolPicture(btnRivulet, 39);
    SetToolPicture(btnFlow, 28);
    // The e-sign and flow buttons drop down their menus.
    for (auto [button, menu] : {std::pair<TToolButton*, TPopupMenu*>{btnRivulet, popRivulet}, {btnFlow, DropDownPopupMenu}})
        if (button && button->Button() && menu && menu->Menu()) {
            button->Button()->setMenu(menu->Menu());
            button->Button()->setPopupMode(QToolButton::MenuButtonPopup);
        }
    // Five status panel widths. Panels 1 to 3 are the ones that ShowBodySummary and pgHeadChange
    // write.
    SetStatusWidths({40, 280, 60, 50, 60});
    // The lines' only page shows without a tab.
    if (pgBody && pgBody->Tabs())
        if (auto* bar = pgBody->Tabs()->findChild<QTabBar*>()) bar->hide();
    TdmDouble* dm = DoubleModule();
    // The lines grid is bound to the module's dsBody1 only when the resource gave it no source.
    // The inherited opening runs after this.
    if (gdBody1 && dm && !gdBody1->DataSourceComponent()) gdBody1->SetDataSourceComponent(dm->dsBody1);
    TfrmSingle::OpenForm();
}

void TfrmDouble::PrepareFields() {
    TfrmSingle::PrepareFields();
    // The header height is recorded before the first pgHeadChange, which needs it. When FLOWKIND
    // is blank or not a number, EmptyBodyRule keeps its previous value.
    RequeryOnlyCurrent = true;
    if (pgHead) HeadPageHeight = pgHead->Height();
    AttachmentsAllowed = true;
    LoadAttachmentKeys();
    EmptyBodyRule = StrToIntDef(Trim(Brokers->GetServerValue("FLOWKIND")), EmptyBodyRule);
    PrepareApproval();
    PrepareSign();
    CreateBodyUdfEditors();
    pgHeadChange(pgHead);
}

// --- handlers ---

void TfrmDouble::btnReFreshClick(TObject*) {
    // The key reaches here in every mode; reading the list again would drop a typed document.
    if (GetFormMode() == fmBrowse) RequeryLast();
}

void TfrmDouble::btnAttachClick(TObject*) {
    if (AttachmentsAllowed) ShowAttachments();
    // The keys are read again after the dialog, so the button's mark reflects files that were
    // added or removed.
    LoadAttachmentKeys();
    UpdateCommandState();
}

void TfrmDouble::miBodyToExcelClick(TObject*) {
    // Exports the query with header and lines; the second item exports the grid instead.
    if (TdmDouble* dm = DoubleModule()) dm->ExportQueryToExcel(dm->cdsMain, dm->cdsBody1, true);
}

void TfrmDouble::miBodyToExcel2Click(TObject*) {
    if (TdmDouble* dm = DoubleModule()) dm->ExportGridToExcel(dm->cdsMain, dm->cdsBody1);
}

void TfrmDouble::gdBody1Enter(TObject*) {
    TdmDouble* dm = DoubleModule();
    // Runs on entering a writable lines grid while no line is being typed. The header is posted so
    // its checks run, then put back into edit. The current line is restored, and an empty body
    // gets its first line.
    if (!dm || !BodyWritable() || IsEditing(*dm->cdsBody1)) return;
    const int line = dm->cdsBody1->RecNo();
    // Posting the header runs its checks before the first line is typed.
    if (IsEditing(*dm->cdsMain)) dm->cdsMain->Post();
    if (dm->cdsMain->State() == dsBrowse) dm->cdsMain->Edit();
    if (line > 0 && line <= dm->cdsBody1->RecordCount()) dm->cdsBody1->SetRecNo(line);
    if (dm->cdsBody1->IsEmpty()) dm->cdsBody1->Append();
}

void TfrmDouble::gdBody1Exit(TObject*) {
    // The cell editor is the grid's own: focus moving into it does not leave the lines.
    if (QWidget* now = QApplication::focusWidget(); now && gdBody1 && gdBody1->Widget()->isAncestorOf(now)) return;
    TdmDouble* dm = DoubleModule();
    // Leaving the lines grid posts the line being typed, so its required check runs.
    if (dm && dm->cdsBody1->Active() && IsEditing(*dm->cdsBody1)) dm->cdsBody1->Post();
}

void TfrmDouble::gdBody1TitleButtonClick(TObject*, const std::string& field) {
    // Sorting the lines by a clicked title is left to the module.
    if (TdmDouble* dm = DoubleModule()) dm->SortBodyByField(field);
}

// Enter or Tab on the last column of the last line, or of a line being inserted, starts a new
// line. Anywhere else it answers false, so the key goes on to the normal handling.
bool TfrmDouble::AppendLineFromKey() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !BodyWritable()) return false;
    TClientDataSet& body = *dm->cdsBody1;
    const int last = gdBody1->FieldCount() - 1;
    if (gdBody1->SelectedIndex() != last) return false;
    if (body.State() != dsInsert && body.RecNo() < body.RecordCount()) return false;
    // Moving to the first column writes the cell being typed before the line is posted.
    gdBody1->SetSelectedIndex(gdBody1->FixedCols());
    if (gdBody1->EditorMode()) return true;  // the cell refused its text: stay on it
    body.Append();
    FocusFirstBodyColumn();
    return true;
}

void TfrmDouble::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
    // Sign keys are handled first. In a read-only lines grid, F2 to F4 are swallowed. Ctrl+Down
    // jumps to the lines from any page, opening page 0 when the browse page is showing.
    if (SignKeyDown(key, shift)) return;
    TWinControl* focused = FocusedControl();
    const bool inBody = gdBody1 && focused && (focused == gdBody1 || focused->Parent() == gdBody1);
    TdmDouble* dm = DoubleModule();
    if (inBody && gdBody1->ReadOnly() && (key == VK_F2 || key == VK_F3 || key == VK_F4)) {
        key = 0;
        return;
    }
    if (key == VK_DOWN && shift == TShiftState{ssCtrl} && gdBody1 && pgBody) {
        key = 0;
        if (pgBody->PageCount() > 0) pgBody->SetActivePageIndex(0);
        if (pgHead && pgHead->ActivePage() == tbsBrowse) ShowPage(0);
        pgHeadChange(pgHead);
        if (gdBody1->CanFocus()) gdBody1->SetFocus();
        return;
    }
    if (inBody && dm && BodyWritable()) {
        TClientDataSet& body = *dm->cdsBody1;
        // Ctrl+Delete acts only after answer 1 to message 000005. A line being inserted is
        // cancelled, and a stored line is deleted.
        if (key == VK_DELETE && shift == TShiftState{ssCtrl}) {
            key = 0;
            if (!body.IsEmpty() && Brokers->ShowCodedMessage("C", "000005") == 1) {
                gdBody1->HideEditor();
                if (body.State() == dsInsert) body.Cancel();
                else body.Delete();
                ShowBodySummary();
            }
            return;
        }
        // Insert opens a new line at the current position, with the cell editor closed.
        if (key == VK_INSERT && shift == TShiftState{}) {
            key = 0;
            gdBody1->HideEditor();
            body.Insert();
            return;
        }
        if (((key == VK_RETURN || key == VK_TAB) && shift == TShiftState{}) && AppendLineFromKey()) {
            key = 0;
            return;
        }
        // Down on the last stored line, with no cell being edited, appends a new line.
        if (key == VK_DOWN && shift == TShiftState{} && !gdBody1->EditorMode() && body.State() != dsInsert &&
            body.RecNo() >= body.RecordCount()) {
            key = 0;
            body.Append();
            return;
        }
    }
    TfrmSingle::FormKeyDown(sender, key, shift);
}

void TfrmDouble::FormKeyPress(TObject* sender, char& key) {
    TWinControl* control = FocusedControl();
    TdmDouble* dm = DoubleModule();
    if (key == '\r' && control && IsInGrid(control)) {
        // The grid moves on by itself: Enter reaches it as Tab.
        TfrmSingle::FormKeyPress(sender, key);
        return;
    }
    // Applies only while the header is being changed, and never in a memo control.
    if (key == '\r' && dm && control && control == FinalControl && dm->cdsMain->State() != dsBrowse &&
        !dynamic_cast<TMemo*>(control)) {
        // The last header control leads into the lines: this window never saves on Enter.
        key = 0;
        if (pgBody && pgBody->PageCount() > 0) pgBody->SetActivePageIndex(0);
        pgHeadChange(pgHead);
        if (gdBody1 && gdBody1->CanFocus()) {
            gdBody1->SetFocus();
            FocusFirstBodyColumn();
        }
        return;
    }
    TfrmSingle::FormKeyPress(sender, key);
}

}  // namespace tv
