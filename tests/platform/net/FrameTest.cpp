/*
 * Checks the frame codec. Each message kind must survive an encode/decode round trip, with objects
 * carried as ids through an ObjectTable. The table must keep one id per object until it is
 * released. Headers outside the protocol and payloads that do not decode exactly must raise
 * EDecodeError. Malformed headers and payloads are built by hand with the same helpers
 * (AppendVarUInt, AppendBytes) and byte layout the codec uses, so each case changes a single field
 * of an otherwise valid frame.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/net/Frame.h"
#include "platform/net/ObjectTable.h"

namespace tv {
namespace {

// Invoke returns an empty Variant; the tests need only objects the table can give ids to.
class Obj : public IDispatch {
public:
    Variant Invoke(std::string_view, InvokeKind, std::vector<Variant>&) override { return {}; }
};

TEST(FrameTest, MessagesRoundTripWithObjectsAsIds) {
    ObjectTable table;
    auto child = std::make_shared<Obj>();
    // Object id 7 round-trips although this table holds no object 7. Only the Variant(child)
    // argument is resolved through the table.
    CallRequest call{7, "AS_GetRecords", InvokeKind::Method,
                     {Variant("pvdMain"), Variant(-1), Variant::ArrayOf({1, "x", Variant::Null()}), Variant(child)}};
    // Objects in a call are resolved through the marshaller on both ends.
    const std::string wire = EncodeCall(call, table);
    CallRequest back = DecodeCall(wire, table, {});
    EXPECT_EQ(back.objectId, 7u);
    EXPECT_EQ(back.name, "AS_GetRecords");
    ASSERT_EQ(back.args.size(), 4u);
    EXPECT_TRUE(back.args[2] == call.args[2]);
    // EncodeCall registered child in the table, so DecodeCall looks the id up and returns the same
    // shared object, not a copy.
    EXPECT_EQ(back.args[3].AsDispatch(), child);

    // The bytes value contains a NUL, and the explicit length 3 keeps it. Each out-argument is an
    // index paired with its value.
    CallResult result{Variant::FromBytes(std::string("\0\1\2", 3)), {{1, Variant(42)}}};
    CallResult r2 = DecodeResult(EncodeResult(result, table), table, {});
    EXPECT_EQ(r2.value.Bytes(), std::string("\0\1\2", 3));
    ASSERT_EQ(r2.outArgs.size(), 1u);
    EXPECT_EQ(r2.outArgs[0].first, 1u);
    EXPECT_EQ(r2.outArgs[0].second.AsInteger(), 42);

    // A UTF-8 message and a negative code that needs all 32 bits must both pass unchanged.
    ErrorReply e = DecodeError(EncodeError({"服务器错误", -2147352567, "HubSrv1.Class1"}), {});
    EXPECT_EQ(e.message, "服务器错误");
    EXPECT_EQ(e.code, -2147352567);
    EXPECT_EQ(e.source, "HubSrv1.Class1");

    AuthRequest a = DecodeAuth(EncodeAuth({AuthMethod::Token, "admin", "t0k3n", "HubSrv1.Class1", "{GUID}"}), {});
    EXPECT_EQ(a.method, AuthMethod::Token);
    EXPECT_EQ(a.user, "admin");
    EXPECT_EQ(a.secret, "t0k3n");

    // Ids come back in the order they were given.
    EXPECT_EQ(DecodeRelease(EncodeRelease({3, 9}), {}), (std::vector<std::uint64_t>{3, 9}));
}

TEST(FrameTest, ObjectTableKeepsOneIdPerObjectUntilReleased) {
    // A capacity of 2 lets the third distinct object hit the limit.
    ObjectTable table(2);
    auto a = std::make_shared<Obj>(), b = std::make_shared<Obj>(), c = std::make_shared<Obj>();
    const auto ia = table.encode(a);
    // Encoding the same object again returns its existing id instead of using a new slot.
    EXPECT_EQ(table.encode(a), ia);
    const auto ib = table.encode(b);
    EXPECT_NE(ia, ib);
    EXPECT_THROW(table.encode(c), EVariantError);  // the session's limit
    table.Release({ia});
    EXPECT_EQ(table.decode(ia), nullptr);
    EXPECT_NE(table.encode(c), ia);  // ids are never reused
    EXPECT_EQ(table.decode(ib), b);
}

struct BadHeader {
    const char* why;
    std::string bytes;
};

TEST(FrameTest, HeadersOutsideTheProtocolAreRefused) {
    FrameLimits limits;
    limits.maxPayload = 1000;
    // Layout built here: two magic bytes, a version byte, a type byte, four fixed bytes, then the
    // payload length in little-endian. For 1000 (0x3E8) the length bytes are E8 03 00 00, 12 bytes
    // in all.
    auto header = [](char t, std::uint32_t len, char version = 1, const char* magic = "TV") {
        std::string h = magic;
        h += version;
        h += t;
        h += std::string("\1\0\0\0", 4);
        for (int i = 0; i < 4; ++i) h += static_cast<char>((len >> (8 * i)) & 0xFF);
        return h;
    };
    // Every case starts from a valid type-3, length-10 header and breaks one field; the short
    // header is one byte short.
    const BadHeader cases[] = {
        {"magic", header(3, 10, 1, "XX")},
        {"version", header(3, 10, 2)},
        {"type 0", header(0, 10)},
        {"type 8", header(8, 10)},
        {"payload over the limit", header(3, 1001)},
        {"payload of 4 GiB", header(3, 0xFFFFFFFFu)},
        {"short header", header(3, 10).substr(0, 11)},
    };
    for (const auto& c : cases) EXPECT_THROW(DecodeFrameHeader(c.bytes, limits), EDecodeError) << c.why;
    // A length equal to maxPayload is accepted, while 1001 in the cases above is refused.
    EXPECT_EQ(DecodeFrameHeader(header(3, 1000), limits).length, 1000u);
}

TEST(FrameTest, PayloadsThatDoNotDecodeExactlyAreRefused) {
    ObjectTable table;
    // This valid call is the base for the truncation, trailing-byte and invoke-kind cases.
    const std::string call = EncodeCall({1, "Echo", InvokeKind::Method, {Variant(1)}}, table);
    // Hand-built call payload: varuint object id, the name via AppendBytes, one invoke-kind byte,
    // then a varuint argument count. A count of 65 with no arguments following must be refused.
    std::string tooManyArgs;
    AppendVarUInt(tooManyArgs, 1);
    AppendBytes(tooManyArgs, "Echo");
    tooManyArgs += '\0';
    AppendVarUInt(tooManyArgs, 65);
    std::string unknownObject;
    AppendVarUInt(unknownObject, 1);
    AppendBytes(unknownObject, "Echo");
    unknownObject += '\0';
    AppendVarUInt(unknownObject, 1);
    unknownObject += '\x09';  // an object id the session never handed out
    AppendVarUInt(unknownObject, 99);
    // Every entry must raise EDecodeError; a partial decode or a trailing byte counts as failure.
    const std::pair<const char*, std::string> calls[] = {
        {"empty", ""},
        {"truncated", call.substr(0, call.size() - 1)},
        {"trailing byte", call + "x"},
        {"bad invoke kind", [&] { std::string s = call; s[6] = 9; return s; }()},
        {"65 arguments", tooManyArgs},
        {"unknown object", unknownObject},
    };
    for (const auto& [why, bytes] : calls) EXPECT_THROW(DecodeCall(bytes, table, {}), EDecodeError) << why;
    EXPECT_THROW(DecodeAuth(std::string("\3", 1), {}), EDecodeError);  // unknown method
    // The literal is split so that the hex escape does not swallow the letters "ab".
    EXPECT_THROW(DecodeError("\x05" "ab", {}), EDecodeError);          // text longer than the frame
    std::string manyIds;
    // The payload claims 5000 ids and carries none of them.
    AppendVarUInt(manyIds, 5000);
    EXPECT_THROW(DecodeRelease(manyIds, {}), EDecodeError);
}

}  // namespace
}  // namespace tv
