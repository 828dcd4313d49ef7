#pragma once
// Event handlers as the class library stores them: a method value made of the handler's code
// and the object it is bound to. "Empty" has neither. Two method values are equal when they
// name the same handler of the same object, which is what hook chains compare.
//
//   TNotifyEvent OnClick;                       // a published event of a control
//   OnClick = TMethod::Bind(form, &TfrmX::btnOkClick);
//   OnClick = [](TObject* sender) { ... };      // an ad-hoc handler
//   OnClick(this);                              // does nothing while empty
//
// A method value carries the signature it was made with; assigning it to an event of another
// shape raises EInvalidCast, so a resource cannot bind a handler of the wrong kind.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "platform/base/Exceptions.h"

namespace tv {

TV_DECLARE_EXCEPTION(EInvalidCast, Exception)

class TObject;

class TMethod {
public:
    TMethod() = default;

    // An ad-hoc handler; its identity is the handler itself.
    template <class... A, class F>
    static TMethod FromFunction(F&& fn, void* data = nullptr) {
        TMethod m;
        auto holder = std::make_shared<const std::function<void(A...)>>(std::forward<F>(fn));
        const void* p = holder.get();
        m.code_.assign(reinterpret_cast<const char*>(&p), sizeof p);
        m.fn_ = std::move(holder);
        m.signature_ = typeid(void(A...));
        m.data_ = data;
        return m;
    }

    // A member function bound to its object: the form's handler named in a resource.
    template <class Obj, class... A>
    static TMethod Bind(Obj* obj, void (Obj::*member)(A...)) {
        TMethod m;
        m.fn_ = std::make_shared<const std::function<void(A...)>>(
            [obj, member](A... args) { (obj->*member)(std::forward<A>(args)...); });
        m.code_.assign(reinterpret_cast<const char*>(&member), sizeof member);
        m.code_.append(typeid(Obj).name());
        m.signature_ = typeid(void(A...));
        m.data_ = obj;
        return m;
    }

    bool IsEmpty() const noexcept { return fn_ == nullptr; }
    explicit operator bool() const noexcept { return fn_ != nullptr; }
    void* Data() const noexcept { return data_; }
    std::type_index Signature() const noexcept { return signature_; }

    // Calls the handler with exactly the argument types of its signature.
    template <class... A>
    void Invoke(A... args) const {
        if (!fn_) return;
        if (signature_ != std::type_index(typeid(void(A...))))
            throw EInvalidCast("Invalid class typecast");
        (*static_cast<const std::function<void(A...)>*>(fn_.get()))(std::forward<A>(args)...);
    }

    friend bool operator==(const TMethod& a, const TMethod& b) {
        return a.data_ == b.data_ && a.code_ == b.code_;
    }
    friend bool operator!=(const TMethod& a, const TMethod& b) { return !(a == b); }

private:
    std::shared_ptr<const void> fn_;
    std::string code_;  // identity of the handler's code
    std::type_index signature_ = typeid(void);
    void* data_ = nullptr;
};

// A typed event property. Assigning a method value of another shape raises EInvalidCast.
template <class... A>
class TEvent {
public:
    TEvent() = default;
    TEvent(const TMethod& m) { Assign(m); }  // NOLINT: events take method values implicitly
    TEvent(std::nullptr_t) {}                // NOLINT
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TMethod> &&
                                                !std::is_same_v<std::decay_t<F>, TEvent> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                                std::is_invocable_v<F&, A...>>>
    TEvent(F&& fn)  // NOLINT
        : method_(TMethod::FromFunction<A...>(std::forward<F>(fn))) {}

    TEvent& operator=(const TMethod& m) {
        Assign(m);
        return *this;
    }

    static std::type_index Signature() { return typeid(void(A...)); }
    const TMethod& Method() const noexcept { return method_; }
    explicit operator bool() const noexcept { return !method_.IsEmpty(); }
    void operator()(A... args) const { method_.template Invoke<A...>(std::forward<A>(args)...); }

    friend bool operator==(const TEvent& a, const TEvent& b) { return a.method_ == b.method_; }

private:
    void Assign(const TMethod& m) {
        if (!m.IsEmpty() && m.Signature() != Signature())
            throw EInvalidCast("Invalid class typecast");
        method_ = m;
    }
    TMethod method_;
};

using TNotifyEvent = TEvent<TObject*>;

}  // namespace tv
