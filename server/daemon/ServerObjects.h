#pragma once
// The server objects hubsrvd serves: the same classes as the in-process library
// (HubSrv1.Class1, TxnCoordC.Class1, the host's HostSvcS.Class1), each given a storage connection of the daemon's own
// database (SQLite or PostgreSQL, as the settings say) and bound to the user of the session
// that asked for it; any other allowed class comes from CreateOleObject.

#include "HubDaemon.h"

namespace tv {

ServerObjectFactory ServerObjectsFor(const DatabaseSettings& database);

}  // namespace tv
