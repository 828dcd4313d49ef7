/*
 * Wraps a QCheckBox while state_ remains the state that Checked and State report. A user click
 * arrives as Qt's stateChanged, updates state_ and runs Click guarded. SetState from code writes
 * state_, pushes it to Qt with updating_ raised so that signal is ignored, and then clicks itself
 * unless loading. AllowGrayed maps onto Qt's tristate flag.
 */
#include "platform/ui/CheckBox.h"

#include <QCheckBox>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
// Names listed in the order of the TCheckBoxState enumerators.
const TEnumInfo kStates{{"cbUnchecked", "cbChecked", "cbGrayed"}};
}  // namespace

const TClassInfo& TCheckBox::StaticClass() {
    static const TClassInfo info = ClassBuilder<TCheckBox>("TCheckBox", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
                                       .Enum("State", kStates, &TCheckBox::State, &TCheckBox::SetState)
                                       .Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed)
                                       .Build();
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, NewWidget<QCheckBox>()) {
    Widget()->resize(97, 17);  // the class library's default size
    SetTabStop(true);
    QObject::connect(CheckBox(), &QCheckBox::stateChanged, [this](int s) {
        if (updating_) return;
        // Qt::PartiallyChecked is the grayed state; any other value but Qt::Checked reads as
        // unchecked.
        state_ = s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
        RunGuarded([this] { Click(); });
    });
}

QCheckBox* TCheckBox::CheckBox() const { return static_cast<QCheckBox*>(Widget()); }

void TCheckBox::UpdateTexts() {
    if (CheckBox()) CheckBox()->setText(Decode(Caption()));
}

// Setting the state in code clicks, as the class library's check box does.
void TCheckBox::SetState(TCheckBoxState s) {
    // Setting the current state again is a no-op and fires no click.
    if (s == state_) return;
    state_ = s;
    if (CheckBox()) {
        // Keeps the stateChanged handler from recording the change and clicking a second time.
        updating_ = true;
        CheckBox()->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        // Qt makes a box shown grayed tristate for good; a click must still follow AllowGrayed.
        CheckBox()->setTristate(allowGrayed_);
        updating_ = false;
    }
    // While Loading() is true the state is stored without a click.
    if (!Loading()) Click();
}

void TCheckBox::SetAllowGrayed(bool v) {
    allowGrayed_ = v;
    if (CheckBox()) CheckBox()->setTristate(v);
}

}  // namespace tv
