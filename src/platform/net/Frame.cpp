/*
 * Encodes and decodes the frames of a remote-call protocol. Each frame is a header ("TV", a
 * version byte, a type byte, then the call id and the payload length as 4-byte little-endian
 * numbers) followed by a payload. The payload layout depends on the frame type: authentication
 * request and reply, call, result, error and release. Payloads are built with the Append helpers
 * and read back with a VariantReader. Frames that may carry objects pass an ObjectMarshaller.
 * Decoders check every count and text length against fixed caps or the FrameLimits, and end with
 * ExpectEnd, so bytes left over after the last field are rejected.
 */
#include "Frame.h"

#include <limits>

#include "platform/base/Exceptions.h"

namespace tv {

namespace {

constexpr std::size_t kMaxArgs = 64;         // no automation member takes more
constexpr std::size_t kMaxName = 256;        // member names
constexpr std::size_t kMaxText = 64 * 1024;  // user, secret, class names, messages
constexpr std::size_t kMaxRelease = 4096;

void PutU32(std::string& out, std::uint32_t v) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    // Each byte goes through unsigned char so that bytes of 0x80 and above do not sign-extend into
    // the higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

std::string ReadText(VariantReader& r, std::size_t max, const char* what) {
    std::string_view s = r.ReadBytes();
    // The length is checked after reading, and the error names the field so the failing part of
    // the frame can be seen.
    if (s.size() > max) throw EDecodeError(std::string("Frame field too long: ") + what);
    return std::string(s);
}

std::vector<Variant> ReadArgs(VariantReader& r) {
    const std::uint64_t n = r.ReadVarUInt();
    // The count from the wire is checked before reserve, so a forged count cannot make the
    // reservation larger than 64 elements.
    if (n > kMaxArgs) throw EDecodeError("Too many arguments in a call frame");
    std::vector<Variant> args;
    args.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) args.push_back(r.ReadVariant());
    return args;
}

void AppendArgs(std::string& out, const std::vector<Variant>& args, ObjectMarshaller& objects) {
    // The encoder applies the same cap as ReadArgs, so a call that this side writes is one the
    // decoder accepts.
    if (args.size() > kMaxArgs) throw EVariantError("Too many arguments for a remote call");
    AppendVarUInt(out, args.size());
    for (const auto& a : args) AppendVariant(out, a, &objects);
}

}  // namespace

std::string EncodeFrameHeader(const FrameHeader& h) {
    // The header is 12 bytes: 2 for the marker, 1 for the version, 1 for the type, and 4 each for
    // the call id and the length.
    std::string out = "TV";
    out += static_cast<char>(kFrameVersion);
    out += static_cast<char>(h.type);
    PutU32(out, h.callId);
    PutU32(out, h.length);
    return out;
}

FrameHeader DecodeFrameHeader(std::string_view b, const FrameLimits& limits) {
    if (b.size() != kFrameHeaderSize) throw EDecodeError("Frame header of the wrong size");
    if (b[0] != 'T' || b[1] != 'V') throw EDecodeError("Not a frame of this protocol");
    if (static_cast<std::uint8_t>(b[2]) != kFrameVersion) throw EDecodeError("Unsupported protocol version");
    const auto type = static_cast<std::uint8_t>(b[3]);
    // Type bytes outside the range from Auth to Close are rejected before being cast to FrameType.
    if (type < static_cast<std::uint8_t>(FrameType::Auth) || type > static_cast<std::uint8_t>(FrameType::Close))
        throw EDecodeError("Unknown frame type");
    FrameHeader h{static_cast<FrameType>(type), GetU32(b, 4), GetU32(b, 8)};
    // The length is checked against the limit here, before any payload bytes are read or buffered.
    if (h.length > limits.maxPayload) throw EDecodeError("Frame larger than the limit");
    return h;
}

std::string EncodeFrame(FrameType type, std::uint32_t callId, std::string_view payload) {
    // The payload length has to fit the header's 32-bit field.
    if (payload.size() > 0xFFFFFFFFu) throw EVariantError("Frame payload too large");
    std::string out = EncodeFrameHeader({type, callId, static_cast<std::uint32_t>(payload.size())});
    out.append(payload);
    return out;
}

std::string EncodeAuth(const AuthRequest& r) {
    std::string out;
    out += static_cast<char>(r.method);
    AppendBytes(out, r.user);
    AppendBytes(out, r.secret);
    AppendBytes(out, r.serverName);
    AppendBytes(out, r.serverGuid);
    return out;
}

AuthRequest DecodeAuth(std::string_view payload, const FrameLimits& limits) {
    VariantReader r(payload, 0, nullptr, limits.variant);
    AuthRequest a;
    const std::uint8_t m = r.ReadByte();
    // Only the two known methods are accepted; any other byte is rejected before the cast.
    if (m != static_cast<std::uint8_t>(AuthMethod::Password) && m != static_cast<std::uint8_t>(AuthMethod::Token))
        throw EDecodeError("Unknown authentication method");
    a.method = static_cast<AuthMethod>(m);
    a.user = ReadText(r, 64, "user");
    // The user is capped at 64 bytes and the secret at 1024 bytes; the server name and GUID use
    // the 256-byte name cap.
    a.secret = ReadText(r, 1024, "secret");
    a.serverName = ReadText(r, kMaxName, "server name");
    a.serverGuid = ReadText(r, kMaxName, "server GUID");
    r.ExpectEnd();
    return a;
}

std::string EncodeAuthOk(const AuthReply& a, ObjectMarshaller& objects) {
    std::string out;
    AppendVariant(out, a.server, &objects);
    AppendBytes(out, a.token);
    AppendBytes(out, a.serverVersion);
    return out;
}

AuthReply DecodeAuthOk(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits) {
    VariantReader r(payload, 0, &objects, limits.variant);
    AuthReply a;
    // The server is read as a variant with the marshaller, so it may arrive as an object
    // reference.
    a.server = r.ReadVariant();
    a.token = ReadText(r, 1024, "token");
    a.serverVersion = ReadText(r, kMaxName, "server version");
    r.ExpectEnd();
    return a;
}

std::string EncodeCall(const CallRequest& c, ObjectMarshaller& objects) {
    std::string out;
    AppendVarUInt(out, c.objectId);
    AppendBytes(out, c.name);
    out += static_cast<char>(c.kind);
    AppendArgs(out, c.args, objects);
    return out;
}

CallRequest DecodeCall(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits) {
    VariantReader r(payload, 0, &objects, limits.variant);
    CallRequest c;
    c.objectId = r.ReadVarUInt();
    c.name = ReadText(r, kMaxName, "member name");
    const std::uint8_t kind = r.ReadByte();
    // Any kind byte above PropertyPut's value is rejected before the cast to InvokeKind.
    if (kind > static_cast<std::uint8_t>(InvokeKind::PropertyPut)) throw EDecodeError("Unknown invoke kind");
    c.kind = static_cast<InvokeKind>(kind);
    c.args = ReadArgs(r);
    r.ExpectEnd();
    return c;
}

std::string EncodeResult(const CallResult& c, ObjectMarshaller& objects) {
    std::string out;
    AppendVariant(out, c.value, &objects);
    if (c.outArgs.size() > kMaxArgs) throw EVariantError("Too many out arguments");
    AppendVarUInt(out, c.outArgs.size());
    // Each out argument is written as its position followed by its value, so only changed
    // arguments need to be sent.
    for (const auto& [index, value] : c.outArgs) {
        AppendVarUInt(out, index);
        AppendVariant(out, value, &objects);
    }
    return out;
}

CallResult DecodeResult(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits) {
    VariantReader r(payload, 0, &objects, limits.variant);
    CallResult c;
    c.value = r.ReadVariant();
    const std::uint64_t n = r.ReadVarUInt();
    if (n > kMaxArgs) throw EDecodeError("Too many out arguments in a result frame");
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t index = r.ReadVarUInt();
        // Positions are checked against the argument cap as well as the count.
        if (index >= kMaxArgs) throw EDecodeError("Out argument position out of range");
        c.outArgs.emplace_back(static_cast<std::size_t>(index), r.ReadVariant());
    }
    r.ExpectEnd();
    return c;
}

std::string EncodeError(const ErrorReply& e) {
    std::string out;
    // The message and the source are cut to their caps rather than rejected, so an error can
    // always be reported within the decoder's limits.
    AppendBytes(out, e.message.size() > kMaxText ? e.message.substr(0, kMaxText) : e.message);
    AppendVarInt(out, e.code);
    AppendBytes(out, e.source.size() > kMaxName ? e.source.substr(0, kMaxName) : e.source);
    return out;
}

ErrorReply DecodeError(std::string_view payload, const FrameLimits& limits) {
    VariantReader r(payload, 0, nullptr, limits.variant);
    ErrorReply e;
    e.message = ReadText(r, kMaxText, "message");
    const std::int64_t code = r.ReadVarInt();
    // The code travels as a signed varint, which can hold more than 32 bits, so values outside
    // int32 are rejected.
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max()) throw EDecodeError("Error code out of range");
    e.code = static_cast<std::int32_t>(code);
    e.source = ReadText(r, kMaxName, "source");
    r.ExpectEnd();
    return e;
}

std::string EncodeRelease(const std::vector<std::uint64_t>& ids) {
    std::string out;
    AppendVarUInt(out, ids.size());
    for (auto id : ids) AppendVarUInt(out, id);
    return out;
}

std::vector<std::uint64_t> DecodeRelease(std::string_view payload, const FrameLimits& limits) {
    VariantReader r(payload, 0, nullptr, limits.variant);
    const std::uint64_t n = r.ReadVarUInt();
    // Release frames allow up to 4096 ids, so their count cap is higher than the argument cap.
    if (n > kMaxRelease) throw EDecodeError("Too many ids in a release frame");
    std::vector<std::uint64_t> ids;
    for (std::uint64_t i = 0; i < n; ++i) ids.push_back(r.ReadVarUInt());
    r.ExpectEnd();
    return ids;
}

}  // namespace tv
