/*
 * Implements Storage on SQLite with one connection per object. It keeps a system database file in
 * the data directory and attaches one file per company, or memory databases when the directory is
 * empty. Every statement passes through Prepare, which resolves company table names and, for
 * client statements, installs the authorizer. Bind then maps parameters to values, and Run steps
 * the statement and turns its rows into Variants. ClientLimitScope bounds client statements by
 * time and value size, and outermost transactions of one directory in this process wait their turn
 * in a shared WriterQueue before BEGIN IMMEDIATE.
 */
#include "SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

#include "ColumnTextCache.h"
#include "SqlNames.h"
#include "SqlTokens.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace fs = std::filesystem;

// Names match without regard to case, and the first match wins; -1 means no such column.
int SqlRows::ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (SameText(columns[i], name)) return static_cast<int>(i);
    return -1;
}

// Write transactions of one installation in this process take turns in the order they ask.
// Left to SQLite's busy handler alone, whose waits grow to 100 ms, one writer can lose the race
// again and again and give up while the others save hundreds of documents a second.
class SqliteStorage::WriterQueue {
public:
    // Every storage of the process that opens the same directory shares one queue. The map holds
    // weak pointers, so a queue lives while some storage holds it, and a later Open after all are
    // gone makes a new one.
    static std::shared_ptr<WriterQueue> For(const fs::path& dir) {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<WriterQueue>> queues;
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = queues[fs::weakly_canonical(dir).string()];
        std::shared_ptr<WriterQueue> q = slot.lock();
        if (!q) slot = q = std::make_shared<WriterQueue>();
        return q;
    }

    // False when the turn did not come within `limit`.
    bool Enter(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Each caller draws a ticket and waits until it is at the front of the line and nobody is
        // inside, so writers enter in the order they asked.
        const std::uint64_t me = next_++;
        waiting_.push_back(me);
        if (!turn_.wait_for(lock, limit, [&] { return !busy_ && waiting_.front() == me; })) {
            // A caller that times out leaves the line and wakes the others, because the waiter
            // behind it may now be at the front.
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), me));
            turn_.notify_all();
            return false;
        }
        waiting_.pop_front();
        busy_ = true;
        return true;
    }

    void Leave() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::deque<std::uint64_t> waiting_;
    std::uint64_t next_ = 0;
    bool busy_ = false;
};

struct SqliteStorage::Statement {
    sqlite3_stmt* stmt = nullptr;
    std::string text;  // the statement as the database saw it (UTF-8), for error reports
    std::vector<int> values;  // per parameter, the index of its value (a statement run many times reads names once)
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement(Statement&& o) noexcept : stmt(o.stmt), text(std::move(o.text)), values(std::move(o.values)) {
        o.stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
};

// What the authorizer lets a client statement do; `refusal` keeps the first reason.
struct SqliteAuthContext {
    const TableLimits* limits = nullptr;
    std::string companySchema;  // upper case, empty without a company
    bool allowWrite = false;
    std::string refusal;
};

namespace {

// Functions a client statement may not call even though SQLite offers them.
bool IsForbiddenFunction(std::string_view name) {
    for (std::string_view f : {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer", "sqlite_offset"})
        if (SameText(name, f)) return true;
    return false;
}

int Authorize(void* user, int action, const char* a1, const char* a2, const char* dbName, const char*) {
    // SQLite calls this while it prepares a statement. A denial makes the prepare fail, and only
    // the first reason is kept for Prepare to report.
    auto& ctx = *static_cast<SqliteAuthContext*>(user);
    auto refuse = [&](std::string why) {
        if (ctx.refusal.empty()) ctx.refusal = std::move(why);
        return SQLITE_DENY;
    };
    const std::string table = a1 ? UpperCase(a1) : std::string();
    // A table is the company's only when its schema is the open company's, and a system table only
    // when it is in "main". Tables of any other schema are neither, so they cannot be read.
    const bool company = dbName && !ctx.companySchema.empty() && SameText(dbName, ctx.companySchema);
    const bool system = dbName && SameText(dbName, "main");
    switch (action) {
    // SELECT and recursive queries are allowed as such; what they read is checked table by table
    // under SQLITE_READ.
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return a2 && IsForbiddenFunction(a2) ? refuse(std::string("function ") + a2 + " is not allowed") : SQLITE_OK;
    case SQLITE_READ:
        if (company && (ctx.limits->allCompanyReadable || ctx.limits->readCompany.count(table))) return SQLITE_OK;
        if (system && ctx.limits->readSystem.count(table)) return SQLITE_OK;
        return refuse("table " + table + " is not open to this statement");
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // With writes off, every change is refused whatever the table. With writes on, only tables
        // in writeCompany may change, so a system table never can.
        if (!ctx.allowWrite) return refuse("the statement would change " + table + "; only reading is allowed here");
        if (company && ctx.limits->writeCompany.count(table)) return SQLITE_OK;
        return refuse("table " + table + " may not be changed by this statement");
    default:
        return refuse("this kind of statement is not allowed here");
    }
}

// The databases hold password hashes: the owner alone may read them. SQLite gives its WAL and
// shared-memory files the mode of the database file, so creating that one 0600 covers all
// three; files left readable by an older version are closed up as they are opened.
// An existing file is never opened here: closing any descriptor of a file drops every POSIX lock
// this process holds on it, so another connection of the process (the host's beside a
// program's) would lose its locks and SQLite would answer "disk I/O error".
void CreatePrivate(const fs::path& dbFile) {
    struct stat st {};
    // Only a missing file is created. O_EXCL and O_NOFOLLOW make the create fail, instead of
    // opening, when a file or link has appeared meanwhile.
    if (::lstat(dbFile.c_str(), &st) != 0) {
        const int fd = ::open(dbFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) ::close(fd);  // else SQLite's own open says what is wrong
    } else if (S_ISREG(st.st_mode) && (st.st_mode & 077)) {
        ::chmod(dbFile.c_str(), st.st_mode & 0700);
    }
    // The side files exist only once WAL has been used. Any that are group or world readable lose
    // those bits, so 0644 becomes 0600.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = dbFile.string() + suffix;
        if (::lstat(side.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077))
            ::chmod(side.c_str(), st.st_mode & 0700);
    }
}

// Holds a client statement to its limits while it is prepared and run: a progress handler stops
// it at the deadline, the length limit bounds every text or blob it builds (zeroblob, printf,
// group_concat...). Both are put back afterwards, for the server's own statements.
class ClientLimitScope {
public:
    ClientLimitScope(sqlite3* db, const ClientStatementLimits& limits) : db_(db), limits_(limits) {
        // sqlite3_limit returns the limit it replaces, and the destructor restores that value. The
        // new value is capped at 1,000,000,000 so it fits the int the call takes.
        if (limits.maxValueBytes > 0)
            savedLength_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH,
                                         static_cast<int>(std::min<std::int64_t>(limits.maxValueBytes, 1'000'000'000)));
        if (limits.timeoutMs > 0) {
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
            // SQLite calls Tick about every 1000 virtual machine steps, and a nonzero return
            // interrupts the statement with SQLITE_INTERRUPT.
            sqlite3_progress_handler(db_, 1000, &ClientLimitScope::Tick, this);
        }
    }
    ~ClientLimitScope() {
        if (limits_.timeoutMs > 0) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (savedLength_ >= 0) sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, savedLength_);
    }
    ClientLimitScope(const ClientLimitScope&) = delete;
    ClientLimitScope& operator=(const ClientLimitScope&) = delete;

    // The database's error for a stopped statement, said as the limit that stopped it.
    [[noreturn]] void Rethrow(const EStorageError& e) const {
        // The low byte of an extended result code is its primary code; the constructor switches
        // extended codes on.
        const int base = e.Code() & 0xFF;
        if (expired_ && base == SQLITE_INTERRUPT)
            throw EStorageError("The statement was stopped: client statements may run for " +
                                    TimeLimitText(limits_.timeoutMs) + " at most",
                                EStorageError::kTimeLimit, e.Statement());
        // The size is shown rounded down to whole MB, so a 16,777,216-byte limit reads 16 MB.
        if (base == SQLITE_TOOBIG)
            throw EStorageError("The statement was stopped: it would build a text or blob over " +
                                    std::to_string(limits_.maxValueBytes >> 20) + " MB",
                                EStorageError::kMemoryLimit, e.Statement());
        if (base == SQLITE_NOMEM)
            throw EStorageError("The statement was stopped: the server's memory for statements is used up",
                                EStorageError::kMemoryLimit, e.Statement());
        // Other errors go out unchanged, with the database's own message.
        throw e;
    }

private:
    static int Tick(void* self) {
        auto& s = *static_cast<ClientLimitScope*>(self);
        // Returning 0 lets the statement go on. After the deadline, expired_ records that the
        // interrupt came from this scope, which Rethrow checks.
        if (std::chrono::steady_clock::now() < s.deadline_) return 0;
        s.expired_ = true;
        return 1;
    }

    sqlite3* db_;
    const ClientStatementLimits limits_;
    int savedLength_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    bool expired_ = false;
};

// Text after the first statement may hold only blanks, comments and semicolons. So "SELECT 1; "
// passes, while "SELECT 1; DELETE FROM T" is refused.
bool OnlyTrivia(std::string_view tail) {
    for (const auto& t : TokenizeSql(tail))
        if (!IsSqlTrivia(t) && !(t.kind == SqlTokenKind::Symbol && t.text == ";")) return false;
    return true;
}

}  // namespace

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const fs::path& dataDir) {
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(dataDir));
}

// An empty directory keeps every database in memory, with no writer queue, no files and no WAL.
SqliteStorage::SqliteStorage(fs::path dataDir) : dataDir_(std::move(dataDir)), inMemory_(dataDir_.empty()) {
    std::string file = ":memory:";
    if (!inMemory_) {
        writers_ = WriterQueue::For(dataDir_);
        std::error_code ec;
        // The directory is set to owner-only access only when this call created it; an existing
        // directory keeps its mode.
        if (!fs::exists(dataDir_, ec) && fs::create_directories(dataDir_, ec))
            fs::permissions(dataDir_, fs::perms::owner_all, fs::perm_options::replace, ec);
        file = (dataDir_ / "system.db").string();
        CreatePrivate(file);
    }
    // A Storage is one connection used by one thread at a time, so SQLite's own locking of every
    // call (a mutex per column read) buys nothing here.
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw EStorageError("Cannot open the system database " + file + ": " + msg, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    // Nothing a client sends may load code into the server.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (!inMemory_) ExecScript("PRAGMA journal_mode=WAL");
}

SqliteStorage::~SqliteStorage() {
    // Without this, a storage destroyed inside a transaction would keep its turn and block every
    // later writer of the directory.
    if (txDepth_ > 0 && writers_) writers_->Leave();  // closing rolls the transaction back
    repeated_.clear();
    sqlite3_close_v2(db_);
}

void SqliteStorage::SetProcessMemoryLimit(std::int64_t bytes) {
    // A negative limit is taken as 0. The soft limit is three quarters of the hard one, so
    // 400,000,000 bytes gives a soft limit of 300,000,000.
    sqlite3_hard_heap_limit64(std::max<std::int64_t>(bytes, 0));
    // Below the hard limit SQLite first gives back cached pages.
    sqlite3_soft_heap_limit64(std::max<std::int64_t>(bytes, 0) / 4 * 3);
}

std::string SqliteStorage::ToDb(std::string_view text) const {
    if (codePage_ == kUtf8CodePage) return std::string(text);
    return ToUtf8(text, codePage_);
}

std::string SqliteStorage::FromDb(std::string_view utf8) const {
    if (codePage_ == kUtf8CodePage) return std::string(utf8);
    return FromUtf8(utf8, codePage_);
}

void SqliteStorage::Fail(int code, std::string_view sql, std::string_view what) const {
    // With no explicit message, the connection's last error is used. Message and statement are
    // both converted to the storage's code page.
    std::string msg = what.empty() ? std::string(sqlite3_errmsg(db_)) : std::string(what);
    throw EStorageError(FromDb(msg), code, FromDb(sql));
}

fs::path SqliteStorage::CompanyFile(std::string_view name) const { return dataDir_ / (UpperCase(name) + ".db"); }

bool SqliteStorage::CompanyDatabaseExists(std::string_view name) {
    // An invalid name counts as missing instead of raising. An attached company exists even in
    // memory, where no file is looked for.
    if (!IsValidDatabaseName(name)) return false;
    if (attached_.count(UpperCase(name))) return true;
    return !inMemory_ && fs::exists(CompanyFile(name));
}

void SqliteStorage::OpenCompany(std::string_view name, bool create) {
    if (!IsValidDatabaseName(name))
        throw EStorageError("Invalid company database name '" + std::string(name) + "'", EStorageError::kBadName);
    const std::string key = UpperCase(name);
    // Reopening the current company does nothing, and does not count as a write.
    if (key == company_) return;
    if (txDepth_ > 0) throw EStorageError("Cannot change the company database inside a transaction", EStorageError::kRefused);
    // Switching companies counts as a write, so WriteCount moves even though no row changed.
    ++otherWrites_;
    if (!attached_.count(key)) {
        if (!create && !CompanyDatabaseExists(key))
            throw EStorageError("Company database " + key + " does not exist", EStorageError::kNotOpen);
        // A file-backed session keeps one company attached; memory databases must stay attached
        // or they would be lost.
        if (!inMemory_ && !company_.empty()) {
            ExecScript("DETACH DATABASE \"" + company_ + "\"");
            attached_.erase(company_);
        }
        // In memory, each company is its own :memory: database, attached once and kept for the
        // storage's lifetime.
        const std::string file = inMemory_ ? std::string(":memory:") : CompanyFile(key).string();
        if (!inMemory_) CreatePrivate(file);
        // The file name is bound as a parameter. The schema name is quoted into the text, and
        // IsValidDatabaseName has already checked it.
        Statement st = Prepare("ATTACH DATABASE ? AS \"" + key + "\"", nullptr);
        sqlite3_bind_text(st.stmt, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        Run(st, false);
        attached_.insert(key);
        if (!inMemory_) ExecScript("PRAGMA \"" + key + "\".journal_mode=WAL");
    }
    company_ = key;
}

SqliteStorage::Statement SqliteStorage::Prepare(std::string_view sql, SqliteAuthContext* auth) {
    Statement st;
    // With company DEMO, "$$EQTMJ" becomes "DEMO.EQTMJ". This resolved UTF-8 text is what gets
    // prepared and what errors report.
    st.text = ResolveCompanyTables(ToDb(sql), company_, company_.empty() ? std::string() : company_ + ".");
    // The authorizer acts only during preparation, so it is installed just around
    // sqlite3_prepare_v2 and removed before the connection prepares anything else.
    if (auth) sqlite3_set_authorizer(db_, Authorize, auth);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, st.text.c_str(), static_cast<int>(st.text.size()), &st.stmt, &tail);
    if (auth) sqlite3_set_authorizer(db_, nullptr, nullptr);
    // The refusal is checked before the return code, because a denied action makes the prepare
    // itself fail and the stored reason says more than SQLite's message.
    if (auth && !auth->refusal.empty())
        throw EStorageError("Statement refused: " + FromDb(auth->refusal), EStorageError::kRefused, FromDb(st.text));
    if (rc != SQLITE_OK) Fail(rc, st.text);
    // Text holding only blanks or comments prepares without error but yields no statement.
    if (!st.stmt) throw EStorageError("Empty statement", SQLITE_MISUSE, FromDb(st.text));
    if (tail && !OnlyTrivia(tail))
        throw EStorageError("Only one statement at a time is allowed", EStorageError::kRefused, FromDb(st.text));
    // Besides the per-table checks, a client query is refused as a whole when SQLite reports that
    // the statement may change the database.
    if (auth && !auth->allowWrite && !sqlite3_stmt_readonly(st.stmt))
        throw EStorageError("Statement refused: only reading is allowed here", EStorageError::kRefused, FromDb(st.text));
    return st;
}

void SqliteStorage::Bind(Statement& st, const SqlParams& params) {
    const int count = sqlite3_bind_parameter_count(st.stmt);
    // The parameter map is worked out once and kept with the statement; it is rebuilt only when
    // its size differs from the parameter count.
    if (st.values.size() != static_cast<std::size_t>(count)) {
        st.values.resize(static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i) {
            // "?" takes the next value in order; "?N" (and ":N") takes value N.
            int index = i;
            if (const char* name = sqlite3_bind_parameter_name(st.stmt, i)) {
                std::int32_t n = 0;
                // name + 1 skips the prefix character, so "?3" and ":3" both read 3. A name such
                // as ":id" or "?0" is refused, and the map is cleared so the next call builds it
                // again.
                if (!TryStrToInt(name + 1, n) || n < 1) {
                    st.values.clear();
                    throw EStorageError(std::string("Unsupported parameter ") + name, SQLITE_RANGE, FromDb(st.text));
                }
                index = n;
            }
            st.values[static_cast<std::size_t>(i - 1)] = index;
        }
    }
    for (int i = 1; i <= count; ++i) {
        const int index = st.values[static_cast<std::size_t>(i - 1)];
        // Values are numbered from 1, so with values {a, b}, "?2" binds b, while a "?3" in the
        // text fails here.
        if (index > static_cast<int>(params.size()))
            throw EStorageError("Missing value for parameter " + std::to_string(index), SQLITE_RANGE, FromDb(st.text));
        const Variant& v = params[static_cast<std::size_t>(index - 1)];
        int rc = SQLITE_OK;
        // The cases are tried in order. Blank goes to NULL, arrays to blobs, wide strings to UTF-8
        // text, other strings to text, booleans to 0 or 1, ordinals to 64-bit integers, numbers
        // and dates to doubles, and anything else to its string form.
        if (v.IsBlank()) {
            rc = sqlite3_bind_null(st.stmt, i);
        } else if (v.IsArray()) {
            const std::string bytes = v.Bytes();
            rc = sqlite3_bind_blob64(st.stmt, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else if (v.BaseType() == varOleStr) {
            const std::string u = WideToUtf8(v.RawWide());
            rc = sqlite3_bind_text64(st.stmt, i, u.data(), u.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (v.IsStr()) {
            const std::string& text = v.RawString();
            if (codePage_ == kUtf8CodePage || SameAsUtf8(text, codePage_)) {
                // The values outlive the statement, so SQLite may read the text where it is.
                rc = sqlite3_bind_text64(st.stmt, i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            } else {
                const std::string u = ToDb(text);
                rc = sqlite3_bind_text64(st.stmt, i, u.data(), u.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        } else if (v.BaseType() == varBoolean) {
            rc = sqlite3_bind_int(st.stmt, i, v.AsBoolean() ? 1 : 0);
        } else if (v.IsOrdinal()) {
            rc = sqlite3_bind_int64(st.stmt, i, v.AsInt64());
        } else if (v.IsNumeric() || v.BaseType() == varDate) {
            rc = sqlite3_bind_double(st.stmt, i, v.AsDouble());
        } else {
            const std::string u = ToDb(v.AsString());
            rc = sqlite3_bind_text64(st.stmt, i, u.data(), u.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) Fail(rc, st.text);
    }
}

SqlRows SqliteStorage::Run(Statement& st, bool collect, std::int64_t maxBytes) {
    SqlRows out;
    std::int64_t bytes = 0;
    const int cols = sqlite3_column_count(st.stmt);
    if (collect)
        for (int c = 0; c < cols; ++c) {
            const char* n = sqlite3_column_name(st.stmt, c);
            out.columns.push_back(FromDb(n ? n : ""));
        }
    ColumnTextCache texts(collect ? static_cast<std::size_t>(cols) : 0);
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(rc, st.text);
        // Without collect, the statement still steps to its end, which is how writes take effect.
        if (!collect) continue;
        std::vector<Variant> row;
        row.reserve(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            // The type first: asking a number for its length turns it into text, which costs
            // a conversion per cell and leaves the column's type undefined.
            const int type = sqlite3_column_type(st.stmt, c);
            // Each cell counts sizeof(Variant) plus the bytes of a text or blob. A maxBytes of 0
            // or less means no limit.
            bytes += static_cast<std::int64_t>(sizeof(Variant)) +
                     (type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(st.stmt, c) : 0);
            if (maxBytes > 0 && bytes > maxBytes)
                throw EStorageError("The statement was stopped: its rows take more than " +
                                        std::to_string(maxBytes >> 20) + " MB",
                                    EStorageError::kMemoryLimit, FromDb(st.text));
            switch (type) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 n = sqlite3_column_int64(st.stmt, c);
                // Integers that fit an int stay int, such as 42; larger ones such as 3,000,000,000
                // become long long.
                if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                    row.emplace_back(static_cast<int>(n));
                else
                    row.emplace_back(static_cast<long long>(n));
                break;
            }
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(st.stmt, c));
                break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, c));
                const std::string_view utf8(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st.stmt, c)));
                // Texts go through the per-column cache with FromDb as the converter, which
                // carries the UTF-8 into the storage's code page.
                row.push_back(texts.Get(static_cast<std::size_t>(c), utf8, [this](std::string_view t) { return FromDb(t); }));
                break;
            }
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(st.stmt, c));
                row.push_back(Variant::FromBytes(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st.stmt, c)))));
                break;
            }
            default:
                row.push_back(Variant::Null());
            }
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

void SqliteStorage::Exec(std::string_view sql, const SqlParams& params) {
    Statement st = Prepare(sql, nullptr);
    Bind(st, params);
    Run(st, false);
}

void SqliteStorage::ExecMany(std::string_view sql, const std::vector<SqlParams>& rows) {
    if (rows.empty()) return;
    Statement st = Prepare(sql, nullptr);
    for (const auto& params : rows) {
        // Every parameter is bound again for each row, so the bindings need no clearing.
        sqlite3_reset(st.stmt);
        Bind(st, params);
        Run(st, false);
    }
}

std::uint64_t SqliteStorage::WriteCount() const {
    // SQLite counts only rows changed by INSERT, UPDATE and DELETE. Scripts and company switches
    // add to otherWrites_, so they move the count too.
    return static_cast<std::uint64_t>(sqlite3_total_changes64(db_)) + otherWrites_;
}

void SqliteStorage::ExecScript(std::string_view sql) {
    // The script counts as a write whatever it does, since its text is not inspected.
    ++otherWrites_;
    const std::string text = ResolveCompanyTables(ToDb(sql), company_, company_.empty() ? std::string() : company_ + ".");
    char* err = nullptr;
    // sqlite3_exec runs every statement of the text in turn, while Prepare accepts just one.
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        Fail(rc, text, msg);
    }
}

bool SqliteStorage::TryExec(std::string_view sql, const SqlParams& params, std::string* error) noexcept {
    try {
        Exec(sql, params);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

SqlRows SqliteStorage::Query(std::string_view sql, const SqlParams& params) {
    Statement st = Prepare(sql, nullptr);
    Bind(st, params);
    return Run(st, true);
}

SqlRows SqliteStorage::QueryRepeated(std::string_view sql, const SqlParams& params) {
    // The cache is looked up by the resolved text, so the same SQL under another company is a
    // different statement.
    const std::string text = ResolveCompanyTables(ToDb(sql), company_, company_.empty() ? std::string() : company_ + ".");
    auto it = std::find_if(repeated_.begin(), repeated_.end(), [&](const auto& st) { return st->text == text; });
    if (it == repeated_.end()) {
        // At most 16 statements are kept. A found statement moves to the back, so the front is the
        // least recently used and is evicted first.
        constexpr std::size_t kKept = 16;
        if (repeated_.size() >= kKept) repeated_.erase(repeated_.begin());
        repeated_.push_back(std::make_unique<Statement>(Prepare(sql, nullptr)));
        it = repeated_.end() - 1;
    } else {
        std::rotate(it, it + 1, repeated_.end());
        it = repeated_.end() - 1;
    }
    Statement& st = **it;
    // Texts are bound where they are: the bindings go when the rows are read.
    struct Release {
        // Resetting and clearing the bindings on every exit, exceptions included, drops the texts
        // bound in place and leaves the statement ready for the next call.
        sqlite3_stmt* stmt;
        ~Release() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } release{st.stmt};
    Bind(st, params);
    return Run(st, true);
}

std::int64_t SqliteStorage::ChangedRows() const { return sqlite3_changes(db_); }

SqlRows SqliteStorage::QueryLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) {
    SqliteAuthContext auth{&limits, company_, false, {}};
    // The scope sits outside the try so the catch can use it, and its destructor restores the
    // connection's limits on every path.
    ClientLimitScope scope(db_, clientLimits_);
    try {
        Statement st = Prepare(sql, &auth);
        Bind(st, params);
        return Run(st, true, clientLimits_.maxResultBytes);
    } catch (const EStorageError& e) {
        // Rethrow never returns, so no path ends without a value.
        scope.Rethrow(e);
    }
}

void SqliteStorage::ExecLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) {
    SqliteAuthContext auth{&limits, company_, true, {}};
    ClientLimitScope scope(db_, clientLimits_);
    try {
        Statement st = Prepare(sql, &auth);
        Bind(st, params);
        Run(st, false);
    } catch (const EStorageError& e) {
        scope.Rethrow(e);
    }
}

void SqliteStorage::Begin() {
    // Nested calls use savepoints named by depth: the second Begin makes tv_sp1, and the third
    // makes tv_sp2.
    if (txDepth_ > 0) {
        ExecScript("SAVEPOINT tv_sp" + std::to_string(txDepth_));
        ++txDepth_;
        return;
    }
    // As long as a writer of another process may take the lock (SQLite's own wait) and more.
    if (writers_ && !writers_->Enter(std::chrono::seconds(30)))
        throw EStorageError("database is locked (other saves of this server took too long)", SQLITE_BUSY, "BEGIN IMMEDIATE");
    try {
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so a conflict with another process
        // shows up here. If it fails, the turn is given back before the error goes on.
        ExecScript("BEGIN IMMEDIATE");
    } catch (...) {
        if (writers_) writers_->Leave();
        throw;
    }
    ++txDepth_;
}

void SqliteStorage::Commit() {
    if (txDepth_ == 0) throw EStorageError("Commit without a transaction", SQLITE_MISUSE);
    // Depth 1 commits. Deeper levels release the savepoint of the level below, so depth 3 releases
    // tv_sp2.
    ExecScript(txDepth_ == 1 ? std::string("COMMIT") : "RELEASE tv_sp" + std::to_string(txDepth_ - 1));
    if (--txDepth_ == 0 && writers_) writers_->Leave();
}

void SqliteStorage::Rollback() noexcept {
    if (txDepth_ == 0) return;
    // The depth drops first, so at depth 2 the text rolls back to tv_sp1 and releases it, which
    // keeps the outer transaction open.
    --txDepth_;
    const std::string sql = txDepth_ == 0 ? std::string("ROLLBACK")
                                           : "ROLLBACK TO tv_sp" + std::to_string(txDepth_) + "; RELEASE tv_sp" +
                                                 std::to_string(txDepth_);
    // The result is ignored so the call stays noexcept; the depth and the writer's turn are given
    // up regardless.
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (txDepth_ == 0 && writers_) writers_->Leave();
}

std::vector<std::string> SqliteStorage::Tables(StorageScope scope) {
    std::vector<std::string> out;
    if (scope == StorageScope::Company && company_.empty()) return out;
    const std::string schema = scope == StorageScope::System ? std::string("main") : company_;
    const int saved = codePage_;
    // The code page is set to UTF-8 so Query leaves the names unconverted, and it is put back on
    // both the normal and the exception path.
    codePage_ = kUtf8CodePage;
    SqlRows r;
    try {
        r = Query("SELECT name FROM \"" + schema + "\".sqlite_master WHERE type = 'table' ORDER BY name");
    } catch (...) {
        codePage_ = saved;
        throw;
    }
    codePage_ = saved;
    for (auto& row : r.rows) out.push_back(UpperCase(row[0].AsString()));
    return out;
}

}  // namespace tv
