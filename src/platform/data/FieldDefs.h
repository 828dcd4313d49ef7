#pragma once
// Field definitions: what a data packet or CreateDataSet says the columns of a data set are.
// Fields (TField) are created from them or bound to them by name at open.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/DataTypes.h"

namespace tv {

class TFieldDefs;

// Field attributes carried in the packet metadata.
enum TFieldAttribute : unsigned { faHiddenCol = 1u, faReadonly = 2u, faRequired = 4u, faFixed = 8u };
using TFieldAttributes = unsigned;

class TFieldDef {
public:
    TFieldDef(std::string name, TFieldType type, int size, bool required);
    TFieldDef(const TFieldDef& other);
    TFieldDef& operator=(const TFieldDef& other);
    ~TFieldDef();

    std::string Name;
    TFieldType DataType;
    int Size = 0;         // bytes for texts and byte strings, digits after the point for BCD
    int Precision = 0;    // total digits of a BCD field
    TFieldAttributes Attributes = 0;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    bool Required() const { return (Attributes & faRequired) != 0; }
    void SetRequired(bool on) { Attributes = on ? (Attributes | faRequired) : (Attributes & ~faRequired); }
    int FieldNo = 0;  // 1-based position among its siblings

    // The columns of the lines of a nested data-set field.
    TFieldDefs& ChildDefs();
    const TFieldDefs& ChildDefs() const;
    bool HasChildDefs() const { return children_ != nullptr; }

private:
    std::unique_ptr<TFieldDefs> children_;
};

class TFieldDefs {
public:
    TFieldDefs() = default;
    TFieldDefs(const TFieldDefs& other);
    TFieldDefs& operator=(const TFieldDefs& other);

    TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TFieldDef& operator[](int i) { return *items_[i]; }
    const TFieldDef& operator[](int i) const { return *items_[i]; }
    int IndexOf(std::string_view name) const;  // case-insensitive; -1 when absent
    TFieldDef* Find(std::string_view name);
    const TFieldDef* Find(std::string_view name) const;

    friend bool operator==(const TFieldDefs& a, const TFieldDefs& b);

private:
    std::vector<std::unique_ptr<TFieldDef>> items_;
};

}  // namespace tv
