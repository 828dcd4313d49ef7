/*
 * Builds the definitions of the document programs once per process, here only RVMI32, from the
 * schema tables plus extra read-only columns. From those definitions it derives the packet field
 * definitions, the select texts and the server-value lines. TableOf copies a table's schema
 * columns and appends the extra ones. BuildPrograms wires up the header and the body. FindProgram
 * searches the static list case-insensitively. TableFieldDefs marks the non-stored columns
 * read-only and the stored key columns in-key, and PacketFieldDefs nests the body's fields under
 * the header's data-set field.
 */
#include "ProgramCatalogue.h"

#include <algorithm>

#include "schema/Schema.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Any value not listed here falls back to ftString.
TFieldType FieldTypeOf(ColumnType t) {
    switch (t) {
        case ColumnType::Text: return ftString;
        case ColumnType::Memo: return ftMemo;
        case ColumnType::Float: return ftFloat;
        case ColumnType::Integer: return ftInteger;
        case ColumnType::Blob: return ftBlob;
    }
    return ftString;
}

// The table's own columns from the schema, then the looked-up ones.
DocumentTableDef TableOf(const std::string& name, std::string joins, std::vector<ProviderColumn> extra,
                         std::string status, std::string nested = {}) {
    // The name must be one the schema knows, since the result is dereferenced directly.
    const TableDef* t = FindTable(name);
    DocumentTableDef d;
    d.table = name;
    d.key = t->key;
    d.joins = std::move(joins);
    for (const ColumnDef& c : t->AllColumns()) {
        ProviderColumn col;
        col.name = c.name;
        col.type = FieldTypeOf(c.type);
        // Only text columns carry a size; memo, numeric and blob columns get 0.
        col.size = c.type == ColumnType::Text ? c.size : 0;
        d.columns.push_back(std::move(col));
    }
    for (auto& c : extra) d.columns.push_back(std::move(c));
    d.statusField = std::move(status);
    d.nestedName = std::move(nested);
    return d;
}

std::vector<ProgramDef> BuildPrograms() {
    ProgramDef rv;
    rv.program = "RVMI32";
    // Builds a non-stored column; its expression is the only part SelectText lists.
    auto column = [](const char* name, ColumnSource source, std::string expression, int size) {
        ProviderColumn c;
        c.name = name;
        c.source = source;
        c.expression = std::move(expression);
        c.size = size;
        return c;
    };
    // For example, part("TL006C1", "TL006", 1, 8, 16) gives the expression
    // "SUBSTRING(EQTTL.TL006,1,8)" and keeps from, start and length so the provider can cut the
    // bytes itself.
    auto part = [&](const char* name, const char* from, int start, int length, int size) {
        ProviderColumn c = column(name, ColumnSource::Part,
                                  "SUBSTRING(EQTTL." + std::string(from) + "," + std::to_string(start) + "," +
                                      std::to_string(length) + ")",
                                  size);
        c.from = from;
        c.start = start;
        c.length = length;
        return c;
    };
    // A lookup with an empty expression, such as TK005C, is filled only by the provider and is
    // left out of the select text.
    auto lookup = [&](const char* name, std::string expression, const char* from, const char* sql, int size) {
        ProviderColumn c = column(name, ColumnSource::Lookup, std::move(expression), size);
        c.from = from;
        c.lookup = sql;
        return c;
    };
    // Users are not client-readable: the approver's name is never part of a client's select.
    rv.header = TableOf("EQTTK",
                        " LEFT JOIN $$CMSMQ CMSMQ ON CMSMQ.MQ001 = EQTTK.TK001"
                        " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTK.TK010",
                        {column("TK001C", ColumnSource::Sql, "CMSMQ.MQ002", 20),
                         lookup("TK005C", "", "TK005", "SELECT MA002 FROM KLBMA WHERE MA001 = ?", 30),
                         column("TK010C", ColumnSource::Sql, "CMSMV.MV002", 30)},
                        "TK004");
    // The lines' looked-up columns are filled in by the provider; the join stays in the select
    // text because the query form's body filter uses it.
    rv.body = TableOf("EQTTL", " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTL.TL012",
                      {part("TL006C1", "TL006", 1, 8, 16), part("TL006C2", "TL006", 9, 9, 17),
                       part("TL007C1", "TL007", 1, 8, 16), part("TL007C2", "TL007", 9, 9, 17),
                       lookup("TL012C", "CMSMV.MV002", "TL012", "SELECT MV002 FROM $$CMSMV WHERE MV001 = ?", 30)},
                      "TL014", "qryBody");
    // These name the header columns that the numbering and approval code reads.
    rv.typeField = "TK001";
    rv.numberField = "TK002";
    rv.dateField = "TK003";
    rv.approverField = "TK005";
    rv.approvalDateField = "TK011";
    // h11Key and f11Key stay empty, so ProgramServerValues writes "H11_KEY=" and "F11_KEY=" for
    // this program.
    return {rv};
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    // For example, {"TK001","TK002"} gives "TK001,TK002", and an empty list gives "".
    for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

std::string SelectText(const DocumentTableDef& t) {
    // The table name doubles as its alias. For the header this gives "SELECT EQTTK.*, CMSMQ.MQ002
    // AS TK001C, CMSMV.MV002 AS TK010C FROM $$EQTTK EQTTK LEFT JOIN ...", with TK005C skipped
    // because its expression is empty.
    std::string cols = "SELECT " + t.table + ".*";
    for (const auto& c : t.columns)
        if (c.source != ColumnSource::Stored && !c.expression.empty()) cols += ", " + c.expression + " AS " + c.name;
    return cols + " FROM $$" + t.table + " " + t.table + t.joins;
}

}  // namespace

// Matches names case-insensitively and returns the first match, or null when nothing matches.
const ProviderColumn* DocumentTableDef::Find(std::string_view name) const {
    for (const auto& c : columns)
        if (SameText(c.name, name)) return &c;
    return nullptr;
}

std::vector<const ProviderColumn*> DocumentTableDef::StoredColumns() const {
    std::vector<const ProviderColumn*> out;
    for (const auto& c : columns)
        if (c.source == ColumnSource::Stored) out.push_back(&c);
    return out;
}

const ProgramDef* FindProgram(std::string_view program) {
    // Built on the first call only; the returned pointers point into this static vector and stay
    // valid for the life of the process.
    static const std::vector<ProgramDef> programs = BuildPrograms();
    for (const auto& p : programs)
        if (SameText(p.program, program)) return &p;
    return nullptr;
}

TFieldDefs TableFieldDefs(const DocumentTableDef& table) {
    TFieldDefs defs;
    for (const auto& c : table.columns) {
        TFieldDef& d = defs.Add(c.name, c.type, c.size);
        // Key names are compared case-insensitively.
        const bool key = std::find_if(table.key.begin(), table.key.end(), [&](auto& k) { return SameText(k, c.name); }) !=
                         table.key.end();
        // Columns filled by the query or the provider get no provider flags and are read-only, so
        // they are never compared or written back. Only stored columns can be flagged as key
        // columns.
        if (c.source != ColumnSource::Stored) {
            d.ProviderFlags = 0;
            d.Attributes |= faReadonly;
        } else if (key) {
            d.ProviderFlags |= pfInKey;
        }
    }
    return defs;
}

TFieldDefs PacketFieldDefs(const ProgramDef& program) {
    TFieldDefs defs = TableFieldDefs(program.header);
    // The nested data-set field carries no provider flags of its own; its child definitions are
    // the body table's fields.
    TFieldDef& nested = defs.Add(program.body.nestedName, ftDataSet);
    nested.ProviderFlags = 0;
    nested.ChildDefs() = TableFieldDefs(program.body);
    return defs;
}

std::string MainSelectText(const ProgramDef& program) { return SelectText(program.header); }
std::string DetailSelectText(const ProgramDef& program) { return SelectText(program.body); }

// Each entry is written as "NAME=value\r\n", for example "M11_TABLE=EQTTK\r\n".
std::string ProgramServerValues(const ProgramDef& p) {
    std::string out;
    auto line = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\r\n"; };
    line("M11_TABLE", p.header.table);
    line("M11_KEY", Joined(p.header.key));
    line("M11_SELECT", MainSelectText(p));
    line("D11_TABLE", p.body.table);
    line("D11_KEY", Joined(p.body.key));
    line("D11_SELECT", DetailSelectText(p));
    line("H11_KEY", p.h11Key);
    line("F11_KEY", p.f11Key);
    return out;
}

}  // namespace tv
