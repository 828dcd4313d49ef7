/*
 * Encodes Variants into a tagged byte format and decodes them back. An internal Encoder walks a
 * value recursively: a tag byte and its payload for scalars, and for arrays the bounds, one
 * element tag, then the elements. The free Append functions supply the varint, zigzag and
 * length-prefix pieces. VariantReader moves a cursor through a buffer it does not own and mirrors
 * each step. Its counts of array elements and estimated decoded memory accumulate across every
 * value it reads, so the limits apply per reader rather than per value.
 */
#include "platform/variant/VariantStream.h"

#include <cstring>
#include <limits>

#include "platform/variant/VarArray.h"
#include "platform/variant/Variant_p.h"

namespace tv {

namespace {

using A = VariantAccess;

// Tags coincide with the VarType codes of the scalar kinds; texts and arrays have their own.
enum Tag : std::uint8_t {
    kTagEmpty = 0x00, kTagNull = 0x01, kTagSmallint = 0x02, kTagInteger = 0x03, kTagSingle = 0x04,
    kTagDouble = 0x05, kTagCurrency = 0x06, kTagDate = 0x07, kTagOleStr = 0x08,
    kTagDispatch = 0x09, kTagError = 0x0A, kTagBoolean = 0x0B, kTagVariant = 0x0C,
    kTagShortInt = 0x10, kTagByte = 0x11, kTagWord = 0x12, kTagLongWord = 0x13, kTagInt64 = 0x14,
    kTagString = 0x20, kTagArray = 0x40,
};

// Every decoding failure ends here as EDecodeError; being noreturn lets branches such as
// ReadPayload's default need no return value.
[[noreturn]] void Malformed(const char* what) { throw EDecodeError(std::string("Malformed variant data: ") + what); }

// What the allocator adds to each heap block (shared control block, malloc header), rounded up.
constexpr std::size_t kHeapBlock = 64;

// Scalar kinds pass through unchanged as their own code and varString maps to 0x20; any other type
// raises EVariantError, so an unencodable element type stops encoding before its elements are
// written.
std::uint8_t TagOf(VarType t) {
    switch (t) {
        case varString: return kTagString;
        case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle:
        case varDouble: case varCurrency: case varDate: case varOleStr: case varDispatch:
        case varError: case varBoolean: case varVariant: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return static_cast<std::uint8_t>(t);
        default:
            throw EVariantError("Variant of type (" + VarTypeName(t) + ") cannot be encoded");
    }
}

// Inverse of TagOf. An unknown tag becomes a VarType of the same number, which ReadArray then
// rejects through IsValidElementType.
VarType TypeOfTag(std::uint8_t tag) { return tag == kTagString ? varString : VarType{tag}; }

void AppendFixed(std::string& out, std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void AppendFloat64(std::string& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    AppendFixed(out, bits, 8);
}

void AppendFloat32(std::string& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    AppendFixed(out, bits, 4);
}

class Encoder {
public:
    Encoder(std::string& out, ObjectMarshaller* marshaller) : out_(out), marshaller_(marshaller) {}

    // depth counts enclosing arrays: a top-level array is written at depth 1 and each array inside
    // a variant array one deeper. ReadValue and ReadArray count the same way, so a reader with
    // default limits does not refuse this value for nesting.
    void Value(const Variant& v, int depth) {
        if (v.IsArray()) {
            Array(v, depth + 1);
            return;
        }
        out_.push_back(static_cast<char>(TagOf(v.Type())));
        Payload(v);
    }

private:
    // Everything after the tag of a scalar; typed array elements are written the same way.
    void Payload(const Variant& v) {
        switch (v.Type()) {
            case varEmpty: case varNull: return;
            // Signed kinds share zigzag varints, so small magnitudes of either sign take one byte;
            // the reader re-checks each value against its own type's range.
            case varSmallint: case varInteger: case varShortInt: case varInt64: case varError:
                AppendVarInt(out_, A::Int(v));
                return;
            // Currency travels as its stored scaled integer, not through double, so no precision
            // is lost.
            case varCurrency: AppendVarInt(out_, A::Int(v)); return;
            case varWord: case varLongWord: AppendVarUInt(out_, static_cast<std::uint64_t>(A::Int(v))); return;
            case varByte: out_.push_back(static_cast<char>(A::Int(v))); return;
            case varBoolean: out_.push_back(A::Bool(v) ? 1 : 0); return;
            case varSingle: AppendFloat32(out_, static_cast<float>(A::Dbl(v))); return;
            case varDouble: case varDate: AppendFloat64(out_, A::Dbl(v)); return;
            case varString: AppendBytes(out_, v.RawString()); return;
            case varOleStr: {
                const std::u16string& w = v.RawWide();
                // The count is in UTF-16 code units, not bytes; each unit follows as 2
                // little-endian bytes, so the payload after the count is 2 * size bytes.
                AppendVarUInt(out_, w.size());
                for (char16_t c : w) AppendFixed(out_, c, 2);
                return;
            }
            case varDispatch: {
                if (!marshaller_) {
                    throw EVariantError("An automation object cannot be encoded without an object marshaller");
                }
                AppendVarUInt(out_, marshaller_->encode(v.AsDispatch()));
                return;
            }
            default:
                TagOf(v.Type());  // raises for what has no encoding
                return;
        }
    }

    // Layout: kTagArray, the dimension count, then per dimension the low bound (zigzag) and the
    // element count, then one element tag, then the elements in storage order. The encoder has no
    // limits of its own, so the nesting check borrows the default decode limit.
    void Array(const Variant& v, int depth) {
        if (depth > VariantDecodeLimits{}.maxDepth) {
            throw EVariantError("Variant arrays are nested too deeply to be encoded");
        }
        const VarArray& a = *static_cast<const VarArray*>(A::Heap(v));
        out_.push_back(static_cast<char>(kTagArray));
        AppendVarUInt(out_, a.Bounds().size());
        for (const ArrayBound& b : a.Bounds()) {
            AppendVarInt(out_, b.low);
            AppendVarUInt(out_, static_cast<std::uint64_t>(b.Count()));
        }
        out_.push_back(static_cast<char>(TagOf(a.ElementType())));
        if (a.ElementType() == varByte) {
            // Byte arrays are one raw run with no length prefix, since the bounds already fix how
            // many bytes follow.
            out_ += a.RawBytes();
        } else if (a.ElementType() == varVariant) {
            for (const Variant& e : a.Items()) Value(e, depth);
        } else {
            for (const Variant& e : a.Items()) Payload(e);
        }
    }

    std::string& out_;
    ObjectMarshaller* marshaller_;
};

}  // namespace

// LEB128: seven bits per byte, lowest group first, with the high bit set on every byte but the
// last. 300 (0x12C) becomes 0xAC 0x02; values below 128 take one byte and a full 64-bit value
// takes ten.
void AppendVarUInt(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Zigzag: shifting left and flipping all bits for negatives interleaves the signs, so 0, -1, 1,
// -2, 2 become 0, 1, 2, 3, 4.
void AppendVarInt(std::string& out, std::int64_t value) {
    const std::uint64_t u = static_cast<std::uint64_t>(value);
    AppendVarUInt(out, (u << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

void AppendBytes(std::string& out, std::string_view bytes) {
    AppendVarUInt(out, bytes.size());
    out.append(bytes);
}

void AppendVariant(std::string& out, const Variant& value, ObjectMarshaller* marshaller) {
    Encoder(out, marshaller).Value(value, 0);
}

std::string EncodeVariant(const Variant& value, ObjectMarshaller* marshaller) {
    std::string out;
    out.push_back(static_cast<char>(kVariantWireFormat));
    AppendVariant(out, value, marshaller);
    return out;
}

// Refuses empty input, any other format byte and bytes after the value. The reader is built with
// default limits, so maxDecodedPerByte stays 0 and only element count and depth bound the result.
Variant DecodeVariant(std::string_view data, ObjectMarshaller* marshaller) {
    VariantReader reader(data, 0, marshaller);
    if (reader.AtEnd()) Malformed("no data");
    if (reader.ReadByte() != kVariantWireFormat) Malformed("unsupported format");
    Variant v = reader.ReadVariant();
    reader.ExpectEnd();
    return v;
}

// ---- reader ----

VariantReader::VariantReader(std::string_view data, std::size_t position, ObjectMarshaller* marshaller,
                             VariantDecodeLimits limits)
    : data_(data), pos_(position), marshaller_(marshaller), limits_(limits) {
    if (pos_ > data_.size()) Malformed("position past the end");
    // Without a per-byte limit the budget is effectively unbounded. With one, the size test keeps
    // size * maxDecodedPerByte below half of size_t's range, so adding kDecodedSlack cannot
    // overflow. For example, 1000 input bytes at 16 per byte give 1048576 + 16000 = 1064576.
    decodedBudget_ = std::numeric_limits<std::size_t>::max();
    if (limits_.maxDecodedPerByte > 0 && data_.size() < decodedBudget_ / limits_.maxDecodedPerByte / 2)
        decodedBudget_ = VariantDecodeLimits::kDecodedSlack + data_.size() * limits_.maxDecodedPerByte;
}

void VariantReader::Charge(std::size_t bytes) {
    // Compares against the room left rather than adding first, so decoded_ + bytes cannot
    // overflow; decoded_ stays within the budget because only charges that fit are added.
    if (bytes > decodedBudget_ - decoded_) Malformed("decoded values larger than the input allows");
    decoded_ += bytes;
}

void VariantReader::ExpectEnd() const {
    if (!AtEnd()) Malformed("trailing bytes");
}

std::uint8_t VariantReader::ReadByte() {
    if (AtEnd()) Malformed("truncated");
    return static_cast<std::uint8_t>(data_[pos_++]);
}

std::string_view VariantReader::ReadRaw(std::size_t count) {
    if (count > Remaining()) Malformed("truncated");
    std::string_view r = data_.substr(pos_, count);
    pos_ += count;
    return r;
}

// Decodes what AppendVarUInt writes. The tenth byte lands at shift 63, where only its lowest bit
// fits, so any larger byte there, including one with the continuation bit, is refused instead of
// silently dropping bits.
std::uint64_t VariantReader::ReadVarUInt() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = ReadByte();
        if (shift == 63 && b > 1) Malformed("varint out of range");
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return value;
        if (shift == 63) Malformed("varint out of range");
    }
}

std::int64_t VariantReader::ReadVarInt() {
    const std::uint64_t u = ReadVarUInt();
    // Undoes the zigzag: 0 - (u & 1) is all ones for odd u, so u = 3 gives 1 XOR ~0 = -2.
    return static_cast<std::int64_t>((u >> 1) ^ (0 - (u & 1)));
}

std::string_view VariantReader::ReadBytes() {
    const std::uint64_t n = ReadVarUInt();
    if (n > Remaining()) Malformed("length past the end");
    return ReadRaw(static_cast<std::size_t>(n));
}

std::int64_t VariantReader::ReadSigned(std::int64_t lo, std::int64_t hi) {
    const std::int64_t v = ReadVarInt();
    if (v < lo || v > hi) Malformed("integer out of range");
    return v;
}

std::uint64_t VariantReader::ReadUnsigned(std::uint64_t hi) {
    const std::uint64_t v = ReadVarUInt();
    if (v > hi) Malformed("integer out of range");
    return v;
}

double VariantReader::ReadFloat64() {
    const std::string_view raw = ReadRaw(8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(raw[i]);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

Variant VariantReader::ReadVariant() {
    // Charges only the top-level Variant itself; ReadArray charges array elements as a block, and
    // ReadPayload charges the heap cost of strings.
    Charge(sizeof(Variant));
    return ReadValue(0);
}

Variant VariantReader::ReadValue(int depth) {
    const std::uint8_t tag = ReadByte();
    if (tag == kTagArray) return ReadArray(depth + 1);
    return ReadPayload(tag);
}

Variant VariantReader::ReadPayload(std::uint8_t tag) {
    switch (tag) {
        case kTagEmpty: return Variant();
        case kTagNull: return Variant::Null();
        case kTagSmallint: return A::Make(varSmallint, ReadSigned(INT16_MIN, INT16_MAX), 0);
        case kTagInteger: return A::Make(varInteger, ReadSigned(INT32_MIN, INT32_MAX), 0);
        case kTagShortInt: return A::Make(varShortInt, ReadSigned(INT8_MIN, INT8_MAX), 0);
        case kTagInt64: return A::Make(varInt64, ReadVarInt(), 0);
        case kTagError: return A::Make(varError, ReadSigned(INT32_MIN, INT32_MAX), 0);
        case kTagCurrency: return A::Make(varCurrency, ReadVarInt(), 0);
        case kTagByte: return A::Make(varByte, ReadByte(), 0);
        case kTagWord: return A::Make(varWord, static_cast<std::int64_t>(ReadUnsigned(UINT16_MAX)), 0);
        case kTagLongWord: return A::Make(varLongWord, static_cast<std::int64_t>(ReadUnsigned(UINT32_MAX)), 0);
        case kTagBoolean: {
            const std::uint8_t b = ReadByte();
            if (b > 1) Malformed("boolean out of range");
            return Variant(b == 1);
        }
        case kTagSingle: {
            const std::string_view raw = ReadRaw(4);
            std::uint32_t bits = 0;
            for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(raw[i]);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return Variant::FromSingle(f);
        }
        case kTagDouble: return Variant(ReadFloat64());
        case kTagDate: return Variant::FromDate(ReadFloat64());
        case kTagString: {
            const std::string_view bytes = ReadBytes();
            Charge(sizeof(std::string) + kHeapBlock + bytes.size());
            return Variant(std::string(bytes));
        }
        case kTagOleStr: {
            const std::uint64_t n = ReadVarUInt();
            // Comparing n with half the bytes left, instead of n * 2 with all of them, keeps the
            // multiplication from overflowing; the charge and the allocation both come after this
            // check.
            if (n > Remaining() / 2) Malformed("length past the end");
            Charge(sizeof(std::u16string) + kHeapBlock + static_cast<std::size_t>(n) * 2);
            const std::string_view raw = ReadRaw(static_cast<std::size_t>(n) * 2);
            std::u16string w(static_cast<std::size_t>(n), u'\0');
            for (std::size_t i = 0; i < w.size(); ++i) {
                w[i] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                             (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
            }
            return Variant(std::move(w));
        }
        case kTagDispatch: {
            const std::uint64_t id = ReadVarUInt();
            if (!marshaller_) Malformed("object reference without an object marshaller");
            DispatchPtr obj = marshaller_->decode(id);
            if (!obj) Malformed("unknown object reference");
            return Variant(std::move(obj));
        }
        default:
            Malformed("unknown tag");
    }
}

// Checks the whole header before allocating anything: dimension count, bounds, element total
// against the bytes left, element type, the per-reader element budget and the memory charge. Only
// then is the array created and filled.
Variant VariantReader::ReadArray(int depth) {
    if (depth > limits_.maxDepth) Malformed("arrays nested too deeply");
    const std::uint64_t dims = ReadVarUInt();
    if (dims < 1 || dims > static_cast<std::uint64_t>(VarArray::kMaxDims)) Malformed("bad dimension count");
    std::vector<ArrayBound> bounds;
    bounds.reserve(static_cast<std::size_t>(dims));
    bool empty = false;
    for (std::uint64_t d = 0; d < dims; ++d) {
        // Low bound and count are each held to int range, and the high bound is computed in 64
        // bits before its own check. For example, low 2147483000 with count 1000 gives a high past
        // INT32_MAX and is refused.
        const std::int64_t low = ReadSigned(INT32_MIN, INT32_MAX);
        const std::int64_t count = static_cast<std::int64_t>(ReadUnsigned(INT32_MAX));
        const std::int64_t high = low + count - 1;
        if (high > INT32_MAX || high < INT32_MIN) Malformed("bounds out of range");
        bounds.push_back({static_cast<int>(low), static_cast<int>(high)});
        empty = empty || count == 0;
    }
    // Every element takes at least one byte, so more elements than bytes left is a lie; the
    // check runs per factor, so the product cannot overflow.
    std::size_t total = empty ? 0 : 1;
    for (const ArrayBound& b : bounds) {
        if (empty) break;
        const auto count = static_cast<std::size_t>(b.Count());
        // For example, dimensions of 1000 and 1000 with 500000 bytes left pass the first factor (1
        // ≤ 500) and fail at the second (1000 > 500).
        if (total > Remaining() / count) Malformed("array larger than its data");
        total *= count;
    }
    const std::uint8_t elementTag = ReadByte();
    const VarType elementType = TypeOfTag(elementTag);
    if (elementTag == kTagArray || !VarArray::IsValidElementType(elementType)) Malformed("bad element type");
    if (total > Remaining()) Malformed("array larger than its data");
    if (elementType != varByte) {
        // The subtraction keeps the sum from overflowing. elements_ accumulates over every array
        // this reader decodes, and byte arrays do not count toward it.
        if (total > limits_.maxElements - elements_) Malformed("too many array elements");
        elements_ += total;
    }
    // The array, its bounds and its element store are three heap blocks.
    Charge(sizeof(VarArray) + bounds.size() * sizeof(ArrayBound) + 3 * kHeapBlock +
           (elementType == varByte ? total : total * sizeof(Variant)));

    Variant result;
    try {
        // Bytes go into the array as they are read, without a zeroed store first.
        if (elementType == varByte) return VarArray::OfBytes(std::string(ReadRaw(static_cast<std::size_t>(total))), bounds);
        result = Variant::CreateArray(bounds, elementType);
    } catch (const EVariantArrayCreateError&) {
        // A size refusal from CreateArray or OfBytes reaches callers as EDecodeError, like every
        // other decoding failure.
        Malformed("array too large");
    }
    VarArray& a = A::Array(result);
    if (elementType == varVariant) {
        for (std::size_t i = 0; i < total; ++i) a.Set(i, ReadValue(depth));
    } else {
        for (std::size_t i = 0; i < total; ++i) a.Set(i, ReadPayload(elementTag));
    }
    return result;
}

}  // namespace tv
