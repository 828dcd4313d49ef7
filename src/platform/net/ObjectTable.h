#pragma once
// The server side of remote object references: the objects a session has handed to its
// client, by id. An id is valid until the client releases it or the session ends; the table
// holds a reference, so an object lives as long as the client may still call it.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/variant/VariantStream.h"

namespace tv {

class ObjectTable : public ObjectMarshaller {
public:
    explicit ObjectTable(std::size_t maxObjects = 100000) : maxObjects_(maxObjects) {}

    // Raises EVariantError when the session already holds maxObjects objects.
    std::uint64_t encode(const DispatchPtr& object) override;
    DispatchPtr decode(std::uint64_t id) override;

    void Release(const std::vector<std::uint64_t>& ids);
    void Clear();
    std::size_t Size() const { return byId_.size(); }

private:
    std::size_t maxObjects_;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, DispatchPtr> byId_;
    std::map<const IDispatch*, std::uint64_t> byObject_;
};

}  // namespace tv
