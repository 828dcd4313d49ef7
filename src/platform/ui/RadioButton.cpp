/*
 * Wraps a QRadioButton so that the Checked property mirrors the widget. A toggle updates checked_
 * and fires Click when the button turns on. SetChecked sets the widget with updating_ raised so
 * the toggled handler does not click as well, then clicks itself unless the component is loading.
 */
#include "platform/ui/RadioButton.h"

#include <QRadioButton>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TRadioButton::StaticClass() {
    static const TClassInfo info = ClassBuilder<TRadioButton>("TRadioButton", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked)
                                       .Build();
    return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, NewWidget<QRadioButton>()) {
    Widget()->resize(113, 17);  // the class library's default size
    SetTabStop(true);
    // The handler runs for every toggle, including the one that unchecks this button when a
    // sibling is checked, so checked_ follows the exclusion.
    QObject::connect(Radio(), &QRadioButton::toggled, [this](bool on) {
        checked_ = on;
        if (on && !updating_) RunGuarded([this] { Click(); });
    });
}

QRadioButton* TRadioButton::Radio() const { return static_cast<QRadioButton*>(Widget()); }

void TRadioButton::UpdateTexts() {
    if (Radio()) Radio()->setText(Decode(Caption()));
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    if (!Radio()) return;
    updating_ = true;
    Radio()->setChecked(v);
    updating_ = false;
    // As in the toggled handler, a click fires only when the button turns on; no click fires while
    // loading.
    if (v && !Loading()) Click();
}

}  // namespace tv
