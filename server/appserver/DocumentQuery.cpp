#include "DocumentQuery.h"

#include "services/ClientSql.h"

namespace tv {

SqlRows QueryDocuments(HubConnection& c, const std::string& selectList, const std::string& condition,
                       const std::string& order) {
    const DocumentTableDef& h = c.Program().header;
    SqlParams params;
    std::string sql = "SELECT " + selectList + " FROM $$" + h.table + " " + h.table + h.joins + " WHERE (" +
                      c.Rights().QueryFilter(h.table, params) + ")";
    // Line breaks around the client's text end any comment it holds at its own line.
    if (!condition.empty()) sql += " AND (\n" + condition + "\n)";
    std::string by = order;
    if (by.empty())
        for (const auto& k : h.key) by += (by.empty() ? "" : ", ") + h.table + "." + k;
    sql += " ORDER BY\n" + by + "\n";
    if (c.topRow > 0) sql += " LIMIT " + std::to_string(c.topRow);
    return c.db().QueryLimited(sql, params, ClientReadLimits());
}

}  // namespace tv
