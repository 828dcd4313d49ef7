/*
 * Publishes TButton's properties to the class system and wraps a QPushButton. A Qt click passes
 * through RunGuarded into Click, which hands ModalResult to the parent form and then runs the
 * inherited click handling. Default is mirrored into Qt's default-button flag, while ModalResult
 * and Cancel are only stored on the object.
 */
#include "platform/ui/Button.h"

#include <QPushButton>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Form.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TButton::StaticClass() {
    static const TClassInfo info = ClassBuilder<TButton>("TButton", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Int("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
                                       .Bool("Default", &TButton::Default, &TButton::SetDefault)
                                       .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
                                       .Build();
    return info;
}

TButton::TButton(TComponent* owner) : TWinControl(owner, NewWidget<QPushButton>()) {
    Widget()->resize(75, 25);  // the class library's default size
    SetTabStop(true);
    // With autoDefault off, only a button whose Default is set responds to Enter in a dialog,
    // rather than whichever button has focus.
    Button()->setAutoDefault(false);
    QObject::connect(Button(), &QPushButton::clicked, [this] { RunGuarded([this] { Click(); }); });
}

QPushButton* TButton::Button() const { return static_cast<QPushButton*>(Widget()); }

void TButton::UpdateTexts() {
    // Caption is a byte string; Decode turns it into the QString Qt displays.
    if (Button()) Button()->setText(Decode(Caption()));
}

void TButton::SetDefault(bool v) {
    default_ = v;
    if (Button()) Button()->setDefault(v);
}

void TButton::Click() {
    // The form's result is set before the inherited click handling runs, and is set even when
    // modalResult_ is 0.
    if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TWinControl::Click();
}

}  // namespace tv
