#pragma once
// The records behind one client data set and its clones: the record layout of each level,
// the arena that holds the records, the top-level rows and the nested row tables.
//
// A nested data-set field stores in its master record the number of the row table that holds
// that master row's lines; the table lives here, so its lines and their change log travel
// with the master row and are reached by every cursor over the store.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/RecordLayout.h"
#include "platform/data/RowTable.h"

namespace tv::dataimpl {

struct StoreLevel {
    RecordLayout layout;
    // For each nested slot, the level of its lines.
    std::vector<std::pair<int, std::unique_ptr<StoreLevel>>> nested;
    const StoreLevel* Child(int slot) const;
};

class DataStore {
public:
    explicit DataStore(std::unique_ptr<StoreLevel> root);
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    const StoreLevel& RootLevel() const { return *rootLevel_; }
    RowTable& Root() { return *root_; }
    RecordArena& Arena() { return arena_; }

    // A new empty table for the lines nested in one master row; 0 is never used.
    std::uint32_t NewNested(const StoreLevel& level);
    RowTable* Nested(std::uint32_t id);

    // Empties everything (rows, nested tables, arena); observers get a reset. Nested tables
    // are freed, so holders of a nested table number check Generation() before using it.
    void Clear();
    std::uint64_t Generation() const { return generation_; }

    bool moreData = false;  // the provider has records not fetched yet

private:
    std::unique_ptr<StoreLevel> rootLevel_;
    RecordArena arena_;
    std::unique_ptr<RowTable> root_;
    std::vector<std::unique_ptr<RowTable>> nested_;
    std::uint64_t generation_ = 1;
};

}  // namespace tv::dataimpl
