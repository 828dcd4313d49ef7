/*
 * Registers the TfrmMeterChange dialog's components and OK handler with the class system and
 * implements its two steps. Prepare shows a line's current change code, readings and the
 * equipment's meter range; btnOKClick reads the choice back into Code, OldFinal and NewStart. The
 * dialog closes with mrOk only when a replacement's two readings parse and are not negative; the
 * other choices close at once.
 */
#include "program/MeterChangeCF.h"

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RadioButton.h"
#include "res/MeterChangeCF.h"

namespace tv {

const TClassInfo& TfrmMeterChange::StaticClass() {
    using T = TfrmMeterChange;
    // The strings are the names by which the builder binds resource components and the OK event to
    // these members, so they must match the names used in res::MeterChangeCF.
    static const TClassInfo info = ClassBuilder<T>("TfrmMeterChange", &TfrmKLDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::MeterChangeCF)
                                       .Field("Panel1", &T::Panel1)
                                       .Field("Panel2", &T::Panel2)
                                       .Field("rbNone", &T::rbNone)
                                       .Field("rbRollover", &T::rbRollover)
                                       .Field("rbReplacement", &T::rbReplacement)
                                       .Field("lblRange", &T::lblRange)
                                       .Field("lblOldFinal", &T::lblOldFinal)
                                       .Field("lblNewStart", &T::lblNewStart)
                                       .Field("edOldFinal", &T::edOldFinal)
                                       .Field("edNewStart", &T::edNewStart)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Build();
    return info;
}

TfrmMeterChange::TfrmMeterChange(TComponent* owner) : TfrmKLDialog(owner) {}

void TfrmMeterChange::Prepare(const std::string& code, double oldFinal, double newStart, double range) {
    // The dialog's own caption, not the document window's the base gave it.
    SetCaption(GetLangText("TfrmMeterChange", "sCaption", true, FromUtf8("仪表变更", 936)));
    // Any code other than "1" or "2", including "", checks rbNone, so exactly one button starts
    // checked.
    rbNone->SetChecked(code != "1" && code != "2");
    rbRollover->SetChecked(code == "1");
    rbReplacement->SetChecked(code == "2");
    // Readings are shown only for a replacement; "0.##" drops trailing zeros, so 1210 shows as
    // "1210" and 12.5 as "12.5".
    edOldFinal->SetText(code == "2" ? FormatFloat("0.##", oldFinal) : std::string());
    edNewStart->SetText(code == "2" ? FormatFloat("0.##", newStart) : std::string());
    lblRange->SetCaption(
        Format(GetLangText("TfrmMeterChange", "sRange", true, FromUtf8("仪表量程: %s (0 表示不归零)", 936)),
               {FormatFloat("0.##", range)}));
    // Focus starts on the checked button, so Enter confirms the current choice.
    SetActiveControl(code == "1" ? static_cast<TWinControl*>(rbRollover)
                                 : code == "2" ? static_cast<TWinControl*>(rbReplacement) : rbNone);
}

void TfrmMeterChange::btnOKClick(TObject*) {
    // With neither change button checked the code is "", the value for no change.
    Code = rbRollover->Checked() ? "1" : rbReplacement->Checked() ? "2" : "";
    // Reset first, so for no change or a rollover both readings come back as 0.
    OldFinal = NewStart = 0;
    if (Code == "2") {
        // Both readings are needed; an unreadable one keeps the dialog open on its box.
        for (auto [box, value] : {std::pair{edOldFinal, &OldFinal}, std::pair{edNewStart, &NewStart}})
            if (!TryStrToFloat(Trim(box->Text()), *value) || *value < 0) {
                box->SetFocus();
                box->SelectAll();
                return;
            }
    }
    SetModalResult(mrOk);
}

}  // namespace tv
