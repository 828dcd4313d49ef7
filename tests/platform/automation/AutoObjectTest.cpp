/*
 * Exercises TAutoObject through TLedger, which registers read-write, read-only and indexed
 * properties, methods with out-parameters and procedures that fail in different ways. Each test
 * wraps a fresh TLedger in a Variant and reaches its members by name through Get, Set, Call and
 * CallRef, so lookup, argument passing and error mapping all go through the dispatch path.
 * Refusals by the dispatcher are expected as EOleSysError with a code, while failures raised
 * inside a handler are expected as EOleException with message, code and source.
 */
#include "platform/automation/AutoObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tv {
namespace {

class TLedger : public TAutoObject {
public:
    TLedger() : TAutoObject("Test.Ledger")
    {
        // The setter takes its value from the last argument, so the value comes after any index
        // arguments on a put.
        AddProperty("Balance", [this](Args&) { return Variant(balance_); },
                    [this](Args& a) { balance_ = a.back().AsInteger(); });
        AddProperty("Owner", [](Args&) { return Variant("KLB"); });
        // The trailing 1 declares one index argument; at() throws for an index outside 0 to 1
        // instead of reading past the vector.
        AddProperty("Items", [this](Args& a) { return items_.at(a[0].AsInteger()); },
                    [this](Args& a) { items_.at(a[0].AsInteger()) = a[1]; }, 1);
        // Divide(a, b, out quotient, out remainder) -> true unless b is 0.
        AddMethod("Divide", [](Args& a) {
            // With 17 and 5, a[2] gets 3 and a[3] gets 2; with a divisor of 0 the out slots stay
            // as they were and false is returned.
            const int d = a[1].AsInteger();
            if (d == 0) return Variant(false);
            a[2] = a[0].AsInteger() / d;
            a[3] = a[0].AsInteger() % d;
            return Variant(true);
        }, 4);
        AddMethod("Count", [this](Args&) { return Variant(static_cast<int>(items_.size())); }, 0);
        AddProcedure("Reset", [this](Args&) { balance_ = 0; });
        // Converting "x" to an integer throws inside the handler; a later test expects that
        // conversion text as the server's exception.
        AddProcedure("Convert", [](Args& a) { a.at(0).AsInteger(); });
        AddProcedure("Crash", [](Args&) { throw std::runtime_error("disk full"); });
        AddProcedure("Refuse", [](Args&) { throw EOleException("Document locked", 0x80040001L, "HubSrv1"); });
        // Calls an unknown member on the object passed in, so the inner refusal surfaces from
        // inside a handler.
        AddProcedure("Delegate", [](Args& a) { a.at(0).Call("Missing"); });
        // Throws a value that is not an exception, to check the fallback message naming the
        // object.
        AddProcedure("Odd", [](Args&) { throw 42; });
    }

private:
    // Starts at 5 so the first read in the case-insensitivity test has a known value.
    int balance_ = 5;
    std::vector<Variant> items_{Variant("a"), Variant("b")};
};

Variant NewLedger() { return Variant(std::static_pointer_cast<IDispatch>(std::make_shared<TLedger>())); }

TEST(AutoObjectTest, MembersAreFoundWithoutRegardToCase)
{
    const Variant o = NewLedger();
    EXPECT_EQ(o.Get("balance").AsInteger(), 5);
    o.Set("BALANCE", 9);
    EXPECT_EQ(o.Get("Balance").AsInteger(), 9);
    o.Call("rEsEt");
    EXPECT_EQ(o.Get("Balance").AsInteger(), 0);
}

TEST(AutoObjectTest, OutParametersReachTheCaller)
{
    const Variant o = NewLedger();
    std::vector<Variant> args{17, 5, Variant(), Variant()};
    // CallRef writes the out-parameters back into args, while Call below works on its own copy.
    EXPECT_TRUE(o.CallRef("Divide", args).AsBoolean());
    EXPECT_EQ(args[2].AsInteger(), 3);
    EXPECT_EQ(args[3].AsInteger(), 2);
    // Call takes its arguments by value: the caller's copy is left alone.
    std::vector<Variant> mine{17, 5, Variant(), Variant()};
    o.Call("Divide", mine);
    EXPECT_TRUE(mine[2].IsEmpty());
}

TEST(AutoObjectTest, IndexedPropertiesAndMethodsReadAsProperties)
{
    const Variant o = NewLedger();
    EXPECT_EQ(o.Get("Items", {1}).AsString(), "b");
    std::vector<Variant> put{0, "z"};
    // On an indexed put the index comes first and the value last, matching the setter's a[0] and
    // a[1].
    o.AsDispatch()->Invoke("items", InvokeKind::PropertyPut, put);
    // Call on a property name reads the property, as obj.Items(0) does in late binding.
    EXPECT_EQ(o.Call("Items", {0}).AsString(), "z");  // obj.Items(0) in late binding
    EXPECT_EQ(o.Get("Count").AsInteger(), 2);           // obj.Count without parentheses
}

TEST(AutoObjectTest, RefusedCallsCarryTheirCodes)
{
    const Variant o = NewLedger();
    struct Case {
        const char* label;
        std::function<void()> call;
        long code;
    };
    const Case cases[] = {
        {"unknown name", [&] { o.Call("Nothing"); }, kUnknownName},
        {"unknown property", [&] { o.Set("Nothing", 1); }, kUnknownName},
        {"too few arguments", [&] { o.Call("Divide", {1, 2}); }, kBadParamCount},
        {"arguments to a plain property", [&] { o.Get("Owner", {1}); }, kBadParamCount},
        {"index missing on put", [&] { o.Set("Items", "x"); }, kBadParamCount},
        {"put on read-only", [&] { o.Set("Owner", "x"); }, kMemberNotFound},
        {"put on a method", [&] { o.Set("Reset", 1); }, kMemberNotFound},
    };
    // Each refusal must arrive as EOleSysError carrying its code; an EOleException here would mean
    // it went through the handler-failure path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EOleException& e) {
            ADD_FAILURE() << "refusal wrapped as a server error: " << e.Message();
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
        }
    }
    // The message for an unknown name is checked separately from the code tested above.
    try {
        o.Call("Nothing");
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message(), "Unknown name");
    }
}

TEST(AutoObjectTest, HandlerFailuresArriveAsTheServersException)
{
    const Variant o = NewLedger();
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
        long code;
        std::string source;
    };
    const Case cases[] = {
        {"std exception", [&] { o.Call("Crash"); }, "disk full", kDispException, "Test.Ledger"},
        {"conversion in handler", [&] { o.Call("Convert", {"x"}); },
         "Could not convert variant of type (String) into type (Integer)", kDispException, "Test.Ledger"},
        {"server's own exception", [&] { o.Call("Refuse"); }, "Document locked", 0x80040001L, "HubSrv1"},
        {"nested unknown name", [&] { o.Call("Delegate", {NewLedger()}); }, "Unknown name", kDispException,
         "Test.Ledger"},
        {"not an exception", [&] { o.Call("Odd"); }, "Exception in automation object Test.Ledger",
         kDispException, "Test.Ledger"},
    };
    // Every case must surface as EOleException; the server's own exception keeps its code and
    // source, while the other failures get kDispException and the object's name as source.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Source(), c.source);
        }
    }
}

}  // namespace
}  // namespace tv
