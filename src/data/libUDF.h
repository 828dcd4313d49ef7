#pragma once
// User-defined field definitions: which UDF field of a record the server fills, by which
// query, from which related fields of the form's data.
//
//   auto defs = LoadUDFDefinitions(broker, "RVMI32", "Z01D", "ALL",
//                                  [&](const std::string& name) { return form.FieldOfQualifiedName(name); });
//   for (int i = 0; i < defs->Count(); ++i) {
//       TUDFField& d = defs->Item(i);   // d.FieldName "UDF01", d.QueryText, d.RelatedFields
//   }
//
// The header uses kind "Z01" with scope "N" (definitions without related fields), the body kind
// "Z01D" with scope "ALL"; scope "Y" gives only the definitions that have related fields. The
// values themselves are computed by the server ("QueryUDFData") when a data module fills them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/component/Collection.h"
#include "platform/data/Field.h"

namespace tv {

class TBrokers;

class TUDFRelatedField : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    TField* Field = nullptr;  // the related field of the form's data, when the form has it
    std::string FieldName;
    // The field's own change handler while a form's rule has replaced it.
    TField::TFieldNotifyEvent SavedOnChange;
};

class TUDFRelatedFields : public TCollection {
public:
    TUDFRelatedFields();
    TUDFRelatedField& Add() { return static_cast<TUDFRelatedField&>(*TCollection::Add()); }
    TUDFRelatedField& Item(int index) const { return static_cast<TUDFRelatedField&>(*Items(index)); }
};

class TUDFField : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string FieldName;  // the field to fill ("UDF01")
    TUDFRelatedFields RelatedFields;
    std::string QueryText;  // the server query; the related fields' texts are its parameters
};

class TUDFFields : public TCollection {
public:
    TUDFFields();
    TUDFField& Add() { return static_cast<TUDFField&>(*TCollection::Add()); }
    TUDFField& Item(int index) const { return static_cast<TUDFField&>(*Items(index)); }
};

// The item whose Field is field; nullptr when none (or for a null field).
TUDFRelatedField* FindRelatedByField(const TUDFRelatedFields& related, const TField* field);

// Resolves a related-field name of the settings ("EQTTL.TL004,") to a field of the form.
using UDFFieldResolver = std::function<TField*(const std::string& name)>;

// The statement that lists a program's definitions of one kind and scope ("Y", "N", other: all).
std::string UDFDefinitionsSql(std::string_view programCode, std::string_view kind, std::string_view scope);

// Asks the server (the broker's "SimpleSql") for the definitions, in their configured order.
// Server failures reach the caller as the broker lets them; no rows give an empty collection.
std::unique_ptr<TUDFFields> LoadUDFDefinitions(TBrokers& broker, std::string_view programCode,
                                               std::string_view kind, std::string_view scope,
                                               const UDFFieldResolver& resolve = {});

}  // namespace tv
