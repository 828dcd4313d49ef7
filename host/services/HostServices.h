#pragma once
// The host's service objects: the value validator, the look-up window and the counter service
// that a program's broker obtains from the host object ("Com_Validator", "Com_F2Window",
// "Com_Counter"), and the host object's own DependencyVersion and GetMessage. They answer
// through the host's server object "HostSvcS.Class1": one created in this process over the
// installation the in-process application server uses, or the proxy of one that hubsrvd
// serves for the user's session. The look-up window has no window here: it answers the rows
// the user would choose from, first row first.
//
//   THostServices services("admin", "DEMO");     // in-process; EServerError for an unknown user or company
//   THostServices remote(proxy, "admin", "DEMO"); // over a server object of a logged-in session
//   broker->HostObject = services.HostObject();
//   broker->ConnectServices();

#include <memory>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

class THostServices {
public:
    THostServices(const std::string& user, const std::string& company);
    // Over a server object of the host's session (in-process or a socket proxy).
    THostServices(const Variant& server, const std::string& user, const std::string& company);
    ~THostServices();
    THostServices(const THostServices&) = delete;
    THostServices& operator=(const THostServices&) = delete;

    // Answers Com_Validator, Com_F2Window, Com_Counter, DependencyVersion (8000) and
    // GetMessage (the server's message catalogue in the screen's language).
    Variant HostObject() const;
    Variant Validator() const;
    Variant Lookup() const;
    Variant Counter() const;
    // What Com_F2Window answers from now on (a window that lets the user choose); Lookup()
    // stays the plain one, whose "F2Data" gives such a window its columns, titles and rows.
    void SetLookupWindow(const Variant& window);

    // The server object every service answers through.
    Variant Server() const;
    // After a new login (the old connection was lost): the services, and the objects the
    // programs already hold, answer through this server object from now on. It is opened for
    // the same user and company first; EServerError when it refuses.
    void Rebind(const Variant& server);
    // GetMessage answers English texts for 437, GB texts otherwise (default 936).
    void SetUICodePage(int codePage);

    struct State;  // shared with the service objects

private:
    std::shared_ptr<State> state_;
    Variant host_, validator_, lookup_, counter_;
};

}  // namespace tv
