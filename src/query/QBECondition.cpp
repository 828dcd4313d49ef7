/*
 * Turns query-by-example input into SQL condition text. RowCondition maps a row's operator caption
 * to a code, converts pick-list and date values to stored form, and emits a comparison, LIKE or IN
 * clause with quoted or re-printed numeric literals. GridCondition brackets each row and joins the
 * rows by their logic words. FreeCondition does the same for one condition chosen by operator
 * index. CombinedCondition limits head rows through a subquery over body lines, and OrderText
 * builds a sort list. EncodeScheme and DecodeScheme turn a saved scheme to and from a string split
 * by control characters.
 */
#include "query/QBECondition.h"

#include <cstdio>

#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// The characters that may bound a word in IsWholeWordIn.
bool Separator(char c) { return c == '\n' || c == '\r' || c == ' ' || c == ','; }

// In two-byte mode, a byte from 0x81 to 0xFE starts a pair that LikeCondition copies unchanged.
bool LeadByte(unsigned char b, bool twoByte) { return twoByte && b >= 0x81 && b != 0xFF; }

// Three integers separated by sep; false when a part is missing or not a number.
bool SplitNumbers(const std::string& text, const std::string& sep, std::vector<int>& out, std::size_t want) {
    // Every part but the last ends at the next sep; the last takes the rest of the text. For
    // example, "10-3-5" with "-" and want 3 gives 10, 3, 5, while "10-3" gives false.
    out.clear();
    // An empty separator is rejected, since find would match it at every position.
    if (sep.empty()) return false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < want; ++i) {
        const std::size_t at = i + 1 < want ? text.find(sep, from) : std::string::npos;
        if (i + 1 < want && at == std::string::npos) return false;
        std::int32_t v = 0;
        // Each part is trimmed, so " 3 " passes, but "3a" or an empty part fails.
        if (!TryStrToInt(Trim(text.substr(from, at == std::string::npos ? std::string::npos : at - from)), v)) return false;
        out.push_back(v);
        from = at == std::string::npos ? text.size() : at + sep.size();
    }
    return true;
}

// Maps a displayed pick-list text to its stored code; a value not in the list passes through
// unchanged.
std::string MapPick(const std::string& value, const std::vector<std::pair<std::string, std::string>>& items) {
    for (const auto& [display, code] : items)
        if (display == value) return code;
    return value;
}

// Indexed by OperatorIndex 0 to 5 in FreeCondition; indexes 6 to 8 are handled before the table is
// reached.
const char kFreeOps[6][3] = {"=", ">=", "<=", ">", "<", "<>"};

}  // namespace

// Only the types listed are Numeric or String. RowCondition quotes Other values and gives an empty
// IN list for them.
TTypeClass TypeClassOf(TFieldType type) {
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: return TTypeClass::String;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftBytes:
    case ftVarBytes: case ftLargeint:
        return TTypeClass::Numeric;
    default: return TTypeClass::Other;
    }
}

// Narrower than TypeClassOf's Numeric: in free conditions, currency, BCD, large-integer and
// var-bytes values are quoted.
bool IsFreeNumeric(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat || type == ftBytes;
}

// Ten operators in a fixed order: six comparisons, three patterns, then IN. ParseQBEOperators
// checks its count against this list.
const std::vector<TQBEOperator>& DefaultQBEOperators() {
    static const std::vector<TQBEOperator> ops = {
        {"\xB5\xC8\xD3\xDA", "="},                      // 等于
        {"\xB4\xF3\xD3\xDA\xBB\xF2\xB5\xC8\xD3\xDA", ">="},  // 大于或等于
        {"\xD0\xA1\xD3\xDA\xBB\xF2\xB5\xC8\xD3\xDA", "<="},  // 小于或等于
        {"\xB4\xF3\xD3\xDA", ">"},                      // 大于
        {"\xD0\xA1\xD3\xDA", "<"},                      // 小于
        {"\xB2\xBB\xB5\xC8\xD3\xDA", "<>"},             // 不等于
        {"\xC6\xF0\xCA\xBC\xD3\xDA", "LLIKE"},          // 起始于
        {"\xD6\xD5\xD6\xB9\xD3\xDA", "RLIKE"},          // 终止于
        {"\xB0\xFC\xBA\xAC", "ILIKE"},                  // 包含
        {"\xB4\xE6\xD4\xDA\xD3\xDA", "IN"},             // 存在于
    };
    return ops;
}

// Each line is a caption, a tab and a code; lines without a tab are skipped. A list with missing
// or extra entries is dropped as a whole in favour of the defaults.
std::vector<TQBEOperator> ParseQBEOperators(const std::string& lines) {
    std::vector<TQBEOperator> out;
    std::string text = StringReplaceAll(lines, "\r", "");
    for (const std::string& line : SplitString(text, '\n')) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.push_back({Trim(line.substr(0, tab)), Trim(line.substr(tab + 1))});
    }
    return out.size() == DefaultQBEOperators().size() ? out : DefaultQBEOperators();
}

// A hit counts only if it starts the text or follows a separator, and ends the text or precedes
// one. For example, "qty" is whole in "id, qty" but not in "qty2".
bool IsWholeWordIn(const std::string& word, const std::string& text) {
    if (word.empty()) return false;
    const std::size_t at = text.find(word);
    if (at == std::string::npos) return false;
    const std::size_t end = at + word.size();
    return (at == 0 || Separator(text[at - 1])) && (end == text.size() || Separator(text[end]));
}

// formatType orders the parts: 1 is year-month-day, 2 is month-day-year, 3 is day-month-year, and
// 4 and 5 read year first and add 1911. Output is the year, then a two-digit month and day;
// "7-3-5" with type 1 gives "70305". Unknown types or bad input give empty.
std::string DisplayDateToStored(const std::string& value, int formatType, const std::string& separator) {
    std::vector<int> n;
    if (!SplitNumbers(Trim(value), separator, n, 3)) return {};
    int y = 0, m = 0, d = 0;
    switch (formatType) {
    case 1: y = n[0]; m = n[1]; d = n[2]; break;
    case 2: y = n[2]; m = n[0]; d = n[1]; break;
    case 3: y = n[2]; m = n[1]; d = n[0]; break;
    case 4: case 5: y = n[0] + 1911; m = n[1]; d = n[2]; break;
    default: return {};
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d%.2d%.2d", y, m, d);
    return buf;
}

// Two parts, same scheme as DisplayDateToStored except that types 2 and 3 both read the month
// first.
std::string DisplayYearMonthToStored(const std::string& value, int formatType, const std::string& separator) {
    std::vector<int> n;
    if (!SplitNumbers(Trim(value), separator, n, 2)) return {};
    int y = 0, m = 0;
    switch (formatType) {
    case 1: y = n[0]; m = n[1]; break;
    case 2: case 3: y = n[1]; m = n[0]; break;
    case 4: case 5: y = n[0] + 1911; m = n[1]; break;
    default: return {};
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d%.2d", y, m);
    return buf;
}

std::string QuoteValue(const std::string& value) { return QuotedStr(value); }

// lead adds a leading %, trail a trailing one. Any %, _ or ! in the value gets a ! before it, and
// an escape clause follows only then. For example, "5%" with both gives like '%5!%%' escape '!'.
std::string LikeCondition(const std::string& expression, const std::string& value, bool lead, bool trail,
                          bool twoByte) {
    std::string pattern = lead ? "%" : "";
    bool escaped = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        // A lead byte that is the last byte has no partner and is handled as a single byte.
        if (LeadByte(b, twoByte) && i + 1 < value.size()) {
            pattern += value.substr(i, 2);
            ++i;
            continue;
        }
        if (b == '%' || b == '_' || b == '!') {
            pattern += '!';
            escaped = true;
        }
        pattern += value[i];
    }
    if (trail) pattern += '%';
    return expression + " like " + QuotedStr(pattern) + (escaped ? " escape '!'" : "");
}

// Parses and re-prints the number, so only the printer's output reaches SQL; text that is not a
// number gives empty.
std::string NumberValue(const std::string& value) {
    double d = 0;
    if (!TryStrToFloat(Trim(value), d)) return {};
    return FloatToStrShortest(d);
}

// A cell that is already a code passes through, since no caption matches it. Rows missing a field,
// operator, value or field definition give empty.
std::string RowCondition(const TQBERow& row, const TQBEField* field, const std::vector<TQBEOperator>& operators,
                         const TQBEContext& context) {
    const std::string caption = Trim(row.Field);
    std::string op = Trim(row.Operator);
    std::string value = row.Value;
    const std::string logic = Trim(row.Logic);
    for (const auto& o : operators)
        if (o.Caption == op) {
            op = o.Code;
            break;
        }
    if (caption.empty() || op.empty() || Trim(value).empty() || !field) return {};
    const bool in = SameText(op, "IN");
    // IN values are mapped item by item below, so the whole value is mapped only for single-value
    // operators.
    if (!in) value = MapPick(value, field->PickItems);
    // A failed date or year-month conversion empties the value and drops the row at the check
    // below.
    if (field->IsDate) value = DisplayDateToStored(value, context.DateFormatType, context.DateSeparator);
    if (!Trim(value).empty() && field->IsYearMonth)
        value = DisplayYearMonthToStored(value, context.DateFormatType, context.DateSeparator);
    if (Trim(value).empty()) return {};

    const TTypeClass type = TypeClassOf(field->DataType);
    const bool pattern = op == "LLIKE" || op == "RLIKE" || op == "ILIKE";
    std::string out;
    // An unparsable number drops the row; for a pattern, the empty value is caught in the next
    // branch.
    if (type == TTypeClass::Numeric && !in) {
        value = NumberValue(value);
        if (value.empty() && !pattern) return {};
    }
    if (pattern && type != TTypeClass::Other) {
        if (value.empty()) return {};
        // LLIKE gets no leading % (starts with), RLIKE no trailing % (ends with), and ILIKE both
        // (contains).
        out = LikeCondition(field->Expression, value, op != "LLIKE", op != "RLIKE", context.TwoByte);
    } else if (in) {
        std::string items;
        for (const std::string& raw : SplitString(value, ',')) {
            const std::string item = Trim(raw);
            if (type == TTypeClass::Numeric) {
                // Only numbers reach the list: anything else would be pasted as SQL.
                const std::string n = NumberValue(item);
                if (!n.empty()) items += n + ",";
            } else if (type == TTypeClass::String) {
                // String items are mapped through the pick list and quoted one by one.
                items += QuotedStr(item.empty() ? item : MapPick(item, field->PickItems)) + ",";
            }
        }
        if (!items.empty()) items.pop_back();
        if (items.empty()) return {};
        out = field->Expression + " IN (" + items + ")";
    } else {
        // Texts and anything that is no number are quoted, so a typed value is always a literal.
        out = field->Expression + " " + op + " " + (type == TTypeClass::Numeric ? value : QuotedStr(value));
    }
    // The logic word goes last, where GridCondition cuts it off.
    return Trim(out) + " " + logic;
}

std::string GridCondition(const std::vector<TQBERow>& rows, const std::function<const TQBEField*(const std::string&)>& find,
                          const std::vector<TQBEOperator>& operators, const TQBEContext& context) {
    std::string out;
    for (const TQBERow& row : rows) {
        const std::string t = RowCondition(row, find(Trim(row.Field)), operators, context);
        if (t.empty()) continue;
        // The last three characters are taken as the logic word and the rest is bracketed. For
        // example, "A = 1 and" becomes " (A = 1 ) and".
        const std::size_t cut = t.size() >= 3 ? t.size() - 3 : 0;
        out += " (" + t.substr(0, cut) + ") " + t.substr(cut);
    }
    // Drops the final three characters, the logic word of the last row that gave a condition.
    if (out.size() >= 3) out.resize(out.size() - 3);
    return out;
}

// An Item that appears as a whole word in the select list is used as is; otherwise the field name
// is qualified with Table when one is given.
std::string FreeCondition(const TFreeCondition& c, const TQBEContext& context) {
    const bool whole = IsWholeWordIn(c.Item, c.SelectList);
    const std::string target = whole ? c.Item : (c.Table.empty() ? "" : c.Table + ".") + c.FieldName;
    const int op = c.OperatorIndex;
    // Index 6 gets no leading %, index 7 no trailing %, and index 8 both, matching LLIKE, RLIKE
    // and ILIKE.
    if (op >= 6 && op <= 8) {
        // Patterns are always quoted, numeric fields included.
        const std::string lhs = c.DatePartOnly && !whole ? "SUBSTRING(" + target + ",1,8)" : target;
        return "(" + LikeCondition(lhs, c.Value, op != 6, op != 7, context.TwoByte) + ")";
    }
    // Indexes outside 0 to 8 give no condition; indexes 0 to 5 select from kFreeOps.
    if (op < 0 || op > 8) return {};
    std::string value;
    // A value that is not a number drops the condition; every other type is quoted.
    if (IsFreeNumeric(c.DataType)) {
        value = NumberValue(c.Value);
        if (value.empty()) return {};
    } else {
        value = QuotedStr(c.Value);
    }
    if (c.DatePartOnly && !whole) return "(SUBSTRING(" + target + ",1,8) " + kFreeOps[op] + " " + value + ")";
    return "(" + target + " " + kFreeOps[op] + " " + value + ")";
}

// Key lists pair up by position. Extra entries on either side are ignored, and a blank head key
// skips its pair. For example, keys "id" and "hid" with tables H and L give (H.id) in ( select
// L.hid ... ).
std::string CombinedCondition(const std::string& headCondition, const std::string& bodyCondition, const TBodyFilter& f) {
    if (Trim(bodyCondition).empty()) return headCondition;
    const std::vector<std::string> keys = SplitString(f.KeyFields, ','), bodyKeys = SplitString(f.BodyKeyFields, ',');
    std::string head, lines;
    for (std::size_t i = 0; i < keys.size() && i < bodyKeys.size(); ++i) {
        if (Trim(keys[i]).empty()) continue;
        head += (head.empty() ? "" : ",") + (f.MainTable.empty() ? "" : f.MainTable + ".") + Trim(keys[i]);
        lines += (lines.empty() ? "" : ",") + (f.BodyTable.empty() ? "" : f.BodyTable + ".") + Trim(bodyKeys[i]);
    }
    // The documents whose keys are among the keys of the lines that meet the condition: the
    // lines are read once, by an index of what the condition names where there is one.
    const std::string sub = " select " + lines + " FROM $$" + f.BodyTable + " " + f.BodyTable + f.BodyJoin +
                            " where ( " + Trim(bodyCondition) + " ) ";
    // Without a head condition only the IN clause remains; otherwise the head condition is
    // bracketed and joined to it with and.
    return (Trim(headCondition).empty() ? std::string() : "(" + Trim(headCondition) + ") and ") + " (" + head +
           ") in (" + sub + ") ";
}

// Each item becomes "word asc" or "word desc". It is qualified with mainTable unless it is a whole
// word of the select list, and the items are joined with commas.
std::string OrderText(const std::vector<std::pair<std::string, bool>>& items, const std::string& selectList,
                      const std::string& mainTable) {
    std::string out;
    for (const auto& [word, descending] : items) {
        std::string w = Trim(word);
        if (w.empty()) continue;
        if (!IsWholeWordIn(w, selectList) && !mainTable.empty()) w = mainTable + "." + w;
        out += w + (descending ? " desc," : " asc,");
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// --- schemes ---

std::string EncodeScheme(const TSchemeContent& s) {
    // TopRow comes first, ended by BEL. Page 0 stores the four cells of each row joined by CRLF,
    // with each row ended by backspace, and skips rows with neither field nor value. Other pages
    // store the head text, the sort items, the body flag and the body text, split by 0x03.
    std::string out = s.TopRow + '\a';
    if (s.Page == 0) {
        for (const TQBERow& r : s.Rows) {
            if (Trim(r.Field).empty() && Trim(r.Value).empty()) continue;
            out += r.Field + "\r\n" + r.Operator + "\r\n" + r.Value + "\r\n" + r.Logic + '\b';
        }
        return out;
    }
    out += s.HeadText + '\x03';
    for (const auto& [item, desc] : s.Sort) out += item + '\b' + (desc ? "1" : "0") + '\t';
    out += std::string("\x03") + (s.BodyOn ? "1" : "0") + '\x03' + s.BodyText;
    return out;
}

// Reverses EncodeScheme for the given page; without a BEL, the whole text is the rest and TopRow
// is empty.
TSchemeContent DecodeScheme(int page, const std::string& text) {
    TSchemeContent s;
    s.Page = page;
    const std::size_t bel = text.find('\a');
    s.TopRow = bel == std::string::npos ? std::string() : text.substr(0, bel);
    const std::string rest = bel == std::string::npos ? text : text.substr(bel + 1);
    if (page == 0) {
        for (const std::string& piece : SplitString(rest, '\b')) {
            if (Trim(piece).empty()) continue;
            std::vector<std::string> cells;
            std::size_t from = 0;
            // The piece is trimmed before splitting, so blanks at the start of the field cell and
            // the end of the logic cell are lost.
            const std::string p = Trim(piece);
            while (cells.size() < 4) {
                const std::size_t at = p.find("\r\n", from);
                cells.push_back(p.substr(from, at == std::string::npos ? std::string::npos : at - from));
                if (at == std::string::npos) break;
                from = at + 2;
            }
            // Pieces with fewer than four cells are padded with empty strings.
            cells.resize(4);
            // A value made only of blanks is cleared.
            if (Trim(cells[2]).empty()) cells[2].clear();
            s.Rows.push_back({cells[0], cells[1], cells[2], cells[3]});
        }
        return s;
    }
    const std::vector<std::string> parts = SplitString(rest, '\x03');
    if (parts.size() > 0) s.HeadText = parts[0];
    // Sort items without a backspace are skipped; an item is descending only when its flag is
    // exactly "1" after trimming.
    if (parts.size() > 1 && !Trim(parts[1]).empty())
        for (const std::string& item : SplitString(parts[1], '\t')) {
            const std::size_t bs = item.find('\b');
            if (bs == std::string::npos) continue;
            s.Sort.push_back({Trim(item.substr(0, bs)), Trim(item.substr(bs + 1)) == "1"});
        }
    // Missing parts leave an empty text, no sort items and BodyOn false.
    s.BodyOn = parts.size() > 2 && parts[2] == "1";
    if (parts.size() > 3) s.BodyText = parts[3];
    return s;
}

}  // namespace tv
