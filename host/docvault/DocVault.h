#pragma once
// Stand-in for the document check-out client "DocVaultC.DocVaultClass1": fetches an item's
// document from the installation's document store over the caller's own application-server
// connection (in this process or through hubsrvd) and writes it to the user's cache folder.
//
//   Variant vault(CreateOleObject("DocVaultC.DocVaultClass1"));
//   vault.SetProp("AppServer", dm->AppServer);                    // the form's connection
//   std::vector<Variant> args{user, "R", document, version, Variant()};
//   if (vault.CallRef("CheckOut", args).AsInteger() >= 0) open(args[4][0]);
//
// CheckOut answers 0 with [path] in its last argument, or -1 with nothing there: no
// connection, a mode other than "R", a name that is not a plain relative path, or a refusal
// of the server. The file is <cache>/tarvo/documents/<user>/<file name of the document>, the
// cache being $XDG_CACHE_HOME, else ~/.cache.

#include <string>

#include "platform/automation/AutoObject.h"

namespace tv {

class TDocVaultClient : public TAutoObject {
public:
    static constexpr const char* kClassName = "DocVaultC.DocVaultClass1";
    TDocVaultClient();

    // The folder a user's checked-out documents go to.
    static std::string CacheFolder(const std::string& user);

private:
    int CheckOut(const std::string& user, const std::string& mode, const std::string& document,
                 const std::string& version, Variant& output);
    Variant server_;
};

}  // namespace tv
