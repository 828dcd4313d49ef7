/*
 * Maps the objects a session hands its client to ids and back, through two maps that encode fills
 * and Release and Clear empty in step. Ids come from a counter that starts at 1 and is never
 * reset, so a released id is not handed out again.
 */
#include "ObjectTable.h"

#include "platform/base/Exceptions.h"

namespace tv {

std::uint64_t ObjectTable::encode(const DispatchPtr& object) {
    if (!object) throw EVariantError("No object to send");
    auto it = byObject_.find(object.get());
    // An object that was already sent keeps its first id, so sending it again adds no entry and
    // does not count against maxObjects_.
    if (it != byObject_.end()) return it->second;
    if (byId_.size() >= maxObjects_) throw EVariantError("The session holds too many server objects");
    const std::uint64_t id = next_++;
    byId_[id] = object;
    byObject_[object.get()] = id;
    return id;
}

DispatchPtr ObjectTable::decode(std::uint64_t id) {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void ObjectTable::Release(const std::vector<std::uint64_t>& ids) {
    for (auto id : ids) {
        auto it = byId_.find(id);
        if (it == byId_.end()) continue;
        byObject_.erase(it->second.get());
        byId_.erase(it);
    }
}

void ObjectTable::Clear() {
    byObject_.clear();
    byId_.clear();
}

}  // namespace tv
