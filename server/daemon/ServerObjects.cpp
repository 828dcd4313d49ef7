/*
 * Builds the daemon's server-object factory: it matches the requested class name against the known
 * server classes, gives most of them a storage opener and the session's user, and passes any other
 * name to CreateOleObject.
 */
#include "ServerObjects.h"

#include "appserver/HostServer.h"
#include "appserver/HubServer.h"
#include "appserver/LookupWinServer.h"
#include "appserver/PagerServer.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"
#include "storage/Storage.h"
#include "txn/TxnCoordinator.h"

namespace tv {

ServerObjectFactory ServerObjectsFor(const DatabaseSettings& database) {
    // The database settings are copied into the lambda, so the factory outlives its argument;
    // every call runs OpenStorage anew.
    StorageFactory storage = [database] { return OpenStorage(database); };
    return [storage](const std::string& className, const SessionInfo& session) -> DispatchPtr {
        if (session.user.empty()) return nullptr;  // objects act for the session's user: no session, no object
        if (SameText(className, "HubSrv1.Class1")) return std::make_shared<THubServer>(storage, session.user);
        if (SameText(className, "TxnCoordC.Class1")) return std::make_shared<TTxnCoordinator>(storage, session.user);
        // This class gets neither storage nor the user.
        if (SameText(className, TLookupWinServer::kClassName)) return std::make_shared<TLookupWinServer>();
        if (SameText(className, THostServer::kClassName)) return std::make_shared<THostServer>(storage, session.user);
        if (SameText(className, TPagerServer::kClassName)) return std::make_shared<TPagerServer>(storage, session.user);
        // Unmatched names reach CreateOleObject without the session's user.
        return CreateOleObject(className);
    };
}

}  // namespace tv
