#pragma once
// The shell's login: the user's password checked by the application server, then the host's
// server object opened for the user and company and the user's programs read. In-process
// (client settings naming 127.0.0.1) the password is checked against the installation here,
// throttled as the daemon throttles; otherwise hubsrvd checks it and hands out the session
// token the modules log in with. The password is wiped as soon as it has been sent.
//
//   TLoginRequest r{"admin", "DEMO", typedPassword};
//   TLoginOutcome o = TLoginService(TServerPlace::FromSettings()).Login(r);   // r.password now empty
//   if (!o.ok) show(o.message);

#include <memory>
#include <string>
#include <vector>

#include "WorkCenter.h"

namespace tv {

class THostServices;
class TSocketConnection;

struct TServerPlace {
    bool inProcess = true;
    std::string address;
    int port = 211;
    // The first server of the client settings (VeltraneC.ini); 127.0.0.1 is the in-process one.
    static TServerPlace FromSettings();
    std::string Describe() const;
};

struct TLoginRequest {
    std::string user, company;
    std::string password;  // wiped by Login
};

struct TLoginOutcome {
    bool ok = false;
    std::string message;   // why not (English; the server's own text for a remote refusal)
    TSessionInfo session;
    std::vector<TProgramEntry> programs;
    std::unique_ptr<THostServices> services;
    std::shared_ptr<TSocketConnection> connection;  // remote: the host's own session
    std::string token;                              // remote: for the modules' connections

    TLoginOutcome();
    TLoginOutcome(TLoginOutcome&&) noexcept;
    TLoginOutcome& operator=(TLoginOutcome&&) noexcept;
    ~TLoginOutcome();
};

// Overwrites the text's bytes before emptying it.
void WipeText(std::string& text);

class LoginThrottle;

class TLoginService {
public:
    // In-process logins are throttled by `throttle` (default: the process's own).
    explicit TLoginService(TServerPlace place, LoginThrottle* throttle = nullptr)
        : place_(std::move(place)), throttle_(throttle) {}
    TLoginOutcome Login(TLoginRequest& request);

private:
    TLoginOutcome LoginInProcess(TLoginRequest& request);
    TLoginOutcome LoginRemote(TLoginRequest& request);
    TServerPlace place_;
    LoginThrottle* throttle_;
};

// Reads the programs and session of an opened host server object.
std::vector<TProgramEntry> ReadPrograms(const Variant& server);

}  // namespace tv
