/*
 * Builds and edits the storage behind array Variants. The constructor checks the dimensions and
 * element type, counts the elements through CountOf with a limit that depends on whether the array
 * holds bytes, and fills bytes_ with zero bytes for varByte or items_ with blank elements
 * otherwise. Each array uses only one of the two stores. Offset turns an index list into a
 * position in that store, which At and Set read and write. OfBytes and TakeBytes move a byte
 * string into and out of an array without copying element by element.
 */
#include "platform/variant/VarArray.h"

#include <cstdint>
#include <limits>

#include "platform/variant/Variant_p.h"

namespace tv {

namespace {

// Element count of the bounds, each dimension at most INT32_MAX long, the product at most limit.
std::size_t CountOf(const std::vector<ArrayBound>& bounds, std::size_t limit) {
    // A first pass checks every dimension and notes an empty one; with a zero count the second
    // pass would divide by zero, so the total is returned as 0 first.
    bool empty = false;
    for (const ArrayBound& b : bounds) {
        // In 64 bits high - low + 1 cannot overflow: bounds 5..4 give 0 elements, while 5..3 give
        // -1 and raise.
        const std::int64_t n = static_cast<std::int64_t>(b.high) - b.low + 1;
        if (n < 0 || n > INT32_MAX) detail::ThrowArrayCreate();
        empty = empty || n == 0;
    }
    if (empty) return 0;
    std::size_t total = 1;
    for (const ArrayBound& b : bounds) {
        const auto n = static_cast<std::size_t>(static_cast<std::int64_t>(b.high) - b.low + 1);
        // Tests total * n > limit without forming a product that could overflow: with limit 2^26,
        // two dimensions of 10000 give 10^8 and raise.
        if (total > limit / n) detail::ThrowArrayCreate();
        total *= n;
    }
    return total;
}

}  // namespace

VarArray::VarArray(std::vector<ArrayBound> bounds, VarType elementType)
    : bounds_(std::move(bounds)), elementType_(elementType) {
    if (bounds_.empty() || bounds_.size() > static_cast<std::size_t>(kMaxDims) ||
        !IsValidElementType(elementType_)) {
        detail::ThrowArrayCreate();
    }
    // Byte arrays may hold up to kMaxByteElements elements, and all other element types up to
    // kMaxElements.
    count_ = CountOf(bounds_, elementType_ == varByte ? kMaxByteElements : kMaxElements);
    if (elementType_ == varByte) {
        bytes_.assign(count_, '\0');
    } else {
        items_.assign(count_, BlankElement());
    }
}

bool VarArray::IsValidElementType(VarType t) {
    switch (t) {
        case varVariant: case varSmallint: case varInteger: case varSingle: case varDouble:
        case varCurrency: case varDate: case varOleStr: case varBoolean: case varShortInt:
        case varByte: case varWord: case varLongWord: case varInt64: case varString:
            return true;
        default:
            return false;
    }
}

// A typed element starts as 0 converted by AsType to the element type, and a varVariant element
// starts Empty.
Variant VarArray::BlankElement() const {
    if (elementType_ == varVariant) return Variant();
    return Variant(0).AsType(elementType_);
}

// The first index varies fastest: for bounds 1..3 and 0..4, indices (2, 4) give (2-1)*1 + (4-0)*3
// = 13.
std::size_t VarArray::Offset(const std::vector<int>& indices) const {
    if (indices.size() != bounds_.size()) detail::ThrowBadIndex();
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t d = 0; d < bounds_.size(); ++d) {
        const ArrayBound& b = bounds_[d];
        if (indices[d] < b.low || indices[d] > b.high) detail::ThrowBadIndex();
        offset += static_cast<std::size_t>(static_cast<std::int64_t>(indices[d]) - b.low) * stride;
        stride *= static_cast<std::size_t>(b.Count());
    }
    return offset;
}

// The offset is not checked here; it must come from Offset.
Variant VarArray::At(std::size_t offset) const {
    if (elementType_ == varByte) return Variant::FromByte(static_cast<std::uint8_t>(bytes_[offset]));
    return items_[offset];
}

// A byte array stores the value converted to Byte as a single char. Other typed arrays convert
// only when the type differs, and a varVariant array stores any type as it is.
void VarArray::Set(std::size_t offset, Variant value) {
    if (elementType_ == varByte) {
        bytes_[offset] = static_cast<char>(value.AsType(varByte).AsInteger());
        return;
    }
    if (elementType_ != varVariant && value.Type() != elementType_) value = value.AsType(elementType_);
    items_[offset] = std::move(value);
}

// The new bounds are counted on a copy, so a failing CountOf leaves the array as it was. The last
// index varies slowest, so resizing the store at its end keeps each remaining element at its
// offset.
void VarArray::RedimLast(int highBound) {
    std::vector<ArrayBound> bounds = bounds_;
    bounds.back().high = highBound;
    const std::size_t count =
        CountOf(bounds, elementType_ == varByte ? kMaxByteElements : kMaxElements);
    if (elementType_ == varByte) {
        bytes_.resize(count, '\0');
    } else {
        items_.resize(count, BlankElement());
    }
    bounds_ = std::move(bounds);
    count_ = count;
}

// Takes the string as the store without a zero fill; it must hold exactly as many bytes as the
// bounds count.
VarArray::VarArray(AdoptBytes, std::vector<ArrayBound> bounds, std::string bytes)
    : bounds_(std::move(bounds)), elementType_(varByte) {
    if (bounds_.empty() || bounds_.size() > static_cast<std::size_t>(kMaxDims)) detail::ThrowArrayCreate();
    count_ = CountOf(bounds_, kMaxByteElements);
    if (bytes.size() != count_) detail::ThrowArrayCreate();
    bytes_ = std::move(bytes);
}

// make_shared cannot reach the private constructor, so the shared_ptr is built from new and the
// Variant's fields are set here.
Variant VarArray::OfBytes(std::string bytes, std::vector<ArrayBound> bounds) {
    Variant v;
    v.heap_ = std::shared_ptr<VarArray>(new VarArray(AdoptBytes{}, std::move(bounds), std::move(bytes)));
    v.type_ = static_cast<VarType>(varArray | varByte);
    return v;
}

Variant VarArray::OfBytes(std::string bytes) {
    // Checked before the cast so that the high bound fits an int; an empty string gives bounds
    // 0..-1, an empty array.
    if (bytes.size() > kMaxByteElements) detail::ThrowArrayCreate();
    const int high = static_cast<int>(bytes.size()) - 1;
    return OfBytes(std::move(bytes), {{0, high}});
}

// Moves the bytes only when this Variant is their sole holder; a shared array is copied so the
// other holders keep their bytes. Multi-dimensional byte arrays and all other Variants go through
// Bytes, which may raise.
std::string VarArray::TakeBytes(Variant& v) {
    if (!v.IsArray() || (v.type_ & varTypeMask) != varByte) return v.Bytes();
    auto* a = static_cast<VarArray*>(v.heap_.get());
    if (a->bounds_.size() != 1) return v.Bytes();
    if (v.heap_.use_count() > 1) return a->bytes_;
    std::string out = std::move(a->bytes_);
    v = Variant();
    return out;
}

// Only a byte array takes raw bytes, and only as many as it already counts; anything else raises
// as a failed create.
void VarArray::SetRawBytes(std::string bytes) {
    if (elementType_ != varByte || bytes.size() != count_) detail::ThrowArrayCreate();
    bytes_ = std::move(bytes);
}

}  // namespace tv
