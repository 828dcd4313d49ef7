#pragma once
// Variant with the semantics of OLE variants.
//
// Empty (unassigned) and Null are different values. Byte strings (varString) hold text in a
// code page, as the system's texts are; wide strings (varOleStr) hold UTF-16. Arrays carry one
// or more dimensions with their bounds and copy by value (copy on write). An automation object
// is a reference-counted IDispatch that answers Invoke by name.
//
//   Variant v = Variant::ArrayOf({"EQTMJ", "02", 3});   // VarArrayOf
//   v.LowBound(1) == 0; v.HighBound(1) == 2; v[1].AsString() == "02";
//   Variant a = Variant::CreateArray({{0, 1}, {0, 4}});  // two dimensions, [0..1, 0..4]
//   a.PutElement({1, 3}, 211);
//
// Conversions follow the class library: empty converts to 0, "" and false; null raises
// EVariantTypeCastError except through VarToStr; text that is not a number raises
// EVariantTypeCastError; booleans are -1 and 0 as numbers and "True"/"False" as text.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Exceptions.h"

namespace tv {

using VarType = std::uint16_t;
inline constexpr VarType varEmpty = 0x0000;
inline constexpr VarType varNull = 0x0001;
inline constexpr VarType varSmallint = 0x0002;
inline constexpr VarType varInteger = 0x0003;
inline constexpr VarType varSingle = 0x0004;
inline constexpr VarType varDouble = 0x0005;
inline constexpr VarType varCurrency = 0x0006;
inline constexpr VarType varDate = 0x0007;
inline constexpr VarType varOleStr = 0x0008;
inline constexpr VarType varDispatch = 0x0009;
inline constexpr VarType varError = 0x000A;
inline constexpr VarType varBoolean = 0x000B;
inline constexpr VarType varVariant = 0x000C;
inline constexpr VarType varUnknown = 0x000D;
inline constexpr VarType varShortInt = 0x0010;
inline constexpr VarType varByte = 0x0011;
inline constexpr VarType varWord = 0x0012;
inline constexpr VarType varLongWord = 0x0013;
inline constexpr VarType varInt64 = 0x0014;
inline constexpr VarType varString = 0x0100;
inline constexpr VarType varTypeMask = 0x0FFF;
inline constexpr VarType varArray = 0x2000;

// Money as a 64-bit integer scaled by 10,000 (four decimals, no rounding drift).
struct Currency {
    std::int64_t scaled = 0;
    static Currency FromDouble(double v);  // rounds half away from zero at the 4th decimal
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

class IDispatch;
using DispatchPtr = std::shared_ptr<IDispatch>;

// Bounds of one array dimension, both inclusive (VarArrayCreate([low, high], ...)).
struct ArrayBound {
    int low = 0;
    int high = -1;
    int Count() const { return high - low + 1; }
};

class VarArray;

class Variant {
public:
    Variant() noexcept = default;  // empty
    Variant(const Variant&);
    Variant(Variant&&) noexcept;
    Variant& operator=(const Variant&);
    Variant& operator=(Variant&&) noexcept;
    ~Variant();

    Variant(bool v);
    Variant(int v);                 // varInteger
    Variant(unsigned v);            // varLongWord
    Variant(long v);                // varInt64
    Variant(long long v);           // varInt64
    Variant(unsigned long v);       // varInt64 (raises EVariantOverflowError beyond int64)
    Variant(unsigned long long v);  // varInt64 (as above)
    Variant(double v);              // varDouble
    Variant(Currency v);
    Variant(const char* s);  // byte string
    Variant(std::string s);
    Variant(std::string_view s);
    Variant(const char16_t* s);  // wide string
    Variant(std::u16string s);
    Variant(DispatchPtr obj);  // varDispatch (an empty pointer gives an empty Variant)

    static Variant Null();
    static Variant FromDate(double dateTime);  // varDate: day number, day 0 = 1899-12-30
    static Variant FromSmallint(std::int16_t v);
    static Variant FromShortInt(std::int8_t v);
    static Variant FromByte(std::uint8_t v);
    static Variant FromWord(std::uint16_t v);
    static Variant FromSingle(float v);
    static Variant FromError(std::int32_t scode);

    // Arrays. CreateArray raises EVariantArrayCreateError for no bounds or a high bound below
    // low - 1; elements start empty (varVariant) or zero/"" for typed arrays.
    static Variant CreateArray(const std::vector<ArrayBound>& bounds, VarType elementType = varVariant);
    static Variant ArrayOf(std::initializer_list<Variant> items);  // one dimension from 0
    static Variant ArrayOf(const std::vector<Variant>& items);
    bool IsArray() const noexcept { return (type_ & varArray) != 0; }
    int DimCount() const;                 // 0 for a non-array
    int LowBound(int dim) const;          // dim counts from 1; EVariantBadIndexError when out of range
    int HighBound(int dim) const;
    int ElementCount() const;             // all dimensions multiplied
    VarType ElementType() const;          // varVariant, varByte, ...
    Variant GetElement(const std::vector<int>& indices) const;   // EVariantBadIndexError
    void PutElement(const std::vector<int>& indices, const Variant& value);
    Variant operator[](int index) const;  // one-dimensional shorthand for GetElement
    // The elements of a one-dimensional array in order, read in place: large answers are read
    // without a copy per cell. Null for anything else (a scalar, a byte array, more dimensions).
    const std::vector<Variant>* Elements() const noexcept;
    void Put(int index, const Variant& value);
    // Changes the high bound of the last dimension, keeping the elements that remain.
    void Redim(int highBound);
    // Raw bytes of a one-dimensional varByte array (blob data), and the reverse.
    static Variant FromBytes(std::string_view bytes);
    std::string Bytes() const;

    // Type.
    VarType Type() const noexcept { return type_; }      // with varArray when an array
    VarType BaseType() const noexcept { return type_ & varTypeMask; }
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    bool IsNull() const noexcept { return type_ == varNull; }
    bool IsBlank() const noexcept { return type_ == varEmpty || type_ == varNull; }
    bool IsStr() const noexcept { return type_ == varString || type_ == varOleStr; }
    bool IsNumeric() const noexcept;   // integer kinds, floats, currency, boolean
    bool IsOrdinal() const noexcept;   // integer kinds and boolean
    bool IsFloat() const noexcept;     // single, double, currency
    bool IsObject() const noexcept { return type_ == varDispatch || type_ == varUnknown; }

    // Conversions (class library rules; see the top of this file).
    std::string AsString() const;        // byte string, wide text through the system code page
    std::u16string AsWide() const;       // wide string, byte text through the system code page
    std::int32_t AsInteger() const;      // floats round half to even; EVariantOverflowError
    std::int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;              // numbers: non-zero; text: "True"/"False" or a number
    Currency AsCurrency() const;
    double AsDate() const;               // text is read as a date-time in the default format
    DispatchPtr AsDispatch() const;      // EVariantTypeCastError unless an object (or empty)
    // Converts to the given base type (VarAsType); varString/varOleStr give texts.
    Variant AsType(VarType type) const;

    // Raw payload access without conversion; each raises EVariantTypeCastError on a wrong type.
    const std::string& RawString() const;      // varString
    const std::u16string& RawWide() const;     // varOleStr

    // Equality as the class library compares Variants: numbers by value across kinds, texts
    // case-sensitively (byte and wide compared as wide), empty equals empty, null equals null,
    // empty/null never equal a value. Arrays compare element by element.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
    // Ordering for sorting: -1, 0, 1. Null and empty sort first. Mixed text/number compares as
    // numbers when the text is a number, else as text.
    static int Compare(const Variant& a, const Variant& b);

    // Automation (late binding). Each raises EVariantDispatchError when not an object; the
    // object's own errors arrive as EOleException.
    Variant Call(std::string_view method, std::vector<Variant> args = {}) const;
    // Out parameters: the callee may change args; the caller sees the changes.
    Variant CallRef(std::string_view method, std::vector<Variant>& args) const;
    Variant Get(std::string_view property, std::vector<Variant> args = {}) const;
    void Set(std::string_view property, const Variant& value) const;

    void Clear() noexcept;  // to empty; releases an object or array

private:
    // A scalar of the given type from its integer or floating payload, without conversion.
    static Variant MakeScalar(VarType type, std::int64_t i, double d);
    void Destroy() noexcept;
    void CopyFrom(const Variant& other);
    VarArray& MutableArray();
    const VarArray& ConstArray() const;

    VarType type_ = varEmpty;
    union Scalar {
        bool b;
        std::int64_t i;  // all integer kinds, currency (scaled), error code
        double d;        // double, single, date
    } scalar_{};
    // Heap payloads: std::string, std::u16string, VarArray (shared, copy on write) or IDispatch.
    std::shared_ptr<void> heap_;

    friend class VarArray;
    friend struct VariantAccess;  // the implementation files' view of the payload
};

// Free functions with the class library's names.
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline VarType VarType_(const Variant& v) { return v.Type(); }
inline int VarArrayDimCount(const Variant& v) { return v.DimCount(); }
inline int VarArrayLowBound(const Variant& v, int dim) { return v.LowBound(dim); }
inline int VarArrayHighBound(const Variant& v, int dim) { return v.HighBound(dim); }
inline Variant VarArrayOf(std::initializer_list<Variant> items) { return Variant::ArrayOf(items); }
inline Variant VarArrayCreate(const std::vector<ArrayBound>& b, VarType t) { return Variant::CreateArray(b, t); }
// "" for empty and null, AsString otherwise.
std::string VarToStr(const Variant& v);
// The class library's type name ("Integer", "String", "OleStr", "Null", ...), used in messages.
std::string VarTypeName(VarType t);

}  // namespace tv
