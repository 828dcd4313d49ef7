#pragma once
// The lookup-window server "LookupWinS.Class1". A data module connects to it at login beside the
// application server; the look-ups themselves travel through the host's service and the
// application server's pvdF2Win, so it answers no calls of its own. It exists so that the
// connection the login makes has a server to reach, in-process and through hubsrvd alike.

#include "platform/automation/AutoObject.h"

namespace tv {

class TLookupWinServer : public TAutoObject {
public:
    static constexpr const char* kClassName = "LookupWinS.Class1";
    TLookupWinServer() : TAutoObject(kClassName) {}
};

}  // namespace tv
