/*
 * Forwards each request by name to the late-bound Server variant and converts the answer: VarToStr
 * for text, AsInteger for numbers, and the raw Variant where callers unpack it themselves. None of
 * the methods checks Server before calling it, so a server object must be given to the constructor
 * first.
 */
#include "session/AppServer.h"

#include "platform/component/StringList.h"

namespace tv {

int TAppServerClient::Connect(std::string_view program, std::string_view user, std::string_view company,
                              std::string_view database, const Variant& flag, bool programFlag) const {
    // The six values travel as one array argument, not as six separate arguments; the server
    // answers 0 when connected.
    return Server
        .Call("Connect", {VarArrayOf({Variant(program), Variant(user), Variant(company), Variant(database), flag,
                                      programFlag})})
        .AsInteger();
}

std::string TAppServerClient::SvrData() const { return VarToStr(Server.Call("SvrData")); }

// SetText splits SvrData's text into its newline-separated name=value lines.
void TAppServerClient::LoadServerValues(TStrings& values) const { values.SetText(SvrData()); }

Variant TAppServerClient::WhatIs(std::string_view what) const { return Server.Call("WhatIs", {Variant(what)}); }

int TAppServerClient::SqlType() const { return WhatIs("SQLTYPE").AsInteger(); }

std::string TAppServerClient::Today() const { return VarToStr(WhatIs("TODAY")); }

std::string TAppServerClient::SeqNo() const { return VarToStr(WhatIs("SEQNO")); }

std::string TAppServerClient::GetFormat(std::string_view company, std::string_view program) const {
    return VarToStr(Server.Call("GetFormat", {Variant(company), Variant(program)}));
}

int TAppServerClient::GetRecCount() const { return Server.Call("GetRecCount").AsInteger(); }

Variant TAppServerClient::GetBaseLimitedRecs(std::string_view prefix, std::string_view keyCondition,
                                             int recordCount) const {
    return Server.Call("GetBaseLimitedRecs", {Variant(prefix), Variant(keyCondition), recordCount});
}

void TAppServerClient::SetTopRow(int row) const { Server.Call("SetTopRow", {row}); }

void TAppServerClient::SetIsSeq(bool seq) const { Server.Call("SetIsSeq", {seq}); }

}  // namespace tv
