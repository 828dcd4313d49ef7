/*
 * Creates, extends and fills the database schema described by SchemaTables through a Storage.
 * CreateTables builds the missing tables of one scope, adds columns and indexes to existing ones,
 * and hides tables clients may not read; Upgrade applies this to the system scope and to every
 * company database listed in KLBMB. CreateSystem, AddCompany, AddUser, SetPower and SetSystemValue
 * write their rows through Put, which checks table and column names against the schema and
 * replaces a row by deleting on its key before inserting. Company-scope tables carry the "$$"
 * prefix in SQL, and AddCompany creates the database before writing its rows.
 */
#include "Installation.h"

#include <algorithm>
#include <set>

#include "Messages.h"
#include "Schema.h"
#include "storage/SqlNames.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Default system values of a new company; the date style and separator come from CompanyInfo.
const std::vector<std::pair<std::string, std::string>>& DefaultSystemValues() {
    // AddCompany writes each of these only when the company has no value of that name yet, so a
    // value set earlier survives; the names differ in case (SYS, Sys, sys) and are stored exactly
    // as written.
    static const std::vector<std::pair<std::string, std::string>> v = {
        {"SYS003", "RMB"},  // local currency
        {"SYS024", "N"},    {"SYS025", "2"},  // approval date: 1 today, else the document's date field
        {"SYS053", "1"},    {"SYS054", "1"},  {"SYS055", "1"}, {"SYS056", "1"},  // typed codes, no look-up
        {"SYS060", "N"},    {"SYS150", "Y"},  {"SYS151", "N"}, {"SYS174", "N"},
        {"Sys042", "Y"},    {"sys011", "200001"},  // first open month YYYYMM
        {"sys068", "3"},    // decimals of quantities
    };
    return v;
}

// Every back end other than one named exactly "postgres" gets the SQLite dialect for generated
// DDL.
DdlDialect DialectOf(const Storage& s) { return s.BackendName() == "postgres" ? DdlDialect::Postgres : DdlDialect::Sqlite; }



}  // namespace

// Reads the existing table names once, then for each schema table of the scope either creates it
// or adds its missing columns, and issues its index statements every time. Hiding runs after the
// commit and reads the table list anew.
void Installation::CreateTables(TableScope scope) {
    CodePageScope utf8(storage_, kUtf8CodePage);
    const auto existing = storage_.Tables(scope == TableScope::System ? StorageScope::System : StorageScope::Company);
    const std::set<std::string> have(existing.begin(), existing.end());
    Transaction tx(storage_);
    for (const auto& t : SchemaTables()) {
        if (t.scope != scope) continue;
        const char* prefix = scope == TableScope::Company ? "$$" : "";
        // Existing names are matched against the upper-cased schema name; the prefix appears only
        // in the generated SQL.
        if (!have.count(UpperCase(t.name))) storage_.ExecScript(CreateTableSql(t, DialectOf(storage_), prefix));
        else AddMissingColumns(t, prefix);
        for (const std::string& sql : CreateIndexSql(t, DialectOf(storage_), prefix)) storage_.ExecScript(sql);
    }
    tx.Commit();
    HidePrivateTables(scope);
}

// Hides only tables of this scope that the schema marks as not client-readable and that actually
// exist.
void Installation::HidePrivateTables(TableScope scope) {
    const auto existing = storage_.Tables(scope == TableScope::System ? StorageScope::System : StorageScope::Company);
    for (const auto& t : SchemaTables())
        if (t.scope == scope && !t.clientReadable &&
            std::find(existing.begin(), existing.end(), UpperCase(t.name)) != existing.end())
            storage_.HideFromClients(t.name, scope == TableScope::System ? StorageScope::System : StorageScope::Company);
}

void Installation::AddMissingColumns(const TableDef& table, const char* prefix) {
    const std::string name = prefix + table.name;
    // A query with WHERE 1 = 0 returns no rows but still reports the table's columns, which is
    // enough to find the missing schema columns.
    const SqlRows probe = storage_.Query("SELECT * FROM " + name + " WHERE 1 = 0");
    for (const auto& c : table.AllColumns()) {
        if (probe.ColumnIndex(c.name) >= 0) continue;
        // The statement of CREATE TABLE for this one column (never a key column).
        TableDef one{table.name, table.scope, TableKind::Setting, {}, {c}, {c.name}};
        std::string ddl = CreateTableSql(one, DialectOf(storage_));
        const std::size_t from = ddl.find(c.name + " "), to = ddl.find(",\n", from);
        std::string type = ddl.substr(from + c.name.size() + 1, to - from - c.name.size() - 1);
        // A "NOT NULL " inside that text (9 characters) is removed so the column can be added to a
        // table whose existing rows have no value for it.
        if (const std::size_t nn = type.find("NOT NULL "); nn != std::string::npos) type.erase(nn, 9);
        storage_.Exec("ALTER TABLE " + name + " ADD COLUMN " + c.name + " " + type);
    }
}

void Installation::UpgradeCompany() {
    // Only tables that gained columns after the first installations are looked at.
    static const char* const grown[] = {"EQTMJ", "EQTTL"};
    CodePageScope utf8(storage_, kUtf8CodePage);
    // A quick check that every schema column of EQTMJ and EQTTL is present returns without a
    // transaction when nothing is missing; otherwise AddMissingColumns runs on both tables.
    auto complete = [&] {
        for (const char* t : grown) {
            const SqlRows probe = storage_.Query(std::string("SELECT * FROM $$") + t + " WHERE 1 = 0");
            for (const auto& c : FindTable(t)->columns)
                if (probe.ColumnIndex(c.name) < 0) return false;
        }
        return true;
    };
    if (complete()) return;
    Transaction tx(storage_);  // two sessions upgrading at once follow each other
    for (const char* t : grown) AddMissingColumns(*FindTable(t), "$$");
    tx.Commit();
}

// Returns readable lines: new system tables, the number of catalogue messages added, new tables
// per company, and companies that failed. Columns added to existing tables are not reported.
std::vector<std::string> Installation::Upgrade() {
    std::vector<std::string> done;
    auto tablesOf = [&](StorageScope scope) {
        const auto t = storage_.Tables(scope);
        return std::set<std::string>(t.begin(), t.end());
    };
    auto reportNew = [&](const std::set<std::string>& before, const std::set<std::string>& after, const std::string& where) {
        for (const auto& t : after)
            if (!before.count(t)) done.push_back("Added table " + t + where);
    };
    const auto systemBefore = tablesOf(StorageScope::System);
    CreateTables(TableScope::System);
    reportNew(systemBefore, tablesOf(StorageScope::System), "");

    CodePageScope utf8(storage_, kUtf8CodePage);
    std::set<std::string> have;
    // Messages are matched by MG001 only, so an existing message keeps its texts and only codes
    // not yet stored are inserted.
    for (const auto& r : storage_.Query("SELECT MG001 FROM KLBMG").rows) have.insert(r[0].AsString());
    int added = 0;
    {
        Transaction tx(storage_);
        for (const auto& m : BuiltInMessages())
            if (!have.count(m.code)) {
                Put("KLBMG", {{"MG001", m.code}, {"MG002", m.chinese}, {"MG003", m.english}});
                ++added;
            }
        tx.Commit();
    }
    if (added) done.push_back("Added " + std::to_string(added) + " catalogue messages");

    // Each company row names its database in MB003; an exception while opening or upgrading one is
    // recorded and the loop continues, leaving the last opened database open.
    for (const auto& r : storage_.Query("SELECT MB001, MB003 FROM KLBMB ORDER BY MB001").rows) {
        const std::string company = r[0].AsString(), database = r[1].AsString();
        try {
            storage_.OpenCompany(database);
            const auto before = tablesOf(StorageScope::Company);
            CreateTables(TableScope::Company);  // also the columns existing tables lack
            reportNew(before, tablesOf(StorageScope::Company), " to company " + company);
        } catch (const std::exception& e) {
            done.push_back("Company " + company + " skipped: " + e.what());
        }
    }
    return done;
}

bool Installation::HasSystem() {
    const auto tables = storage_.Tables(StorageScope::System);
    // The system counts as created when KLBMB is listed, compared in that exact case.
    return std::find(tables.begin(), tables.end(), "KLBMB") != tables.end();
}

void Installation::CreateSystem() {
    CreateTables(TableScope::System);
    CodePageScope utf8(storage_, kUtf8CodePage);
    Transaction tx(storage_);
    // Put replaces each message by key, so calling CreateSystem again resets every built-in
    // message to its built-in texts.
    for (const auto& m : BuiltInMessages()) Put("KLBMG", {{"MG001", m.code}, {"MG002", m.chinese}, {"MG003", m.english}});
    tx.Commit();
}

void Installation::CreateCompanyDatabase(const std::string& name) {
    storage_.OpenCompany(name, true);
    CreateTables(TableScope::Company);
}

bool Installation::CompanyExists(const std::string& id) {
    CodePageScope utf8(storage_, kUtf8CodePage);
    return !storage_.Query("SELECT MB001 FROM KLBMB WHERE MB001 = ?", {id}).empty();
}

bool Installation::UserExists(const std::string& id) {
    CodePageScope utf8(storage_, kUtf8CodePage);
    return !storage_.Query("SELECT MA001 FROM KLBMA WHERE MA001 = ?", {id}).empty();
}

void Installation::AddCompany(const CompanyInfo& c) {
    // Sizes are std::string byte counts, so an id of multi-byte UTF-8 characters reaches the limit
    // of 10 sooner; all three checks throw before any database is created.
    if (c.id.empty() || c.id.size() > 10)
        throw EStorageError("A company identifier has 1 to 10 characters", EStorageError::kBadName);
    if (!IsValidDatabaseName(c.database))
        throw EStorageError("Invalid database name '" + c.database +
                                "': use letters, digits and _, starting with a letter, at most 32",
                            EStorageError::kBadName);
    if (c.dateStyle.size() != 1 || c.dateStyle[0] < '1' || c.dateStyle[0] > '5')
        throw EStorageError("The date style is 1 to 5", EStorageError::kBadName);
    CreateCompanyDatabase(c.database);
    CodePageScope utf8(storage_, kUtf8CodePage);
    Transaction tx(storage_);
    Put("KLBMB", {{"MB001", c.id}, {"MB002", c.name}, {"MB003", c.database}, {"MB004", c.englishName},
                  {"MB005", c.codePage}, {"COMPANY", c.id}});
    // Date style, separator and KLB002 are overwritten on every call, unlike the defaults that
    // follow.
    SetSystemValue(c.id, "SYS001", c.dateStyle);
    SetSystemValue(c.id, "SYS002", c.dateSeparator);
    SetSystemValue(c.id, "KLB002", c.name);
    for (const auto& [n, v] : DefaultSystemValues())
        if (storage_.Query("SELECT MS003 FROM KLBMS WHERE MS001 = ? AND MS002 = ?", {c.id, n}).empty())
            SetSystemValue(c.id, n, v);
    tx.Commit();
}

void Installation::AddUser(const UserInfo& u) {
    if (u.id.empty() || u.id.size() > 10)
        throw EStorageError("A user identifier has 1 to 10 characters", EStorageError::kBadName);
    // Rejects control characters, blanks and both quote kinds; bytes from 0x80 up pass because of
    // the unsigned cast, so UTF-8 letters are allowed.
    for (char ch : u.id)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == '\'' || ch == '"')
            throw EStorageError("A user identifier has no blanks or quotes", EStorageError::kBadName);
    CodePageScope utf8(storage_, kUtf8CodePage);
    // Keep a password that is already set: adding a user again only updates the profile.
    SqlRows old = storage_.Query("SELECT MA005 FROM KLBMA WHERE MA001 = ?", {u.id});
    // MA005 keeps the stored value for an existing user and is "" for a new one; MA007 is always
    // "Y", so adding a user again also resets it.
    Put("KLBMA", {{"MA001", u.id}, {"MA002", u.name}, {"MA004", u.group},
                  {"MA005", old.empty() ? Variant("") : old.rows[0][0]},
                  {"MA006", u.mayRunBatches ? "Y" : "N"}, {"MA007", "Y"}, {"MA008", u.groupList},
                  {"MA009", u.codePage}});
}

void Installation::SetPower(const PowerRecord& p) {
    std::vector<std::pair<std::string, Variant>> v = {{"MP001", p.user}, {"MP002", p.company}, {"MP003", p.program}};
    // Always writes exactly six element columns, MP004 to MP009: with two elements MP006 to MP009
    // are "", and elements past the sixth are dropped.
    for (int i = 0; i < 6; ++i)
        v.emplace_back("MP00" + std::to_string(4 + i), i < static_cast<int>(p.elements.size()) ? p.elements[i] : "");
    v.emplace_back("MP010", p.extraPower);
    v.emplace_back("MP011", p.maxRecords);
    CodePageScope utf8(storage_, kUtf8CodePage);
    Put("KLBMP", v);
}

void Installation::SetSystemValue(const std::string& company, const std::string& name, const std::string& value) {
    CodePageScope utf8(storage_, kUtf8CodePage);
    Put("KLBMS", {{"MS001", company}, {"MS002", name}, {"MS003", value}});
}

// Fails before any SQL when the table, a key value or a column is unknown; key columns are found
// case-insensitively, but names go into the SQL as the caller wrote them.
void Installation::Put(const std::string& table, const std::vector<std::pair<std::string, Variant>>& values) {
    const TableDef* def = FindTable(table);
    if (!def) throw EStorageError("Unknown table " + table, EStorageError::kBadName);
    std::string where, cols, marks;
    SqlParams keyParams, params;
    for (const auto& k : def->key) {
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return SameText(p.first, k); });
        if (it == values.end()) throw EStorageError("Key column " + k + " of " + table + " has no value", EStorageError::kBadName);
        where += (where.empty() ? "" : " AND ") + k + " = ?";
        keyParams.push_back(it->second);
    }
    for (const auto& [name, value] : values) {
        if (!def->FindColumn(name)) throw EStorageError("Unknown column " + table + "." + name, EStorageError::kBadName);
        cols += (cols.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    const std::string prefix = def->scope == TableScope::Company ? "$$" : "";
    // Delete and insert is portable where the UPSERT forms differ between back ends.
    storage_.Exec("DELETE FROM " + prefix + table + " WHERE " + where, keyParams);
    // Only the columns given are inserted, so a replaced row loses the values of any columns left
    // out of values.
    storage_.Exec("INSERT INTO " + prefix + table + " (" + cols + ") VALUES (" + marks + ")", params);
}

}  // namespace tv
