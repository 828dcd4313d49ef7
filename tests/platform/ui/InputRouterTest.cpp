// Keys through the controls: order, form preview, consumption, changed keys, typed bytes,
// failing handlers and handlers bound by name.
#include "platform/ui/InputRouter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "KeyForm_p.h"
#include "platform/component/ResourceLoader.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

using Log = std::vector<std::string>;

// Each test gets a fresh TfrmKeys, which is not shown unless the test shows it. A scripted modal
// service is installed for the test's lifetime, so error boxes are recorded instead of displayed.
class InputRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        form = Construct<TfrmKeys>(nullptr);
    }
    void TearDown() override {
        if (form) Free(form);
    }
    // Reads what the line edit shows, as UTF-8, so typing is checked at the widget rather than in
    // the control's stored bytes.
    std::string EditText(TEdit* edit) const { return edit->Edit()->text().toStdString(); }

    TScriptedModalService modal;
    ScopedModalService useModal{modal};
    TfrmKeys* form = nullptr;
};

TEST_F(InputRouterTest, TheFormPreviewsKeysOnlyWithKeyPreview) {
    struct Case {
        bool preview;
        Log expected;
    };
    // With KeyPreview on, the form sees each of down, press and up before the edit. Down and up
    // carry the key code (65 for A), and press carries the character: 97, a lower-case 'a', since
    // no Shift is held.
    const Case cases[] = {
        {true, {"form down 65", "edFirst down 65", "form press 97", "edFirst press 97", "form up 65", "edFirst up 65"}},
        {false, {"edFirst down 65", "edFirst press 97", "edFirst up 65"}},
    };
    for (const Case& c : cases) {
        form->log.clear();
        form->edFirst->SetText("");
        form->SetKeyPreview(c.preview);
        SendKey(*form->edFirst, 'A');
        EXPECT_EQ(form->log, c.expected) << "KeyPreview " << c.preview;
        // Preview or not, the edit still types the character.
        EXPECT_EQ(EditText(form->edFirst), "a");
    }
}

TEST_F(InputRouterTest, AConsumedKeyGoesNoFurther) {
    struct Case {
        std::string consumer;  // "<who> <down|press>"
        Log expected;
    };
    // Setting the key to 0 consumes it: no later handler sees it and the edit types nothing.
    // Consuming a down also stops its press. SendKeyDown sends no release, so no up lines appear.
    const Case cases[] = {
        {"", {"form down 88", "edFirst down 88", "form press 120", "edFirst press 120"}},
        {"form down", {"form down 88"}},
        {"edFirst down", {"form down 88", "edFirst down 88"}},
        {"form press", {"form down 88", "edFirst down 88", "form press 120"}},
        {"edFirst press", {"form down 88", "edFirst down 88", "form press 120", "edFirst press 120"}},
    };
    for (const Case& c : cases) {
        form->log.clear();
        form->edFirst->SetText("");
        form->onDown = [&](const std::string& who, Word& key) {
            if (c.consumer == who + " down") key = 0;
        };
        form->onPress = [&](const std::string& who, char& key) {
            if (c.consumer == who + " press") key = 0;
        };
        SendKeyDown(*form->edFirst, 'X');
        EXPECT_EQ(form->log, c.expected) << c.consumer;
        EXPECT_EQ(EditText(form->edFirst), c.consumer.empty() ? "x" : "") << c.consumer;
    }
}

TEST_F(InputRouterTest, TheWidgetGetsTheKeyAsTheHandlersLeftIt) {
    struct Case {
        std::string name;
        Word key;
        std::function<void(const std::string&, Word&)> down;
        std::function<void(const std::string&, char&)> press;
        std::string text;
    };
    // Each row starts from 'ab' with the cursor at the end, changes the key in a handler, and
    // checks what the edit then does.
    const Case cases[] = {
        {"Enter typed as a character", VK_RETURN, nullptr,
         [](const std::string& who, char& k) {
             // Enter produces a press of '\r', which this handler swaps for a character that the
             // edit then types.
             if (who == "edFirst" && k == '\r') k = 'X';
         },
         "abX"},
        {"lower case made upper", 'Q', nullptr,
         [](const std::string&, char& k) { k = static_cast<char>(std::toupper(k)); }, "abQ"},
        {"another letter key", 'A',
         [](const std::string& who, Word& k) {
             // The press character comes from the changed down key, so the edit types 'b' instead
             // of 'a'.
             if (who == "form") k = 'B';
         },
         nullptr, "abb"},
        {"Backspace from a letter", 'Z', [](const std::string&, Word& k) { k = VK_BACK; }, nullptr, "a"},
        {"Delete made Home then typed", VK_DELETE, [](const std::string&, Word& k) { k = VK_HOME; },
         [](const std::string&, char&) { ADD_FAILURE() << "Home types nothing"; }, "ab"},
    };
    for (const Case& c : cases) {
        form->edFirst->SetText("ab");
        form->edFirst->Edit()->setCursorPosition(2);
        form->onDown = c.down;
        form->onPress = c.press;
        SendKey(*form->edFirst, c.key);
        EXPECT_EQ(EditText(form->edFirst), c.text) << c.name;
    }
    // The changed key is what the control's own handler sees after the form changed it.
    form->log.clear();
    // Changed by the form, the edit's own handler sees F4 as 115, not F3 as 114.
    form->onDown = [](const std::string& who, Word& k) { if (who == "form") k = VK_F4; };
    form->onPress = nullptr;
    SendKeyDown(*form->edFirst, VK_F3);
    EXPECT_EQ(form->log, (Log{"form down 114", "edFirst down 115"}));
}

TEST_F(InputRouterTest, EnterTurnedIntoTabMovesTheFocus) {
    // Focus moves only in an active window, so the form is shown and activated, and events are
    // processed, before focus is set.
    form->Show();
    form->Widget()->activateWindow();
    QApplication::processEvents();
    form->edFirst->SetFocus();
    ASSERT_TRUE(form->edFirst->Focused());
    // A Tab made from Enter in the form's handler reaches the edit's handler as 9, then moves
    // focus like a real Tab.
    form->onDown = [](const std::string& who, Word& k) {
        if (who == "form" && k == VK_RETURN) k = VK_TAB;
    };
    SendKey(*form, VK_RETURN);  // to the form's focused control
    EXPECT_TRUE(form->edSecond->Focused());
    EXPECT_EQ(form->log.front(), "form down 13");
    EXPECT_EQ(form->log.at(1), "edFirst down 9");
    // Shift+Tab made by the handler goes back.
    form->onDown = [](const std::string& who, Word& k) {
        if (who == "form" && k == VK_F9) k = VK_TAB;
    };
    // The Shift held with F9 stays with the substituted Tab, so focus moves backwards.
    SendKey(*form, VK_F9, {ssShift});
    EXPECT_TRUE(form->edFirst->Focused());
}

TEST_F(InputRouterTest, HandlersSeeTheShiftStateAndTheControlCharacter) {
    struct Case {
        Word key;
        TShiftState shift;
        Log expected;
    };
    // Ctrl+C gives press 3, its control character, and Shift+7 gives the shifted character 38.
    // Ctrl+Alt+V and Alt+F2 raise no press at all.
    const Case cases[] = {
        {'V', {ssCtrl, ssAlt}, {"edFirst down 86", "edFirst up 86"}},  // types nothing
        {'C', {ssCtrl}, {"edFirst down 67", "edFirst press 3", "edFirst up 67"}},
        {'7', {ssShift}, {"edFirst down 55", "edFirst press 38", "edFirst up 55"}},
        {VK_F2, {ssAlt}, {"edFirst down 113", "edFirst up 113"}},
    };
    form->SetKeyPreview(false);
    for (const Case& c : cases) {
        form->log.clear();
        form->shifts.clear();
        SendKey(*form->edFirst, c.key, c.shift);
        EXPECT_EQ(form->log, c.expected);
        ASSERT_FALSE(form->shifts.empty());
        // Only the first recorded state, that of the down, is compared with the keys held.
        EXPECT_EQ(form->shifts.front().Bits(), c.shift.Bits()) << c.expected.front();
    }
}

TEST_F(InputRouterTest, MenuShortcutsTakeTheirKeysFirst) {
    form->Show();
    form->Widget()->activateWindow();
    QApplication::processEvents();
    form->edFirst->SetFocus();
    // The form is shown and focused so its menu shortcut is live. Ctrl+S goes to the menu, so
    // neither the down nor the press reaches the form or the edit; only the releases do.
    SendKey(*form->edFirst, 'S', {ssCtrl});
    EXPECT_EQ(form->log, (Log{"save", "form up 83", "edFirst up 83"}));
}

TEST_F(InputRouterTest, AKeyIsPublishedOnceToTheControlThatHasIt) {
    // The line edit passes Enter on to its parent; the panel must not see it again.
    form->SetKeyPreview(false);
    // With preview off, each stage is logged once, by the edit, and Enter's press is 13.
    SendKey(*form->edFirst, VK_RETURN);
    EXPECT_EQ(form->log, (Log{"edFirst down 13", "edFirst press 13", "edFirst up 13"}));

    // A widget inside a control (an editable combo's line edit) belongs to the control.
    auto* combo = Construct<TComboBox>(form);
    combo->SetParent(form->pnlMain);
    combo->SetName("cboUnit");
    combo->SetStyle(csDropDown);
    form->log.clear();
    SetMethodProp(combo, "OnKeyDown", GetMethodProp(form->edFirst, "OnKeyDown"));
    ASSERT_NE(combo->Combo()->lineEdit(), nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // F2 sent straight to the combo's inner line edit is logged once, as the combo's own key.
    QApplication::sendEvent(combo->Combo()->lineEdit(), &key);
    EXPECT_EQ(form->log, (Log{"cboUnit down 113"}));
}

TEST_F(InputRouterTest, TheFormsOwnKeysReachItOnce) {
    // Nothing focused on the form: the keys are the form's own, previewed or not.
    SendKey(*form->pnlMain, VK_ESCAPE);
    SendKey(*form, VK_F1);
    EXPECT_EQ(form->log, (Log{"form down 27", "pnlMain down 27", "form press 27", "form up 27", "form down 112",
                              "form up 112"}));
}

TEST_F(InputRouterTest, TypedCharactersArriveAsBytesOfTheControlsCodePage) {
    // The system code page is set for this test and set back to 0 at its end, so the tests after
    // it are unaffected.
    SetSystemCodePage(CP_ENGLISH);
    struct Case {
        int charset;
        const char* utf8;
        Log presses;
    };
    // Each row encodes the text in the edit's current code page and sends it byte by byte.
    // Single-byte characters arrive as presses with their byte value, while two-byte characters
    // reach the edit as text without any press.
    const Case cases[] = {
        {GB2312_CHARSET, "a1 ", {"edFirst press 97", "edFirst press 49", "edFirst press 32"}},
        {ANSI_CHARSET, "a1 ", {"edFirst press 97", "edFirst press 49", "edFirst press 32"}},
        {ANSI_CHARSET, "é", {"edFirst press 130"}},
        {GB2312_CHARSET, "设备", {}},  // two-byte characters are not single bytes
    };
    form->SetKeyPreview(false);
    for (const Case& c : cases) {
        form->log.clear();
        form->edFirst->Font()->SetCharset(c.charset);
        form->edFirst->SetText("");
        const std::string bytes = FromUtf8(c.utf8, form->edFirst->CodePage());
        SendChars(*form->edFirst, bytes);
        Log presses;
        for (const std::string& line : form->log)
            if (line.find(" press ") != std::string::npos) presses.push_back(line);
        EXPECT_EQ(presses, c.presses) << c.utf8;
        EXPECT_EQ(form->edFirst->Text(), bytes) << c.utf8;
    }
    // A handler's byte is typed in the control's code page.
    form->edFirst->Font()->SetCharset(ANSI_CHARSET);
    form->edFirst->SetText("");
    // Swapping 'e' for byte 0x82 makes the edit show whatever that byte means in its code page.
    form->onPress = [](const std::string&, char& k) {
        if (k == 'e') k = '\x82';
    };
    SendChars(*form->edFirst, "e");
    EXPECT_EQ(form->edFirst->Edit()->text(), QString::fromUtf8("é"));
    SetSystemCodePage(0);
}

TEST_F(InputRouterTest, AFailingHandlerConsumesTheKeyAndOnlyARealErrorIsShown) {
    struct Case {
        std::string name;
        std::function<void()> raise;
        size_t boxes;
    };
    // EAbort is silent and any other exception shows one box; in both cases the key is consumed.
    const Case cases[] = {
        {"abort", [] { throw EAbort("silent"); }, 0},
        {"error", [] { throw Exception("Broken handler"); }, 1},
    };
    for (const Case& c : cases) {
        for (const char* stage : {"down", "press"}) {
            form->edFirst->SetText("");
            form->log.clear();
            // One answer is queued per round for the box the error case shows. The abort case
            // leaves it unused, so Clear empties the service before the next round.
            modal.Answer(mrOk);
            form->onDown = [&](const std::string& who, Word&) {
                if (who == "form" && std::string(stage) == "down") c.raise();
            };
            form->onPress = [&](const std::string& who, char&) {
                if (who == "form" && std::string(stage) == "press") c.raise();
            };
            const size_t before = modal.Shown().size();
            // A failure in the form's down handler stops the edit's down and the whole press. A
            // failure in the press handler stops only the edit's press.
            SendKey(*form->edFirst, 'K');
            EXPECT_EQ(EditText(form->edFirst), "") << c.name << " " << stage;
            EXPECT_EQ(modal.Shown().size() - before, c.boxes) << c.name << " " << stage;
            if (c.boxes) {
                EXPECT_EQ(modal.Shown().back().dialog.text, "Broken handler.");
            }
            // The key's release is an event of its own and reaches the control.
            const Log expected = std::string(stage) == "down"
                                     ? Log{"form down 75", "form up 75", "edFirst up 75"}
                                     : Log{"form down 75", "edFirst down 75", "form press 107", "form up 75",
                                           "edFirst up 75"};
            EXPECT_EQ(form->log, expected) << c.name << " " << stage;
            modal.Clear();
        }
    }
    // The next key is typed as usual.
    form->onDown = nullptr;
    form->onPress = nullptr;
    SendKey(*form->edFirst, 'K');
    EXPECT_EQ(EditText(form->edFirst), "k");
}

TEST_F(InputRouterTest, KeyEventsArePublishedAndBoundByName) {
    // Key and mouse events are readable by name through GetMethodProp, the same names a resource
    // uses to bind handlers.
    for (const char* name : {"OnKeyDown", "OnKeyPress", "OnKeyUp"}) {
        EXPECT_FALSE(GetMethodProp(form, name).IsEmpty()) << name;
        EXPECT_FALSE(GetMethodProp(form->edSecond, name).IsEmpty()) << name;
    }
    for (const char* name : {"OnMouseDown", "OnMouseUp", "OnMouseMove"})
        EXPECT_FALSE(GetMethodProp(form->pnlMain, name).IsEmpty()) << name;
    // A handler of another shape is refused, by name and by value.
    try {
        // A key-down shaped handler named for OnKeyPress makes the resource reader raise
        // EReadError saying the handler does not fit that event.
        ReadComponentResource(*form, "inherited frmKeys: TfrmKeys\n"
                                     "  object edThird: TEdit\n"
                                     "    OnKeyPress = FormKeyDown\n"
                                     "  end\n"
                                     "end\n");
        ADD_FAILURE() << "a key-down handler was bound to OnKeyPress";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("does not fit event OnKeyPress"), std::string::npos) << e.what();
    }
    // The same shape check applies to a value set at run time: a mouse-down handler assigned to
    // OnMouseMove raises EInvalidCast.
    EXPECT_THROW(SetMethodProp(form->pnlMain, "OnMouseMove", GetMethodProp(form, "OnMouseDown")), EInvalidCast);
}

}  // namespace
}  // namespace tv::test
