#pragma once
// Push buttons. A button with a ModalResult closes a modal form with that result when clicked.

#include "platform/ui/WinControl.h"

class QPushButton;

namespace tv {

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(int v) { modalResult_ = v; }
    bool Default() const noexcept { return default_; }
    void SetDefault(bool v);
    bool Cancel() const noexcept { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    void Click() override;
    QPushButton* Button() const;

protected:
    void UpdateTexts() override;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
};

}  // namespace tv
