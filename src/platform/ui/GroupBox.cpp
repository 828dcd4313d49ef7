/*
 * TGroupBox is a creatable container drawn by a QGroupBox, starting at 185 by 105 pixels, with no
 * properties of its own.
 */
#include "platform/ui/GroupBox.h"

#include <QGroupBox>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TGroupBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TGroupBox>("TGroupBox", &TWinControl::StaticClass()).Creatable().Build();
    return info;
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, NewWidget<QGroupBox>()) {
    Widget()->resize(185, 105);
}

QGroupBox* TGroupBox::Box() const { return static_cast<QGroupBox*>(Widget()); }

// The caption becomes the box's title through Decode.
void TGroupBox::UpdateTexts() {
    if (Box()) Box()->setTitle(Decode(Caption()));
}

}  // namespace tv
