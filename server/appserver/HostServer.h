#pragma once
// The host shell's server object "HostSvcS.Class1": what the host object and its service
// objects answer (code checks, look-up data, the counter procedures, the message catalogue)
// and what the shell itself shows (the programs the user may run and the power record of each).
// The shell reaches it in this process or through hubsrvd, so the host's services work the same
// over both.
//
//   Variant host = CreateOleObject("HostSvcS.Class1");
//   if (host.Call("Open", {"admin", "DEMO"}).AsInteger() == 0)
//       rows = host.Call("Programs");        // [[code, name, english, module, report, power], ...]
//   host.Call("SessionInfo");                 // [user, company, company database]
//
// Who it acts for: bound to the session's user when a daemon created it (Open for anyone else
// raises); in-process it trusts the host that logged the user in, as THubServer does.

#include <memory>
#include <string>

#include "HubConnection.h"
#include "platform/automation/AutoObject.h"

namespace tv {

class THostServer : public TAutoObject {
public:
    static constexpr const char* kClassName = "HostSvcS.Class1";

    explicit THostServer(StorageFactory storage = {}, std::string sessionUser = {});
    ~THostServer() override;

    // What "Open" answers.
    enum OpenResult { kOpened = 0, kUnknownUser = 1, kUnknownCompany = 2 };

private:
    struct Session;
    Session& Need();
    int Open(const std::string& user, const std::string& company);
    Variant Programs();
    std::string Message(const std::string& code, int uiCodePage);

    StorageFactory storage_;
    std::string sessionUser_;
    std::unique_ptr<Session> session_;
};

}  // namespace tv
