/*
 * Builds the host object and the validator, look-up window and counter automation objects, each
 * forwarding its calls to one server object. They all hold one shared State, so Rebind,
 * SetLookupWindow and SetUICodePage change what objects already handed to programs answer. The
 * State lives as long as any of those objects. The constructor opens the server for the user and
 * company before it creates any object. Many calls pass their text arguments through Text, and the
 * look-up and message calls add the screen's code page.
 */
#include "HostServices.h"

#include "appserver/HostServer.h"
#include "platform/automation/AutoObject.h"
#include "platform/text/Strings.h"
#include "services/ServerSession.h"

namespace tv {

// Shared by the service objects, which the programs may hold longer than the services.
struct THostServices::State {
    // Assigned only by Open after the server accepts, so a refused Rebind keeps the current
    // server.
    Variant server;
    std::string user, company;
    int uiCodePage = 936;
    Variant lookupWindow;

    Variant Call(const char* name, std::vector<Variant> args) { return server.Call(name, std::move(args)); }
    void Open(const Variant& candidate) {
        // The user-unknown code throws its own message, and every other answer except kOpened is
        // reported as an unknown company.
        const int r = candidate.Call("Open", {Variant(user), Variant(company)}).AsInteger();
        if (r == THostServer::kUnknownUser) throw EServerError("Unknown or inactive user " + user);
        if (r != THostServer::kOpened) throw EServerError("Unknown company " + company);
        server = candidate;
    }
};

namespace {

using StatePtr = std::shared_ptr<THostServices::State>;

// A call whose last argument is an out-parameter: the server's answer is copied back.
Variant CallWithOut(const StatePtr& s, const char* name, TAutoObject::Args& a) {
    // Only the last argument is copied back into the caller's Args; changes to earlier arguments
    // stay in the local copy.
    std::vector<Variant> args(a.begin(), a.end());
    Variant r = s->server.AsDispatch()->Invoke(name, InvokeKind::Method, args);
    a.back() = args.back();
    return r;
}

class TValidator : public TAutoObject {
public:
    explicit TValidator(StatePtr s) : TAutoObject("Validator"), s_(std::move(s)) {
        // (table, kind, database, parameters, out result) -> found
        AddMethod("CheckValue", [this](Args& a) { return CallWithOut(s_, "CheckValue", a); }, 5);
        AddMethod("QueryData", [this](Args& a) { return CallWithOut(s_, "QueryData", a); }, 5);
        // (table, fields, values, key texts, program, database, out number) -> assigned; the key
        // texts may come as an array whose first element is the date text.
        AddMethod("QueryMaxSeq", [this](Args& a) {
            // An array of key texts is reduced to its first element, or to an empty value when the
            // array is empty, and a[3] keeps that change.
            if (a[3].IsArray()) a[3] = a[3].ElementCount() > 0 ? a[3][a[3].LowBound(1)] : Variant();
            return CallWithOut(s_, "QueryMaxSeq", a);
        }, 7);
        // Held in this object and not sent to the server; the setter takes the last argument as
        // the new value.
        AddProperty("BaseLimited", [this](Args&) { return baseLimited_; }, [this](Args& a) { baseLimited_ = a.back(); });
    }

private:
    StatePtr s_;
    Variant baseLimited_;
};

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

class TLookupWindow : public TAutoObject {
public:
    explicit TLookupWindow(StatePtr s) : TAutoObject("LookupWindow"), s_(std::move(s)) {
        // The request array of the broker: 0 table, 1 kind, 2 parameters, 4 current text,
        // 6 database. Answers the rows (each an array of values), or empty when none.
        AddMethod("F2GetData", [this](Args& a) {
            // Request elements 3 and 5 are not forwarded, and the current text goes to F2Data as
            // the filter.
            const Variant& r = a[0];
            const Variant found = F2Data(r[0], r[1], r[2], Variant(Text(r[4])), r[6]);
            // Takes the third element of F2Data's [columns, titles, rows] answer, counted from its
            // lower bound.
            const Variant rows = found.IsArray() ? found[found.LowBound(1) + 2] : Variant();
            return rows.IsArray() && rows.ElementCount() > 0 ? rows : Variant();
        }, 1);
        // Answers element 1 of the request array as it stands, or an empty value for a non-array.
        AddMethod("ShowInputDay", [](Args& a) { return a[0].IsArray() ? a[0][1] : Variant(); }, 1);
        // (table, kind, parameters, filter, database) -> [columns, titles, rows]: what a look-up
        // window shows, for windows that let the user choose.
        AddMethod("F2Data", [this](Args& a) { return F2Data(a[0], a[1], a[2], a[3], a[4]); }, 5);
    }

private:
    Variant F2Data(const Variant& table, const Variant& kind, const Variant& params, const Variant& filter,
                   const Variant& database) {
        return s_->Call("F2Data", {Variant(Text(table)), Variant(Text(kind)), params, Variant(Text(filter)),
                                   Variant(Text(database)), Variant(s_->uiCodePage)});
    }
    StatePtr s_;
};

class TCounter : public TAutoObject {
public:
    explicit TCounter(StatePtr s) : TAutoObject("Counter"), s_(std::move(s)) {
        // The function name is made a string; the request and the company/database pair pass on
        // unchanged.
        AddMethod("GETCOUNTER", [this](Args& a) { return s_->Call("GETCOUNTER", {Variant(Text(a[0])), a[1], a[2]}); }, 3);
        AddMethod("GetSysInfo", [this](Args& a) { return s_->Call("GetSysInfo", {Variant(Text(a[0]))}); }, 1);
    }

private:
    StatePtr s_;
};

class THost : public TAutoObject {
public:
    THost(StatePtr s, DispatchPtr validator, DispatchPtr counter) : TAutoObject("Host"), s_(std::move(s)) {
        // Every call answers the same validator created with the services, and Com_Counter
        // likewise.
        AddMethod("Com_Validator", [validator](Args&) { return Variant(validator); }, 0);
        // Read from State at each call, so SetLookupWindow changes what later calls answer.
        AddMethod("Com_F2Window", [this](Args&) { return s_->lookupWindow; }, 0);
        AddMethod("Com_Counter", [counter](Args&) { return Variant(counter); }, 0);
        AddMethod("DependencyVersion", [](Args&) { return Variant(8000); }, 0);
        AddMethod("GetMessage", [this](Args& a) {
            return s_->Call("GetMessage", {Variant(Text(a[0])), Variant(Text(a[1])), Variant(s_->uiCodePage)});
        }, 2);
    }

private:
    StatePtr s_;
};

}  // namespace

// Creates a new in-process server object and hands it to the other constructor.
THostServices::THostServices(const std::string& user, const std::string& company)
    : THostServices(Variant(DispatchPtr(std::make_shared<THostServer>())), user, company) {}

THostServices::THostServices(const Variant& server, const std::string& user, const std::string& company)
    : state_(std::make_shared<State>()) {
    state_->user = user;
    state_->company = company;
    // Opened before any service object exists, so a refused login throws out of the constructor
    // before anything is created.
    state_->Open(server);
    DispatchPtr validator = std::make_shared<TValidator>(state_);
    DispatchPtr lookup = std::make_shared<TLookupWindow>(state_);
    DispatchPtr count = std::make_shared<TCounter>(state_);
    // Com_F2Window answers this plain look-up until SetLookupWindow replaces it.
    state_->lookupWindow = Variant(lookup);
    host_ = Variant(DispatchPtr(std::make_shared<THost>(state_, validator, count)));
    validator_ = Variant(validator);
    lookup_ = Variant(lookup);
    counter_ = Variant(count);
}

THostServices::~THostServices() = default;

Variant THostServices::HostObject() const { return host_; }
Variant THostServices::Validator() const { return validator_; }
Variant THostServices::Lookup() const { return lookup_; }
Variant THostServices::Counter() const { return counter_; }
void THostServices::SetLookupWindow(const Variant& window) { state_->lookupWindow = window; }
Variant THostServices::Server() const { return state_->server; }
void THostServices::Rebind(const Variant& server) { state_->Open(server); }
// Read at call time by F2Data and GetMessage.
void THostServices::SetUICodePage(int codePage) { state_->uiCodePage = codePage; }

}  // namespace tv
