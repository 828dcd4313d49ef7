// The master/detail window's approval commands: approve and cancel approval through the
// server's transaction manager, void and cancel void written here, the approval stamp and the
// commands by status and rights, and batch approval over the selected documents.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QWidget>

#include "controls/FDBGrid.h"
#include "dialogs/KLConfirmDate.h"
#include "dialogs/ShowStatusCF.h"
#include "forms/DoubleCF.h"
#include "platform/automation/Automation.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ToolBar.h"
#include "runtime/LibStrs.h"
#include "runtime/LibSys.h"

namespace tv {

namespace {

// Turns the document's approval status into enabled commands, a stamp picture and server requests.
// ShowApprovalState and UpdateBatchMenu enable the commands through ApprovalAllowed, which weighs
// the status letter, the e-sign state and Rights bits 5 to 7. A command reaches ChangeApproval,
// which sends approve and cancel approval through BuildApprovalRequest and CallTransactionManager
// and writes void and cancel void with WriteVoid; it then reads the document again and reapplies
// rights. BatchApproval runs the same request once per selected row: it points approvalSource_ at
// a cloned cursor and sets BatchRunning for the whole run, so the request reads the batch row and
// TransactionObject can reuse one object; both are reset on every way out. GB converts a UTF-8
// literal to code page 936 for the fallback texts passed to GetLangText.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// Splits a comma list of key fields, trims each entry and keeps only the text before its first
// space, dropping empty entries; "A, B DESC," gives {"A", "B"}.
std::vector<std::string> KeyList(const std::string& list) {
    std::vector<std::string> out;
    for (const std::string& raw : SplitString(list, ',')) {
        std::string name = Trim(raw);
        name = name.substr(0, name.find(' '));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// The i-th element counted from the array's low bound; with bounds 1..3, i = 2 gives a[3] and i =
// 3 gives an empty Variant, as does any non-array or multi-dimensional value.
Variant Element(const Variant& a, int i) {
    return a.IsArray() && a.DimCount() == 1 && a.HighBound(1) >= a.LowBound(1) + i ? a[a.LowBound(1) + i] : Variant();
}
// A blank value or a nested array reads as empty text, so callers can test the result with
// empty().
std::string AnswerText(const Variant& v) { return v.IsBlank() || v.IsArray() ? std::string() : VarToStr(v); }

// The e-sign states during which the document belongs to the workflow.
bool InSignFlow(const std::string& s) { return s == "1" || s == "4" || s == "5" || s == "6" || s == "S"; }

// Shows the wait cursor for the lifetime of the object; the destructor restores it even when the
// guarded call throws.
class HourGlass {
public:
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- display ---

bool TfrmDouble::ApprovalAllowed(int kind) const {
    // Any direct command needs a non-empty active record in dsBrowse with the window itself in
    // browse mode; editing or adding disables them all.
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty() ||
        dm->cdsMain->State() != dsBrowse || GetFormMode() != fmBrowse)
        return false;
    TField* status = dm->cdsMain->FindField(StatusField);
    if (!status) return false;
    // A document the e-sign workflow holds cannot be changed directly, whatever its status.
    if (TField* sign = dm->cdsMain->FindField(SignStatusField); sign && InSignFlow(Trim(sign->AsString()))) return false;
    // DirectApprovalBlocked is non-const because IsSignRequired reloads key values and may record
    // SignMode, hence the cast.
    if (const_cast<TfrmDouble*>(this)->DirectApprovalBlocked(kind)) return false;
    const std::string s = Trim(status->AsString());
    // Rights carries one bit per command: bit 5 approve, bit 6 cancel approval, bit 7 void and
    // cancel void.
    const auto bit = [this](int b) { return ((Rights >> b) & 1u) != 0; };
    switch (kind) {
        // Status "U" is open to both approve and cancel approval; an empty status counts as not
        // yet approved, like "N".
        case kApprove: return (s.empty() || s == "N" || s == "U") && CanConfirm && bit(5);
        case kCancelApproval: return (s == "Y" || s == "U") && CanUnconfirm && bit(6);
        case kVoid: return (s.empty() || s == "N") && CanVoid && bit(7);
        case kCancelVoid: return s == "V" && CanVoid && bit(7);
        default: return false;
    }
}

// Everything starts off, with no tick and no stamp, so each early return below leaves the commands
// disabled and the stamp cleared.
void TfrmDouble::ShowApprovalState() {
    for (TComponent* c : std::initializer_list<TComponent*>{static_cast<TComponent*>(btnConfirm), miConfirm, btnUnConfirm,
                                                            miUnConfirm, btnInvalid, miInvalid})
        SetEnabledOf(c, false);
    if (miInvalid) miInvalid->SetChecked(false);
    shownStamp_.clear();
    if (ImgConfirm) ImgConfirm->Clear();
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty() || dm->cdsMain->State() != dsBrowse)
        return;
    TField* status = dm->cdsMain->FindField(StatusField);
    if (!status) return;
    const std::string s = Trim(status->AsString());
    // Each button and its menu item share one answer from ApprovalAllowed.
    for (TComponent* c : {static_cast<TComponent*>(btnConfirm), static_cast<TComponent*>(miConfirm)})
        SetEnabledOf(c, ApprovalAllowed(kApprove));
    for (TComponent* c : {static_cast<TComponent*>(btnUnConfirm), static_cast<TComponent*>(miUnConfirm)})
        SetEnabledOf(c, ApprovalAllowed(kCancelApproval));
    // On a void document the same command cancels the void (ticked).
    const bool cancelVoid = s == "V";
    // One button and menu item serve both void directions; the status picks which rule enables
    // them.
    for (TComponent* c : {static_cast<TComponent*>(btnInvalid), static_cast<TComponent*>(miInvalid)})
        SetEnabledOf(c, ApprovalAllowed(cancelVoid ? kCancelVoid : kVoid));
    if (miInvalid) miInvalid->SetChecked(cancelVoid && miInvalid->Enabled());
    // Only "Y", "U" and "V" have a stamp; any other status leaves the image empty.
    const char* stamp = s == "Y" ? "CONFIRM" : s == "U" ? "NOGOOD" : s == "V" ? "INVALID" : nullptr;
    if (stamp && ImgConfirm) {
        // The "437" UI code page picks the "_ENG" resource, so "Y" loads "CONFIRM_ENG"; the name
        // is kept in shownStamp_.
        shownStamp_ = std::string(stamp) + (GetUICodePage() == "437" ? "_ENG" : "");
        const QPixmap picture = LoadResourcePicture(shownStamp_);
        if (ImgConfirm->Label()) ImgConfirm->Label()->setPixmap(picture);
        // The stamp whole: the English ones are wider.
        if (!picture.isNull()) {
            ImgConfirm->SetWidth(picture.width());
            ImgConfirm->SetHeight(picture.height());
        }
        // Placing runs after the resize so the right-edge position uses the new width.
        PlaceApprovalImage();
        ImgConfirm->BringToFront();
    }
}

void TfrmDouble::PrepareApproval() {
    const std::pair<TToolButton*, int> pictures[] = {{btnConfirm, 43}, {btnUnConfirm, 47}, {btnInvalid, 31}};
    // Each of the three buttons gets its picture by index.
    for (const auto& [button, number] : pictures) SetToolPicture(button, number);
    // The stamp keeps to the right edge of whatever holds it.
    for (TControl* holder : {static_cast<TControl*>(tbsHead1), static_cast<TControl*>(pnlHead)})
        if (holder && !holder->OnResize) holder->OnResize = [this](TObject*) { PlaceApprovalImage(); };
    PlaceApprovalImage();
}

void TfrmDouble::PlaceApprovalImage() {
    if (!ImgConfirm) return;
    // The stamp sits on the head panel when that is visible and on the header tab sheet otherwise.
    TWinControl* host = pnlHead && pnlHead->Visible() ? static_cast<TWinControl*>(pnlHead) : tbsHead1;
    if (!host) return;
    // Reparenting only when the host changed avoids needless reparenting on every resize.
    if (ImgConfirm->Parent() != host) ImgConfirm->SetParent(host);
    // A program that gives the stamp a place of its own keeps it there on the header page.
    if (ApprovalImageLeft >= 0 && host == tbsHead1) {
        ImgConfirm->SetBounds(ApprovalImageLeft, ApprovalImageTop, ImgConfirm->Width(), ImgConfirm->Height());
        return;
    }
    // Right-aligned with 5 pixels from the right and top; a 400-pixel host and a 120-pixel stamp
    // give left 275, and a host narrower than the stamp gives 0.
    ImgConfirm->SetBounds(std::max(0, host->ClientWidth() - ImgConfirm->Width() - 5), 5, ImgConfirm->Width(),
                          ImgConfirm->Height());
}

void TfrmDouble::UpdateBatchMenu() {
    // The base class sets its items first; the approval items and the selection commands are then
    // set here over them.
    TfrmSingle::UpdateBatchMenu();
    TdmDouble* dm = DoubleModule();
    const bool browse = GetFormMode() == fmBrowse;
    // The batch commands need a status field in the active head data set, not a current record.
    const bool status = dm && dm->cdsMain && dm->cdsMain->Active() && dm->cdsMain->FindField(StatusField);
    const auto bit = [this](int b) { return ((Rights >> b) & 1u) != 0; };
    if (miBBConfirm) miBBConfirm->SetEnabled(CanConfirm && bit(5) && browse && status);
    if (miBBCancelConfirm) miBBCancelConfirm->SetEnabled(CanUnconfirm && bit(6) && browse && status);
    // The select commands and the grid's multi-select column follow whether any batch command is
    // usable, before the selection is looked at, so rows can still be selected when none are.
    const bool any = (miBBConfirm && miBBConfirm->Enabled()) || (miBBCancelConfirm && miBBCancelConfirm->Enabled()) ||
                     (miBBPrint && miBBPrint->Enabled());
    if (miBBSelectAll) miBBSelectAll->SetEnabled(any);
    if (miBBUnSelectAll) miBBUnSelectAll->SetEnabled(any);
    // The column is shown or hidden only when its state has to change.
    if (TdmSingle* single = SingleModule(); single && single->ShowMultiSelect != any) single->ShowMultiSelectColumn(any);
    // Without selected rows the three batch commands are switched off even where rights allow
    // them.
    const bool selected = gdHead && !gdHead->SelectedList().empty();
    for (TMenuItem* item : {miBBConfirm, miBBCancelConfirm, miBBPrint})
        if (item && !selected) item->SetEnabled(false);
}

// --- one document ---

void TfrmDouble::AfterApprovalOk(int, const Variant&, const Variant&) {}
// Hook after a failed server call; does nothing here.
void TfrmDouble::AfterApprovalFailed(int, const Variant&, const Variant&) {}
// Hook that can refuse the date chosen in the dialog; here every date is accepted.
bool TfrmDouble::AcceptApprovalDate(const std::string&) { return true; }

// An empty program name when there is no broker.
void TfrmDouble::GetTransactionProgram(std::string& name) { name = Brokers ? Brokers->ProgramID : std::string(); }

// The class and program pair goes with every request as the transaction manager's second argument.
void TfrmDouble::GetTransactionComponent(Variant& pair) {
    std::string className, program;
    GetTransactionClass(className);
    GetTransactionProgram(program);
    if (Brokers) {
        // The program's link texts, "class;program", replace what they name.
        const std::string first = Trim(Brokers->LinkProgram1), second = Trim(Brokers->LinkProgram2);
        if (!first.empty()) className = first;
        if (!second.empty()) program = second;
    }
    pair = VarArrayOf({className, program});
}

// The batch's label for a document: its key values trimmed and joined by "-", such as "A01-0001",
// read from the batch cursor while one is set and from the head otherwise.
std::string TfrmDouble::DocumentKeyText() const {
    TdmDouble* dm = DoubleModule();
    std::string key;
    if (!dm || !dm->cdsMain->Active()) return key;
    TDataSet& head = approvalSource_ ? *approvalSource_ : static_cast<TDataSet&>(*dm->cdsMain);
    for (const std::string& name : KeyList(dm->KeyFields))
        if (TField* f = head.FindField(name)) key += (key.empty() ? "" : "-") + Trim(f->AsString());
    return key;
}

// Builds the transaction manager's request for the document now in the head or batch cursor; false
// means nothing is to be sent, either for lack of data or because the user turned down the date.
bool TfrmDouble::BuildApprovalRequest(int kind, bool askDate, Variant& request) {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain->Active()) return false;
    // During a batch the cloned cursor stands in for the head, so the keys come from the selected
    // row and not from the window's record.
    TDataSet& head = approvalSource_ ? *approvalSource_ : static_cast<TDataSet&>(*dm->cdsMain);
    const auto keys = KeyList(dm->KeyFields);
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    std::vector<Variant> k;
    // The first key element names the direction: "DO" to approve, "UNDO" to cancel, empty for
    // other kinds.
    k.emplace_back(kind == kCancelApproval ? "UNDO" : kind == kApprove ? "DO" : "");
    for (const std::string& name : keys) {
        TField* f = head.FindField(name);
        // A new document being approved in Add mode with automatic numbering sends NewNumber in
        // place of the number field's current value.
        const bool renumbered = kind == kApprove && GetFormMode() == fmAdd && dm->IsAutoNumber && SameText(name, numberField);
        k.emplace_back(renumbered ? NewNumber : f ? f->AsString() : std::string());
    }
    TField* flag = head.FindField("FLAG");
    // FLAG goes as an integer; a missing field or a text that is not a number sends 0.
    k.emplace_back(static_cast<long long>(flag ? StrToIntDef(Trim(flag->AsString()), 0) : 0));

    std::string date;
    // Only an approval carries a date; the other kinds send an empty one.
    if (kind == kApprove) {
        TField* dateField = head.FindField(ApprovalDateField);
        const std::string sys025 = Trim(Brokers ? Brokers->GetSysValue("SYS025") : std::string());
        if (!askDate) {
            // With system value SYS025 at "1" the server's today is used, falling back to the
            // local date as yyyymmdd; otherwise the document's approval date field is used.
            if (sys025 == "1") {
                dm->RefreshToday();
                date = !dm->Today.empty() ? dm->Today : FormatDateTime("yyyymmdd", Date());
            } else if (dateField) {
                date = Trim(dateField->AsString());
            }
            // A date that is not a valid year-month-day goes as empty rather than as written.
            if (!date.empty() && !IsValidYMD(date)) date.clear();
        } else {
            // The date dialog is built once on first use and kept for later approvals.
            if (!confirmDate_) confirmDate_ = Construct<TKLConfirmDateForm>(this);
            // The dialog is seeded with SYS025, the document's date and the date field's label;
            // when it cannot be prepared the approval stops with a message.
            if (!confirmDate_->PrepareConfirmDate(sys025, dateField ? Trim(dateField->AsString()) : std::string(),
                                                  dateField ? dateField->DisplayLabel() : std::string())) {
                ShowMessageBox("There is no ConfirmDate !", Caption(), fmiInformation);
                return false;
            }
            const int answer = confirmDate_->ShowModal();
            // The keys go back to the document.
            if (Widget()) Widget()->activateWindow();
            // Cancelling the dialog returns false, which RunApproval reports as refused.
            if (answer != mrOk) return false;
            date = confirmDate_->ConfirmDate;
            if (!AcceptApprovalDate(date)) return false;
        }
    }
    std::string program;
    GetTransactionProgram(program);
    // Parameters run "", "N", the key elements, "", date, program; with two keys that is "", "N",
    // "DO", key1, key2, flag, "", date, program, nine in all.
    std::vector<Variant> p{Variant(std::string()), Variant("N")};
    p.insert(p.end(), k.begin(), k.end());
    p.emplace_back(std::string());
    p.emplace_back(date);
    p.emplace_back(program);
    // Without a converter both code pages are sent as "936".
    const std::string ui = KlConverter ? KlConverter->UICodePage() : std::string("936");
    const std::string data = KlConverter ? KlConverter->DBCodePage() : std::string("936");
    // The request's ten elements: "TXN" plus the program, company, "S", user, an empty text, the
    // parameter array, UI and data code pages, the program flag and an empty value.
    std::vector<Variant> r{Variant("TXN" + program), Variant(Brokers ? Brokers->CompanyID : std::string()), Variant("S"),
                           Variant(Brokers ? Brokers->UserID : std::string()), Variant(std::string()), Variant::ArrayOf(p),
                           Variant(ui), Variant(data), Variant(Brokers && Brokers->ProgramFlag), Variant()};
    request = Variant::ArrayOf(r);
    return true;
}

void TfrmDouble::RecordChanged() {
    // During a batch the per-record reactions of the base class are suppressed.
    if (!BatchRunning) TfrmSingle::RecordChanged();
}

Variant TfrmDouble::TransactionObject() {
    // In a batch on a local server one object is created and kept in batchTxn_ for every document;
    // BatchApproval clears it at the end.
    if (BatchRunning && batchTxn_.IsObject()) return batchTxn_;
    TdmDouble* dm = DoubleModule();
    if (BatchRunning && dm && dm->IsLocalServer()) return batchTxn_ = Variant(CreateOleObject("TxnCoordC.Class1"));
    // Outside a batch a local server gets a new object per call; a remote one goes through the
    // socket below even during a batch.
    if (!dm || dm->IsLocalServer()) return Variant(CreateOleObject("TxnCoordC.Class1"));
    // Over the network the transaction manager is a server object of its own session; the
    // session stays for the next approval.
    if (!txnConnection_) {
        // The socket connection is made once and kept; it is connected again only when it has been
        // dropped, to the address and port of the module's own server link.
        txnConnection_ = Construct<TSocketConnection>(this);
        txnConnection_->SetServerName("TxnCoordC.Class1");
    }
    if (!txnConnection_->Connected()) {
        txnConnection_->SetAddress(dm->MIDAS->Address());
        txnConnection_->SetPort(dm->MIDAS->Port());
        txnConnection_->SetConnected(true);
    }
    return txnConnection_->AppServer();
}

// Calls DoIt2 and returns its answer; result always ends as three elements: error code, coded
// description and text.
bool TfrmDouble::CallTransactionManager(const Variant& request, Variant& result) {
    Variant pair;
    GetTransactionComponent(pair);
    Variant txn;
    bool ok = false;
    // The three slots start empty so a failure that sets only some of them leaves the rest empty.
    result = Variant::ArrayOf({Variant(), Variant(), Variant()});
    try {
        txn = TransactionObject();
        // The wait cursor covers only the server call, not the connection set-up.
        HourGlass wait;
        ok = txn.Call("DoIt2", {request, pair}).AsBoolean();
        if (ok) {
            // On success only the third slot is filled, with the ReturnSeq the manager returns.
            result.PutElement({2}, txn.Get("ReturnSeq"));
        } else {
            result.PutElement({0}, txn.Get("ErrorCode"));
            result.PutElement({1}, txn.Get("ResultDesc"));
            result.PutElement({2}, txn.Get("ErrorDescript"));
        }
    } catch (const std::exception& e) {
        // The server could not be asked or did not answer: nothing is known to be approved.
        WriteAlertLog("DoubleCF-Approval", e.what(), "D");
        // Dropping the connection and forgetting the batch object makes the next call start from a
        // fresh object.
        if (txnConnection_) txnConnection_->SetConnected(false);
        batchTxn_ = Variant();
        // The exception text takes the third slot, where ShowApprovalAnswer finds it when the
        // description is not an array.
        result.PutElement({2}, Variant(std::string(e.what())));
        ok = false;
    }
    try {
        // CloseCOM runs after success and failure alike; a failure there is only logged and drops
        // the connection, and does not change the returned answer.
        if (txn.IsObject()) txn.Call("CloseCOM");
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Approval", e.what(), "D");
        if (txnConnection_) txnConnection_->SetConnected(false);
    }
    return ok;
}

// refused tells a request that was never sent, because building it failed or the user cancelled
// the date, from a server call that failed.
bool TfrmDouble::RunApproval(int kind, bool askDate, Variant& request, Variant& result, bool& refused) {
    refused = false;
    if (!BuildApprovalRequest(kind, askDate, request)) {
        refused = true;
        return false;
    }
    return CallTransactionManager(request, result);
}

// Shows the outcome of a call and returns whether the caller may go on as normal; only a coded
// description of severity "E" returns false.
bool TfrmDouble::ShowApprovalAnswer(bool ok, const Variant& result) {
    if (ok) {
        // A success with no text from the server shows nothing.
        const std::string text = AnswerText(Element(result, 2));
        if (!text.empty()) ShowMessageBox(text, Caption(), fmiInformation);
        return true;
    }
    // A coded description is an array of severity, message code and an argument array; at most ten
    // arguments are passed on.
    const Variant desc = Element(result, 1);
    if (desc.IsArray()) {
        std::vector<FormatArg> args;
        const Variant list = Element(desc, 2);
        if (list.IsArray())
            for (int i = list.LowBound(1); i <= list.HighBound(1) && args.size() < 10; ++i) args.emplace_back(AnswerText(list[i]));
        // Only the first letter of the severity counts, so "E" and "Error" both stop the caller.
        const std::string severity = AnswerText(Element(desc, 0)).substr(0, 1);
        if (Brokers) Brokers->ShowCodedMessage(severity, AnswerText(Element(desc, 1)), args);
        return severity != "E";
    }
    // Without a coded description the third slot's text, such as a caught exception message, is
    // shown as an error and the caller still goes on.
    const std::string text = AnswerText(Element(result, 2));
    if (!text.empty()) ShowErrorBox(text);
    return true;
}

// Writes "V" for a void or "N" for a cancel void into the head status and every line's status,
// then saves through ApplyChanges; true only when that save succeeded.
bool TfrmDouble::WriteVoid(int kind) {
    TdmDouble* dm = DoubleModule();
    TClientDataSet& head = *dm->cdsMain;
    TClientDataSet& body = *dm->cdsBody1;
    const std::string code = kind == kVoid ? "V" : "N";
    bool result = false;
    // Controls stay disabled for the whole write and are enabled again after the catch, on success
    // and on a caught failure.
    head.DisableControls();
    try {
        // The window is in edit mode while the records are edited and is set back to browse before
        // the save, on both paths.
        SetFormMode(fmEdit);
        try {
            head.Edit();
            SetFieldValue(head.FindField(StatusField), code, false);
            if (TField* flag = head.FindField("FLAG")) {
                try {
                    // FLAG counts changes from 1 to 999 and wraps: 998 becomes 999 and 999 becomes
                    // 1; a text that is not a number leaves FLAG as it is.
                    flag->SetAsInteger(StrToInt(Trim(flag->AsString())) % 999 + 1);
                } catch (const std::exception&) {
                }
            }
            head.Post();
            // Every line carries the document's status.
            if (!BodyStatusField.empty() && body.Active() && body.FindField(BodyStatusField)) {
                body.DisableControls();
                try {
                    for (body.First(); !body.Eof(); body.Next()) {
                        // Lines that already hold the new status are not edited, so they add
                        // nothing to the change log.
                        if (Trim(body.FieldByName(BodyStatusField).AsString()) == code) continue;
                        body.Edit();
                        SetFieldValue(body.FindField(BodyStatusField), code, false);
                        body.Post();
                    }
                    // The lines are left on the first line after the pass.
                    body.First();
                } catch (...) {
                    body.EnableControls();
                    throw;
                }
                body.EnableControls();
            }
        } catch (...) {
            SetFormMode(fmBrowse);
            throw;
        }
        SetFormMode(fmBrowse);
        // The change log of the head, with its lines, goes to the server in one apply; the result
        // is what WriteVoid returns.
        result = dm->ApplyChanges(head);
    } catch (const std::exception& e) {
        // An abort is silent; anything else is logged, and open edits on either data set are
        // cancelled.
        if (!dynamic_cast<const EAbort*>(&e)) WriteAlertLog("DoubleCF-Void", e.what(), "D");
        if (body.State() != dsBrowse) body.Cancel();
        if (head.State() != dsBrowse) head.Cancel();
        result = false;
    }
    // A void the server refused must not travel with the next save.
    if (!result && head.ChangeCount() > 0) head.CancelUpdates();
    // Enabled again on every path that reaches here, pairing the DisableControls above.
    head.EnableControls();
    return result;
}

// Runs one status change on the window's document and returns whether it took effect; rights are
// applied again afterwards on every path past the refusal checks.
bool TfrmDouble::ChangeApproval(int kind, bool askDate) {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) return false;
    // Recorded before the checks, so CanChangeApproval and the hooks see which change is asked.
    LastApprovalKind = kind;
    if (!dm->CheckRightsBeforeSave() || !CanChangeApproval(kind)) return false;
    bool result = true;
    if (kind == kVoid || kind == kCancelVoid) {
        // Written here: only from the status the change starts from.
        const std::string s = Trim(dm->cdsMain->FieldByName(StatusField).AsString());
        // The void change is written only from a status it can start from: void from empty or "N",
        // cancel void only from "V"; a void asked on "Y" returns false without writing.
        if (kind == kVoid ? !(s.empty() || s == "N") : s != "V") return false;
        result = WriteVoid(kind);
        // The document is read again only when the write was saved.
        if (result) RequeryLast();
    } else if (kind == kApprove || kind == kCancelApproval) {
        Variant request, answer;
        bool refused = false;
        result = RunApproval(kind, askDate, request, answer, refused);
        // Nothing was sent, so no hook runs and nothing is read again.
        if (refused) {
            ApplyRights();
            return false;
        }
        if (result) {
            AfterApprovalOk(kind, request, answer);
            // A new document approved while still in Add mode is not read again.
            if (!(kind == kApprove && GetFormMode() == fmAdd)) RequeryLast();
            // Only an approval shows the server's success text; a successful cancel shows nothing.
            if (kind == kApprove) ShowApprovalAnswer(true, answer);
        } else {
            AfterApprovalFailed(kind, request, answer);
            // A failure of severity "E" returns here, without reading the document again or
            // reapplying rights; other failures read it again and return false below.
            if (!ShowApprovalAnswer(false, answer)) return false;
            RequeryLast();
        }
    } else {
        return false;
    }
    ApplyRights();
    return result;
}

// --- commands ---

void TfrmDouble::miConfirmClick(TObject*) {
    // Approval from the window asks for the date; the batch and settle commands do not.
    if (ApprovalAllowed(kApprove)) ChangeApproval(kApprove, true);
}

void TfrmDouble::miUnConfirmClick(TObject*) {
    if (ApprovalAllowed(kCancelApproval)) ChangeApproval(kCancelApproval, false);
}

void TfrmDouble::miInvalidClick(TObject*) {
    // The tick that ShowApprovalState sets on a void document turns this command into cancel void.
    const bool cancel = miInvalid && miInvalid->Checked();
    if (!ApprovalAllowed(cancel ? kCancelVoid : kVoid) || !Brokers) return;
    // The change goes ahead only when the confirmation message returns 1.
    if (Brokers->ShowCodedMessage("C", "200002") == 1) ChangeApproval(cancel ? kCancelVoid : kVoid, false);
}

void TfrmDouble::miBBConfirmClick(TObject*) {
    // Acts only while the item is enabled, so the selection and rights checks of UpdateBatchMenu
    // hold here too.
    if (miBBConfirm && miBBConfirm->Enabled()) BatchApproval(kApprove);
}

void TfrmDouble::miBBCancelConfirmClick(TObject*) {
    if (miBBCancelConfirm && miBBCancelConfirm->Enabled()) BatchApproval(kCancelApproval);
}

// --- batch ---

TfrmDouble::BatchCounts TfrmDouble::BatchApproval(int kind) {
    // The returned counts describe the run; with no module, no grid or another kind they come back
    // all zero.
    BatchCounts counts;
    TdmDouble* dm = DoubleModule();
    // Only approve and cancel approval can run as a batch.
    if (!dm || !gdHead || (kind != kApprove && kind != kCancelApproval)) return counts;
    TClientDataSet& head = *dm->cdsMain;
    // The selection is copied before the loop, so the rows worked on do not change as documents
    // change.
    const std::vector<TBookmark> rows = gdHead->SelectedList();
    // BatchRunning stays set for the whole run and is cleared on both the normal and the exception
    // exit.
    BatchRunning = true;
    std::vector<std::string> refusals;
    // ask is cleared by a Yes-to-all reply; after that neither success texts nor error questions
    // are shown.
    bool ask = true;
    TfrmShowStatus* progress = nullptr;
    TClientDataSet cursor;
    try {
        // The progress window and the cursor exist only when rows are selected; the loop only runs
        // in that case, so it finds them both.
        if (!rows.empty()) {
            progress = Construct<TfrmShowStatus>(this);
            batchProgress_ = progress;
            // The progress window converts texts with the same code pages and modes as this
            // window.
            if (progress->KlConverter && KlConverter)
                progress->KlConverter->UseSettings(KlConverter->SystemCodePage(), KlConverter->UICodePage(),
                                                   KlConverter->DBCodePage(), KlConverter->UIConvertMode(),
                                                   KlConverter->DBConvertMode());
            progress->AllowCancel(true);
            progress->ShowDisplayStatus(
                kind == kApprove ? GetLangText("TfrmDouble", "sBatchConfirm", true, GB("整批审核"))
                                 : GetLangText("TfrmDouble", "sBatchUnConfirm", true, GB("整批撤销审核")),
                0, static_cast<int>(rows.size()));
            head.DisableControls();
            // The documents are read through a cursor of their own: moving the window's
            // cursor would run its scroll reactions (colours, counters) once per document.
            cursor.CloneCursor(head, false);
            // From here BuildApprovalRequest and DocumentKeyText read the batch row through the
            // cloned cursor.
            approvalSource_ = &cursor;
        }
        for (const TBookmark& row : rows) {
            // Cancellation is checked both before and after the progress step; either one stops
            // the loop with cancelled set.
            if (progress->Cancelled()) {
                counts.cancelled = true;
                break;
            }
            progress->StepStatus();
            if (progress->Cancelled()) {
                counts.cancelled = true;
                break;
            }
            // A row whose bookmark is no longer valid is skipped and not counted.
            if (!cursor.BookmarkValid(row)) continue;
            cursor.GotoBookmark(row);
            TField* status = cursor.FindField(StatusField);
            TField* sign = cursor.FindField(SignStatusField);
            const std::string s = status ? Trim(status->AsString()) : std::string();
            // Only documents outside the e-sign flow, with sign status absent or "N", take part;
            // approval needs an empty or "N" status and cancel needs "Y", so "U" documents are
            // skipped in a batch.
            const bool eligible = status && (!sign || Trim(sign->AsString()) == "N") &&
                                  (kind == kApprove ? (s.empty() || s == "N") : s == "Y");
            if (!eligible) continue;
            // total counts only eligible documents; done, failed and errors split them.
            ++counts.total;
            // The label is read before the call, while the cursor is still on this document.
            const std::string key = DocumentKeyText();
            try {
                Variant request, answer;
                bool refused = false;
                // No date dialog in a batch: the date comes from SYS025 or the document's date
                // field.
                const bool ok = RunApproval(kind, false, request, answer, refused);
                int reply = 0;
                if (ok) {
                    AfterApprovalOk(kind, request, answer);
                    if (ask) ShowApprovalAnswer(true, answer);
                } else {
                    AfterApprovalFailed(kind, request, answer);
                    const Variant desc = Element(answer, 1);
                    const std::string severity = desc.IsArray() ? AnswerText(Element(desc, 0)).substr(0, 1) : std::string();
                    // Only a failure of severity "E" asks the user, and only while ask holds; the
                    // reply decides whether the batch goes on.
                    if (ask && severity == "E" && Brokers) {
                        std::vector<FormatArg> args;
                        const Variant list = Element(desc, 2);
                        if (list.IsArray())
                            for (int i = list.LowBound(1); i <= list.HighBound(1) && args.size() < 10; ++i)
                                args.emplace_back(AnswerText(list[i]));
                        reply = Brokers->ShowCodedMessage("T", AnswerText(Element(desc, 1)), args);
                    }
                }
                // A document counts as done only on success; every failure adds a line with its
                // key and the server's text, or its error code when there is no text.
                if (ok && reply == 0) {
                    ++counts.done;
                } else {
                    ++counts.failed;
                    std::string reason = AnswerText(Element(answer, 2));
                    if (reason.empty()) reason = AnswerText(Element(answer, 0));
                    refusals.push_back(key + (reason.empty() ? std::string() : ": " + Trim(reason)));
                    if (reply == mrYesToAll) ask = false;
                    // Yes and Yes-to-all go on; any other reply stops the batch as cancelled,
                    // while a failure nobody was asked about goes on with reply 0.
                    if (reply != 0 && reply != mrYes && reply != mrYesToAll) {
                        counts.cancelled = true;
                        break;
                    }
                }
            } catch (const std::exception& e) {
                ++counts.errors;
                refusals.push_back(key + ": " + e.what());
            }
        }
    } catch (...) {
        // On an exception from outside the per-document handler the batch state, the controls and
        // the progress window are restored before it is passed on.
        approvalSource_ = nullptr;
        head.EnableControls();
        if (progress) Free(progress);
        batchProgress_ = nullptr;
        batchTxn_ = Variant();
        BatchRunning = false;
        throw;
    }
    // The kept transaction object and the batch cursor are let go before the summary.
    batchTxn_ = Variant();
    approvalSource_ = nullptr;
    if (cursor.Active()) cursor.Close();
    if (progress) {
        progress->CloseStatus();
        Free(progress);
        batchProgress_ = nullptr;
        if (Widget()) Widget()->activateWindow();
    }
    // The selection is cleared whatever the outcome.
    gdHead->UnselectAll();
    std::string list;
    // Each refusal goes on its own line of the summary.
    for (const std::string& r : refusals) list += "\r\n" + r;
    std::string text;
    // The counts fill the text in the order total, done, errors, failed; 5 eligible with 3 done, 1
    // error and 1 failed give 5, 3, 1, 1 and two listed lines, because errors also add a line.
    if (!refusals.empty())
        text = Format(GetLangText("TfrmDouble", "sConfirmInfo", true,
                                  GB("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s")),
                      {counts.total, counts.done, counts.errors, counts.failed, list});
    else
        text = Format(GetLangText("TfrmDouble", "sConfirmInfo2", true, GB("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.")),
                      {counts.total, counts.done, counts.errors, counts.failed});
    // The summary is returned and also kept in lastBatch_.
    counts.summary = text;
    lastBatch_ = counts;
    // Controls were disabled only when rows were selected, so only then are they enabled here.
    if (!rows.empty()) head.EnableControls();
    if (Brokers) Brokers->ShowCodedMessage("I", "200010", {text});
    // The whole list again with its new statuses (a refresh from the current document on
    // would drop the documents before it from the list the user selected in).
    BatchRunning = false;
    // Read again with the last condition and order, so the selected documents show their new
    // statuses.
    if (!rows.empty()) RunQuery(head, LastCondition(), LastOrder());
    ApplyRights();
    return counts;
}

}  // namespace tv
