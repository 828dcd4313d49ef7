/*
 * An application-wide event filter that hands widgets' key and mouse events to the class library's
 * controls before the widgets themselves see them. For keys, the form (when KeyPreview is on) and
 * then the owning control get KeyDown or KeyUp and then KeyPress, and each may consume or change
 * the key. The widget then receives a copy of the event, rebuilt when the key changed, and the
 * original stops. For the mouse, the copy goes to the widget first, then the control's mouse
 * handlers run in client coordinates. inFlight_ marks copies being delivered so the parents that
 * Qt passes them on to skip them.
 */
#include "platform/ui/InputRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/KeyMap.h"

namespace tv {

namespace {

// Runs a handler inside the application's exception handler; false when it raised.
bool Guarded(const std::function<void()>& fn) {
    // done is set only when fn returns normally, so an exception that RunGuarded handles leaves it
    // false.
    bool done = false;
    RunGuarded([&] {
        fn();
        done = true;
    });
    return done;
}

}  // namespace

class InputRouter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: break;
            default: return false;
        }
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (Redelivering(event->type(), widget)) return false;
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            return Key(widget, static_cast<QKeyEvent*>(event));
        return Mouse(widget, static_cast<QMouseEvent*>(event));
    }

private:
    // The event this filter is handing on to its widget. Qt passes an event the widget ignores
    // on to the widget's parents; those must not publish it again.
    struct InFlight {
        QEvent::Type type;
        QPointer<QWidget> receiver;
    };

    // A copy of the same type in flight to this widget or to one of its descendants means Qt is
    // passing that copy up to a parent, which must not handle it again.
    bool Redelivering(QEvent::Type type, QWidget* widget) const {
        for (const InFlight& f : inFlight_)
            if (f.type == type && f.receiver && (f.receiver == widget || widget->isAncestorOf(f.receiver)))
                return true;
        return false;
    }

    // Hands the widget its (possibly changed) copy of the event; the original stops here.
    void Deliver(QWidget* widget, QEvent* original, QEvent* copy) {
        inFlight_.push_back({copy->type(), widget});
        // The guard pops the entry even when sendEvent throws, keeping the stack balanced for
        // nested deliveries.
        struct Pop {
            std::vector<InFlight>& v;
            ~Pop() { v.pop_back(); }
        } pop{inFlight_};
        QCoreApplication::sendEvent(widget, copy);
        original->accept();
    }

    // The search stops at the widget's window, so a control owning the whole window is never
    // passed over for one in a parent window.
    template <class C>
    static C* OwningControl(QWidget* w) {
        for (; w; w = w->parentWidget()) {
            if (auto* c = dynamic_cast<C*>(FindControl(w))) return c;
            if (w->isWindow()) break;
        }
        return nullptr;
    }

    bool Key(QWidget* widget, QKeyEvent* e) {
        const bool press = e->type() == QEvent::KeyPress;
        // Auto-repeat releases are dropped, so repeats show up as further KeyDown calls without
        // KeyUp.
        if (!press && e->isAutoRepeat()) return false;
        TWinControl* control = OwningControl<TWinControl>(widget);
        if (!control) return false;
        TForm* form = GetParentForm(control);
        // Preview applies only when the form is not itself the control, so the form's handler
        // never runs twice for one key.
        const bool preview = form && form != control && form->KeyPreview();
        QPointer<QWidget> widgetAlive(widget);
        QPointer<QWidget> controlAlive(control->Widget());
        // A handler may free the widget or the control; after each handler a freed one makes the
        // event consumed without touching them again.
        auto gone = [&] { return !widgetAlive || !controlAlive; };
        auto consume = [&] {
            e->accept();
            return true;
        };

        int qtKey = e->key();
        Qt::KeyboardModifiers modifiers = e->modifiers();
        QString text = e->text();
        bool changed = false;

        if (const Word vk = VirtualKeyFromQt(qtKey, modifiers)) {
            const TShiftState shift = KeyShiftState(modifiers, qtKey, press);
            Word key = vk;
            auto run = [&](TWinControl* c) {
                return Guarded([&] { press ? c->KeyDown(key, shift) : c->KeyUp(key, shift); });
            };
            // The form runs first, and a zero key stops the control. A form that turns VK_RETURN
            // into VK_TAB makes the control see VK_TAB and the widget receive a Tab stroke.
            bool ok = !preview || run(form);
            if (gone()) return consume();
            if (ok && key != 0) ok = run(control);
            if (gone() || !ok || key == 0) return consume();
            // A changed key is turned back into a Qt stroke with the keypad modifier dropped; a
            // key with no Qt stroke becomes Key_unknown.
            if (key != vk) {
                const QtKeyStroke stroke = QtKeyFromVirtualKey(key);
                qtKey = stroke.key ? stroke.key : static_cast<int>(Qt::Key_unknown);
                modifiers = (modifiers & ~Qt::KeypadModifier) | stroke.modifiers;
                text = KeyText(key, shift);
                changed = true;
            }
        }

        if (press) {
            const int codePage = control->CodePage();
            // The character comes from the possibly changed key and is in the control's code page.
            if (const std::optional<char> typed = KeyPressChar(qtKey, modifiers, text, codePage)) {
                char ch = *typed;
                auto run = [&](TWinControl* c) { return Guarded([&] { c->KeyPress(ch); }); };
                bool ok = !preview || run(form);
                if (gone()) return consume();
                if (ok && ch != 0) ok = run(control);
                if (gone() || !ok || ch == 0) return consume();
                if (ch != *typed) {
                    const QtKeyPress replacement = QtKeyForChar(ch, codePage);
                    // A replacement character with no Qt key is swallowed.
                    if (replacement.key == 0) return consume();
                    qtKey = replacement.key;
                    modifiers = replacement.modifiers;
                    text = replacement.text;
                    changed = true;
                }
            }
        }

        // A rebuilt event is used only when a key or character changed; unique_ptr deletes the
        // copy once sendEvent has returned.
        std::unique_ptr<QKeyEvent> copy(changed ? new QKeyEvent(e->type(), qtKey, modifiers, text, e->isAutoRepeat(),
                                                                 e->count())
                                                : e->clone());
        Deliver(widget, e, copy.get());
        return true;
    }

    bool Mouse(QWidget* widget, QMouseEvent* e) {
        TControl* control = OwningControl<TControl>(widget);
        if (!control) return false;
        QWidget* origin = control->ClientOrigin();
        // Outside the client area (a form's menu bar) the control sees no mouse.
        if (!origin || (origin != widget && !origin->isAncestorOf(widget))) return false;
        const std::optional<TMouseButton> button = MouseButtonFromQt(e->button());
        // Press, release and double click with an unmapped button pass straight to the widget;
        // moves go through whatever buttons are held.
        if (e->type() != QEvent::MouseMove && !button) return false;

        // The position is mapped into the control's client widget: a click at (5, 5) in a child
        // placed at (10, 20) in the client becomes (15, 25).
        const QPoint pos = widget->mapTo(origin, e->position().toPoint());
        TShiftState shift = MouseShiftState(e->modifiers(), e->buttons());
        QPointer<QWidget> controlAlive(control->Widget());
        std::unique_ptr<QMouseEvent> copy(e->clone());
        // The widget gets the event before the control's handlers run, so a handler that frees the
        // control ends the routing.
        Deliver(widget, e, copy.get());
        if (!controlAlive) return true;

        switch (e->type()) {
            case QEvent::MouseButtonPress:
                Guarded([&] { control->MouseDown(*button, shift, pos.x(), pos.y()); });
                break;
            case QEvent::MouseButtonRelease:
                Guarded([&] { control->MouseUp(*button, shift, pos.x(), pos.y()); });
                break;
            // A double click gives DblClick and then a MouseDown with ssDouble; the second runs
            // only while the control is alive.
            case QEvent::MouseButtonDblClick:
                Guarded([&] { control->DblClick(); });
                if (controlAlive)
                    Guarded([&] { control->MouseDown(*button, shift.Include(ssDouble), pos.x(), pos.y()); });
                break;
            default: Guarded([&] { control->MouseMove(shift, pos.x(), pos.y()); }); break;
        }
        return true;
    }

    std::vector<InFlight> inFlight_;
};

// The static QPointer installs the router once per application and allows installing again if the
// router is destroyed; without an application nothing happens.
void InstallInputRouter() {
    static QPointer<InputRouter> router;
    if (router || !QCoreApplication::instance()) return;
    router = new InputRouter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(router);
}

}  // namespace tv
