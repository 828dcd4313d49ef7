// libFuzzer target: decoding arbitrary bytes must either raise EDecodeError or give a value
// that encodes and decodes back to itself.
#include "platform/automation/Dispatch.h"
#include "platform/variant/VariantStream.h"

#include <cstdlib>
#include <map>

namespace {

class Obj : public tv::IDispatch {
public:
    tv::Variant Invoke(std::string_view, tv::InvokeKind, std::vector<tv::Variant>&) override { return {}; }
};

// Resolves small ids to a few fixed objects and hands the same ids back when encoding.
class FuzzMarshaller : public tv::ObjectMarshaller {
public:
    FuzzMarshaller()
    {
        for (std::uint64_t id = 0; id < 4; ++id) objects_[id] = std::make_shared<Obj>();
    }
    std::uint64_t encode(const tv::DispatchPtr& object) override
    {
        for (const auto& [id, o] : objects_) {
            if (o == object) return id;
        }
        std::abort();
    }
    tv::DispatchPtr decode(std::uint64_t id) override
    {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : it->second;
    }

private:
    std::map<std::uint64_t, tv::DispatchPtr> objects_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzMarshaller marshaller;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tv::Variant first;
    try {
        first = tv::DecodeVariant(input, &marshaller);
    } catch (const tv::EDecodeError&) {
        return 0;
    }
    const std::string wire = tv::EncodeVariant(first, &marshaller);
    const tv::Variant second = tv::DecodeVariant(wire, &marshaller);
    if (!(first == second) || second.Type() != first.Type()) std::abort();
    if (tv::EncodeVariant(second, &marshaller) != wire) std::abort();
    return 0;
}
