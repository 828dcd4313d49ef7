#pragma once
// The statement that selects a program's documents for a form: the given select list over the
// header table and its joins, the user's rights on records, the form's condition and order
// (already checked, ClientFragment.h) and the top-row limit. It runs through QueryLimited, so
// whatever the condition names must be readable by clients.

#include <string>

#include "HubConnection.h"

namespace tv {

SqlRows QueryDocuments(HubConnection& c, const std::string& selectList, const std::string& condition,
                       const std::string& order);

// The lines of the header rows [from, to) (header keys at keyAt) as a condition the body's key
// index answers: the last header key in a list per value of the others, "A = ? AND B IN (?, ...)".
// With padTo, the last list repeats its last value until the lists hold padTo values in all, so
// fewer headers than padTo give the statement text of padTo headers.
std::string LineCondition(const DocumentTableDef& body, const std::vector<std::vector<Variant>>& rows,
                          std::size_t from, std::size_t to, const std::vector<int>& keyAt, SqlParams& params,
                          std::size_t padTo = 0);

}  // namespace tv
