#pragma once
// Keyboard and mouse as the class library hands them to event handlers: virtual-key codes,
// the shift state set and the mouse buttons, and the shapes of the key and mouse events.
//
//   void TfrmX::FormKeyDown(TObject*, Word& key, TShiftState shift) {
//       if (key == VK_F2) key = 0;                                    // consumed
//       if (key == 'V' && shift == TShiftState{ssCtrl, ssAlt}) ...    // exactly Ctrl+Alt
//       if (key == VK_RETURN) key = VK_TAB;                           // the control gets Tab
//   }
//
// Key codes are the system's: letters are their upper-case character, digits theirs.

#include <cstdint>
#include <initializer_list>

#include "platform/component/Method.h"

namespace tv {

using Word = std::uint16_t;

constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_CLEAR = 0x0C;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
constexpr Word VK_MENU = 0x12;
constexpr Word VK_PAUSE = 0x13;
constexpr Word VK_CAPITAL = 0x14;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_PRIOR = 0x21;
constexpr Word VK_NEXT = 0x22;
constexpr Word VK_END = 0x23;
constexpr Word VK_HOME = 0x24;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;
constexpr Word VK_SNAPSHOT = 0x2C;
constexpr Word VK_INSERT = 0x2D;
constexpr Word VK_DELETE = 0x2E;
constexpr Word VK_HELP = 0x2F;
constexpr Word VK_LWIN = 0x5B;
constexpr Word VK_APPS = 0x5D;
constexpr Word VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
constexpr Word VK_MULTIPLY = 0x6A;
constexpr Word VK_ADD = 0x6B;
constexpr Word VK_SUBTRACT = 0x6D;
constexpr Word VK_DECIMAL = 0x6E;
constexpr Word VK_DIVIDE = 0x6F;
constexpr Word VK_F1 = 0x70;
constexpr Word VK_F2 = 0x71;
constexpr Word VK_F3 = 0x72;
constexpr Word VK_F4 = 0x73;
constexpr Word VK_F5 = 0x74;
constexpr Word VK_F6 = 0x75;
constexpr Word VK_F7 = 0x76;
constexpr Word VK_F8 = 0x77;
constexpr Word VK_F9 = 0x78;
constexpr Word VK_F10 = 0x79;
constexpr Word VK_F11 = 0x7A;
constexpr Word VK_F12 = 0x7B;  // F13 to F24 follow up to 0x87
constexpr Word VK_NUMLOCK = 0x90;
constexpr Word VK_SCROLL = 0x91;
constexpr Word VK_OEM_1 = 0xBA;  // ;:
constexpr Word VK_OEM_PLUS = 0xBB;
constexpr Word VK_OEM_COMMA = 0xBC;
constexpr Word VK_OEM_MINUS = 0xBD;
constexpr Word VK_OEM_PERIOD = 0xBE;
constexpr Word VK_OEM_2 = 0xBF;  // /?
constexpr Word VK_OEM_3 = 0xC0;  // `~
constexpr Word VK_OEM_4 = 0xDB;  // [{
constexpr Word VK_OEM_5 = 0xDC;  // \|
constexpr Word VK_OEM_6 = 0xDD;  // ]}
constexpr Word VK_OEM_7 = 0xDE;  // '"

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// A set of TShiftStateFlag, compared as a whole for "exactly these held".
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateFlag> flags) {
        for (TShiftStateFlag f : flags) bits_ |= Bit(f);
    }
    constexpr bool Contains(TShiftStateFlag f) const noexcept { return (bits_ & Bit(f)) != 0; }
    constexpr bool Empty() const noexcept { return bits_ == 0; }
    constexpr TShiftState& Include(TShiftStateFlag f) noexcept {
        bits_ |= Bit(f);
        return *this;
    }
    constexpr TShiftState& Exclude(TShiftStateFlag f) noexcept {
        bits_ &= ~Bit(f);
        return *this;
    }
    constexpr std::uint32_t Bits() const noexcept { return bits_; }
    friend constexpr bool operator==(TShiftState a, TShiftState b) noexcept { return a.bits_ == b.bits_; }

private:
    static constexpr std::uint32_t Bit(TShiftStateFlag f) { return 1u << static_cast<unsigned>(f); }
    std::uint32_t bits_ = 0;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Setting the key to 0 consumes it; changing it hands the control another key.
using TKeyEvent = TEvent<TObject*, Word&, TShiftState>;
// The typed character as one byte of the control's code page.
using TKeyPressEvent = TEvent<TObject*, char&>;
// Positions are in the control's client coordinates.
using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;

}  // namespace tv
