/*
 * Registers the eight data-aware control classes by name, after the UI classes they derive from.
 */
#include "platform/dbctrls/DbCtrlClasses.h"

#include "platform/dbctrls/DBCheckBox.h"
#include "platform/dbctrls/DBComboBox.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/dbctrls/DBMemo.h"
#include "platform/dbctrls/DBRadioGroup.h"
#include "platform/dbctrls/DBText.h"
#include "platform/dbctrls/wwDBComboBox.h"
#include "platform/dbctrls/wwDBLookupCombo.h"
#include "platform/ui/UiClasses.h"

namespace tv {

void RegisterDbCtrlClasses() {
    // The function-local static runs the registration on the first call only; later calls do
    // nothing.
    static const bool done = [] {
        RegisterUiClasses();
        for (const TClassInfo* c : {&TDBEdit::StaticClass(), &TDBComboBox::StaticClass(), &TwwDBComboBox::StaticClass(),
                                    &TDBCheckBox::StaticClass(), &TDBMemo::StaticClass(), &TDBText::StaticClass(),
                                    &TDBRadioGroup::StaticClass(), &TwwDBLookupCombo::StaticClass()})
            RegisterClass(*c);
        return true;
    }();
    (void)done;
}

}  // namespace tv
