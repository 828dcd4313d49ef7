// Variant equality and ordering (see Variant.h for the rules).
#include <cmath>
#include <functional>

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/variant/VarArray.h"
#include "platform/variant/Variant.h"
#include "platform/variant/Variant_p.h"

namespace tv {

namespace {

using A = VariantAccess;

// Groups that never compare by value with one another, in sort order.
enum Rank { kNull, kEmpty, kValue, kError, kObject, kArray };

// Arrays are tested first because an array's type carries the varArray flag beside its element
// type, so no case of the switch would match it. Every remaining type that is not null, empty,
// error or object ranks as a value.
Rank RankOf(const Variant& v) {
    if (v.IsArray()) return kArray;
    switch (v.Type()) {
        case varNull: return kNull;
        case varEmpty: return kEmpty;
        case varError: return kError;
        case varDispatch: case varUnknown: return kObject;
        default: return kValue;
    }
}

// Relies only on operator<, so it also orders __int128 values. A NaN on either side gives 0 here,
// which is why doubles go through CompareDoubles.
template <typename T>
int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Exact integer value of an ordinal Variant (LongWord fits an int64).
std::int64_t OrdinalOf(const Variant& v) { return v.Type() == varBoolean ? (A::Bool(v) ? -1 : 0) : A::Int(v); }

// NaN sorts before every number and equals itself, so sorting stays a strict weak order.
int CompareDoubles(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    return Sign(a, b);
}

// The integer is never turned into a double, which would lose digits above 2^53: for i = 2^53 + 1
// and d = 2^53 the whole parts differ and the result is 1. For i = -3 and d = -3.5 the whole parts
// match and the fraction -0.5 gives 1.
int CompareIntDouble(std::int64_t i, double d) {
    if (std::isnan(d)) return 1;
    if (d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    const double t = std::trunc(d);
    const std::int64_t ti = static_cast<std::int64_t>(t);
    if (i != ti) return Sign(i, ti);
    return Sign(0.0, d - t);  // i equals the whole part: the fraction decides
}

// Currency against currency or an ordinal compares in scaled units in 128 bits, so an int64 times
// 10,000 cannot overflow: Currency 1.5 (15000) against 1 (10000) gives 1. Other mixes with a float
// compare as doubles.
int CompareNumbers(const Variant& a, const Variant& b) {
    const bool ca = a.Type() == varCurrency, cb = b.Type() == varCurrency;
    const bool ia = a.IsOrdinal(), ib = b.IsOrdinal();
    if (ia && ib) return Sign(OrdinalOf(a), OrdinalOf(b));
    if ((ca || ia) && (cb || ib)) {
        const __int128 x = ca ? A::Int(a) : static_cast<__int128>(OrdinalOf(a)) * 10000;
        const __int128 y = cb ? A::Int(b) : static_cast<__int128>(OrdinalOf(b)) * 10000;
        return Sign(x, y);
    }
    if (ia) return CompareIntDouble(OrdinalOf(a), b.AsDouble());
    if (ib) return -CompareIntDouble(OrdinalOf(b), a.AsDouble());
    return CompareDoubles(a.AsDouble(), b.AsDouble());
}

int CompareTexts(const Variant& a, const Variant& b) {
    if (a.Type() == varString && b.Type() == varString) {
        const int c = a.RawString().compare(b.RawString());
        return Sign(c, 0);
    }
    return Sign(a.AsWide().compare(b.AsWide()), 0);
}

// A number shaped text, read the way conversions read it; false when it is no number.
bool NumberOfText(const Variant& text, double& d) { return TryStrToFloat(detail::TextBytes(text), d); }

// Text against a number compares numerically when the text reads as a number, so "10" sorts after
// 9. Otherwise the number becomes text, so "abc" against 5 compares "abc" with "5". Negating when
// the text was b keeps Compare(a, b) == -Compare(b, a).
int CompareValues(const Variant& a, const Variant& b) {
    const bool ta = a.IsStr(), tb = b.IsStr();
    if (ta && tb) return CompareTexts(a, b);
    if (!ta && !tb) return CompareNumbers(a, b);
    const Variant& text = ta ? a : b;
    const Variant& number = ta ? b : a;
    int c = 0;
    if (double d = 0; NumberOfText(text, d)) {
        c = CompareNumbers(Variant(d), number);
    } else {
        c = CompareTexts(text, Variant(number.AsString()));
    }
    return ta ? c : -c;
}

// Orders by dimension count, then by each dimension's bounds, then element by element in storage
// order. Two byte arrays compare their raw bytes.
int CompareArrays(const Variant& a, const Variant& b) {
    const int da = a.DimCount(), db = b.DimCount();
    if (da != db) return Sign(da, db);
    for (int d = 1; d <= da; ++d) {
        if (int c = Sign(a.LowBound(d), b.LowBound(d))) return c;
        if (int c = Sign(a.HighBound(d), b.HighBound(d))) return c;
    }
    // Same shape, so the same offsets name the same indices in both.
    const std::size_t n = static_cast<std::size_t>(a.ElementCount());
    const VarArray& x = *static_cast<const VarArray*>(A::Heap(a));
    const VarArray& y = *static_cast<const VarArray*>(A::Heap(b));
    if (x.ElementType() == varByte && y.ElementType() == varByte) {
        return Sign(x.RawBytes().compare(y.RawBytes()), 0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (int c = Variant::Compare(x.At(i), y.At(i))) return c;
    }
    return 0;
}

}  // namespace

int Variant::Compare(const Variant& a, const Variant& b) {
    const Rank ra = RankOf(a), rb = RankOf(b);
    if (ra != rb) return Sign(ra, rb);
    switch (ra) {
        case kNull: case kEmpty: return 0;
        case kError: return Sign(a.scalar_.i, b.scalar_.i);
        case kObject: {
            // std::less gives a total order on unrelated pointers, so objects order by identity
            // and an object equals only itself.
            const std::less<const void*> before;
            const void* x = a.heap_.get();
            const void* y = b.heap_.get();
            return before(x, y) ? -1 : (before(y, x) ? 1 : 0);
        }
        case kArray: return CompareArrays(a, b);
        case kValue: return CompareValues(a, b);
    }
    return 0;
}

// Equality is Compare giving 0, so NaN equals NaN and "10" equals 10.
bool operator==(const Variant& a, const Variant& b) { return Variant::Compare(a, b) == 0; }

}  // namespace tv
