#pragma once
// The field list of a data set: owns its fields, keeps their order (TField::Index) and finds
// them by name without regard to case.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/data/Field.h"

namespace tv {

class TFields {
public:
    explicit TFields(TDataSet* owner) : owner_(owner) {}
    TFields(const TFields&) = delete;
    TFields& operator=(const TFields&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TField& operator[](int i) const { return *items_[i]; }
    TField* FindField(std::string_view name) const;
    TField& FieldByName(std::string_view name) const;  // EDatabaseError "Field 'X' not found"
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField& f) const;

    TField& Add(std::unique_ptr<TField> field);
    std::unique_ptr<TField> Extract(TField& field);
    void Move(TField& field, int position);
    void Clear();

    // Iterates as TField* in field order.
    class Iterator {
    public:
        using Base = std::vector<std::unique_ptr<TField>>::const_iterator;
        explicit Iterator(Base it) : it_(it) {}
        TField* operator*() const { return it_->get(); }
        Iterator& operator++() { ++it_; return *this; }
        bool operator==(const Iterator& o) const { return it_ == o.it_; }
        bool operator!=(const Iterator& o) const { return it_ != o.it_; }
    private:
        Base it_;
    };
    Iterator begin() const { return Iterator(items_.begin()); }
    Iterator end() const { return Iterator(items_.end()); }

private:
    TDataSet* owner_;
    std::vector<std::unique_ptr<TField>> items_;
};

// A field of the class that stands for the type (TStringField for ftString, ...).
std::unique_ptr<TField> CreateField(TFieldType type, int size = 0);

// Creates a field of the type, names it and gives it to the data set.
TField& AddField(TDataSet& dataSet, std::string name, TFieldType type, int size = 0,
                 TFieldKind kind = fkData);

}  // namespace tv
