/*
 * Checks TStringList. Text is split at CR LF, LF or a lone CR and joined with CR LF. The tests
 * also cover name=value access ignoring case, quoting in CommaText, and how BeginUpdate/EndUpdate
 * merge OnChange notifications into one.
 */
#include "platform/component/StringList.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(StringListTest, TextSplitsAtEveryKindOfLineBreakAndJoinsWithCrLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A trailing break adds no empty line, but an empty line between two breaks is kept. "\r\n"
    // alone therefore gives one empty string, and "" gives none.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.ToVector(), c.lines) << c.text;
    }
    TStringList list;
    list.SetVector({"x", "", "y"});
    // Every line, the last included, is followed by CR LF.
    EXPECT_EQ(list.Text(), "x\r\n\r\ny\r\n");
}

TEST(StringListTest, NamesValuesAndSearchIgnoreCase) {
    TStringList list;
    list.SetVector({"SYS001=1", "sys002=/", "plain"});
    EXPECT_EQ(list.Values("SYS002"), "/");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.Names(0), "SYS001");
    EXPECT_EQ(list.Names(2), "");
    // The name is matched ignoring case but written as given, so the line becomes "Sys001=3".
    list.SetValues("Sys001", "3");
    EXPECT_EQ(list.Strings(0), "Sys001=3");
    list.SetValues("SYS001", "");  // an empty value removes the line
    EXPECT_EQ(list.Count(), 2);
    list.SetValues("NEW", "v");
    EXPECT_EQ(list.Strings(2), "NEW=v");
    EXPECT_EQ(list.IndexOf("PLAIN"), 1);
    EXPECT_THROW(list.Strings(3), EListError);
}

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
    TStringList list;
    list.SetVector({"a", "b c", "", "say \"hi\"", "d,e"});
    // An item with a space, a quote or a comma, or an empty item, is wrapped in double quotes,
    // with inner quotes doubled. "a" stays bare.
    EXPECT_EQ(list.CommaText(), "a,\"b c\",\"\",\"say \"\"hi\"\"\",\"d,e\"");
}

TEST(StringListTest, ChangesAreReportedOncePerUpdateBracket) {
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(changes, 2);
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);
    // Inside the bracket the list goes from a,b,c to b,c to c,b with no report. EndUpdate then
    // reports one change for all three.
    list.Move(0, 1);
    EXPECT_EQ(changes, 2);
    list.EndUpdate();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"c", "b"}));
    list.SetText("x\r\ny");
    // SetText replaces every line but reports a single change.
    EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace tv
