#pragma once
// The PostgreSQL back end, for many users on many machines. One installation is one database:
// the system tables live in the schema "system", each company database is a schema named after
// it in lower case, so "DEMO.EQTMJ", "DEMO..EQTMJ" and "$$EQTMJ" name one table, and the
// search path (company, system) finds unqualified names as SQLite finds them.
//
//   auto db = PostgresStorage::Open("host=db1 dbname=tarvo user=tarvo");
//   db->OpenCompany("DEMO");
//
// Texts: the database is UTF-8 and so is the connection (client_encoding UTF8); texts in the
// storage's code page are converted here with the same converter as the SQLite back end, since
// the server's own GBK and BIG5 tables lack the user-defined areas of code pages 936 and 950.
// Result column names come back upper case (PostgreSQL folds unquoted names to lower).
//
// Client statements run as the installation's roles "<database>_reader" (SELECT only) and
// "<database>_writer" (also changes company tables), created on first open when the login may
// create roles, inside a read-only subtransaction for queries, after the checks of
// PostgresClientSql.h. Write transactions of one installation take one advisory lock, so
// writers follow each other as they do on SQLite and a read-check-write never loses an update.

#include <map>
#include <memory>
#include <string>

#include "Storage.h"

struct pg_conn;
struct pg_result;

namespace tv {

class ColumnTextCache;

class PostgresStorage final : public Storage {
public:
    // conninfo: a libpq connection string or URI. Raises EStorageError when the connection
    // fails; the message never contains the password.
    static std::unique_ptr<PostgresStorage> Open(const std::string& conninfo);
    ~PostgresStorage() override;
    // Runs statements (CREATE DATABASE and the like) on a connection that is not an
    // installation: nothing is created there first.
    static void ExecMaintenance(const std::string& conninfo, const std::string& sql);

    std::string BackendName() const override { return "postgres"; }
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
    void ExecMany(std::string_view sql, const std::vector<SqlParams>& rows) override;
    SqlRows QueryRepeated(std::string_view sql, const SqlParams& params) override;
    // Sends the prepared statement at once; the rows are read when taken or when this
    // connection next has something else to do.
    std::unique_ptr<SentQuery> SendRepeated(std::string_view sql, const SqlParams& params) override;
    std::unique_ptr<SqlResultView> QueryRepeatedView(std::string_view sql, const SqlParams& params) override;
    std::int64_t ChangedRows() const override { return changed_; }
    std::uint64_t WriteCount() const override { return writes_; }

    SqlRows QueryLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) override;
    void ExecLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) override;

    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;

    std::vector<std::string> Tables(StorageScope scope) override;
    void HideFromClients(std::string_view table, StorageScope scope) override;

    static constexpr const char* kSystemSchema = "system";

private:
    explicit PostgresStorage(pg_conn* conn);
    struct Result;
    struct BoundStatement;
    class Pending;
    class ResultView;

    void Setup();
    void EnsureRoles();
    void GrantSchema(const std::string& schema, bool company);
    void ApplyEncoding();
    std::string ToWire(std::string_view text) const;
    std::string FromWire(std::string_view text) const;
    std::string Resolve(std::string_view sql) const;
    BoundStatement BindParams(const std::string& resolved, const SqlParams& params) const;
    // The values of one row for a statement BindParams numbered; texts that need no conversion
    // are read where they are, so `params` must outlive the call that sends them.
    void BindValues(BoundStatement& b, const std::string& resolved, const SqlParams& params) const;
    Result Run(const std::string& sql, const SqlParams& params, bool collect);
    // A client query's rows, fetched one at a time and given up once they take more than
    // maxBytes (kMemoryLimit), so that a huge result never sits whole in libpq.
    SqlRows RunRows(const std::string& resolved, const SqlParams& params, std::int64_t maxBytes);
    Result RunSimple(const std::string& sql);
    // The name QueryRepeated's statement is prepared under (preparing it the first time), or
    // null past the number a connection keeps.
    const std::string* PreparedName(const BoundStatement& b, const std::string& resolved);
    // A statement QueryRepeated runs, prepared when it may be.
    Result RunRepeated(const std::string& resolved, const SqlParams& params);
    // Reads the rows of the statement sent ahead, if one is out: the connection then takes the
    // next statement. Every use of the connection starts here (ApplyEncoding calls it).
    void Settle();
    // Something this connection does that may change what a statement sent ahead reads.
    void Wrote() { ++writes_; }
    SqlRows Collect(const Result& r) const;
    // Appends the rows of r to out (and its column names, when out has none yet).
    void Collect(const Result& r, SqlRows& out, ColumnTextCache& texts) const;
    SqlRows RunLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits, bool write);
    EStorageError ErrorOf(pg_result* res, const std::string& sql) const;
    [[noreturn]] void Fail(pg_result* res, const std::string& sql) const;

    pg_conn* conn_ = nullptr;
    int codePage_ = 936;
    std::string wireEncoding_;  // the client_encoding in force
    std::string company_;       // upper case
    std::string readerRole_, writerRole_;
    bool rolesReady_ = false;
    int txDepth_ = 0;
    std::int64_t changed_ = 0;
    std::map<std::string, std::string> prepared_;  // statement text and parameter types -> its name
    Pending* pending_ = nullptr;  // the statement sent ahead whose rows are still on the wire
    std::uint64_t writes_ = 0;    // counts Wrote()
};

}  // namespace tv
