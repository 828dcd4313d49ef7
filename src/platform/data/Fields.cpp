/*
 * Keeps a data set's fields in order, owning each through a unique pointer and tying each to the
 * owning data set. Adding or extracting a field is refused while the owner is active, and each
 * change reports deFieldListChange to the owner, or deLayoutChange for a reorder. Name lookups
 * ignore case. The free functions map a TFieldType to its concrete field class and add a named
 * field to a data set's list.
 */
#include "platform/data/Fields.h"

#include <algorithm>

#include "platform/data/AggregateField.h"
#include "platform/data/BlobFields.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/DateTimeFields.h"
#include "platform/data/NumericFields.h"
#include "platform/data/StringFields.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

TField* TFields::FindField(std::string_view name) const {
    for (const auto& f : items_)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TFields::FieldByName(std::string_view name) const {
    if (TField* f = FindField(name)) return *f;
    // When no field matches, the not-found error goes through DatabaseError with the owner
    // attached.
    DatabaseError(Format(DataMsg::FieldNotFound, {std::string(name)}), owner_);
}

// Searches by each field's own FieldNo, not by its position in the list, so Move does not change
// the result; the first match wins.
TField* TFields::FieldByNumber(int fieldNo) const {
    for (const auto& f : items_)
        if (f->FieldNo() == fieldNo) return f.get();
    return nullptr;
}

// Compares addresses, so only the very object held in the list is found; a different field with
// the same name gives -1.
int TFields::IndexOf(const TField& f) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == &f) return static_cast<int>(i);
    return -1;
}

TField& TFields::Add(std::unique_ptr<TField> field) {
    if (owner_ && owner_->Active()) DatabaseError(DataMsg::DataSetOpen, owner_);
    // An unnamed field skips the duplicate check, so several unnamed fields may sit in one list.
    if (!field->FieldName().empty() && FindField(field->FieldName()))
        DatabaseError(Format(DataMsg::DuplicateFieldName, {field->FieldName()}), owner_);
    // The field is tied to the owner, which is null for an ownerless list, before it is stored and
    // before the event fires.
    field->dataSet_ = owner_;
    items_.push_back(std::move(field));
    if (owner_) owner_->DataEvent(deFieldListChange, nullptr);
    return *items_.back();
}

std::unique_ptr<TField> TFields::Extract(TField& field) {
    if (owner_ && owner_->Active()) DatabaseError(DataMsg::DataSetOpen, owner_);
    int i = IndexOf(field);
    // A field not in this list yields null and leaves the list untouched, with no event.
    if (i < 0) return nullptr;
    std::unique_ptr<TField> out = std::move(items_[i]);
    items_.erase(items_.begin() + i);
    // The returned field is detached and unbound, so the caller owns it outright and may add it to
    // another list.
    out->dataSet_ = nullptr;
    out->bound_ = false;
    if (owner_) owner_->DataEvent(deFieldListChange, nullptr);
    return out;
}

void TFields::Move(TField& field, int position) {
    int i = IndexOf(field);
    if (i < 0) return;
    // Out-of-range targets are pinned to the ends: with three fields, position 7 becomes 2 and -1
    // becomes 0. The list cannot be empty here because the field was found.
    position = std::clamp(position, 0, Count() - 1);
    if (position == i) return;
    std::unique_ptr<TField> f = std::move(items_[i]);
    items_.erase(items_.begin() + i);
    items_.insert(items_.begin() + position, std::move(f));
    // Reordering has no active check and sends deLayoutChange rather than deFieldListChange.
    if (owner_) owner_->DataEvent(deLayoutChange, nullptr);
}

// Destroys every field without the active check and without any data event.
void TFields::Clear() { items_.clear(); }

std::unique_ptr<TField> CreateField(TFieldType type, int size) {
    std::unique_ptr<TField> f;
    switch (type) {
        case ftString: f = std::make_unique<TStringField>(); break;
        case ftFixedChar: f = std::make_unique<TFixedCharField>(); break;
        case ftWideString: f = std::make_unique<TWideStringField>(); break;
        case ftMemo: f = std::make_unique<TMemoField>(); break;
        case ftSmallint: f = std::make_unique<TSmallintField>(); break;
        case ftInteger: f = std::make_unique<TIntegerField>(); break;
        case ftWord: f = std::make_unique<TWordField>(); break;
        case ftLargeint: f = std::make_unique<TLargeintField>(); break;
        case ftFloat: f = std::make_unique<TFloatField>(); break;
        case ftCurrency: f = std::make_unique<TCurrencyField>(); break;
        case ftBCD: f = std::make_unique<TBCDField>(); break;
        case ftBoolean: f = std::make_unique<TBooleanField>(); break;
        case ftDate: f = std::make_unique<TDateField>(); break;
        case ftTime: f = std::make_unique<TTimeField>(); break;
        case ftDateTime: f = std::make_unique<TDateTimeField>(); break;
        case ftBytes: f = std::make_unique<TBytesField>(); break;
        case ftVarBytes: f = std::make_unique<TVarBytesField>(); break;
        case ftAutoInc: f = std::make_unique<TAutoIncField>(); break;
        case ftBlob: f = std::make_unique<TBlobField>(); break;
        case ftDataSet: f = std::make_unique<TDataSetField>(); break;
        // Unknown and variant types both get a TAggregateField.
        case ftUnknown:
        case ftVariant: f = std::make_unique<TAggregateField>(); break;
    }
    // Text and byte types always get SetSize, even with size 0; other types keep their class
    // default unless a positive size is given, so ftInteger with size 0 is left alone.
    if (size > 0 || type == ftString || type == ftFixedChar || type == ftWideString || type == ftBytes ||
        type == ftVarBytes)
        f->SetSize(size);
    return f;
}

TField& AddField(TDataSet& dataSet, std::string name, TFieldType type, int size, TFieldKind kind) {
    // The aggregate kind always yields a TAggregateField, whatever type and size are passed.
    std::unique_ptr<TField> f = kind == fkAggregate ? std::make_unique<TAggregateField>() : CreateField(type, size);
    f->SetFieldName(std::move(name));
    f->SetFieldKind(kind);
    // Adding goes through TFields::Add, so it fails for an active data set or a duplicate name.
    return dataSet.Fields().Add(std::move(f));
}

const char* FieldTypeName(TFieldType t) {
    switch (t) {
        case ftUnknown: return "Unknown";
        case ftString: return "String";
        case ftFixedChar: return "FixedChar";
        case ftWideString: return "WideString";
        case ftMemo: return "Memo";
        case ftSmallint: return "Smallint";
        case ftInteger: return "Integer";
        case ftWord: return "Word";
        case ftLargeint: return "Largeint";
        case ftFloat: return "Float";
        case ftCurrency: return "Currency";
        case ftBCD: return "BCD";
        case ftBoolean: return "Boolean";
        case ftDate: return "Date";
        case ftTime: return "Time";
        case ftDateTime: return "DateTime";
        case ftBytes: return "Bytes";
        case ftVarBytes: return "VarBytes";
        case ftAutoInc: return "AutoInc";
        case ftBlob: return "Blob";
        case ftDataSet: return "DataSet";
        case ftVariant: return "Variant";
    }
    // Reached only for a value outside the listed enumerators, which is reported as Unknown.
    return "Unknown";
}

}  // namespace tv
