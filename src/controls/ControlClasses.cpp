/*
 * Registers, once per process, the data-aware base classes and then this suite's controls with the
 * class registry, and marks three classes as taking only the key-field colour.
 */
#include "controls/ControlClasses.h"

#include "controls/BtChkBox.h"
#include "controls/ChkList.h"
#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/FDbChkBox.h"
#include "controls/GSpdBtn.h"
#include "controls/KLCheckBox.h"
#include "controls/KlRadioButton.h"
#include "controls/KlbEdit.h"
#include "controls/LibProps.h"
#include "controls/SelectPnl.h"
#include "platform/dbctrls/DBRadioGroup.h"
#include "platform/dbctrls/DbCtrlClasses.h"
#include "platform/dbctrls/wwDBComboBox.h"

namespace tv {

void RegisterControlClasses() {
    // The static's initializer runs on the first call only, and C++11 makes that initialization
    // thread-safe, so repeated calls do nothing.
    static const bool done = [] {
        RegisterDbCtrlClasses();
        for (const TClassInfo* c :
             {&TGSpeedButton::StaticClass(), &TF2Button::StaticClass(), &TKlDBEdit::StaticClass(),
              &TKlBtnDBEdit::StaticClass(), &TKlDBComboBox::StaticClass(), &TKlComboBox::StaticClass(),
              &TDBLabel::StaticClass(), &TBitCheckBox::StaticClass(), &TFDbCheckBox::StaticClass(),
              &TKLCheckBox::StaticClass(), &TKlRadioButton::StaticClass(), &TExtPageControl::StaticClass(),
              &TFCheckListBox::StaticClass(), &TSelectPanel::StaticClass()})
            RegisterClass(*c);
        // TFDbCheckBox appears in both lists: it is registered as a class and also as
        // key-colour-only.
        for (const TClassInfo* c : {&TwwDBComboBox::StaticClass(), &TDBRadioGroup::StaticClass(), &TFDbCheckBox::StaticClass()})
            RegisterKeyColorOnlyClass(*c);
        return true;
    }();
    (void)done;
}

}  // namespace tv
