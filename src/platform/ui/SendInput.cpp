/*
 * Injects key and mouse events into the Qt widgets of controls through QApplication::sendEvent,
 * then processes pending events. Keys go to the focused widget inside the control, and each key
 * press is first offered as a shortcut override. Mouse events go to the child widget under the
 * point, or, while a button is held, to the widget that took the press. The held buttons and the
 * grabber are module state shared by every mouse call. A SendMouseDown on one control therefore
 * routes later mouse events to that same widget until all buttons are up.
 */
#include "platform/ui/SendInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "platform/ui/KeyMap.h"
#include "platform/ui/WinControl.h"

QT_BEGIN_NAMESPACE
// Qt's own entry for synthesised keys: offers the key to the application's shortcuts first,
// as a key from the window system would be. Exported by QtGui for its test library.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace tv {

namespace {

// The buttons held down and the widget that took the press, as the window system tracks them.
Qt::MouseButtons heldButtons;
// QPointer becomes null when the grabbing widget is destroyed, so a freed grabber falls back to
// hit testing.
QPointer<QWidget> mouseGrabber;

// Picks the application's focus widget when it is the control or lies inside it. Otherwise it
// tries a window's own focus widget, then the focus proxy, then the widget itself.
QWidget* KeyTarget(TWinControl& control) {
    QWidget* w = control.Widget();
    if (!w) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == w || w->isAncestorOf(focus))) return focus;
    if (w->isWindow() && w->focusWidget()) return w->focusWidget();
    if (w->focusProxy()) return w->focusProxy();
    return w;
}

void SendKeyEvent(TWinControl& control, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
                  const QString& text) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    // When the override call returns true, the key event itself is not sent.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, 0, qtKey, modifiers, text, false, 1)) return;
    QKeyEvent event(type, qtKey, modifiers, text);
    QApplication::sendEvent(target, &event);
}

void SendKeyStroke(TWinControl& control, QEvent::Type type, Word key, TShiftState shift) {
    const QtKeyStroke stroke = QtKeyFromVirtualKey(key);
    // Virtual keys that have no Qt key are dropped.
    if (!stroke.key) return;
    SendKeyEvent(control, type, stroke.key, QtModifiers(shift) | stroke.modifiers, KeyText(key, shift));
}

void SendMouseEvent(TControl& control, QEvent::Type type, Qt::MouseButton button, TShiftState shift, int x, int y) {
    QWidget* origin = control.ClientOrigin();
    if (!origin) return;
    QWidget* target = nullptr;
    // While any button is down, events go to the widget that took the press, even after the point
    // has left it.
    if (heldButtons && mouseGrabber) target = mouseGrabber;
    if (!target) target = origin->childAt(x, y);
    if (!target) target = origin;
    // Maps the point from the origin's client coordinates, through its window, into the target's
    // own coordinates, so a child target gets its local position.
    const QPoint local = target->mapFrom(origin->window(), origin->mapTo(origin->window(), QPoint(x, y)));
    // A double click counts as a press when tracking held buttons, so the release that follows
    // clears it again.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        heldButtons |= button;
        mouseGrabber = target;
    } else if (type == QEvent::MouseButtonRelease) {
        heldButtons &= ~button;
    }
    QMouseEvent event(type, local, target->mapTo(target->window(), local), target->mapToGlobal(local), button,
                      heldButtons, QtModifiers(shift));
    QApplication::sendEvent(target, &event);
    // The grabber is dropped once the last button is released.
    if (!heldButtons) mouseGrabber = nullptr;
}

void Settle() { QCoreApplication::processEvents(); }

}  // namespace

void SendKeyDown(TWinControl& control, Word key, TShiftState shift) {
    SendKeyStroke(control, QEvent::KeyPress, key, shift);
    Settle();
}

void SendKeyUp(TWinControl& control, Word key, TShiftState shift) {
    SendKeyStroke(control, QEvent::KeyRelease, key, shift);
    Settle();
}

void SendKey(TWinControl& control, Word key, TShiftState shift) {
    // The control may be gone once the key is down (Esc closing a form that frees itself).
    QPointer<QWidget> alive(control.Widget());
    SendKeyStroke(control, QEvent::KeyPress, key, shift);
    // The release is skipped if the press destroyed the widget.
    if (alive) SendKeyStroke(control, QEvent::KeyRelease, key, shift);
    Settle();
}

// Decodes the bytes with the control's code page and sends a press and a release for each
// character. Characters below 0x80 use the code-page key table, plus Shift for upper case. Other
// characters use the key found for the character, with the character itself as text. Characters
// without a key are skipped, and a widget destroyed partway through the text stops the loop.
void SendChars(TWinControl& control, const std::string& text) {
    QPointer<QWidget> alive(control.Widget());
    const int codePage = control.CodePage();
    const QString chars = control.Decode(text);
    for (QChar ch : chars) {
        if (!alive) break;
        QtKeyPress key;
        if (ch.unicode() < 0x80) {
            key = QtKeyForChar(static_cast<char>(ch.unicode()), codePage);
            if (ch.isUpper()) key.modifiers |= Qt::ShiftModifier;
        } else {
            key = {QtKeyForCharacter(ch), {}, QString(ch)};
        }
        if (!key.key) continue;
        SendKeyEvent(control, QEvent::KeyPress, key.key, key.modifiers, key.text);
        if (alive) SendKeyEvent(control, QEvent::KeyRelease, key.key, key.modifiers, key.text);
    }
    Settle();
}

void SendMouseDown(TControl& control, TMouseButton button, TShiftState shift, int x, int y) {
    SendMouseEvent(control, QEvent::MouseButtonPress, QtMouseButton(button), shift, x, y);
    Settle();
}

void SendMouseUp(TControl& control, TMouseButton button, TShiftState shift, int x, int y) {
    SendMouseEvent(control, QEvent::MouseButtonRelease, QtMouseButton(button), shift, x, y);
    Settle();
}

void SendMouseMove(TControl& control, TShiftState shift, int x, int y) {
    SendMouseEvent(control, QEvent::MouseMove, Qt::NoButton, shift, x, y);
    Settle();
}

void SendClick(TControl& control, TMouseButton button, TShiftState shift, int x, int y) {
    QPointer<QWidget> alive(control.Widget());
    SendMouseEvent(control, QEvent::MouseButtonPress, QtMouseButton(button), shift, x, y);
    if (alive) SendMouseEvent(control, QEvent::MouseButtonRelease, QtMouseButton(button), shift, x, y);
    Settle();
}

void SendDblClick(TControl& control, TMouseButton button, TShiftState shift, int x, int y) {
    QPointer<QWidget> alive(control.Widget());
    const Qt::MouseButton b = QtMouseButton(button);
    // Each event is sent only while the widget lives, so a double click that frees the control
    // ends the sequence.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        if (alive) SendMouseEvent(control, type, b, shift, x, y);
    Settle();
}

}  // namespace tv
