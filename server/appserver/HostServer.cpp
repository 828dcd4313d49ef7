#include "HostServer.h"

#include "PagerServer.h"
#include "ProgramCatalogue.h"
#include "SignQueue.h"

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "services/AuthService.h"
#include "services/CheckService.h"
#include "services/CounterService.h"
#include "services/LookupService.h"

namespace tv {

namespace {

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

// A server value of AuthService::ServerValues' "name=value" lines.
std::string ValueOf(const std::string& lines, const std::string& name) {
    for (const std::string& line : SplitString(lines, '\n')) {
        const std::string l = TrimRight(line);
        if (l.size() > name.size() && l.compare(0, name.size(), name) == 0 && l[name.size()] == '=')
            return l.substr(name.size() + 1);
    }
    return {};
}

}  // namespace

struct THostServer::Session {
    std::unique_ptr<Storage> storage;
    ServerSession session;
    std::unique_ptr<CheckService> checks;
    std::unique_ptr<LookupService> lookups;
    std::unique_ptr<CounterService> counter;
};

THostServer::THostServer(StorageFactory storage, std::string sessionUser)
    : TAutoObject(kClassName), storage_(std::move(storage)), sessionUser_(std::move(sessionUser)) {
    AddMethod("Open", [this](Args& a) { return Variant(Open(Text(a[0]), Text(a[1]))); }, 2);
    // Answers while the connection lives; the shell asks now and then to notice a lost server.
    AddMethod("Ping", [](Args&) { return Variant(0); }, 0);
    AddMethod("Programs", [this](Args&) { return Programs(); }, 0);
    // [user, company, company database] of the opened session.
    AddMethod("SessionInfo", [this](Args&) {
        const ServerSession& s = Need().session;
        return VarArrayOf({Variant(s.user), Variant(s.company), Variant(s.database)});
    }, 0);
    AddMethod("GetMessage", [this](Args& a) {
        return Variant(Message(Text(a[1]), a[2].IsBlank() ? 936 : a[2].AsInteger()));
    }, 3);
    // (table, kind, database, parameters, out result) -> found
    AddMethod("CheckValue", [this](Args& a) {
        return Variant(Need().checks->CheckValue(Text(a[0]), Text(a[1]), Text(a[2]), a[3], a[4]));
    }, 5);
    AddMethod("QueryData", [this](Args& a) {
        return Variant(Need().checks->QueryData(Text(a[0]), Text(a[1]), Text(a[2]), a[3], a[4]));
    }, 5);
    // (table, fields, values, date text, program, database, out number) -> assigned
    AddMethod("QueryMaxSeq", [this](Args& a) {
        std::string number;
        const bool ok = Need().checks->QueryMaxSeq(Text(a[0]), Text(a[1]), a[2], Text(a[3]), Text(a[4]), Text(a[5]), number);
        a[6] = Variant(number);
        return Variant(ok);
    }, 7);
    // (table, kind, parameters, filter, database[, screen code page]) -> [columns, titles, rows];
    // titles are English for code page 437.
    AddMethod("F2Data", [this](Args& a) {
        const int uiCodePage = a.size() > 5 && !a[5].IsBlank() ? StrToIntDef(Text(a[5]), 0) : 0;
        return Need().lookups->F2GetData(Text(a[0]), Text(a[1]), a[2], Text(a[3]), Text(a[4]), uiCodePage).ToVariant();
    });
    AddMethod("GETCOUNTER", [this](Args& a) { return Need().counter->GetCounter(Text(a[0]), a[1], a[2]); }, 3);
    AddMethod("GetSysInfo", [this](Args& a) { return Need().counter->GetSysInfo(Text(a[0])); }, 1);
    // (after number) -> the pager's messages for the session's user since then (PagerMessages).
    AddMethod("CentreMessages", [this](Args& a) {
        Session& s = Need();
        return PagerMessages(s.session.db(), s.session.company, s.session.user, a[0].IsBlank() ? 0 : a[0].AsInteger());
    }, 1);
}

THostServer::~THostServer() = default;

THostServer::Session& THostServer::Need() {
    if (!session_) throw EServerError("Not opened: call Open first");
    return *session_;
}

int THostServer::Open(const std::string& user, const std::string& company) {
    session_.reset();
    if (!sessionUser_.empty() && user != sessionUser_)
        throw EServerError("Open refused: this session belongs to user " + sessionUser_);
    auto s = std::make_unique<Session>();
    s->storage = storage_ ? storage_() : OpenInstallation();
    {
        CodePageScope utf8(*s->storage, kUtf8CodePage);
        SqlRows u = s->storage->Query("SELECT MA005, MA007 FROM KLBMA WHERE MA001 = ?", {user});
        if (u.empty() || u.rows[0][1].IsNull() || u.rows[0][1].AsString() != "Y" || u.rows[0][0].IsNull() ||
            u.rows[0][0].AsString().empty())
            return kUnknownUser;
        if (s->storage->Query("SELECT 1 FROM KLBMB WHERE MB001 = ?", {company}).empty()) return kUnknownCompany;
    }
    s->session = ServerSession::Open(*s->storage, user, company);
    s->checks = std::make_unique<CheckService>(s->session);
    s->lookups = std::make_unique<LookupService>(s->session);
    s->counter = std::make_unique<CounterService>(s->session);
    s->counter->OnJobQueued = SignQueue::RecordSent;
    session_ = std::move(s);
    return kOpened;
}

// Every program of the installation for which the user has a power record in the company, in
// code order: [code, name (GB), English name, module file, report program, POWER_DATA].
Variant THostServer::Programs() {
    Session& s = Need();
    std::vector<std::vector<std::string>> rows;
    {
        CodePageScope utf8(s.session.db(), kUtf8CodePage);
        SqlRows r = s.session.db().Query("SELECT MB001, MB002, MB011, MB013, MB003 FROM ADMMB ORDER BY MB001", {});
        for (const auto& row : r.rows) {
            std::vector<std::string> out;
            for (const auto& v : row) out.push_back(v.IsNull() ? std::string() : v.AsString());
            rows.push_back(std::move(out));
        }
    }
    std::vector<Variant> programs;
    for (auto& row : rows) {
        const std::string power = ValueOf(AuthService::ServerValues(s.session, row[0]), "POWER_DATA");
        if (power.empty()) continue;
        // The document table and its key columns, for opening the program on one document.
        std::string table, keys;
        if (const ProgramDef* def = FindProgram(row[0])) {
            table = def->header.table;
            for (const auto& k : def->header.key) keys += (keys.empty() ? "" : ",") + k;
        }
        programs.push_back(VarArrayOf({Variant(row[0]), Variant(FromUtf8(row[1], CP_GB)), Variant(row[2]),
                                       Variant(row[3]), Variant(row[4]), Variant(power), Variant(table),
                                       Variant(keys)}));
    }
    return programs.empty() ? Variant() : Variant::ArrayOf(programs);
}

// The catalogue's text in the screen's language: English for code page 437, else GB (a BIG5
// screen converts it as it converts every program text). An unknown code answers the code, so
// the user still has something to report.
std::string THostServer::Message(const std::string& code, int uiCodePage) {
    Session& s = Need();
    CodePageScope utf8(s.session.db(), kUtf8CodePage);
    SqlRows r = s.session.db().Query("SELECT MG002, MG003 FROM KLBMG WHERE MG001 = ?", {code});
    if (r.empty()) return code;
    const auto& row = r.rows[0];
    std::string text = uiCodePage == 437 && !row[1].IsNull() ? row[1].AsString() : std::string();
    if (text.empty() && !row[0].IsNull()) text = row[0].AsString();
    return FromUtf8(text, CP_GB);
}

}  // namespace tv
