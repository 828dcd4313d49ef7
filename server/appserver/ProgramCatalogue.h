#pragma once
// What the application server serves for each document program, as data: the header and body
// tables of its main provider, the columns a packet carries (the tables' own columns and the
// names looked up beside them), and the texts the forms read as server values (M11_SELECT and
// the rest). The providers build their SQL from these definitions only, never from client text.
//
//   const ProgramDef* p = FindProgram("RVMI32");
//   TFieldDefs defs = PacketFieldDefs(*p);   // header fields with the body nested as qryBody

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/FieldDefs.h"

namespace tv {

enum class ColumnSource {
    Stored,  // a column of the table; read, compared and written back
    Sql,     // an expression over the table and its joins, evaluated by the query; read only
    Part,    // bytes [start, start + length) (1-based) of the stored column `source`; read only
    Lookup,  // the first value of `lookup` for the stored column `source`, cached per query
};

// `expression` is what the forms see of a read-only column in the server values' select texts
// (empty: not listed); Part and Lookup columns are filled in by the provider, not the database.
struct ProviderColumn {
    std::string name;
    ColumnSource source = ColumnSource::Stored;
    std::string expression;
    TFieldType type = ftString;
    int size = 0;
    std::string from;    // Part, Lookup: the stored column
    int start = 1, length = 0;  // Part
    std::string lookup;  // Lookup: a statement with one parameter
};

struct DocumentTableDef {
    std::string table;                 // also the alias in every statement
    std::vector<std::string> key;
    std::string joins;                 // joined look-up tables for the Sql columns
    std::vector<ProviderColumn> columns;
    std::string statusField;           // approval code; "Y" documents are changed only by approval
    std::string nestedName;            // body: the data-set field of the header that holds the lines

    const ProviderColumn* Find(std::string_view name) const;
    std::vector<const ProviderColumn*> StoredColumns() const;
};

struct ProgramDef {
    std::string program;
    DocumentTableDef header;
    DocumentTableDef body;
    std::string typeField;     // document type (numbering from CMSMQ)
    std::string numberField;   // document number
    std::string dateField;     // document date
    std::string approverField, approvalDateField;  // written by approving; the date follows the
                                                   // document date until then
    std::string h11Key, f11Key;  // base-data rights aliases of a nested header set and a sub-body
};

const ProgramDef* FindProgram(std::string_view program);

// The packet layout of the main provider: header columns, the body nested under header.nestedName.
TFieldDefs PacketFieldDefs(const ProgramDef& program);
TFieldDefs TableFieldDefs(const DocumentTableDef& table);

// The server values the forms read about the program's tables, as name=value lines.
std::string ProgramServerValues(const ProgramDef& program);
// "SELECT EQTTK.*, <looked-up columns> FROM $$EQTTK EQTTK <joins>" (the forms drop the first item).
std::string MainSelectText(const ProgramDef& program);
std::string DetailSelectText(const ProgramDef& program);

}  // namespace tv
