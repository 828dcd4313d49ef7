#pragma once
// Builds a class's TClassInfo: published properties, method table, component fields.
// Getters and setters are member function pointers or callables taking the object; pass
// nullptr as the setter of a read-only property.

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/component/ClassInfo.h"

namespace tv {

template <class T>
class ClassBuilder {
public:
    ClassBuilder(std::string name, const TClassInfo* parent) : info_(std::move(name), parent) {}

    // Resources and the class registry may create the class with an owner.
    ClassBuilder& Creatable() {
        info_.factory_ = [](TComponent* owner) -> TComponent* { return Construct<T>(owner); };
        return *this;
    }
    ClassBuilder& Resource(const char* text) {
        info_.resource_ = text;
        return *this;
    }

    // identToInt: the names the property's type gives some of its values (ColorIdentToInt...).
    template <class G, class S>
    ClassBuilder& Int(std::string name, G get, S set,
                      bool (*identToInt)(std::string_view, std::int64_t&) = nullptr) {
        const std::string key = name;
        Ordinal(std::move(name), TypeKind::Integer, nullptr, get, set);
        info_.props_[key].identToInt = identToInt;
        return *this;
    }
    template <class G, class S>
    ClassBuilder& Bool(std::string name, G get, S set) {
        return Ordinal(std::move(name), TypeKind::Boolean, nullptr, get, set);
    }
    template <class G, class S>
    ClassBuilder& Enum(std::string name, const TEnumInfo& values, G get, S set) {
        return Ordinal(std::move(name), TypeKind::Enumeration, &values, get, set);
    }
    // A set of the enumeration's values, held as a bit mask (bit n = value n).
    template <class G, class S>
    ClassBuilder& Set(std::string name, const TEnumInfo& values, G get, S set) {
        return Ordinal(std::move(name), TypeKind::Set, &values, get, set);
    }
    template <class G, class S>
    ClassBuilder& Text(std::string name, G get, S set) {
        PropInfo& p = Add(std::move(name), TypeKind::Text);
        p.getText = [get](const TObject& o) { return std::string(std::invoke(get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.setText = [set](TObject& o, const std::string& v) { std::invoke(set, Self(o), v); };
        return *this;
    }
    template <class G, class S>
    ClassBuilder& Float(std::string name, G get, S set) {
        PropInfo& p = Add(std::move(name), TypeKind::Float);
        p.getFloat = [get](const TObject& o) { return static_cast<double>(std::invoke(get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.setFloat = [set](TObject& o, double v) { std::invoke(set, Self(o), v); };
        return *this;
    }
    template <class G, class S>
    ClassBuilder& VariantProp(std::string name, G get, S set) {
        PropInfo& p = Add(std::move(name), TypeKind::Variant);
        p.getVariant = [get](const TObject& o) { return Variant(std::invoke(get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.setVariant = [set](TObject& o, const Variant& v) { std::invoke(set, Self(o), v); };
        return *this;
    }
    // An object reference (a data source) or, without a setter, an owned sub-object (Font).
    template <class C, class G, class S>
    ClassBuilder& Object(std::string name, G get, S set) {
        PropInfo& p = Add(std::move(name), TypeKind::Object);
        p.objectClass = &C::StaticClass;
        p.getObject = [get](const TObject& o) -> TObject* { return std::invoke(get, Self(o)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.setObject = [set](TObject& o, TObject* v) {
                auto* typed = dynamic_cast<C*>(v);
                if (v && !typed) throw EInvalidCast("Invalid class typecast");
                std::invoke(set, Self(o), typed);
            };
        return *this;
    }
    // An event held in a TEvent field.
    template <class... A>
    ClassBuilder& Event(std::string name, TEvent<A...> T::*field) {
        PropInfo& p = Add(std::move(name), TypeKind::Method);
        p.signature = TEvent<A...>::Signature();
        p.getMethod = [field](const TObject& o) { return (Self(o).*field).Method(); };
        p.setMethod = [field](TObject& o, const TMethod& m) { Self(o).*field = m; };
        return *this;
    }

    // A handler that resources bind by name.
    template <class... A>
    ClassBuilder& Method(std::string name, void (T::*member)(A...)) {
        MethodEntry e{name, typeid(void(A...)), [member](TObject& o) { return TMethod::Bind(&Self(o), member); }};
        info_.methods_.insert_or_assign(std::move(name), std::move(e));
        return *this;
    }
    // A field that receives the component named like it once the resource is loaded.
    template <class C>
    ClassBuilder& Field(std::string name, C* T::*member) {
        info_.fields_.push_back({std::move(name), [member](TObject& o, TComponent* c) {
                                     Self(o).*member = dynamic_cast<C*>(c);
                                 }});
        return *this;
    }

    TClassInfo Build() { return std::move(info_); }

private:
    static T& Self(TObject& o) { return static_cast<T&>(o); }
    static const T& Self(const TObject& o) { return static_cast<const T&>(o); }

    PropInfo& Add(std::string name, TypeKind kind) {
        if (!info_.props_.count(name)) info_.propOrder_.push_back(name);
        PropInfo& p = info_.props_[name];
        p = PropInfo{};
        p.name = std::move(name);
        p.kind = kind;
        return p;
    }
    template <class G, class S>
    ClassBuilder& Ordinal(std::string name, TypeKind kind, const TEnumInfo* values, G get, S set) {
        PropInfo& p = Add(std::move(name), kind);
        p.enumInfo = values;
        p.getOrd = [get](const TObject& o) { return static_cast<std::int64_t>(std::invoke(get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.setOrd = [set](TObject& o, std::int64_t v) {
                using Arg = std::decay_t<typename SetterArg<S>::type>;
                std::invoke(set, Self(o), static_cast<Arg>(v));
            };
        }
        return *this;
    }

    template <class S>
    struct SetterArg;
    template <class R, class C, class A>
    struct SetterArg<R (C::*)(A)> {
        using type = A;
    };

    TClassInfo info_;
};

}  // namespace tv
