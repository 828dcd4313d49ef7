#pragma once
// The SQLite back end: the system database is the connection's main database, each company
// database a file of its own attached under its database name, so that "DEMO.EQTMJ" and the
// resolved "$$EQTMJ" name the same table. Client statements are checked by SQLite's authorizer
// while they are prepared: a refused table or a write stops them before they run.

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tv {

struct SqliteAuthContext;

class SqliteStorage final : public Storage {
public:
    // dataDir holds system.db and one <NAME>.db per company database; an empty path keeps every
    // database in memory (for tests), where a company database lives as long as the connection.
    static std::unique_ptr<SqliteStorage> Open(const std::filesystem::path& dataDir);
    // The most memory SQLite may take in this process, over all connections (0: no limit). Past
    // it a statement fails with kMemoryLimit instead of the daemon growing without end.
    static void SetProcessMemoryLimit(std::int64_t bytes);
    ~SqliteStorage() override;

    std::string BackendName() const override { return "sqlite"; }
    int SqlDialect() const override { return 1; }
    int CodePage() const override { return codePage_; }
    void SetCodePage(int codePage) override { codePage_ = codePage; }

    bool CompanyDatabaseExists(std::string_view name) override;
    void OpenCompany(std::string_view name, bool create = false) override;
    std::string CompanyDatabase() const override { return company_; }

    void Exec(std::string_view sql, const SqlParams& params = {}) override;
    void ExecScript(std::string_view sql) override;
    bool TryExec(std::string_view sql, const SqlParams& params = {}, std::string* error = nullptr) noexcept override;
    SqlRows Query(std::string_view sql, const SqlParams& params = {}) override;
    SqlRows QueryRepeated(std::string_view sql, const SqlParams& params) override;
    void ExecMany(std::string_view sql, const std::vector<SqlParams>& rows) override;
    std::int64_t ChangedRows() const override;
    std::uint64_t WriteCount() const override;

    SqlRows QueryLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) override;
    void ExecLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) override;

    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;

    std::vector<std::string> Tables(StorageScope scope) override;

private:
    explicit SqliteStorage(std::filesystem::path dataDir);
    struct Statement;
    class WriterQueue;

    std::string ToDb(std::string_view text) const;
    std::string FromDb(std::string_view utf8) const;
    // Converts, resolves the company names and prepares exactly one statement.
    Statement Prepare(std::string_view sql, SqliteAuthContext* auth);
    void Bind(Statement& st, const SqlParams& params);
    // maxBytes > 0: the rows may take at most this much memory (kMemoryLimit).
    SqlRows Run(Statement& st, bool collect, std::int64_t maxBytes = 0);
    [[noreturn]] void Fail(int code, std::string_view sql, std::string_view what = {}) const;
    std::filesystem::path CompanyFile(std::string_view name) const;

    sqlite3* db_ = nullptr;
    std::filesystem::path dataDir_;
    bool inMemory_ = false;
    int codePage_ = 936;
    std::string company_;                  // upper case, empty when none
    std::set<std::string> attached_;       // upper-case names of attached company databases
    int txDepth_ = 0;
    std::uint64_t otherWrites_ = 0;  // scripts and company switches, for WriteCount
    std::shared_ptr<WriterQueue> writers_;  // the installation's, in this process (none in memory)
    std::vector<std::unique_ptr<Statement>> repeated_;  // kept prepared, the latest used last
};

}  // namespace tv
