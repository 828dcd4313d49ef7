/*
 * Checks runtime access to TGadget's published properties. Names are looked up ignoring case,
 * including those inherited from TComponent. Variant values are converted to and from each kind,
 * and unknown names, read-only properties, bad values and wrong kinds raise errors. Object and
 * method properties hold references and bound handlers.
 */
#include "platform/component/TypInfo.h"

#include <gtest/gtest.h>

#include "TestComponents_p.h"

namespace tv::test {
namespace {

TEST(TypInfoTest, PropertiesAreFoundByNameWithoutRegardToCase) {
    TGadget g(nullptr);
    EXPECT_TRUE(IsPublishedProp(&g, "caption"));
    EXPECT_TRUE(IsPublishedProp(&g, "NAME"));  // inherited from TComponent
    EXPECT_FALSE(IsPublishedProp(&g, "DataField"));
    // An empty name or a null object gives false instead of throwing.
    EXPECT_FALSE(IsPublishedProp(&g, ""));
    EXPECT_FALSE(IsPublishedProp(nullptr, "Caption"));
    EXPECT_EQ(GetPropInfo(&g, "options")->kind, TypeKind::Set);
    EXPECT_EQ(GetPropInfo(&g, "OnPing")->kind, TypeKind::Method);
}

TEST(TypInfoTest, ValuesOfEveryKindRoundTripThroughVariants) {
    TGadget g(nullptr);
    struct Case {
        const char* prop;
        Variant in;
        Variant expected;
    };
    // Each case writes and reads back at once. A text value "17" becomes the integer 17, and enum
    // and set values read back as names whatever form they were written in.
    const Case cases[] = {
        {"Count", Variant(42), Variant(42)},
        {"count", Variant("17"), Variant(17)},
        {"Caption", Variant("设备"), Variant("设备")},
        {"Enabled", Variant(false), Variant(false)},
        {"Shape", Variant("shTriangle"), Variant("shTriangle")},
        {"Shape", Variant(1), Variant("shSquare")},
        {"Options", Variant("[opBold, opLocked]"), Variant("[opBold,opLocked]")},
        {"Options", Variant(2), Variant("[opWide]")},
        {"Ratio", Variant(2.5), Variant(2.5)},
    };
    for (const Case& c : cases) {
        SetPropValue(&g, c.prop, c.in);
        EXPECT_EQ(GetPropValue(&g, c.prop), c.expected) << c.prop;
    }
    // The last Options case left the value at 2, and the last Shape case left 1, which reads as
    // shSquare.
    EXPECT_EQ(GetOrdProp(&g, "Options"), 2);
    EXPECT_EQ(GetEnumProp(&g, "Shape"), "shSquare");
}

TEST(TypInfoTest, WrongNamesValuesAndKindsRaise) {
    TGadget g(nullptr);
    EXPECT_THROW(GetPropValue(&g, "Nope"), EPropertyError);
    EXPECT_THROW(SetPropValue(&g, "Serial", Variant("x")), EPropertyError);  // read-only
    EXPECT_THROW(SetPropValue(&g, "Shape", Variant("shHexagon")), EPropertyConvertError);
    // A single unknown name rejects the whole set value.
    EXPECT_THROW(SetSetProp(&g, "Options", "[opBold,opHeavy]"), EPropertyConvertError);
    // An event has no Variant form, so reading it is a conversion error.
    EXPECT_THROW(GetPropValue(&g, "OnPing"), EPropertyConvertError);
    EXPECT_THROW(GetStrProp(&g, "Count"), EPropertyConvertError);
}

TEST(TypInfoTest, ObjectAndMethodPropertiesHoldReferencesAndHandlers) {
    TGadget a(nullptr), b(nullptr);
    SetObjectProp(&a, "Partner", &b);
    EXPECT_EQ(a.Partner(), &b);
    EXPECT_EQ(GetObjectProp(&a, "partner"), &b);
    TSub sub;
    // TSub is not a TGadget, so it cannot be stored in Partner.
    EXPECT_THROW(SetObjectProp(&a, "Partner", &sub), EInvalidCast);

    int pings = 0;
    a.OnPing = [&](TObject*) { ++pings; };
    TMethod held = GetMethodProp(&a, "OnPing");
    // An empty TMethod clears the handler, so the call below does nothing; held still carries the
    // lambda.
    SetMethodProp(&a, "OnPing", TMethod());
    a.OnPing(&a);
    EXPECT_EQ(pings, 0);
    SetMethodProp(&a, "onping", held);
    a.OnPing(&a);
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(GetMethodProp(&a, "OnPing"), held);
    // A handler of another shape does not fit the event.
    EXPECT_THROW(SetMethodProp(&a, "OnAsk", held), EInvalidCast);
}

TEST(TypInfoTest, MethodValuesCompareByHandlerAndObject) {
    struct Target {
        void Ping(TObject*) {}
        void Pong(TObject*) {}
    } x, y;
    // Equal only when both the object and the member function match. Two empty methods are equal.
    EXPECT_EQ(TMethod::Bind(&x, &Target::Ping), TMethod::Bind(&x, &Target::Ping));
    EXPECT_NE(TMethod::Bind(&x, &Target::Ping), TMethod::Bind(&y, &Target::Ping));
    EXPECT_NE(TMethod::Bind(&x, &Target::Ping), TMethod::Bind(&x, &Target::Pong));
    EXPECT_EQ(TMethod(), TMethod());
    EXPECT_TRUE(TMethod().IsEmpty());
}

}  // namespace
}  // namespace tv::test
