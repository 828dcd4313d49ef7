#pragma once
// The pager "KLBPagerC.Class1": a message a program sends by pager is kept in the server's
// message centre (KLBMC) for the sending user of the company, where the host shell picks it up
// ("CentreMessages" of HostSvcS.Class1) and shows it in its message centre.
//
//   Variant pager = CreateOleObject("KLBPagerC.Class1");
//   pager.Call("ShowSendPallas", {"admin", VarArrayOf({"DEMO", "RVMI32"}), message, Variant()});
//
// Who it acts for: a daemon binds it to the session's user; in-process it acts only for a user
// the process has logged in for that company (ProcessLogins), like the transaction manager.
// The message is kept as the sender's text in the company's code page.

#include <string>

#include "HubConnection.h"
#include "platform/automation/AutoObject.h"

namespace tv {

class TPagerServer : public TAutoObject {
public:
    static constexpr const char* kClassName = "KLBPagerC.Class1";

    explicit TPagerServer(StorageFactory storage = {}, std::string sessionUser = {});

    // The number of the message kept; raises EServerError when refused.
    int Send(const std::string& user, const std::string& company, const std::string& program, const std::string& message);

private:
    StorageFactory storage_;
    std::string sessionUser_;
};

// The messages kept for user of company after message number `after`, oldest first, each
// [number, sender, program, text, sent at "YYYYMMDDHHMMSSZZZ"]; empty when there are none.
Variant PagerMessages(Storage& db, const std::string& company, const std::string& user, int after);

}  // namespace tv
