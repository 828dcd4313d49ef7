#pragma once
// The payload of an array Variant: bounds, element type and the elements.
//
// Elements are laid out with the first index varying fastest, as OLE safe arrays are, so that
// changing the last dimension (Redim) keeps every remaining element at its offset. varByte
// arrays keep their elements as raw bytes: blobs travel as byte arrays and should cost one
// byte per byte. A Variant shares its VarArray with its copies and clones it before a write.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/variant/Variant.h"

namespace tv {

class VarArray {
public:
    // Largest element count of a non-byte array: a bound on memory, not a format limit.
    static constexpr std::size_t kMaxElements = std::size_t{1} << 26;
    static constexpr std::size_t kMaxByteElements = 0x7FFFFFFF;
    static constexpr int kMaxDims = 64;

    // Raises EVariantArrayCreateError for no bounds, too many dimensions, a high bound below
    // low - 1, an element type an array cannot hold or too many elements.
    VarArray(std::vector<ArrayBound> bounds, VarType elementType);

    static bool IsValidElementType(VarType t);

    const std::vector<ArrayBound>& Bounds() const { return bounds_; }
    VarType ElementType() const { return elementType_; }
    std::size_t Count() const { return count_; }

    // Offset of an element; EVariantBadIndexError for a wrong index count or an index outside.
    std::size_t Offset(const std::vector<int>& indices) const;
    Variant At(std::size_t offset) const;
    // Stores value converted to the element type (a varVariant array stores it as it is).
    void Set(std::size_t offset, Variant value);
    // New high bound for the last dimension; elements past it go, new ones start blank.
    void RedimLast(int highBound);

    // varByte arrays only; the new bytes must be as many as the bounds hold.
    const std::string& RawBytes() const { return bytes_; }
    void SetRawBytes(std::string bytes);
    // A byte array holding `bytes` as they are (no copy, no zeroed store first); the bounds must
    // hold as many. Raises as the constructor does.
    static Variant OfBytes(std::string bytes, std::vector<ArrayBound> bounds);
    static Variant OfBytes(std::string bytes);  // one dimension from 0
    // The bytes of a one-dimensional byte array, moved out when `v` is their only holder (then
    // `v` is left empty), else copied; any other Variant as Variant::Bytes reads it.
    static std::string TakeBytes(Variant& v);

    // Every other element type: the stored Variants in offset order.
    const std::vector<Variant>& Items() const { return items_; }

private:
    struct AdoptBytes {};
    VarArray(AdoptBytes, std::vector<ArrayBound> bounds, std::string bytes);
    Variant BlankElement() const;
    void CheckCount(std::size_t count) const;

    std::vector<ArrayBound> bounds_;
    VarType elementType_;
    std::size_t count_ = 0;
    std::vector<Variant> items_;
    std::string bytes_;
};

}  // namespace tv
