#pragma once
// Automation objects that record every call they get and answer from a script: the host and
// its three services as the broker sees them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/AutoObject.h"

namespace tv::test {

struct RecordedCall {
    std::string object;
    std::string member;  // "BaseLimited=" for a property put
    std::vector<Variant> args;
};
using CallLog = std::vector<RecordedCall>;

class TRecorder : public TAutoObject {
public:
    using Answer = std::function<Variant(Args&)>;
    TRecorder(std::string name, CallLog& log) : TAutoObject(std::move(name)), log_(log) {}

    // The method records its arguments as they arrived, then answers (and may write out
    // arguments).
    void On(const std::string& method, Answer answer = {}) {
        AddMethod(method, [this, method, answer](Args& a) {
            log_.push_back({ObjectName(), method, a});
            return answer ? answer(a) : Variant();
        });
    }
    void Fails(const std::string& method, const std::string& message) {
        On(method, [message](Args&) -> Variant { throw Exception(message); });
    }
    void WritableProperty(const std::string& name) {
        AddProperty(
            name, [this, name](Args&) { return values_[name]; },
            [this, name](Args& a) {
                log_.push_back({ObjectName(), name + "=", a});
                values_[name] = a.back();
            });
    }

private:
    CallLog& log_;
    std::map<std::string, Variant> values_;
};

// The host with its validator, look-up and counter services, each a recorder.
struct RecordingHost {
    CallLog log;
    std::shared_ptr<TRecorder> host = std::make_shared<TRecorder>("Host", log);
    std::shared_ptr<TRecorder> validator = std::make_shared<TRecorder>("Validator", log);
    std::shared_ptr<TRecorder> lookup = std::make_shared<TRecorder>("Lookup", log);
    std::shared_ptr<TRecorder> counter = std::make_shared<TRecorder>("Counter", log);

    RecordingHost() {
        host->On("Com_Validator", [this](TAutoObject::Args&) { return Variant(DispatchPtr(validator)); });
        host->On("Com_F2Window", [this](TAutoObject::Args&) { return Variant(DispatchPtr(lookup)); });
        host->On("Com_Counter", [this](TAutoObject::Args&) { return Variant(DispatchPtr(counter)); });
        validator->WritableProperty("BaseLimited");
    }
    Variant Host() const { return Variant(DispatchPtr(host)); }

    // The calls of one member, in order.
    std::vector<RecordedCall> Calls(const std::string& member) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : log)
            if (c.member == member) out.push_back(c);
        return out;
    }
};

}  // namespace tv::test
