#include "platform/dbctrls/DataControlSupport.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/WinControl.h"

namespace tv {

namespace {

class FocusWatcher : public QObject {
public:
    FocusWatcher(TWinControl& control, TFieldDataLink& link, std::function<void()> onEnter,
                 std::function<void()> onExit)
        : QObject(control.Widget()), control_(control), link_(link), onEnter_(std::move(onEnter)),
          onExit_(std::move(onExit)) {}

    // Installed after the control's own filter, so it runs first: a refused value stops the
    // focus-out before the control publishes OnExit.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_.Widget() || Going()) return false;
        if (event->type() == QEvent::FocusIn) {
            if (onEnter_) RunGuarded(onEnter_);
        } else if (event->type() == QEvent::FocusOut && !refocusing_) {
            try {
                link_.UpdateRecord();
            } catch (...) {
                QPointer<QWidget> w = control_.Widget();
                refocusing_ = true;
                // Qt is still moving the focus; take it back once that is done.
                QTimer::singleShot(0, w, [this, w] {
                    refocusing_ = false;
                    if (w) w->setFocus(Qt::OtherFocusReason);
                });
                Application().HandleException();
                return true;
            }
            if (onExit_) RunGuarded(onExit_);
        }
        return false;
    }

private:
    // The control or a window holding it is being freed: Qt hands the focus on among controls
    // that are going, whose fields and records may already be gone.
    bool Going() const {
        for (const TControl* c = &control_; c; c = c->Parent())
            if (c->Destroying()) return true;
        return false;
    }

    TWinControl& control_;
    TFieldDataLink& link_;
    std::function<void()> onEnter_;
    std::function<void()> onExit_;
    bool refocusing_ = false;
};

}  // namespace

void WatchFocus(TWinControl& control, TFieldDataLink& link, std::function<void()> onEnter,
                std::function<void()> onExit) {
    control.Widget()->installEventFilter(new FocusWatcher(control, link, std::move(onEnter), std::move(onExit)));
}

}  // namespace tv
