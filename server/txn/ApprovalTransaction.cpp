/*
 * Approves an equipment running-volume document, or cancels its approval, inside one storage
 * transaction. RunApproval checks the key count, opens a Transaction and calls Approve. Approve
 * reads the header and checks the right, the FLAG counter and the status. It then walks the lines
 * in TL003 order, testing and moving each equipment's MJ022/MJ023 pair, and finally stamps the
 * lines and the header. Any failed test throws a Refusal, which RunApproval turns into a coded
 * ApprovalAnswer. Commit is never reached in that case, and a check (write false) performs every
 * test and write but leaves them uncommitted.
 */
#include "ApprovalTransaction.h"

#include <cmath>

#include "platform/text/Strings.h"
#include "program/MeterReading.h"
#include "services/CheckService.h"

namespace tv {

namespace {

// Thrown only inside Approve and RunApproval and caught only in RunApproval. The code and args go
// together to c.Message to build the refusal's text.
struct Refusal {
    std::string code;
    std::vector<std::string> args;
};

// Blank variants read as empty text and as 0.
std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }
double Number(const Variant& v) { return v.IsBlank() ? 0.0 : v.AsDouble(); }
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); }

// A document dated before an equipment's approved readings would slip in under them: approving
// it waits until those later documents are unapproved. The refusal names them.
void RefuseBackDated(Storage& db, const ApprovalRequest& rq, const std::string& docDate, const SqlRows& lines) {
    // Only the first equipment with later approved documents is reported. Lines without equipment,
    // or a header without a date, are skipped.
    for (const auto& line : lines.rows) {
        const std::string equipment = Text(line[1]);
        if (equipment.empty() || docDate.empty()) continue;
        // TL007 begins with its date: anything above the date followed by the day's last time
        // is a later day.
        SqlRows later = db.Query("SELECT DISTINCT TL001, TL002 FROM $$EQTTL WHERE TL004 = ? AND TL014 = 'Y'"
                                 " AND TL007 > ? AND NOT (TL001 = ? AND TL002 = ?) ORDER BY TL001, TL002",
                                 {equipment, docDate + "999999999", rq.key[0], rq.key[1]});
        if (later.empty()) continue;
        std::string names;
        // Builds a list such as "A-1, B-2" from each later document's two key columns.
        for (const auto& row : later.rows) names += (names.empty() ? "" : ", ") + Text(row[0]) + "-" + Text(row[1]);
        throw Refusal{"200951", {equipment, names}};
    }
}

void Approve(HubConnection& c, const ApprovalRequest& rq) {
    Storage& db = c.db();
    // The "key0-key1" text is only used as a refusal argument.
    const std::string doc = Text(rq.key.at(0)) + "-" + Text(rq.key.at(1));
    SqlRows h = db.Query("SELECT TK003, TK004, FLAG, CREATOR, USR_GROUP FROM $$EQTTK WHERE TK001 = ? AND TK002 = ?",
                         {rq.key[0], rq.key[1]});
    if (h.empty()) throw Refusal{"200914", {doc}};
    const auto& head = h.rows[0];
    const std::string docDate = Text(head[0]), status = Text(head[1]);
    // A blank FLAG counts as 0; otherwise it is rounded to the nearest integer before being
    // compared with the client's copy.
    const int flag = head[2].IsBlank() ? 0 : static_cast<int>(std::lround(Number(head[2])));
    const RecordRight right = rq.approve ? RecordRight::Approve : RecordRight::CancelApproval;
    if (!c.Rights().May(right, Text(head[3]), Text(head[4]))) throw Refusal{rq.approve ? "200905" : "200906", {}};
    // If the client read the document before its last change, its flag differs, so the change is
    // refused instead of overwriting newer values.
    if (flag != rq.flag) throw Refusal{"000009", {}};
    if (rq.approve && !(status.empty() || status == "N" || status == "U")) throw Refusal{"200909", {doc, status}};
    if (!rq.approve && status != "Y") throw Refusal{"200910", {doc, status}};

    // The comparison is on text, so the approval date and the document date must share one
    // fixed-width layout for "before" to hold.
    std::string date = rq.approvalDate.empty() ? ServerToday() : NormalizeDate(rq.approvalDate, 1);
    if (rq.approve && (date.empty() || date < docDate)) throw Refusal{"200913", {rq.approvalDate, docDate}};

    SqlRows lines = db.Query("SELECT TL003, TL004, TL006, TL007, TL008, TL009, TL010, TL028, TL029, TL030 FROM $$EQTTL"
                             " WHERE TL001 = ? AND TL002 = ? ORDER BY TL003",
                             {rq.key[0], rq.key[1]});
    // The back-dated test runs before any line touches the master, so a refusal here leaves
    // nothing to undo.
    if (rq.approve) RefuseBackDated(db, rq, docDate, lines);
    for (const auto& line : lines.rows) {
        const std::string equipment = Text(line[1]), before = Text(line[2]), after = Text(line[3]);
        const double volume = Number(line[4]), start = Number(line[5]), lineEnd = Number(line[6]);
        const MeterEvent event = MeterEventOf(Text(line[7]));
        // Lines without equipment are skipped after their columns are read.
        if (equipment.empty()) continue;
        SqlRows m = db.Query("SELECT MJ022, MJ023, MJ024 FROM $$EQTMJ WHERE MJ002 = ?", {equipment});
        if (m.empty()) throw Refusal{"200916", {equipment}};
        const double cumulative = Number(m.rows[0][0]);
        const std::string lastCutOff = Text(m.rows[0][1]);
        // A plain line ends at start + volume as it always did; a rolled-over or replaced meter
        // ends where the change puts it, which the line must hold.
        double end = start + volume;
        // On approval the meter change must yield the line's stored end reading. On cancel that
        // stored end is taken as it is.
        if (event != MeterEvent::None) {
            if (rq.approve) {
                const auto meter = MeterAfter(start, volume, {event, Number(m.rows[0][2]), Number(line[8]), Number(line[9])});
                if (!meter || !Same(*meter, lineEnd)) throw Refusal{"200952", {equipment}};
            }
            end = lineEnd;
        }
        if (rq.approve) {
            // For example, a master at 1200 with cut-off equal to the line's before value, and a
            // line of start 1200 and volume 300, leaves the master at 1500 with the line's after
            // value.
            if (lastCutOff != before || !Same(cumulative, start)) throw Refusal{"200911", {equipment}};
            db.Exec("UPDATE $$EQTMJ SET MJ022 = ?, MJ023 = ? WHERE MJ002 = ?", {end, after, equipment});
        } else {
            // Looks for an approved maintenance dated on or after the first eight characters of
            // this line's after value.
            const bool maintained =
                !db.Query("SELECT 1 FROM $$EQTTE WHERE TE004 = ? AND TE006 = 'Y' AND TE003 >= ?",
                          {equipment, after.substr(0, std::min<std::size_t>(8, after.size()))})
                     .empty();
            // A cancel requires the master to still stand exactly where this line left it.
            if (lastCutOff != after || !Same(cumulative, end) || maintained)
                throw Refusal{"200912", {equipment}};
            db.Exec("UPDATE $$EQTMJ SET MJ022 = ?, MJ023 = ? WHERE MJ002 = ?", {start, before, equipment});
        }
    }
    // The code goes to every line and to the header. The header FLAG rises by one modulo 1000, so
    // 999 becomes 0. A cancel clears the approver and writes the document date back as the
    // approval date.
    const std::string code = rq.approve ? "Y" : "N";
    db.Exec("UPDATE $$EQTTL SET TL014 = ? WHERE TL001 = ? AND TL002 = ?", {code, rq.key[0], rq.key[1]});
    // The document's own counter moves, so that a client holding the old one re-reads it.
    db.Exec("UPDATE $$EQTTK SET TK004 = ?, TK005 = ?, TK011 = ?, FLAG = ?, MODIFIER = ?, MODI_DATE = ?"
            " WHERE TK001 = ? AND TK002 = ?",
            {code, rq.approve ? c.Session().user : std::string(), rq.approve ? date : docDate, (flag + 1) % 1000,
             c.Session().user, ServerToday(), rq.key[0], rq.key[1]});
}

}  // namespace

// Writes the change.
ApprovalAnswer RunApproval(HubConnection& c, const ApprovalRequest& rq) { return RunApproval(c, rq, true); }

// Runs the same path with write false.
ApprovalAnswer CheckApproval(HubConnection& c, const ApprovalRequest& rq) { return RunApproval(c, rq, false); }

ApprovalAnswer RunApproval(HubConnection& c, const ApprovalRequest& rq, bool write) {
    ApprovalAnswer answer;
    try {
        // A key of the wrong length is refused before any transaction opens.
        if (rq.key.size() != c.Program().header.key.size()) throw Refusal{"200914", {}};
        // Opened before Approve, so every query and update of the change share it.
        Transaction tx(c.db());
        Approve(c, rq);
        // A check runs every test of the change and then rolls it back.
        if (write) tx.Commit();
        answer.ok = true;
    } catch (const Refusal& r) {
        answer.code = r.code;
        answer.args = r.args;
        answer.text = c.Message(r.code, r.args);
    }
    return answer;
}

}  // namespace tv
