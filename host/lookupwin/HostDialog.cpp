/*
 * Implements the common base of the host dialogs: class registration for the resource reader,
 * localisation of the form for the screen's code page and language, text conversion between data
 * and screen, and modal display centred over a caller's window. The constructor registers the
 * classes and AfterConstruction runs Localise. ToScreen is used by LangText and by derived dialogs
 * for the texts they show.
 */
#include "HostDialog.h"

#include <QWidget>

#include "MonthGrid.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Font.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/UiClasses.h"
#include "res/HostDialog.h"

namespace tv {

void RegisterHostDialogClasses() {
    // The static's initialiser runs once per process, so every dialog's constructor can call this
    // while the classes are registered only the first time.
    static const bool done = [] {
        RegisterUiClasses();
        RegisterLanguageClasses();
        RegisterClass(TMonthGrid::StaticClass());
        RegisterClass(TListView::StaticClass());
        RegisterClass(TListBox::StaticClass());
        return true;
    }();
    (void)done;
}

const TClassInfo& THostDialog::StaticClass() {
    using T = THostDialog;
    static const TClassInfo info = ClassBuilder<T>("THostDialog", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::HostDialog)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Build();
    return info;
}

THostDialog::THostDialog(TComponent* owner) : TForm(owner) { RegisterHostDialogClasses(); }

void THostDialog::AfterConstruction() {
    TForm::AfterConstruction();
    Localise();
}

// Code page "437" on the screen is the test for English; without a converter the dialog is never
// English.
bool THostDialog::English() const { return KlConverter && KlConverter->UICodePage() == "437"; }

void THostDialog::Localise() {
    if (!KlConverter) return;
    // The conversion changes the texts in place, so a second pass would convert converted text.
    // localised_ guards it, while the font rule and the language packages below are applied on
    // every call.
    if (!localised_) {
        // The resource is GB: a BIG5 screen gets its texts converted, once.
        KlConverter->ConvertForm(*this, "", true);
        SetCaption(ToScreen(Caption()));  // the form pass leaves the window's own caption
        localised_ = true;
    }
    TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Font());
    if (English()) {
        // English captions read better in a Latin face; GB data still decodes as GB.
        Font()->SetName("Tahoma");
        Font()->SetCharset(GB2312_CHARSET);
    }
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
}

std::string THostDialog::ToScreen(const std::string& dataText) const {
    return KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(dataText))) : dataText;
}

std::string THostDialog::FromScreen(const std::string& screenText) const {
    return KlConverter ? VarToStr(KlConverter->FromDisplay(Variant(screenText))) : screenText;
}

std::string THostDialog::LangText(const char* ident, const char* utf8Default) const {
    const TDesignType type = LangController ? LangController->DesignType() : dtClient;
    // The default is turned from UTF-8 into code page 936 text, then converted for the screen like
    // any data text.
    return TKlLangController::GetLangText(type, ClassName(), ident, ToScreen(FromUtf8(utf8Default, 936)));
}

void THostDialog::SetVisible(bool visible) {
    TForm::SetVisible(visible);
    if (!visible || !Widget()) return;
    Widget()->activateWindow();
    if (ActiveControl() && ActiveControl()->CanFocus()) ActiveControl()->SetFocus();
}

int THostDialog::ShowModalOver(std::uintptr_t parentHandle) {
    return ShowModalOver(parentHandle ? QWidget::find(static_cast<WId>(parentHandle)) : nullptr);
}

int THostDialog::ShowModalOver(QWidget* parent) {
    if (parent) {
        const QRect r = parent->window()->frameGeometry();
        SetPosition(poDesigned);
        // Centres on the parent's whole window frame: a frame centred at (500, 400) and a dialog
        // of 300 by 200 give a left of 350 and a top of 300.
        SetBounds(r.center().x() - Width() / 2, r.center().y() - Height() / 2, Width(), Height());
    }
    return ShowModal();
}

}  // namespace tv
