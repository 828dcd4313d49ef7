/*
 * Owns the root row table and the numbered nested row tables of one store; Clear empties them all,
 * bumps the generation so stale nested numbers can be detected, and tells the root's observers of
 * the reset.
 */
#include "platform/data/DataStore.h"

namespace tv::dataimpl {

const StoreLevel* StoreLevel::Child(int slot) const {
    for (const auto& [s, level] : nested)
        if (s == slot) return level.get();
    return nullptr;
}

DataStore::DataStore(std::unique_ptr<StoreLevel> root)
    : rootLevel_(std::move(root)), root_(std::make_unique<RowTable>(*this, *rootLevel_)) {
    // This empty slot at index 0 keeps NewNested from ever returning 0.
    nested_.emplace_back();  // number 0 means "no table"
}

std::uint32_t DataStore::NewNested(const StoreLevel& level) {
    nested_.push_back(std::make_unique<RowTable>(*this, level));
    return static_cast<std::uint32_t>(nested_.size() - 1);
}

RowTable* DataStore::Nested(std::uint32_t id) {
    return id < nested_.size() ? nested_[id].get() : nullptr;
}

void DataStore::Clear() {
    root_->Clear();
    for (auto& t : nested_)
        if (t) t->Clear();
    nested_.resize(1);
    ++generation_;
    arena_.Clear();
    moreData = false;
    root_->NotifyReset();
}

}  // namespace tv::dataimpl
