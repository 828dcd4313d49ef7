/*
 * Tests for the variant wire codec. EncodeVariant and DecodeVariant work on whole buffers, while
 * the Append* writers and VariantReader read values from inside a larger frame. ObjectMarshaller
 * turns object references into ids and back. Samples() supplies one value of each kind and each
 * array shape, and both the round-trip test and the truncation test walk it. VariantDecodeLimits
 * is tested per reader in two ways: an element budget that adds up across reads, and a cap on
 * decoded memory per input byte that is measured on the heap through mallinfo2.
 */
#include "platform/variant/VariantStream.h"

#include "platform/automation/Dispatch.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace tv {
namespace {

// Wraps the integer 1 in depth one-element variant arrays, so Nested(2) is [[1]]; Nested(32) is
// the deepest sample, and the encoder must refuse Nested(33).
Variant Nested(int depth)
{
    Variant v = 1;
    for (int i = 0; i < depth; ++i) v = Variant::ArrayOf({v});
    return v;
}

// Every kind, and arrays of each shape the codec treats differently.
std::vector<std::pair<const char*, Variant>> Samples()
{
    // A 2-D Integer array with bounds -1..0 by 3..5, so it holds six elements; PutElement takes
    // one index per dimension and writes the two corner cells, and the other cells stay unwritten.
    Variant grid = Variant::CreateArray({{-1, 0}, {3, 5}}, varInteger);
    grid.PutElement({-1, 3}, std::numeric_limits<int>::min());
    grid.PutElement({0, 5}, 77);
    Variant wides = Variant::CreateArray({{0, 1}}, varOleStr);
    // Building from a pointer and a length keeps the embedded NUL in the string; element 0 of this
    // array is left unset.
    wides.Put(1, std::u16string(u"\xD83D\xDE00 z\0w", 5));
    Variant strings = Variant::CreateArray({{1, 2}}, varString);
    // The explicit length of 3 keeps the trailing NUL as part of the element.
    strings.Put(2, std::string("\xB8\xE6\0", 3));
    Variant singles = Variant::CreateArray({{0, 0}}, varSingle);
    singles.Put(0, Variant::FromSingle(-1.25f));
    Variant currencies = Variant::CreateArray({{0, 1}}, varCurrency);
    currencies.Put(0, Variant(Currency{std::numeric_limits<std::int64_t>::min()}));
    Variant bools = Variant::CreateArray({{0, 1}}, varBoolean);
    bools.Put(1, true);
    // Bounds 5..4 in the first dimension give zero elements, so "empty 2-D" carries only its
    // bounds, with INT32_MAX in the second dimension; "negative bounds" holds two elements at the
    // bottom of the int32 range.
    return {
        {"empty", Variant()},
        {"null", Variant::Null()},
        {"true", Variant(true)},
        {"false", Variant(false)},
        {"smallint", Variant::FromSmallint(-32768)},
        {"integer", Variant(std::numeric_limits<int>::min())},
        {"single", Variant::FromSingle(1.5f)},
        {"double", Variant(-1234.5678e-300)},
        {"negative zero", Variant(-0.0)},
        {"infinity", Variant(std::numeric_limits<double>::infinity())},
        {"currency", Variant(Currency{std::numeric_limits<std::int64_t>::min()})},
        {"date", Variant::FromDate(45292.75)},
        {"wide", Variant(std::u16string(u"中文\0\xD83D\xDE00", 5))},
        {"empty wide", Variant(std::u16string())},
        {"error", Variant::FromError(-2147352567)},
        {"shortint", Variant::FromShortInt(-128)},
        {"byte", Variant::FromByte(255)},
        {"word", Variant::FromWord(65535)},
        {"longword", Variant(4294967295u)},
        {"int64 min", Variant(std::numeric_limits<long long>::min())},
        {"int64 max", Variant(std::numeric_limits<long long>::max())},
        {"bytes text", Variant(std::string("\0\xFF\xD6\xD0", 4))},
        {"empty text", Variant("")},
        {"variant array", Variant::ArrayOf({1, "two", Variant::Null(), Variant(), 2.5})},
        {"nested arrays", Variant::ArrayOf({Variant::ArrayOf({}), Variant::ArrayOf({Variant::FromBytes("ab"), u"w"})})},
        {"2-D typed", grid},
        {"wide array", wides},
        {"string array", strings},
        {"single array", singles},
        {"currency array", currencies},
        {"boolean array", bools},
        {"byte array", Variant::FromBytes(std::string("\0\x01\xFF", 3))},
        {"empty byte array", Variant::FromBytes("")},
        {"empty 2-D", Variant::CreateArray({{5, 4}, {INT32_MAX, INT32_MAX}})},
        {"negative bounds", Variant::CreateArray({{INT32_MIN, INT32_MIN + 1}})},
        {"deepest allowed", Nested(32)},
    };
}

TEST(VariantStreamTest, EveryKindRoundTrips)
{
    // The truncation test below walks the same Samples() list, so each kind added here is checked
    // both ways.
    for (const auto& [label, v] : Samples()) {
        SCOPED_TRACE(label);
        const std::string wire = EncodeVariant(v);
        const Variant back = DecodeVariant(wire);
        EXPECT_EQ(back.Type(), v.Type());
        EXPECT_TRUE(back == v);
        // Identical bytes again: catches what == forgives (-0.0, element types, bounds).
        EXPECT_EQ(EncodeVariant(back), wire);
        // Arrays must also keep their element type and the bounds of every dimension; DimCount
        // counts from 1, and the bounds are read one dimension at a time.
        if (v.IsArray()) {
            EXPECT_EQ(back.ElementType(), v.ElementType());
            for (int d = 1; d <= v.DimCount(); ++d) {
                EXPECT_EQ(back.LowBound(d), v.LowBound(d));
                EXPECT_EQ(back.HighBound(d), v.HighBound(d));
            }
        }
    }
    // The sign of -0.0 is checked directly, and a NaN, which Samples() lacks, must still decode as
    // NaN.
    EXPECT_TRUE(std::signbit(DecodeVariant(EncodeVariant(Variant(-0.0))).AsDouble()));
    EXPECT_TRUE(std::isnan(DecodeVariant(EncodeVariant(Variant(std::nan("")))).AsDouble()));
}

TEST(VariantStreamTest, EncodingIsCompact)
{
    EXPECT_EQ(EncodeVariant(Variant(1)).size(), 3u);     // format, tag, one varint byte
    EXPECT_EQ(EncodeVariant(Variant(-64)).size(), 3u);   // zigzag keeps small negatives short
    EXPECT_EQ(EncodeVariant(Variant("abc")).size(), 6u);
    EXPECT_EQ(EncodeVariant(Variant(1.0)).size(), 10u);
    // A 100000-byte blob may cost at most 12 bytes of framing, so byte arrays carry no per-element
    // overhead.
    const std::string blob(100000, '\x5A');
    EXPECT_LE(EncodeVariant(Variant::FromBytes(blob)).size(), blob.size() + 12);
}

TEST(VariantStreamTest, ReaderDecodesFromAPositionInsideAFrame)
{
    // The three header bytes make the reader start at offset 3; values are read back in the order
    // they were appended, mixing bare varints, variants and byte runs.
    std::string frame = "HDR";
    AppendVarUInt(frame, 300);
    AppendVariant(frame, Variant("first"));
    AppendVarInt(frame, -5);
    AppendVariant(frame, Variant::ArrayOf({1, 2}));
    AppendBytes(frame, std::string("\0z", 2));

    VariantReader r(frame, 3);
    EXPECT_EQ(r.ReadVarUInt(), 300u);
    EXPECT_EQ(r.ReadVariant().AsString(), "first");
    EXPECT_EQ(r.ReadVarInt(), -5);
    EXPECT_TRUE(r.ReadVariant() == Variant::ArrayOf({1, 2}));
    EXPECT_EQ(r.ReadBytes(), std::string_view("\0z", 2));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_NO_THROW(r.ExpectEnd());
    // Once AtEnd holds, any further read throws, and the constructor refuses a start offset past
    // the end of the buffer.
    EXPECT_THROW(r.ReadByte(), EDecodeError);
    EXPECT_THROW(VariantReader(frame, frame.size() + 1), EDecodeError);
}

class Obj : public IDispatch {
public:
    Variant Invoke(std::string_view, InvokeKind, std::vector<Variant>&) override { return {}; }
};

// Hands out a fresh id from 1000 upward on every encode, even for an object it has seen before,
// and decode returns nullptr for an id it never issued.
class MapMarshaller : public ObjectMarshaller {
public:
    std::uint64_t encode(const DispatchPtr& object) override
    {
        objects[next] = object;
        return next++;
    }
    DispatchPtr decode(std::uint64_t id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
    std::map<std::uint64_t, DispatchPtr> objects;
    std::uint64_t next = 1000;
};

TEST(VariantStreamTest, ObjectsTravelAsMarshalledReferences)
{
    const DispatchPtr obj = std::make_shared<Obj>();
    const Variant v = Variant::ArrayOf({Variant(obj), "x"});
    // Without a marshaller, an object cannot be written at all.
    EXPECT_THROW(EncodeVariant(v), EVariantError);

    MapMarshaller m;
    const std::string wire = EncodeVariant(v, &m);
    // Both sides must use the same marshaller, so the id written by encode resolves back to the
    // original pointer.
    const Variant back = DecodeVariant(wire, &m);
    EXPECT_EQ(back[0].AsDispatch(), obj);
    EXPECT_THROW(DecodeVariant(wire), EDecodeError);  // no marshaller on this side

    MapMarshaller other;  // knows none of the ids
    EXPECT_THROW(DecodeVariant(wire, &other), EDecodeError);
}

TEST(VariantStreamTest, EncoderRefusesWhatTheDecoderWouldRefuse)
{
    // The encoder refuses one level past the deepest sample with EVariantError, which keeps it
    // from producing bytes that DecodeVariant would reject.
    EXPECT_THROW(EncodeVariant(Nested(33)), EVariantError);
}

// Builds a wire string from byte values; each int is truncated to char, so values above 127 become
// the matching raw byte.
std::string Wire(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(VariantStreamTest, EveryTruncationIsRefused)
{
    for (const auto& [label, v] : Samples()) {
        const std::string wire = EncodeVariant(v);
        // n starts at 0, so the empty input is included; every proper prefix must throw and never
        // decode as a shorter value.
        for (std::size_t n = 0; n < wire.size(); ++n) {
            EXPECT_THROW(DecodeVariant(std::string_view(wire).substr(0, n)), EDecodeError)
                << label << " cut at " << n;
        }
        // The decoder must consume the whole input, so a single extra zero byte after a complete
        // value is also an error.
        EXPECT_THROW(DecodeVariant(wire + '\0'), EDecodeError) << label << " with a trailing byte";
    }
}

TEST(VariantStreamTest, MalformedInputIsRefused)
{
    // Repeats the same five-byte group 33 times for the "33 deep" case, the depth at which the
    // encoder also refuses Nested(33).
    std::string deep(1, '\x01');
    for (int i = 0; i < 33; ++i) deep += Wire({0x40, 1, 0, 1, 0x0C});
    deep += Wire({0x03, 2});

    struct Case { const char* label; std::string wire; };
    const Case cases[] = {
        {"no format byte", ""},
        {"unknown format", Wire({2, 0})},
        {"tag 0x0C", Wire({1, 0x0C})},
        {"tag 0x0D", Wire({1, 0x0D})},
        {"tag 0x0F", Wire({1, 0x0F})},
        {"tag 0x15", Wire({1, 0x15})},
        {"tag 0x30", Wire({1, 0x30})},
        {"tag 0xFF", Wire({1, 0xFF})},
        {"huge text length", Wire({1, 0x20, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'})},
        {"huge wide length", Wire({1, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 0})},
        {"odd wide bytes", Wire({1, 0x08, 1, 'a'})},
        {"huge array", Wire({1, 0x40, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x0C, 0})},
        {"array product overflow", Wire({1, 0x40, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0x07, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x11, 0})},
        {"byte run short", Wire({1, 0x40, 1, 0, 4, 0x11, 1, 2, 3})},
        {"no dimensions", Wire({1, 0x40, 0, 0x0C})},
        {"65 dimensions", Wire({1, 0x40, 65})},
        {"count beyond int32", Wire({1, 0x40, 1, 0, 0x80, 0x80, 0x80, 0x80, 0x08, 0x0C})},
        {"high bound overflow", Wire({1, 0x40, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 2, 0x11, 1, 2})},
        {"empty at lowest bound", Wire({1, 0x40, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0x0C})},
        {"array element type", Wire({1, 0x40, 1, 0, 1, 0x40, 0})},
        {"dispatch element type", Wire({1, 0x40, 1, 0, 1, 0x09, 0})},
        {"empty element type", Wire({1, 0x40, 1, 0, 1, 0x00})},
        {"unknown element tag", Wire({1, 0x40, 1, 0, 1, 0x21, 0})},
        {"bad element inside", Wire({1, 0x40, 1, 0, 2, 0x0C, 0x03, 2, 0xEE})},
        {"33 deep", deep},
        {"boolean 2", Wire({1, 0x0B, 2})},
        {"integer beyond int32", Wire({1, 0x03, 0x80, 0x80, 0x80, 0x80, 0x10})},
        {"smallint beyond int16", Wire({1, 0x02, 0x80, 0xF1, 0x04})},
        {"shortint beyond int8", Wire({1, 0x10, 0x80, 0x02})},
        {"word beyond 16 bits", Wire({1, 0x12, 0x80, 0x80, 0x04})},
        {"longword beyond 32 bits", Wire({1, 0x13, 0x80, 0x80, 0x80, 0x80, 0x10})},
        {"error beyond int32", Wire({1, 0x0A, 0x80, 0x80, 0x80, 0x80, 0x10})},
        {"varint 11 bytes", Wire({1, 0x14, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0})},
        {"varint tenth byte too big", Wire({1, 0x14, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02})},
        {"object without marshaller", Wire({1, 0x09, 5})},
        {"two values", Wire({1, 0, 0})},
    };
    // Every row must raise EDecodeError; a returned value or a different exception fails with the
    // row's label.
    for (const Case& c : cases) {
        EXPECT_THROW(DecodeVariant(c.wire), EDecodeError) << c.label;
    }
}

TEST(VariantStreamTest, ElementBudgetIsPerReader)
{
    std::string wire;
    // Two arrays of two elements each, back to back, for four elements in total on one reader.
    AppendVariant(wire, Variant::ArrayOf({1, 2}));
    AppendVariant(wire, Variant::ArrayOf({3, 4}));
    VariantDecodeLimits limits;
    limits.maxElements = 3;
    // With maxElements 3, the first read spends 2 of the budget and the second would reach 4, so
    // it throws; a fresh reader with a budget of 4 reads both. The budget therefore adds up across
    // ReadVariant calls on one reader.
    VariantReader r(wire, 0, nullptr, limits);
    EXPECT_NO_THROW(r.ReadVariant());
    EXPECT_THROW(r.ReadVariant(), EDecodeError);

    limits.maxElements = 4;
    VariantReader enough(wire, 0, nullptr, limits);
    enough.ReadVariant();
    EXPECT_TRUE(enough.ReadVariant() == Variant::ArrayOf({3, 4}));
}

// Bytes the process holds on the heap, to compare decoded values with their input.
std::size_t HeapInUse()
{
    // uordblks counts the bytes handed out from the malloc arenas and hblkhd the bytes in
    // separately mapped blocks, so their sum covers both small and large allocations.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A one-dimensional array of `count` elements of type `elementTag`, each written as `element`.
std::string ArrayWire(std::size_t count, std::uint8_t elementTag, const std::string& element)
{
    std::string w;
    w.push_back(0x40);
    AppendVarUInt(w, 1);
    AppendVarInt(w, 0);
    AppendVarUInt(w, count);
    w.push_back(static_cast<char>(elementTag));
    // Reserving up front keeps the million-element inputs from reallocating again and again while
    // they are built.
    w.reserve(w.size() + count * element.size());
    for (std::size_t i = 0; i < count; ++i) w += element;
    return w;
}

// One byte on the wire can stand for a whole Variant, an empty array or an empty text; with a
// bound per input byte such inputs are refused however they are shaped, and whatever is
// accepted holds no more memory than the bound.
TEST(VariantStreamTest, DecodedSizeIsBoundByTheInputsSize)
{
    // With kFactor 4, a decode may keep at most four bytes of heap per input byte, plus
    // VariantDecodeLimits::kDecodedSlack, as the generated rounds check.
    constexpr std::size_t kFactor = 4;
    VariantDecodeLimits limits;
    limits.maxDecodedPerByte = kFactor;
    const std::string emptyArray = std::string("\x40\x01\x00\x00\x0C", 5);
    // Each input repeats a small element up to 1<<20 times, so the wire stays at a few bytes per
    // element while each decoded element is expected to cost more than the cap allows.
    const std::pair<const char*, std::string> hostile[] = {
        {"empty elements", ArrayWire(1 << 20, 0x0C, std::string(1, '\0'))},
        {"empty arrays as elements", ArrayWire(400000, 0x0C, emptyArray)},
        {"one-element arrays", ArrayWire(300000, 0x0C, std::string("\x40\x01\x00\x01\x0C\x00", 6))},
        {"arrays of empty arrays", ArrayWire(50000, 0x0C, ArrayWire(8, 0x0C, emptyArray))},
        {"empty texts", ArrayWire(1 << 20, 0x0C, std::string("\x20\x00", 2))},
        {"empty wide texts", ArrayWire(1 << 20, 0x0C, std::string("\x08\x00", 2))},
        {"typed integers", ArrayWire(1 << 20, 0x03, std::string(1, '\0'))},
        {"typed texts", ArrayWire(1 << 20, 0x20, std::string(1, '\0'))},
    };
    for (const auto& [label, wire] : hostile) {
        SCOPED_TRACE(label);
        VariantReader bounded(wire, 0, nullptr, limits);
        EXPECT_THROW(bounded.ReadVariant(), EDecodeError);
        // Default-constructed limits accept the same input, which shows that the refusal comes
        // from the per-byte cap and not from malformed bytes.
        VariantReader unbounded(wire, 0, nullptr, {});
        EXPECT_NO_THROW(unbounded.ReadVariant());  // the same input is otherwise well formed
    }

    // Generated values of every shape, up to a few MiB: each one is refused or stays in bounds.
    std::mt19937 rng(20261213);
    // The generator is recursive, hence std::function. rng()%8 values 6 and 7 fall to the default
    // branch and build arrays, with up to 119999 elements at depth 0 and up to 5 below it. Past
    // depth 3, a Null ends the recursion.
    std::function<Variant(int)> value = [&](int depth) -> Variant {
        switch (rng() % 8) {
            case 0: return Variant();
            case 1: return Variant(static_cast<int>(rng()));
            case 2: return Variant(std::string(rng() % 40, 'x'));
            case 3: return Variant(std::u16string(rng() % 20, u'w'));
            case 4: return Variant::FromBytes(std::string(rng() % 200, 'b'));
            case 5: return Variant(2.5);
            default: {
                if (depth > 3) return Variant::Null();
                const std::size_t n = rng() % (depth == 0 ? 120000 : 6);
                Variant a = Variant::CreateArray({{0, static_cast<int>(n) - 1}}, varVariant);
                for (std::size_t i = 0; i < n; ++i) a.Put(static_cast<int>(i), value(depth + 1));
                return a;
            }
        }
    };
    int accepted = 0, refused = 0;
    for (int round = 0; round < 24; ++round) {
        std::string wire;
        AppendVariant(wire, value(0));
        // The heap is sampled after the wire is built, so only the reader and the decoded value
        // count against the bound, and held is read while v is still alive.
        const std::size_t before = HeapInUse();
        try {
            VariantReader r(wire, 0, nullptr, limits);
            Variant v = r.ReadVariant();
            const std::size_t held = HeapInUse() - before;
            EXPECT_LE(held, VariantDecodeLimits::kDecodedSlack + kFactor * wire.size()) << "input of " << wire.size();
            ++accepted;
        } catch (const EDecodeError&) {
            ++refused;
        }
    }
    // The fixed seed makes the 24 rounds repeatable, and both counts must be nonzero so that the
    // rounds reach both the refusal path and the in-bounds path.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);

    // Plain data travels at any size: bytes and texts take what they took on the wire.
    for (const Variant& v : {Variant::FromBytes(std::string(8 << 20, 'p')), Variant(std::string(8 << 20, 't'))}) {
        // Each large payload is decoded through a reader with the same kFactor limits and must
        // compare equal, so the cap must not reject big plain data.
        std::string wire;
        AppendVariant(wire, v);
        VariantReader r(wire, 0, nullptr, limits);
        EXPECT_TRUE(r.ReadVariant() == v);
    }
}

}  // namespace
}  // namespace tv
