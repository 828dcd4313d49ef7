/*
 * Each lookup here walks the parent_ links from the asked class up to the root, so an entry a
 * descendant declares is found before an ancestor's entry with the same name. The class registry
 * is one process-wide map, keyed without regard to case and guarded by a mutex. Free gives every
 * object its BeforeDestruction call before the destructors run.
 */
#include "platform/component/ClassInfo.h"

#include <mutex>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"

namespace tv {

// Linear, case-insensitive search, so if two names matched, the lower ordinal would be returned.
int TEnumInfo::ValueOf(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name)) return static_cast<int>(i);
    return -1;
}

// Values outside the names come back as decimal text: with three names, 5 gives "5" and -1 gives
// "-1".
std::string TEnumInfo::NameOf(std::int64_t value) const {
    if (value >= 0 && static_cast<std::size_t>(value) < names.size()) return names[value];
    return IntToStr(value);
}

bool NameLess::operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }

// The walk starts at this class, so every class inherits from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const noexcept {
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (c == &other) return true;
    return false;
}

// An empty name returns nullptr without searching.
const PropInfo* TClassInfo::FindProperty(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const TClassInfo* c = this; c; c = c->parent_) {
        auto it = c->props_.find(name);
        if (it != c->props_.end()) return &it->second;
    }
    return nullptr;
}

// The chain is built root first, and each name is resolved from this class. Parent [Name] with
// child [Name, Tag] gives [child's Name, Tag]: the redeclaration keeps the ancestor's position,
// and the seen check drops the second Name.
std::vector<const PropInfo*> TClassInfo::Properties() const {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->parent_) chain.insert(chain.begin(), c);
    std::vector<const PropInfo*> out;
    for (const TClassInfo* c : chain)
        for (const std::string& n : c->propOrder_) {
            const PropInfo* p = FindProperty(n);  // a redeclaration in a descendant wins
            bool seen = false;
            for (const PropInfo* q : out) seen = seen || q == p;
            if (!seen) out.push_back(p);
        }
    return out;
}

const MethodEntry* TClassInfo::FindMethod(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->parent_) {
        auto it = c->methods_.find(name);
        if (it != c->methods_.end()) return &it->second;
    }
    return nullptr;
}

// Unlike Properties, this class's fields come first and ancestors' fields after.
std::vector<const FieldEntry*> TClassInfo::Fields() const {
    std::vector<const FieldEntry*> out;
    for (const TClassInfo* c = this; c; c = c->parent_)
        for (const FieldEntry& f : c->fields_) out.push_back(&f);
    return out;
}

// Only ClassBuilder::Creatable sets factory_.
TComponent* TClassInfo::Create(TComponent* owner) const {
    if (!factory_) throw EClassNotFound("Cannot create an instance of abstract class " + name_);
    return factory_(owner);
}

const TClassInfo& TObject::StaticClass() {
    static const TClassInfo info = ClassBuilder<TObject>("TObject", nullptr).Build();
    return info;
}

const TClassInfo& TPersistent::StaticClass() {
    static const TClassInfo info = ClassBuilder<TPersistent>("TPersistent", &TObject::StaticClass()).Build();
    return info;
}

void TPersistent::Assign(const TPersistent& source) {
    throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

// A null object is ignored.
void Free(TObject* obj) {
    if (!obj) return;
    obj->BeforeDestruction();
    delete obj;
}

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, const TClassInfo*, NameLess> classes;
};

// A function-local static, so it is built on first use, even when RegisterClass runs from another
// static initialiser.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

}  // namespace

// Registering a name again, in any case, replaces the earlier pointer. The map keeps the pointer
// only, not a copy.
void RegisterClass(const TClassInfo& c) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.classes[c.Name()] = &c;
}

// NameLess is transparent, so the string_view is looked up without building a std::string.
const TClassInfo* GetClass(std::string_view name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

const TClassInfo& FindClass(std::string_view name) {
    if (const TClassInfo* c = GetClass(name)) return *c;
    throw EClassNotFound("Class " + std::string(name) + " not found");
}

}  // namespace tv
