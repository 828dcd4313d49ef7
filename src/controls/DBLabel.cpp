/*
 * Ties a label to one TWinControl. SetFocusControl records the control, subscribes to its free
 * notification and installs a MoveWatcher on its widget, after which every move or resize of that
 * widget calls RefreshPosition. RefreshCaption copies the display label of the control's data
 * field, and RefreshPosition places the label by Pos and Gap. Every setter re-runs both refreshes;
 * Loaded runs them again once streaming ends, because RefreshCaption is skipped while loading.
 */
#include "controls/DBLabel.h"

#include <QEvent>
#include <QObject>

#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/data/Field.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/WinControl.h"

namespace tv {

namespace {
// The names are in TPos order, so each stored name maps to its enum value.
const TEnumInfo kPos{{"psTop", "psLeft", "psRight", "psBottom"}};

class MoveWatcher : public QObject {
public:
    MoveWatcher(QObject* parent, TDBLabel& label) : QObject(parent), label_(label) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            RunGuarded([this] { label_.RefreshPosition(); });
        // Returning false lets the widget still handle its own move and resize events.
        return false;
    }

private:
    TDBLabel& label_;
};
}  // namespace

const TClassInfo& TDBLabel::StaticClass() {
    static const TClassInfo info = ClassBuilder<TDBLabel>("TDBLabel", &TLabel::StaticClass())
                                       .Creatable()
                                       .Object<TWinControl>("FocusControl", &TDBLabel::FocusControl,
                                                            &TDBLabel::SetFocusControl)
                                       .Bool("AutoAlign", &TDBLabel::AutoAlign, &TDBLabel::SetAutoAlign)
                                       .Bool("AutoCaption", &TDBLabel::AutoCaption, &TDBLabel::SetAutoCaption)
                                       .Enum("Pos", kPos, &TDBLabel::Pos, &TDBLabel::SetPos)
                                       .Int("Gap", &TDBLabel::Gap, &TDBLabel::SetGap)
                                       .Build();
    return info;
}

TDBLabel::TDBLabel(TComponent* owner) : TLabel(owner) { SetCaption(FromUtf8("挂靠标签", CP_GB)); }

TDBLabel::~TDBLabel() { Watch(false); }

void TDBLabel::Watch(bool on) {
    // If the widget, as the watcher's QObject parent, has already destroyed the watcher, the
    // QPointer reads null and the delete does nothing.
    delete watcher_.data();
    watcher_ = nullptr;
    if (on && control_ && control_->Widget()) {
        // The watcher is parented to the control's widget, so it is destroyed together with that
        // widget.
        watcher_ = new MoveWatcher(control_->Widget(), *this);
        control_->Widget()->installEventFilter(watcher_);
    }
}

void TDBLabel::SetFocusControl(TWinControl* control) {
    // Only siblings on the same parent are checked. On a duplicate the error box is shown and the
    // old control stays.
    if (control && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TDBLabel*>(Parent()->Controls(i));
            if (other && other != this && other->control_ == control) {
                MessageDlg(FromUtf8("不能同时有两个 DBLabel 指到同一个 Control.", CP_GB), mtError, Buttons({mbOK}));
                return;
            }
        }
    }
    // Moves the free notification from the old control to the new one, so that Notification can
    // clear control_ when the control is destroyed.
    if (control_) control_->RemoveFreeNotification(this);
    control_ = control;
    if (control_) control_->FreeNotification(this);
    Watch(control_ != nullptr);
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::SetAutoAlign(bool v) {
    autoAlign_ = v;
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::SetAutoCaption(bool v) {
    autoCaption_ = v;
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::SetPos(TPos p) {
    pos_ = p;
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::SetGap(int v) {
    // -3 gives 0 and 300 gives 255.
    gap_ = std::clamp(v, 0, 255);
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::RefreshCaption() {
    if (!autoCaption_ || !control_ || Loading()) return;
    auto* data = dynamic_cast<IDataControl*>(control_);
    TField* f = data ? data->DataControlField() : nullptr;
    // A control without a data field leaves the caption unchanged.
    if (f) SetCaption(f->DisplayLabel());
}

void TDBLabel::RefreshPosition() {
    if (!autoAlign_ || !control_) return;
    const int cl = control_->Left(), ct = control_->Top(), cw = control_->Width(), ch = control_->Height();
    const int w = Width(), h = Height();
    // For example, control top 100, height 21 and label height 13 give 100 + 10 - 6 = 104. Equal
    // heights align the tops.
    const int middle = ch == h ? ct : ct + ch / 2 - h / 2;
    int left = 0, top = 0;
    switch (pos_) {
        case psTop: left = cl, top = ct - h - gap_; break;
        case psBottom: left = cl, top = ct + ch + gap_; break;
        case psLeft: left = cl - w - gap_, top = middle; break;
        case psRight: left = cl + cw + gap_, top = middle; break;
    }
    // Negative coordinates are held to 0: a psLeft label of width 60 with gap 4 beside a control
    // at left 20 would go to -44 and lands at 0.
    SetBounds(std::max(0, left), std::max(0, top), w, h);
}

void TDBLabel::Loaded() {
    TLabel::Loaded();
    RefreshCaption();
    RefreshPosition();
}

void TDBLabel::Notification(TComponent* component, TOperation operation) {
    TLabel::Notification(component, operation);
    // Forgets the destroyed control and drops its watcher.
    if (operation == TOperation::opRemove && component == control_) {
        control_ = nullptr;
        Watch(false);
    }
}

}  // namespace tv
