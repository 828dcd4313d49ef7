#pragma once
// Controls that contain other controls and can take the focus. A windowed control frees the
// controls placed on it when it is freed, and lays out the ones aligned to its edges.

#include <vector>

#include "platform/ui/Control.h"

namespace tv {

class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, QWidget* widget);
    ~TWinControl() override;

    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;
    // Where child widgets go (a form's client area, a group box's inside).
    virtual QWidget* ClientWidget() const { return Widget(); }
    virtual void InsertControl(TControl* control);
    virtual void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;

    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool v);
    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int v) { tabOrder_ = v; }
    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();

    void SetBounds(int left, int top, int width, int height) override;

    // Places the aligned children: top and bottom first, then left and right, then client.
    void Realign();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

protected:
    // The keyboard as the control receives it (after its form's, with KeyPreview); controls
    // override these to act before or after their handlers.
    virtual void KeyDown(Word& key, TShiftState shift) { OnKeyDown(this, key, shift); }
    virtual void KeyPress(char& key) { OnKeyPress(this, key); }
    virtual void KeyUp(Word& key, TShiftState shift) { OnKeyUp(this, key, shift); }
    void FontChanged() override;
    void ColorChanged() override;
    void Resized() override;

private:
    friend class InputRouter;
    std::vector<TControl*> controls_;
    bool tabStop_ = false;
    int tabOrder_ = -1;
    bool aligning_ = false;
};

}  // namespace tv
