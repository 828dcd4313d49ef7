/*
 * Reaches published properties by name through the PropInfo of the object's class, turning them
 * into Variants, ordinals, strings, objects or method pointers and back. Each public function
 * first resolves the property with Require, then checks its TypeKind against what the caller asks
 * for and calls the matching getter or setter stored in the PropInfo. Enumerations are translated
 * through the property's enumInfo, and sets travel as bit masks whose bit n stands for the element
 * with ordinal n.
 */
#include "platform/component/TypInfo.h"

#include "platform/text/Strings.h"

namespace tv {

namespace {

// A null object is refused with the same message as a missing property.
const PropInfo& Require(const TObject* obj, std::string_view name) {
    if (!obj) throw EPropertyError("Property " + std::string(name) + " does not exist");
    const PropInfo* p = obj->ClassType().FindProperty(name);
    if (!p) throw EPropertyError("Property " + std::string(name) + " does not exist");
    return *p;
}

[[noreturn]] void ReadOnly(const PropInfo& p) { throw EPropertyError("Property " + p.name + " is read-only"); }

[[noreturn]] void WrongKind(const PropInfo& p) {
    throw EPropertyConvertError("Invalid property type: " + p.name);
}

bool IsOrdinalKind(TypeKind k) {
    return k == TypeKind::Integer || k == TypeKind::Boolean || k == TypeKind::Enumeration || k == TypeKind::Set;
}

// Surrounding blanks in the name are trimmed before lookup; a property with no enumInfo or an
// unknown name gives a negative ordinal and a conversion error.
std::int64_t EnumValue(const PropInfo& p, std::string_view name) {
    int v = p.enumInfo ? p.enumInfo->ValueOf(Trim(name)) : -1;
    if (v < 0) throw EPropertyConvertError("Invalid property value: " + std::string(name));
    return v;
}

}  // namespace

const PropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
    return obj ? obj->ClassType().FindProperty(name) : nullptr;
}

bool IsPublishedProp(const TObject* obj, std::string_view name) { return GetPropInfo(obj, name) != nullptr; }

// Brackets are optional and blank parts are skipped, so "", "[]" and "[ , ]" all give 0; elements
// with ordinals 0 and 2 give the mask 5.
std::int64_t StringToSet(const PropInfo& prop, std::string_view text) {
    std::string t = Trim(text);
    if (!t.empty() && t.front() == '[') t.erase(0, 1);
    if (!t.empty() && t.back() == ']') t.pop_back();
    std::int64_t mask = 0;
    for (const std::string& part : SplitString(t, ',')) {
        if (Trim(part).empty()) continue;
        mask |= std::int64_t{1} << EnumValue(prop, part);
    }
    return mask;
}

// Bits are listed from lowest to highest and joined with commas but no spaces: mask 5 gives
// "[a,c]" when ordinals 0 and 2 are named a and c, or "[0,2]" with no enumInfo.
std::string SetToString(const PropInfo& prop, std::int64_t mask) {
    std::string out = "[";
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask & (std::int64_t{1} << bit))) continue;
        if (out.size() > 1) out += ',';
        out += prop.enumInfo ? prop.enumInfo->NameOf(bit) : IntToStr(bit);
    }
    return out + "]";
}

Variant GetPropValue(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    switch (p.kind) {
        // Integer properties are narrowed to int for the Variant.
        case TypeKind::Integer: return Variant(static_cast<int>(p.getOrd(*obj)));
        case TypeKind::Boolean: return Variant(p.getOrd(*obj) != 0);
        case TypeKind::Enumeration: return Variant(p.enumInfo->NameOf(p.getOrd(*obj)));
        case TypeKind::Set: return Variant(SetToString(p, p.getOrd(*obj)));
        case TypeKind::Text: return Variant(p.getText(*obj));
        case TypeKind::Float: return Variant(p.getFloat(*obj));
        case TypeKind::Variant: return p.getVariant(*obj);
        case TypeKind::Object:
        // Object and method properties fall out of the switch into WrongKind, which throws, so the
        // function never ends without a value.
        case TypeKind::Method: break;
    }
    WrongKind(p);
}

void SetPropValue(TObject* obj, std::string_view name, const Variant& value) {
    const PropInfo& p = Require(obj, name);
    switch (p.kind) {
        case TypeKind::Integer:
        case TypeKind::Boolean:
            if (!p.setOrd) ReadOnly(p);
            // A boolean is stored as 1 or 0 from the Variant's truth value; an integer goes in as
            // a 64-bit number.
            p.setOrd(*obj, p.kind == TypeKind::Boolean ? (value.AsBoolean() ? 1 : 0) : value.AsInt64());
            return;
        case TypeKind::Enumeration:
            if (!p.setOrd) ReadOnly(p);
            // A string Variant is taken as an element name; any other Variant is taken as the
            // ordinal itself.
            p.setOrd(*obj, value.IsStr() ? EnumValue(p, value.AsString()) : value.AsInt64());
            return;
        case TypeKind::Set:
            if (!p.setOrd) ReadOnly(p);
            // A string Variant is parsed as set text; any other Variant is taken as the mask
            // itself.
            p.setOrd(*obj, value.IsStr() ? StringToSet(p, value.AsString()) : value.AsInt64());
            return;
        case TypeKind::Text:
            if (!p.setText) ReadOnly(p);
            p.setText(*obj, VarToStr(value));
            return;
        case TypeKind::Float:
            if (!p.setFloat) ReadOnly(p);
            p.setFloat(*obj, value.AsDouble());
            return;
        case TypeKind::Variant:
            if (!p.setVariant) ReadOnly(p);
            p.setVariant(*obj, value);
            return;
        case TypeKind::Object:
        case TypeKind::Method: break;
    }
    WrongKind(p);
}

std::int64_t GetOrdProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (IsOrdinalKind(p.kind)) return p.getOrd(*obj);
    // An object property gives its pointer converted to an integer.
    if (p.kind == TypeKind::Object) return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p.getObject(*obj)));
    WrongKind(p);
}

void SetOrdProp(TObject* obj, std::string_view name, std::int64_t value) {
    const PropInfo& p = Require(obj, name);
    if (!IsOrdinalKind(p.kind)) WrongKind(p);
    if (!p.setOrd) ReadOnly(p);
    p.setOrd(*obj, value);
}

std::string GetStrProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Text) WrongKind(p);
    return p.getText(*obj);
}

void SetStrProp(TObject* obj, std::string_view name, const std::string& value) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Text) WrongKind(p);
    if (!p.setText) ReadOnly(p);
    p.setText(*obj, value);
}

std::string GetEnumProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Enumeration && p.kind != TypeKind::Boolean) WrongKind(p);
    // Boolean properties are also accepted and answered with "True" or "False".
    if (p.kind == TypeKind::Boolean) return p.getOrd(*obj) ? "True" : "False";
    return p.enumInfo->NameOf(p.getOrd(*obj));
}

void SetEnumProp(TObject* obj, std::string_view name, std::string_view valueName) {
    const PropInfo& p = Require(obj, name);
    // Unlike the getter, only enumeration properties are accepted here, not booleans.
    if (p.kind != TypeKind::Enumeration) WrongKind(p);
    if (!p.setOrd) ReadOnly(p);
    p.setOrd(*obj, EnumValue(p, valueName));
}

std::string GetSetProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Set) WrongKind(p);
    return SetToString(p, p.getOrd(*obj));
}

void SetSetProp(TObject* obj, std::string_view name, std::string_view text) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Set) WrongKind(p);
    if (!p.setOrd) ReadOnly(p);
    p.setOrd(*obj, StringToSet(p, text));
}

TObject* GetObjectProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Object) WrongKind(p);
    return p.getObject(*obj);
}

void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Object) WrongKind(p);
    if (!p.setObject) ReadOnly(p);
    p.setObject(*obj, value);
}

TMethod GetMethodProp(const TObject* obj, std::string_view name) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Method) WrongKind(p);
    return p.getMethod(*obj);
}

void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value) {
    const PropInfo& p = Require(obj, name);
    if (p.kind != TypeKind::Method) WrongKind(p);
    p.setMethod(*obj, value);
}

}  // namespace tv
