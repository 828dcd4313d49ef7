/*
 * Runs the catalogue's checks and works out the next document number. Run confirms the database
 * with the session, finds the check by table and number, and binds the client's keys through
 * KeyParams as text parameters padded to ten. CheckValue keeps the first answer row and QueryData
 * keeps every row. QueryMaxSeq reads the document type's numbering settings and the company's date
 * style, turns the date into YYYYMMDD with NormalizeDate, and adds one to the largest stored
 * number with the same prefix and serial width.
 */
#include "CheckService.h"

#include <algorithm>

#include "CheckCatalogue.h"
#include "schema/Schema.h"
#include "platform/text/Strings.h"

namespace tv {

SqlParams KeyParams(const Variant& keys, std::size_t atLeast) {
    SqlParams p;
    if (keys.IsArray()) {
        // A Variant array is read from its own lower bound to its upper bound, so arrays based at
        // 0 or at 1 both give the keys in order; an empty Variant adds no key.
        for (int i = keys.LowBound(1); i <= keys.HighBound(1); ++i) p.push_back(keys[i]);
    } else if (!keys.IsEmpty()) {
        p.push_back(keys);
    }
    // Keys are compared as texts, as the client typed them.
    for (auto& v : p)
        if (!v.IsBlank() && !v.IsStr()) v = Variant(v.AsString());
    while (p.size() < atLeast) p.push_back(Variant::Null());
    return p;
}

std::string NormalizeDate(std::string_view text, int style) {
    // Each run of digits becomes one part, so any separator, and separators at either end, are
    // skipped: "7-2-1" gives the parts 7, 2 and 1.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            cur += c;
        } else if (!cur.empty()) {
            parts.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    int y = 0, m = 0, d = 0;
    // Eight digits with no separator are read as YYYYMMDD whatever the style; any count of parts
    // other than one or three is no date.
    if (parts.size() == 1 && parts[0].size() == 8) {
        y = StrToInt(parts[0].substr(0, 4));
        m = StrToInt(parts[0].substr(4, 2));
        d = StrToInt(parts[0].substr(6, 2));
    } else if (parts.size() == 3) {
        int a = StrToInt(parts[0]), b = StrToInt(parts[1]), c = StrToInt(parts[2]);
        switch (style) {
        case 2: m = a, d = b, y = c; break;
        case 3: d = a, m = b, y = c; break;
        case 4:
        // Styles 4 and 5 add 1911 to the first part: a first part of 100 becomes year 2011.
        case 5: y = a + 1911, m = b, d = c; break;
        // Style 1, and any style not listed, reads year, month, day: the parts 7, 2, 1 give
        // 00070201.
        default: y = a, m = b, d = c; break;
        }
    } else {
        return {};
    }
    // February is allowed 29 days here, and the leap test below rejects day 29 in other years;
    // 1900 divides by 100 but not by 400, so it is no leap year.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return {};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap) return {};
    char buf[48];
    // The range checks above keep the result at exactly eight digits.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

SqlRows CheckService::Run(std::string_view table, std::string_view number, std::string_view database,
                          const Variant& keys) {
    // The database is checked before the catalogue, so a foreign database raises even when the
    // check is unknown.
    session_.RequireDatabase(database);
    const CheckDef* def = FindCheck(table, number);
    if (!def) throw EServerError("Unknown check " + std::string(table) + " " + std::string(number));
    return session_.db().Query(def->sql, KeyParams(keys));
}

bool CheckService::CheckValue(std::string_view table, std::string_view number, std::string_view database,
                              const Variant& keys, Variant& result) {
    // Cleared first, so a false return or a raise from Run leaves result empty.
    result.Clear();
    SqlRows r = Run(table, number, database, keys);
    if (r.empty()) return false;
    // Only the first row is kept; value k of the answer is element k-1 of the array.
    result = Variant::ArrayOf(r.rows[0]);
    return true;
}

bool CheckService::QueryData(std::string_view table, std::string_view number, std::string_view database,
                             const Variant& keys, Variant& result) {
    result.Clear();
    SqlRows r = Run(table, number, database, keys);
    if (r.empty()) return false;
    std::vector<Variant> rows;
    for (auto& row : r.rows) rows.push_back(Variant::ArrayOf(row));
    result = Variant::ArrayOf(rows);
    return true;
}

bool CheckService::QueryMaxSeq(std::string_view table, std::string_view fields, const Variant& values,
                               std::string_view dateText, std::string_view program, std::string_view database,
                               std::string& number) {
    (void)program;
    // Cleared first, so every false return leaves number empty.
    number.clear();
    session_.RequireDatabase(database);
    // Names from the client become SQL only after they are found in the schema.
    const TableDef* def = FindTable(table);
    // Only company document tables found in the schema pass, so every table and column name
    // spliced into the SQL below comes from the schema.
    if (!def || def->scope != TableScope::Company || def->kind != TableKind::Document)
        throw EServerError("No document numbers for table " + std::string(table));
    std::vector<std::string> names;
    // Blank names are dropped: "TK001," gives just TK001.
    for (auto& f : SplitString(fields, ','))
        if (!Trim(f).empty()) names.push_back(Trim(f));
    // Key fields not already named fill the list up to two, in key order, so a one-field list
    // takes the next key field as the number field.
    for (const auto& k : def->key)
        if (names.size() < 2 && std::find_if(names.begin(), names.end(), [&](auto& n) { return SameText(n, k); }) == names.end())
            names.push_back(k);
    if (names.size() < 2) throw EServerError("The key of " + def->name + " has no number field");
    const ColumnDef* typeCol = def->FindColumn(names[0]);
    const ColumnDef* numberCol = def->FindColumn(names[1]);
    // Both fields must be text columns, since the number is built and compared as text.
    if (!typeCol || !numberCol || typeCol->type != ColumnType::Text || numberCol->type != ColumnType::Text)
        throw EServerError("Unknown number fields " + std::string(fields) + " of " + def->name);
    // Asking for at least one key keeps keys[0] valid when values is empty; a null or blank type
    // becomes the empty text.
    const SqlParams keys = KeyParams(values, 1);
    const std::string type = keys[0].IsBlank() ? std::string() : keys[0].AsString();

    Storage& db = session_.db();
    // The first column selects the prefix below and the second gives the serial width, three when
    // it is not a number; an unknown type, or method "4", gives false.
    SqlRows t = db.Query("SELECT MQ004, MQ005 FROM $$CMSMQ WHERE MQ001 = ?", {type});
    if (t.empty()) return false;
    const std::string method = t.rows[0][0].AsString();
    if (method == "4") return false;
    int serialDigits = StrToIntDef(t.rows[0][1].AsString(), 3);
    // The date style comes from the company's SYS001 row; with no row, or a value that is not a
    // number, style 1 is used.
    SqlRows style = db.Query("SELECT MS003 FROM KLBMS WHERE MS001 = ? AND MS002 = 'SYS001'", {session_.company});
    const std::string date = NormalizeDate(dateText, style.empty() ? 1 : StrToIntDef(style.rows[0][0].AsString(), 1));
    // Only method "0" works without a valid date, because its prefix is empty.
    if (date.empty() && method != "0") return false;
    // Methods 1, 2 and 3 prefix the full YYYYMMDD, its first six digits or its first four; any
    // other method has no prefix.
    std::string prefix = method == "1" ? date : method == "2" ? date.substr(0, 6) : method == "3" ? date.substr(0, 4) : "";
    // The number field holds at most its size; the serial takes what the prefix leaves.
    serialDigits = std::clamp(numberCol->size - static_cast<int>(prefix.size()), 1, std::max(serialDigits, 1));
    const std::string sql = "SELECT MAX(" + numberCol->name + ") FROM $$" + def->name + " WHERE " + typeCol->name +
                            " = ? AND " + numberCol->name + " LIKE ?";
    // Each underscore matches exactly one character, so only numbers of prefix length plus
    // serialDigits count towards the maximum.
    SqlRows m = db.Query(sql, {type, prefix + std::string(static_cast<std::size_t>(serialDigits), '_')});
    std::int64_t next = 1;
    if (!m.empty() && !m.rows[0][0].IsNull()) {
        std::int64_t last = 0;
        // The stored prefix plus "041" gives 42; if the part after the prefix is not a number, the
        // serial restarts at 1.
        if (TryStrToInt64(m.rows[0][0].AsString().substr(prefix.size()), last)) next = last + 1;
    }
    // Padded with zeros to the width: 42 with three digits becomes "042", while 999 becomes 1000,
    // four digits, and the call returns false.
    std::string serial = std::to_string(next);
    if (serial.size() > static_cast<std::size_t>(serialDigits)) return false;  // the period is full
    number = prefix + std::string(static_cast<std::size_t>(serialDigits) - serial.size(), '0') + serial;
    return true;
}

}  // namespace tv
