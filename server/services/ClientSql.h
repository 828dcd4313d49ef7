#pragma once
// Ad-hoc SQL sent by a client: translated from T-SQL, then run one statement at a time, read-only,
// over the company's tables and the system tables open to clients (users, power records and
// settings are not). Statement batches may also change the company's document tables.

#include <string>
#include <vector>

#include "ServerSession.h"

namespace tv {

const TableLimits& ClientReadLimits();
const TableLimits& ClientWriteLimits();

std::string TranslateClientSql(std::string_view sql);
SqlRows RunClientQuery(const ServerSession& session, std::string_view sql, const SqlParams& params = {});
// Splits a batch at the semicolons between statements (not inside literals or comments).
std::vector<std::string> SplitStatements(std::string_view sql);

}  // namespace tv
