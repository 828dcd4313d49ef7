#pragma once
// Helpers shared by the files that implement Variant; not part of the interface.

#include <string>

#include "platform/variant/Variant.h"

namespace tv {

struct VariantAccess {
    static std::int64_t Int(const Variant& v) { return v.scalar_.i; }
    static double Dbl(const Variant& v) { return v.scalar_.d; }
    static bool Bool(const Variant& v) { return v.scalar_.b; }
    static const void* Heap(const Variant& v) { return v.heap_.get(); }
    static VarArray& Array(Variant& v) { return v.MutableArray(); }
    static Variant Make(VarType t, std::int64_t i, double d) { return Variant::MakeScalar(t, i, d); }
};

}  // namespace tv

namespace tv::detail {

[[noreturn]] void ThrowCast(VarType from, VarType to);
[[noreturn]] void ThrowOverflow(VarType from, VarType to);
[[noreturn]] void ThrowBadIndex();
[[noreturn]] void ThrowNotArray();
[[noreturn]] void ThrowArrayCreate();

// The text of a string Variant as bytes in the system code page (wide text converted).
std::string TextBytes(const Variant& v);

// Currency::FromDouble without the exception: false when d is out of range or not a number.
bool DoubleToCurrency(double d, std::int64_t& scaled);

// Round half to even, as the class library rounds floats to integers; false when the value
// does not fit an int64 (or is not a number).
bool RoundToInt64(double d, std::int64_t& out);

}  // namespace tv::detail
