#pragma once
// The storage interface of the application server. One Storage is one connection: the system
// database plus, once OpenCompany has run, the company database of the session.
//
//   auto db = SqliteStorage::Open(dataDir);          // or an in-memory one for tests
//   db->OpenCompany("DEMO");
//   SqlRows r = db->Query("SELECT MJ002 FROM $$EQTMJ WHERE MJ001 = ?", {"EQ-001"});
//   { Transaction tx(*db); db->Exec(...); tx.Commit(); }   // rolls back unless committed
//
// Texts: the database stores Unicode. Statement texts, byte-string parameters and text results
// are in the storage's code page (936 unless set otherwise); kUtf8CodePage passes UTF-8 through.
// Names: "$$TABLE" and "db..table" resolve to the company's tables (SqlNames.h).
// Errors: EStorageError with the database's code and the statement; TryExec does not throw.

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "StorageError.h"
#include "platform/variant/Variant.h"

namespace tv {

using SqlParams = std::vector<Variant>;

struct SqlRows {
    std::vector<std::string> columns;            // names as the statement gives them
    std::vector<std::vector<Variant>> rows;      // Null for SQL NULL, numbers, texts in the code page
    bool empty() const { return rows.empty(); }
    int ColumnIndex(std::string_view name) const;  // case-insensitive, -1 when absent
};

// One value of a result read in place (SqlResultView), without a Variant.
struct SqlValue {
    enum Kind : std::uint8_t { Null, Int, Float, Text, Other };
    Kind kind = Null;
    std::int64_t i = 0;
    double f = 0;
    std::string_view text;           // Text: bytes in the code page of the query
    const Variant* other = nullptr;  // Other: anything else (truth values, bytes), boxed

    static SqlValue Of(const Variant& v);  // Null, Text or Other
    Variant ToVariant() const;             // as SqlRows would hold it
};

// The rows of a result read where they are, for a reader that copies each value on once (the
// provider writing packets): no Variant per value. A value's bytes last until the next Value
// of the same column.
class SqlResultView {
public:
    virtual ~SqlResultView() = default;
    virtual std::size_t RowCount() const = 0;
    virtual SqlValue Value(std::size_t row, std::size_t column) = 0;
};

// A view of rows already read into Variants.
class SqlRowsView final : public SqlResultView {
public:
    explicit SqlRowsView(SqlRows rows) : rows_(std::move(rows)) {}
    std::size_t RowCount() const override { return rows_.rows.size(); }
    SqlValue Value(std::size_t row, std::size_t column) override { return SqlValue::Of(rows_.rows[row][column]); }

private:
    SqlRows rows_;
};

inline SqlValue SqlValue::Of(const Variant& v) {
    SqlValue out;
    if (v.IsBlank()) return out;
    if (v.Type() == varString) {
        out.kind = Text;
        out.text = v.RawString();
    } else {
        out.kind = Other;
        out.other = &v;
    }
    return out;
}

inline Variant SqlValue::ToVariant() const {
    switch (kind) {
        case Null: return Variant::Null();
        case Int:
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
                return Variant(static_cast<int>(i));
            return Variant(static_cast<long long>(i));
        case Float: return Variant(f);
        case Text: return Variant(text);
        case Other: return *other;
    }
    return Variant::Null();
}

// What a restricted statement may touch. Names are table names in upper case.
struct TableLimits {
    std::set<std::string> readSystem;    // system tables a client may read
    std::set<std::string> readCompany;   // company tables a client may read
    std::set<std::string> writeCompany;  // company tables a client may change (batches only)
    bool allCompanyReadable = false;     // every table of the session's company database
};

enum class StorageScope { System, Company };

// A repeated query sent ahead of the moment its rows are wanted (Storage::SendRepeated).
// Dropping it unread is allowed.
class SentQuery {
public:
    virtual ~SentQuery() = default;
    // The rows as QueryRepeated would give them now, or what it would raise; once only.
    virtual SqlRows Take() = 0;
    // The same rows, or the same failure, read in place.
    virtual std::unique_ptr<SqlResultView> TakeView() { return std::make_unique<SqlRowsView>(Take()); }
};

// What one client statement (QueryLimited, ExecLimited) may spend. A statement over a limit is
// stopped and raises EStorageError kTimeLimit or kMemoryLimit; the connection stays usable.
struct ClientStatementLimits {
    int timeoutMs = 30000;                      // 0: no limit
    std::int64_t maxValueBytes = 64ll << 20;     // the longest text or blob it may build
    std::int64_t maxResultBytes = 256ll << 20;   // what its rows may take in the server's memory
    std::int64_t maxAttachmentBytes = 20ll << 20;  // the largest file a client may attach
};

// "30 s", "1500 ms": a time limit as the refusal names it.
inline std::string TimeLimitText(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

inline constexpr int kUtf8CodePage = 65001;

class Storage {
public:
    virtual ~Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    virtual std::string BackendName() const = 0;
    // 0: tables qualified as database..table; 1: database.table (answered to "SQLTYPE").
    virtual int SqlDialect() const = 0;

    virtual int CodePage() const = 0;
    virtual void SetCodePage(int codePage) = 0;

    // Company databases. OpenCompany makes `name` the session's company database (creating it
    // when `create`), and raises EStorageError for an invalid name or a missing database.
    virtual bool CompanyDatabaseExists(std::string_view name) = 0;
    virtual void OpenCompany(std::string_view name, bool create = false) = 0;
    virtual std::string CompanyDatabase() const = 0;

    // Unrestricted statements: the server's own, never a client's text. Exec runs one statement
    // with parameters; ExecScript runs several statements without parameters.
    virtual void Exec(std::string_view sql, const SqlParams& params = {}) = 0;
    virtual void ExecScript(std::string_view sql) = 0;
    virtual bool TryExec(std::string_view sql, const SqlParams& params = {}, std::string* error = nullptr) noexcept = 0;
    virtual SqlRows Query(std::string_view sql, const SqlParams& params = {}) = 0;
    // The same as Query for a statement this connection runs again and again with other values
    // (its text naming its columns, never "*"): a back end may keep it prepared.
    virtual SqlRows QueryRepeated(std::string_view sql, const SqlParams& params) { return Query(sql, params); }
    // QueryRepeated ahead of time: a back end with a server of its own may start on it at once
    // and keep working while the caller does something else. The connection stays usable
    // meanwhile (its next statement waits for these rows), and when this connection has written
    // anything since the send, Take runs the statement again. Here it runs at Take.
    virtual std::unique_ptr<SentQuery> SendRepeated(std::string_view sql, const SqlParams& params);
    // QueryRepeated's rows read in place.
    virtual std::unique_ptr<SqlResultView> QueryRepeatedView(std::string_view sql, const SqlParams& params) {
        return std::make_unique<SqlRowsView>(QueryRepeated(sql, params));
    }
    // One statement run once per parameter row, in order (a back end may prepare it once).
    virtual void ExecMany(std::string_view sql, const std::vector<SqlParams>& rows) {
        for (const auto& params : rows) Exec(sql, params);
    }
    virtual std::int64_t ChangedRows() const = 0;
    // Grows with whatever this connection does that may change what it reads (writes, scripts,
    // another company): rows read ahead are still the answer while it stays the same.
    virtual std::uint64_t WriteCount() const = 0;

    // Client statements. QueryLimited runs exactly one read-only statement that reads only the
    // tables `limits` allows; ExecLimited one statement that may also change the writable tables.
    // A refusal raises EStorageError kRefused and changes nothing.
    virtual SqlRows QueryLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) = 0;
    virtual void ExecLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) = 0;
    void SetClientLimits(const ClientStatementLimits& limits) { clientLimits_ = limits; }
    const ClientStatementLimits& ClientLimits() const { return clientLimits_; }

    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // Table names (upper case) in one scope.
    virtual std::vector<std::string> Tables(StorageScope scope) = 0;

    // Puts a table (of the system, or of the open company) out of reach of client statements
    // below their checks too: on PostgreSQL the roles they run as lose every right on it.
    // SQLite has no roles; its authorizer is the only gate there.
    virtual void HideFromClients(std::string_view /*table*/, StorageScope /*scope*/) {}

protected:
    Storage() = default;
    ClientStatementLimits clientLimits_;
};

inline std::unique_ptr<SentQuery> Storage::SendRepeated(std::string_view sql, const SqlParams& params) {
    class Deferred final : public SentQuery {
    public:
        Deferred(Storage& db, std::string_view sql, const SqlParams& params) : db_(db), sql_(sql), params_(params) {}
        SqlRows Take() override { return db_.QueryRepeated(sql_, params_); }

    private:
        Storage& db_;
        std::string sql_;
        SqlParams params_;
    };
    return std::make_unique<Deferred>(*this, sql, params);
}

// Switches the storage's code page for a scope (the server's own UTF-8 texts, for example).
class CodePageScope {
public:
    CodePageScope(Storage& storage, int codePage) : storage_(storage), saved_(storage.CodePage()) {
        storage_.SetCodePage(codePage);
    }
    ~CodePageScope() { storage_.SetCodePage(saved_); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    Storage& storage_;
    int saved_;
};

// Rolls back in its destructor unless committed; never throws from there.
class Transaction {
public:
    explicit Transaction(Storage& storage) : storage_(storage) { storage_.Begin(); }
    ~Transaction() {
        if (!done_) storage_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        storage_.Commit();
        done_ = true;
    }

private:
    Storage& storage_;
    bool done_ = false;
};

}  // namespace tv
