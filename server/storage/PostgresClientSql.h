#pragma once
// The checks PostgreSQL needs before it runs a client's statement, where SQLite has its
// authorizer. Two halves:
//   - before the statement reaches the server: one statement, the right kind of statement, no
//     function outside a small list (set_config and friends could leave the client's role), and
//     no dollar-quoted or backslash-escaped literal that would make our lexer and the server's
//     disagree about where a literal ends;
//   - from the plan (EXPLAIN (VERBOSE, FORMAT JSON)): every table the statement reads or writes,
//     with its schema, to hold against the table limits.
// The statement then runs as the read-only (or writer) role inside a read-only (or ordinary)
// subtransaction, so the database enforces the rest.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct TableLimits;

// Raises EStorageError kRefused with the reason. `sql` is the resolved statement text.
void CheckPostgresClientStatement(std::string_view sql, bool allowWrite);

struct PlanRelation {
    std::string schema;   // lower case, as the catalogue has it
    std::string table;
    bool written = false;  // the target of an insert, update or delete
};

// Every relation a JSON plan names, in plan order.
std::vector<PlanRelation> PlanRelations(std::string_view jsonPlan);

// Raises EStorageError kRefused when a relation is outside the limits. The company schema and
// the system schema are lower case.
void CheckPlanAgainstLimits(const std::vector<PlanRelation>& relations, const TableLimits& limits,
                            std::string_view companySchema, std::string_view systemSchema, bool allowWrite,
                            std::string_view statement);

}  // namespace tv
