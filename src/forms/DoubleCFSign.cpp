// The master/detail window's hand-off to the e-sign workflow: the settings per document type,
// whether an action needs e-sign, the send commands in place of the direct ones, sending a
// document (the transaction manager's check, the mapped fields, the job queued through the
// broker), the signing progress, the two commands that settle what the workflow finished with,
// and the message-centre link to the document.

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <unistd.h>

#include "dialogs/FEFInfo.h"
#include "dialogs/SetEFINFO.h"
#include "forms/DoubleCF.h"
#include "platform/automation/Automation.h"
#include "platform/net/SocketConnection.h"
#include "platform/os/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/SpeedButton.h"
#include "runtime/LibStrs.h"
#include "runtime/LibSys.h"
#include "runtime/UserDefINI.h"

namespace tv {

namespace {

// Decides whether a document's status changes must go through the e-sign workflow and sends it
// there. Settings rows for the program are loaded into the parallel SignSettingKeys and
// SignSettingData, and IsSignRequired picks the row for the document type, or the "****" row, and
// compares the sign status and approval status with it; through DirectApprovalBlocked the same
// rule disables the direct commands. SendToSign runs a fixed series of checks, one stopping the
// send on failure, then queues one job through the broker and reads the document again.
// ParseSignStatus turns the workflow's XML into rows for the progress view, the settle commands
// approve directly or write a sign status, and BuildPagerMessage sends a link to the document to
// the message centre. GB converts a UTF-8 literal to code page 936 for the fallback texts.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// Separates the nine setting columns stored for one document type in SignSettingData.
constexpr char kSettingSeparator = '\x03';

// The i-th element counted from the array's low bound; a non-array, multi-dimensional or too short
// value gives an empty Variant.
Variant Element(const Variant& a, int i) {
    return a.IsArray() && a.DimCount() == 1 && a.HighBound(1) >= a.LowBound(1) + i ? a[a.LowBound(1) + i] : Variant();
}
// A blank value or a nested array reads as empty text.
std::string ValueText(const Variant& v) { return v.IsBlank() || v.IsArray() ? std::string() : VarToStr(v); }

// Splits a comma list of key fields, trims each entry and keeps the text before its first space;
// empty entries are dropped.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    for (const std::string& raw : SplitString(list, ',')) {
        std::string name = Trim(raw);
        name = name.substr(0, name.find(' '));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// Fields of these types go to the workflow marked "N"; any other field, or a mapped field that is
// not found, goes as "C".
bool IsNumberType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat; }

// The text between <tag> and </tag>, first occurrence at or after from; npos-safe.
std::string Between(const std::string& s, const std::string& tag, std::size_t& from) {
    // On a match from moves past the closing tag, so repeated calls walk through repeated tags;
    // "<a>x</a><a>y</a>" from 0 gives "x" with from at 8, then "y" with from at 16, then empty
    // with from unchanged, which callers use as the end.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t a = s.find(open, from);
    if (a == std::string::npos) return {};
    const std::size_t b = s.find(close, a + open.size());
    if (b == std::string::npos) return {};
    from = b + close.size();
    return s.substr(a + open.size(), b - a - open.size());
}
std::string Between(const std::string& s, const std::string& tag) {
    // Reads the first occurrence only, from the start of the text.
    std::size_t from = 0;
    return Between(s, tag, from);
}

// The workflow escapes its texts; they are shown as the characters they stand for.
std::string Unescape(const std::string& s) {
    // One pass over the text: "&amp;lt;" becomes "&lt;", not "<"; an "&" that starts no listed
    // entity is copied as it is.
    static const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (const auto& [from, to] : entities) {
                const std::size_t n = std::char_traits<char>::length(from);
                if (s.compare(i, n, from) == 0) {
                    out += to;
                    i += n;
                    done = true;
                    break;
                }
            }
        if (!done) out += s[i++];
    }
    return out;
}

// Escapes only "<", ">" and "&", enough for text placed between tags; quotes are left as they are.
std::string HtmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Reading one byte short of the buffer keeps the zero the buffer starts with at its end; a failure
// gives "localhost".
std::string HostName() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string("localhost");
}

// Shows the wait cursor while the object lives; the destructor restores it even when the call
// throws.
class HourGlass {
public:
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- settings ---

bool TfrmDouble::SignSettingsFromForms() const { return Brokers && Trim(Brokers->GetSysValue("SYS174")) == "Y"; }

// The e-sign button shows only with SYS060 at "Y" and a sign status field; without form settings
// the program's texts 5 and 6 must both be set as well.
void TfrmDouble::PrepareSign() {
    bool visible = false;
    if (Brokers) {
        const bool sys060 = Trim(Brokers->GetSysValue("SYS060")) == "Y";
        if (sys060 && SignSettingsFromForms())
            visible = !SignStatusField.empty();
        else
            visible = !Trim(Brokers->ProgramText5).empty() && !Trim(Brokers->ProgramText6).empty() &&
                      !SignStatusField.empty() && sys060;
    }
    for (TControl* c : {static_cast<TControl*>(btnRivulet), static_cast<TControl*>(btnSepRivulet)})
        if (c) c->SetVisible(visible);
    // The settings are loaded whether or not the button shows; IsSignRequired checks the button
    // itself.
    LoadSignSettings();
}

// Runs the settings query and keeps column 0 of each row as its key and columns 1 to 9 joined by
// the separator as its data; both lists are cleared first, so a failed query leaves them empty.
void TfrmDouble::FillSignSettings(const std::string& sql, const std::string& columns) {
    SignSettingKeys.clear();
    SignSettingData.clear();
    if (!Brokers) return;
    Variant rows;
    try {
        Brokers->CallServerProc("SimpleSql", VarArrayOf({sql, columns, Brokers->DatabaseName, "N"}), rows);
    } catch (const std::exception& e) {
        WriteAlertLog(Brokers->ProgramID, std::string("LoadSignSettings: ") + e.what(), "D");
        return;
    }
    if (!rows.IsArray()) return;
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant row = rows[i];
        if (!row.IsArray()) continue;
        std::string data;
        // Column k of the row becomes part k-1 of the data, which IsSignRequired reads as p[k-1].
        for (int k = 1; k <= 9; ++k) data += (k > 1 ? std::string(1, kSettingSeparator) : std::string()) + ValueText(Element(row, k));
        SignSettingKeys.push_back(Trim(ValueText(Element(row, 0))));
        SignSettingData.push_back(data);
    }
}

void TfrmDouble::LoadSignSettings() {
    if (SignSettingsFromForms()) {
        LoadSignSettingsAlt();
        return;
    }
    const std::string program = Brokers ? Brokers->ProgramID : std::string();
    // Program settings: one row per document type from the ten named columns, with column 0 the
    // type.
    FillSignSettings(" SELECT MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008  FROM $$ADMMQ AS ADMMQ "
                     " LEFT JOIN $$ADMMR AS ADMMR ON (MQ001=MR001 AND MQ002=MR002)  WHERE MQ001= " + QuotedStr(program) +
                         " order by MQ002",
                     "MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008");
}

void TfrmDouble::LoadSignSettingsAlt() {
    const std::string program = Brokers ? Brokers->ProgramID : std::string();
    // Form settings in the same ten-column shape; the filler columns come back empty and the last
    // one as "N", so p[8] is "N" and cancel void never needs e-sign with these settings.
    FillSignSettings(" SELECT MC002, MC006, '' AAA, '' MD003, '' MD005, '' MD004,'' BBB, MC007, MC008, 'N' CCC  FROM $$EFSMC "
                     " WHERE MC001 = " + QuotedStr(program) + " ORDER BY MC002 ",
                     "MC002,MC006,AAA,MD003,MD005,MD004,BBB,MC007,MC008,CCC");
}

// --- the rule ---

bool TfrmDouble::IsSignRequired(int action) {
    // Decides whether the action on the current document must go through e-sign; with approval the
    // chosen setting's mode is also recorded in SignMode.
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) return false;
    // Key values are saved first, because the document type is read from KeyValues[1].
    dm->SaveKeyValues();
    if (!btnRivulet || !btnRivulet->Visible() || SignSettingKeys.empty()) return false;
    const std::string type = Trim(ValueText(dm->KeyValues[1]));
    int at = -1;
    // The row for the document's own type is preferred; the "****" row applies only when the type
    // has none.
    for (std::size_t i = 0; i < SignSettingKeys.size() && at < 0; ++i)
        if (SignSettingKeys[i] == type) at = static_cast<int>(i);
    for (std::size_t i = 0; i < SignSettingKeys.size() && at < 0; ++i)
        if (SignSettingKeys[i] == "****") at = static_cast<int>(i);
    if (at < 0) return false;
    std::vector<std::string> p = SplitString(SignSettingData[static_cast<std::size_t>(at)], kSettingSeparator);
    // Data with fewer than nine parts is padded, so missing parts read as empty and not as "Y".
    p.resize(9);
    std::string s, a;
    try {
        if (TField* f = dm->cdsMain->FindField(SignStatusField)) s = Trim(f->AsString());
        if (TField* f = dm->cdsMain->FindField(StatusField)) a = Trim(f->AsString());
    } catch (const std::exception&) {
    }
    // A document without a sign status never needs e-sign.
    if (s.empty()) return false;
    switch (action) {
        case kApprove:
            // Approval needs setting mode "Y", "C" or "y", sign status "0", "2" or "N", and
            // approval status exactly "N"; an empty status does not qualify here.
            if ((p[0] == "Y" || p[0] == "C" || p[0] == "y") && (s == "0" || s == "2" || s == "N") && a == "N") {
                SignMode = p[0];
                return true;
            }
            return false;
        // Each other action reads its own setting part: cancel approval p[6], void p[7], cancel
        // void p[8].
        case kCancelApproval: return p[6] == "Y" && (s == "0" || s == "3" || s == "N") && a == "Y";
        case kVoid: return p[7] == "Y" && (s == "0" || s == "2" || s == "N") && a == "N";
        case kCancelVoid: return p[8] == "Y" && (s == "0" || s == "N") && a == "V";
        default: return false;
    }
}

bool TfrmDouble::DirectApprovalBlocked(int kind) {
    // True blocks the direct command, so ApprovalAllowed leaves it to the send command.
    return btnRivulet && btnRivulet->Visible() && !SignStatusField.empty() && IsSignRequired(kind);
}

// --- command state ---

void TfrmDouble::ShowSettleCommands() {
    // Both settle commands start disabled; each early return keeps them so.
    for (TMenuItem* item : {mConfirmErp, mUpdateConfirm})
        if (item) item->SetEnabled(false);
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty() || dm->cdsMain->State() != dsBrowse ||
        GetFormMode() != fmBrowse)
        return;
    TField* status = dm->cdsMain->FindField(StatusField);
    TField* sign = dm->cdsMain->FindField(SignStatusField);
    if (!status || !sign) return;
    const std::string a = Trim(status->AsString()), s = Trim(sign->AsString());
    // The same command cancels an approved document and approves any other, so its caption follows
    // the status.
    if (mConfirmErp)
        mConfirmErp->SetCaption(a == "Y" ? GetLangText("TfrmDouble", "sUnConfirmErp", true, GB("取消审核'未处理'单据"))
                                         : GetLangText("TfrmDouble", "sConfirmErp", true, GB("审核'已核准'单据")));
    const auto bit = [this](int b) { return ((Rights >> b) & 1u) != 0; };
    // A document the workflow still holds is settled by the workflow alone.
    const bool held = s == "1" || s == "4" || s == "5" || s == "6" || s == "S";
    if (held) return;
    if (a.empty() || a == "N") {
        // Approving directly what the workflow has not approved would go round the e-sign.
        if (mConfirmErp) mConfirmErp->SetEnabled(CanConfirm && bit(5) && s == "3");
        if (mUpdateConfirm) mUpdateConfirm->SetEnabled(s == "3");
    } else if (a == "Y") {
        // An approved document can be cancelled directly only with sign status "0" and cancel
        // rights.
        if (mConfirmErp) mConfirmErp->SetEnabled(CanUnconfirm && bit(6) && s == "0");
    } else if (a == "U") {
        // For status "U" the approve command follows the window's approve button, and writing "0"
        // is offered while the sign status is anything else.
        if (mUpdateConfirm) mUpdateConfirm->SetEnabled(s != "0");
        if (mConfirmErp && btnConfirm) mConfirmErp->SetEnabled(btnConfirm->Enabled());
    }
}

void TfrmDouble::UpdateSignCommands() {
    // The e-sign button is enabled only while visible and while the first-record button is
    // enabled.
    if (btnRivulet) btnRivulet->SetEnabled(btnRivulet->Visible() && btnFirst && btnFirst->Enabled());
    if (!btnRivulet || !btnRivulet->Visible() || SignStatusField.empty()) {
        for (TMenuItem* item : {miGoConfirm, miGoUnConfirm, miGoInvalid, miViewRivulet})
            if (item) item->SetEnabled(false);
        return;
    }
    TdmDouble* dm = DoubleModule();
    TField* sign = dm && dm->cdsMain && dm->cdsMain->Active() && !dm->cdsMain->IsEmpty()
                       ? dm->cdsMain->FindField(SignStatusField)
                       : nullptr;
    const std::string s = sign ? Trim(sign->AsString()) : std::string();
    // Viewing the progress needs a sign status field on a non-empty record and browse mode,
    // whatever its value.
    if (miViewRivulet) miViewRivulet->SetEnabled(sign != nullptr && GetFormMode() == fmBrowse);
    const bool browse = GetFormMode() == fmBrowse && dm && dm->cdsMain->State() == dsBrowse;
    const auto bit = [this](int b) { return ((Rights >> b) & 1u) != 0; };
    // While the workflow holds the document no edit, delete, direct change or new send is
    // possible.
    if (s == "1" || s == "4" || s == "5" || s == "6" || s == "S") {
        for (TComponent* c : std::initializer_list<TComponent*>{btnEdit, miEdit, btnDelete, miDelete, btnConfirm, miConfirm,
                                                                btnUnConfirm, miUnConfirm, btnInvalid, miInvalid,
                                                                miGoConfirm, miGoUnConfirm, miGoInvalid})
            SetEnabledOf(c, false);
        return;
    }
    // In sign states "0", "2" and "3" each send command needs browse mode, CanSendToSign, the
    // status and rights a direct command would need, and an e-sign rule for its action.
    if (s == "0" || s == "2" || s == "3") {
        const std::string a = dm->cdsMain->FindField(StatusField) ? Trim(dm->cdsMain->FieldByName(StatusField).AsString())
                                                                   : std::string();
        struct Send {
            TMenuItem* item;
            int action;
            bool statusAllows;
        };
        const Send sends[] = {
            {miGoConfirm, kApprove, (a.empty() || a == "N" || a == "U") && CanConfirm && bit(5)},
            {miGoUnConfirm, kCancelApproval, (a == "Y" || a == "U") && CanUnconfirm && bit(6)},
            {miGoInvalid, kVoid, (a.empty() || a == "N") && CanVoid && bit(7)},
        };
        for (const Send& x : sends)
            if (x.item) x.item->SetEnabled(browse && CanSendToSign && x.statusAllows && IsSignRequired(x.action));
        return;
    }
    // Any other sign state, empty included, allows no send and no view.
    for (TMenuItem* item : {miGoConfirm, miGoUnConfirm, miGoInvalid, miViewRivulet})
        if (item) item->SetEnabled(false);
}

// --- sending ---

bool TfrmDouble::IsQueuedForSign() {
    // True when the queue already holds a job for this company, program and document key.
    if (!Brokers) return false;
    Variant answer;
    return Brokers->CheckValue("EFJOBQUE", "02",
                               VarArrayOf({Brokers->CompanyID, Brokers->ProgramID, SignDocumentKeyText()}), answer);
}

// The document key as the workflow knows it: values trimmed and joined by "||", such as
// "A01||0001", always read from the head, with NewNumber for an auto-numbered document being
// added.
std::string TfrmDouble::SignDocumentKeyText() const {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain || !dm->cdsMain->Active()) return {};
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    std::string key;
    bool first = true;
    for (const std::string& name : Names(dm->KeyFields)) {
        TField* f = dm->cdsMain->FindField(name);
        const bool renumbered = GetFormMode() == fmAdd && dm->IsAutoNumber && SameText(name, numberField);
        key += (first ? "" : "||") + (renumbered ? NewNumber : f ? Trim(f->AsString()) : std::string());
        first = false;
    }
    return key;
}

bool TfrmDouble::SendToSign(int action, bool showErrors) {
    // Recorded first, as in ChangeApproval, for the program's own checks.
    LastApprovalKind = action;
    TdmDouble* dm = DoubleModule();
    if (!dm || !Brokers || !dm->cdsMain || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) return false;
    // 1. One job per document at a time.
    if (IsQueuedForSign()) {
        Brokers->ShowCodedMessage("E", "200130");
        return false;
    }
    const bool fromForms = SignSettingsFromForms();
    // Without form settings the program's texts 5 and 6 must both be set.
    if (!(fromForms || (!Trim(Brokers->ProgramText5).empty() && !Trim(Brokers->ProgramText6).empty()))) return false;
    if (!IsSignRequired(action) || !dm->CheckRightsBeforeSave()) return false;
    // 2. The program's own check.
    if (!CanChangeApproval(action)) return false;
    // 3. The field mapping.
    dm->SaveKeyValues();
    const std::string type = Trim(ValueText(dm->KeyValues[1]));
    Variant mapping;
    if (!Brokers->QueryData("ADMMQ", "02", VarArrayOf({Brokers->ProgramID, type}), mapping)) {
        // A failed lookup shows its message only when no data came back; an empty result always
        // shows it, when errors are shown.
        if (showErrors && !mapping.IsArray()) Brokers->ShowCodedMessage("E", "200132");
        return false;
    }
    if (!mapping.IsArray() || mapping.ElementCount() == 0) {
        if (showErrors) Brokers->ShowCodedMessage("E", "200132");
        return false;
    }
    // 4. Fields, tags and values.
    std::string numberField;
    dm->GetNumberFieldName(numberField);
    const std::string headTable = Trim(Brokers->GetServerValue("M11_TABLE"));
    const std::string bodyTable = Trim(Brokers->GetServerValue("D11_TABLE"));
    std::string fieldList, tagList;
    std::vector<Variant> names, values;
    // Each mapping row names a field in column 3, its table in column 4 and the workflow's id in
    // column 5; the table decides whether it is read from the head or the first body.
    for (int i = mapping.LowBound(1); i <= mapping.HighBound(1); ++i) {
        const Variant row = mapping[i];
        // The mapping is read up to its first row that is not an array.
        if (!row.IsArray()) break;
        const std::string field = Trim(ValueText(Element(row, 3))), table = Trim(ValueText(Element(row, 4))),
                          id = Trim(ValueText(Element(row, 5)));
        const bool head = SameText(table, headTable);
        TField* f = nullptr;
        if (head) f = dm->cdsMain->FindField(field);
        else if (SameText(table, bodyTable) && dm->cdsBody1 && dm->cdsBody1->Active()) f = dm->cdsBody1->FindField(field);
        std::string value;
        // A field found nowhere sends an empty value; a new auto-numbered document sends NewNumber
        // for its number field.
        if (f) value = head && GetFormMode() == fmAdd && dm->IsAutoNumber && SameText(field, numberField) ? NewNumber : f->AsString();
        const std::string kind = f && IsNumberType(f->DataType()) ? "N" : "C";
        // Example: id 7, a text field holding "A01" in the head gives "7,C,A01;" in the field list
        // and "M;field,C,7||" in the tag list.
        fieldList += id + "," + kind + "," + value + ";";
        tagList += std::string(head ? "M;" : "D;") + field + "," + kind + "," + id + "||";
        names.emplace_back(field);
        values.emplace_back(value);
    }
    // The trailing "||" of the last tag is dropped.
    if (tagList.size() >= 2) tagList.resize(tagList.size() - 2);
    // Two rows of names and values, one column per mapped field; with no fields there is still one
    // column.
    Variant fieldValues = Variant::CreateArray({{0, 1}, {0, std::max(0, static_cast<int>(names.size()) - 1)}});
    for (std::size_t i = 0; i < names.size(); ++i) {
        fieldValues.PutElement({0, static_cast<int>(i)}, names[i]);
        fieldValues.PutElement({1, static_cast<int>(i)}, values[i]);
    }
    // The names and values stay in ReturnValue after the send.
    ReturnValue = fieldValues;
    // 5. Key condition and action code.
    std::string condition;
    if (!dm->GetKeyCondition(condition)) return false;
    // Actions go to the workflow as "0" approve, "1" cancel approval, "2" void, "3" cancel void.
    const std::string code = action == kApprove ? "0" : action == kCancelApproval ? "1" : action == kVoid ? "2"
                             : action == kCancelVoid ? "3" : "-1";
    // 6. The server's check: the same request as a direct change, checked and not written.
    Variant request;
    // An approval asks for its date here as a direct one does; turning the dialog down ends the
    // send.
    if (!BuildApprovalRequest(action, true, request)) return false;
    Variant pair;
    GetTransactionComponent(pair);
    // The check fills the same three slots as CallTransactionManager, so ShowApprovalAnswer reads
    // both alike.
    Variant answer = Variant::ArrayOf({Variant(), Variant(), Variant()});
    bool ok = false;
    {
        Variant txn;
        try {
            txn = SignTransactionObject();
            HourGlass wait;
            ok = txn.Call("DoCheck", {request, pair}).AsBoolean();
            if (ok) {
                answer.PutElement({2}, txn.Get("ReturnSeq"));
            } else {
                answer.PutElement({0}, txn.Get("ErrorCode"));
                answer.PutElement({1}, txn.Get("ResultDesc"));
                answer.PutElement({2}, txn.Get("ErrorDescript"));
            }
        } catch (const std::exception& e) {
            WriteAlertLog(Brokers->ProgramID, std::string("SendToSign: ") + e.what(), "D");
            // An exception becomes a coded error of severity "E" carrying its text, which stops
            // the send.
            answer.PutElement({1}, VarArrayOf({"E", "000032", VarArrayOf({std::string(e.what())})}));
            ok = false;
        }
        try {
            // CloseCOM runs whatever the check returned; its failure is only logged.
            if (txn.IsObject()) txn.Call("CloseCOM");
        } catch (const std::exception& e) {
            WriteAlertLog(Brokers->ProgramID, std::string("SendToSign: ") + e.what(), "D");
        }
    }
    // A failure of any severity other than "E" is shown and the send goes on.
    if (!ShowSignCheckAnswer(ok, answer)) return false;
    // 7. Sign details.
    Variant details;
    // The sign details dialog is skipped only for mode "Y" on a document being added; then the
    // details are 1 and the user.
    if (AskSignDetails()) {
        if (!AskSignInfo(this, details)) return false;
    } else {
        details = VarArrayOf({1, Brokers->UserID});
    }
    // 8. Print format.
    std::string voucher;
    GetVoucherKey(voucher);
    // The print format is looked up by the report program upper-cased and the voucher key.
    const std::string format = TUserDefIni().GetPrintFormat(UpperCase(Trim(ReportProgram)), voucher);
    // 9. Pictures of the printed pages, one more try from the start when it fails.
    Variant imageBytes, imageSizes;
    // Pictures are made unless CreatePictureFlag is "N" or the form settings apply.
    const bool withImages = !SameText(Trim(CreatePictureFlag), "N") && Trim(Brokers->GetSysValue("SYS174")) != "Y";
    if (withImages) {
        std::string failure;
        // A failed attempt is tried once more from rendering; only the second failure's text is
        // kept.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                std::string stream;
                const std::string sizes = ReadSignImages(
                    RenderSignImages(Brokers->CompanyID, format, SignDocumentKeyText(), ReportProgram), true, stream);
                imageBytes = Variant::FromBytes(stream);
                imageSizes = sizes;
                failure.clear();
                break;
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (!failure.empty()) {
            // The failure is logged with the time in front and the send stops.
            WriteAlertLog(Brokers->ProgramID, FormatDateTime("YYYY-mm-DD HH:nn:ss", Now()) + failure, "D");
            ShowMessage(ToDisplayText(GB("送签生成图片失败，请检查相关设置，\r并把log文件发给研发相关人员进行分析！")));
            return false;
        }
    }
    // 10. The job.
    const std::string table = Trim(Brokers->GetServerValue("M11_TABLE")) + ";" + Trim(Brokers->GetServerValue("M11_KEY")) +
                              "||" + Trim(Brokers->GetServerValue("D11_TABLE")) + ";" +
                              Trim(Brokers->GetServerValue("D11_KEY"));
    const std::string key = SignDocumentKeyText();
    TField* sign = dm->cdsMain->FindField(SignStatusField);
    // The job starts with column 1 of the first mapping row, the key condition, field list, action
    // code, report program, current sign status, key, the class and program pair and the two sign
    // details; the pictures come only when made.
    std::vector<Variant> elements{Element(mapping[mapping.LowBound(1)], 1), condition, fieldList, code, ReportProgram,
                                  sign ? Trim(sign->AsString()) : std::string(), key, Element(pair, 0), Element(pair, 1),
                                  Element(details, 0), Element(details, 1), format};
    if (withImages) {
        elements.push_back(imageBytes);
        elements.push_back(imageSizes);
    }
    elements.push_back(table);
    elements.push_back(tagList);
    const Variant job = Variant::ArrayOf(elements);
    // 11. Queued: the document shows it is being transferred.
    if (!Brokers->SendToSignFlow(1, job)) return false;
    Variant found;
    Brokers->CallServerProc("SimpleSql",
                            VarArrayOf({"select TOP 1 1 AS REC from EFJOBQUE(nolock) where EF001=" + QuotedStr(Brokers->CompanyID) +
                                            " and EF002=" + QuotedStr(Brokers->ProgramID) + " and EF003=" + QuotedStr(key) + " ",
                                        "REC", std::string(), "N"}),
                            found);
    // A send the broker accepted is true even when no queue row is found; then the window is not
    // read again.
    if (!found.IsArray() || found.ElementCount() == 0) return true;
    // The server marked the document with its job; the window shows what is stored now.
    ShowStoredSignStatus();
    return true;
}

namespace {

// JPG pictures where the program's settings carry the section sign, PNG otherwise.
bool SignPicturesAsJpeg(const std::string& programText5) {
    // Bytes below 0x80 stand alone; any other byte starts a two-byte character, so the pair is
    // only matched where a character begins.
    for (std::size_t i = 0; i + 1 < programText5.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(programText5[i]);
        if (ch < 0x80) continue;
        if (programText5.compare(i, 2, "\xA1\xEC") == 0) return true;
        ++i;
    }
    return false;
}

// Only letters, digits, "-" and "_": a key cannot lead the files out of their folder.
std::string PictureName(const std::string& key) {
    std::string out;
    for (unsigned char ch : StringReplaceAll(key, "||", "-"))
        out += std::isalnum(ch) || ch == '-' || ch == '_' ? static_cast<char>(ch) : '_';
    return out;
}

}  // namespace

std::pair<std::string, std::string> TfrmDouble::RenderSignImages(const std::string& company, const std::string& format,
                                                                 const std::string& key, const std::string& reportProgram) {
    // The picture type is read from the program's text 5 each time.
    const bool jpeg = SignPicturesAsJpeg(Brokers->ProgramText5);
    QString root = QString::fromStdString(Trim(ProfileFolder));
    // Pictures go under the profile folder, or the system temporary folder when none is set, in
    // "c_temp/" and the cleaned company name.
    if (root.isEmpty()) root = QDir::tempPath();
    const QString folder = QDir(root).filePath(QStringLiteral("c_temp/") + QString::fromStdString(PictureName(company)));
    if (!QDir().mkpath(folder)) throw Exception("cannot create the picture folder " + folder.toStdString());
    TdmDouble* dm = DoubleModule();
    const std::size_t keyCount = dm ? Names(dm->KeyFields).size() : 0;
    std::vector<std::string> parts;
    // The key is split on "||" back into one value per key field.
    for (std::size_t from = 0;;) {
        const std::size_t at = key.find("||", from);
        parts.push_back(key.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    // The values are padded with empties or cut to the number of key fields, at least one:
    // "A01||0001" with three key fields gives "A01", "0001", "".
    parts.resize(std::max<std::size_t>(keyCount, 1));
    std::vector<Variant> keys(parts.begin(), parts.end());
    const std::string base = PictureName(key);
    // Pictures of an earlier send of the same document would be read with these.
    for (const QString& old : QDir(folder).entryList({QString::fromStdString(base) + (jpeg ? "*.JPG" : "*.PNG")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(old));
    // The work item: keys, 1 for JPG or 2 for PNG, the path prefix the pictures are named from, 96
    // and the print format.
    const Variant work = VarArrayOf({Variant::ArrayOf(keys), jpeg ? 1 : 2, (folder + "/").toStdString() + base, 96, format});
    // The arguments go by reference; an object left in the fifth slot is told to quit.
    std::vector<Variant> args{VarArrayOf({Brokers->UserID, company, reportProgram}), Variant(), VarArrayOf({11, 0, work}), 0,
                              Variant()};
    // Without a host object no pictures can be drawn, which the caller's retry loop catches.
    if (!Brokers->HostObject.IsObject()) throw Exception("no host to draw the pictures");
    Brokers->HostObject.CallRef("ExecWork", args);
    if (args[4].IsObject()) args[4].Call("Quit");
    // The name prefix and folder are what ReadSignImages looks for.
    return {base, folder.toStdString()};
}

// Reads the pictures in name order into one stream and returns their sizes: files of 1200 and 800
// bytes give "1200;800"; with no files the sizes are empty and the stream is unchanged.
std::string TfrmDouble::ReadSignImages(const std::pair<std::string, std::string>& images, bool remove, std::string& stream) {
    const bool jpeg = SignPicturesAsJpeg(Brokers->ProgramText5);
    const QDir folder(QString::fromStdString(images.second));
    const QStringList files = folder.entryList({QString::fromStdString(PictureName(images.first)) + (jpeg ? "*.JPG" : "*.PNG")},
                                               QDir::Files, QDir::Name);
    std::string sizes;
    for (const QString& name : files) {
        QFile f(folder.filePath(name));
        // A picture that cannot be opened throws, and the caller counts the attempt as failed.
        if (!f.open(QIODevice::ReadOnly)) throw Exception("cannot read the picture " + f.fileName().toStdString());
        const QByteArray bytes = f.readAll();
        stream.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        sizes += (sizes.empty() ? "" : ";") + std::to_string(bytes.size());
    }
    if (remove)
        for (const QString& name : files) QFile::remove(folder.filePath(name));
    return sizes;
}

void TfrmDouble::ShowStoredSignStatus() {
    // Read again rather than written here: the document was just saved (a new one is still on
    // screen in Add) or is on screen as stored.
    if (GetFormMode() == fmBrowse) RequeryLast();
    else SignRequeryPending = true;
    // Commands follow the new status at once, whether the record was read again now or later.
    UpdateCommandState();
}

// Writes a sign status into the head and saves it; true only when the save succeeded, and the
// document is read again in browse mode either way.
bool TfrmDouble::WriteSignStatus(const std::string& value) {
    TdmDouble* dm = DoubleModule();
    TField* sign = dm && dm->cdsMain ? dm->cdsMain->FindField(SignStatusField) : nullptr;
    if (!sign) return false;
    TClientDataSet& head = *dm->cdsMain;
    bool ok = false;
    try {
        head.Edit();
        SetFieldValue(sign, value, false);
        head.Post();
        // Commands follow the posted value before the save goes out.
        UpdateCommandState();
        ok = dm->ApplyChanges(head);
    } catch (const std::exception& e) {
        if (!dynamic_cast<const EAbort*>(&e)) WriteAlertLog(Brokers ? Brokers->ProgramID : "DoubleCF", e.what(), "D");
        if (head.State() != dsBrowse) head.Cancel();
    }
    // A refused change is taken out of the change log so it does not go with the next save.
    if (!ok && head.ChangeCount() > 0) head.CancelUpdates();
    if (GetFormMode() == fmBrowse) RequeryLast();
    UpdateCommandState();
    return ok;
}

// True when the send may go on: on success, or on a failure whose severity is not "E".
bool TfrmDouble::ShowSignCheckAnswer(bool ok, const Variant& answer) {
    // The check answers as an approval does; only its success has nothing to tell.
    return ok || ShowApprovalAnswer(false, answer);
}

// The check uses the same object as direct approvals, including the batch object while a batch
// runs.
Variant TfrmDouble::SignTransactionObject() { return TransactionObject(); }

// In-process the broker reaches the pager by its class; over the network the pager is a server
// object of its own session, like the transaction manager.
bool TfrmDouble::SendByPager(const std::string& message) {
    TdmDouble* dm = DoubleModule();
    if (!Brokers || !dm) return false;
    // On a local server the broker delivers the message as job type 2.
    if (dm->IsLocalServer()) return Brokers->SendToSignFlow(2, VarArrayOf({message}));
    if (!pagerConnection_) {
        pagerConnection_ = Construct<TSocketConnection>(this);
        pagerConnection_->SetServerName("KLBPagerC.Class1");
    }
    if (!pagerConnection_->Connected()) {
        pagerConnection_->SetAddress(dm->MIDAS->Address());
        pagerConnection_->SetPort(dm->MIDAS->Port());
        pagerConnection_->SetConnected(true);
    }
    try {
        pagerConnection_->AppServer().Call("ShowSendPallas", {Brokers->UserID, VarArrayOf({Brokers->CompanyID, Brokers->ProgramID}),
                                                              message, Variant()});
    } catch (...) {
        // A failed call drops the connection so the next message connects again; the error goes on
        // to the caller.
        pagerConnection_->SetConnected(false);
        throw;
    }
    return true;
}

// Details are asked for every send except an approval in mode "Y" of a document being added.
bool TfrmDouble::AskSignDetails() { return !(SignMode == "Y" && GetFormMode() == fmAdd); }

// --- signing progress ---

Variant TfrmDouble::ParseSignStatus(const std::string& xml) {
    // Expects RetVal with RetInfo inside; an ErrNum other than "0", a missing one included, is
    // shown with its text and gives an empty result.
    const std::string retVal = Between(xml, "RetVal");
    const std::string info = Between(retVal, "RetInfo");
    const std::string errNum = Trim(Between(info, "ErrNum"));
    if (errNum != "0") {
        const std::string text = Format(GetLangText("TfrmDouble", "sRivErrorInfo", true,
                                                    GB("取签核信息失败 !\n\r错误代号: %s\n\r错误消息: %s")),
                                        {errNum, Unescape(Between(info, "ErrDis"))});
        ShowErrorBox(text);
        return Variant();
    }
    std::vector<Variant> rows;
    // Passes are listed inside ApproveInfo, each branch inside its pass.
    const std::string passes = Between(Between(retVal, "ApproveInfo"), "PassNoInfoList");
    std::size_t at = 0;
    for (;;) {
        const std::size_t before = at;
        // Between leaves at unchanged when no further pass is found, which ends the loop.
        const std::string pass = Between(passes, "PassNoInfo", at);
        if (at == before) break;
        const std::string passNo = Trim(Between(pass, "PassNo"));
        // A pass without a number is skipped; at has already moved past it.
        if (passNo.empty()) continue;
        const std::string branches = Between(pass, "BranchInfoList");
        std::size_t b = 0;
        for (;;) {
            const std::size_t was = b;
            const std::string branch = Between(branches, "BranchInfo", b);
            if (b == was) break;
            const std::string branchNo = Trim(Between(branch, "BranchNo"));
            if (branchNo.empty()) continue;
            const std::string role = Unescape(Between(branch, "FlowRole"));
            // One row per person: the group starts at each RecTime.
            std::size_t p = 0;
            for (;;) {
                const std::size_t start = branch.find("<RecTime>", p);
                if (start == std::string::npos) break;
                std::size_t q = start;
                // Each row has eleven columns: pass, branch, role, the seven person fields in
                // order and the opinion.
                std::vector<Variant> row{passNo, branchNo, role};
                // The person fields are read in order from q, each search starting after the last
                // one found.
                for (const char* tag : {"RecTime", "ApproveTime", "ApproveRet", "RecPersonId", "RecPersonName",
                                        "ApprovePersonId", "ApprovePersonName"})
                    row.emplace_back(Unescape(Between(branch, tag, q)));
                // The signer's opinion, when the workflow gives one for this person.
                const std::size_t next = branch.find("<RecTime>", q);
                std::size_t o = q;
                const std::string opinion = Between(branch, "ApproveOpinion", o);
                // An opinion is this person's only when it ends before the next RecTime; otherwise
                // it belongs to the next person and this row gets an empty one.
                row.emplace_back(o != q && (next == std::string::npos || o <= next) ? Unescape(opinion) : std::string());
                if (o != q && (next == std::string::npos || o <= next)) q = o;
                rows.push_back(Variant::ArrayOf(row));
                // The next person is looked for after the last tag read for this one.
                p = q;
            }
        }
    }
    if (rows.empty()) return Variant();
    // An empty element follows the last row.
    rows.emplace_back();  // the closing empty element
    return Variant::ArrayOf(rows);
}

void TfrmDouble::miViewRivuletClick(TObject*) {
    if (miViewRivulet && !miViewRivulet->Enabled()) return;
    TdmDouble* dm = DoubleModule();
    if (!dm || !Brokers || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) return;
    TField* sign = dm->cdsMain->FindField(SignStatusField);
    const std::string s = sign ? Trim(sign->AsString()) : std::string();
    // Sign states "0", "S" and "N" have no progress to show.
    if (s == "0" || s == "S" || s == "N") {
        ShowErrorBox(GetLangText("TfrmDouble", "sNoRivInfo", true, GB("表单未送签或在传送中，无签核信息 !")));
        return;
    }
    // With form settings the opinion page is opened instead of the progress list.
    if (SignSettingsFromForms()) {
        ShowSignOpinion();
        return;
    }
    const std::vector<std::string> keys = Names(dm->KeyFields);
    TField* first = keys.empty() ? nullptr : dm->cdsMain->FindField(keys.front());
    Variant row;
    // The setting is looked up by the program and the first key field's value; without a match
    // nothing is shown.
    if (!Brokers->CheckValue("ADMMQ", "02", VarArrayOf({Brokers->ProgramID, first ? first->AsString() : std::string()}), row))
        return;
    std::string condition;
    if (!dm->GetKeyCondition(condition)) return;
    Variant answer;
    // The setting's column 1 and the key condition ask the server for the progress XML.
    Brokers->CallServerProc("GetEFApprove", VarArrayOf({Brokers->UserID, Element(row, 1), condition, "936"}), answer);
    const std::string xml = ValueText(answer);
    if (xml.empty()) return;
    const Variant rows = ParseSignStatus(xml);
    // With a converter the rows are converted for display before they are shown.
    if (rows.IsArray()) ShowSignStatus(this, KlConverter ? KlConverter->ToDisplay(rows) : rows);
}

void TfrmDouble::ShowSignOpinion() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !Brokers) return;
    const std::vector<std::string> keys = Names(dm->KeyFields);
    // Slots 1 to 5 take the first five key values; any key after the fifth is added to slot 5 with
    // "||", so seven keys give "k5||k6||k7".
    std::vector<std::string> v(6);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        TField* f = dm->cdsMain->FindField(keys[i]);
        const std::string value = f ? f->AsString() : std::string();
        if (i < 5) v[i + 1] = value;
        else v[5] += "||" + value;
    }
    Variant rows;
    Brokers->CallServerProc("SimpleSql",
                            VarArrayOf({" SELECT ME007 FROM $$EFSME WHERE ME001 = " + QuotedStr(Brokers->ProgramID) +
                                            " AND ME002 = " + QuotedStr(v[1]) + " AND ME003 = " + QuotedStr(v[2]) +
                                            " AND ME004 = " + QuotedStr(v[3]) + " AND ME005 = " + QuotedStr(v[4]) +
                                            " AND ME006 = " + QuotedStr(v[5]),
                                        "ME007", Brokers->DatabaseName, "N"}),
                            rows);
    // Only the first column of the first stored row is read.
    const std::string response = ValueText(Element(Element(rows, 0), 0));
    const std::string formId = Trim(Between(Between(response, "Form"), "TargetFormID"));
    const std::string sheet = Trim(Between(Between(response, "Form"), "TargetSheetNo"));
    Variant settings;
    Brokers->CallServerProc("SimpleSql",
                            VarArrayOf({" SELECT MB008, MB009, MB010, MB011 FROM KLBMB WHERE MB001 = " + QuotedStr(Brokers->CompanyID),
                                        "MB008,MB009,MB010,MB011", Brokers->DatabaseName, "N"}),
                            settings);
    const Variant ws = Element(settings, 0);
    // The company's settings row gives the service's first two call arguments, the site name and
    // the receiver; without a stored answer, form id or first setting nothing is asked.
    if (response.empty() || formId.empty() || !ws.IsArray() || Trim(ValueText(Element(ws, 0))).empty()) {
        ShowErrorBox(GetLangText("TfrmDouble", "sNoRivInfo", true, GB("表单未送签或在传送中，无签核信息 !")));
        return;
    }
    // Every value placed in the request is escaped; the sender is SignSenderAddress or, when
    // empty, this host's name.
    const std::string request = "<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>" +
                                HtmlText(SignSenderAddress.empty() ? HostName() : SignSenderAddress) + "</SenderIP><ReceiverIP>" + HtmlText(ValueText(Element(ws, 3))) +
                                "</ReceiverIP><EFSiteName>" + HtmlText(ValueText(Element(ws, 2))) + "</EFSiteName><EFLogonID>" +
                                HtmlText(Brokers->UserID) + "</EFLogonID><SystemID>Tarvo</SystemID ></LogOnInfo><RequestContent>"
                                "<ContentText><Form><TargetFormID>" + HtmlText(formId) + "</TargetFormID><TargetSheetNo>" +
                                HtmlText(sheet) + "</TargetSheetNo></Form></ContentText></RequestContent></Request>";
    Variant answer;
    Brokers->CallServerProc("CallWebService",
                            VarArrayOf({ValueText(Element(ws, 0)), ValueText(Element(ws, 1)), request, "N"}), answer);
    // The opinion page's address is read from ContentText and unescaped.
    const std::string url = Unescape(Between(Between(ValueText(answer), "ContentText"), "URL"));
    if (url.empty()) return;
    // An OpenSignOpinion handler takes the address when set; otherwise the shell opens it.
    if (OpenSignOpinion) OpenSignOpinion(url);
    else ShellOpen(url);
}

// --- settling ---

void TfrmDouble::mConfirmErpClick(TObject*) {
    if (mConfirmErp && !mConfirmErp->Enabled()) return;
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain->Active() || !dm->cdsMain->FindField(StatusField)) return;
    const bool approved = Trim(dm->cdsMain->FieldByName(StatusField).AsString()) == "Y";
    // An approved document is cancelled and any other approved, both without a date dialog.
    ChangeApproval(approved ? kCancelApproval : kApprove, false);
}

void TfrmDouble::mUpdateConfirmClick(TObject*) {
    if (mUpdateConfirm && !mUpdateConfirm->Enabled()) return;
    // Writes sign status "0" to the head and saves it.
    WriteSignStatus("0");
}

// --- commands ---

void TfrmDouble::btnRivuletClick(TObject*) {
    // When sending for approval is possible the button does that at once; otherwise it drops down
    // its menu.
    if (miGoConfirm && miGoConfirm->Enabled()) {
        miGoConfirmClick(this);
        return;
    }
    if (btnRivulet && btnRivulet->Button()) btnRivulet->Button()->showMenu();
}

void TfrmDouble::miGoConfirmClick(TObject*) {
    // With no menu item the send runs without the enabled check; SendToSign makes its own checks.
    if (!miGoConfirm || miGoConfirm->Enabled()) SendToSign(kApprove, true);
}
void TfrmDouble::miGoUnConfirmClick(TObject*) {
    if (!miGoUnConfirm || miGoUnConfirm->Enabled()) SendToSign(kCancelApproval, true);
}
void TfrmDouble::miGoInvalidClick(TObject*) {
    if (!miGoInvalid || miGoInvalid->Enabled()) SendToSign(kVoid, true);
}
void TfrmDouble::RivuletClick(TObject*) {}

bool TfrmDouble::SignKeyDown(Word& key, TShiftState shift) {
    // The pop-up menus' keys: their items are not in the window's menu bar.
    struct Binding {
        Word key;
        bool alt, ctrl, shift;
        TMenuItem* item;
        void (TfrmDouble::*run)(TObject*);
    };
    // Each binding needs its key and exactly its Alt, Ctrl and Shift state; a binding with no item
    // is passed over.
    const Binding bindings[] = {
        {VK_F9, true, false, false, miGoConfirm, &TfrmDouble::miGoConfirmClick},
        {VK_F9, true, false, true, miGoUnConfirm, &TfrmDouble::miGoUnConfirmClick},
        {VK_F9, true, true, false, miGoInvalid, &TfrmDouble::miGoInvalidClick},
        {'I', false, true, true, miViewRivulet, &TfrmDouble::miViewRivuletClick},
        {'M', true, true, false, KLPager, &TfrmDouble::KLPagerClick},
    };
    for (const Binding& b : bindings)
        if (key == b.key && shift.Contains(ssAlt) == b.alt && shift.Contains(ssCtrl) == b.ctrl &&
            shift.Contains(ssShift) == b.shift && b.item) {
            // A bound key is consumed even when its item is disabled or hidden.
            key = 0;
            if (b.item->Enabled() && b.item->Visible()) (this->*b.run)(this);
            return true;
        }
    return false;
}

// --- message centre ---

std::string TfrmDouble::BuildPagerMessage() {
    // Builds the message-centre text for the current document, or empty text without a key
    // condition.
    TdmDouble* dm = DoubleModule();
    std::string condition;
    if (!dm || !Brokers || !dm->GetKeyCondition(condition)) return {};
    std::string keyText;
    for (const std::string& name : Names(dm->KeyFields)) {
        TField* f = dm->cdsMain->FindField(name);
        if (!f) continue;
        // The values are the document's: shown as text, never read as markup.
        keyText += HtmlText(f->DisplayLabel()) + " : " + HtmlText(f->AsString());
        // Each key wraps the text so far in a new paragraph: two keys give "<p><p>L1 : v1</p>L2 :
        // v2</p>".
        keyText = "<p>" + keyText + "</p>";
    }
    // The message is the "ARDX:" prefix, the program's name, "$$" and a link carrying company,
    // program and the escaped key condition around the key text.
    return "ARDX:" + Brokers->LookupProgramName(Brokers->ProgramID) + "$$" + "<font size=\"2\"><p>&nbsp</p> " +
           "<A href=\"ardx://Tarvo/" + Brokers->CompanyID + "/" + Brokers->ProgramID + "/query/" + HtmlText(condition) +
           "\">" + keyText + "</font></A>";
}

bool TfrmDouble::SendPagerMessage() {
    const std::string message = BuildPagerMessage();
    bool sent = false;
    try {
        // A PagerSend handler takes the message when set; an empty message is not sent, and an
        // exception is logged and counts as not sent.
        sent = !message.empty() && Brokers && (PagerSend ? PagerSend(message) : SendByPager(message));
    } catch (const std::exception& e) {
        WriteAlertLog(Brokers ? Brokers->ProgramID : "DoubleCF", std::string("SendPagerMessage: ") + e.what(), "D");
    }
    if (!sent) ShowMessageBox(GetLangText("TfrmDouble", "sNoTargetWindow", true, GB("目标窗口没找到！")), Caption(), fmiInformation);
    // The window is minimized whether the message went or not.
    SetWindowState(wsMinimized);
    return sent;
}

void TfrmDouble::KLPagerClick(TObject*) {
    TdmDouble* dm = DoubleModule();
    std::string condition;
    // The key condition is checked here and built again by BuildPagerMessage.
    if (dm && dm->GetKeyCondition(condition)) SendPagerMessage();
}

}  // namespace tv
