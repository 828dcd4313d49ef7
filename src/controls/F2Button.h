#pragma once
// TF2Button: a look-up button beside a box. A click focuses the box and asks the box's owner
// form for its look-up window (SendLookupRequest). One button per box: a second button on the
// same parent is refused the box with the error box "不能同时有两个 F2Button 指到同一个 Edit.".

#include <functional>

#include "controls/GSpdBtn.h"

namespace tv {

class TWinControl;

// The look-up request: the message the owner form receives with the control as LParam.
inline constexpr unsigned WM_LOOKUP_REQUEST = 0x0400 + 10;

// Sends the look-up request for control to the form that owns it (the nearest owner that is a
// form, else the form it sits on). False when there is no such form.
bool SendLookupRequest(TWinControl& control);

class TF2Button : public TGSpeedButton {
public:
    explicit TF2Button(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TWinControl* F2Control() const noexcept { return control_; }
    void SetF2Control(TWinControl* control);
    bool AutoAlign() const noexcept { return autoAlign_; }
    void SetAutoAlign(bool v);
    int Gap() const noexcept { return gap_; }
    void SetGap(int v);
    // Square and beside the box: height of the box, left = box right + Gap.
    void Align();

    void Click() override;
    // Runs after the look-up request was sent (the select panel reports its buttons here).
    std::function<void()> AfterRequest;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TWinControl* control_ = nullptr;
    bool autoAlign_ = true;
    int gap_ = 2;
};

}  // namespace tv
