/*
 * Performs the shell's login and builds what the session needs afterwards. Login trims and checks
 * the request, then runs one of two checks. In process, the password is checked against the local
 * installation and throttled per user; otherwise a socket connection goes to the remote server.
 * Both paths wipe the password. After a successful check, Login asks the opened server for session
 * info and the program list, and a failure at that stage discards the whole outcome. TServerPlace
 * reads where to connect from the client settings.
 */
#include "LoginService.h"

#include <cstring>

#include "appserver/HostServer.h"
#include "appserver/HubConnection.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/Strings.h"
#include "runtime/VeltraneINI.h"
#include "services/AuthService.h"
#include "services/HostServices.h"
#include "services/LoginThrottle.h"

namespace tv {

namespace {

// Failed logins in this process slow the next ones as the daemon's do.
LoginThrottle& LocalThrottle() {
    // One throttle serves the whole process, so failed attempts through different TLoginService
    // objects without their own throttle count together.
    static LoginThrottle throttle;
    return throttle;
}

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

std::string RetryText(LoginThrottle::Clock::duration d) {
    // Rounded up and never below 1: 1.5 s left reports 2 s, and an already expired wait still
    // reports 1 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(d).count();
    return "Too many failed logins; try again in " + std::to_string(std::max<long long>(1, seconds)) + " s";
}

}  // namespace

TLoginOutcome::TLoginOutcome() = default;
TLoginOutcome::TLoginOutcome(TLoginOutcome&&) noexcept = default;
TLoginOutcome& TLoginOutcome::operator=(TLoginOutcome&&) noexcept = default;
TLoginOutcome::~TLoginOutcome() = default;

void WipeText(std::string& text) {
    if (!text.empty()) {
        // The writes go through a volatile pointer so they are not removed as dead stores before
        // the clear.
        volatile char* p = text.data();
        for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    }
    text.clear();
}

TServerPlace TServerPlace::FromSettings() {
    TVeltraneIniC ini;
    TServerPlace place;
    if (ini.ServerList.IsArray()) {
        // Element {0,0} is the first server's address and {1,0} its port. A blank port keeps the
        // default 211.
        place.address = Trim(VarToStr(ini.ServerList.GetElement({0, 0})));
        const Variant port = ini.ServerList.GetElement({1, 0});
        if (!port.IsBlank()) place.port = port.AsInteger();
    }
    if (place.address.empty()) place.address = "127.0.0.1";
    place.inProcess = place.address == "127.0.0.1";
    return place;
}

std::string TServerPlace::Describe() const {
    return inProcess ? std::string("this computer (embedded)") : address + ":" + std::to_string(port);
}

std::vector<TProgramEntry> ReadPrograms(const Variant& server) {
    std::vector<TProgramEntry> programs;
    const Variant rows = server.Call("Programs");
    if (!rows.IsArray()) return programs;
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant& r = rows[i];
        const int lo = r.LowBound(1);
        // The first six columns fill the fixed fields. Document table and key columns are read
        // only when the row has at least eight columns, and the keys are split at commas.
        TProgramEntry e{Text(r[lo]), Text(r[lo + 1]), Text(r[lo + 2]), Text(r[lo + 3]), Text(r[lo + 4]), Text(r[lo + 5]), {}, {}};
        if (r.HighBound(1) >= lo + 7) {
            e.documentTable = Text(r[lo + 6]);
            e.keyColumns = SplitString(Text(r[lo + 7]), ',');
        }
        programs.push_back(std::move(e));
    }
    return programs;
}

TLoginOutcome TLoginService::Login(TLoginRequest& request) {
    request.user = Trim(request.user);
    request.company = Trim(request.company);
    TLoginOutcome out;
    // User and company are required before any check. The password is wiped even on this early
    // return.
    if (request.user.empty() || request.company.empty()) {
        WipeText(request.password);
        out.message = "Enter the user and the company";
        return out;
    }
    try {
        out = place_.inProcess ? LoginInProcess(request) : LoginRemote(request);
    } catch (const std::exception& e) {
        out = TLoginOutcome();
        out.message = e.what();
    }
    // Wiped here as well, to cover a path that threw before the login method wiped the password.
    WipeText(request.password);
    if (!out.ok) return out;
    try {
        const Variant server = out.services->Server();
        const Variant info = server.Call("SessionInfo");
        out.session.user = request.user;
        // Elements 1 and 2 of SessionInfo give company and database. The user is the trimmed name
        // that was typed, not a value read from the server.
        out.session.company = Text(info[info.LowBound(1) + 1]);
        out.session.database = Text(info[info.LowBound(1) + 2]);
        out.programs = ReadPrograms(server);
    } catch (const std::exception& e) {
        // Resetting also drops services and connection, so a half-built session is released
        // instead of returned.
        out = TLoginOutcome();
        out.message = e.what();
    }
    return out;
}

TLoginOutcome TLoginService::LoginInProcess(TLoginRequest& request) {
    TLoginOutcome out;
    LoginThrottle& throttle = throttle_ ? *throttle_ : LocalThrottle();
    // The ticket is taken before the password is checked. A refused ticket returns the wait time
    // without opening storage.
    LoginThrottle::Ticket ticket = throttle.Begin(request.user, "local", LoginThrottle::Clock::now());
    if (!ticket.allowed) {
        out.message = RetryText(ticket.retryAfter);
        return out;
    }
    bool matched = false;
    {
        // The storage lives only inside this block, so it is closed before the throttle is told
        // the result.
        std::unique_ptr<Storage> db = OpenInstallation();
        matched = AuthService(*db).Login(request.user, request.password);
    }
    WipeText(request.password);
    throttle.Finish(ticket, matched);
    if (!matched) {
        out.message = "Wrong user or password";
        return out;
    }
    // The host's server object in this process trusts the login just made.
    out.services = std::make_unique<THostServices>(Variant(DispatchPtr(std::make_shared<THostServer>())), request.user,
                                                   request.company);
    out.ok = true;
    return out;
}

TLoginOutcome TLoginService::LoginRemote(TLoginRequest& request) {
    TLoginOutcome out;
    std::shared_ptr<TSocketConnection> c(new TSocketConnection(nullptr), [](TSocketConnection* p) { delete p; });
    c->SetAddress(place_.address);
    c->SetPort(place_.port);
    c->SetServerName(THostServer::kClassName);
    c->SetUserName(request.user);
    c->SetPassword(request.password);
    c->SetTimeout(60000);
    try {
        c->SetConnected(true);
    } catch (...) {
        // The connection keeps its copy of the password: overwrite it in place before anything else.
        c->SetPassword(std::string(request.password.size(), '\0'));
        c->SetPassword(std::string());
        WipeText(request.password);
        throw;
    }
    // The same wipe on success. After it, only the issued token and the server object are kept.
    c->SetPassword(std::string(request.password.size(), '\0'));
    c->SetPassword(std::string());
    WipeText(request.password);
    out.token = c->IssuedToken();
    out.services = std::make_unique<THostServices>(c->AppServer(), request.user, request.company);
    out.connection = c;
    out.ok = true;
    return out;
}

}  // namespace tv
