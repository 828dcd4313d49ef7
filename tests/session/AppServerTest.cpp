/*
 * Drives a TAppServerClient against a TRecorder that answers each member with a scripted value and
 * appends every call to a shared CallLog. The tests check both the values the client returns and
 * the arguments held in the last log entry. The client already holds the recorder's dispatch
 * pointer from member initialisation, and the constructor body then registers the answers; the
 * recorder is shared, so the client sees them. The second test makes one member fail and uses a
 * client built without a server, to see how each kind of error reaches the caller.
 */
#include "session/AppServer.h"

#include <gtest/gtest.h>

#include "HostRecorder_p.h"
#include "platform/component/StringList.h"

namespace tv::test {
namespace {

class AppServerTest : public ::testing::Test {
protected:
    AppServerTest() {
        server->On("Connect", [](TAutoObject::Args&) { return Variant(0); });
        server->On("SvrData", [](TAutoObject::Args&) { return Variant("USER_GROUP=G1\r\nMAX_RECORD=120\r\n"); });
        // WhatIs answers by its first argument: "SQLTYPE" gives 1 and "TODAY" a date text.
        // Anything else falls through to the sequence text, including the "SEQNO" that SeqNo
        // sends, as checked below.
        server->On("WhatIs", [](TAutoObject::Args& a) -> Variant {
            const std::string what = a[0].AsString();
            if (what == "SQLTYPE") return 1;
            if (what == "TODAY") return "20241209";
            return "EQ20241209001";
        });
        server->On("GetFormat", [](TAutoObject::Args&) { return Variant("<MT_User/>"); });
        server->On("GetRecCount", [](TAutoObject::Args&) { return Variant(42); });
        // The answer is a two-element array with the count first, which is why the test reads
        // element 0 as an integer.
        server->On("GetBaseLimitedRecs", [](TAutoObject::Args&) { return VarArrayOf({2, "k1;k2"}); });
        server->On("SetTopRow");
        server->On("SetIsSeq");
    }
    const RecordedCall& Last() const { return log.back(); }

    CallLog log;
    std::shared_ptr<TRecorder> server = std::make_shared<TRecorder>("HubSrv1.Class1", log);
    TAppServerClient client{Variant(DispatchPtr(server))};
};

TEST_F(AppServerTest, CallsCarryTheArgumentsTheServerReliesOn) {
    EXPECT_EQ(client.Connect("RVMI32", "DS", "DEMO", "DEMODB", 0, true), 0);
    ASSERT_EQ(Last().args.size(), 1u);
    // Connect packs its six arguments into one variant array, so the recorded call has a single
    // argument.
    EXPECT_TRUE(Last().args[0] == VarArrayOf({"RVMI32", "DS", "DEMO", "DEMODB", 0, true}));

    TStringList values;
    client.LoadServerValues(values);
    EXPECT_EQ(values.Values("max_record"), "120");
    // SvrData's reply holds two CRLF-separated name=value lines. The lower-case "max_record" still
    // finds "MAX_RECORD", so the lookup must match names without letter case.
    EXPECT_EQ(values.Count(), 2);

    EXPECT_EQ(client.SqlType(), 1);
    EXPECT_EQ(client.Today(), "20241209");
    EXPECT_EQ(client.SeqNo(), "EQ20241209001");
    EXPECT_EQ(Last().member, "WhatIs");
    EXPECT_EQ(Last().args.at(0).AsString(), "SEQNO");

    EXPECT_EQ(client.GetFormat("DEMO", "RVMI32"), "<MT_User/>");
    EXPECT_TRUE(Variant::ArrayOf(Last().args) == VarArrayOf({"DEMO", "RVMI32"}));
    EXPECT_EQ(client.GetRecCount(), 42);
    EXPECT_EQ(client.GetBaseLimitedRecs("H11_", "TK001='A'", 10)[0].AsInteger(), 2);
    EXPECT_TRUE(Variant::ArrayOf(Last().args) == VarArrayOf({"H11_", "TK001='A'", 10}));
    client.SetTopRow(5);
    EXPECT_EQ(Last().args.at(0).AsInteger(), 5);
    client.SetIsSeq(true);
    EXPECT_TRUE(Last().args.at(0).AsBoolean());
}

TEST_F(AppServerTest, TheServersFailuresReachTheCaller) {
    server->Fails("GetFormat", "no such program");
    EXPECT_THROW(client.GetFormat("DEMO", "X"), EOleException);
    TAppServerClient none;
    // A default-built client has no object to dispatch to, so the failure comes from Variant
    // handling (EVariantError) rather than from a server exception.
    EXPECT_THROW(none.SqlType(), EVariantError);
}

}  // namespace
}  // namespace tv::test
