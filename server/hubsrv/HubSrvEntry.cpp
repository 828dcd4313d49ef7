// The automation entry of libHubSrv.so: CreateOleObject("HubSrv1.Class1") and
// CreateOleObject("TxnCoordC.Class1") reach it through the registration file.

#include "appserver/HubServer.h"
#include "appserver/LookupWinServer.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"
#include "txn/TxnCoordinator.h"

TV_AUTOMATION_ENTRY(className) {
    if (!className) return nullptr;
    if (tv::SameText(className, "HubSrv1.Class1")) return new tv::THubServer;
    if (tv::SameText(className, "TxnCoordC.Class1")) return new tv::TTxnCoordinator;
    if (tv::SameText(className, tv::TLookupWinServer::kClassName)) return new tv::TLookupWinServer;
    return nullptr;
}
