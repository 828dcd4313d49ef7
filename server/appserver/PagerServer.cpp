/*
 * Keeps short messages in KLBMC for a user within a company. ShowSendPallas checks who is asking
 * and stores the message under the next number for that company and user. PagerMessages reads back
 * the messages numbered after a given one.
 */
#include "PagerServer.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "ProcessLogins.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "services/ServerSession.h"

namespace tv {

namespace {

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

// Only one-dimensional arrays are read; anything else gives an empty Variant.
Variant Element(const Variant& a, int i) {
    return a.IsArray() && a.DimCount() == 1 && a.HighBound(1) >= a.LowBound(1) + i ? a[a.LowBound(1) + i] : Variant();
}

std::string Stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // Seventeen digits, YYYYMMDDhhmmss followed by the milliseconds, which are taken from the
    // epoch count modulo 1000.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
    return buf;
}

}  // namespace

TPagerServer::TPagerServer(StorageFactory storage, std::string sessionUser)
    : TAutoObject(kClassName), storage_(std::move(storage)), sessionUser_(std::move(sessionUser)) {
    // (user, [company, program], message, reserved) -> the message's number
    AddMethod("ShowSendPallas", [this](Args& a) {
        return Variant(Send(Text(a[0]), Text(Element(a[1], 0)), Text(Element(a[1], 1)), Text(a[2])));
    }, 4);
}

int TPagerServer::Send(const std::string& user, const std::string& company, const std::string& program,
                       const std::string& message) {
    // In-process the user and company must have a ProcessLogins entry. A bound session accepts
    // only its own user.
    const bool allowed = sessionUser_.empty() ? ProcessLogins::Has(user, company) : user == sessionUser_;
    if (!allowed) throw EServerError("Refused: the message names another user than the one logged in");
    if (message.empty()) throw EServerError("An empty message is not kept");
    // Each message opens its own storage connection.
    std::unique_ptr<Storage> db = storage_ ? storage_() : OpenInstallation();
    ServerSession session = ServerSession::Open(*db, user, company);
    Transaction tx(*db);
    SqlRows r = db->Query("SELECT MAX(MC003) FROM KLBMC WHERE MC001 = ? AND MC002 = ?", {session.company, user});
    // The number is computed inside the transaction: no earlier message gives 1, and a highest
    // number of 7 gives 8.
    const int number = r.empty() || r.rows[0][0].IsBlank() ? 1 : r.rows[0][0].AsInteger() + 1;
    // The text travels in the company's code page, as the program wrote it.
    db->Exec("INSERT INTO KLBMC (MC001, MC002, MC003, MC004, MC005, MC006, MC007, COMPANY, CREATOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {session.company, user, number, user, program, message, Stamp(), session.company, user});
    tx.Commit();
    return number;
}

// Answers [number, MC004, MC005, MC006, MC007] per message numbered above after, in ascending
// order, or an empty Variant when none. An after of 0 returns all messages.
Variant PagerMessages(Storage& db, const std::string& company, const std::string& user, int after) {
    SqlRows r = db.Query("SELECT MC003, MC004, MC005, MC006, MC007 FROM KLBMC WHERE MC001 = ? AND MC002 = ? AND MC003 > ?"
                         " ORDER BY MC003",
                         {company, user, after});
    if (r.empty()) return Variant();
    std::vector<Variant> rows;
    for (const auto& row : r.rows)
        rows.push_back(VarArrayOf({Variant(row[0].AsInteger()), Variant(Text(row[1])), Variant(Text(row[2])),
                                   Variant(Text(row[3])), Variant(Text(row[4]))}));
    return Variant::ArrayOf(rows);
}

}  // namespace tv
