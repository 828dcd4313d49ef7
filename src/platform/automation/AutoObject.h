#pragma once
// TAutoObject: a base for automation objects that answer Invoke from a table of named members.
//
// Members are found without regard to case. Handlers receive the call's arguments and may
// write to them to return out parameters. For a property put the new value is the last
// argument (after any index arguments).
//
//   class TCounter : public TAutoObject {
//   public:
//       TCounter() : TAutoObject("Counter.Class1") {
//           AddProperty("Value", [this](Args&) { return Variant(value_); },
//                                [this](Args& a) { value_ = a.back().AsInteger(); });
//           AddMethod("Next", [this](Args& a) { a.at(0) = ++value_; return Variant(true); }, 1);
//       }
//   private:
//       int value_ = 0;
//   };
//
// Errors: a name the object lacks raises EOleSysError("Unknown name", kUnknownName); a wrong
// argument count raises kBadParamCount; writing a read-only property (or reading a write-only
// one, or writing a method) raises kMemberNotFound. Any other exception a handler throws
// reaches the caller as EOleException(its message, kDispException, source = ObjectName()), so
// callers always see the server's own message.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace tv {

inline constexpr long kMemberNotFound = 0x80020003L;  // DISP_E_MEMBERNOTFOUND

class TAutoObject : public IDispatch {
public:
    using Args = std::vector<Variant>;
    using Handler = std::function<Variant(Args&)>;
    using Procedure = std::function<void(Args&)>;
    static constexpr int kAnyCount = -1;

    explicit TAutoObject(std::string objectName);

    Variant Invoke(std::string_view name, InvokeKind kind, Args& args) override;

    const std::string& ObjectName() const noexcept { return objectName_; }
    bool HasMember(std::string_view name) const;

protected:
    // argCount is the exact number of arguments the member takes, or kAnyCount. A method may
    // also be read as a property (late binding does not tell `obj.Name` from `obj.Name()`).
    void AddMethod(std::string_view name, Handler handler, int argCount = kAnyCount);
    void AddProcedure(std::string_view name, Procedure procedure, int argCount = kAnyCount);
    // indexCount counts index arguments (0 for a plain property); a put gets one more.
    void AddProperty(std::string_view name, Handler getter, Procedure setter = {}, int indexCount = 0);

private:
    struct Member {
        std::string name;
        Handler method;   // methods
        Handler getter;   // properties
        Handler setter;
        int argCount = kAnyCount;
        bool isProperty = false;
    };

    const Member& Find(std::string_view name) const;
    const Handler& Resolve(const Member& m, InvokeKind kind, const Args& args) const;

    std::string objectName_;
    std::map<std::string, Member> members_;  // by upper-cased name
};

}  // namespace tv
