/*
 * Backs TSpeedButton and TToolButton with a text-only QToolButton that never takes the focus. A
 * nonzero GroupIndex makes the button checkable and lets it stay down. SetDown releases the other
 * down buttons of the same group on the same parent. Click toggles or presses the button before
 * the base click runs.
 */
#include "platform/ui/SpeedButton.h"

#include <QToolButton>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/WinControl.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TSpeedButton::StaticClass() {
    static const TClassInfo info = ClassBuilder<TSpeedButton>("TSpeedButton", &TControl::StaticClass())
                                       .Creatable()
                                       .Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown)
                                       .Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
                                       .Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
                                       .Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
                                       .Build();
    return info;
}

// Registers only the name and the parent class; every property comes from TSpeedButton.
const TClassInfo& TToolButton::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TToolButton>("TToolButton", &TSpeedButton::StaticClass()).Creatable().Build();
    return info;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, NewWidget<QToolButton>()) {
    Widget()->resize(23, 22);  // the class library's default size
    Button()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A speed button is no windowed control: it never takes the focus, so Enter and Tab pass
    // from an edit to the next edit rather than to the edit's look-up button.
    Button()->setFocusPolicy(Qt::NoFocus);
    // Widget clicks go through the overridden Click, so the group logic also runs for mouse
    // clicks.
    QObject::connect(Button(), &QToolButton::clicked, [this] { RunGuarded([this] { Click(); }); });
}

QToolButton* TSpeedButton::Button() const { return static_cast<QToolButton*>(Widget()); }

void TSpeedButton::UpdateTexts() {
    if (Button()) Button()->setText(Decode(Caption()));
}

void TSpeedButton::SetGroupIndex(int v) {
    groupIndex_ = v;
    // Group 0 makes the tool button uncheckable; down_ keeps its current value.
    if (Button()) Button()->setCheckable(v != 0);
}

void TSpeedButton::SetFlat(bool v) {
    flat_ = v;
    if (Button()) Button()->setAutoRaise(v);
}

void TSpeedButton::SetDown(bool v) {
    // Outside a group a button cannot stay down, so SetDown(true) with GroupIndex 0 stores false.
    if (groupIndex_ == 0) v = false;
    down_ = v;
    if (Button()) Button()->setChecked(v);
    if (!v || !Parent()) return;
    // Releases only siblings that share both the parent and the group. Their fields and widgets
    // are set directly, so no clicks fire.
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
            other->down_ = false;
            if (other->Button()) other->Button()->setChecked(false);
        }
    }
}

void TSpeedButton::Click() {
    // A down button goes up only when AllowAllUp is set; otherwise clicking it keeps it down. This
    // also overrides the toggle the checkable QToolButton made on its own before emitting clicked.
    if (groupIndex_ != 0) SetDown(down_ ? !allowAllUp_ : true);
    TControl::Click();
}

}  // namespace tv
