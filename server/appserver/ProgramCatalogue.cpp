#include "ProgramCatalogue.h"

#include <algorithm>

#include "schema/Schema.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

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
    const TableDef* t = FindTable(name);
    DocumentTableDef d;
    d.table = name;
    d.key = t->key;
    d.joins = std::move(joins);
    for (const ColumnDef& c : t->AllColumns())
        d.columns.push_back({c.name, ColumnSource::Stored, {}, FieldTypeOf(c.type), c.type == ColumnType::Text ? c.size : 0});
    for (auto& c : extra) d.columns.push_back(std::move(c));
    d.statusField = std::move(status);
    d.nestedName = std::move(nested);
    return d;
}

std::vector<ProgramDef> BuildPrograms() {
    ProgramDef rv;
    rv.program = "RVMI32";
    rv.header = TableOf("EQTTK",
                        " LEFT JOIN $$CMSMQ CMSMQ ON CMSMQ.MQ001 = EQTTK.TK001"
                        " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTK.TK010",
                        {{"TK001C", ColumnSource::Sql, "CMSMQ.MQ002", ftString, 20},
                         {"TK005C", ColumnSource::UserName, "TK005", ftString, 30},
                         {"TK010C", ColumnSource::Sql, "CMSMV.MV002", ftString, 30}},
                        "TK004");
    rv.body = TableOf("EQTTL", " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTL.TL012",
                      {{"TL006C1", ColumnSource::Sql, "SUBSTRING(EQTTL.TL006,1,8)", ftString, 16},
                       {"TL006C2", ColumnSource::Sql, "SUBSTRING(EQTTL.TL006,9,9)", ftString, 17},
                       {"TL007C1", ColumnSource::Sql, "SUBSTRING(EQTTL.TL007,1,8)", ftString, 16},
                       {"TL007C2", ColumnSource::Sql, "SUBSTRING(EQTTL.TL007,9,9)", ftString, 17},
                       {"TL012C", ColumnSource::Sql, "CMSMV.MV002", ftString, 30}},
                      "TL014", "qryBody");
    rv.typeField = "TK001";
    rv.numberField = "TK002";
    rv.dateField = "TK003";
    return {rv};
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

std::string SelectText(const DocumentTableDef& t) {
    std::string cols = "SELECT " + t.table + ".*";
    for (const auto& c : t.columns)
        if (c.source == ColumnSource::Sql) cols += ", " + c.expression + " AS " + c.name;
    return cols + " FROM $$" + t.table + " " + t.table + t.joins;
}

}  // namespace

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
    static const std::vector<ProgramDef> programs = BuildPrograms();
    for (const auto& p : programs)
        if (SameText(p.program, program)) return &p;
    return nullptr;
}

TFieldDefs TableFieldDefs(const DocumentTableDef& table) {
    TFieldDefs defs;
    for (const auto& c : table.columns) {
        TFieldDef& d = defs.Add(c.name, c.type, c.size);
        const bool key = std::find_if(table.key.begin(), table.key.end(), [&](auto& k) { return SameText(k, c.name); }) !=
                         table.key.end();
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
    TFieldDef& nested = defs.Add(program.body.nestedName, ftDataSet);
    nested.ProviderFlags = 0;
    nested.ChildDefs() = TableFieldDefs(program.body);
    return defs;
}

std::string MainSelectText(const ProgramDef& program) { return SelectText(program.header); }
std::string DetailSelectText(const ProgramDef& program) { return SelectText(program.body); }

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
