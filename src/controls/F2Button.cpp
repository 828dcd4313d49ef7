/*
 * Binds a speed button to a target control. SetF2Control records the target, allowing one button
 * per target on a parent. Align places the button just right of the target as a square of the
 * target's height. Click focuses the target and, once it really has focus, sends its form a lookup
 * request and calls AfterRequest.
 */
#include "controls/F2Button.h"

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Form.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/WinControl.h"

namespace tv {

bool SendLookupRequest(TWinControl& control) {
    TForm* form = nullptr;
    // Prefers the nearest form up the owner chain, then the parent form. When neither exists,
    // nothing is sent and the result is false.
    for (TComponent* o = control.Owner(); o && !form; o = o->Owner()) form = dynamic_cast<TForm*>(o);
    if (!form) form = GetParentForm(&control);
    if (!form) return false;
    // The control's address is passed as the message's last argument for the form's handler.
    form->Perform(WM_LOOKUP_REQUEST, 0, reinterpret_cast<std::intptr_t>(&control));
    return true;
}

const TClassInfo& TF2Button::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TF2Button>("TF2Button", &TGSpeedButton::StaticClass())
            .Creatable()
            .Object<TWinControl>("F2Control", &TF2Button::F2Control, &TF2Button::SetF2Control)
            .Bool("AutoAlign", &TF2Button::AutoAlign, &TF2Button::SetAutoAlign)
            .Int("Gap", &TF2Button::Gap, &TF2Button::SetGap)
            .Build();
    return info;
}

TF2Button::TF2Button(TComponent* owner) : TGSpeedButton(owner) {
    SetFlat(true);
    SetGlyphIndex(8);
}

void TF2Button::SetF2Control(TWinControl* control) {
    if (control && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TF2Button*>(Parent()->Controls(i));
            if (other && other != this && other->control_ == control) {
                // On a duplicate the error box is shown and the old target stays.
                MessageDlg(FromUtf8("不能同时有两个 F2Button 指到同一个 Edit.", CP_GB), mtError, Buttons({mbOK}));
                return;
            }
        }
    }
    if (control_) control_->RemoveFreeNotification(this);
    control_ = control;
    if (control_) control_->FreeNotification(this);
    Align();
}

void TF2Button::SetAutoAlign(bool v) {
    autoAlign_ = v;
    Align();
}

void TF2Button::SetGap(int v) {
    gap_ = std::clamp(v, 0, 255);
    Align();
}

void TF2Button::Align() {
    if (!autoAlign_ || !control_) return;
    const int h = control_->Height();
    // For example, a target at left 100 with width 120, height 21 and gap 4 gives a button at left
    // 224, the target's top, 21 by 21.
    SetBounds(control_->Left() + control_->Width() + gap_, control_->Top(), h, h);
}

void TF2Button::Click() {
    TGSpeedButton::Click();
    if (!control_ || !control_->Enabled()) return;
    if (control_->CanFocus()) control_->SetFocus();
    // The request is sent only if focus actually arrived, so a target that cannot take focus gets
    // no lookup.
    if (control_->Focused()) {
        SendLookupRequest(*control_);
        if (AfterRequest) AfterRequest();
    }
}

void TF2Button::Notification(TComponent* component, TOperation operation) {
    TGSpeedButton::Notification(component, operation);
    // Forgets a destroyed target so that Align and Click stop using it.
    if (operation == TOperation::opRemove && component == control_) control_ = nullptr;
}

}  // namespace tv
