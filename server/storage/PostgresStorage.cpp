#include "PostgresStorage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <cstdlib>
#include <limits>
#include <optional>

#include "ColumnTextCache.h"
#include "PostgresClientSql.h"
#include "SqlNames.h"
#include "SqlTokens.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Write transactions of one installation take this advisory lock (see the header).
constexpr long long kWriteLockKey = 0x7476'5752;  // "tvWR"

// Type numbers of the catalogue's built-in types.
enum : Oid { kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
             kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

// SQLSTATE packed six bits a character, as the server packs it: never 0 for an error.
int SqlStateCode(const char* state) {
    if (!state || !*state) return 1;
    int code = 0;
    for (int i = 0; i < 5 && state[i]; ++i) code |= ((state[i] - '0') & 0x3F) << (6 * i);
    return code ? code : 1;
}

std::string QuoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ShortestDouble(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string HexDecode(std::string_view s) {
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) out += static_cast<char>(nib(s[i]) * 16 + nib(s[i + 1]));
    return out;
}

// LIKE ignores ASCII letter case on SQLite (and in the clients' original database) and knows no
// escape character unless the statement names one. Here ILIKE ignores case, of every letter, and
// is several times slower on long scans; LIKE takes a backslash as its escape character. So a
// pattern that is one literal keeps LIKE when it holds no ASCII letter (the same rows as SQLite,
// and a non-ASCII letter keeps its case as there), and gets ESCAPE '' when it holds a backslash
// and names no escape; any other pattern runs as ILIKE. True when a token changed.
bool SqliteLike(std::vector<SqlToken>& t) {
    auto next = [&](std::size_t i) {
        while (++i < t.size() && IsSqlTrivia(t[i])) {
        }
        return i;
    };
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlTokenKind::Word || !SameText(t[i].text, "LIKE")) continue;
        const std::size_t p = next(i), after = next(p);
        // The literal is the whole pattern when what follows it cannot extend the operand.
        const bool literal = p < t.size() && t[p].kind == SqlTokenKind::String &&
                             (after == t.size() || t[after].kind == SqlTokenKind::Word ||
                              (t[after].kind == SqlTokenKind::Symbol &&
                               (t[after].text == ")" || t[after].text == "," || t[after].text == ";")));
        if (!literal || std::any_of(t[p].text.begin(), t[p].text.end(),
                                    [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
            t[i].text = "ILIKE";
            changed = true;
        }
        if (literal && t[p].text.find('\\') != std::string::npos &&
            !(after < t.size() && t[after].kind == SqlTokenKind::Word && SameText(t[after].text, "ESCAPE"))) {
            t[p].text += " ESCAPE ''";
            changed = true;
        }
    }
    return changed;
}

// "?" takes the next number after the highest so far, "?N" number N, as SQLite numbers them;
// PostgreSQL wants "$N".
std::string NumberPlaceholders(std::string_view sql, int& highest, std::vector<bool>& used) {
    std::vector<SqlToken> t = TokenizeSql(sql, SqlLexRules::Postgres);
    highest = 0;
    for (auto& tok : t) {
        if (tok.kind != SqlTokenKind::Parameter) continue;
        int n = 0;
        if (tok.text == "?") {
            n = highest + 1;
        } else if (tok.text[0] == '?') {
            std::int32_t v = 0;
            if (!TryStrToInt(tok.text.substr(1), v) || v < 1 || v > 65535)
                throw EStorageError("Unsupported parameter " + tok.text, EStorageError::kRefused, std::string(sql));
            n = v;
        } else {
            throw EStorageError("Unsupported parameter " + tok.text, EStorageError::kRefused, std::string(sql));
        }
        highest = std::max(highest, n);
        if (used.size() < static_cast<std::size_t>(n)) used.resize(static_cast<std::size_t>(n));
        used[static_cast<std::size_t>(n - 1)] = true;
        tok.text = "$" + std::to_string(n);
    }
    return JoinSqlTokens(t);
}

// The connection always speaks UTF-8 and texts are converted here, by the converter the SQLite
// back end uses: the server's GBK and BIG5 tables lack the user-defined areas that code pages
// 936 and 950 map (and the extended BIG5 pairs), so letting the server convert would refuse or
// change texts that the other back end keeps.
const char* EncodingFor(int) { return "UTF8"; }

bool ServerConverts(int codePage) { return codePage == kUtf8CodePage; }

void IgnoreNotice(void*, const char*) {}

}  // namespace

struct PostgresStorage::Result {
    PGresult* res = nullptr;
    explicit Result(PGresult* r = nullptr) : res(r) {}
    Result(Result&& o) noexcept : res(o.res) { o.res = nullptr; }
    Result(const Result&) = delete;
    ~Result() { PQclear(res); }
};

std::unique_ptr<PostgresStorage> PostgresStorage::Open(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (!conn) throw EStorageError("Cannot connect to PostgreSQL: out of memory", 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq's message names host and user, never the password.
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        throw EStorageError("Cannot connect to PostgreSQL: " + Trim(msg), SqlStateCode("08001"));
    }
    std::unique_ptr<PostgresStorage> db(new PostgresStorage(conn));
    db->Setup();
    return db;
}

void PostgresStorage::ExecMaintenance(const std::string& conninfo, const std::string& sql) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::unique_ptr<PostgresStorage> holder(conn ? new PostgresStorage(conn) : nullptr);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw EStorageError("Cannot connect to PostgreSQL: " + Trim(conn ? PQerrorMessage(conn) : "out of memory"),
                            SqlStateCode("08001"));
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    holder->RunSimple(sql);
}

PostgresStorage::PostgresStorage(PGconn* conn) : conn_(conn) {}

namespace {

// A number as the server writes it; the common forms without a copy, the rest ("NaN",
// "Infinity") as strtod reads them.
double ParseDouble(std::string_view s) {
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc() && end == s.data() + s.size()) return d;
    return std::strtod(std::string(s).c_str(), nullptr);
}

// One value of a column of `type` from the server's text `s`: numbers parsed, texts left as the
// wire has them (Text), truth values and bytes boxed into `box` (Other).
SqlValue Decode(Oid type, std::string_view s, Variant& box) {
    SqlValue v;
    switch (type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kNumeric: {
            long long n = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (ec == std::errc() && end == s.data() + s.size()) {
                v.kind = SqlValue::Int;
                v.i = n;
            } else {
                v.kind = SqlValue::Float;
                v.f = ParseDouble(s);
            }
            return v;
        }
        case kFloat4:
        case kFloat8:
            v.kind = SqlValue::Float;
            v.f = ParseDouble(s);
            return v;
        case kBool:
            box = Variant(s == "t");
            break;
        case kBytea:
            box = Variant::FromBytes(s.size() >= 2 && s[0] == '\\' && s[1] == 'x' ? HexDecode(s.substr(2)) : std::string(s));
            break;
        default:
            v.kind = SqlValue::Text;
            v.text = s;
            return v;
    }
    v.kind = SqlValue::Other;
    v.other = &box;
    return v;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// Results read in place: numbers parsed on reading, texts converted once per change of a
// column's value (most repeat from line to line) and ASCII, the same in every code page, not
// at all.
class PostgresStorage::ResultView final : public SqlResultView {
public:
    ResultView(std::vector<Result> results, int codePage) : results_(std::move(results)), codePage_(codePage) {
        for (const Result& r : results_) {
            rows_ += static_cast<std::size_t>(PQntuples(r.res));
            ends_.push_back(rows_);
        }
        const int cols = results_.empty() ? 0 : PQnfields(results_[0].res);
        columns_.resize(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) columns_[static_cast<std::size_t>(c)].type = PQftype(results_[0].res, c);
    }

    std::size_t RowCount() const override { return rows_; }

    SqlValue Value(std::size_t row, std::size_t column) override {
        std::size_t part = 0;
        while (row >= ends_[part]) ++part;
        PGresult* res = results_[part].res;
        const int r = static_cast<int>(row - (part ? ends_[part - 1] : 0)), c = static_cast<int>(column);
        const int length = PQgetlength(res, r, c);
        if (length == 0 && PQgetisnull(res, r, c)) return {};
        Column& col = columns_[column];
        SqlValue v = Decode(col.type, std::string_view(PQgetvalue(res, r, c), static_cast<std::size_t>(length)), col.box);
        if (v.kind != SqlValue::Text || ServerConverts(codePage_) || IsAscii(v.text)) return v;
        if (!col.valid || col.raw != v.text) {
            col.text = FromUtf8(v.text, codePage_);
            col.valid = v.text.size() <= kLongest;  // a memo seldom repeats: kept only converted
            if (col.valid) col.raw.assign(v.text);
        }
        v.text = col.text;
        return v;
    }

private:
    static constexpr std::size_t kLongest = 256;
    struct Column {
        Oid type = 0;
        std::string raw, text;  // the last text converted, before and after
        bool valid = false;
        Variant box;
    };
    std::vector<Result> results_;
    std::vector<std::size_t> ends_;  // the row after each result's last
    std::size_t rows_ = 0;
    int codePage_;
    std::vector<Column> columns_;
};

// The rows of a statement sent ahead: on the wire until Settle reads them into results_.
class PostgresStorage::Pending final : public SentQuery {
public:
    Pending(PostgresStorage& db, std::string_view sql, const SqlParams& params, std::string resolved)
        : db_(&db), sql_(sql), resolved_(std::move(resolved)), params_(params), codePage_(db.codePage_),
          writes_(db.writes_) {}
    ~Pending() override {
        if (db_ && db_->pending_ == this) db_->Settle();
    }

    SqlRows Take() override {
        if (!Settled()) {
            CodePageScope scope(*db_, codePage_);
            return db_->QueryRepeated(sql_, params_);
        }
        SqlRows out;
        ColumnTextCache texts;
        CodePageScope scope(*db_, codePage_);
        for (const Result& r : results_) db_->Collect(r, out, texts);
        results_.clear();
        return out;
    }

    std::unique_ptr<SqlResultView> TakeView() override {
        if (!Settled()) {
            CodePageScope scope(*db_, codePage_);
            return db_->QueryRepeatedView(sql_, params_);
        }
        return std::make_unique<ResultView>(std::move(results_), codePage_);
    }

private:
    friend class PostgresStorage;

    // Whether the rows read are still the answer (else the statement runs again); raises what
    // the statement raised.
    bool Settled() {
        if (!db_) throw EStorageError("The connection to PostgreSQL was closed", EStorageError::kNotOpen, sql_);
        if (db_->pending_ == this) db_->Settle();
        if (db_->writes_ != writes_) return false;
        if (error_) std::rethrow_exception(error_);
        return true;
    }

    PostgresStorage* db_;  // null once the storage is gone
    std::string sql_, resolved_;
    SqlParams params_;
    int codePage_;
    std::uint64_t writes_;
    std::vector<Result> results_;
    std::exception_ptr error_;
};

PostgresStorage::~PostgresStorage() {
    if (pending_) pending_->db_ = nullptr;
    PQfinish(conn_);
}

void PostgresStorage::Settle() {
    Pending* p = pending_;
    if (!p) return;
    pending_ = nullptr;
    std::optional<Result> failed;
    // Every result is read, whatever happens to the rows, so the connection is free after. The
    // rows stay as the server sent them until taken.
    while (PGresult* next = PQgetResult(conn_)) {
        Result r(next);
        const auto st = PQresultStatus(r.res);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            if (!failed) failed.emplace(std::move(r));
            continue;
        }
        if (failed) continue;
        const char* n = PQcmdTuples(r.res);
        if (n && *n) changed_ = std::strtoll(n, nullptr, 10);
        if (st == PGRES_TUPLES_OK) p->results_.push_back(std::move(r));
    }
    if (failed) {
        p->results_.clear();
        // The message is in the code page of the send.
        CodePageScope scope(*this, p->codePage_);
        p->error_ = std::make_exception_ptr(ErrorOf(failed->res, p->resolved_));
    }
}

void PostgresStorage::Setup() {
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    wireEncoding_ = "UTF8";
    PQsetClientEncoding(conn_, "UTF8");
    RunSimple("SET client_min_messages = warning; SET standard_conforming_strings = on; SET DateStyle = ISO;"
              " SET search_path = system");
    CodePageScope utf8(*this, kUtf8CodePage);
    if (Query("SELECT 1 FROM pg_namespace WHERE nspname = 'system'").empty()) {
        RunSimple("DO $tv$ BEGIN CREATE SCHEMA system; EXCEPTION WHEN duplicate_schema THEN NULL; END $tv$");
    }
    // Table definitions written for both back ends may say BLOB.
    if (Query("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace"
              " WHERE t.typname = 'blob' AND n.nspname = 'system'").empty())
        RunSimple("DO $tv$ BEGIN CREATE DOMAIN system.blob AS bytea; EXCEPTION WHEN duplicate_object THEN NULL; END $tv$");
    EnsureRoles();
}

void PostgresStorage::EnsureRoles() {
    CodePageScope utf8(*this, kUtf8CodePage);
    SqlRows me = Query("SELECT current_database(), r.rolsuper OR r.rolcreaterole FROM pg_roles r WHERE r.rolname = current_user");
    const std::string database = me.rows.at(0).at(0).AsString();
    const bool mayCreate = me.rows[0][1].AsBoolean();
    readerRole_ = database + "_reader";
    writerRole_ = database + "_writer";
    SqlRows have = Query("SELECT count(*) FROM pg_roles WHERE rolname IN (?, ?)", {readerRole_, writerRole_});
    if (have.rows[0][0].AsInteger() < 2) {
        if (!mayCreate) return;  // client statements are refused until an administrator creates them
        for (const auto& role : {readerRole_, writerRole_})
            RunSimple("DO $tv$ BEGIN CREATE ROLE " + QuoteIdent(role) +
                      " NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $tv$");
        RunSimple("GRANT " + QuoteIdent(readerRole_) + " TO " + QuoteIdent(writerRole_) + "; GRANT " +
                  QuoteIdent(readerRole_) + ", " + QuoteIdent(writerRole_) + " TO CURRENT_USER");
        GrantSchema(kSystemSchema, false);
        // A database copied or restored under another name keeps its company schemas, granted
        // to the roles of the old name.
        SqlRows schemas = Query("SELECT nspname FROM pg_namespace WHERE nspname NOT IN ('system', 'public',"
                                " 'information_schema') AND left(nspname, 3) <> 'pg_'");
        for (const auto& row : schemas.rows)
            if (const std::string schema = row[0].AsString(); IsValidDatabaseName(schema)) GrantSchema(schema, true);
    }
    rolesReady_ = true;
}

void PostgresStorage::GrantSchema(const std::string& schema, bool company) {
    const std::string r = QuoteIdent(readerRole_), w = QuoteIdent(writerRole_);
    std::string sql = "GRANT USAGE ON SCHEMA " + schema + " TO " + r + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + schema +
                      " TO " + r + "; ALTER DEFAULT PRIVILEGES IN SCHEMA " + schema + " GRANT SELECT ON TABLES TO " + r + ";";
    if (company)
        sql += "GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO " + w +
               "; ALTER DEFAULT PRIVILEGES IN SCHEMA " + schema + " GRANT INSERT, UPDATE, DELETE ON TABLES TO " + w + ";";
    RunSimple(sql);
}

void PostgresStorage::HideFromClients(std::string_view table, StorageScope scope) {
    if (!rolesReady_) return;  // no client role exists to take rights from
    if (scope == StorageScope::Company && company_.empty())
        throw EStorageError("No company database is open", EStorageError::kNotOpen);
    const std::string schema = scope == StorageScope::System ? std::string(kSystemSchema) : LowerCase(company_);
    Wrote();
    RunSimple("REVOKE ALL ON TABLE " + QuoteIdent(schema) + "." + QuoteIdent(LowerCase(table)) + " FROM " +
              QuoteIdent(readerRole_) + ", " + QuoteIdent(writerRole_));
}

void PostgresStorage::ApplyEncoding() {
    Settle();
    const char* want = EncodingFor(codePage_);
    if (wireEncoding_ == want) return;
    if (PQsetClientEncoding(conn_, want) != 0)
        throw EStorageError(std::string("Cannot set client_encoding to ") + want, SqlStateCode("22023"));
    wireEncoding_ = want;
}

std::string PostgresStorage::ToWire(std::string_view text) const {
    return ServerConverts(codePage_) ? std::string(text) : ToUtf8(text, codePage_);
}

std::string PostgresStorage::FromWire(std::string_view text) const {
    return ServerConverts(codePage_) ? std::string(text) : FromUtf8(text, codePage_);
}

std::string PostgresStorage::Resolve(std::string_view sql) const {
    std::string resolved =
        ResolveCompanyTables(ToWire(sql), company_, company_.empty() ? std::string() : LowerCase(company_) + ".",
                             SqlLexRules::Postgres);
    if (resolved.find_first_of("lL") == std::string::npos) return resolved;
    std::vector<SqlToken> t = TokenizeSql(resolved, SqlLexRules::Postgres);
    return SqliteLike(t) ? JoinSqlTokens(t) : resolved;
}

void PostgresStorage::Fail(PGresult* res, const std::string& sql) const { throw ErrorOf(res, sql); }

EStorageError PostgresStorage::ErrorOf(PGresult* res, const std::string& sql) const {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string msg = primary ? primary : Trim(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) msg = "Connection to PostgreSQL lost: " + msg;
    return EStorageError(FromWire(msg), SqlStateCode(state), FromWire(sql));
}

PostgresStorage::Result PostgresStorage::RunSimple(const std::string& sql) {
    ApplyEncoding();
    Result r(PQexec(conn_, sql.c_str()));
    const auto st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.res, sql);
    return r;
}

struct PostgresStorage::BoundStatement {
    std::string sql;
    int count = 0;
    std::vector<bool> used;  // per number, whether the statement refers to it
    std::vector<std::string> store;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
};

PostgresStorage::BoundStatement PostgresStorage::BindParams(const std::string& resolved, const SqlParams& params) const {
    BoundStatement b;
    int highest = 0;
    b.sql = NumberPlaceholders(resolved, highest, b.used);
    b.count = highest;
    BindValues(b, resolved, params);
    return b;
}

void PostgresStorage::BindValues(BoundStatement& b, const std::string& resolved, const SqlParams& params) const {
    auto& store = b.store;
    auto& values = b.values;
    auto& lengths = b.lengths;
    auto& formats = b.formats;
    auto& types = b.types;
    store.resize(static_cast<std::size_t>(b.count));
    values.assign(store.size(), nullptr);
    lengths.assign(store.size(), 0);
    formats.assign(store.size(), 0);
    types.assign(store.size(), 0);
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (!b.used[i]) {
            types[i] = kText;  // a number nothing refers to still needs a type
            continue;
        }
        if (i >= params.size())
            throw EStorageError("Missing value for parameter " + std::to_string(i + 1), SqlStateCode("07001"), FromWire(resolved));
        const Variant& v = params[i];
        if (v.IsBlank()) continue;
        if (v.IsArray()) {
            store[i] = v.Bytes();
            formats[i] = 1;
            types[i] = kBytea;
        } else if (v.BaseType() == varOleStr) {
            store[i] = WideToUtf8(v.RawWide());
        } else if (v.IsStr()) {
            const std::string& text = v.RawString();
            if (ServerConverts(codePage_) || SameAsUtf8(text, codePage_)) {
                // The values outlive the call that sends them: libpq may read the text where it is.
                values[i] = text.data();
                lengths[i] = static_cast<int>(text.size());
                continue;
            }
            store[i] = ToWire(text);
        } else if (v.BaseType() == varBoolean) {
            store[i] = v.AsBoolean() ? "1" : "0";
        } else if (v.IsOrdinal()) {
            store[i] = std::to_string(v.AsInt64());
        } else if (v.IsNumeric() || v.BaseType() == varDate) {
            store[i] = ShortestDouble(v.AsDouble());
        } else {
            store[i] = ToWire(v.AsString());
        }
        values[i] = store[i].data();
        lengths[i] = static_cast<int>(store[i].size());
    }
}

PostgresStorage::Result PostgresStorage::Run(const std::string& resolved, const SqlParams& params, bool) {
    ApplyEncoding();
    BoundStatement b = BindParams(resolved, params);
    Result r(PQexecParams(conn_, b.sql.c_str(), b.count, b.types.data(), b.values.data(), b.lengths.data(),
                          b.formats.data(), 0));
    const auto st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.res, resolved);
    const char* n = PQcmdTuples(r.res);
    if (n && *n) changed_ = std::strtoll(n, nullptr, 10);
    return r;
}

SqlRows PostgresStorage::RunRows(const std::string& resolved, const SqlParams& params, std::int64_t maxBytes) {
    ApplyEncoding();
    BoundStatement b = BindParams(resolved, params);
    if (!PQsendQueryParams(conn_, b.sql.c_str(), b.count, b.types.data(), b.values.data(), b.lengths.data(),
                           b.formats.data(), 0))
        Fail(nullptr, resolved);
    PQsetSingleRowMode(conn_);
    SqlRows out;
    std::int64_t bytes = 0;
    bool tooMuch = false;
    std::optional<Result> failed;
    ColumnTextCache texts;
    // Every result must be read before the connection takes the next statement.
    while (PGresult* next = PQgetResult(conn_)) {
        Result r(next);
        const auto st = PQresultStatus(r.res);
        if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK) {
            if (!failed && !tooMuch) failed.emplace(std::move(r));
            continue;
        }
        if (tooMuch) continue;
        for (int c = 0; c < PQnfields(r.res); ++c)
            bytes += static_cast<std::int64_t>(sizeof(Variant)) + (PQntuples(r.res) ? PQgetlength(r.res, 0, c) : 0);
        if (maxBytes > 0 && bytes > maxBytes) {
            tooMuch = true;
            out.rows.clear();
            if (PGcancel* cancel = PQgetCancel(conn_)) {
                char err[256];
                PQcancel(cancel, err, sizeof err);
                PQfreeCancel(cancel);
            }
            continue;
        }
        Collect(r, out, texts);
    }
    if (tooMuch)
        throw EStorageError("The statement was stopped: its rows take more than " + std::to_string(maxBytes >> 20) +
                                " MB",
                            EStorageError::kMemoryLimit, FromWire(resolved));
    if (failed) Fail(failed->res, resolved);
    return out;
}

SqlRows PostgresStorage::Collect(const Result& r) const {
    SqlRows out;
    ColumnTextCache texts;
    Collect(r, out, texts);
    return out;
}

void PostgresStorage::Collect(const Result& r, SqlRows& out, ColumnTextCache& texts) const {
    const int cols = PQnfields(r.res), rows = PQntuples(r.res);
    std::vector<Oid> types(static_cast<std::size_t>(cols));
    const bool named = !out.columns.empty();
    for (int c = 0; c < cols; ++c) {
        if (!named) out.columns.push_back(UpperCase(FromWire(PQfname(r.res, c))));
        types[static_cast<std::size_t>(c)] = PQftype(r.res, c);
    }
    texts.Resize(static_cast<std::size_t>(cols));
    // Single-row mode appends one row at a time: growth is left to the vector then.
    if (out.rows.empty()) out.rows.reserve(static_cast<std::size_t>(rows));
    Variant box;
    for (int i = 0; i < rows; ++i) {
        std::vector<Variant> row;
        row.reserve(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            // A null has no length: most values need no second look.
            const int length = PQgetlength(r.res, i, c);
            if (length == 0 && PQgetisnull(r.res, i, c)) {
                row.push_back(Variant::Null());
                continue;
            }
            const SqlValue v = Decode(types[static_cast<std::size_t>(c)],
                                      std::string_view(PQgetvalue(r.res, i, c), static_cast<std::size_t>(length)), box);
            switch (v.kind) {
                case SqlValue::Text:
                    row.push_back(texts.Get(static_cast<std::size_t>(c), v.text, [this](std::string_view t) { return FromWire(t); }));
                    break;
                case SqlValue::Other: row.push_back(std::move(box)); break;
                default: row.push_back(v.ToVariant());
            }
        }
        out.rows.push_back(std::move(row));
    }
}

bool PostgresStorage::CompanyDatabaseExists(std::string_view name) {
    if (!IsValidDatabaseName(name)) return false;
    CodePageScope utf8(*this, kUtf8CodePage);
    return !Query("SELECT 1 FROM pg_namespace WHERE nspname = ?", {LowerCase(name)}).empty();
}

void PostgresStorage::OpenCompany(std::string_view name, bool create) {
    if (!IsValidDatabaseName(name))
        throw EStorageError("Invalid company database name '" + std::string(name) + "'", EStorageError::kBadName);
    const std::string key = UpperCase(name), schema = LowerCase(name);
    if (key == company_) return;
    Wrote();
    if (txDepth_ > 0) throw EStorageError("Cannot change the company database inside a transaction", EStorageError::kRefused);
    if (!CompanyDatabaseExists(key)) {
        if (!create) throw EStorageError("Company database " + key + " does not exist", EStorageError::kNotOpen);
        RunSimple("DO $tv$ BEGIN CREATE SCHEMA " + schema + "; EXCEPTION WHEN duplicate_schema THEN NULL; END $tv$");
        if (rolesReady_) GrantSchema(schema, true);
    }
    RunSimple("SET search_path = " + schema + ", system");
    company_ = key;
}

void PostgresStorage::Exec(std::string_view sql, const SqlParams& params) {
    Wrote();
    Run(Resolve(sql), params, false);
}

void PostgresStorage::ExecMany(std::string_view sql, const std::vector<SqlParams>& rows) {
    Wrote();
    // Outside a transaction each row stands alone, as the statements one by one would.
    if (rows.size() < 2 || txDepth_ == 0) {
        for (const auto& params : rows) Exec(sql, params);
        return;
    }
    ApplyEncoding();
    const std::string resolved = Resolve(sql);
    BoundStatement b = BindParams(resolved, rows.front());
    // The statement is prepared once and the rows follow it in a pipeline, a chunk at a time:
    // a thousand lines do not wait a thousand times for the server, and a chunk's answers
    // always fit the socket's buffers, so neither side waits on the other forever.
    constexpr std::size_t kChunk = 256;
    if (PQenterPipelineMode(conn_) != 1) Fail(nullptr, resolved);
    struct Leave {
        PGconn* conn;
        ~Leave() { PQexitPipelineMode(conn); }
    } leave{conn_};
    std::optional<Result> failed;
    bool lost = false;
    auto drain = [&] {
        // Answers end with the sync; between statements PQgetResult gives null.
        for (;;) {
            PGresult* next = PQgetResult(conn_);
            if (!next) {
                if (PQstatus(conn_) != CONNECTION_OK) {
                    lost = true;
                    return;
                }
                continue;
            }
            Result r(next);
            const auto st = PQresultStatus(r.res);
            if (st == PGRES_PIPELINE_SYNC) return;
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                const char* n = PQcmdTuples(r.res);
                if (n && *n) changed_ = std::strtoll(n, nullptr, 10);
            } else if (st != PGRES_PIPELINE_ABORTED && !failed) {
                failed.emplace(std::move(r));
            }
        }
    };
    bool unsent = !PQsendPrepare(conn_, "", b.sql.c_str(), b.count, b.types.data());
    std::exception_ptr refused;  // a row that could not be bound
    for (std::size_t from = 0; from < rows.size() && !failed && !lost && !unsent; from += kChunk) {
        const std::size_t to = std::min(rows.size(), from + kChunk);
        for (std::size_t i = from; i < to && !unsent && !refused; ++i) {
            if (i > 0) {
                try {
                    BindValues(b, resolved, rows[i]);
                } catch (...) {
                    refused = std::current_exception();
                    break;
                }
            }
            unsent = !PQsendQueryPrepared(conn_, "", b.count, b.values.data(), b.lengths.data(), b.formats.data(), 0);
        }
        // What went out is answered and read in any case, so the connection leaves the pipeline clean.
        if (!PQpipelineSync(conn_)) lost = true;
        else drain();
        if (refused) break;
    }
    if (failed) Fail(failed->res, resolved);
    if (lost || unsent) Fail(nullptr, resolved);
    if (refused) std::rethrow_exception(refused);
}

void PostgresStorage::ExecScript(std::string_view sql) {
    Wrote();
    Result r = RunSimple(Resolve(sql));
    const char* n = PQcmdTuples(r.res);
    if (n && *n) changed_ = std::strtoll(n, nullptr, 10);
}

bool PostgresStorage::TryExec(std::string_view sql, const SqlParams& params, std::string* error) noexcept {
    // A failed statement spoils the whole transaction on PostgreSQL; a savepoint keeps the
    // caller's transaction usable, as it stays on SQLite.
    const bool inTx = txDepth_ > 0;
    try {
        if (inTx) RunSimple("SAVEPOINT tv_try");
        Exec(sql, params);
        if (inTx) RunSimple("RELEASE SAVEPOINT tv_try");
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        Settle();
        if (inTx) PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT tv_try; RELEASE SAVEPOINT tv_try"));
        return false;
    }
}

SqlRows PostgresStorage::Query(std::string_view sql, const SqlParams& params) {
    return Collect(Run(Resolve(sql), params, true));
}

const std::string* PostgresStorage::PreparedName(const BoundStatement& b, const std::string& resolved) {
    std::string key = b.sql;
    for (Oid t : b.types) key += "|" + std::to_string(t);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        // A connection keeps a bounded number; past it, statements run unprepared.
        constexpr std::size_t kKept = 64;
        if (prepared_.size() >= kKept) return nullptr;
        const std::string name = "tv_repeated_" + std::to_string(prepared_.size() + 1);
        Result p(PQprepare(conn_, name.c_str(), b.sql.c_str(), b.count, b.types.data()));
        if (PQresultStatus(p.res) != PGRES_COMMAND_OK) Fail(p.res, resolved);
        it = prepared_.emplace(std::move(key), name).first;
    }
    return &it->second;
}

std::unique_ptr<SentQuery> PostgresStorage::SendRepeated(std::string_view sql, const SqlParams& params) {
    const std::string resolved = Resolve(sql);
    ApplyEncoding();
    BoundStatement b = BindParams(resolved, params);
    const std::string* name = PreparedName(b, resolved);
    if (!name) return Storage::SendRepeated(sql, params);
    auto p = std::make_unique<Pending>(*this, sql, params, resolved);
    if (!PQsendQueryPrepared(conn_, name->c_str(), b.count, b.values.data(), b.lengths.data(), b.formats.data(), 0))
        Fail(nullptr, resolved);
    pending_ = p.get();
    return p;
}

PostgresStorage::Result PostgresStorage::RunRepeated(const std::string& resolved, const SqlParams& params) {
    ApplyEncoding();
    BoundStatement b = BindParams(resolved, params);
    const std::string* name = PreparedName(b, resolved);
    if (!name) return Run(resolved, params, true);
    Result r(PQexecPrepared(conn_, name->c_str(), b.count, b.values.data(), b.lengths.data(), b.formats.data(), 0));
    const auto st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.res, resolved);
    const char* n = PQcmdTuples(r.res);
    if (n && *n) changed_ = std::strtoll(n, nullptr, 10);
    return r;
}

SqlRows PostgresStorage::QueryRepeated(std::string_view sql, const SqlParams& params) {
    return Collect(RunRepeated(Resolve(sql), params));
}

std::unique_ptr<SqlResultView> PostgresStorage::QueryRepeatedView(std::string_view sql, const SqlParams& params) {
    std::vector<Result> results;
    results.push_back(RunRepeated(Resolve(sql), params));
    return std::make_unique<ResultView>(std::move(results), codePage_);
}

SqlRows PostgresStorage::QueryLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) {
    return RunLimited(sql, params, limits, false);
}

void PostgresStorage::ExecLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits) {
    Wrote();
    RunLimited(sql, params, limits, true);
}

SqlRows PostgresStorage::RunLimited(std::string_view sql, const SqlParams& params, const TableLimits& limits, bool write) {
    const std::string resolved = Resolve(sql);
    CheckPostgresClientStatement(resolved, write);
    if (!rolesReady_)
        throw EStorageError("Statement refused: the roles for client statements are missing (" + readerRole_ + ", " +
                                writerRole_ + ")",
                            EStorageError::kRefused, FromWire(resolved));
    const bool nested = txDepth_ > 0;
    std::string open = nested ? "SAVEPOINT tv_client; " : (write ? "BEGIN; " : "BEGIN READ ONLY; ");
    if (nested && !write) open += "SET LOCAL transaction_read_only = on; ";
    // The server's own statement_timeout (from the settings) stays for the server's statements.
    open += "SET LOCAL ROLE " + QuoteIdent(write ? writerRole_ : readerRole_) + "; SET LOCAL statement_timeout = " +
            std::to_string(std::max(clientLimits_.timeoutMs, 0));
    RunSimple(open);
    try {
        SqlRows plan = Collect(Run("EXPLAIN (VERBOSE, FORMAT JSON) " + resolved, params, true));
        const std::string json = plan.empty() ? std::string() : plan.rows[0][0].AsString();
        CheckPlanAgainstLimits(PlanRelations(json), limits, LowerCase(company_), kSystemSchema, write, FromWire(resolved));
        SqlRows out;
        try {
            out = write ? Collect(Run(resolved, params, false)) : RunRows(resolved, params, clientLimits_.maxResultBytes);
        } catch (const EStorageError& e) {
            if (e.Code() != SqlStateCode("57014")) throw;  // query_canceled: the statement timeout
            throw EStorageError("The statement was stopped: client statements may run for " +
                                    TimeLimitText(clientLimits_.timeoutMs) + " at most",
                                EStorageError::kTimeLimit, e.Statement());
        }
        if (!nested)
            RunSimple(write ? "COMMIT" : "ROLLBACK");
        else if (write)
            RunSimple("SET LOCAL ROLE NONE; SET LOCAL statement_timeout TO DEFAULT; RELEASE SAVEPOINT tv_client");
        else
            RunSimple("ROLLBACK TO SAVEPOINT tv_client; RELEASE SAVEPOINT tv_client");
        return out;
    } catch (...) {
        Settle();
        PQclear(PQexec(conn_, nested ? "ROLLBACK TO SAVEPOINT tv_client; RELEASE SAVEPOINT tv_client" : "ROLLBACK"));
        throw;
    }
}

void PostgresStorage::Begin() {
    Wrote();
    if (txDepth_ == 0)
        RunSimple("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kWriteLockKey) + ")");
    else
        RunSimple("SAVEPOINT tv_sp" + std::to_string(txDepth_));
    ++txDepth_;
}

void PostgresStorage::Commit() {
    Wrote();
    if (txDepth_ == 0) throw EStorageError("Commit without a transaction", SqlStateCode("25000"));
    if (txDepth_ == 1) {
        Result r = RunSimple("COMMIT");
        --txDepth_;
        // COMMIT of a transaction that an error spoiled answers ROLLBACK without an error.
        if (std::string_view(PQcmdStatus(r.res)) == "ROLLBACK")
            throw EStorageError("The transaction was rolled back after an earlier error", SqlStateCode("40000"), "COMMIT");
        return;
    }
    RunSimple("RELEASE SAVEPOINT tv_sp" + std::to_string(txDepth_ - 1));
    --txDepth_;
}

void PostgresStorage::Rollback() noexcept {
    if (txDepth_ == 0) return;
    Wrote();
    Settle();
    --txDepth_;
    const std::string sql = txDepth_ == 0 ? std::string("ROLLBACK")
                                           : "ROLLBACK TO SAVEPOINT tv_sp" + std::to_string(txDepth_) +
                                                 "; RELEASE SAVEPOINT tv_sp" + std::to_string(txDepth_);
    PQclear(PQexec(conn_, sql.c_str()));
}

std::vector<std::string> PostgresStorage::Tables(StorageScope scope) {
    std::vector<std::string> out;
    if (scope == StorageScope::Company && company_.empty()) return out;
    CodePageScope utf8(*this, kUtf8CodePage);
    const std::string schema = scope == StorageScope::System ? std::string(kSystemSchema) : LowerCase(company_);
    for (auto& row : Query("SELECT tablename FROM pg_tables WHERE schemaname = ?", {schema}).rows)
        out.push_back(UpperCase(row[0].AsString()));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tv
