/*
 * Provides the per-connection application server object. The constructor binds each automation
 * member to a lambda; every member except Connect goes through Need, which raises until Connect
 * succeeds. Connect drops any previous state, opens a HubConnection and creates the providers,
 * which hold that connection by reference. Invoke routes "AS_" calls to the provider registry
 * before the base-class lookup. The query-scheme calls use schemes_, the same object registered as
 * pvdConSave.
 */
#include "HubServer.h"

#include "AttachmentStore.h"
#include "ClientFragment.h"
#include "ColorProvider.h"
#include "DocumentProvider.h"
#include "DocumentStore.h"
#include "LookupProvider.h"
#include "SchemeProvider.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "services/ClientSql.h"

namespace tv {

namespace {

// A missing or blank argument reads as an empty string.
std::string Arg(const TAutoObject::Args& a, std::size_t i) {
    return i < a.size() && !a[i].IsBlank() ? VarToStr(a[i]) : std::string();
}

// Counts from the array's own lower bound. With bounds 1..3, i = 2 gives a[3], while i = 3 gives
// an empty Variant, as does a non-array.
Variant Element(const Variant& a, int i) {
    return a.IsArray() && a.HighBound(1) >= a.LowBound(1) + i ? a[a.LowBound(1) + i] : Variant();
}

}  // namespace

THubServer::THubServer(StorageFactory storage, std::string sessionUser)
    : TAutoObject("HubSrv1.Class1"), storage_(std::move(storage)), sessionUser_(std::move(sessionUser)) {
    AddMethod("Connect", [this](Args& a) { return Variant(Connect(a[0])); }, 1);
    AddMethod("SvrData", [this](Args&) { return Variant(Need().ServerValues()); }, 0);
    AddMethod("WhatIs", [this](Args& a) { return WhatIs(Arg(a, 0)); }, 1);
    AddMethod("GetFormat", [this](Args& a) { return GetFormat(Arg(a, 0), Arg(a, 1)); }, 2);
    AddMethod("CheckOutDocument", [this](Args& a) { return CheckOutDocument(Arg(a, 0), Arg(a, 1)); }, 2);
    // Files attached to the program's documents (AttachmentStore), for the attachment dialog.
    AddMethod("AttachmentLimit", [this](Args&) { return Variant(AttachmentStore(Need()).Limit()); }, 0);
    AddMethod("ListAttachments", [this](Args& a) { return AttachmentStore(Need()).List(Arg(a, 0), Arg(a, 1)); }, 2);
    AddMethod("PutAttachment", [this](Args& a) {
        // The content is taken as bytes when sent as an array, and as text otherwise.
        AttachmentStore(Need()).Put(Arg(a, 0), Arg(a, 1), Arg(a, 2), a[3].IsArray() ? a[3].Bytes() : Arg(a, 3), Arg(a, 4));
        return Variant(true);
    }, 5);
    AddMethod("GetAttachment", [this](Args& a) {
        return Variant::FromBytes(AttachmentStore(Need()).Get(Arg(a, 0), Arg(a, 1), Arg(a, 2)));
    }, 3);
    AddMethod("RemoveAttachment", [this](Args& a) {
        return Variant(AttachmentStore(Need()).Remove(Arg(a, 0), Arg(a, 1), Arg(a, 2)));
    }, 3);
    AddMethod("GetRecCount", [this](Args&) { return Variant(Need().recordCount); }, 0);
    AddMethod("GetBaseLimitedRecs",
              [this](Args& a) { return BaseLimitedRecs(Arg(a, 0), Arg(a, 1), a[2].IsBlank() ? 0 : a[2].AsInteger()); }, 3);
    // A blank or negative value becomes 0, which means no limit.
    AddProcedure("SetTopRow", [this](Args& a) { Need().topRow = std::max(0, a[0].IsBlank() ? 0 : a[0].AsInteger()); }, 1);
    AddProcedure("SetIsSeq", [this](Args& a) { Need().isSeq = !a[0].IsBlank() && a[0].AsBoolean(); }, 1);
    AddProcedure("LoadTable", [this](Args& a) {
        // Called for its check only: schemes_ stays null until a Connect succeeds.
        Need();
        schemes_->LoadTable(Arg(a, 0), Arg(a, 1));
    }, 2);
    AddMethod("InsertConTable", [this](Args& a) {
        Need();  // (name, user, the form's date - not taken -, program, content, page, replace)
        return Variant(schemes_->Insert(Arg(a, 0), Arg(a, 1), Arg(a, 3), Arg(a, 4),
                                        a[5].IsBlank() ? 0 : a[5].AsInteger(), !a[6].IsBlank() && a[6].AsBoolean()));
    }, 7);
    AddMethod("DeleteConTable", [this](Args& a) {
        Need();
        return Variant(schemes_->Remove(Arg(a, 0), Arg(a, 1), Arg(a, 2)));
    }, 3);
    AddMethod("ShareConTable", [this](Args& a) {
        Need();
        return Variant(schemes_->Share(Arg(a, 0), Arg(a, 1), Arg(a, 2), !a[3].IsBlank() && a[3].AsBoolean()));
    }, 4);
    AddMethod("ChangeConName", [this](Args& a) {
        Need();
        return Variant(schemes_->Rename(a[0], a[1]));
    }, 2);
}

THubServer::~THubServer() = default;

Variant THubServer::Invoke(std::string_view name, InvokeKind kind, Args& args) {
    // Need runs first so that provider calls fail while unconnected. Exceptions other than
    // EOleException are rewrapped with kDispException and this object's name. When no provider
    // takes the name, the call falls through to the base class.
    if (name.size() > 3 && SameText(name.substr(0, 3), "AS_")) {
        Variant result;
        try {
            Need();
            if (providers_.Dispatch(name, args, result)) return result;
        } catch (const EOleException&) {
            throw;
        } catch (const Exception& e) {
            throw EOleException(e.Message(), kDispException, ObjectName());
        }
    }
    // "Whatis" and "WhatIs" are one member: names are found without regard to case.
    return TAutoObject::Invoke(name, kind, args);
}

HubConnection& THubServer::Need() {
    if (!connection_) throw EServerError("Not connected: call Connect first");
    return *connection_;
}

int THubServer::Connect(const Variant& request) {
    // Providers and schemes hold references into *connection_, so they are dropped before it. A
    // refused Connect still leaves the object unconnected.
    providers_ = TProviderRegistry();
    schemes_.reset();
    login_.reset();
    connection_.reset();
    // The request is [program, user, company, database], each read relative to the array's lower
    // bound.
    const std::string user = VarToStr(Element(request, 1));
    // A bound session raises here instead of answering a ConnectResult code.
    if (!sessionUser_.empty() && user != sessionUser_)
        throw EServerError("Connect refused: this session belongs to user " + sessionUser_);
    std::unique_ptr<HubConnection> c;
    const ConnectResult r = OpenConnection(storage_, VarToStr(Element(request, 0)), user, VarToStr(Element(request, 2)),
                                           VarToStr(Element(request, 3)), c);
    if (r != ConnectResult::Ok) return static_cast<int>(r);
    connection_ = std::move(c);
    // Only in-process, where no session user is bound, is a ProcessLogins entry kept for the
    // session's user and company. It is released on the next Connect.
    if (sessionUser_.empty())
        login_ = std::make_unique<ProcessLogins::Entry>(connection_->Session().user, connection_->Session().company);
    schemes_ = std::make_shared<TSchemeProvider>(*connection_);
    providers_.Register("pvdMain", std::make_shared<TDocumentProvider>(*connection_));
    providers_.Register("pvdColor", std::make_shared<TColorProvider>(*connection_));
    providers_.Register("pvdConSave", schemes_);
    providers_.Register("pvdF2Win", std::make_shared<TLookupProvider>(*connection_));
    return 0;
}

Variant THubServer::WhatIs(const std::string& what) {
    HubConnection& c = Need();
    // Item names are compared ignoring case, and any other item raises.
    if (SameText(what, "SQLTYPE")) return Variant(c.db().SqlDialect());
    if (SameText(what, "TODAY")) return Variant(ServerToday());
    if (SameText(what, "SEQNO")) return Variant(c.seqNo);
    if (SameText(what, "COMPANY")) return Variant(c.Session().company);
    throw EServerError("WhatIs: unknown item " + what);
}

Variant THubServer::CheckOutDocument(const std::string& company, const std::string& document) {
    HubConnection& c = Need();
    if (!SameText(company, c.Session().company))
        throw EServerError("CheckOutDocument: not the company of this connection");
    std::string bytes;
    // The store is read under the session's company, not the argument's spelling.
    if (!ReadStoredDocument(c.Session().company, document, bytes))
        throw EServerError("CheckOutDocument: no such document in the store");
    return Variant::FromBytes(bytes);
}

Variant THubServer::GetFormat(const std::string& company, const std::string& program) {
    HubConnection& c = Need();
    if (!SameText(company, c.Session().company)) throw EServerError("GetFormat: not the company of this connection");
    std::string text;
    {
        CodePageScope utf8(c.db(), kUtf8CodePage);
        SqlRows r = c.db().Query("SELECT MF004 FROM KLBMF WHERE MF001 = ? AND MF002 = ? AND MF003 = ?",
                                 {c.Session().company, c.Session().user, program});
        if (!r.empty() && !r.rows[0][0].IsNull()) text = r.rows[0][0].AsString();
    }
    // Read in UTF-8 and converted to CP_GB. A missing row or a null value gives an empty string.
    return Variant(FromUtf8(text, CP_GB));
}

// Base-data rights: with "BaseLimited" on, a line may be used only while its equipment is in
// use (not scrapped). The answer is [permitted count, keys], each key the alias fields padded
// to their size and joined by "-", as the form builds them; empty when nothing is limited.
// Only lines of documents the user may query count, as in pvdMain.
Variant THubServer::BaseLimitedRecs(const std::string& prefix, const std::string& condition, int) {
    HubConnection& c = Need();
    // Only prefix "D11_" (ignoring case) with BaseLimited exactly "Y" is limited; anything else
    // answers an empty Variant.
    if (c.ServerValue("BaseLimited") != "Y" || !SameText(prefix, "D11_")) return Variant();
    const DocumentTableDef& h = c.Program().header;
    const DocumentTableDef& t = c.Program().body;
    // An empty condition becomes "1=0", which matches no line.
    const std::string where =
        CheckedFragment(condition.empty() ? std::string("1=0") : condition, "Condition", c.db().CodePage());
    std::string keys;
    for (const auto& k : t.key) keys += (keys.empty() ? "" : ", ") + t.table + "." + k;
    SqlParams params;
    // The i-th header key is paired with the i-th body key, so the body needs at least as many
    // keys as the header. The rights filter may add its own parameters to params.
    std::string visible = " AND EXISTS (SELECT 1 FROM $$" + h.table + " " + h.table + " WHERE ";
    for (std::size_t i = 0; i < h.key.size(); ++i)
        visible += h.table + "." + h.key[i] + " = " + t.table + "." + t.key[i] + " AND ";
    visible += "(" + c.Rights().QueryFilter(h.table, params) + "))";
    // Counts the visible lines first. The equipment join below can only narrow them, so zero here
    // means nothing is stored.
    SqlRows stored = c.db().QueryLimited(
        "SELECT COUNT(*) FROM $$" + t.table + " " + t.table + " WHERE (\n" + where + "\n)" + visible, params,
        ClientReadLimits());
    if (stored.empty() || stored.rows[0][0].AsInteger() == 0) return Variant();  // a new document: nothing stored yet
    // Lines join EQTMJ on TL004 = MJ002 with MJ009 not '3'. Lines without a matching row drop out,
    // and the rest are ordered by the body keys.
    SqlRows allowed = c.db().QueryLimited("SELECT " + keys + " FROM $$" + t.table + " " + t.table +
                                              " JOIN $$EQTMJ EQTMJ ON EQTMJ.MJ002 = " + t.table +
                                              ".TL004 AND EQTMJ.MJ009 <> '3' WHERE (\n" + where + "\n)" + visible +
                                              " ORDER BY " + keys,
                                          params, ClientReadLimits());
    std::vector<Variant> list;
    for (const auto& row : allowed.rows) {
        std::string key;
        for (std::size_t i = 0; i < t.key.size(); ++i) {
            // Shorter values are padded with spaces to the field size, and longer ones stay whole.
            // With sizes 4 and 6, "A1" and "X" give "A1  -X     ".
            std::string v = row[i].IsBlank() ? std::string() : VarToStr(row[i]);
            const int size = t.Find(t.key[i])->size;
            if (static_cast<int>(v.size()) < size) v.append(static_cast<std::size_t>(size) - v.size(), ' ');
            key += (i ? "-" : "") + v;
        }
        list.push_back(Variant(key));
    }
    // The count is the number of permitted keys, not the visible total counted above.
    return Variant::ArrayOf({Variant(static_cast<int>(list.size())), Variant::ArrayOf(list)});
}

}  // namespace tv
