// TDocumentProvider: applying a change log in one transaction.

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "DocumentProvider.h"
#include "platform/data/Delta.h"
#include "platform/data/ReconcileError.h"
#include "schema/Installation.h"
#include "services/CheckService.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Columns the server writes from the session whatever the client sends in them: who created a
// record, in which group and company and on which day, who changed it last and when, and for a
// header who approved it and the approval date. They are neither compared nor taken from a
// change log, so a client that stamped them differently (or a day earlier) is not refused.
bool ServerOwned(const ProgramDef& p, const DocumentTableDef& t, std::string_view name) {
    // The six audit names are matched case-insensitively on every table; the approver and
    // approval-date fields count only for the header table.
    for (const char* audit : {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE"})
        if (SameText(name, audit)) return true;
    return &t == &p.header && (SameText(name, p.approverField) || SameText(name, p.approvalDateField));
}

// A stored value and the value the client read are the same when both are empty (null and ""
// are one for texts), or equal as numbers up to rounding, or equal as texts.
bool SameValue(const Variant& a, const Variant& b) {
    // Null or an empty text counts as empty. An empty value equals only another empty value, so ""
    // and 0 differ.
    const bool ea = a.IsBlank() || (a.IsStr() && a.AsString().empty());
    const bool eb = b.IsBlank() || (b.IsStr() && b.AsString().empty());
    if (ea || eb) return ea && eb;
    if (a.IsNumeric() && b.IsNumeric()) {
        const double x = a.AsDouble(), y = b.AsDouble();
        // The tolerance is relative, with a floor of 1: 1.0 and 1.0000000001 are the same, but
        // 1000000 and 1000000.01 are not, since their difference of 0.01 exceeds the bound of
        // 0.001.
        return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
    }
    return Variant::Compare(a, b) == 0;
}

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

// Only the approval code and the bookkeeping fields change (void and cancel void).
bool StatusOnly(const TDeltaRecord& r, const ProgramDef& p, const DocumentTableDef& t) {
    // True only when the status field is among the changed stored columns and every other changed
    // stored column is FLAG or server-owned. Fields the table does not store are ignored, and an
    // unchanged status gives false.
    bool status = false;
    for (int f = 0; f < r.FieldDefs().Count(); ++f) {
        if (!r.Changed(f)) continue;
        const std::string& name = r.FieldDefs()[f].Name;
        if (!t.Find(name) || t.Find(name)->source != ColumnSource::Stored) continue;
        if (SameText(name, t.statusField)) status = true;
        else if (!SameText(name, "FLAG") && !ServerOwned(p, t, name)) return false;
    }
    return status;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw EServerError("cannot digest the change log");
    // Two lowercase hex digits per byte, high nibble first, so a SHA-256 digest gives 64
    // characters.
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The server's clock as YYYYMMDDHHMMSS, `daysBack` days ago.
std::string ServerStamp(int daysBack = 0) {
    // Days are counted as 86400 seconds back from now and then shown in local time; the 14 digits
    // and the terminator fit the 16-byte buffer.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - daysBack * 86400L;
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// A repeat of a committed save: what the first answer said.
struct AlreadyApplied {
    // Thrown from BeginApply and caught only in ApplyRequest. number is the AR005 stored with the
    // first commit, and is empty when no number was assigned.
    std::string number;
};

// How long a save's id is remembered: far beyond any reconnection.
constexpr int kRequestDays = 7;

}  // namespace

// The client's maxErrors is replaced by 0 before the base provider runs the change log.
std::string TDocumentProvider::ApplyUpdates(std::string_view delta, int, int& errorCount, Variant& ownerData) {
    // A document is saved whole or not at all, whatever error allowance the client names.
    return TBaseProvider::ApplyUpdates(delta, 0, errorCount, ownerData);
}

std::string TDocumentProvider::ApplyRequest(const std::string& requestId, std::string_view delta, int maxErrors,
                                            int& errorCount, Variant& ownerData) {
    // Without an id nothing is remembered, and a repeat is applied again.
    if (requestId.empty()) return ApplyUpdates(delta, maxErrors, errorCount, ownerData);
    // An id may hold only digits, the letters a to f in either case, and dashes, up to 40
    // characters; anything else fails the request before any transaction starts.
    if (requestId.size() > 40 || requestId.find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos)
        throw EServerError("AS_ApplyUpdates: a request id is up to 40 hexadecimal digits");
    // Installations made before saves were remembered get the table on first use.
    if (!requestTable_) {
        // This is checked once per provider: requestTable_ stays set, so later requests skip the
        // table list.
        const auto tables = c_.db().Tables(StorageScope::Company);
        if (std::find(tables.begin(), tables.end(), "ADMAR") == tables.end())
            Installation(c_.db()).CreateTables(TableScope::Company);
        requestTable_ = true;
    }
    // The digest is taken over the raw change log bytes, so the same id sent with a change log
    // that differs by any byte counts as other changes.
    request_ = {requestId, Sha256Hex(delta)};
    // Clears request_ on every way out of this method, so a later ApplyUpdates without an id
    // neither checks nor records anything under this id.
    struct Forget {
        Request& r;
        ~Forget() { r = Request(); }
    } forget{request_};
    try {
        return ApplyUpdates(delta, maxErrors, errorCount, ownerData);
    } catch (const AlreadyApplied& first) {
        // BeginApply opened a transaction before throwing, so it is rolled back here. The answer
        // repeats the first save's number through seqNo and returns an error packet with no errors
        // in it.
        RollbackApply();
        if (!first.number.empty()) c_.seqNo = first.number;
        errorCount = 0;
        return TUpdateErrorWriter(TDelta(delta).FieldDefs()).Finish(true);
    } catch (...) {
        // Any other failure, including a refused record, is rolled back here before it goes on to
        // the caller.
        RollbackApply();
        throw;
    }
}

const std::vector<const ProviderColumn*>& TDocumentProvider::Stored(const DocumentTableDef& t) {
    // StoredColumns order is the order of every per-table vector: FieldsOf, PlanInsert, Update and
    // RequireUnchanged all pair index i with column i of this list, and LoadStored selects in the
    // same order.
    auto it = stored_.find(&t);
    if (it == stored_.end()) it = stored_.emplace(&t, t.StoredColumns()).first;
    return it->second;
}

const std::vector<int>& TDocumentProvider::FieldsOf(const DocumentTableDef& t, const TDeltaRecord& r) {
    const auto key = std::make_pair(&t, &r.FieldDefs());
    auto it = fieldsOf_.find(key);
    if (it == fieldsOf_.end()) {
        std::vector<int> at;
        // The value is -1 where the delta level has no field of that name.
        for (const auto* c : Stored(t)) at.push_back(r.FieldIndex(c->name));
        it = fieldsOf_.emplace(key, std::move(at)).first;
    }
    return it->second;
}

// Each apply starts with empty caches. Otherwise line plans of an earlier apply would stay keyed
// by headers_ entries that no longer exist.
void TDocumentProvider::BeginApply(Variant&) {
    fieldsOf_.clear();  // field definitions live as long as one delta
    headers_.clear();
    assigned_.clear();
    pending_ = PendingRows();
    newKeys_.clear();
    linePlans_.clear();
    // The transaction lives in tx_ until CommitApply or RollbackApply resets it.
    tx_ = std::make_unique<Transaction>(c_.db());
    if (request_.id.empty()) return;
    // Inside the write transaction: a repeat arriving while the first attempt still runs waits
    // for it and then finds its row.
    SqlRows done = c_.db().Query("SELECT AR004, AR005 FROM $$ADMAR WHERE AR001 = ? AND AR002 = ?",
                                 {c_.Session().user, request_.id});
    if (done.empty()) return;
    // Same user and id but another digest refuses the save outright; the same digest hands the
    // first number to ApplyRequest through AlreadyApplied.
    if (Text(done.rows[0][0]) != request_.digest)
        throw EServerError("This save request was applied already with other changes: read the document again");
    throw AlreadyApplied{Text(done.rows[0][1])};
}

void TDocumentProvider::Flush() {
    // Called before anything reads or changes stored rows, and at commit; an empty queue does
    // nothing.
    if (pending_.rows.empty()) return;
    // The queue is taken out and emptied before the statement runs, so pending_ is empty whether
    // ExecMany succeeds or throws.
    PendingRows p = std::move(pending_);
    pending_ = PendingRows();
    std::string marks;
    // All queued rows share one column list, because QueueLine flushes when the list changes, so
    // the first row's size gives the placeholder count for every row.
    for (std::size_t i = 0; i < p.rows.front().size(); ++i) marks += i ? ", ?" : "?";
    c_.db().ExecMany("INSERT INTO $$" + p.table + " (" + p.columns + ") VALUES (" + marks + ")", p.rows);
}

void TDocumentProvider::CommitApply() {
    try {
        Flush();
        if (!request_.id.empty()) {
            // Old ids go once per connection, by the time index: a save holds the write lock
            // no longer than it must.
            if (!requestsPurged_) {
                // AR006 holds the ServerStamp of each save, so comparing it with the stamp of
                // kRequestDays ago drops ids older than seven days.
                c_.db().Exec("DELETE FROM $$ADMAR WHERE AR006 < ?", {ServerStamp(kRequestDays)});
                requestsPurged_ = true;
            }
            // The id is written in the same transaction as the changes, so it is remembered
            // exactly when they commit.
            c_.db().Exec("INSERT INTO $$ADMAR (AR001, AR002, AR003, AR004, AR005, AR006) VALUES (?, ?, ?, ?, ?, ?)",
                         {c_.Session().user, request_.id, c_.Program().program, request_.digest, assigned_,
                          ServerStamp()});
        }
        tx_->Commit();
    } catch (...) {
        tx_.reset();  // rolls back
        throw;
    }
    tx_.reset();
    // seqNo and the header states change only after a successful commit; a failed commit leaves
    // seqNo as it was.
    if (!assigned_.empty()) c_.seqNo = assigned_;
    headers_.clear();
}

void TDocumentProvider::RollbackApply() {
    // Queued lines are dropped unwritten, and resetting tx_ rolls back whatever was written.
    pending_ = PendingRows();
    tx_.reset();
    headers_.clear();
}

void TDocumentProvider::Refuse(int code, const std::string& message, const std::string& context) {
    throw EUpdateError(message, code, context);
}

// useNew takes the new value, which is a new record's key. Otherwise a modified record uses its
// old value and any other record its value. A key field missing from the delta level gives null.
std::vector<Variant> TDocumentProvider::KeyOf(const DocumentTableDef& t, const TDeltaRecord& r, bool useNew) const {
    std::vector<Variant> key;
    for (const auto& k : t.key) {
        const int f = r.FieldIndex(k);
        // A modified record is found by the key it had when the client read it.
        key.push_back(f < 0                                 ? Variant::Null()
                      : useNew                              ? r.NewValue(f)
                      : r.Kind() == TDeltaKind::Modify ? r.OldValue(f)
                                                            : r.Value(f));
    }
    return key;
}

std::string TDocumentProvider::KeyText(const std::vector<Variant>& key) const {
    std::string out;
    // Joins the key parts with dashes, blanks as empty, for messages and duplicate checks: e.g.
    // ("A01", "0001") gives "A01-0001".
    for (const auto& v : key) out += (out.empty() ? "" : "-") + Text(v);
    return out;
}

bool TDocumentProvider::LoadStored(const DocumentTableDef& t, const std::vector<Variant>& key, Row& stored) {
    std::string cols, where;
    // Columns come in StoredColumns order, so stored[i] is Stored(t)[i]. The key parameters follow
    // t.key order, and only the first row found is kept.
    for (const auto* c : t.StoredColumns()) cols += (cols.empty() ? "" : ", ") + c->name;
    for (const auto& k : t.key) where += (where.empty() ? "" : " AND ") + k + " = ?";
    SqlRows r = c_.db().Query("SELECT " + cols + " FROM $$" + t.table + " WHERE " + where, key);
    if (r.empty()) return false;
    stored = std::move(r.rows[0]);
    return true;
}

void TDocumentProvider::RequireUnchanged(const DocumentTableDef& t, const TDeltaRecord& r, const Row& stored) {
    const auto& cols = Stored(t);
    const auto& at = FieldsOf(t, r);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int f = at[i];
        // Only columns that the delta level carries, that are flagged for use in WHERE, and that
        // are not server-owned are compared, each as the value the client read against the stored
        // one.
        if (f < 0 || !(r.FieldDefs()[f].ProviderFlags & pfInWhere) || ServerOwned(c_.Program(), t, cols[i]->name)) continue;
        // The first column that differs refuses the whole change log, with that column as the
        // context.
        if (!SameValue(r.OldValue(f), stored[i])) Refuse(kErrRecordChanged, c_.Message("000009"), cols[i]->name);
    }
}

const TDocumentProvider::HeaderState& TDocumentProvider::StateOf(const TDeltaRecord& header) {
    // A header that the change log applied itself already has its state here. headers_ is a
    // std::map, so the returned reference, and the address QueueLine keys its plans by, stay valid
    // until headers_ is cleared.
    auto it = headers_.find(&header);
    if (it != headers_.end()) return it->second;
    // A header whose own values did not change: its stored record decides.
    const DocumentTableDef& t = c_.Program().header;
    HeaderState s;
    // The stored header is found by the key the client read.
    s.keys = KeyOf(t, header, false);
    Row stored;
    if (!LoadStored(t, s.keys, stored)) Refuse(kErrRecordNotFound, c_.Message("200901", {KeyText(s.keys)}), t.table);
    RequireUnchanged(t, header, stored);
    const auto cols = t.StoredColumns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (SameText(cols[i]->name, t.statusField)) s.status = Text(stored[i]);
        if (SameText(cols[i]->name, "CREATOR")) s.creator = Text(stored[i]);
        if (SameText(cols[i]->name, "USR_GROUP")) s.group = Text(stored[i]);
    }
    return headers_[&header] = std::move(s);
}

std::string TDocumentProvider::AssignNumber(const TDeltaRecord& r, const std::string& proposed) {
    const ProgramDef& p = c_.Program();
    const std::string type = Text(r.NewValue(r.FieldIndex(p.typeField)));
    // The document type's MQ004 decides: no type row, or "4", keeps the client's number unchanged.
    SqlRows t = c_.db().Query("SELECT MQ004 FROM $$CMSMQ WHERE MQ001 = ?", {type});
    if (t.empty() || Text(t.rows[0][0]) == "4") return proposed;  // numbered by hand
    // An empty number, or one holding '~', is a placeholder and always gets the next free number.
    const bool placeholder = proposed.empty() || proposed.find('~') != std::string::npos;
    if (!placeholder) {
        // The header key is taken as (type, number) here; a proposed number that is not stored yet
        // is kept.
        std::vector<Variant> key{Variant(type), Variant(proposed)};
        Row stored;
        if (!LoadStored(p.header, key, stored)) return proposed;
    }
    // Taken in the meantime (or never proposed): the next free number of the type and date.
    std::string number;
    CheckService checks(c_.Session());
    const std::string fields = p.typeField + "," + p.numberField;
    // QueryMaxSeq gives the next free number for the type and the document's date. A false answer
    // or an empty number refuses the record, with the number field as context.
    if (!checks.QueryMaxSeq(p.header.table, fields, Variant::ArrayOf({Variant(type)}),
                            Text(r.NewValue(r.FieldIndex(p.dateField))), p.program, c_.Session().database, number) ||
        number.empty())
        Refuse(kErrApplyFailed, c_.Message("000033"), p.numberField);
    return number;
}

std::map<std::string, Variant> TDocumentProvider::Stamps(const DocumentTableDef& t, bool inserted) const {
    const ServerSession& s = c_.Session();
    // The session's names are UTF-8; the storage takes texts in the session's code page.
    auto text = [&](const std::string& utf8) {
        // kUtf8CodePage maps to CP_UTF8; any other session code page is used as it is.
        return Variant(FromUtf8(utf8, s.codePage == kUtf8CodePage ? CP_UTF8 : s.codePage));
    };
    std::map<std::string, Variant> v;
    auto put = [&](const char* name, Variant value) {
        // Columns the table lacks are left out, so callers can force the whole result as it is.
        if (t.Find(name)) v[name] = std::move(value);
    };
    if (inserted) {
        put("COMPANY", text(s.company));
        put("CREATOR", text(s.user));
        put("USR_GROUP", text(s.userGroup));
        put("CREATE_DATE", Variant(ServerToday()));
        // A new record starts with no modifier and no change date.
        put("MODIFIER", Variant::Null());
        put("MODI_DATE", Variant::Null());
    } else {
        put("MODIFIER", text(s.user));
        put("MODI_DATE", Variant(ServerToday()));
    }
    return v;
}

TDocumentProvider::InsertPlan TDocumentProvider::PlanInsert(const DocumentTableDef& t, const TDeltaRecord& r,
                                                             const std::map<std::string, Variant>& forced) {
    InsertPlan plan;
    const auto& stored = Stored(t);
    const auto& at = FieldsOf(t, r);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const ProviderColumn* c = stored[i];
        InsertPlan::Value v;
        // A forced value is used even when the delta level lacks that field; an empty one is
        // stored as null.
        if (auto it = forced.find(c->name); it != forced.end()) {
            v.forced = it->second.IsEmpty() ? Variant::Null() : it->second;
        } else {
            // Otherwise the column is left out of the INSERT when the client did not send it or
            // the server owns it.
            if (at[i] < 0 || ServerOwned(c_.Program(), t, c->name)) continue;
            v.field = at[i];
        }
        plan.columns += (plan.columns.empty() ? "" : ", ") + c->name;
        plan.values.push_back(std::move(v));
    }
    return plan;
}

SqlParams TDocumentProvider::InsertValues(const InsertPlan& plan, const TDeltaRecord& r) {
    SqlParams params;
    params.reserve(plan.values.size());
    for (const auto& v : plan.values) {
        if (v.field < 0) {
            params.push_back(v.forced);
            continue;
        }
        Variant value = r.NewValue(v.field);
        // Empty values from the client are stored as null.
        params.push_back(value.IsEmpty() ? Variant::Null() : std::move(value));
    }
    return params;
}

void TDocumentProvider::Insert(const DocumentTableDef& t, const TDeltaRecord& r,
                               const std::map<std::string, Variant>& forced) {
    const InsertPlan plan = PlanInsert(t, r, forced);
    std::string marks;
    for (std::size_t i = 0; i < plan.values.size(); ++i) marks += i ? ", ?" : "?";
    // Queued lines go in before this statement, which keeps the statements in the order of the
    // change log.
    Flush();
    c_.db().Exec("INSERT INTO $$" + t.table + " (" + plan.columns + ") VALUES (" + marks + ")", InsertValues(plan, r));
}

void TDocumentProvider::QueueLine(const DocumentTableDef& t, const TDeltaRecord& r, const HeaderState& h) {
    // Every new line of a document takes the same stamps and header keys: worked out once per
    // document and field layout, not once per line.
    auto key = std::make_pair(&h, &r.FieldDefs());
    auto it = linePlans_.find(key);
    if (it == linePlans_.end()) {
        std::map<std::string, Variant> forced = Stamps(t, true);
        // The header's keys overwrite the first body key columns by position, whatever the client
        // sent there.
        for (std::size_t i = 0; i < h.keys.size() && i < t.key.size(); ++i) forced[t.key[i]] = h.keys[i];
        it = linePlans_.emplace(key, PlanInsert(t, r, forced)).first;
    }
    const InsertPlan& plan = it->second;
    // One prepared statement serves one table and one column list, so a line with another layout
    // flushes the queue and starts a new one.
    if (pending_.table != t.table || pending_.columns != plan.columns) {
        Flush();
        pending_.table = t.table;
        pending_.columns = plan.columns;
    }
    pending_.rows.push_back(InsertValues(plan, r));
}

void TDocumentProvider::Update(const DocumentTableDef& t, const TDeltaRecord& r, const std::vector<Variant>& key,
                               const std::map<std::string, Variant>& forced) {
    std::string sets;
    SqlParams params;
    const auto& stored = Stored(t);
    const auto& at = FieldsOf(t, r);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const ProviderColumn* c = stored[i];
        const int f = at[i];
        Variant v;
        // Forced columns are always set, even when unchanged: e.g. the modifier, the change date
        // and the header's approval date.
        if (auto it = forced.find(c->name); it != forced.end()) {
            v = it->second;
        } else {
            // Any other column is set only when it is present, changed, flagged for update and not
            // server-owned.
            if (f < 0 || !r.Changed(f) || !(r.FieldDefs()[f].ProviderFlags & pfInUpdate) ||
                ServerOwned(c_.Program(), t, c->name))
                continue;
            v = r.NewValue(f);
        }
        sets += (sets.empty() ? "" : ", ") + c->name + " = ?";
        params.push_back(v.IsEmpty() ? Variant::Null() : v);
    }
    // With no column to set, no statement runs at all.
    if (sets.empty()) return;
    std::string where;
    for (std::size_t i = 0; i < t.key.size(); ++i) {
        where += (i ? " AND " : "") + t.key[i] + " = ?";
        // The key parameters follow the SET parameters, matching the placeholder order.
        params.push_back(key[i]);
    }
    c_.db().Exec("UPDATE $$" + t.table + " SET " + sets + " WHERE " + where, params);
}

void TDocumentProvider::Delete(const DocumentTableDef& t, const std::vector<Variant>& key) {
    std::string where;
    for (std::size_t i = 0; i < key.size(); ++i) where += (i ? " AND " : "") + t.key[i] + " = ?";
    c_.db().Exec("DELETE FROM $$" + t.table + " WHERE " + where, SqlParams(key.begin(), key.end()));
}

void TDocumentProvider::ApplyRecord(const TDeltaRecord& r) {
    // Whatever reads or changes stored rows must see the lines waiting to go in.
    if (!(r.Parent() && r.Kind() == TDeltaKind::Insert)) Flush();
    if (r.Parent()) ApplyLine(r);
    else ApplyHeader(r);
}

void TDocumentProvider::ApplyHeader(const TDeltaRecord& r) {
    const ProgramDef& p = c_.Program();
    const DocumentTableDef& t = p.header;
    const RightsProfile& rights = c_.Rights();
    const int statusAt = r.FieldIndex(t.statusField);
    HeaderState s;

    if (r.Kind() == TDeltaKind::Insert) {
        // A new header needs the add right, and it may not arrive with status "Y" or "U".
        if (!rights.MayAdd()) Refuse(kErrApplyFailed, c_.Message("200902"), t.table);
        const std::string status = statusAt < 0 ? std::string() : Text(r.NewValue(statusAt));
        if (status == "Y" || status == "U") Refuse(kErrApplyFailed, c_.Message("200908"), t.statusField);
        const int numberAt = r.FieldIndex(p.numberField);
        std::string number = numberAt < 0 ? std::string() : Text(r.NewValue(numberAt));
        // With SetIsSeq, AssignNumber may replace the number; without it the client's number
        // stands.
        if (c_.isSeq) number = AssignNumber(r, number);
        s.keys = KeyOf(t, r, true);
        // The key part that is the number field takes the final number.
        for (std::size_t i = 0; i < t.key.size(); ++i)
            if (SameText(t.key[i], p.numberField)) s.keys[i] = Variant(number);
        Row stored;
        // An existing record under the final key is a key violation.
        if (LoadStored(t, s.keys, stored)) Refuse(kErrKeyViolation, c_.Message("000002", {KeyText(s.keys)}), p.numberField);
        std::map<std::string, Variant> forced = Stamps(t, true);
        forced[p.numberField] = Variant(number);
        const int dateAt = r.FieldIndex(p.dateField);
        // A new header is stored with no approver. Its approval date is the document date the
        // client sent, or null when the delta lacks the date field.
        forced[p.approverField] = Variant::Null();
        forced[p.approvalDateField] = dateAt < 0 ? Variant::Null() : r.NewValue(dateAt);
        Insert(t, r, forced);
        // assigned_ reaches seqNo and the request record only after the commit.
        if (c_.isSeq) assigned_ = number;
        s.inserted = true;
        s.status = status;
        // The state marks the header as inserted, so its lines skip the status and rights checks
        // and the check against stored lines.
        headers_[&r] = std::move(s);
        return;
    }

    // A modified header cannot change any key column.
    if (r.Kind() == TDeltaKind::Modify)
        for (const auto& k : t.key)
            if (r.FieldIndex(k) >= 0 && r.Changed(r.FieldIndex(k))) Refuse(kErrApplyFailed, c_.Message("200915"), k);
    s.keys = KeyOf(t, r, false);
    Row stored;
    if (!LoadStored(t, s.keys, stored)) Refuse(kErrRecordNotFound, c_.Message("200901", {KeyText(s.keys)}), t.table);
    RequireUnchanged(t, r, stored);
    // The stored status, creator, group and document date decide the rights checks, the status
    // checks and the approval date below.
    const auto cols = t.StoredColumns();
    Variant documentDate;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (SameText(cols[i]->name, t.statusField)) s.status = Text(stored[i]);
        if (SameText(cols[i]->name, "CREATOR")) s.creator = Text(stored[i]);
        if (SameText(cols[i]->name, "USR_GROUP")) s.group = Text(stored[i]);
        if (SameText(cols[i]->name, p.dateField)) documentDate = stored[i];
    }
    const std::string doc = KeyText(s.keys);

    if (r.Kind() == TDeltaKind::Delete) {
        // A document with status "Y" or "V" cannot be deleted, and deleting needs the Delete right
        // on its creator and group.
        if (s.status == "Y" || s.status == "V") Refuse(kErrApplyFailed, c_.Message("200907", {doc}), t.statusField);
        if (!rights.May(RecordRight::Delete, s.creator, s.group)) Refuse(kErrApplyFailed, c_.Message("200904"), t.table);
        // The lines go with their document, also those the client did not hold.
        std::vector<Variant> lineKey(s.keys);
        std::string where;
        // The header keys are matched to the first body key columns by position.
        for (std::size_t i = 0; i < lineKey.size(); ++i) where += (i ? " AND " : "") + p.body.key[i] + " = ?";
        c_.db().Exec("DELETE FROM $$" + p.body.table + " WHERE " + where, SqlParams(lineKey.begin(), lineKey.end()));
        // So do its attached files, whatever rights the client has on statement batches.
        std::string attachKey;
        // The attachment key is the header key texts joined by "||", e.g. "A01||0001".
        for (std::size_t i = 0; i < s.keys.size(); ++i) attachKey += (i ? "||" : "") + Text(s.keys[i]);
        const SqlParams files{Variant(p.program), Variant(c_.Session().company), Variant(attachKey)};
        c_.db().Exec("DELETE FROM $$ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ?", files);
        c_.db().Exec("DELETE FROM $$ANXTF WHERE TF001 = ? AND TF002 = ? AND TF003 = ?", files);
        // The header row goes last, after its lines and attached files.
        Delete(t, s.keys);
        headers_[&r] = std::move(s);
        return;
    }

    const bool statusOnly = StatusOnly(r, p, t);
    // A document with status "Y" refuses every change; one with "V" lets only a status-only change
    // through.
    if (s.status == "Y" || (s.status == "V" && !statusOnly)) Refuse(kErrApplyFailed, c_.Message("200907", {doc}), t.statusField);
    if (statusAt >= 0 && r.Changed(statusAt)) {
        const std::string to = Text(r.NewValue(statusAt));
        // The status may change only to "V", or from "V" back to "N", and doing so needs the Void
        // right.
        if (to != "V" && !(to == "N" && s.status == "V")) Refuse(kErrApplyFailed, c_.Message("200908"), t.statusField);
        if (!rights.May(RecordRight::Void, s.creator, s.group)) Refuse(kErrApplyFailed, c_.Message("200903"), t.table);
    }
    // Any change beyond the status and bookkeeping fields needs the Edit right, so a change of
    // both needs Void and Edit.
    if (!statusOnly && !rights.May(RecordRight::Edit, s.creator, s.group))
        Refuse(kErrApplyFailed, c_.Message("200903"), t.table);
    // Until it is approved a document's approval date is its document date.
    std::map<std::string, Variant> forced = Stamps(t, false);
    const int dateAt = r.FieldIndex(p.dateField);
    // The approval date is the new document date if the client changed it, else the stored one.
    forced[p.approvalDateField] = dateAt >= 0 && r.Changed(dateAt) ? r.NewValue(dateAt) : documentDate;
    Update(t, r, s.keys, forced);
    headers_[&r] = std::move(s);
}

void TDocumentProvider::ApplyLine(const TDeltaRecord& r) {
    const ProgramDef& p = c_.Program();
    const DocumentTableDef& t = p.body;
    // The parent's state comes from its own record if the change log applied it, else from the
    // stored header through StateOf.
    const HeaderState& h = StateOf(*r.Parent());
    const RightsProfile& rights = c_.Rights();
    const bool statusOnly = r.Kind() == TDeltaKind::Modify && StatusOnly(r, p, t);
    const std::string doc = KeyText(h.keys);
    // Lines of a header inserted by this change log skip these checks, since the header's insert
    // was checked already.
    if (!h.inserted) {
        if (h.status == "Y" || (h.status == "V" && !statusOnly)) Refuse(kErrApplyFailed, c_.Message("200907", {doc}), t.table);
        // A status-only line change needs the Void right; any other line change needs the Edit
        // right.
        const RecordRight need = statusOnly ? RecordRight::Void : RecordRight::Edit;
        if (!rights.May(need, h.creator, h.group)) Refuse(kErrApplyFailed, c_.Message("200903"), t.table);
    }
    const int statusAt = r.FieldIndex(t.statusField);
    if (statusAt >= 0 && r.Kind() != TDeltaKind::Delete) {
        const std::string to = Text(r.NewValue(statusAt));
        // A line cannot be inserted with, or changed to, status "Y" or "U"; an unchanged "Y"
        // passes.
        if ((to == "Y" || to == "U") && (r.Kind() == TDeltaKind::Insert || r.Changed(statusAt)))
            Refuse(kErrApplyFailed, c_.Message("200908"), t.statusField);
    }

    // Lines take their header's keys; the first body keys correspond to the header's by position.
    if (r.Kind() == TDeltaKind::Insert) {
        std::vector<Variant> key = KeyOf(t, r, true);
        // The header keys replace the first parts of the line key, so the text is the key the line
        // will be stored under.
        for (std::size_t i = 0; i < h.keys.size() && i < key.size(); ++i) key[i] = h.keys[i];
        const std::string text = KeyText(key);
        // A new document's lines can only clash among themselves; an existing one's also with
        // its stored lines.
        Row stored;
        // newKeys_ catches two new lines with one key. For an existing document, the comma
        // operator flushes the queued lines first and then checks the stored table; that check
        // runs only when newKeys_ took the key.
        if (!newKeys_.insert(text).second || (!h.inserted && (Flush(), LoadStored(t, key, stored))))
            Refuse(kErrKeyViolation, c_.Message("000002", {text}), t.table);
        QueueLine(t, r, h);
        return;
    }
    const std::vector<Variant> key = KeyOf(t, r, false);
    // A line that is modified or deleted must still carry its header's key in its first key parts.
    for (std::size_t i = 0; i < h.keys.size() && i < key.size(); ++i)
        if (!SameValue(key[i], h.keys[i])) Refuse(kErrApplyFailed, c_.Message("200915"), t.key[i]);
    Row stored;
    if (!LoadStored(t, key, stored)) Refuse(kErrRecordNotFound, c_.Message("200901", {KeyText(key)}), t.table);
    RequireUnchanged(t, r, stored);
    if (r.Kind() == TDeltaKind::Delete) {
        Delete(t, key);
        return;
    }
    // A line's key columns cannot change.
    for (const auto& k : t.key)
        if (r.FieldIndex(k) >= 0 && r.Changed(r.FieldIndex(k))) Refuse(kErrApplyFailed, c_.Message("200915"), k);
    // A changed line gets only the modifier stamps, never the header's approval date.
    Update(t, r, key, Stamps(t, false));
}

bool TDocumentProvider::CurrentValues(const TDeltaRecord& r, std::vector<Variant>& values) {
    // A new record has no stored values, and a record that is no longer stored also gives false.
    if (r.Kind() == TDeltaKind::Insert) return false;
    const DocumentTableDef& t = r.Parent() ? c_.Program().body : c_.Program().header;
    Row stored;
    if (!LoadStored(t, KeyOf(t, r, false), stored)) return false;
    // The values follow the delta level's field order; fields the table does not store stay null.
    values.assign(static_cast<std::size_t>(r.FieldDefs().Count()), Variant::Null());
    const auto cols = t.StoredColumns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int f = r.FieldIndex(cols[i]->name);
        if (f >= 0) values[static_cast<std::size_t>(f)] = stored[i];
    }
    return true;
}

}  // namespace tv
