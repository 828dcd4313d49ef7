/*
 * Builds the two statements a document form reads with: QueryDocuments selects the headers once,
 * and LineCondition gives the WHERE part that selects the lines of a range of those header rows.
 * The provider keeps the header rows and passes ranges of them, with the header key positions, to
 * LineCondition. LineCondition appends one parameter per placeholder to the caller's SqlParams, in
 * the order the placeholders appear in the text.
 */
#include "DocumentQuery.h"

#include <unordered_map>

#include "services/ClientSql.h"

namespace tv {

// The header table is aliased as its own name after the $$ prefix, so the joins, the rights filter
// and the condition can qualify its columns with it. The rights filter adds its parameters first;
// the condition and order go in as text.
SqlRows QueryDocuments(HubConnection& c, const std::string& selectList, const std::string& condition,
                       const std::string& order) {
    const DocumentTableDef& h = c.Program().header;
    SqlParams params;
    std::string sql = "SELECT " + selectList + " FROM $$" + h.table + " " + h.table + h.joins + " WHERE (" +
                      c.Rights().QueryFilter(h.table, params) + ")";
    // Line breaks around the client's text end any comment it holds at its own line.
    if (!condition.empty()) sql += " AND (\n" + condition + "\n)";
    // With no order from the form, headers come in header key order: the key columns, each
    // qualified with the table name.
    std::string by = order;
    if (by.empty())
        for (const auto& k : h.key) by += (by.empty() ? "" : ", ") + h.table + "." + k;
    sql += " ORDER BY\n" + by + "\n";
    // A topRow of zero or less adds no LIMIT.
    if (c.topRow > 0) sql += " LIMIT " + std::to_string(c.topRow);
    return c.db().QueryLimited(sql, params, ClientReadLimits());
}

// The lines of the headers [from, to) as a condition the body's key index answers: the last
// header key in a list per value of the others ("TL001 = ? AND TL002 IN (?, ?, ...)").
std::string LineCondition(const DocumentTableDef& body, const std::vector<std::vector<Variant>>& rows,
                          std::size_t from, std::size_t to, const std::vector<int>& keyAt, SqlParams& params,
                          std::size_t padTo) {
    // Groups the headers by all key parts but the last, in order of first appearance. E.g. keys
    // (A,1), (A,2), (B,7) give "(k1 = ? AND k2 IN (?, ?)) OR (k1 = ? AND k2 IN (?))" with
    // parameters A, 1, 2, B, 7.
    const std::size_t n = keyAt.size();
    std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t r = from; r < to; ++r) {
        std::string prefix;
        for (std::size_t i = 0; i + 1 < n; ++i) prefix += VarToStr(rows[r][static_cast<std::size_t>(keyAt[i])]) + '\x01';
        auto [it, added] = groupOf.emplace(prefix, groups.size());
        if (added) groups.push_back({prefix, {}});
        groups[it->second].second.push_back(r);
    }
    // Padding repeats the last header's key value in the last group. E.g. 2 headers with padTo 3
    // add one more copy, so the IN lists hold 3 placeholders like a full packet; the repeated
    // value selects no extra lines.
    if (padTo > to - from && !groups.empty()) {
        auto& last = groups.back().second;
        const std::size_t repeated = last.back();
        last.resize(last.size() + padTo - (to - from), repeated);
    }
    std::string where;
    for (const auto& [prefix, members] : groups) {
        where += where.empty() ? "(" : " OR (";
        for (std::size_t i = 0; i + 1 < n; ++i) {
            where += body.table + "." + body.key[i] + " = ? AND ";
            // The shared prefix values are read from the group's first header, since every member
            // has the same ones.
            params.push_back(rows[members[0]][static_cast<std::size_t>(keyAt[i])]);
        }
        where += body.table + "." + body.key[n - 1] + " IN (";
        for (std::size_t m = 0; m < members.size(); ++m) {
            where += m ? ", ?" : "?";
            params.push_back(rows[members[m]][static_cast<std::size_t>(keyAt[n - 1])]);
        }
        where += "))";
    }
    return where;
}

}  // namespace tv
