#pragma once
// The tables of the application server as data: one definition per table, from which the DDL,
// the data dictionary (docs/data-dictionary.md) and the SQL translator's column types all come.
//
// Naming follows the system: a table is letters (EQTMJ), its columns are the table's last two
// letters and three digits (MJ001). Every table carries the audit fields; document tables also
// carry the user-defined fields UDF01..UDF12 and UDF51..UDF62. Table names are unique across the
// system and the company databases, so an unqualified name always means one table.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

enum class ColumnType { Text, Memo, Float, Integer, Blob };

struct ColumnDef {
    std::string name;
    ColumnType type;
    int size;             // bytes in the code page for Text, 0 otherwise
    std::string meaning;  // one line for the data dictionary
};

enum class TableScope { System, Company };

// Document tables may be changed by client statement batches; masters and settings may not.
enum class TableKind { Document, Master, Setting, Account };

struct TableDef {
    std::string name;
    TableScope scope;
    TableKind kind;
    std::string meaning;
    std::vector<ColumnDef> columns;   // the table's own columns, audit and UDF fields excluded
    std::vector<std::string> key;     // primary key
    bool clientReadable = true;       // may appear in a client's ad-hoc SELECT
    // Secondary indexes, each a column list: what the forms' usual queries filter by.
    std::vector<std::vector<std::string>> indexes = {};

    bool HasUdf() const { return kind == TableKind::Document; }
    // Own columns, then the audit fields, then the user-defined fields of document tables.
    std::vector<ColumnDef> AllColumns() const;
    const ColumnDef* FindColumn(std::string_view column) const;  // case-insensitive
    static const ColumnDef* FindColumnIn(const std::vector<ColumnDef>& cols, std::string_view column);
};

const std::vector<TableDef>& SchemaTables();
const TableDef* FindTable(std::string_view name);  // case-insensitive, nullptr when unknown
const std::vector<ColumnDef>& AuditColumns();
const std::vector<ColumnDef>& UdfColumns();

// Portable CREATE TABLE text (VARCHAR, DOUBLE PRECISION, INTEGER, TEXT, BLOB/BYTEA by dialect).
enum class DdlDialect { Sqlite, Postgres };
// `namePrefix` goes before the table name ("$$" creates a company table in the open company).
std::string CreateTableSql(const TableDef& table, DdlDialect dialect, std::string_view namePrefix = {});
// CREATE INDEX IF NOT EXISTS for each secondary index, named <table>_<columns>.
std::vector<std::string> CreateIndexSql(const TableDef& table, DdlDialect dialect, std::string_view namePrefix = {});

// True when the column is a text column in every table that has it (the translator's "+" test).
bool IsTextColumnName(std::string_view column);

// The data dictionary as Markdown.
std::string DataDictionaryMarkdown();

}  // namespace tv
