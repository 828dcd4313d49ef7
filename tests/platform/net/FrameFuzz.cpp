// libFuzzer target for everything the daemon decodes from a connection: the first bytes are a
// frame header, the rest its payload, decoded as the message the header's type announces.
// Anything must either raise EDecodeError or decode to a message that encodes and decodes back
// to the same message.
#include <cstdlib>

#include "platform/base/Exceptions.h"
#include "platform/net/Frame.h"
#include "platform/net/ObjectTable.h"

namespace {

// Invoke returns an empty Variant; the fuzzer only needs objects that the table can hand out ids
// for.
class Obj : public tv::IDispatch {
public:
    tv::Variant Invoke(std::string_view, tv::InvokeKind, std::vector<tv::Variant>&) override { return {}; }
};

// Aborting makes libFuzzer record the input as a crash; a thrown exception could instead be
// swallowed by the EDecodeError handler below.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Type is compared as well as value, so a round trip that keeps the value but changes its type
// still fails.
bool Same(const tv::Variant& a, const tv::Variant& b) { return a.Type() == b.Type() && a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The table is built once per process and shared by every input. Four of its eight slots are
    // taken up front, so fuzzed calls and results can name live object ids.
    static tv::ObjectTable* objects = [] {
        auto* t = new tv::ObjectTable(8);
        for (int i = 0; i < 4; ++i) t->encode(std::make_shared<Obj>());  // ids 1..4
        return t;
    }();
    tv::FrameLimits limits;
    // Apart from maxPayload, which is 1 MiB here, the limits keep their defaults.
    limits.maxPayload = 1 << 20;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    // An input too short to hold a header is not a finding, so it returns 0 without decoding.
    if (in.size() < tv::kFrameHeaderSize) return 0;
    try {
        const tv::FrameHeader h = tv::DecodeFrameHeader(in.substr(0, tv::kFrameHeaderSize), limits);
        // The accepted header must re-encode to exactly the input bytes, so no two byte patterns
        // decode to the same header.
        Check(tv::EncodeFrameHeader(h) == in.substr(0, tv::kFrameHeaderSize));
        // The payload is everything after the header; h.length is not compared with its size here.
        const std::string_view payload = in.substr(tv::kFrameHeaderSize);
        switch (h.type) {
        case tv::FrameType::Auth: {
            auto a = tv::DecodeAuth(payload, limits);
            auto b = tv::DecodeAuth(tv::EncodeAuth(a), limits);
            Check(a.user == b.user && a.secret == b.secret && a.serverName == b.serverName && a.method == b.method);
            break;
        }
        case tv::FrameType::Call: {
            auto a = tv::DecodeCall(payload, *objects, limits);
            auto b = tv::DecodeCall(tv::EncodeCall(a, *objects), *objects, limits);
            // The argument counts are checked before the loop below indexes b.args by a's size.
            Check(a.objectId == b.objectId && a.name == b.name && a.kind == b.kind && a.args.size() == b.args.size());
            for (std::size_t i = 0; i < a.args.size(); ++i) Check(Same(a.args[i], b.args[i]));
            break;
        }
        case tv::FrameType::Result:
        // An AuthOk payload is decoded as a call result, the same as Result.
        case tv::FrameType::AuthOk: {
            auto a = tv::DecodeResult(payload, *objects, limits);
            auto b = tv::DecodeResult(tv::EncodeResult(a, *objects), *objects, limits);
            Check(Same(a.value, b.value) && a.outArgs.size() == b.outArgs.size());
            break;
        }
        case tv::FrameType::Error: {
            auto a = tv::DecodeError(payload, limits);
            auto b = tv::DecodeError(tv::EncodeError(a), limits);
            Check(a.message == b.message && a.code == b.code && a.source == b.source);
            break;
        }
        case tv::FrameType::Release: {
            auto ids = tv::DecodeRelease(payload, limits);
            // Release ids are compared as whole vectors, so both order and count must survive.
            Check(tv::DecodeRelease(tv::EncodeRelease(ids), limits) == ids);
            break;
        }
        // Close carries nothing to round-trip, so any payload bytes after its header are left
        // unread.
        case tv::FrameType::Close:
            break;
        }
    } catch (const tv::EDecodeError&) {
    }
    // libFuzzer expects 0 from every run; failures are reported only through abort.
    return 0;
}
