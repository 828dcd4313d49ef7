/*
 * Checks the glyph button, and the look-up button built on it, on the fixture form with its
 * recorder of modal dialogs. A picture number either loads a picture or shows the number as the
 * caption. The cell count follows the picture's width over its height. A look-up button attaches
 * beside one edit box, and a second button that claims the same box gets an error dialog.
 */
#include "controls/GSpdBtn.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "ControlsFixture_p.h"
#include "controls/F2Button.h"
#include "controls/KlbEdit.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class GSpdBtnTest : public ControlsTest {};

TEST_F(GSpdBtnTest, PictureNumbersLoadOrClear) {
    auto* b = Construct<TGSpeedButton>(form);
    b->SetParent(form);
    b->SetGlyphIndex(8);
    EXPECT_FALSE(b->Glyph().isNull());
    EXPECT_EQ(b->Caption(), "");
    EXPECT_FALSE(b->Button()->icon().isNull());
    struct Case {
        int number;
        bool picture;
        const char* caption;
    };
    // A null caption means the expected caption is the number's own text. So GetMaxBmpID() + 1,
    // past the last picture, must show its digits, while 4 loads a picture and clears the caption.
    const Case cases[] = {{0, false, "0"}, {GetMaxBmpID() + 1, false, nullptr}, {4, true, ""}, {-3, false, "-3"}};
    for (const Case& c : cases) {
        b->SetGlyphIndex(c.number);
        EXPECT_EQ(!b->Glyph().isNull(), c.picture) << c.number;
        const std::string caption = c.caption ? c.caption : std::to_string(c.number);
        EXPECT_EQ(b->Caption(), caption) << c.number;
    }
    b->SetGlyphIndex(4);
    EXPECT_EQ(b->NumGlyphs(), 2);
    // No number, even one out of range, may raise a dialog.
    EXPECT_TRUE(modal.Shown().empty());
}

TEST_F(GSpdBtnTest, CellCountIsWidthOverHeight) {
    auto* b = Construct<TGSpeedButton>(form);
    struct Case {
        int w, h, cells;
    };
    for (Case c : {Case{60, 20, 3}, Case{16, 16, 1}, Case{32, 16, 2}}) {
        QPixmap pic(c.w, c.h);
        pic.fill(Qt::red);
        b->SetGlyph(pic);
        EXPECT_EQ(b->NumGlyphs(), c.cells) << c.w << "x" << c.h;
    }
    QPixmap odd(19, 14);  // no multiple: the count stays
    odd.fill(Qt::red);
    b->SetGlyph(odd);
    // 19 is no multiple of 14, so the 2 cells left from the 32 x 16 picture remain.
    EXPECT_EQ(b->NumGlyphs(), 2);
}

TEST_F(GSpdBtnTest, OneF2ButtonPerBox) {
    auto* panel = Construct<TPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 400, 200);
    auto* box = Construct<TKlDBEdit>(form);
    box->SetParent(panel);
    box->SetBounds(50, 40, 100, 24);
    auto* first = Construct<TF2Button>(form);
    first->SetParent(panel);
    auto* second = Construct<TF2Button>(form);
    second->SetParent(panel);
    first->SetF2Control(box);
    // The button lands 2 pixels right of the box, at 50 + 100 + 2 = 152. It takes the box's top
    // and is a square of the box's 24-pixel height.
    EXPECT_EQ(first->Left(), 50 + 100 + 2);
    EXPECT_EQ(first->Top(), 40);
    EXPECT_EQ(first->Width(), 24);
    EXPECT_EQ(first->Height(), 24);
    // This answers in advance the error dialog that the refused second button raises.
    modal.Answer(mrOk);
    second->SetF2Control(box);
    EXPECT_EQ(second->F2Control(), nullptr);
    ASSERT_EQ(modal.Shown().size(), 1u);
    EXPECT_EQ(modal.Shown()[0].dialog.type, mtError);
    first->SetF2Control(box);  // the same button again: no box
    EXPECT_EQ(modal.Shown().size(), 1u);
    EXPECT_EQ(first->F2Control(), box);
    first->SetGap(5);
    EXPECT_EQ(first->Left(), 50 + 100 + 5);
    // A click focuses the box and asks the owner form for its look-up window.
    ShowForm();
    SendClick(*first, mbLeft, {}, 3, 3);
    EXPECT_TRUE(box->Focused());
    ASSERT_EQ(form->requests.size(), 1u);
    EXPECT_EQ(form->requests[0], box);
    // A disabled box keeps the click from sending a request.
    box->SetEnabled(false);
    SendClick(*first, mbLeft, {}, 3, 3);
    EXPECT_EQ(form->requests.size(), 1u);
}

}  // namespace
}  // namespace tv::test
