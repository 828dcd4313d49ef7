/*
 * Applies a signer's answer to a queued e-sign job. Answer connects as the signer and reads the
 * job's action from the waiting jobs (EF006 0 or 1). It also reads the fingerprint logged when the
 * document was sent, then compares that with the document's current fingerprint and approval
 * status. A mismatch goes through refuse, which ends the job with status 9, logs an R step and may
 * reset the e-sign status to 0. Otherwise Pass and Return only move the job and e-sign status
 * through finish. A final approval first carries out the action, through RunApproval for approve
 * and cancel, or as a direct status update for void and cancel void, then finishes the job.
 */
#include "SignWorkflow.h"

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "txn/ApprovalTransaction.h"

namespace tv {

namespace {

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

// Action codes of the job: 0 approve, 1 cancel approval, 2 void, 3 cancel void.
bool StatusFits(const std::string& action, const std::string& status) {
    if (action == "0") return status.empty() || status == "N" || status == "U";
    if (action == "1") return status == "Y";
    if (action == "2") return status.empty() || status == "N";
    if (action == "3") return status == "V";
    return false;
}
// Pass statuses by action: 0 gives 1, 1 gives 4, 2 gives 5, 3 gives 6, and any other code gives 1.
const char* InFlowStatus(const std::string& action) {
    return action == "1" ? "4" : action == "2" ? "5" : action == "3" ? "6" : "1";
}
// Only a final approve leaves 3; the other three actions leave 0.
const char* ApprovedStatus(const std::string& action) { return action == "0" ? "3" : "0"; }
// A returned cancellation leaves the document approved by the workflow; a returned cancel void
// leaves it void and free to be sent again.
const char* ReturnedStatus(const std::string& action) { return action == "1" ? "3" : action == "3" ? "0" : "2"; }

// For example, {"TA001", "TA002"} gives "TA001 = ? AND TA002 = ?", with one parameter per column
// in key order.
std::string KeyCondition(const std::vector<std::string>& key) {
    std::string where;
    for (const std::string& k : key) where += (where.empty() ? "" : " AND ") + k + " = ?";
    return where;
}

}  // namespace

namespace SignWorkflow {

SignAnswerResult Answer(const StorageFactory& storage, const SignAnswer& a) {
    SignAnswerResult result;
    std::unique_ptr<HubConnection> c;
    const ConnectResult opened = OpenConnection(storage, a.program, a.signer, a.company, {}, c);
    if (opened != ConnectResult::Ok) {
        result.reason = "user " + a.signer + " cannot act for program " + a.program + " of company " + a.company;
        return result;
    }
    Storage& db = c->db();
    const ProgramDef& def = c->Program();
    const std::string& company = c->Session().company;
    std::string action, sent;
    {
        // Only the two job-table reads run under the UTF-8 code page scope; the document itself is
        // read outside it.
        CodePageScope utf8(db, kUtf8CodePage);
        SqlRows q = db.Query("SELECT EF005 FROM $$EFJOBQUE WHERE EF001 = ? AND EF002 = ? AND EF003 = ? AND EF006 IN ('0', '1')",
                             {company, def.program, a.documentKey});
        if (q.empty()) {
            result.reason = "no job of " + def.program + " " + a.documentKey + " is waiting for the workflow";
            return result;
        }
        action = Trim(Text(q.rows[0][0]));
        // The newest send entry (highest EL004 among EL006 'S') holds the fingerprint taken when
        // the job was queued.
        SqlRows s = db.Query("SELECT EL010 FROM $$EFJOBLOG WHERE EL001 = ? AND EL002 = ? AND EL003 = ? AND EL006 = 'S'"
                             " ORDER BY EL004 DESC",
                             {company, def.program, a.documentKey});
        if (!s.empty()) sent = Text(s.rows[0][0]);
    }
    // The documentKey is split into key values in the header's key order. They serve as parameters
    // for every query on the document below.
    const std::vector<std::string> key = SignQueue::KeyValues(a.documentKey);
    const SqlParams keyParams(key.begin(), key.end());
    const std::string where = " WHERE " + KeyCondition(def.header.key);
    const std::string status = def.header.statusField;

    // Ends the job: its status, the document's e-sign status (FLAG moves so that a window holding
    // the document reads it again), and the step in the history.
    auto finish = [&](const std::string& jobStatus, const std::string& signStatus, const std::string& step,
                      const std::string& opinion) {
        // Each call commits its own transaction, separate from any transaction the action used.
        Transaction tx(db);
        // An empty signStatus leaves the document's e-sign column as it is.
        if (!signStatus.empty()) SignQueue::SetHeaderColumn(db, def, a.documentKey, SignQueue::kSignStatusField, signStatus);
        db.Exec("UPDATE $$EFJOBQUE SET EF006 = ? WHERE EF001 = ? AND EF002 = ? AND EF003 = ?",
                {jobStatus, company, def.program, a.documentKey});
        SignQueue::Log(db, company, def.program, a.documentKey, action, step, a.signer, opinion, std::string());
        tx.Commit();
    };
    auto refuse = [&](const std::string& why) {
        // The document is not the one that was sent: nothing of the answer reaches it; the
        // workflow lets go of whatever holds that key now.
        const std::string now = SignQueue::Fingerprint(db, def, a.documentKey);
        std::string release;
        if (!now.empty()) {
            SqlRows r = db.Query("SELECT " + std::string(SignQueue::kSignStatusField) + " FROM $$" + def.header.table + where, keyParams);
            const std::string s = r.empty() ? std::string() : Trim(Text(r.rows[0][0]));
            // Only these e-sign statuses are reset to 0; any other, such as 2 or 3, stays. A
            // document that no longer exists gets no status write.
            if (s == "S" || s == "1" || s == "4" || s == "5" || s == "6") release = "0";
        }
        finish("9", release, "R", why);
        result.applied = false;
        result.reason = why;
        return result;
    };

    const std::string now = SignQueue::Fingerprint(db, def, a.documentKey);
    if (now.empty()) return refuse("the document no longer exists");
    // A job with no logged send fingerprint is refused the same way as a changed document.
    if (sent.empty() || now != sent) return refuse("the document was changed after it was sent; the answer is not applied");
    SqlRows h = db.Query("SELECT " + status + ", FLAG, CREATOR, USR_GROUP FROM $$" + def.header.table + where, keyParams);
    // at(0) throws if the row vanished after the fingerprint was taken.
    const std::string approval = Trim(Text(h.rows.at(0)[0]));
    if (!StatusFits(action, approval))
        return refuse(approval == "V" ? "the document was voided after it was sent"
                                      : "the document's approval status " + approval + " does not fit the job");

    if (a.verdict == SignVerdict::Pass) {
        // Job status 1 keeps the job among those EF006 IN ('0', '1') selects, so the next signer's
        // answer finds it.
        finish("1", InFlowStatus(action), "1", a.opinion);
        result.applied = true;
        result.signStatus = InFlowStatus(action);
        return result;
    }
    if (a.verdict == SignVerdict::Return) {
        // A returned job ends (status 9) without touching the document's approval.
        finish("9", ReturnedStatus(action), "2", a.opinion);
        result.applied = true;
        result.signStatus = ReturnedStatus(action);
        return result;
    }
    // Final approval: the job's action on the document.
    if (action == "0" || action == "1") {
        ApprovalRequest rq;
        rq.approve = action == "0";
        rq.key.assign(keyParams.begin(), keyParams.end());
        // The FLAG just read is passed on, so RunApproval's counter test passes unless the
        // document changes in between.
        rq.flag = h.rows[0][1].IsBlank() ? 0 : h.rows[0][1].AsInteger();
        // RunApproval commits on its own. Its refusal text is in the session's code page and is
        // converted to UTF-8 for the reason.
        const ApprovalAnswer done = RunApproval(*c, rq);
        if (!done.ok) return refuse(ToUtf8(done.text, c->Session().codePage));
    } else if (action == "2" || action == "3") {
        // The void right is checked against the document's creator and user group, as the window's
        // command would be.
        if (!c->Rights().May(RecordRight::Void, Text(h.rows[0][2]), Text(h.rows[0][3])))
            return refuse("user " + a.signer + " may not void documents");
        const std::string code = action == "2" ? "V" : "N";
        Transaction tx(db);
        // The parameters are the new code followed by the key values, which matches the lines'
        // UPDATE placeholders.
        SqlParams p{code};
        p.insert(p.end(), keyParams.begin(), keyParams.end());
        // The header and its lines get V (void) or N (cancel void) in the same transaction.
        SignQueue::SetHeaderColumn(db, def, a.documentKey, status, code);
        if (!def.body.table.empty() && !def.body.statusField.empty()) {
            std::string lineWhere;
            for (std::size_t i = 0; i < def.header.key.size(); ++i)
                lineWhere += (i ? " AND " : " WHERE ") + def.body.key[i] + " = ?";
            db.Exec("UPDATE $$" + def.body.table + " SET " + def.body.statusField + " = ?" + lineWhere, p);
        }
        tx.Commit();
    } else {
        return refuse("unknown action " + action);
    }
    // Reached only after the action succeeded. The job's end is a second transaction after the
    // action's own.
    finish("9", ApprovedStatus(action), "3", a.opinion);
    result.applied = true;
    result.signStatus = ApprovedStatus(action);
    return result;
}

}  // namespace SignWorkflow

}  // namespace tv
