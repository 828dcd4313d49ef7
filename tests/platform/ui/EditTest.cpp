/*
 * Tests that an edit never keeps a partial double-byte character. CutToBytes shortens text to a
 * byte limit at character boundaries in the given code page. TEdit applies its MaxLength in bytes
 * both to text set in code and to text typed into its line edit, fires OnChange and applies its
 * character case.
 */
#include "platform/ui/Edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"

namespace tv {
namespace {

TEST(EditTest, CuttingToBytesNeverSplitsATwoByteCharacter) {
    const std::string gb = FromUtf8("设备", CP_GB);  // two characters, four bytes
    struct Case {
        std::string text;
        int max;
        std::string expected;
    };
    const Case cases[] = {
        {gb, 4, gb},
        {gb, 3, gb.substr(0, 2)},
        {"A" + gb, 2, "A"},
        {"A" + gb, 3, "A" + gb.substr(0, 2)},
        {"ABCDE", 3, "ABC"},
        {gb, 0, gb},  // no limit
    };
    for (const Case& c : cases) EXPECT_EQ(CutToBytes(c.text, c.max, CP_GB), c.expected) << c.max;
}

TEST(EditTest, TextKeepsWithinMaxLengthBytesAndFiresOnChange) {
    EnsureApplication();
    TEdit edit(nullptr);
    edit.Font()->SetCharset(134);
    edit.SetMaxLength(5);
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    // Four characters make eight bytes. A MaxLength of 5 keeps two whole characters, four bytes,
    // and OnChange fires once.
    edit.SetText(FromUtf8("设备号码", CP_GB));
    EXPECT_EQ(edit.Text(), FromUtf8("设备", CP_GB));
    EXPECT_EQ(changes, 1);
    // What the user types is held to the same limit.
    edit.Edit()->setText(QString::fromUtf8("ABCD设"));
    // 'ABCD' uses four of the five bytes, so the two-byte character after it no longer fits and is
    // removed from the widget as well.
    EXPECT_EQ(edit.Text(), "ABCD");
    EXPECT_EQ(edit.Edit()->text(), QString("ABCD"));
    edit.SetCharCase(ecUpperCase);
    edit.SetText("abc");
    EXPECT_EQ(edit.Text(), "ABC");
}

}  // namespace
}  // namespace tv
