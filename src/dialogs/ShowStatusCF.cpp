#include "dialogs/ShowStatusCF.h"

#include <QApplication>
#include <QWidget>

#include "dialogs/Gauge.h"
#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "res/ShowStatusCF.h"

namespace tv {

namespace {

// The resource reader finds the window's classes by name.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterLanguageClasses();
    RegisterClass(TGauge::StaticClass());
    return true;
}

}  // namespace

const TClassInfo& TfrmShowStatus::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    static const TClassInfo info = ClassBuilder<TfrmShowStatus>("TfrmShowStatus", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::ShowStatusCF)
                                       .Field("Bevel1", &TfrmShowStatus::Bevel1)
                                       .Field("Label1", &TfrmShowStatus::Label1)
                                       .Field("StatusBar", &TfrmShowStatus::StatusBar)
                                       .Field("btnCancel", &TfrmShowStatus::btnCancel)
                                       .Method("btnCancelClick", &TfrmShowStatus::btnCancelClick)
                                       .Method("FormKeyDown", &TfrmShowStatus::FormKeyDown)
                                       .Field("KlConverter", &TfrmShowStatus::KlConverter)
                                       .Field("LangController", &TfrmShowStatus::LangController)
                                       .Build();
    return info;
}

TfrmShowStatus::TfrmShowStatus(TComponent* owner) : TForm(owner) {}

void TfrmShowStatus::AfterConstruction() {
    TForm::AfterConstruction();
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
    if (btnCancel) cancelCaption_ = btnCancel->Caption();
}

void TfrmShowStatus::ShowStatus(const std::string& text, int minimum, int maximum) {
    Present(KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(text))) : text, minimum, maximum);
}

void TfrmShowStatus::ShowDisplayStatus(const std::string& text, int minimum, int maximum) {
    Present(text, minimum, maximum);
}

void TfrmShowStatus::Present(const std::string& text, int minimum, int maximum) {
    if (KlConverter) {
        TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Font());
        TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Label1->Font());
    }
    SetCaption(text);
    Label1->SetCaption(text);
    cancelled_ = false;
    sinceEvents_.invalidate();
    if (btnCancel) {
        btnCancel->SetVisible(cancellable_);
        if (KlConverter) {
            TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *btnCancel->Font());
            btnCancel->SetCaption(VarToStr(KlConverter->ToDisplay(Variant(cancelCaption_))));
        }
    }
    // The button takes the bar's right end.
    StatusBar->SetWidth(cancellable_ && btnCancel ? btnCancel->Left() - StatusBar->Left() - 8 : 460);
    // While it can be cancelled the task lets events through: nothing but this window may
    // take input meanwhile.
    if (QWidget* w = Widget(); w && !Visible()) w->setWindowModality(cancellable_ ? Qt::ApplicationModal : Qt::NonModal);
    if (minimum != maximum || maximum != 0) {
        StatusBar->SetMinValue(minimum);
        StatusBar->SetMaxValue(maximum);
        StatusBar->SetProgress(minimum);
        StatusBar->Show();
    } else {
        StatusBar->Hide();
    }
    Show();
    // Painted now: the caller keeps the thread until the task is done.
    if (QWidget* w = Widget()) w->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmShowStatus::StepStatus() {
    // A click on the cancel button or Esc arrives between the task's steps; a few times a
    // second is quick enough for a hand and costs the task next to nothing.
    if (cancellable_ && Visible() && (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= 40)) {
        QApplication::processEvents();
        sinceEvents_.restart();
    }
    if (StatusBar->Progress() >= StatusBar->MaxValue()) return;
    const int before = StatusBar->PercentDone();
    StatusBar->AddProgress(1);
    // The caller holds the thread: paint now, but only when the shown percentage moves.
    if (StatusBar->PercentDone() != before && Visible() && StatusBar->Widget()) StatusBar->Widget()->repaint();
}

void TfrmShowStatus::CloseStatus() { Close(); }

void TfrmShowStatus::btnCancelClick(TObject*) {
    if (cancellable_) cancelled_ = true;
}

void TfrmShowStatus::FormKeyDown(TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE && cancellable_) {
        cancelled_ = true;
        key = 0;
    }
}

}  // namespace tv
