/*
 * Stores index definitions by value in a vector looked up by case-insensitive name. It answers,
 * per field, whether an index sorts that field descending or compares it without case, from the
 * index-wide option or from the field's presence in a ';' list.
 */
#include "platform/data/IndexDefs.h"

#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

std::vector<std::string> SplitFieldNames(std::string_view names) {
    std::vector<std::string> out;
    // Each piece is trimmed and empty pieces are dropped: "A;;B " gives {"A", "B"}.
    for (const std::string& part : SplitString(names, ';')) {
        std::string t = Trim(part);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

namespace {
bool Listed(std::string_view list, std::string_view field) {
    for (const auto& f : SplitFieldNames(list))
        if (SameText(f, field)) return true;
    return false;
}
}  // namespace

bool TIndexDef::IsDescending(std::string_view field) const {
    // The option wins over the list: with ixDescending every field is descending, whatever
    // DescFields holds.
    return (Options & ixDescending) != 0 || Listed(DescFields, field);
}

bool TIndexDef::IsCaseInsensitive(std::string_view field) const {
    return (Options & ixCaseInsensitive) != 0 || Listed(CaseInsFields, field);
}

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
    if (IndexOf(name) >= 0) throw EDatabaseError(Format(DataMsg::DuplicateIndexName, {name}));
    // The descending and case-insensitive field lists start empty; callers fill them afterwards
    // through the returned reference.
    items_.push_back(TIndexDef{std::move(name), std::move(fields), options, {}, {}});
    return items_.back();
}

void TIndexDefs::Delete(std::string_view name) {
    int i = IndexOf(name);
    // Deleting an unknown name throws rather than being ignored.
    if (i < 0) throw EDatabaseError(Format(DataMsg::IndexNotFound, {std::string(name)}));
    items_.erase(items_.begin() + i);
}

int TIndexDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i].Name, name)) return i;
    return -1;
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
    int i = IndexOf(name);
    // The pointer is into the vector, so a later Add or Delete can invalidate it.
    return i < 0 ? nullptr : &items_[i];
}

}  // namespace tv
