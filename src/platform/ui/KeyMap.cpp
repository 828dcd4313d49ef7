/*
 * Translates between Qt key codes, modifiers and mouse buttons and the class library's virtual
 * keys, shift state and mouse buttons, in both directions, and works out which code-page byte a
 * key press types and which key press types a given byte. Conversions from virtual keys search the
 * same tables as the conversions to them, so where several Qt keys share a virtual key the reverse
 * lookup returns the first one listed. KeyPressChar and QtKeyForChar both use a round trip through
 * EncodeText and DecodeText to refuse characters that the code page cannot hold as one byte. The
 * functions keep no state and can be called in any order.
 */
#include "platform/ui/KeyMap.h"

#include <array>
#include <utility>

#include "platform/ui/TextCodec.h"

namespace tv {

namespace {

// One Qt key code and the virtual key it stands for; the tables are searched in both directions.
struct KeyPair {
    int qt;
    Word vk;
};

// The first entry of a virtual key is the one it maps back to.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Backspace, VK_BACK},     KeyPair{Qt::Key_Tab, VK_TAB},
    KeyPair{Qt::Key_Backtab, VK_TAB},        KeyPair{Qt::Key_Clear, VK_CLEAR},
    KeyPair{Qt::Key_Return, VK_RETURN},      KeyPair{Qt::Key_Enter, VK_RETURN},
    KeyPair{Qt::Key_Shift, VK_SHIFT},        KeyPair{Qt::Key_Control, VK_CONTROL},
    KeyPair{Qt::Key_Alt, VK_MENU},           KeyPair{Qt::Key_AltGr, VK_MENU},
    KeyPair{Qt::Key_Pause, VK_PAUSE},        KeyPair{Qt::Key_CapsLock, VK_CAPITAL},
    KeyPair{Qt::Key_Escape, VK_ESCAPE},      KeyPair{Qt::Key_Space, VK_SPACE},
    KeyPair{Qt::Key_PageUp, VK_PRIOR},       KeyPair{Qt::Key_PageDown, VK_NEXT},
    KeyPair{Qt::Key_End, VK_END},            KeyPair{Qt::Key_Home, VK_HOME},
    KeyPair{Qt::Key_Left, VK_LEFT},          KeyPair{Qt::Key_Up, VK_UP},
    KeyPair{Qt::Key_Right, VK_RIGHT},        KeyPair{Qt::Key_Down, VK_DOWN},
    KeyPair{Qt::Key_Print, VK_SNAPSHOT},     KeyPair{Qt::Key_Insert, VK_INSERT},
    KeyPair{Qt::Key_Delete, VK_DELETE},      KeyPair{Qt::Key_Help, VK_HELP},
    KeyPair{Qt::Key_Meta, VK_LWIN},          KeyPair{Qt::Key_Menu, VK_APPS},
    KeyPair{Qt::Key_NumLock, VK_NUMLOCK},    KeyPair{Qt::Key_ScrollLock, VK_SCROLL},
    KeyPair{Qt::Key_Semicolon, VK_OEM_1},    KeyPair{Qt::Key_Colon, VK_OEM_1},
    KeyPair{Qt::Key_Equal, VK_OEM_PLUS},     KeyPair{Qt::Key_Plus, VK_OEM_PLUS},
    KeyPair{Qt::Key_Comma, VK_OEM_COMMA},    KeyPair{Qt::Key_Less, VK_OEM_COMMA},
    KeyPair{Qt::Key_Minus, VK_OEM_MINUS},    KeyPair{Qt::Key_Underscore, VK_OEM_MINUS},
    KeyPair{Qt::Key_Period, VK_OEM_PERIOD},  KeyPair{Qt::Key_Greater, VK_OEM_PERIOD},
    KeyPair{Qt::Key_Slash, VK_OEM_2},        KeyPair{Qt::Key_Question, VK_OEM_2},
    KeyPair{Qt::Key_QuoteLeft, VK_OEM_3},    KeyPair{Qt::Key_AsciiTilde, VK_OEM_3},
    KeyPair{Qt::Key_BracketLeft, VK_OEM_4},  KeyPair{Qt::Key_BraceLeft, VK_OEM_4},
    KeyPair{Qt::Key_Backslash, VK_OEM_5},    KeyPair{Qt::Key_Bar, VK_OEM_5},
    KeyPair{Qt::Key_BracketRight, VK_OEM_6}, KeyPair{Qt::Key_BraceRight, VK_OEM_6},
    KeyPair{Qt::Key_Apostrophe, VK_OEM_7},   KeyPair{Qt::Key_QuoteDbl, VK_OEM_7},
    // Shifted digits of a US layout.
    KeyPair{Qt::Key_Exclam, '1'},            KeyPair{Qt::Key_At, '2'},
    KeyPair{Qt::Key_NumberSign, '3'},        KeyPair{Qt::Key_Dollar, '4'},
    KeyPair{Qt::Key_Percent, '5'},           KeyPair{Qt::Key_AsciiCircum, '6'},
    KeyPair{Qt::Key_Ampersand, '7'},         KeyPair{Qt::Key_Asterisk, '8'},
    KeyPair{Qt::Key_ParenLeft, '9'},         KeyPair{Qt::Key_ParenRight, '0'},
};

// Consulted only when Qt::KeypadModifier is set. Key_Period and Key_Comma both give VK_DECIMAL,
// and the reverse lookup of VK_DECIMAL gives Key_Period because it is listed first.
constexpr std::array kKeypad{
    KeyPair{Qt::Key_Asterisk, VK_MULTIPLY}, KeyPair{Qt::Key_Plus, VK_ADD},
    KeyPair{Qt::Key_Minus, VK_SUBTRACT},    KeyPair{Qt::Key_Period, VK_DECIMAL},
    KeyPair{Qt::Key_Comma, VK_DECIMAL},     KeyPair{Qt::Key_Slash, VK_DIVIDE},
};

// What the punctuation keys type without and with Shift.
struct OemText {
    Word vk;
    char plain;
    char shifted;
};
// Used only by KeyText; a virtual key missing here and from KeyText's switch yields empty text.
constexpr std::array kOemTexts{
    OemText{VK_OEM_1, ';', ':'},      OemText{VK_OEM_PLUS, '=', '+'}, OemText{VK_OEM_COMMA, ',', '<'},
    OemText{VK_OEM_MINUS, '-', '_'},  OemText{VK_OEM_PERIOD, '.', '>'}, OemText{VK_OEM_2, '/', '?'},
    OemText{VK_OEM_3, '`', '~'},      OemText{VK_OEM_4, '[', '{'},    OemText{VK_OEM_5, '\\', '|'},
    OemText{VK_OEM_6, ']', '}'},      OemText{VK_OEM_7, '\'', '"'},
};
// Indexed by the digit, so index 0 holds the shifted '0'. For example, Shift with '3' gives
// kShiftedDigits[3], which is '#'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

// Works by upper-casing first. For example, 'é' (0xE9) becomes 'É' (0xC9), which is 0xFF or less,
// so the result is 0xC9. 'ÿ' (0xFF) upper-cases to U+0178, so it gives Key_unknown even though it
// is a Latin-1 character.
int QtKeyForCharacter(QChar ch) {
    // Qt's key codes of Latin-1 characters are their upper-case code points.
    const char16_t upper = ch.toUpper().unicode();
    return upper <= 0xFF ? static_cast<int>(upper) : static_cast<int>(Qt::Key_unknown);
}

namespace {

bool IsLetterKey(int k) { return k >= Qt::Key_A && k <= Qt::Key_Z; }
bool IsDigitKey(int k) { return k >= Qt::Key_0 && k <= Qt::Key_9; }

}  // namespace

// The keypad check has to come first. Key_5 with KeypadModifier gives VK_NUMPAD0 + 5, while
// without the modifier it falls through to '5'. Keypad keys that are not in kKeypad, such as
// Key_Enter, fall through to the general tables.
Word VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        if (IsDigitKey(qtKey)) return static_cast<Word>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        for (const KeyPair& p : kKeypad)
            if (p.qt == qtKey) return p.vk;
    }
    // Qt's Key_A to Key_Z and Key_0 to Key_9 are the ASCII codes of those characters, so they pass
    // through unchanged.
    if (IsLetterKey(qtKey) || IsDigitKey(qtKey)) return static_cast<Word>(qtKey);  // same codes
    // Qt numbers F1 to F24 consecutively. For example, Key_F3 gives VK_F1 + 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (qtKey - Qt::Key_F1));
    for (const KeyPair& p : kKeys)
        if (p.qt == qtKey) return p.vk;
    return 0;
}

// Checks run in the same order as the forward mapping: numeric keypad, keypad operators, letters
// and digits, F1 to F24, then the first kKeys entry. For example, VK_TAB gives Key_Tab rather than
// Key_Backtab, and VK_OEM_1 gives Key_Semicolon.
QtKeyStroke QtKeyFromVirtualKey(Word vk) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return {Qt::Key_0 + (vk - VK_NUMPAD0), Qt::KeypadModifier};
    for (const KeyPair& p : kKeypad)
        if (p.vk == vk) return {p.qt, Qt::KeypadModifier};
    // Shifted-digit entries in kKeys are never reached from here, because a digit virtual key
    // returns at this line.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return {vk, {}};
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return {Qt::Key_F1 + (vk - VK_F1), {}};
    for (const KeyPair& p : kKeys)
        if (p.vk == vk) return {p.qt, {}};
    return {};
}

// The other modifiers are taken from Qt. Only a Shift, Control or Alt key event then forces its
// own flag: included on press, excluded on release. Releasing Shift while Qt still reports
// ShiftModifier therefore yields no ssShift.
TShiftState KeyShiftState(Qt::KeyboardModifiers modifiers, int qtKey, bool press) {
    // Passing Qt::NoButton means a key's shift state never carries mouse-button flags.
    TShiftState s = MouseShiftState(modifiers, Qt::NoButton);
    auto own = [&](TShiftStateFlag f) { press ? s.Include(f) : s.Exclude(f); };
    switch (qtKey) {
        case Qt::Key_Shift: own(ssShift); break;
        case Qt::Key_Control: own(ssCtrl); break;
        case Qt::Key_Alt: own(ssAlt); break;
        default: break;
    }
    return s;
}

TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Only Shift, Alt and Ctrl are carried over; the button flags of the shift state are dropped.
Qt::KeyboardModifiers QtModifiers(TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift.Contains(ssShift)) m |= Qt::ShiftModifier;
    if (shift.Contains(ssAlt)) m |= Qt::AltModifier;
    if (shift.Contains(ssCtrl)) m |= Qt::ControlModifier;
    return m;
}

// Buttons other than left, right and middle give nullopt, so callers can skip them.
std::optional<TMouseButton> MouseButtonFromQt(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return mbLeft;
        case Qt::RightButton: return mbRight;
        case Qt::MiddleButton: return mbMiddle;
        default: return std::nullopt;
    }
}

Qt::MouseButton QtMouseButton(TMouseButton button) {
    switch (button) {
        case mbLeft: return Qt::LeftButton;
        case mbRight: return Qt::RightButton;
        case mbMiddle: return Qt::MiddleButton;
    }
    // Reached only for a value outside the three enumerators.
    return Qt::NoButton;
}

// Works in this order: Alt alone refuses; the key decides the control characters; Ctrl (without
// Alt) decides from the key alone; only then is Qt's text consulted. Ctrl and Alt held together
// skip both early returns and reach the text check.
std::optional<char> KeyPressChar(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, int codePage) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (alt && !ctrl) return std::nullopt;  // system keys type nothing
    // The control characters come from the key: Qt's text for them differs between platforms.
    switch (qtKey) {
        // Ctrl+Backspace gives 0x7F; a plain Backspace gives 8.
        case Qt::Key_Backspace: return ctrl ? '\x7F' : '\b';
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return ctrl ? std::nullopt : std::optional<char>('\t');
        case Qt::Key_Return:
        // Ctrl+Enter gives '\n' (10); a plain Enter gives '\r' (13).
        case Qt::Key_Enter: return ctrl ? '\n' : '\r';
        case Qt::Key_Escape: return '\x1B';
        default: break;
    }
    if (ctrl && !alt) {
        // The control character is the letter's position in the alphabet. For example, Ctrl+C
        // gives 'C' - 'A' + 1 = 3.
        if (IsLetterKey(qtKey)) return static_cast<char>(qtKey - Qt::Key_A + 1);
        if (qtKey == Qt::Key_BracketLeft) return '\x1B';
        if (qtKey == Qt::Key_Backslash) return '\x1C';
        if (qtKey == Qt::Key_BracketRight) return '\x1D';
        if (qtKey == Qt::Key_Space) return ' ';
        // Any other Ctrl combination types nothing, Ctrl with a digit included.
        return std::nullopt;
    }
    // The text must be exactly one UTF-16 unit. Empty text and a surrogate pair (size 2) both type
    // nothing.
    if (text.size() != 1) return std::nullopt;
    const QChar ch = text.at(0);
    // Control characters and DEL arriving as text are refused; only the key switch above produces
    // them.
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.isSurrogate()) return std::nullopt;
    // Encoding has to yield one byte and decode back to the same character. A multi-byte
    // character, or a substitute byte for a missing one, fails this check.
    const std::string bytes = EncodeText(QString(ch), codePage);
    // A character the code page lacks comes back as a substitute, not as itself.
    if (bytes.size() != 1 || DecodeText(bytes, codePage) != QString(ch)) return std::nullopt;
    return bytes[0];
}

// Builds the text Qt would attach to the key. Letters: Ctrl gives the control character (Ctrl+B
// gives 2), Ctrl with Alt or Alt alone gives nothing, Shift gives upper case, and no modifier
// gives lower case.
QString KeyText(Word vk, TShiftState shift) {
    const bool shifted = shift.Contains(ssShift);
    if (vk >= 'A' && vk <= 'Z') {
        if (shift.Contains(ssCtrl)) return shift.Contains(ssAlt) ? QString() : QString(QChar(vk - 'A' + 1));
        if (shift.Contains(ssAlt)) return {};
        return QString(QChar(shifted ? vk : vk - 'A' + 'a'));
    }
    // Every key that is not a letter types nothing once Ctrl or Alt is held, Enter included.
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return {};
    if (vk >= '0' && vk <= '9') return QString(QChar(shifted ? kShiftedDigits[vk - '0'] : vk));
    // Keypad digits ignore Shift.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return QString(QChar('0' + (vk - VK_NUMPAD0)));
    switch (vk) {
        case VK_SPACE: return QStringLiteral(" ");
        case VK_RETURN: return QStringLiteral("\r");
        case VK_TAB: return QStringLiteral("\t");
        case VK_BACK: return QStringLiteral("\b");
        case VK_ESCAPE: return QStringLiteral("\x1B");
        case VK_MULTIPLY: return QStringLiteral("*");
        case VK_ADD: return QStringLiteral("+");
        case VK_SUBTRACT: return QStringLiteral("-");
        case VK_DECIMAL: return QStringLiteral(".");
        case VK_DIVIDE: return QStringLiteral("/");
        default: break;
    }
    for (const OemText& o : kOemTexts)
        if (o.vk == vk) return QString(QChar(shifted ? o.shifted : o.plain));
    return {};
}

// The inverse of KeyPressChar for one byte. '\n' maps to Ctrl+Return, mirroring KeyPressChar's
// Ctrl+Enter.
QtKeyPress QtKeyForChar(char c, int codePage) {
    const auto u = static_cast<unsigned char>(c);
    switch (u) {
        case '\b': return {Qt::Key_Backspace, {}, QStringLiteral("\b")};
        case '\t': return {Qt::Key_Tab, {}, QStringLiteral("\t")};
        case '\r': return {Qt::Key_Return, {}, QStringLiteral("\r")};
        case '\n': return {Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n")};
        case 0x1B: return {Qt::Key_Escape, {}, QStringLiteral("\x1B")};
        default: break;
    }
    // Bytes 8, 9, 10 and 13 lie in this range but are caught by the switch first. For example,
    // byte 3 gives Key_A + 2 (Key_C) with Ctrl.
    if (u >= 1 && u <= 26) return {Qt::Key_A + u - 1, Qt::ControlModifier, QString(QChar(u))};
    // Byte 0, bytes 0x1C to 0x1F and DEL have no key press; the result has key 0 and empty text.
    if (u < 0x20 || u == 0x7F) return {};
    if (u < 0x80) {
        QChar ch(u);
        // ASCII letters use the upper-case key code, so 'a' gives Key_A with text "a"; other
        // characters keep their code point, so '!' gives 0x21 (Key_Exclam).
        return {ch.isLetter() ? ch.toUpper().unicode() : ch.unicode(), {}, QString(ch)};
    }
    // A byte of 0x80 or above is decoded through the code page; the result must re-encode to the
    // same single byte.
    const QString text = DecodeText(std::string(1, c), codePage);
    // The first half of a two-byte character types nothing on its own.
    if (text.size() != 1 || EncodeText(text, codePage) != std::string(1, c)) return {};
    const QChar ch = text.at(0);
    return {QtKeyForCharacter(ch), {}, text};
}

}  // namespace tv
