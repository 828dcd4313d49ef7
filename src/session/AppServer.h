#pragma once
// The calls the program makes on the application server ("HubSrv1.Class1"), with the arguments
// the server relies on. The server object is a Variant: the in-process server of a local
// installation and the socket proxy of a remote one answer the same late-bound calls.
//
//   TAppServerClient server(CreateOleObject("HubSrv1.Class1"));
//   if (server.Connect("RVMI32", "DS", "DEMO", "DEMO", 0, false) == 0)
//       server.LoadServerValues(broker->ServerValues);
//   int sqlType = server.SqlType();
//
// Failures of the server arrive as EOleException; callers turn them into the result their unit
// promises.

#include <string>
#include <string_view>

#include "platform/variant/Variant.h"

namespace tv {

class TStrings;

class TAppServerClient {
public:
    explicit TAppServerClient(Variant server = Variant()) : Server(std::move(server)) {}

    Variant Server;

    // 0 when connected.
    int Connect(std::string_view program, std::string_view user, std::string_view company,
                std::string_view database, const Variant& flag, bool programFlag) const;
    std::string SvrData() const;
    // The name=value lines of SvrData into the list (the broker's ServerValues).
    void LoadServerValues(TStrings& values) const;
    Variant WhatIs(std::string_view what) const;  // "SQLTYPE", "TODAY", "SEQNO"
    int SqlType() const;                          // 0 database..table, 1 database.table
    std::string Today() const;                    // "YYYYMMDD"
    std::string SeqNo() const;                    // the number the server gave the last document
    std::string GetFormat(std::string_view company, std::string_view program) const;
    int GetRecCount() const;
    // prefix "H11_", "D11_" or "F11_": (number of permitted records, their keys).
    Variant GetBaseLimitedRecs(std::string_view prefix, std::string_view keyCondition, int recordCount) const;
    void SetTopRow(int row) const;
    void SetIsSeq(bool seq) const;
};

}  // namespace tv
