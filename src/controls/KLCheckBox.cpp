/*
 * Draws the native check box with its caption painted by a CaptionOverlay attached to the check
 * box's widget. Each font or colour change runs the base handler and then hides the native caption
 * again, while text and enabled changes repaint the widget so the overlay redraws. Alignment is
 * stored and also changes the native layout direction.
 */
#include "controls/KLCheckBox.h"

#include <QCheckBox>
#include <QPainter>

#include "controls/CaptionOverlay_p.h"
#include "platform/component/ClassBuilder.h"

namespace tv {

namespace {
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};
}  // namespace

// Picks a width by point size from fixed ranges. For example, 12 gives 19 and 40 gives 27, while
// 0, negative sizes and sizes above 80 all fall through to 44.
int CaptionBoxWidth(int size) {
    if (size >= 1 && size <= 8) return 17;
    if (size >= 9 && size <= 15) return 19;
    if (size >= 16 && size <= 17) return 20;
    if (size >= 18 && size <= 23) return 21;
    if (size >= 24 && size <= 29) return 23;
    if (size >= 30 && size <= 35) return 25;
    if (size >= 36 && size <= 41) return 27;
    if (size >= 42 && size <= 43) return 29;
    if (size >= 44 && size <= 60) return 31;
    if (size >= 61 && size <= 80) return 39;
    return 44;
}

const TClassInfo& TKLCheckBox::StaticClass() {
    static const TClassInfo info = ClassBuilder<TKLCheckBox>("TKLCheckBox", &TCheckBox::StaticClass())
                                       .Creatable()
                                       .Enum("Alignment", kAlignments, &TKLCheckBox::Alignment, &TKLCheckBox::SetAlignment)
                                       .Build();
    return info;
}

TKLCheckBox::TKLCheckBox(TComponent* owner) : TCheckBox(owner) {
    // The overlay is attached before FontChanged below, so the first font pass already hides the
    // native caption behind it.
    new CaptionOverlay(Widget(), this, CaptionOverlay::kCheckBox);
    // Called once here so HideNativeCaption runs at construction and not only after a later font
    // change.
    FontChanged();
}

void TKLCheckBox::SetAlignment(TAlignment a) {
    alignment_ = a;
    // taLeftJustify mirrors the native layout with RightToLeft, which puts the box on the right of
    // the caption. The check guards against a missing native check box.
    if (CheckBox()) CheckBox()->setLayoutDirection(a == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    if (Widget()) Widget()->update();
}

void TKLCheckBox::FontChanged() {
    TCheckBox::FontChanged();
    // Runs after the base handler, so whatever the base applies to the widget is followed by
    // hiding the native caption again.
    HideNativeCaption(Widget());
}

void TKLCheckBox::ColorChanged() {
    TCheckBox::ColorChanged();
    HideNativeCaption(Widget());
}

void TKLCheckBox::UpdateTexts() {
    TCheckBox::UpdateTexts();
    if (Widget()) Widget()->update();
}

void TKLCheckBox::SetEnabled(bool enabled) {
    TCheckBox::SetEnabled(enabled);
    if (Widget()) Widget()->update();
}

}  // namespace tv
