/*
 * Registers each listed component class by name so that resources can create it; the list runs
 * once per process.
 */
#include "platform/ui/UiClasses.h"

#include "platform/component/DataModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

namespace tv {

void RegisterUiClasses() {
    // The local static runs the lambda only on the first call, and C++ makes that start
    // thread-safe; later calls do nothing. If a registration throws, the static stays unset and
    // the next call runs the whole list again.
    static const bool done = [] {
        for (const TClassInfo* c :
             {&TDataModule::StaticClass(), &TForm::StaticClass(), &TLabel::StaticClass(), &TEdit::StaticClass(),
              &TMemo::StaticClass(), &TButton::StaticClass(), &TCheckBox::StaticClass(), &TRadioButton::StaticClass(),
              &TComboBox::StaticClass(), &TListBox::StaticClass(), &TPanel::StaticClass(), &TGroupBox::StaticClass(),
              &TPageControl::StaticClass(), &TTabSheet::StaticClass(), &TMainMenu::StaticClass(),
              &TPopupMenu::StaticClass(), &TMenuItem::StaticClass(), &TSpeedButton::StaticClass(),
              &TToolButton::StaticClass(), &TToolBar::StaticClass(), &TStatusBar::StaticClass(), &TImage::StaticClass()})
            RegisterClass(*c);
        // The value only marks that the list has run; nothing reads it.
        return true;
    }();
    (void)done;
}

}  // namespace tv
