#pragma once
// Translation between Qt's keys, modifiers and buttons and the class library's virtual keys,
// shift state and mouse buttons, and the character a key press types.
//
// Shifted punctuation maps to the key that types it on a US layout (Qt reports Shift+1 as
// Key_Exclam, the system as '1' with ssShift); keys of the numeric keypad carry
// Qt::KeypadModifier and map to VK_NUMPAD0 to VK_DIVIDE.

#include <QString>
#include <Qt>
#include <optional>

#include "platform/ui/Input.h"

namespace tv {

// 0 when the key has no virtual-key code.
Word VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

// The Qt key for a virtual key, with the modifier the key implies (the keypad's); key 0 when
// there is none.
struct QtKeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};
QtKeyStroke QtKeyFromVirtualKey(Word vk);

// Shift, Ctrl and Alt. A modifier key pressed on its own counts as held while it goes down and
// no longer held when it comes up, which is how the system reports it and not how X11 does.
TShiftState KeyShiftState(Qt::KeyboardModifiers modifiers, int qtKey, bool press);
TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
Qt::KeyboardModifiers QtModifiers(TShiftState shift);

std::optional<TMouseButton> MouseButtonFromQt(Qt::MouseButton button);
Qt::MouseButton QtMouseButton(TMouseButton button);

// The character a key press types, as one byte of the code page; nothing for keys that type
// nothing (arrows, function keys, Delete, Alt combinations) and for characters that take two
// bytes or that the code page lacks. Enter types '\r', Esc 27, Backspace 8, Ctrl+letter the
// control character.
std::optional<char> KeyPressChar(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, int codePage);

// The text Qt carries with a key: what the key types with this shift state (may be empty).
QString KeyText(Word vk, TShiftState shift);

// The key press that types byte c of the code page.
struct QtKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
QtKeyPress QtKeyForChar(char c, int codePage);
// The Qt key that types a character (Key_unknown beyond Latin-1).
int QtKeyForCharacter(QChar ch);

}  // namespace tv
