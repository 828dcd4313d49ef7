#include "HostServices.h"

#include "appserver/HubConnection.h"
#include "platform/automation/AutoObject.h"
#include "platform/text/Strings.h"
#include "services/CheckService.h"
#include "services/CounterService.h"
#include "services/LookupService.h"
#include "services/ServerSession.h"

namespace tv {

namespace {

std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

class TValidator : public TAutoObject {
public:
    explicit TValidator(std::shared_ptr<CheckService> checks) : TAutoObject("Validator"), checks_(std::move(checks)) {
        // (table, kind, database, parameters, out result) -> found
        AddMethod("CheckValue", [this](Args& a) {
            return Variant(checks_->CheckValue(Text(a[0]), Text(a[1]), Text(a[2]), a[3], a[4]));
        }, 5);
        AddMethod("QueryData", [this](Args& a) {
            return Variant(checks_->QueryData(Text(a[0]), Text(a[1]), Text(a[2]), a[3], a[4]));
        }, 5);
        // (table, fields, values, key texts, program, database, out number) -> assigned
        AddMethod("QueryMaxSeq", [this](Args& a) {
            const Variant keys = a[3].IsArray() && a[3].ElementCount() > 0 ? a[3][a[3].LowBound(1)] : a[3];
            std::string number;
            const bool ok = checks_->QueryMaxSeq(Text(a[0]), Text(a[1]), a[2], Text(keys), Text(a[4]), Text(a[5]), number);
            a[6] = Variant(number);
            return Variant(ok);
        }, 7);
        AddProperty("BaseLimited", [this](Args&) { return baseLimited_; }, [this](Args& a) { baseLimited_ = a.back(); });
    }

private:
    std::shared_ptr<CheckService> checks_;
    Variant baseLimited_;
};

class TLookupWindow : public TAutoObject {
public:
    explicit TLookupWindow(std::shared_ptr<LookupService> lookups)
        : TAutoObject("LookupWindow"), lookups_(std::move(lookups)) {
        // The request array of the broker: 0 table, 1 kind, 2 parameters, 4 current text,
        // 6 database. Answers the rows (each an array of values), or empty when none.
        AddMethod("F2GetData", [this](Args& a) {
            const Variant& r = a[0];
            const LookupResult found = lookups_->F2GetData(Text(r[0]), Text(r[1]), r[2], Text(r[4]), Text(r[6]));
            if (found.rows.empty()) return Variant();
            std::vector<Variant> rows;
            for (const auto& row : found.rows) rows.push_back(Variant::ArrayOf(row));
            return Variant::ArrayOf(rows);
        }, 1);
        AddMethod("ShowInputDay", [](Args& a) { return a[0].IsArray() ? a[0][1] : Variant(); }, 1);
        // (table, kind, parameters, filter, database) -> [columns, titles, rows]: what a look-up
        // window shows, for windows that let the user choose.
        AddMethod("F2Data", [this](Args& a) {
            return lookups_->F2GetData(Text(a[0]), Text(a[1]), a[2], Text(a[3]), Text(a[4])).ToVariant();
        }, 5);
    }

private:
    std::shared_ptr<LookupService> lookups_;
};

class TCounter : public TAutoObject {
public:
    explicit TCounter(std::shared_ptr<CounterService> counter) : TAutoObject("Counter"), counter_(std::move(counter)) {
        AddMethod("GETCOUNTER", [this](Args& a) { return counter_->GetCounter(Text(a[0]), a[1], a[2]); }, 3);
        AddMethod("GetSysInfo", [this](Args& a) { return counter_->GetSysInfo(Text(a[0])); }, 1);
    }

private:
    std::shared_ptr<CounterService> counter_;
};

class THost : public TAutoObject {
public:
    THost(DispatchPtr validator, std::shared_ptr<Variant> lookup, DispatchPtr counter) : TAutoObject("Host") {
        AddMethod("Com_Validator", [validator](Args&) { return Variant(validator); }, 0);
        AddMethod("Com_F2Window", [lookup](Args&) { return *lookup; }, 0);
        AddMethod("Com_Counter", [counter](Args&) { return Variant(counter); }, 0);
        AddMethod("DependencyVersion", [](Args&) { return Variant(8000); }, 0);
        AddMethod("GetMessage", [](Args& a) { return Variant(Text(a[0]) + ";" + Text(a[1])); }, 2);
    }
};

}  // namespace

struct THostServices::State {
    std::unique_ptr<Storage> storage;
    ServerSession session;
};

THostServices::THostServices(const std::string& user, const std::string& company) : state_(std::make_shared<State>()) {
    state_->storage = OpenInstallation();
    state_->session = ServerSession::Open(*state_->storage, user, company);
    // The services share the session, which the state keeps alive as long as any of them.
    auto keep = state_;
    auto checks = std::shared_ptr<CheckService>(keep, new CheckService(state_->session));
    auto lookups = std::shared_ptr<LookupService>(keep, new LookupService(state_->session));
    auto counter = std::shared_ptr<CounterService>(keep, new CounterService(state_->session));
    DispatchPtr validator = std::make_shared<TValidator>(checks);
    DispatchPtr lookup = std::make_shared<TLookupWindow>(lookups);
    DispatchPtr count = std::make_shared<TCounter>(counter);
    lookupSlot_ = std::make_shared<Variant>(Variant(lookup));
    host_ = Variant(DispatchPtr(std::make_shared<THost>(validator, lookupSlot_, count)));
    validator_ = Variant(validator);
    lookup_ = Variant(lookup);
    counter_ = Variant(count);
}

THostServices::~THostServices() = default;

Variant THostServices::HostObject() const { return host_; }
Variant THostServices::Validator() const { return validator_; }
Variant THostServices::Lookup() const { return lookup_; }
void THostServices::SetLookupWindow(const Variant& window) { *lookupSlot_ = window; }
Variant THostServices::Counter() const { return counter_; }

}  // namespace tv
