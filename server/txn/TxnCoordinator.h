#pragma once
// The transaction manager "TxnCoordC.Class1": DoIt2(request, [class, program]) approves ("DO")
// or cancels the approval ("UNDO") of a document and answers true or false; the properties then
// hold the answer the form shows:
//   ReturnSeq      success: a text to show (empty: nothing to show)
//   ErrorCode      failure: the message code
//   ResultDesc     failure: [severity, code, [arguments]] - a coded message
//   ErrorDescript  failure: the message as text
// DoCheck(request, pair) answers the same way without writing anything.
// CloseCOM drops the connection the last call opened.
//
// The request is the one the forms build: [ "TXN"+program, company, "S", user, "", P, UI code
// page, data code page, program flag ], P = ["", "N", "DO"|"UNDO", key..., FLAG, "", approval
// date, program].
//
// The user the request names is only checked, never believed: the transaction runs for the user
// of the session that created the object (a daemon's authenticated session), or in-process for
// a user the process has logged in for that company (ProcessLogins); a request naming anyone
// else is refused. The rights are that user's power record's.

#include <memory>
#include <string>

#include "appserver/HubConnection.h"
#include "platform/automation/AutoObject.h"

namespace tv {

class TTxnCoordinator : public TAutoObject {
public:
    explicit TTxnCoordinator(StorageFactory storage = {}, std::string sessionUser = {});

private:
    // DoIt2 (write) and DoCheck.
    bool Run(const Variant& request, const Variant& component, bool write);
    void Fail(const std::string& code, const std::vector<std::string>& args, const std::string& text);

    StorageFactory storage_;
    std::string sessionUser_;  // empty: in-process
    std::unique_ptr<HubConnection> connection_;
    std::string returnSeq_, errorCode_, errorText_;
    Variant resultDesc_;
};

}  // namespace tv
