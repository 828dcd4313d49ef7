/*
 * Draws the native radio button with its caption painted by a CaptionOverlay, and keeps its tab
 * stop equal to its checked state. The constructor starts the button as no tab stop and then
 * follows every native toggle, including the unchecks that Qt's exclusive group sends to siblings.
 * Font and colour changes hide the native caption again after the base handler, and text and
 * enabled changes repaint.
 */
#include "controls/KlRadioButton.h"

#include <QRadioButton>

#include "controls/CaptionOverlay_p.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/WinControl.h"

namespace tv {

namespace {
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};
}  // namespace

const TClassInfo& TKlRadioButton::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TKlRadioButton>("TKlRadioButton", &TRadioButton::StaticClass())
            .Creatable()
            .Bool("Checked", &TKlRadioButton::Checked, &TKlRadioButton::SetChecked)
            .Enum("Alignment", kAlignments, &TKlRadioButton::Alignment, &TKlRadioButton::SetAlignment)
            .Build();
    return info;
}

TKlRadioButton::TKlRadioButton(TComponent* owner) : TRadioButton(owner) {
    // The button starts unchecked, so it starts out of the tab order. The toggle handler below
    // then keeps this in step.
    SetTabStop(false);
    new CaptionOverlay(Widget(), this, CaptionOverlay::kRadioButton);
    // Fires for this button's own changes and for unchecks caused by a sibling being checked, so
    // only the checked button of a parent stays a tab stop.
    QObject::connect(Radio(), &QRadioButton::toggled, [this](bool on) { SetTabStop(on); });
    FontChanged();
}

void TKlRadioButton::SetChecked(bool v) {
    // Setting the current value again does nothing, so the tab stop and the toggle signal are left
    // alone.
    if (v == Checked()) return;
    SetTabStop(v);
    // Qt's exclusive group on the parent unchecks the siblings and fires their toggles.
    TRadioButton::SetChecked(v);
}

void TKlRadioButton::SetAlignment(TAlignment a) {
    alignment_ = a;
    // Only the layout direction changes here, with taLeftJustify mapped to RightToLeft. No repaint
    // is requested.
    if (Radio()) Radio()->setLayoutDirection(a == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TKlRadioButton::SetEnabled(bool enabled) {
    TRadioButton::SetEnabled(enabled);
    if (Widget()) Widget()->update();
}

void TKlRadioButton::FontChanged() {
    TRadioButton::FontChanged();
    HideNativeCaption(Widget());
}

void TKlRadioButton::ColorChanged() {
    TRadioButton::ColorChanged();
    HideNativeCaption(Widget());
}

void TKlRadioButton::UpdateTexts() {
    TRadioButton::UpdateTexts();
    if (Widget()) Widget()->update();
}

}  // namespace tv
