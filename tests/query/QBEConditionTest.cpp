// The condition texts of the query form, row by row: what each kind of row, value and
// operator becomes, and the saved scheme text.

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"
#include "query/QBECondition.h"

namespace tv {
namespace {

// Converts a UTF-8 literal to CP_GB, so captions, pick items and typed values in the cases share
// one encoding.
std::string G(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// Builds a query-form field from a caption, the SQL expression written into the condition and a
// data type. Text builds string fields.
TQBEField Field(const std::string& caption, const char* expr, TFieldType type) {
    TQBEField f;
    f.Caption = caption;
    f.Expression = expr;
    f.DataType = type;
    return f;
}
TQBEField Text(const char* caption, const char* expr) { return Field(G(caption), expr, ftString); }

TEST(QBEConditionTest, RowsBecomeConditionsWithTypedValuesAsLiterals) {
    TQBEField remark = Text("备注", "EQTTK.TK009");
    TQBEField status = Text("审核码", "EQTTK.TK004");
    // Each pick item pairs the shown text with the stored code, so choosing "Y:" plus the caption
    // puts 'Y' into the condition.
    status.PickItems = {{"Y:" + G("已审核"), "Y"}, {"N:" + G("未审核"), "N"}};
    TQBEField date = Text("单据日期", "EQTTK.TK003");
    date.IsDate = true;
    TQBEField count = Field(G("打印次数"), "EQTTK.TK006", ftFloat);
    const auto& ops = DefaultQBEOperators();
    // Maps an operator index to its caption, the text a grid row holds. By the expected results: 0
    // is =, 1 is >=, 3 is >, 6 is starts with, 7 is ends with, 8 is contains and 9 is an IN list.
    auto op = [&](int i) { return ops[static_cast<std::size_t>(i)].Caption; };
    // Each condition ends with the row's logic word, and an empty expectation means the row gives
    // none. Like values escape %, _ and ! with ! and double their quotes. Date format 4 turns
    // 113/03/01 into 20240301. Numbers go unquoted as parsed, so 5.50 becomes 5.5, and an IN list
    // on a number field drops items that are not numbers.
    struct Case {
        const TQBEField* field;
        int op;
        std::string value;
        int dateFormat;
        std::string want;
    } cases[] = {
        {&remark, 0, "it's", 1, "EQTTK.TK009 = 'it''s' AND"},
        {&remark, 8, "50%", 1, "EQTTK.TK009 like '%50!%%' escape '!' AND"},
        {&remark, 6, "a_b!", 1, "EQTTK.TK009 like 'a!_b!!%' escape '!' AND"},
        {&remark, 7, "x", 1, "EQTTK.TK009 like '%x' AND"},
        // A two-byte character whose second byte is "_" or "\" stays one character.
        {&remark, 8, "\x81\x5F\x81\x5C", 1, "EQTTK.TK009 like '%\x81\x5F\x81\x5C%' AND"},
        {&remark, 9, "a, b'c", 1, "EQTTK.TK009 IN ('a','b''c') AND"},
        {&status, 0, "Y:" + G("已审核"), 1, "EQTTK.TK004 = 'Y' AND"},
        {&date, 1, "2024/03/01", 1, "EQTTK.TK003 >= '20240301' AND"},
        {&date, 0, "113/03/01", 4, "EQTTK.TK003 = '20240301' AND"},
        {&date, 0, "not a date", 1, ""},
        {&count, 3, "5.50", 1, "EQTTK.TK006 > 5.5 AND"},
        {&count, 0, "5; drop", 1, ""},
        {&count, 9, "1, 2, x", 1, "EQTTK.TK006 IN (1,2) AND"},
        {&remark, 0, "   ", 1, ""},
        {nullptr, 0, "A", 1, ""},
    };
    for (const Case& c : cases) {
        TQBEContext ctx;
        ctx.DateFormatType = c.dateFormat;
        const std::string caption = c.field ? c.field->Caption : std::string("?");
        // A row is the caption, the operator caption, the value and the logic word. The field is
        // passed separately, and a null field gives no condition.
        EXPECT_EQ(RowCondition({caption, op(c.op), c.value, "AND"}, c.field, ops, ctx), c.want) << c.value;
    }
}

TEST(QBEConditionTest, GridRowsAreJoinedByTheirLogicWordsAndTheLastOneIsDropped) {
    const TQBEField type = Text("单别", "EQTTK.TK001"), count = Field(G("打印次数"), "EQTTK.TK006", ftFloat);
    auto find = [&](const std::string& c) -> const TQBEField* {
        // Looks fields up by caption. The row that names no known field gets nullptr.
        return c == type.Caption ? &type : c == count.Caption ? &count : nullptr;
    };
    const auto& ops = DefaultQBEOperators();
    const std::vector<TQBERow> rows = {{type.Caption, ops[0].Caption, "A", "AND"},
                                       {G("没有"), ops[0].Caption, "x", "OR"},
                                       {count.Caption, ops[3].Caption, "5", "OR"}};
    // The unknown row adds nothing. Each condition is wrapped in brackets, and the last row's OR
    // is dropped, so only the first row's AND joins the two.
    EXPECT_EQ(GridCondition(rows, find, ops, {}), " (EQTTK.TK001 = 'A' ) AND (EQTTK.TK006 > 5) ");
}

TEST(QBEConditionTest, FreeConditionsBodyFilterAndOrder) {
    // A plain name is prefixed with the table. A name found only as an alias in the select list,
    // like TK001C, is replaced by the expression before the alias.
    TFreeCondition c{"TK009", "TK009", "EQTTK", "EQTTK.*, CMSMQ.MQ002 TK001C", ftString, 8, "it's 5%", false};
    EXPECT_EQ(FreeCondition(c, {}), "(EQTTK.TK009 like '%it''s 5!%%' escape '!')");
    c = {"TK001C", "CMSMQ.MQ002", "EQTTK", "EQTTK.*, CMSMQ.MQ002 TK001C", ftString, 0, "x", false};
    EXPECT_EQ(FreeCondition(c, {}), "(CMSMQ.MQ002 = 'x')");
    c = {"TK006", "TK006", "EQTTK", "", ftFloat, 3, "1e400", false};
    EXPECT_EQ(FreeCondition(c, {}), "");  // not a number: no condition rather than pasted text
    c = {"CREATE_DATE", "CREATE_DATE", "EQTTK", "", ftString, 1, "20240301", true};
    // The last flag compares only the first eight characters, through SUBSTRING(...,1,8).
    EXPECT_EQ(FreeCondition(c, {}), "(SUBSTRING(EQTTK.CREATE_DATE,1,8) >= '20240301')");

    // The keys pair up in order, so the subquery selects only as many line keys as there are head
    // keys: TL001 and TL002, not TL003.
    const TBodyFilter f{"EQTTK", "TK001,TK002", "EQTTL", " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTL.TL012",
                        "TL001,TL002,TL003"};
    // Blank body text returns the head condition alone. With both, the head is bracketed and ANDed
    // with the headers whose keys appear among the lines that match the body condition.
    EXPECT_EQ(CombinedCondition("", "", f), "");
    EXPECT_EQ(CombinedCondition("(a = 1)", "  ", f), "(a = 1)");
    EXPECT_EQ(CombinedCondition("(a = 1)", "EQTTL.TL004 = 'EQ-1'", f),
              "((a = 1)) and  (EQTTK.TK001,EQTTK.TK002) in ( select EQTTL.TL001,EQTTL.TL002 FROM $$EQTTL EQTTL"
              " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTL.TL012 where ( EQTTL.TL004 = 'EQ-1' ) ) ");
    // An unqualified name gets the table prefix and a qualified one is kept; true sorts
    // descending.
    EXPECT_EQ(OrderText({{"TK003", true}, {"CMSMQ.MQ002", false}}, "EQTTK.*, CMSMQ.MQ002 TK001C", "EQTTK"),
              "EQTTK.TK003 desc,CMSMQ.MQ002 asc");
    EXPECT_TRUE(IsWholeWordIn("TK001", "a,TK001 b"));
    EXPECT_FALSE(IsWholeWordIn("TK001", "TK001C, TK001"));  // only the first occurrence counts
}

TEST(QBEConditionTest, SchemesKeepRowsWithAFieldOrValueAndTheFreePages) {
    TSchemeContent grid;
    grid.TopRow = "200";
    grid.Rows = {{"A", "=", "1", "AND"}, {"", "=", "", "AND"}, {"B", ">", "it's", "OR"}};
    // Encoding then decoding for page 0 drops the row with neither field nor value, so three rows
    // come back as two.
    const TSchemeContent back = DecodeScheme(0, EncodeScheme(grid));
    ASSERT_EQ(back.Rows.size(), 2u);
    EXPECT_EQ(back.TopRow, "200");
    EXPECT_EQ(back.Rows[1].Value, "it's");
    EXPECT_EQ(back.Rows[1].Logic, "OR");

    TSchemeContent free;
    free.Page = 1;
    free.HeadText = "(TK001 = 'R501')\r\n  AND (TK004 = 'Y')";
    free.Sort = {{"TK003", true}, {"TK001", false}};
    free.BodyOn = true;
    free.BodyText = "TL004 = 'EQ-001'";
    // Page 1 keeps the free text with its line break and leading spaces, the sort list and the
    // body switch.
    const TSchemeContent b = DecodeScheme(1, EncodeScheme(free));
    EXPECT_EQ(b.HeadText, free.HeadText);
    EXPECT_EQ(b.Sort, free.Sort);
    EXPECT_TRUE(b.BodyOn);
    EXPECT_EQ(b.BodyText, free.BodyText);
}

}  // namespace
}  // namespace tv
