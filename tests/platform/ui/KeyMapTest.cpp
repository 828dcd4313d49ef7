/*
 * Checks the translation between Qt key codes, modifiers and buttons and the system's virtual key
 * codes, shift states and one-byte typed characters. Each test walks a table of cases through one
 * conversion, and several tests feed a result back through the inverse conversion to check that it
 * gives the starting value again. Typed characters depend on a code page, so the same key can type
 * a byte in one code page and nothing in another.
 */
#include "platform/ui/KeyMap.h"

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace tv {
namespace {

// Comparing hex strings makes a failure print both codes in hex; a Word needs at most six
// characters here, which fits the buffer with its terminator.
std::string Hex(Word w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", w);
    return buf;
}

TEST(KeyMapTest, QtKeysGiveTheSystemsVirtualKeyCodes) {
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        Word vk;  // the system's published value
    };
    // Backtab with Shift and keypad Enter give the codes of Tab and Return, Ctrl and Alt do not
    // change a letter's code, and keys with no mapping give 0.
    const Case cases[] = {
        {Qt::Key_Backspace, {}, 0x08},  {Qt::Key_Tab, {}, 0x09},        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
        {Qt::Key_Return, {}, 0x0D},     {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Shift, {}, 0x10},      {Qt::Key_Control, {}, 0x11},    {Qt::Key_Alt, {}, 0x12},
        {Qt::Key_Escape, {}, 0x1B},     {Qt::Key_Space, {}, 0x20},      {Qt::Key_PageUp, {}, 0x21},
        {Qt::Key_PageDown, {}, 0x22},   {Qt::Key_End, {}, 0x23},        {Qt::Key_Home, {}, 0x24},
        {Qt::Key_Left, {}, 0x25},       {Qt::Key_Up, {}, 0x26},         {Qt::Key_Right, {}, 0x27},
        {Qt::Key_Down, {}, 0x28},       {Qt::Key_Insert, {}, 0x2D},     {Qt::Key_Delete, {}, 0x2E},
        {Qt::Key_0, {}, '0'},           {Qt::Key_9, {}, '9'},           {Qt::Key_A, {}, 'A'},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, 'V'},        {Qt::Key_Z, {}, 'Z'},
        {Qt::Key_F1, {}, 0x70},         {Qt::Key_F2, {}, 0x71},         {Qt::Key_F11, {}, 0x7A},
        {Qt::Key_F12, {}, 0x7B},
        // The keypad is told apart by its modifier; Home on the keypad is still Home.
        {Qt::Key_5, Qt::KeypadModifier, 0x65},                          {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},                   {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
        {Qt::Key_Home, Qt::KeypadModifier, 0x24},
        // Shifted punctuation is the key that types it.
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},                        {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},                     {Qt::Key_Question, Qt::ShiftModifier, 0xBF},
        {Qt::Key_unknown, {}, 0},       {Qt::Key_VolumeUp, {}, 0},
    };
    // The streamed message names the Qt key of a failing case.
    for (const Case& c : cases) EXPECT_EQ(Hex(VirtualKeyFromQt(c.qt, c.mods)), Hex(c.vk)) << "Qt key " << Hex(c.qt);
}

TEST(KeyMapTest, EveryVirtualKeyMapsBackToAQtKeyThatGivesItAgain) {
    std::vector<Word> keys = {VK_BACK,  VK_TAB,    VK_RETURN, VK_SHIFT,    VK_CONTROL, VK_MENU,     VK_ESCAPE,
                              VK_SPACE, VK_PRIOR,  VK_NEXT,   VK_END,      VK_HOME,    VK_LEFT,     VK_UP,
                              VK_RIGHT, VK_DOWN,   VK_INSERT, VK_DELETE,   VK_ADD,     VK_MULTIPLY, VK_SUBTRACT,
                              VK_DECIMAL, VK_DIVIDE, VK_OEM_PLUS, VK_OEM_MINUS, VK_OEM_7};
    // Digits, letters, function keys and the ten keypad digits are added as inclusive ranges.
    for (Word k = '0'; k <= '9'; ++k) keys.push_back(k);
    for (Word k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
    for (Word k = VK_F1; k <= VK_F12; ++k) keys.push_back(k);
    for (Word k = VK_NUMPAD0; k <= VK_NUMPAD0 + 9; ++k) keys.push_back(k);
    for (Word vk : keys) {
        const QtKeyStroke stroke = QtKeyFromVirtualKey(vk);
        // The assertion stops the test at the first virtual key with no Qt key, before a zero key
        // is fed to the reverse lookup.
        ASSERT_NE(stroke.key, 0) << Hex(vk);
        EXPECT_EQ(Hex(VirtualKeyFromQt(stroke.key, stroke.modifiers)), Hex(vk));
    }
    // A key of 0 is how the reverse lookup reports a code with no Qt key.
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF).key, 0);
}

TEST(KeyMapTest, ShiftStateFollowsModifiersButtonsAndTheModifierKeyItself) {
    struct Case {
        Qt::KeyboardModifiers mods;
        int key;
        bool press;
        TShiftState expected;
    };
    // The keypad modifier adds no flag, and a modifier key's own flag follows the press: it is set
    // while going down even if the modifiers lack it and cleared while coming up even if they
    // include it.
    const Case cases[] = {
        {{}, Qt::Key_A, true, {}},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Tab, true, {ssShift, ssCtrl}},
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, true, {ssCtrl, ssAlt}},
        {Qt::KeypadModifier, Qt::Key_5, true, {}},
        // X11 reports Ctrl going down without Ctrl held and coming up with it held.
        {{}, Qt::Key_Control, true, {ssCtrl}},
        {Qt::ControlModifier, Qt::Key_Control, false, {}},
        {Qt::ShiftModifier, Qt::Key_Control, true, {ssShift, ssCtrl}},
        {Qt::AltModifier, Qt::Key_Alt, false, {}},
        {{}, Qt::Key_Shift, true, {ssShift}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyShiftState(c.mods, c.key, c.press).Bits(), c.expected.Bits()) << Hex(c.key) << " " << c.press;

    // Mouse shift states join the modifier flags with one flag per held button.
    EXPECT_EQ(MouseShiftState(Qt::ShiftModifier, Qt::LeftButton | Qt::MiddleButton).Bits(),
              (TShiftState{ssShift, ssLeft, ssMiddle}.Bits()));
    EXPECT_EQ(MouseShiftState({}, Qt::RightButton).Bits(), TShiftState{ssRight}.Bits());
    // With no buttons held, converting a shift state to Qt modifiers and back gives the same
    // flags.
    for (TShiftState s :
         {TShiftState{}, TShiftState{ssShift}, TShiftState{ssCtrl, ssAlt}, TShiftState{ssShift, ssAlt, ssCtrl}})
        EXPECT_EQ(MouseShiftState(QtModifiers(s), Qt::NoButton).Bits(), s.Bits());
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) EXPECT_EQ(MouseButtonFromQt(QtMouseButton(b)), b);
    // A Qt button outside left, right and middle gives no mouse button.
    EXPECT_FALSE(MouseButtonFromQt(Qt::BackButton));
}

TEST(KeyMapTest, TheTypedCharacterIsOneByteOfTheCodePageOrNothing) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* utf8;
        int codePage;
        int expected;  // -1: the key types nothing
    };
    // Keypad Enter types 13 although Qt gives no text, Ctrl with a letter types its control code
    // (A gives 1), and Alt, Delete, function and arrow keys type nothing; é types one byte in the
    // English code page but nothing in GB, where it needs two, as does text of more than one
    // character or a character the code page lacks.
    const Case cases[] = {
        {Qt::Key_Return, {}, "\r", CP_GB, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "", CP_GB, 13},  // no text from the platform
        {Qt::Key_Return, Qt::ControlModifier, "", CP_GB, 10},
        {Qt::Key_Escape, {}, "", CP_GB, 27},
        {Qt::Key_Backspace, {}, "\b", CP_GB, 8},
        {Qt::Key_Tab, {}, "\t", CP_GB, 9},
        {Qt::Key_Tab, Qt::ControlModifier, "", CP_GB, -1},
        {Qt::Key_A, {}, "a", CP_GB, 'a'},
        {Qt::Key_A, Qt::ShiftModifier, "A", CP_GB, 'A'},
        {Qt::Key_A, Qt::ControlModifier, "", CP_GB, 1},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", CP_GB, 26},
        {Qt::Key_A, Qt::AltModifier, "a", CP_GB, -1},  // system keys
        {Qt::Key_Plus, Qt::KeypadModifier, "+", CP_GB, '+'},
        {Qt::Key_Delete, {}, "\x7f", CP_GB, -1},
        {Qt::Key_F2, {}, "", CP_GB, -1},
        {Qt::Key_Left, {}, "", CP_GB, -1},
        {Qt::Key_Eacute, {}, "é", CP_ENGLISH, 0x82},
        {Qt::Key_Eacute, {}, "é", CP_GB, -1},  // two bytes in GB
        {Qt::Key_unknown, {}, "设", CP_GB, -1},
        {Qt::Key_unknown, {}, "ab", CP_GB, -1},
        {Qt::Key_unknown, {}, "€", CP_ENGLISH, -1},  // not in the code page
    };
    for (const Case& c : cases) {
        std::optional<char> ch = KeyPressChar(c.key, c.mods, QString::fromUtf8(c.utf8), c.codePage);
        // Mapping the byte through unsigned char keeps values above 127 comparable with cases such
        // as 0x82, and -1 stands for nothing typed.
        int got = ch ? static_cast<unsigned char>(*ch) : -1;
        EXPECT_EQ(got, c.expected) << "key " << Hex(c.key) << " text " << c.utf8 << " cp " << c.codePage;
    }
}

TEST(KeyMapTest, AByteBecomesTheKeyThatTypesIt) {
    struct Case {
        char byte;
        int codePage;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // A control byte with no key of its own, such as 3, becomes Ctrl with its letter, and a byte
    // that is only the first half of a GB character gives key 0 and empty text.
    const Case cases[] = {
        {'\r', CP_GB, Qt::Key_Return, {}, "\r"},
        {'\t', CP_GB, Qt::Key_Tab, {}, "\t"},
        {'\x1B', CP_GB, Qt::Key_Escape, {}, "\x1B"},
        {'\b', CP_GB, Qt::Key_Backspace, {}, "\b"},
        {'x', CP_GB, Qt::Key_X, {}, "x"},
        {'X', CP_GB, Qt::Key_X, {}, "X"},
        {'7', CP_GB, Qt::Key_7, {}, "7"},
        {'+', CP_GB, Qt::Key_Plus, {}, "+"},
        {'\x03', CP_GB, Qt::Key_C, Qt::ControlModifier, "\x03"},
        {'\x82', CP_ENGLISH, Qt::Key_Eacute, {}, "é"},
        {'\xB1', CP_GB, 0, {}, ""},  // half of a GB character
    };
    for (const Case& c : cases) {
        QtKeyPress k = QtKeyForChar(c.byte, c.codePage);
        EXPECT_EQ(k.key, c.key) << static_cast<int>(static_cast<unsigned char>(c.byte));
        EXPECT_EQ(k.modifiers, c.mods);
        EXPECT_EQ(k.text, QString::fromUtf8(c.text));
        // What the key types is the byte again.
        if (k.key) {
            EXPECT_EQ(KeyPressChar(k.key, k.modifiers, k.text, c.codePage), std::optional<char>(c.byte));
        }
    }
}

TEST(KeyMapTest, KeyTextIsWhatTheKeyTypesWithItsShiftState) {
    struct Case {
        Word vk;
        TShiftState shift;
        const char* text;
    };
    // Ctrl with a letter gives its control character, Alt gives no text, Shift selects the shifted
    // symbol, keypad keys give their digit or sign, and function keys and Delete give nothing.
    const Case cases[] = {
        {'A', {}, "a"},          {'A', {ssShift}, "A"},    {'A', {ssCtrl}, "\x01"}, {'A', {ssAlt}, ""},
        {'1', {}, "1"},          {'1', {ssShift}, "!"},    {VK_RETURN, {}, "\r"},   {VK_TAB, {}, "\t"},
        {VK_NUMPAD0 + 3, {}, "3"}, {VK_ADD, {}, "+"},      {VK_OEM_2, {ssShift}, "?"}, {VK_F4, {}, ""},
        {VK_DELETE, {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyText(c.vk, c.shift), QString::fromUtf8(c.text)) << Hex(c.vk);
}

}  // namespace
}  // namespace tv
