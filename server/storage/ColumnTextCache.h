#pragma once
// The texts of a result column repeat from row to row (codes, units, names, the document a line
// belongs to). The last text of each column is kept converted, so a repeat costs a comparison
// and a shared copy of the value instead of a code-page conversion and an allocation. Texts in
// a Variant are never changed in place, so rows may share them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant/Variant.h"

namespace tv {

class ColumnTextCache {
public:
    explicit ColumnTextCache(std::size_t columns = 0) : last_(columns) {}
    void Resize(std::size_t columns) {
        if (last_.size() != columns) last_.resize(columns);
    }

    // The value of `raw` (the database's bytes) in column `column`; `convert` makes the text.
    template <class Convert>
    const Variant& Get(std::size_t column, std::string_view raw, Convert&& convert) {
        Entry& e = last_[column];
        if (e.valid && raw == e.raw) return e.value;
        e.value = Variant(convert(raw));
        // Long texts (memos) seldom repeat and would only be copied once more.
        e.valid = raw.size() <= kLongest;
        if (e.valid) e.raw.assign(raw);
        return e.value;
    }

private:
    static constexpr std::size_t kLongest = 256;
    struct Entry {
        std::string raw;
        Variant value;
        bool valid = false;
    };
    std::vector<Entry> last_;
};

}  // namespace tv
