/*
 * Checks the variant array type: creation with inclusive bounds per dimension, typed elements that
 * convert what is stored, indexing, resizing the last dimension, value semantics of copies, and
 * byte arrays that convert to and from raw bytes. Invalid indices, shapes and non-array values
 * throw distinct error types, and a failed store leaves the element as it was. Helpers such as
 * Elements, TakeBytes and OfBytes read or move storage directly, but only where the element layout
 * allows.
 */
#include "platform/variant/VarArray.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Copies a one-dimensional array's elements from low to high bound through operator[]; for an
// empty array such as bounds 0..-1 the loop does not run.
std::vector<Variant> Elements(const Variant& a)
{
    std::vector<Variant> out;
    for (int i = a.LowBound(1); i <= a.HighBound(1); ++i) out.push_back(a[i]);
    return out;
}

TEST(VarArrayTest, BoundsAreInclusiveAndElementsStartBlank)
{
    // Bounds are inclusive, so -2..2 holds 2 - (-2) + 1 = 5 elements; with no element type given
    // the elements are variants.
    const Variant a = Variant::CreateArray({{-2, 2}});
    EXPECT_TRUE(a.IsArray());
    EXPECT_EQ(a.Type(), varArray | varVariant);
    EXPECT_EQ(a.DimCount(), 1);
    EXPECT_EQ(a.LowBound(1), -2);
    EXPECT_EQ(a.HighBound(1), 2);
    EXPECT_EQ(a.ElementCount(), 5);
    for (const Variant& e : Elements(a)) EXPECT_TRUE(e.IsEmpty());

    // A typed array's elements start as blank values of that type, so a boolean element reads as
    // false.
    const Variant typed = Variant::CreateArray({{0, 1}}, varOleStr);
    EXPECT_EQ(typed[0].Type(), varOleStr);
    EXPECT_EQ(Variant::CreateArray({{0, 0}}, varInteger)[0].Type(), varInteger);
    EXPECT_EQ(Variant::CreateArray({{0, 0}}, varBoolean)[0], Variant(false));
}

TEST(VarArrayTest, TypedArraysConvertWhatIsStored)
{
    Variant a = Variant::CreateArray({{0, 2}}, varInteger);
    // Stores convert to the element type: "12" becomes 12 and 2.5 reads back as 2, while "x", Null
    // and 1e12 cannot become an integer and throw.
    a.Put(0, "12");
    a.Put(1, 2.5);
    EXPECT_EQ(a[0].Type(), varInteger);
    EXPECT_EQ(a[0].AsInteger(), 12);
    EXPECT_EQ(a[1].AsInteger(), 2);
    EXPECT_THROW(a.Put(2, "x"), EVariantTypeCastError);
    EXPECT_THROW(a.Put(2, Variant::Null()), EVariantTypeCastError);
    EXPECT_THROW(a.Put(2, 1e12), EVariantOverflowError);
    EXPECT_EQ(a[2].AsInteger(), 0);  // a failed put leaves the element alone
}

TEST(VarArrayTest, TwoDimensionsAddressEveryElement)
{
    // Two dimensions of 0..1 and 1..4 give 2 * 4 = 8 elements; i * 10 + j gives each a distinct
    // value, e.g. {1, 3} holds 13.
    Variant a = Variant::CreateArray({{0, 1}, {1, 4}});
    EXPECT_EQ(a.DimCount(), 2);
    EXPECT_EQ(a.ElementCount(), 8);
    EXPECT_EQ(a.LowBound(2), 1);
    EXPECT_EQ(a.HighBound(2), 4);
    for (int i = 0; i <= 1; ++i) {
        for (int j = 1; j <= 4; ++j) a.PutElement({i, j}, i * 10 + j);
    }
    for (int i = 0; i <= 1; ++i) {
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(a.GetElement({i, j}).AsInteger(), i * 10 + j);
    }
}

TEST(VarArrayTest, BadIndicesAndShapesAreRefused)
{
    Variant a = Variant::CreateArray({{0, 1}, {0, 4}});
    // Refused: an index outside either dimension, too few indices, too many, and none at all.
    const std::vector<std::vector<int>> badIndices = {{2, 0}, {-1, 0}, {0, 5}, {0}, {0, 0, 0}, {}};
    for (const auto& idx : badIndices) {
        EXPECT_THROW(a.GetElement(idx), EVariantBadIndexError) << idx.size();
        EXPECT_THROW(a.PutElement(idx, 1), EVariantBadIndexError) << idx.size();
    }
    // One index on a two-dimensional array is refused, and dimension numbers start at 1, so 0 and
    // 3 are out of range here.
    EXPECT_THROW(a[0], EVariantBadIndexError);
    EXPECT_THROW(a.LowBound(0), EVariantBadIndexError);
    EXPECT_THROW(a.HighBound(3), EVariantBadIndexError);

    const Variant scalar(1);
    // A scalar has no dimensions, and every array operation on it throws a not-an-array error.
    EXPECT_EQ(scalar.DimCount(), 0);
    EXPECT_THROW(scalar.LowBound(1), EVariantNotAnArrayError);
    EXPECT_THROW(scalar[0], EVariantNotAnArrayError);
    EXPECT_THROW(Variant(1).Redim(3), EVariantNotAnArrayError);

    // Refused: no bounds, a high bound more than one below the low one, dispatch and null element
    // types, the full int32 range, a shape whose element count is too large even when another
    // dimension is empty, 100001 squared elements, and 65 dimensions.
    const std::vector<std::pair<std::vector<ArrayBound>, VarType>> badShapes = {
        {{}, varVariant},
        {{{5, 3}}, varVariant},
        {{{0, 1}}, varDispatch},
        {{{0, 1}}, varNull},
        {{{INT32_MIN, INT32_MAX}}, varByte},
        {{{0, -1}, {INT32_MIN, INT32_MAX}}, varVariant},
        {{{0, 100000}, {0, 100000}}, varVariant},
        {std::vector<ArrayBound>(65, ArrayBound{0, 0}), varVariant},
    };
    for (const auto& [bounds, type] : badShapes) {
        EXPECT_THROW(Variant::CreateArray(bounds, type), EVariantArrayCreateError) << bounds.size();
    }
    // A high bound one below the low bound is allowed and gives an empty array.
    EXPECT_EQ(Variant::CreateArray({{0, -1}}).ElementCount(), 0);
}

TEST(VarArrayTest, RedimChangesTheLastDimensionAndKeepsElements)
{
    Variant a = Variant::ArrayOf({1, "two", 3.0});
    // Redim sets the new high bound of the last dimension: growing 0..2 to 0..4 keeps elements
    // 0..2 and adds empty ones, 0 keeps one element, -1 empties it, and -2 is refused.
    a.Redim(4);
    ASSERT_EQ(a.HighBound(1), 4);
    EXPECT_EQ(a[1].AsString(), "two");
    EXPECT_EQ(a[2].AsDouble(), 3.0);
    EXPECT_TRUE(a[4].IsEmpty());
    a.Redim(0);
    EXPECT_EQ(Elements(a), std::vector<Variant>{Variant(1)});
    a.Redim(-1);
    EXPECT_EQ(a.ElementCount(), 0);
    EXPECT_THROW(a.Redim(-2), EVariantArrayCreateError);

    Variant grid = Variant::CreateArray({{0, 1}, {5, 6}});
    for (int i = 0; i <= 1; ++i) {
        for (int j = 5; j <= 6; ++j) grid.PutElement({i, j}, i * 10 + j);
    }
    // Only the last dimension changes, from 5..6 to 5..7, and existing elements keep their
    // indices; shrinking it to 5..5 drops every element with j = 6.
    grid.Redim(7);
    for (int i = 0; i <= 1; ++i) {
        for (int j = 5; j <= 6; ++j) EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), i * 10 + j);
        EXPECT_TRUE(grid.GetElement({i, 7}).IsEmpty());
    }
    grid.Redim(5);
    EXPECT_EQ(grid.GetElement({1, 5}).AsInteger(), 15);
    EXPECT_THROW(grid.GetElement({1, 6}), EVariantBadIndexError);
}

TEST(VarArrayTest, CopiesAreIndependentValues)
{
    Variant a = Variant::ArrayOf({1, 2});
    // Copies behave as separate values: a store or Redim on one is not seen by the other.
    Variant b = a;
    b.Put(0, 9);
    EXPECT_EQ(a[0].AsInteger(), 1);
    EXPECT_EQ(b[0].AsInteger(), 9);
    a.Redim(3);
    EXPECT_EQ(b.HighBound(1), 1);

    // Nested: changing the inner array of a copy leaves the original's inner array alone.
    Variant outer = Variant::ArrayOf({Variant::ArrayOf({"x"})});
    Variant copy = outer;
    Variant inner = copy[0];
    inner.Put(0, "y");
    copy.Put(0, inner);
    EXPECT_EQ(outer[0][0].AsString(), "x");
    EXPECT_EQ(copy[0][0].AsString(), "y");

    // Storing an array in its own element stores its value as it was.
    Variant self = Variant::ArrayOf({1, 2});
    // The element gets the array's value from before the store, {1, 2}, so self[1][1] is 2 and no
    // cycle forms.
    self.Put(1, self);
    EXPECT_EQ(self[1][1].AsInteger(), 2);
    EXPECT_TRUE(self[1][0] == Variant(1));
}

TEST(VarArrayTest, ByteArraysHoldRawBytes)
{
    // The length argument keeps the leading NUL byte, giving six bytes and bounds 0..5.
    const std::string blob("\x00\x01\xFF" "abc", 6);
    Variant a = Variant::FromBytes(blob);
    EXPECT_EQ(a.Type(), varArray | varByte);
    EXPECT_EQ(a.ElementType(), varByte);
    EXPECT_EQ(a.HighBound(1), 5);
    EXPECT_EQ(a[2].Type(), varByte);
    EXPECT_EQ(a[2].AsInteger(), 255);
    EXPECT_EQ(a.Bytes(), blob);

    // A byte element converts what is stored, so "7" becomes byte 7, while 300 and -1 fall outside
    // 0..255 and throw.
    a.Put(1, "7");
    EXPECT_EQ(a.Bytes()[1], '\x07');
    EXPECT_THROW(a.Put(1, 300), EVariantOverflowError);
    EXPECT_THROW(a.Put(1, -1), EVariantOverflowError);
    // Growing a byte array adds zero bytes at the end.
    a.Redim(7);
    std::string expected = blob + std::string(2, '\0');
    expected[1] = '\x07';
    EXPECT_EQ(a.Bytes(), expected);

    EXPECT_EQ(Variant::FromBytes("").ElementCount(), 0);
    EXPECT_EQ(Variant::FromBytes("").Bytes(), "");
    // Bytes also converts each element of a variant array, throwing when one does not fit a byte;
    // a two-dimensional array and a string are refused.
    EXPECT_EQ(Variant::ArrayOf({1, 2, 255}).Bytes(), "\x01\x02\xFF");
    EXPECT_THROW(Variant::ArrayOf({1, 256}).Bytes(), EVariantOverflowError);
    EXPECT_THROW(Variant::CreateArray({{0, 1}, {0, 1}}, varByte).Bytes(), EVariantBadIndexError);
    EXPECT_THROW(Variant("abc").Bytes(), EVariantNotAnArrayError);
}

// Bytes taken out of an array leave no holder without its value: a shared array is copied from
// and stays whole, a sole holder gives them up and is empty after; bytes adopted must fit the
// bounds.
TEST(VarArrayTest, BytesAreTakenOnlyFromTheirSoleHolder)
{
    // Eight bytes with a NUL at the start give bounds 0..7.
    const std::string blob("\x00packet\xFF", 8);
    Variant sole = VarArray::OfBytes(blob);
    EXPECT_EQ(sole.Bytes(), blob);
    EXPECT_EQ(sole.HighBound(1), 7);
    EXPECT_EQ(VarArray::TakeBytes(sole), blob);
    EXPECT_TRUE(sole.IsEmpty());

    Variant shared = Variant::FromBytes(blob);
    const Variant copy = shared;
    // The copy shares the storage, so the bytes are copied out and both holders still read them
    // afterwards.
    EXPECT_EQ(VarArray::TakeBytes(shared), blob);
    EXPECT_EQ(copy.Bytes(), blob);
    EXPECT_EQ(shared.Bytes(), blob);

    Variant numbers = Variant::ArrayOf({1, 2, 255});
    // A variant array's elements are converted to bytes, and the array keeps its three elements.
    EXPECT_EQ(VarArray::TakeBytes(numbers), "\x01\x02\xFF");
    EXPECT_EQ(Elements(numbers).size(), 3u);

    // Bytes adopted into given bounds must match the element count exactly: 2 * 2 needs four, so
    // three are refused, and an empty bound list is refused as well.
    const Variant square = VarArray::OfBytes("abcd", {{0, 1}, {1, 2}});
    EXPECT_EQ(square.DimCount(), 2);
    EXPECT_THROW(VarArray::OfBytes("abc", {{0, 1}, {1, 2}}), EVariantArrayCreateError);
    EXPECT_THROW(VarArray::OfBytes("", {}), EVariantArrayCreateError);
}

TEST(VarArrayTest, ArrayOfMakesAZeroBasedVariantArray)
{
    // Elements keep their own types, so 3 stays an integer; an empty list gives high bound -1.
    const Variant v = Variant::ArrayOf({"EQTMJ", "02", 3});
    EXPECT_EQ(v.LowBound(1), 0);
    EXPECT_EQ(v.HighBound(1), 2);
    EXPECT_EQ(v[1].AsString(), "02");
    EXPECT_EQ(v[2].Type(), varInteger);
    EXPECT_EQ(Variant::ArrayOf(std::vector<Variant>{}).HighBound(1), -1);
}

// Reading an answer in place sees what indexing sees, follows its own copy only, and refuses
// shapes whose elements are not stored as Variants in order.
TEST(VarArrayTest, ElementsReadAOneDimensionalArrayInPlace)
{
    Variant a = Variant::CreateArray({{3, 5}});
    a.Put(3, "x");
    a.Put(5, 2.5);
    // The pointer goes straight to the stored elements, whose vector is zero-based, so index 1 is
    // a[4] for bounds 3..5.
    const std::vector<Variant>* in = a.Elements();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(*in, Elements(a));
    Variant copy = a;
    // The store into the copy is not seen through the original's pointer, which still reads an
    // empty element at a[4].
    copy.Put(4, 7);
    EXPECT_TRUE((*a.Elements())[1].IsEmpty());
    EXPECT_EQ((*copy.Elements())[1], Variant(7));

    struct Case {
        const char* what;
        Variant v;
    } refused[] = {{"scalar", Variant(1)}, {"empty", Variant()}, {"bytes", Variant::FromBytes("ab")},
                   {"grid", Variant::CreateArray({{0, 1}, {0, 1}})}};
    for (const Case& c : refused) EXPECT_EQ(c.v.Elements(), nullptr) << c.what;
}

}  // namespace
}  // namespace tv
