#pragma once
// Named index definitions of a client data set: the fields (separated by ";"), which of them
// sort descending or without regard to case, and the options.
//
//   cds.IndexDefs.Add("byDateDesc", "TK003;TK002", ixDescending);
//   cds.AddIndex("byName", "NAME", 0, /*descFields*/ "", /*caseInsFields*/ "NAME");
//   cds.SetIndexName("byDateDesc");

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/DataTypes.h"

namespace tv {

struct TIndexDef {
    std::string Name;
    std::string Fields;
    TIndexOptions Options = 0;
    std::string DescFields;     // fields sorted descending (all of them with ixDescending)
    std::string CaseInsFields;  // fields compared without case (all with ixCaseInsensitive)

    bool IsDescending(std::string_view field) const;
    bool IsCaseInsensitive(std::string_view field) const;
};

class TIndexDefs {
public:
    TIndexDef& Add(std::string name, std::string fields, TIndexOptions options = 0);
    void Delete(std::string_view name);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TIndexDef& operator[](int i) const { return items_[i]; }
    TIndexDef& operator[](int i) { return items_[i]; }
    int IndexOf(std::string_view name) const;  // case-insensitive, -1 when absent
    const TIndexDef* Find(std::string_view name) const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TIndexDef> items_;
};

// "A;B; C" → {"A", "B", "C"}; empty names are dropped.
std::vector<std::string> SplitFieldNames(std::string_view names);

}  // namespace tv
