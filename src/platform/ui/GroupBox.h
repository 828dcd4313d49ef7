#pragma once
// Group boxes: a framed container with a caption.

#include "platform/ui/WinControl.h"

class QGroupBox;

namespace tv {

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    QGroupBox* Box() const;

protected:
    void UpdateTexts() override;
};

}  // namespace tv
