#pragma once
// The application server object "HubSrv1.Class1", one per connection of a form's data module:
// Connect, the server values and small calls of the forms, the query-scheme calls, and the
// providers pvdMain, pvdColor, pvdConSave and pvdF2Win behind the AS_ calls of client data sets.
//
//   Variant server = CreateOleObject("HubSrv1.Class1");
//   if (server.Call("Connect", {VarArrayOf({"RVMI32", "admin", "DEMO", "DEMO", true, false})}).AsInteger() == 0)
//       values = server.Call("SvrData");
//
// Every call but Connect needs a connection; Connect answers 0 or a ConnectResult code and
// leaves the object unconnected on refusal.

#include <memory>

#include "HubConnection.h"
#include "platform/automation/AutoObject.h"
#include "platform/data/Provider.h"

namespace tv {

class TSchemeProvider;

class THubServer : public TAutoObject {
public:
    explicit THubServer(StorageFactory storage = {});
    ~THubServer() override;

    Variant Invoke(std::string_view name, InvokeKind kind, Args& args) override;

private:
    int Connect(const Variant& request);
    HubConnection& Need();
    Variant WhatIs(const std::string& what);
    Variant GetFormat(const std::string& company, const std::string& program);
    // The company's stored document as a byte array; refuses another company and any name
    // outside the store.
    Variant CheckOutDocument(const std::string& company, const std::string& document);
    Variant BaseLimitedRecs(const std::string& prefix, const std::string& condition, int count);

    StorageFactory storage_;
    std::unique_ptr<HubConnection> connection_;
    TProviderRegistry providers_;
    std::shared_ptr<TSchemeProvider> schemes_;
};

}  // namespace tv
