/*
 * Tests for Variant's conversions, comparisons, constructors, type names and late-bound calls on
 * objects. The ConversionCases table drives two tests: AsType must give the expected value and
 * type or raise a cast or overflow error, and the typed accessors such as AsInteger must agree
 * with it row for row. Comparison rows are checked in both directions, and == and != must follow
 * Compare. Recorder is an IDispatch that records its last call, which lets the tests check what
 * Call, CallRef, Get and Set pass through, and how copies of a Variant share ownership of an
 * object.
 */
#include "platform/variant/Variant.h"

#include "platform/automation/Dispatch.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace {

// Value expects a result, Cast expects EVariantTypeCastError, and Overflow expects
// EVariantOverflowError.
enum class Outcome { Value, Cast, Overflow };

struct ConvCase {
    const char* label;
    Variant input;
    VarType target;
    Outcome outcome;
    Variant expected;  // with the target's type, when outcome is Value
};

// Builds a Currency through FromDouble, which keeps four decimals as a scaled integer, so
// Cur(1.2345) holds scaled 12345.
Variant Cur(double v) { return Variant(Currency::FromDouble(v)); }
Variant Wide(const char16_t* s) { return Variant(std::u16string(s)); }
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<ConvCase> ConversionCases()
{
    // One two-element array, shared by the rows that expect array conversions to fail.
    const Variant array = Variant::ArrayOf({1, 2});
    // Cast and Overflow rows leave expected empty; only Value rows read it. The rounding rows show
    // half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, the same holds for the currency
    // and date halves, and cur -1.5001 is past the half, so it gives -2. A null DispatchPtr builds
    // an Empty variant, so it converts to 0.0.
    return {
        // to Integer: blank, booleans, rounding half to even, ranges, texts.
        {"empty->int", Variant(), varInteger, Outcome::Value, Variant(0)},
        {"null->int", Variant::Null(), varInteger, Outcome::Cast, {}},
        {"true->int", Variant(true), varInteger, Outcome::Value, Variant(-1)},
        {"false->int", Variant(false), varInteger, Outcome::Value, Variant(0)},
        {"2.5->int", Variant(2.5), varInteger, Outcome::Value, Variant(2)},
        {"3.5->int", Variant(3.5), varInteger, Outcome::Value, Variant(4)},
        {"-2.5->int", Variant(-2.5), varInteger, Outcome::Value, Variant(-2)},
        {"2.6->int", Variant(2.6), varInteger, Outcome::Value, Variant(3)},
        {"single 1.5->int", Variant::FromSingle(1.5f), varInteger, Outcome::Value, Variant(2)},
        {"cur 2.5->int", Cur(2.5), varInteger, Outcome::Value, Variant(2)},
        {"cur 3.5->int", Cur(3.5), varInteger, Outcome::Value, Variant(4)},
        {"cur -3.5->int", Cur(-3.5), varInteger, Outcome::Value, Variant(-4)},
        {"cur 1.2345->int", Cur(1.2345), varInteger, Outcome::Value, Variant(1)},
        {"cur -1.5001->int", Cur(-1.5001), varInteger, Outcome::Value, Variant(-2)},
        {"date half->int", Variant::FromDate(45000.5), varInteger, Outcome::Value, Variant(45000)},
        {"int64 big->int", Variant(3000000000LL), varInteger, Outcome::Overflow, {}},
        {"longword max->int", Variant(4294967295u), varInteger, Outcome::Overflow, {}},
        {"1e10->int", Variant(1e10), varInteger, Outcome::Overflow, {}},
        {"nan->int", Variant(kNaN), varInteger, Outcome::Overflow, {}},
        {"spaced text->int", Variant(" 42 "), varInteger, Outcome::Value, Variant(42)},
        {"float text->int", Variant("2.5"), varInteger, Outcome::Value, Variant(2)},
        {"wide text->int", Wide(u" -7"), varInteger, Outcome::Value, Variant(-7)},
        {"huge text->int", Variant("3000000000"), varInteger, Outcome::Overflow, {}},
        {"word text->int", Variant("abc"), varInteger, Outcome::Cast, {}},
        {"empty text->int", Variant(""), varInteger, Outcome::Cast, {}},
        {"True text->int", Variant("True"), varInteger, Outcome::Cast, {}},
        {"array->int", array, varInteger, Outcome::Cast, {}},
        {"error->int", Variant::FromError(5), varInteger, Outcome::Cast, {}},
        // to Int64: the full range, exactly.
        {"longword->int64", Variant(4294967295u), varInt64, Outcome::Value, Variant(4294967295LL)},
        {"max text->int64", Variant("9223372036854775807"), varInt64, Outcome::Value,
         Variant(std::numeric_limits<long long>::max())},
        {"9.3e18->int64", Variant(9.3e18), varInt64, Outcome::Overflow, {}},
        // Small integer kinds.
        {"40000->smallint", Variant(40000), varSmallint, Outcome::Overflow, {}},
        {"-32768->smallint", Variant(-32768), varSmallint, Outcome::Value, Variant::FromSmallint(-32768)},
        {"-1->byte", Variant(-1), varByte, Outcome::Overflow, {}},
        {"255 text->byte", Variant("255"), varByte, Outcome::Value, Variant::FromByte(255)},
        {"300 text->byte", Variant("300"), varByte, Outcome::Overflow, {}},
        {"65535->word", Variant(65535), varWord, Outcome::Value, Variant::FromWord(65535)},
        {"-129->shortint", Variant(-129), varShortInt, Outcome::Overflow, {}},
        {"-1->longword", Variant(-1), varLongWord, Outcome::Overflow, {}},
        // to Double.
        {"empty->double", Variant(), varDouble, Outcome::Value, Variant(0.0)},
        {"null->double", Variant::Null(), varDouble, Outcome::Cast, {}},
        {"true->double", Variant(true), varDouble, Outcome::Value, Variant(-1.0)},
        {"text->double", Variant("  1.5e3 "), varDouble, Outcome::Value, Variant(1500.0)},
        {"cur->double", Cur(1.2345), varDouble, Outcome::Value, Variant(1.2345)},
        {"date->double", Variant::FromDate(45292.25), varDouble, Outcome::Value, Variant(45292.25)},
        {"word text->double", Variant("1,5"), varDouble, Outcome::Cast, {}},
        {"null object pointer->double", Variant(DispatchPtr()), varDouble, Outcome::Value, Variant(0.0)},
        {"1e39->single", Variant(1e39), varSingle, Outcome::Overflow, {}},
        // to Boolean.
        {"empty->bool", Variant(), varBoolean, Outcome::Value, Variant(false)},
        {"null->bool", Variant::Null(), varBoolean, Outcome::Cast, {}},
        {"0->bool", Variant(0), varBoolean, Outcome::Value, Variant(false)},
        {"2->bool", Variant(2), varBoolean, Outcome::Value, Variant(true)},
        {"0.0001 cur->bool", Cur(0.0001), varBoolean, Outcome::Value, Variant(true)},
        {"TRUE->bool", Variant("TRUE"), varBoolean, Outcome::Value, Variant(true)},
        {"false spaced->bool", Wide(u" false "), varBoolean, Outcome::Value, Variant(false)},
        {"0 text->bool", Variant("0"), varBoolean, Outcome::Value, Variant(false)},
        {"1.5 text->bool", Variant("1.5"), varBoolean, Outcome::Value, Variant(true)},
        {"yes->bool", Variant("yes"), varBoolean, Outcome::Cast, {}},
        // to String.
        {"empty->str", Variant(), varString, Outcome::Value, Variant("")},
        {"null->str", Variant::Null(), varString, Outcome::Cast, {}},
        {"true->str", Variant(true), varString, Outcome::Value, Variant("True")},
        {"false->str", Variant(false), varString, Outcome::Value, Variant("False")},
        {"int64->str", Variant(-9000000000LL), varString, Outcome::Value, Variant("-9000000000")},
        {"byte->str", Variant::FromByte(255), varString, Outcome::Value, Variant("255")},
        {"0.1->str", Variant(0.1), varString, Outcome::Value, Variant("0.1")},
        {"third->str", Variant(1.0 / 3), varString, Outcome::Value, Variant("0.333333333333333")},
        {"1e20->str", Variant(1e20), varString, Outcome::Value, Variant("1E20")},
        {"-2.5->str", Variant(-2.5), varString, Outcome::Value, Variant("-2.5")},
        {"single 0.1->str", Variant::FromSingle(0.1f), varString, Outcome::Value, Variant("0.1")},
        {"cur 12.5->str", Cur(12.5), varString, Outcome::Value, Variant("12.5")},
        {"cur -0.0001->str", Cur(-0.0001), varString, Outcome::Value, Variant("-0.0001")},
        {"cur 1000->str", Cur(1000), varString, Outcome::Value, Variant("1000")},
        {"cur max->str", Variant(Currency{std::numeric_limits<std::int64_t>::max()}), varString,
         Outcome::Value, Variant("922337203685477.5807")},
        {"date->str", Variant::FromDate(45292), varString, Outcome::Value, Variant("2024/01/01")},
        {"datetime->str", Variant::FromDate(45292.5), varString, Outcome::Value, Variant("2024/01/01 12:00:00")},
        {"time->str", Variant::FromDate(0.75), varString, Outcome::Value, Variant("18:00:00")},
        {"wide->str", Wide(u"abc"), varString, Outcome::Value, Variant("abc")},
        {"array->str", array, varString, Outcome::Cast, {}},
        // to OleStr.
        {"text->wide", Variant("abc"), varOleStr, Outcome::Value, Wide(u"abc")},
        {"int->wide", Variant(12), varOleStr, Outcome::Value, Wide(u"12")},
        {"null->wide", Variant::Null(), varOleStr, Outcome::Cast, {}},
        // to Currency: half away from zero at the fourth decimal.
        {"0.00005->cur", Variant(0.00005), varCurrency, Outcome::Value, Variant(Currency{1})},
        {"-0.00005->cur", Variant(-0.00005), varCurrency, Outcome::Value, Variant(Currency{-1})},
        {"text->cur", Variant("12.34"), varCurrency, Outcome::Value, Variant(Currency{123400})},
        {"true->cur", Variant(true), varCurrency, Outcome::Value, Variant(Currency{-10000})},
        {"1e15->cur", Variant(1e15), varCurrency, Outcome::Overflow, {}},
        {"int64 max->cur", Variant(std::numeric_limits<long long>::max()), varCurrency, Outcome::Overflow, {}},
        {"null->cur", Variant::Null(), varCurrency, Outcome::Cast, {}},
        // to Date.
        {"date text->date", Variant("2024/01/01"), varDate, Outcome::Value, Variant::FromDate(45292)},
        {"datetime text->date", Variant("2024/01/01 12:00:00"), varDate, Outcome::Value,
         Variant::FromDate(45292.5)},
        {"int->date", Variant(5), varDate, Outcome::Value, Variant::FromDate(5)},
        {"word->date", Variant("soon"), varDate, Outcome::Cast, {}},
        {"null->date", Variant::Null(), varDate, Outcome::Cast, {}},
    };
}

TEST(VariantTest, ConversionsFollowTheClassLibrary)
{
    // Value rows check Type as well as ==, because == compares across kinds (1 equals 1.0 in the
    // comparison table) and would let a result of the wrong type pass.
    for (const ConvCase& c : ConversionCases()) {
        SCOPED_TRACE(c.label);
        switch (c.outcome) {
        case Outcome::Value: {
            const Variant r = c.input.AsType(c.target);
            EXPECT_EQ(r.Type(), c.expected.Type());
            EXPECT_TRUE(r == c.expected) << VarToStr(r);
            break;
        }
        case Outcome::Cast:
            // Cast and Overflow rows must raise their named error class instead of returning.
            EXPECT_THROW(c.input.AsType(c.target), EVariantTypeCastError);
            break;
        case Outcome::Overflow:
            EXPECT_THROW(c.input.AsType(c.target), EVariantOverflowError);
            break;
        }
    }
}

// The typed accessors must agree with AsType on every row they cover.
TEST(VariantTest, AccessorsAgreeWithAsType)
{
    for (const ConvCase& c : ConversionCases()) {
        SCOPED_TRACE(c.label);
        // check runs the accessor on the input, and for Value rows compares the result with the
        // same accessor applied to expected, so the table needs no separate literal per type.
        auto check = [&](auto get, auto fromVariant) {
            if (c.outcome == Outcome::Value) {
                EXPECT_EQ(get(), fromVariant(c.expected));
            } else if (c.outcome == Outcome::Cast) {
                EXPECT_THROW(get(), EVariantTypeCastError);
            } else {
                EXPECT_THROW(get(), EVariantOverflowError);
            }
        };
        // Only targets with a typed accessor are covered; the small integer kinds and Single fall
        // to default and are checked only by the previous test.
        switch (c.target) {
        case varInteger:
            check([&] { return c.input.AsInteger(); }, [](const Variant& v) { return v.AsInteger(); });
            break;
        case varInt64:
            check([&] { return c.input.AsInt64(); }, [](const Variant& v) { return v.AsInt64(); });
            break;
        case varDouble:
            check([&] { return c.input.AsDouble(); }, [](const Variant& v) { return v.AsDouble(); });
            break;
        case varBoolean:
            check([&] { return c.input.AsBoolean(); }, [](const Variant& v) { return v.AsBoolean(); });
            break;
        case varString:
            // For text targets, the expected side is read with RawString or RawWide from a value
            // that already has the target type.
            check([&] { return c.input.AsString(); }, [](const Variant& v) { return v.RawString(); });
            break;
        case varOleStr:
            check([&] { return c.input.AsWide(); }, [](const Variant& v) { return v.RawWide(); });
            break;
        case varCurrency:
            // Currency is compared through its scaled integer.
            check([&] { return c.input.AsCurrency().scaled; }, [](const Variant& v) { return v.AsCurrency().scaled; });
            break;
        case varDate:
            check([&] { return c.input.AsDate(); }, [](const Variant& v) { return v.AsDate(); });
            break;
        default:
            break;
        }
    }
}

TEST(VariantTest, ErrorMessagesNameBothTypes)
{
    struct Case { Variant input; VarType target; const char* message; };
    const Case cases[] = {
        {Variant::Null(), varInteger, "Could not convert variant of type (Null) into type (Integer)"},
        {Variant("x"), varDouble, "Could not convert variant of type (String) into type (Double)"},
        {Variant(std::u16string(u"x")), varBoolean, "Could not convert variant of type (OleStr) into type (Boolean)"},
        {Variant::ArrayOf({1}), varString, "Could not convert variant of type (Array Variant) into type (String)"},
        {Variant(1e10), varInteger, "Overflow while converting variant of type (Double) into type (Integer)"},
        {Variant(-1), varByte, "Overflow while converting variant of type (Integer) into type (Byte)"},
    };
    for (const Case& c : cases) {
        // Catching the base EVariantError accepts both cast and overflow errors, so only the
        // message text decides each row; a missing throw is reported through ADD_FAILURE. Arrays
        // are named as Array followed by the element kind.
        try {
            c.input.AsType(c.target);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EVariantError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(VariantTest, VarToStrGivesEmptyTextForBlanks)
{
    // VarToStr maps both Null and Empty to empty text, while AsString on Null throws, as the final
    // expectation checks.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(VarToStr(Variant()), "");
    EXPECT_EQ(VarToStr(Variant(7)), "7");
    EXPECT_THROW(Variant::Null().AsString(), EVariantTypeCastError);
}

TEST(VariantTest, ConstructorsPickTheClassLibraryKinds)
{
    struct Case { Variant v; VarType type; };
    // 1L and 1LL both map to Int64 and 1u to LongWord; a null DispatchPtr gives an Empty variant,
    // not a Dispatch one.
    const Case cases[] = {
        {Variant(true), varBoolean}, {Variant(1), varInteger}, {Variant(1u), varLongWord},
        {Variant(1L), varInt64}, {Variant(1LL), varInt64}, {Variant(1.0), varDouble},
        {Variant("a"), varString}, {Variant(std::string_view("a")), varString},
        {Variant(u"a"), varOleStr}, {Variant(Currency{1}), varCurrency},
        {Variant::FromDate(1), varDate}, {Variant(DispatchPtr()), varEmpty}, {Variant::Null(), varNull},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.Type(), c.type) << VarTypeName(c.type);
    // Unsigned 64-bit values are accepted only up to the int64 maximum: the ULL maximum overflows,
    // while 9223372036854775807ULL reads back as the int64 maximum.
    EXPECT_THROW(Variant(std::numeric_limits<unsigned long long>::max()), EVariantOverflowError);
    EXPECT_EQ(Variant(9223372036854775807ULL).AsInt64(), std::numeric_limits<std::int64_t>::max());
}

TEST(VariantTest, CurrencyFromDoubleRoundsHalfAwayFromZero)
{
    struct Case { double in; std::int64_t scaled; };
    // scaled holds the value times 10000: 2.5 gives 25000, -123.45678 rounds away from zero to
    // -1234568, and 922337203685477.0 gives 9223372036854770000, still below the int64 limit of
    // 9223372036854775807.
    const Case cases[] = {{0.00005, 1}, {-0.00005, -1}, {0.00004, 0}, {2.5, 25000},
                          {-123.45678, -1234568}, {922337203685477.0, 9223372036854770000},
                          {-922337203685477.0, -9223372036854770000}, {123456789012.3456, 1234567890123456}};
    for (const Case& c : cases) EXPECT_EQ(Currency::FromDouble(c.in).scaled, c.scaled) << c.in;
    EXPECT_THROW(Currency::FromDouble(1e15), EVariantOverflowError);
    // 922337203685478.0 times 10000 is above the int64 maximum, so it overflows, and infinity and
    // NaN overflow as well.
    EXPECT_THROW(Currency::FromDouble(922337203685478.0), EVariantOverflowError);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), EVariantOverflowError);
    EXPECT_THROW(Currency::FromDouble(kNaN), EVariantOverflowError);
}

TEST(VariantTest, WideAndByteTextConvertThroughTheSystemCodePage)
{
    struct Case { int codePage; std::string bytes; };
    const Case cases[] = {{CP_GB, "\xD6\xD0\xCE\xC4"}, {CP_BIG5, "\xA4\xA4\xA4\xE5"}};
    for (const Case& c : cases) {
        // SetSystemCodePage changes process-wide state that AsString, AsWide and the byte-to-wide
        // equality in this loop all depend on.
        SetSystemCodePage(c.codePage);
        EXPECT_EQ(Variant(u"中文").AsString(), c.bytes) << c.codePage;
        EXPECT_EQ(Variant(c.bytes).AsWide(), u"中文") << c.codePage;
        EXPECT_TRUE(Variant(c.bytes) == Variant(u"中文")) << c.codePage;
    }
    // Resetting to 0 keeps the chosen code page from leaking into later tests; an EXPECT mismatch
    // does not stop the test, so the reset still runs after one.
    SetSystemCodePage(0);
}

struct CmpCase {
    const char* label;
    Variant a;
    Variant b;
    int expected;
};

TEST(VariantTest, CompareAndEqualityTable)
{
    const double nan = kNaN;
    // null<empty means Null orders below Empty, and both order below numbers and text.
    // 9007199254740993 cannot be held by a double, so a result of 1 shows that Int64 is compared
    // exactly and not through double. NaN equals NaN and orders below 0. Text that does not parse
    // as a number is compared with the number as text, so "abc" is above "1", and byte text
    // compares case-sensitively as unsigned bytes.
    const CmpCase cases[] = {
        {"empty=empty", Variant(), Variant(), 0},
        {"null=null", Variant::Null(), Variant::Null(), 0},
        {"null<empty", Variant::Null(), Variant(), -1},
        {"empty<0", Variant(), Variant(0), -1},
        {"empty<''", Variant(), Variant(""), -1},
        {"null<0", Variant::Null(), Variant(0), -1},
        {"int=double", Variant(1), Variant(1.0), 0},
        {"int<double fraction", Variant(1), Variant(1.5), -1},
        {"int64 exact beyond double", Variant(9007199254740993LL), Variant(9007199254740992.0), 1},
        {"currency=double", Cur(1.5), Variant(1.5), 0},
        {"currency=int", Cur(3), Variant(3), 0},
        {"currency>int", Cur(3.0001), Variant(3), 1},
        {"true=-1", Variant(true), Variant(-1), 0},
        {"byte=longword", Variant::FromByte(255), Variant(255u), 0},
        {"longword>int", Variant(4294967295u), Variant(-1), 1},
        {"date=double", Variant::FromDate(45292), Variant(45292.0), 0},
        {"nan=nan", Variant(nan), Variant(nan), 0},
        {"nan<0", Variant(nan), Variant(0), -1},
        {"numeric text>number", Variant("10"), Variant(9), 1},
        {"spaced numeric text=number", Variant(" 5 "), Variant(5.0), 0},
        {"wide numeric text<number", Variant(u"2.5"), Variant(3), -1},
        {"word text vs number as text", Variant("abc"), Variant(1), 1},
        {"True text=true", Variant("True"), Variant(true), 0},
        {"case sensitive", Variant("a"), Variant("B"), 1},
        {"byte=wide", Variant("a"), Variant(u"a"), 0},
        {"abc<abd", Variant("abc"), Variant("abd"), -1},
        {"prefix shorter", Variant("ab"), Variant("abc"), -1},
        {"high bytes unsigned", Variant("\xB0"), Variant("a"), 1},
        {"arrays equal across kinds", Variant::ArrayOf({1, "x"}), Variant::ArrayOf({1.0, Variant(u"x")}), 0},
        {"arrays element order", Variant::ArrayOf({1, 2}), Variant::ArrayOf({1, 3}), -1},
        {"arrays by bounds", Variant::CreateArray({{1, 2}}), Variant::CreateArray({{0, 1}}), 1},
        {"arrays by dims", Variant::CreateArray({{0, 1}, {0, 0}}), Variant::CreateArray({{0, 1}}), 1},
        {"byte arrays", Variant::FromBytes("ab"), Variant::FromBytes("ac"), -1},
        {"byte array=variant array", Variant::FromBytes("\x01\x02"), Variant::ArrayOf({1, 2}), 0},
        {"array after scalar", Variant::ArrayOf({}), Variant("x"), 1},
    };
    for (const CmpCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Variant::Compare(c.a, c.b), c.expected);
        // Each row is also checked reversed, so Compare must be antisymmetric, and == and != must
        // agree with Compare returning 0.
        EXPECT_EQ(Variant::Compare(c.b, c.a), -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a != c.b, c.expected != 0);
    }
}

class Recorder : public IDispatch {
public:
    // Records the name, the kind and a copy of the arguments as passed, and returns the argument
    // count; for Swap with two arguments it also exchanges them in the caller's vector, which
    // makes CallRef's write-back visible.
    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override
    {
        lastName = std::string(name);
        lastKind = kind;
        lastArgs = args;
        if (name == "Swap" && args.size() == 2) std::swap(args[0], args[1]);
        return Variant(static_cast<int>(args.size()));
    }
    std::string lastName;
    InvokeKind lastKind = InvokeKind::Method;
    std::vector<Variant> lastArgs;
};

TEST(VariantTest, LateBindingInvokesTheObject)
{
    auto rec = std::make_shared<Recorder>();
    const Variant obj(std::static_pointer_cast<IDispatch>(rec));
    EXPECT_EQ(obj.Type(), varDispatch);

    // Call passes two arguments, so the returned count is 2, and the recorded kind is Method.
    EXPECT_EQ(obj.Call("Run", {1, "a"}).AsInteger(), 2);
    EXPECT_EQ(rec->lastName, "Run");
    EXPECT_EQ(rec->lastKind, InvokeKind::Method);

    std::vector<Variant> args{1, "b"};
    // CallRef passes args by reference, so Recorder's swap shows up in the caller's vector.
    obj.CallRef("Swap", args);
    EXPECT_EQ(args[0].AsString(), "b");
    EXPECT_EQ(args[1].AsInteger(), 1);

    obj.Get("Items", {3});
    EXPECT_EQ(rec->lastKind, InvokeKind::PropertyGet);
    ASSERT_EQ(rec->lastArgs.size(), 1u);

    // Set sends the value as its only argument with kind PropertyPut, just as Get sent its index
    // list with PropertyGet.
    obj.Set("Caption", "x");
    EXPECT_EQ(rec->lastKind, InvokeKind::PropertyPut);
    ASSERT_EQ(rec->lastArgs.size(), 1u);
    EXPECT_EQ(rec->lastArgs[0].AsString(), "x");
}

TEST(VariantTest, LateBindingOnANonObjectRaisesDispatchError)
{
    // Empty, Null, a number, a text naming a class and an array all lack an object, so Call, Get
    // and Set each raise EVariantDispatchError on every one of them.
    const Variant notObjects[] = {Variant(), Variant::Null(), Variant(1), Variant("HubSrv1.Class1"),
                                  Variant::ArrayOf({1})};
    for (const Variant& v : notObjects) {
        EXPECT_THROW(v.Call("Run"), EVariantDispatchError);
        EXPECT_THROW(v.Get("Name"), EVariantDispatchError);
        EXPECT_THROW(v.Set("Name", 1), EVariantDispatchError);
    }
}

TEST(VariantTest, ObjectsAreSharedByCopiesAndReleasedByClear)
{
    auto rec = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = rec;
    Variant a(std::static_pointer_cast<IDispatch>(rec));
    // After reset, a is the only owner. Copying into b shares the same pointer, so clearing a
    // keeps the object alive through b, and reassigning b drops the last reference.
    rec.reset();
    Variant b = a;
    EXPECT_TRUE(a == b);
    // Two Dispatch variants are equal only when they hold the same object.
    EXPECT_FALSE(a == Variant(std::static_pointer_cast<IDispatch>(std::make_shared<Recorder>())));
    EXPECT_EQ(a.AsDispatch(), b.AsDispatch());
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(watch.expired());
    b = Variant(5);
    EXPECT_TRUE(watch.expired());
    // AsDispatch throws for a number but returns nullptr for Empty.
    EXPECT_THROW(Variant(5).AsDispatch(), EVariantTypeCastError);
    EXPECT_EQ(Variant().AsDispatch(), nullptr);
}

TEST(VariantTest, TypeNames)
{
    struct Case { VarType t; const char* name; };
    const Case cases[] = {{varNull, "Null"}, {varSmallint, "Smallint"}, {varOleStr, "OleStr"},
                          {varString, "String"}, {varLongWord, "LongWord"},
                          {static_cast<VarType>(varArray | varByte), "Array Byte"}, {0x0E, "$000E"}};
    // Array types are named Array plus the element kind, and an unknown code such as 0x0E is shown
    // in hex as $000E.
    for (const Case& c : cases) EXPECT_EQ(VarTypeName(c.t), c.name);
}

}  // namespace
}  // namespace tv
