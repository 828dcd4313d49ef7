// The automation entry of libHubSrv.so: CreateOleObject("HubSrv1.Class1"), "TxnCoordC.Class1"
// the host's "HostSvcS.Class1" and the pager "KLBPagerC.Class1" reach it through the registration file.

#include "appserver/HostServer.h"
#include "appserver/HubServer.h"
#include "appserver/LookupWinServer.h"
#include "appserver/PagerServer.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"
#include "txn/TxnCoordinator.h"

TV_AUTOMATION_ENTRY(className) {
    if (!className) return nullptr;
    if (tv::SameText(className, "HubSrv1.Class1")) return new tv::THubServer;
    if (tv::SameText(className, "TxnCoordC.Class1")) return new tv::TTxnCoordinator;
    if (tv::SameText(className, tv::TLookupWinServer::kClassName)) return new tv::TLookupWinServer;
    if (tv::SameText(className, tv::THostServer::kClassName)) return new tv::THostServer;
    if (tv::SameText(className, tv::TPagerServer::kClassName)) return new tv::TPagerServer;
    return nullptr;
}
