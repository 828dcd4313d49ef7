// Variant: storage, construction, arrays and late binding. Conversions are in
// VariantConvert.cpp, equality and ordering in VariantCompare.cpp.
#include "platform/variant/Variant.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/automation/Dispatch.h"
#include "platform/variant/VarArray.h"
#include "platform/variant/Variant_p.h"

namespace tv {

namespace detail {

// The message names both types through VarTypeName, e.g. (String) into (Integer).
void ThrowCast(VarType from, VarType to) {
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeName(from) +
                                ") into type (" + VarTypeName(to) + ")");
}

void ThrowOverflow(VarType from, VarType to) {
    throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeName(from) +
                                ") into type (" + VarTypeName(to) + ")");
}

void ThrowBadIndex() { throw EVariantBadIndexError("Variant or safe array index out of bounds"); }
void ThrowNotArray() { throw EVariantNotAnArrayError("Variant is not an array"); }
void ThrowArrayCreate() { throw EVariantArrayCreateError("Error creating variant or safe array"); }

}  // namespace detail

namespace {

// Strings are immutable once stored, so copies share them; the empty text is shared by all.
const std::shared_ptr<void>& EmptyString() {
    static const std::shared_ptr<void> empty = std::make_shared<std::string>();
    return empty;
}
const std::shared_ptr<void>& EmptyWide() {
    static const std::shared_ptr<void> empty = std::make_shared<std::u16string>();
    return empty;
}

}  // namespace

// A failed DoubleToCurrency means the scaled value does not fit, and it raises as an overflow from
// Double.
Currency Currency::FromDouble(double v) {
    Currency c;
    if (!detail::DoubleToCurrency(v, c.scaled)) detail::ThrowOverflow(varDouble, varCurrency);
    return c;
}

// ---- lifetime ----

Variant::Variant(const Variant& other) : type_(other.type_), scalar_(other.scalar_), heap_(other.heap_) {}

// The moved-from Variant is left Empty, and the move also empties its heap_.
Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), scalar_(other.scalar_), heap_(std::move(other.heap_)) {
    other.type_ = varEmpty;
}

// Self-assignment is skipped; CopyFrom also copes with other living inside this Variant's payload.
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// The old payload is released when heap_ is assigned, and other is left Empty.
Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        scalar_ = other.scalar_;
        heap_ = std::move(other.heap_);
        other.type_ = varEmpty;
    }
    return *this;
}

Variant::~Variant() = default;

void Variant::CopyFrom(const Variant& other) {
    // Keep the old payload alive until the copy is complete: other may live inside it.
    std::shared_ptr<void> old = std::move(heap_);
    type_ = other.type_;
    scalar_ = other.scalar_;
    heap_ = other.heap_;
}

// Unlike Clear, this releases the payload before the Variant reads as empty.
void Variant::Destroy() noexcept {
    heap_.reset();
    type_ = varEmpty;
    scalar_.i = 0;
}

void Variant::Clear() noexcept {
    // Release after the Variant is already empty: an object's destructor may look at it.
    std::shared_ptr<void> old = std::move(heap_);
    type_ = varEmpty;
    scalar_.i = 0;
}

// ---- construction ----

Variant::Variant(bool v) : type_(varBoolean) { scalar_.b = v; }
// long maps to Int64 and unsigned to LongWord, whatever the width of long on the platform.
Variant::Variant(int v) : type_(varInteger) { scalar_.i = v; }
Variant::Variant(unsigned v) : type_(varLongWord) { scalar_.i = v; }
Variant::Variant(long v) : type_(varInt64) { scalar_.i = v; }
Variant::Variant(long long v) : type_(varInt64) { scalar_.i = v; }

Variant::Variant(unsigned long v) : Variant(static_cast<unsigned long long>(v)) {}

// Values above INT64_MAX raise instead of wrapping: 2^63 - 1 is stored, 2^63 raises.
Variant::Variant(unsigned long long v) : type_(varInt64) {
    if (v > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        throw EVariantOverflowError("Overflow while converting variant of type (UInt64) into type (Int64)");
    }
    scalar_.i = static_cast<std::int64_t>(v);
}

Variant::Variant(double v) : type_(varDouble) { scalar_.d = v; }
Variant::Variant(Currency v) : type_(varCurrency) { scalar_.i = v.scaled; }

// A null or empty text takes the shared empty string, so empty strings never allocate.
Variant::Variant(const char* s) : type_(varString) {
    heap_ = (s == nullptr || *s == '\0') ? EmptyString() : std::make_shared<std::string>(s);
}

Variant::Variant(std::string s) : type_(varString) {
    heap_ = s.empty() ? EmptyString() : std::make_shared<std::string>(std::move(s));
}

Variant::Variant(std::string_view s) : Variant(std::string(s)) {}

Variant::Variant(const char16_t* s) : type_(varOleStr) {
    heap_ = (s == nullptr || *s == u'\0') ? EmptyWide() : std::make_shared<std::u16string>(s);
}

Variant::Variant(std::u16string s) : type_(varOleStr) {
    heap_ = s.empty() ? EmptyWide() : std::make_shared<std::u16string>(std::move(s));
}

// With a null object nothing is stored, so the Variant stays as default-constructed rather than
// becoming a Dispatch with no target.
Variant::Variant(DispatchPtr obj) {
    if (obj) {
        type_ = varDispatch;
        heap_ = std::move(obj);
    }
}

Variant Variant::Null() {
    Variant v;
    v.type_ = varNull;
    return v;
}

Variant Variant::FromDate(double dateTime) {
    Variant v;
    v.type_ = varDate;
    v.scalar_.d = dateTime;
    return v;
}

namespace {
// Builds an Int64 and narrows it with AsType, so each small type goes through the same conversion
// as any other Variant.
Variant IntegerOf(VarType t, std::int64_t value) {
    Variant v = Variant(static_cast<long long>(value));
    return v.AsType(t);
}
}  // namespace

Variant Variant::FromSmallint(std::int16_t v) { return IntegerOf(varSmallint, v); }
Variant Variant::FromShortInt(std::int8_t v) { return IntegerOf(varShortInt, v); }
Variant Variant::FromByte(std::uint8_t v) { return IntegerOf(varByte, v); }
Variant Variant::FromWord(std::uint16_t v) { return IntegerOf(varWord, v); }

// A float widens to double exactly, so the stored value equals v.
Variant Variant::FromSingle(float v) {
    Variant r;
    r.type_ = varSingle;
    r.scalar_.d = v;
    return r;
}

// The status code sits in the integer slot with the type varError.
Variant Variant::FromError(std::int32_t scode) {
    Variant r;
    r.type_ = varError;
    r.scalar_.i = scode;
    return r;
}

// A Single is rounded through float, so it never carries more precision than a float: d = 0.1 is
// stored as 0.1f widened. Any nonzero i makes a true Boolean.
Variant Variant::MakeScalar(VarType type, std::int64_t i, double d) {
    Variant r;
    r.type_ = type;
    if (type == varSingle || type == varDouble || type == varDate) {
        r.scalar_.d = type == varSingle ? static_cast<double>(static_cast<float>(d)) : d;
    } else if (type == varBoolean) {
        r.scalar_.b = i != 0;
    } else {
        r.scalar_.i = i;
    }
    return r;
}

// Boolean counts as ordinal and Currency as float, while Date counts as neither.
bool Variant::IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

bool Variant::IsOrdinal() const noexcept {
    switch (type_) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varBoolean:
            return true;
        default:
            return false;
    }
}

bool Variant::IsFloat() const noexcept {
    return type_ == varSingle || type_ == varDouble || type_ == varCurrency;
}

// The stored string is returned without conversion; any other type raises, even an OleStr.
const std::string& Variant::RawString() const {
    if (type_ != varString) detail::ThrowCast(type_, varString);
    return *static_cast<const std::string*>(heap_.get());
}

// The wide counterpart of RawString: only varOleStr is read, and any other type raises.
const std::u16string& Variant::RawWide() const {
    if (type_ != varOleStr) detail::ThrowCast(type_, varOleStr);
    return *static_cast<const std::u16string*>(heap_.get());
}

// ---- arrays ----

const VarArray& Variant::ConstArray() const {
    if (!IsArray()) detail::ThrowNotArray();
    return *static_cast<const VarArray*>(heap_.get());
}

// Copy on write: when another Variant shares the array, this one gets its own copy first, so a
// write never shows through copies.
VarArray& Variant::MutableArray() {
    if (!IsArray()) detail::ThrowNotArray();
    if (heap_.use_count() > 1) {
        heap_ = std::make_shared<VarArray>(*static_cast<const VarArray*>(heap_.get()));
    }
    return *static_cast<VarArray*>(heap_.get());
}

// type_ is set only after VarArray's constructor has passed its checks, so a failure leaves
// nothing half made.
Variant Variant::CreateArray(const std::vector<ArrayBound>& bounds, VarType elementType) {
    Variant v;
    v.heap_ = std::make_shared<VarArray>(bounds, elementType);
    v.type_ = static_cast<VarType>(varArray | elementType);
    return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> items) {
    return ArrayOf(std::vector<Variant>(items));
}

// Checked before the int cast; an empty list gives bounds 0..-1. MutableArray copies nothing here,
// since v is the array's only holder.
Variant Variant::ArrayOf(const std::vector<Variant>& items) {
    if (items.size() > VarArray::kMaxElements) detail::ThrowArrayCreate();
    Variant v = CreateArray({{0, static_cast<int>(items.size()) - 1}}, varVariant);
    VarArray& a = v.MutableArray();
    for (std::size_t i = 0; i < items.size(); ++i) a.Set(i, items[i]);
    return v;
}

int Variant::DimCount() const {
    return IsArray() ? static_cast<int>(ConstArray().Bounds().size()) : 0;
}

// Dimensions count from 1: dim 0 or one past DimCount raises a bad index, and a non-array raises
// not-an-array before that.
int Variant::LowBound(int dim) const {
    const auto& b = ConstArray().Bounds();
    if (dim < 1 || dim > static_cast<int>(b.size())) detail::ThrowBadIndex();
    return b[dim - 1].low;
}

int Variant::HighBound(int dim) const {
    const auto& b = ConstArray().Bounds();
    if (dim < 1 || dim > static_cast<int>(b.size())) detail::ThrowBadIndex();
    return b[dim - 1].high;
}

// Element counts are limited to kMaxByteElements, which is INT32_MAX, so the cast to int keeps the
// value.
int Variant::ElementCount() const { return static_cast<int>(ConstArray().Count()); }

VarType Variant::ElementType() const { return ConstArray().ElementType(); }

// A byte array gives a new Byte Variant; any other array a copy of the stored element.
Variant Variant::GetElement(const std::vector<int>& indices) const {
    const VarArray& a = ConstArray();
    return a.At(a.Offset(indices));
}

void Variant::PutElement(const std::vector<int>& indices, const Variant& value) {
    Variant copy = value;  // value may be this array or one of its elements
    // MutableArray may replace heap_ with a private copy and drop the old array, so value must
    // already be copied before this call.
    VarArray& a = MutableArray();
    a.Set(a.Offset(indices), std::move(copy));
}

Variant Variant::operator[](int index) const { return GetElement({index}); }

// Null for a non-array, a multi-dimensional array or a byte array, whose elements are not stored
// as Variants.
const std::vector<Variant>* Variant::Elements() const noexcept {
    if (!IsArray()) return nullptr;
    const auto* a = static_cast<const VarArray*>(heap_.get());
    if (a->Bounds().size() != 1 || a->ElementType() == varByte) return nullptr;
    return &a->Items();
}

void Variant::Put(int index, const Variant& value) { PutElement({index}, value); }

// The array is unshared first, so copies of this Variant keep their old bounds.
void Variant::Redim(int highBound) { MutableArray().RedimLast(highBound); }

// Checked here as well so that an oversized view raises before the bytes are copied.
Variant Variant::FromBytes(std::string_view bytes) {
    if (bytes.size() > VarArray::kMaxByteElements) detail::ThrowArrayCreate();
    return VarArray::OfBytes(std::string(bytes));
}

// Only one dimension is accepted; more raise a bad index. A byte array returns its store, and a
// Variant array converts each element with AsType(varByte), whose conversion errors pass on to the
// caller.
std::string Variant::Bytes() const {
    const VarArray& a = ConstArray();
    if (a.Bounds().size() != 1) detail::ThrowBadIndex();
    if (a.ElementType() == varByte) return a.RawBytes();
    // An array of Variants holding small numbers, as a byte array read element by element.
    std::string out;
    out.reserve(a.Count());
    for (const Variant& e : a.Items()) out.push_back(static_cast<char>(e.AsType(varByte).AsInteger()));
    return out;
}

// ---- late binding ----

namespace {
// Dispatch and Unknown Variants are both called through IDispatch; any other type raises.
DispatchPtr TargetOf(VarType type, const std::shared_ptr<void>& heap) {
    if (type != varDispatch && type != varUnknown) {
        throw EVariantDispatchError("Variant does not reference an automation object");
    }
    return std::static_pointer_cast<IDispatch>(heap);
}
}  // namespace

// Call copies args into its own vector, so values Invoke writes back into the arguments reach only
// callers of CallRef.
Variant Variant::Call(std::string_view method, std::vector<Variant> args) const {
    return CallRef(method, args);
}

Variant Variant::CallRef(std::string_view method, std::vector<Variant>& args) const {
    // Hold the object: the call may clear the Variant it came from.
    DispatchPtr target = TargetOf(type_, heap_);
    return target->Invoke(method, InvokeKind::Method, args);
}

// The target is held by a local pointer for the whole call, as in CallRef.
Variant Variant::Get(std::string_view property, std::vector<Variant> args) const {
    DispatchPtr target = TargetOf(type_, heap_);
    return target->Invoke(property, InvokeKind::PropertyGet, args);
}

// The value goes as the single argument of a property put. The method is const because it changes
// the object, not the Variant.
void Variant::Set(std::string_view property, const Variant& value) const {
    DispatchPtr target = TargetOf(type_, heap_);
    std::vector<Variant> args{value};
    target->Invoke(property, InvokeKind::PropertyPut, args);
}

// ---- names ----

std::string VarTypeName(VarType t) {
    // The array flag is stripped and the rest named, so an Integer array reads Array Integer.
    if (t & varArray) return "Array " + VarTypeName(static_cast<VarType>(t & ~varArray));
    switch (t) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "Smallint";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varDispatch: return "Dispatch";
        case varError: return "Error";
        case varBoolean: return "Boolean";
        case varVariant: return "Variant";
        case varUnknown: return "Unknown";
        case varShortInt: return "ShortInt";
        case varByte: return "Byte";
        case varWord: return "Word";
        case varLongWord: return "LongWord";
        case varInt64: return "Int64";
        case varString: return "String";
        default: {
            // Codes without a name print as $ and four hex digits, e.g. $0100.
            char buf[8];
            std::snprintf(buf, sizeof buf, "$%04X", static_cast<unsigned>(t));
            return buf;
        }
    }
}

// A blank Variant gives an empty text without going through AsString.
std::string VarToStr(const Variant& v) { return v.IsBlank() ? std::string() : v.AsString(); }

}  // namespace tv
