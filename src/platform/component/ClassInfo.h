#pragma once
// Run-time class information: the class library's metaclasses and published properties.
//
// Every class of the component model describes itself once, in a static TClassInfo built with
// ClassBuilder: its name, its parent class, the properties it publishes (with their kind), the
// handlers that resources may bind by name (the method table) and the fields that receive the
// components a resource creates. Names compare without regard to case.
//
//   const TClassInfo& TfrmDemo::StaticClass() {
//       static const TClassInfo info = ClassBuilder<TfrmDemo>("TfrmDemo", &TForm::StaticClass())
//           .Creatable()
//           .Resource(res::DemoForm)
//           .Field("btnOk", &TfrmDemo::btnOk)
//           .Method("btnOkClick", &TfrmDemo::btnOkClick)
//           .Build();
//       return info;
//   }

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/component/Method.h"
#include "platform/variant/Variant.h"

namespace tv {

class TObject;
class TComponent;
class TClassInfo;

TV_DECLARE_EXCEPTION(EPropertyError, Exception)
TV_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
TV_DECLARE_EXCEPTION(EClassNotFound, Exception)

enum class TypeKind { Integer, Text, Boolean, Enumeration, Set, Float, Variant, Object, Method };

// The value names of an enumeration or of a set's element type, in ordinal order.
struct TEnumInfo {
    std::vector<std::string> names;
    int ValueOf(std::string_view name) const;  // -1 when absent (case-insensitive)
    std::string NameOf(std::int64_t value) const;
};

// Case-insensitive ordering for name maps.
struct NameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

struct PropInfo {
    std::string name;
    TypeKind kind = TypeKind::Integer;
    const TEnumInfo* enumInfo = nullptr;     // Enumeration and Set
    // Object: the referenced class, looked up when needed (a class may refer to itself).
    const TClassInfo& (*objectClass)() = nullptr;
    std::type_index signature = typeid(void);  // Method
    // Integer types with named values of their own (colours, cursors, character sets).
    bool (*identToInt)(std::string_view ident, std::int64_t& value) = nullptr;
    // Accessors by kind; a missing setter makes the property read-only.
    std::function<std::int64_t(const TObject&)> getOrd;     // Integer, Boolean, Enumeration, Set
    std::function<void(TObject&, std::int64_t)> setOrd;
    std::function<std::string(const TObject&)> getText;    // Text
    std::function<void(TObject&, const std::string&)> setText;
    std::function<double(const TObject&)> getFloat;        // Float
    std::function<void(TObject&, double)> setFloat;
    std::function<Variant(const TObject&)> getVariant;     // Variant
    std::function<void(TObject&, const Variant&)> setVariant;
    std::function<TObject*(const TObject&)> getObject;     // Object
    std::function<void(TObject&, TObject*)> setObject;     // absent for owned sub-objects (Font)
    std::function<TMethod(const TObject&)> getMethod;      // Method
    std::function<void(TObject&, const TMethod&)> setMethod;
};

// A handler that resources bind by name, made into a method value of one instance.
struct MethodEntry {
    std::string name;
    std::type_index signature = typeid(void);
    std::function<TMethod(TObject&)> bind;
};

// A field of a form or data module that receives the component of the same name.
struct FieldEntry {
    std::string name;
    std::function<void(TObject&, TComponent*)> assign;
};

class TClassInfo {
public:
    using Factory = std::function<TComponent*(TComponent* owner)>;

    TClassInfo(std::string name, const TClassInfo* parent) : name_(std::move(name)), parent_(parent) {}

    const std::string& Name() const noexcept { return name_; }
    const TClassInfo* Parent() const noexcept { return parent_; }
    bool InheritsFrom(const TClassInfo& other) const noexcept;

    // Published property of this class or an ancestor; nullptr when none.
    const PropInfo* FindProperty(std::string_view name) const;
    // All published properties, ancestors first.
    std::vector<const PropInfo*> Properties() const;
    const MethodEntry* FindMethod(std::string_view name) const;
    // Fields of this class and its ancestors.
    std::vector<const FieldEntry*> Fields() const;

    bool IsCreatable() const noexcept { return static_cast<bool>(factory_); }
    // Creates a component of this class, constructed completely (AfterConstruction has run).
    // Raises EClassNotFound for an abstract class.
    TComponent* Create(TComponent* owner) const;
    // The class's own resource text, or nullptr; ancestors have their own.
    const char* Resource() const noexcept { return resource_; }

private:
    template <class T>
    friend class ClassBuilder;

    std::string name_;
    const TClassInfo* parent_;
    std::map<std::string, PropInfo, NameLess> props_;
    std::vector<std::string> propOrder_;
    std::map<std::string, MethodEntry, NameLess> methods_;
    std::vector<FieldEntry> fields_;
    Factory factory_;
    const char* resource_ = nullptr;
};

// The root of the class hierarchy.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }
    const std::string& ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const TClassInfo& c) const { return ClassType().InheritsFrom(c); }

    // Runs after the whole constructor chain (forms load their resources here).
    virtual void AfterConstruction() {}
    // Runs before the destructor chain, while the object is whole (forms fire OnDestroy here).
    virtual void BeforeDestruction() {}
};

// Objects whose properties are published but that are not components (fonts, string lists).
class TPersistent : public TObject {
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // Copies the published state of source; raises EConvertError when the classes do not match.
    virtual void Assign(const TPersistent& source);
};

// Frees an object the way the class library does: BeforeDestruction, then the destructors.
// Every component must be freed through here so that its destroy events see it whole.
void Free(TObject* obj);

// Creates a T completely: constructor chain, then AfterConstruction.
template <class T, class... Args>
T* Construct(Args&&... args) {
    auto* obj = new T(std::forward<Args>(args)...);
    try {
        obj->AfterConstruction();
    } catch (...) {
        Free(obj);
        throw;
    }
    return obj;
}

// The class registry that resources create components through.
void RegisterClass(const TClassInfo& c);
const TClassInfo* GetClass(std::string_view name);  // nullptr when not registered
const TClassInfo& FindClass(std::string_view name);  // EClassNotFound "Class X not found"

template <class T>
T* As(TObject* obj) {
    return dynamic_cast<T*>(obj);
}

}  // namespace tv
