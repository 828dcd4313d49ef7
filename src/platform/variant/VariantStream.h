#pragma once
// The wire encoding of Variants: how values travel in socket frames and data packets.
//
// Compact and self-describing: one tag byte per value, LEB128 varints (zigzag for signed
// integers), doubles as 8 little-endian bytes, texts length-prefixed, arrays with their bounds
// and element type, byte arrays as one raw run. The top-level encoding starts with a format
// byte; the Append/Read building blocks below leave it out for containers that carry their own
// version. docs/variant-wire.md describes every byte.
//
//   std::string wire = EncodeVariant(Variant::ArrayOf({1, "two", 3.5}));
//   Variant back = DecodeVariant(wire);                  // == the original
//
// Decoding treats its input as hostile: anything truncated, oversized, unknown or followed by
// trailing bytes raises EDecodeError; lengths are checked against the bytes that remain before
// anything is allocated, and nesting and element counts are bounded.
//
// Automation objects cannot travel by value. With an ObjectMarshaller they travel as an object
// id the marshaller hands out and resolves; without one, encoding an object raises
// EVariantError and decoding an object reference raises EDecodeError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/variant/Variant.h"

namespace tv {

inline constexpr std::uint8_t kVariantWireFormat = 1;

// Turns objects into ids and back, for the layer that keeps remote references.
class ObjectMarshaller {
public:
    virtual ~ObjectMarshaller() = default;
    virtual std::uint64_t encode(const DispatchPtr& object) = 0;
    // The object for an id; an empty pointer means the id is unknown (EDecodeError).
    virtual DispatchPtr decode(std::uint64_t id) = 0;
};

struct VariantDecodeLimits {
    int maxDepth = 32;                             // arrays inside arrays
    std::size_t maxElements = std::size_t{1} << 24;  // array elements per reader, byte runs aside
    // Memory the decoded values may take, as a multiple of the input's size (plus
    // kDecodedSlack): one byte on the wire can stand for a whole Variant or an empty array.
    // 0: no bound beyond the element count.
    std::size_t maxDecodedPerByte = 0;
    static constexpr std::size_t kDecodedSlack = std::size_t{1} << 20;
};

// Format byte followed by the value.
std::string EncodeVariant(const Variant& value, ObjectMarshaller* marshaller = nullptr);
// The whole input must be one encoding: format byte, one value, nothing after it.
Variant DecodeVariant(std::string_view data, ObjectMarshaller* marshaller = nullptr);

// Building blocks without the format byte.
void AppendVariant(std::string& out, const Variant& value, ObjectMarshaller* marshaller = nullptr);
void AppendVarUInt(std::string& out, std::uint64_t value);
void AppendVarInt(std::string& out, std::int64_t value);      // zigzag
void AppendBytes(std::string& out, std::string_view bytes);   // length, then the bytes

// Reads values from a position in a buffer it does not own.
class VariantReader {
public:
    explicit VariantReader(std::string_view data, std::size_t position = 0,
                           ObjectMarshaller* marshaller = nullptr, VariantDecodeLimits limits = {});

    Variant ReadVariant();
    std::uint64_t ReadVarUInt();
    std::int64_t ReadVarInt();
    std::string_view ReadBytes();             // as written by AppendBytes
    std::uint8_t ReadByte();
    std::string_view ReadRaw(std::size_t count);

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ == data_.size(); }
    void ExpectEnd() const;  // EDecodeError when bytes remain

private:
    Variant ReadValue(int depth);
    Variant ReadPayload(std::uint8_t tag);
    Variant ReadArray(int depth);
    std::int64_t ReadSigned(std::int64_t lo, std::int64_t hi);
    std::uint64_t ReadUnsigned(std::uint64_t hi);
    double ReadFloat64();

    std::string_view data_;
    std::size_t pos_;
    ObjectMarshaller* marshaller_;
    VariantDecodeLimits limits_;
    std::size_t elements_ = 0;
    std::size_t decoded_ = 0;  // estimated bytes the values read so far hold
    std::size_t decodedBudget_ = 0;
    void Charge(std::size_t bytes);
};

}  // namespace tv
