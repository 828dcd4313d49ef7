/*
 * Implements the automation object that forms call to approve or cancel a document's approval.
 * Each DoIt2 or DoCheck call clears the answer properties and unpacks the request array. It then
 * checks the program, the parameter count, the action and the user, opens a connection and hands
 * an ApprovalRequest to RunApproval. Every failure lands in the properties through Fail. The
 * connection a call opened stays in connection_ until the next successful open or CloseCOM.
 */
#include "TxnCoordinator.h"

#include "ApprovalTransaction.h"
#include "appserver/ProcessLogins.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// The index is zero-based from the array's low bound, so with a low bound of 1, i = 0 reads a[1].
// A non-array, multi-dimensional or too-short variant gives an empty Variant.
Variant Element(const Variant& a, int i) {
    return a.IsArray() && a.DimCount() == 1 && a.HighBound(1) >= a.LowBound(1) + i ? a[a.LowBound(1) + i] : Variant();
}
std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

}  // namespace

TTxnCoordinator::TTxnCoordinator(StorageFactory storage, std::string sessionUser)
    : TAutoObject("TxnCoordC.Class1"), storage_(std::move(storage)), sessionUser_(std::move(sessionUser)) {
    // a[0] is the request; a[1] is passed on but ignored.
    AddMethod("DoIt2", [this](Args& a) { return Variant(Run(a[0], a[1], true)); }, 2);
    // The same request checked, nothing written: what the e-sign hand-off asks before it queues
    // a document. A void or cancel void (no action) is checked for the document's existence.
    AddMethod("DoCheck", [this](Args& a) { return Variant(Run(a[0], a[1], false)); }, 2);
    AddProperty("ReturnSeq", [this](Args&) { return Variant(returnSeq_); });
    AddProperty("ErrorCode", [this](Args&) { return Variant(errorCode_); });
    AddProperty("ResultDesc", [this](Args&) { return resultDesc_; });
    AddProperty("ErrorDescript", [this](Args&) { return Variant(errorText_); });
    AddProcedure("CloseCOM", [this](Args&) { connection_.reset(); }, 0);
}

// ResultDesc becomes ["E", code, [args...]], the coded form a client shows. ReturnSeq is left as
// Run cleared it.
void TTxnCoordinator::Fail(const std::string& code, const std::vector<std::string>& args, const std::string& text) {
    errorCode_ = code;
    std::vector<Variant> list;
    for (const auto& a : args) list.push_back(Variant(a));
    resultDesc_ = Variant::ArrayOf({Variant("E"), Variant(code), Variant::ArrayOf(list)});
    errorText_ = text;
}

bool TTxnCoordinator::Run(const Variant& request, const Variant& component, bool write) {
    (void)component;  // one transaction manager serves every program; the pair names the program's
    // Cleared first, so a failed call never shows the answer of an earlier one.
    returnSeq_.clear();
    errorCode_.clear();
    errorText_.clear();
    resultDesc_ = Variant();
    try {
        const std::string company = Text(Element(request, 1)), user = Text(Element(request, 3));
        const Variant p = Element(request, 5);
        std::string program = Text(Element(request, 0));
        // "TXNRVMI32" becomes "RVMI32"; a name without the prefix is used as is.
        if (program.rfind("TXN", 0) == 0) program = program.substr(3);
        if (!p.IsArray() || p.DimCount() != 1) throw EServerError("The approval request has no parameter array");
        const int count = p.HighBound(1) - p.LowBound(1) + 1;
        const ProgramDef* def = FindProgram(program);
        if (!def) throw EServerError("No approval transaction for program " + program);
        const int k = static_cast<int>(def->header.key.size());
        // With a two-column key, P must have 9 elements: "", "N", the action, two key values,
        // FLAG, "", the date and the program.
        if (count != k + 7) throw EServerError("The approval request does not fit program " + program);
        const std::string action = UpperCase(Trim(Text(Element(p, 2))));
        // An empty action is accepted only by DoCheck, where it means "does the document exist".
        if (action != "DO" && action != "UNDO" && (write || !action.empty()))
            throw EServerError("Unknown approval action " + action);

        // A daemon-created object compares with its session user. In-process, the user must be
        // logged in for that company.
        const bool loggedIn = sessionUser_.empty() ? ProcessLogins::Has(user, company) : user == sessionUser_;
        if (!loggedIn) {
            const std::string text = "Refused: the request names another user than the one logged in";
            Fail("000032", {text}, text);
            return false;
        }
        std::unique_ptr<HubConnection> c;
        const ConnectResult r = OpenConnection(storage_, program, user, company, {}, c);
        if (r != ConnectResult::Ok) {
            Fail("000032", {"Refused: user, company or program unknown, or no rights"},
                 "Refused: user, company or program unknown, or no rights");
            return false;
        }
        connection_ = std::move(c);
        ApprovalRequest rq;
        rq.approve = action == "DO";
        // Key values go to the request as text, whatever type the form sent.
        for (int i = 0; i < k; ++i) rq.key.push_back(Variant(Text(Element(p, 3 + i))));
        // FLAG sits right after the key, and the approval date two places further on.
        const Variant flag = Element(p, 3 + k);
        rq.flag = flag.IsBlank() ? 0 : flag.AsInteger();
        rq.approvalDate = Trim(Text(Element(p, 5 + k)));
        if (action.empty()) {
            SqlParams keyValues(rq.key.begin(), rq.key.end());
            std::string where;
            for (const std::string& name : connection_->Program().header.key) where += (where.empty() ? "" : " AND ") + name + " = ?";
            // This only tests that a header row with this key exists; nothing is written.
            if (connection_->db().Query("SELECT 1 FROM $$" + connection_->Program().header.table + " WHERE " + where, keyValues).empty()) {
                Fail("200914", {}, connection_->Message("200914", {}));
                return false;
            }
            return true;
        }
        const ApprovalAnswer a = RunApproval(*connection_, rq, write);
        if (!a.ok) Fail(a.code, a.args, a.text);
        return a.ok;
    } catch (const Exception& e) {
        Fail("000032", {e.Message()}, e.Message());
        return false;
    }
}

}  // namespace tv
