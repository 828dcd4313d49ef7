#pragma once
// TDBLabel: a label that belongs to a control: it takes the display label of the control's
// field as caption (AutoCaption) and stays beside the control (AutoAlign, Pos, Gap), following
// it when it moves or is resized. One label per control on a parent: a second one is refused
// with the error box "不能同时有两个 DBLabel 指到同一个 Control.".

#include <QPointer>

#include "platform/ui/Label.h"

namespace tv {

class TWinControl;

enum TPos { psTop, psLeft, psRight, psBottom };

class TDBLabel : public TLabel {
public:
    explicit TDBLabel(TComponent* owner);
    ~TDBLabel() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TWinControl* FocusControl() const noexcept { return control_; }
    void SetFocusControl(TWinControl* control);
    bool AutoAlign() const noexcept { return autoAlign_; }
    void SetAutoAlign(bool v);
    bool AutoCaption() const noexcept { return autoCaption_; }
    void SetAutoCaption(bool v);
    TPos Pos() const noexcept { return pos_; }
    void SetPos(TPos p);
    int Gap() const noexcept { return gap_; }
    void SetGap(int v);

    void RefreshCaption();
    void RefreshPosition();
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

private:
    void Watch(bool on);
    TWinControl* control_ = nullptr;
    QPointer<QObject> watcher_;
    bool autoAlign_ = true;
    bool autoCaption_ = true;
    TPos pos_ = psLeft;
    int gap_ = 4;
};

}  // namespace tv
