/*
 * Tests TTranslator, which loads a conversion library and converts text between the GB and BIG5
 * code pages, and ConvertVariantKind, which applies a translator by kind to scalar and array
 * variants. One translator is shared by the whole suite. Expected values are written as UTF-8
 * literals and encoded into the code page under test, so every comparison is made on encoded
 * bytes.
 */
#include "language/Translator.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/text/CodePage.h"

namespace tv::test {
namespace {

// Encodes UTF-8 source literals into GB or BIG5 bytes, so the test source itself stays UTF-8.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
std::string Big5(const char* utf8) { return FromUtf8(utf8, CP_BIG5); }

Variant Text(const char* utf8) { return Variant(Gb(utf8)); }

class TranslatorTest : public ::testing::Test {
protected:
    // The library is loaded once per suite, not per test, and released after the last test.
    static void SetUpTestSuite() { translator = std::make_unique<TTranslator>(); }
    static void TearDownTestSuite() { translator.reset(); }
    static std::unique_ptr<TTranslator> translator;
};
std::unique_ptr<TTranslator> TranslatorTest::translator;

TEST_F(TranslatorTest, LoadsTheLibraryAndConvertsBothWays) {
    EXPECT_EQ(translator->GBToBIG5(Gb("设备运行量")), Big5("設備運行量"));
    EXPECT_EQ(translator->BIG5ToGB(Big5("設備運行量")), Gb("设备运行量"));
    EXPECT_EQ(translator->GBToBIG5(""), "");
}

TEST(TranslatorLoad, ReportsAMissingLibraryOrProcedure) {
    try {
        // The expected message names only the file, not the folder of the path that was given.
        TTranslator t("/nonexistent/folder/libDirudodivi.so");
        FAIL() << "loaded a library that is not there";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Load Library libDirudodivi.so Error!");
    }
    try {
        // This library exports GBtoBIG5 but not BIG5toGB, so the load itself succeeds and the
        // lookup of the second procedure fails.
        TTranslator t(TV_PARTIAL_LIBRARY);
        FAIL() << "loaded a library without BIG5toGB";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Get Library Procedure Address Error!");
    }
}

TEST_F(TranslatorTest, ScalarsBecomeConvertedTexts) {
    // A number becomes text even though there is nothing to convert: 12 comes back as the
    // varString "12".
    const Variant twelve = ConvertVariantKind(translator.get(), kConvertGBToBIG5, 12);
    EXPECT_EQ(twelve.Type(), varString);
    EXPECT_EQ(twelve.AsString(), "12");
    EXPECT_EQ(ConvertVariantKind(translator.get(), kConvertGBToBIG5, Text("单身")).AsString(), Big5("單身"));
    EXPECT_EQ(ConvertVariantKind(translator.get(), kConvertBIG5ToGB, Variant(Big5("單身"))).AsString(), Gb("单身"));
}

TEST_F(TranslatorTest, NothingChangesWithoutAKindATranslatorOrAValue) {
    struct Case {
        const TTranslator* t;
        int kind;
        Variant value;
    };
    // Each case must come back with type and value unchanged: an unknown kind (3 or -1), a null
    // translator, an Empty or Null value, or an array under an unknown kind.
    const Case cases[] = {
        {translator.get(), kConvertNone, Text("单身")},
        {translator.get(), 3, Text("单身")},
        {translator.get(), -1, 12},
        {nullptr, kConvertGBToBIG5, Text("单身")},
        {translator.get(), kConvertGBToBIG5, Variant()},
        {translator.get(), kConvertGBToBIG5, Variant::Null()},
        {translator.get(), 3, Variant::ArrayOf({Text("单身"), Variant()})},
    };
    for (const Case& c : cases) {
        const Variant out = ConvertVariantKind(c.t, c.kind, c.value);
        EXPECT_EQ(out.Type(), c.value.Type()) << c.kind;
        EXPECT_TRUE(out == c.value) << c.kind;
    }
}

TEST_F(TranslatorTest, OneDimensionTurnsEveryElementIntoTextAndRecurses) {
    // Bounds 1..4 must be kept. Element 2 (Empty) should become an empty string, element 3's
    // nested array should be converted in turn, and 3.5 should become "3.5".
    Variant in = Variant::CreateArray({{1, 4}});
    in.PutElement({1}, Text("设备"));
    in.PutElement({2}, Variant());
    in.PutElement({3}, Variant::ArrayOf({Text("单据"), 7}));
    in.PutElement({4}, 3.5);
    const Variant out = ConvertVariantKind(translator.get(), kConvertGBToBIG5, in);
    ASSERT_EQ(out.LowBound(1), 1);
    EXPECT_EQ(out[1].AsString(), Big5("設備"));
    EXPECT_EQ(out[2].Type(), varString);
    EXPECT_EQ(out[2].AsString(), "");
    EXPECT_EQ(out[3][0].AsString(), Big5("單據"));
    EXPECT_EQ(out[3][1].Type(), varString);
    EXPECT_EQ(out[4].AsString(), "3.5");
    // The caller's array is a value: it keeps its texts.
    EXPECT_EQ(in[1].AsString(), Gb("设备"));
}

TEST_F(TranslatorTest, TwoDimensionsKeepNullAndEmptyElements) {
    Variant in = Variant::CreateArray({{0, 1}, {0, 1}});
    in.PutElement({0, 0}, Text("名称"));
    in.PutElement({1, 0}, Variant::Null());
    in.PutElement({0, 1}, 42);
    const Variant out = ConvertVariantKind(translator.get(), kConvertGBToBIG5, in);
    EXPECT_EQ(out.GetElement({0, 0}).AsString(), Big5("名稱"));
    // In two dimensions, Null and Empty elements are left as they are, while numbers still become
    // text.
    EXPECT_TRUE(out.GetElement({1, 0}).IsNull());
    EXPECT_TRUE(out.GetElement({1, 1}).IsEmpty());
    EXPECT_EQ(out.GetElement({0, 1}).AsString(), "42");

    // A three-dimensional array comes back unconverted, so its text is still GB.
    Variant cube = Variant::CreateArray({{0, 0}, {0, 0}, {0, 0}});
    cube.PutElement({0, 0, 0}, Text("名称"));
    EXPECT_EQ(ConvertVariantKind(translator.get(), kConvertGBToBIG5, cube).GetElement({0, 0, 0}).AsString(),
              Gb("名称"));
}

}  // namespace
}  // namespace tv::test
