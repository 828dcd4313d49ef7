/*
 * Holds column definitions as a tree: each TFieldDefs owns its TFieldDef entries through unique
 * pointers, and a nested data-set definition owns a further TFieldDefs of its line columns. That
 * child list is created only on first mutable access. Copies are deep, so a copy shares no
 * definitions or children with its source. Lookup by name ignores case, and equality compares
 * names, types, sizes and nested columns recursively.
 */
#include "platform/data/FieldDefs.h"

#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

// The required flag lives in Attributes as faRequired, so it is set through SetRequired rather
// than stored in a field of its own.
TFieldDef::TFieldDef(std::string name, TFieldType type, int size, bool required)
    : Name(std::move(name)), DataType(type), Size(size) {
    SetRequired(required);
}

// The child list is cloned as well, so editing the copy's ChildDefs never reaches the original.
TFieldDef::TFieldDef(const TFieldDef& o)
    : Name(o.Name), DataType(o.DataType), Size(o.Size), Precision(o.Precision), Attributes(o.Attributes),
      ProviderFlags(o.ProviderFlags), FieldNo(o.FieldNo),
      children_(o.children_ ? std::make_unique<TFieldDefs>(*o.children_) : nullptr) {}

TFieldDef& TFieldDef::operator=(const TFieldDef& o) {
    if (this != &o) {
        Name = o.Name;
        DataType = o.DataType;
        Size = o.Size;
        Precision = o.Precision;
        Attributes = o.Attributes;
        ProviderFlags = o.ProviderFlags;
        FieldNo = o.FieldNo;
        children_ = o.children_ ? std::make_unique<TFieldDefs>(*o.children_) : nullptr;
    }
    return *this;
}

TFieldDef::~TFieldDef() = default;

TFieldDefs& TFieldDef::ChildDefs() {
    // Creating the list here is what makes HasChildDefs true, so even a read through a non-const
    // reference marks the definition as nested.
    if (!children_) children_ = std::make_unique<TFieldDefs>();
    return *children_;
}

const TFieldDefs& TFieldDef::ChildDefs() const {
    // A shared empty list answers const callers without allocating, and HasChildDefs stays false.
    static const TFieldDefs kNone;
    return children_ ? *children_ : kNone;
}

TFieldDefs::TFieldDefs(const TFieldDefs& o) {
    for (const auto& d : o.items_) items_.push_back(std::make_unique<TFieldDef>(*d));
}

TFieldDefs& TFieldDefs::operator=(const TFieldDefs& o) {
    if (this != &o) {
        items_.clear();
        for (const auto& d : o.items_) items_.push_back(std::make_unique<TFieldDef>(*d));
    }
    return *this;
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    // Names must be unique without regard to case: adding "code" after "CODE" throws
    // EDatabaseError.
    if (IndexOf(name) >= 0) throw EDatabaseError(Format(DataMsg::DuplicateFieldName, {name}));
    items_.push_back(std::make_unique<TFieldDef>(std::move(name), type, size, required));
    // Count() already includes the new entry, so FieldNo is 1-based: the third definition gets 3.
    items_.back()->FieldNo = Count();
    return *items_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i]->Name, name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) {
    int i = IndexOf(name);
    return i < 0 ? nullptr : items_[i].get();
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : items_[i].get();
}

bool operator==(const TFieldDefs& a, const TFieldDefs& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TFieldDef &x = a[i], &y = b[i];
        if (!SameText(x.Name, y.Name) || x.DataType != y.DataType || x.Size != y.Size) return false;
        if (x.HasChildDefs() != y.HasChildDefs()) return false;
        // Nested lists are compared only when both sides have them; precision, attributes and
        // provider flags never take part in equality.
        if (x.HasChildDefs() && !(x.ChildDefs() == y.ChildDefs())) return false;
    }
    return true;
}

}  // namespace tv
