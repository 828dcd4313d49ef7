#pragma once
// Published properties by name, as the class library's run-time type information offers them.
// Names match without regard to case. The "Prop" functions raise EPropertyError for a
// property the class does not publish; HasProperty and GetPropInfo answer instead.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component/ClassInfo.h"

namespace tv {

const PropInfo* GetPropInfo(const TObject* obj, std::string_view name);  // nullptr when none
bool IsPublishedProp(const TObject* obj, std::string_view name);

// Any property as a Variant: integers as numbers, booleans as booleans, enumerations by value
// name, sets as "[a,b]", texts as byte strings. Object and method properties raise
// EPropertyConvertError. SetPropValue accepts value names or ordinals for enumerations and
// "[a,b]" or a mask for sets.
Variant GetPropValue(const TObject* obj, std::string_view name);
void SetPropValue(TObject* obj, std::string_view name, const Variant& value);

std::int64_t GetOrdProp(const TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, std::string_view name, std::int64_t value);
std::string GetStrProp(const TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, std::string_view name, const std::string& value);
std::string GetEnumProp(const TObject* obj, std::string_view name);
void SetEnumProp(TObject* obj, std::string_view name, std::string_view valueName);
std::string GetSetProp(const TObject* obj, std::string_view name);  // "[a,b]"
void SetSetProp(TObject* obj, std::string_view name, std::string_view text);
TObject* GetObjectProp(const TObject* obj, std::string_view name);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);
TMethod GetMethodProp(const TObject* obj, std::string_view name);
void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value);

// Set text <-> mask for one property's element names ("[fsBold, fsItalic]").
std::int64_t StringToSet(const PropInfo& prop, std::string_view text);
std::string SetToString(const PropInfo& prop, std::int64_t mask);

}  // namespace tv
