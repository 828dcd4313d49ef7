#pragma once
// The frames of the application server's socket protocol.
//
// A frame is a 12-byte header and a payload:
//   "TV"  version (1)  type (1 byte)  call id (u32 LE)  payload length (u32 LE)  payload
// Payloads are built from the Variant wire encoding (VariantStream), so a remote server object
// answers exactly what an in-process one answers; objects travel as ids of the session's
// object table. docs/remote-protocol.md describes every message.
//
// Decoding treats the input as hostile: a wrong magic or version, an unknown type, a payload
// over the limit, or a payload that does not decode exactly raises EDecodeError, and the
// connection is closed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/variant/VariantStream.h"

namespace tv {

inline constexpr std::uint8_t kFrameVersion = 1;
inline constexpr std::size_t kFrameHeaderSize = 12;

enum class FrameType : std::uint8_t {
    Auth = 1,     // client: credentials and the server class it wants
    AuthOk = 2,   // server: the server object and a session token
    Call = 3,     // client: invoke a member of an object
    Result = 4,   // server: the value and the arguments the call changed (out parameters)
    Error = 5,    // server: the call failed; message, code and source as the server raised them
    Release = 6,  // client: object ids it no longer holds (no answer)
    Close = 7,    // either side: the connection ends
};

struct FrameHeader {
    FrameType type = FrameType::Close;
    std::uint32_t callId = 0;
    std::uint32_t length = 0;
};

// Limits a side applies to what it receives.
struct FrameLimits {
    std::uint32_t maxPayload = 64u << 20;
    VariantDecodeLimits variant;
};

std::string EncodeFrameHeader(const FrameHeader& header);
// Checks magic, version, type and the payload length against the limit.
FrameHeader DecodeFrameHeader(std::string_view bytes, const FrameLimits& limits);
std::string EncodeFrame(FrameType type, std::uint32_t callId, std::string_view payload);

// ---- Messages ---------------------------------------------------------------------------------

enum class AuthMethod : std::uint8_t { Password = 1, Token = 2 };

struct AuthRequest {
    AuthMethod method = AuthMethod::Password;
    std::string user;
    std::string secret;       // password or session token; never logged
    std::string serverName;   // "HubSrv1.Class1"
    std::string serverGuid;
};

struct AuthReply {
    Variant server;           // the server object (an id in the wire form)
    std::string token;        // for later connections of the same user
    std::string serverVersion;
};

struct CallRequest {
    std::uint64_t objectId = 0;
    std::string name;
    InvokeKind kind = InvokeKind::Method;
    std::vector<Variant> args;
};

struct CallResult {
    Variant value;
    // The arguments the callee changed (out parameters), by position.
    std::vector<std::pair<std::size_t, Variant>> outArgs;
};

struct ErrorReply {
    std::string message;
    std::int32_t code = 0;
    std::string source;
};

std::string EncodeAuth(const AuthRequest& r);
AuthRequest DecodeAuth(std::string_view payload, const FrameLimits& limits);
std::string EncodeAuthOk(const AuthReply& r, ObjectMarshaller& objects);
AuthReply DecodeAuthOk(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits);
std::string EncodeCall(const CallRequest& r, ObjectMarshaller& objects);
CallRequest DecodeCall(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits);
std::string EncodeResult(const CallResult& r, ObjectMarshaller& objects);
CallResult DecodeResult(std::string_view payload, ObjectMarshaller& objects, const FrameLimits& limits);
std::string EncodeError(const ErrorReply& r);
ErrorReply DecodeError(std::string_view payload, const FrameLimits& limits);
std::string EncodeRelease(const std::vector<std::uint64_t>& ids);
std::vector<std::uint64_t> DecodeRelease(std::string_view payload, const FrameLimits& limits);

}  // namespace tv
