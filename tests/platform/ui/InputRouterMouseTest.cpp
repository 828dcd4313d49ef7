// The mouse through the controls: buttons, shift state and client positions, the control that
// gets a click, double clicks, and handlers that run after the widget has taken the click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "KeyForm_p.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputRouter.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

using Log = std::vector<std::string>;

class InputRouterMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        form = Construct<TfrmKeys>(nullptr);
        form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { Free(form); }

    TScriptedModalService modal;
    ScopedModalService useModal{modal};
    TfrmKeys* form = nullptr;
};

TEST_F(InputRouterMouseTest, ButtonsShiftStateAndClientPositions) {
    struct Case {
        TMouseButton button;
        TShiftState keys;
        int x, y;
        std::string name;
        TShiftState held;  // the button's own flag while it is down
    };
    const Case cases[] = {
        {mbLeft, {}, 5, 7, "left", {ssLeft}},
        {mbRight, {ssCtrl}, 290, 140, "right", {ssRight, ssCtrl}},
        {mbMiddle, {ssShift, ssAlt}, 0, 0, "middle", {ssMiddle, ssShift, ssAlt}},
    };
    for (const Case& c : cases) {
        form->log.clear();
        form->shifts.clear();
        SendClick(*form->pnlMain, c.button, c.keys, c.x, c.y);
        const std::string at = " " + std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(form->log, (Log{"pnlMain down " + c.name + at, "pnlMain up " + c.name + at}));
        ASSERT_EQ(form->shifts.size(), 2u);
        EXPECT_EQ(form->shifts[0].Bits(), c.held.Bits()) << c.name;
        EXPECT_EQ(form->shifts[1].Bits(), c.keys.Bits()) << c.name;  // released: only the keys
    }
}

TEST_F(InputRouterMouseTest, TheFormsPositionsStartBelowItsMenuBar) {
    ASSERT_GT(form->ClientWidget()->y(), 0);  // the menu bar is above the client area
    SendMouseDown(*form, mbLeft, {}, 4, 6);
    SendMouseUp(*form, mbLeft, {}, 4, 6);
    EXPECT_EQ(form->log, (Log{"form down left 4,6"}));
    // The panel at (10,20) of the client area sees the same point in its own coordinates.
    form->log.clear();
    SendMouseDown(*form, mbLeft, {}, 15, 30);
    SendMouseUp(*form, mbLeft, {}, 15, 30);
    EXPECT_EQ(form->log, (Log{"pnlMain down left 5,10", "pnlMain up left 5,10"}));
}

TEST_F(InputRouterMouseTest, OnlyTheControlUnderTheMouseGetsIt) {
    // The label passes presses on to its parent's widget; the panel must not publish them too.
    SendClick(*form->pnlMain, mbLeft, {}, 153, 84);
    EXPECT_EQ(form->log, (Log{"lblNote down left 3,4"}));
}

TEST_F(InputRouterMouseTest, MovesCarryTheHeldButtonsAndGoToTheControlThatTookThePress) {
    SendMouseMove(*form->pnlMain, {}, 250, 20);
    SendMouseDown(*form->pnlMain, mbLeft, {}, 250, 20);
    SendMouseMove(*form->pnlMain, {ssShift}, 160, 85);  // over the label, the panel holds the mouse
    SendMouseUp(*form->pnlMain, mbLeft, {}, 160, 85);
    EXPECT_EQ(form->log, (Log{"pnlMain move 250,20", "pnlMain down left 250,20", "pnlMain move 160,85",
                              "pnlMain up left 160,85"}));
    ASSERT_EQ(form->shifts.size(), 4u);
    EXPECT_EQ(form->shifts[0].Bits(), TShiftState{}.Bits());
    EXPECT_EQ(form->shifts[2].Bits(), (TShiftState{ssShift, ssLeft}.Bits()));
}

TEST_F(InputRouterMouseTest, ADoubleClickIsADblClickThenADownWithDouble) {
    SendDblClick(*form->pnlMain, mbLeft, {}, 250, 120);
    EXPECT_EQ(form->log, (Log{"pnlMain down left 250,120", "pnlMain up left 250,120", "pnlMain dblclick",
                              "pnlMain down left 250,120", "pnlMain up left 250,120"}));
    ASSERT_EQ(form->shifts.size(), 4u);  // dblclick carries none
    EXPECT_FALSE(form->shifts[0].Contains(ssDouble));
    EXPECT_EQ(form->shifts[2].Bits(), (TShiftState{ssLeft, ssDouble}.Bits()));
}

TEST_F(InputRouterMouseTest, TheWidgetHasTakenThePressWhenTheHandlerRuns) {
    form->edFirst->SetText("abcdefghij");
    QLineEdit* edit = form->edFirst->Edit();
    edit->setCursorPosition(0);
    int cursorSeen = -1;
    form->onMouse = [&] { cursorSeen = edit->cursorPosition(); };
    SendClick(*form->edFirst, mbLeft, {}, form->edFirst->Width() - 4, 8);
    EXPECT_EQ(cursorSeen, 10);
}

TEST_F(InputRouterMouseTest, AFailingMouseHandlerIsShownAndTheNextClickWorks) {
    form->onMouse = [] { throw Exception("No link here"); };
    modal.Answer(mrOk);
    SendClick(*form->edFirst, mbLeft, {}, 3, 3);
    ASSERT_EQ(modal.Shown().size(), 1u);
    EXPECT_EQ(modal.Shown()[0].dialog.text, "No link here.");
    form->onMouse = [] { throw EAbort(""); };
    SendClick(*form->edFirst, mbLeft, {}, 3, 3);
    EXPECT_EQ(modal.Shown().size(), 1u);
    form->onMouse = nullptr;
    form->log.clear();
    SendClick(*form->edFirst, mbRight, {}, 3, 3);
    EXPECT_EQ(form->log, (Log{"edFirst down right 3,3"}));
}

}  // namespace
}  // namespace tv::test
