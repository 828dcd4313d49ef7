/*
 * Keeps the e-sign workflow records for documents: a job log in EFJOBLOG with numbered steps per
 * document, and a queue of jobs in EFJOBQUE. A document key is the header key values joined by
 * "||". Fingerprint reads the header row under the UTF-8 code page scope, and reads the lines too
 * when the body key extends the header key. It leaves out volatile columns, writes every value
 * with its length, and hashes the result with SHA-256. RecordSent logs step "S" with that
 * fingerprint, then sets the header's sign status to "S" and moves its FLAG counter on.
 */
#include "SignQueue.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// A blank value reads as "".
std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

std::string Stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // Writes a 4-digit year, then two digits each for month, day, hour, minute and second, then
    // three digits of milliseconds: 17 characters in all.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
    return buf;
}

// Columns that change without the document changing: audit stamps and counters, the print and
// transfer counts, and the e-sign status the workflow itself moves.
bool Volatile(const std::string& column) {
    // Compared case-insensitively against the stored columns of both the header and the body.
    static const char* names[] = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG",
                                  "TK006",   "TK007",   SignQueue::kSignStatusField};
    for (const char* n : names)
        if (SameText(column, n)) return true;
    return false;
}

std::string KeyCondition(const std::vector<std::string>& key) {
    std::string where;
    // For example, {"TK001","TK002"} gives "TK001 = ? AND TK002 = ?", and an empty key gives "".
    for (const std::string& k : key) where += (where.empty() ? "" : " AND ") + k + " = ?";
    return where;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Two lowercase hex digits per byte, so a SHA-256 digest becomes 64 characters.
    for (unsigned i = 0; i < len; ++i) out += hex[md[i] >> 4], out += hex[md[i] & 15];
    return out;
}

void AppendRows(std::string& into, const SqlRows& rows) {
    for (const auto& row : rows.rows) {
        for (const Variant& v : row) {
            // Each value with its length, so that no two different rows read the same.
            const std::string s = v.IsNull() ? std::string("\x01") : Text(v);
            into += std::to_string(s.size()) + ":" + s;
        }
        into += "\n";
    }
}

int NextStep(Storage& db, const std::string& company, const std::string& program, const std::string& key) {
    SqlRows r = db.Query("SELECT MAX(EL004) FROM $$EFJOBLOG WHERE EL001 = ? AND EL002 = ? AND EL003 = ?", {company, program, key});
    // With no earlier step or a blank maximum the step is 1; otherwise it is the highest step plus
    // 1.
    return r.empty() || r.rows[0][0].IsBlank() ? 1 : r.rows[0][0].AsInteger() + 1;
}

}  // namespace

namespace SignQueue {

std::vector<std::string> KeyValues(const std::string& documentKey) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        // For example, "A||B" gives {"A","B"}, "A" gives {"A"}, "A||" gives {"A",""}, and "" gives
        // {""}.
        const std::size_t at = documentKey.find("||", from);
        out.push_back(documentKey.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 2;
    }
}

std::string Fingerprint(Storage& db, const ProgramDef& program, const std::string& documentKey) {
    const std::vector<std::string> values = KeyValues(documentKey);
    // A key with the wrong number of parts, or one with no header row, gives an empty fingerprint.
    if (values.size() != program.header.key.size()) return {};
    SqlParams params(values.begin(), values.end());
    auto columns = [](const DocumentTableDef& t) {
        std::string list;
        for (const ProviderColumn* c : t.StoredColumns())
            if (!Volatile(c->name)) list += (list.empty() ? "" : ", ") + c->name;
        return list;
    };
    CodePageScope utf8(db, kUtf8CodePage);
    SqlRows head = db.Query(
        "SELECT " + columns(program.header) + " FROM $$" + program.header.table + " WHERE " + KeyCondition(program.header.key),
        params);
    if (head.empty()) return {};
    std::string all;
    AppendRows(all, head);
    // The first header-key-count columns of the body key are assumed to hold the header key values
    // in the same order, so the same parameters are reused for the lines.
    if (!program.body.table.empty() && program.body.key.size() > program.header.key.size()) {
        const std::vector<std::string> lineKey(program.body.key.begin(),
                                               program.body.key.begin() + static_cast<long>(program.header.key.size()));
        std::string order;
        for (const std::string& k : program.body.key) order += (order.empty() ? "" : ", ") + k;
        // Lines are ordered by the full body key, so the same lines always hash in the same order.
        AppendRows(all, db.Query("SELECT " + columns(program.body) + " FROM $$" + program.body.table + " WHERE " +
                                     KeyCondition(lineKey) + " ORDER BY " + order,
                                 params));
    }
    return Sha256Hex(all);
}

void Log(Storage& db, const std::string& company, const std::string& program, const std::string& key,
         const std::string& action, const std::string& step, const std::string& who, const std::string& opinionUtf8,
         const std::string& fingerprint) {
    CodePageScope utf8(db, kUtf8CodePage);
    db.Exec("INSERT INTO $$EFJOBLOG (EL001, EL002, EL003, EL004, EL005, EL006, EL007, EL008, EL009, EL010, COMPANY, CREATOR)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {company, program, key, NextStep(db, company, program, key), action, step, who, opinionUtf8, Stamp(),
             fingerprint, company, who});
}

void RecordSent(Storage& db, const std::string& company, const std::string& program, const std::string& documentKey,
                const std::string& action, const std::string& sender) {
    const ProgramDef* def = FindProgram(program);
    // For an unknown program the log is still written, with an empty fingerprint, but the header
    // is left untouched.
    const std::string fingerprint = def ? Fingerprint(db, *def, documentKey) : std::string();
    Log(db, company, program, documentKey, action, "S", sender, std::string(), fingerprint);
    // The document is being transferred from the moment its job is queued, approved or not; its
    // counter moves, so a window still holding the old document cannot save over it.
    if (def) SetHeaderColumn(db, *def, documentKey, kSignStatusField, "S");
}

void SetHeaderColumn(Storage& db, const ProgramDef& program, const std::string& documentKey, const std::string& column,
                     const std::string& value) {
    const std::vector<std::string> key = KeyValues(documentKey);
    if (key.size() != program.header.key.size()) return;
    const std::string where = " WHERE " + KeyCondition(program.header.key);
    const SqlParams keyParams(key.begin(), key.end());
    SqlRows r = db.Query("SELECT FLAG FROM $$" + program.header.table + where, keyParams);
    if (r.empty()) return;
    // The counter is kept as a number of either kind; the next one is worked out here.
    const long long flag = r.rows[0][0].IsBlank() ? 0 : static_cast<long long>(r.rows[0][0].AsDouble());
    SqlParams p{Variant(value), Variant((flag + 1) % 1000)};
    p.insert(p.end(), keyParams.begin(), keyParams.end());
    // The column name goes into the statement text as given; here callers pass kSignStatusField.
    db.Exec("UPDATE $$" + program.header.table + " SET " + column + " = ?, FLAG = ?" + where, p);
}

std::vector<SignJobRow> Queued(Storage& db, const std::string& company) {
    CodePageScope utf8(db, kUtf8CodePage);
    // Lists only jobs whose EF006 is '0' or '1', ordered by EF008, then EF002, then EF003. The
    // columns fill SignJobRow in this select order.
    SqlRows r = db.Query("SELECT EF002, EF003, EF005, EF006, EF004, EF008, EF009, EF012 FROM $$EFJOBQUE"
                         " WHERE EF001 = ? AND EF006 IN ('0', '1') ORDER BY EF008, EF002, EF003",
                         {company});
    std::vector<SignJobRow> out;
    for (const auto& row : r.rows)
        out.push_back({Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]), Text(row[5]), Text(row[6]), Text(row[7])});
    return out;
}

}  // namespace SignQueue

}  // namespace tv
