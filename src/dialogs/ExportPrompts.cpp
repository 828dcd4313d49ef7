/*
 * Provides the on-screen export services. ShowProgress returns a TWindowProgress whose lifetime is
 * the progress window's, AskYesNo asks through the modal service, and OpenDocument passes the path
 * to the shell.
 */
#include "dialogs/ExportPrompts.h"

#include "dialogs/ShowStatusCF.h"
#include "platform/os/Shell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"

namespace tv {

namespace {

// Owns a status window from construction to destruction: the constructor shows it and the
// destructor closes and frees it. Copying is deleted, so the window is freed once.
class TWindowProgress : public IExportProgress {
public:
    TWindowProgress(const std::string& text, int minimum, int maximum) : form_(Construct<TfrmShowStatus>(nullptr)) {
        form_->ShowDisplayStatus(text, minimum, maximum);
    }
    ~TWindowProgress() override {
        form_->CloseStatus();
        Free(form_);
    }
    TWindowProgress(const TWindowProgress&) = delete;
    TWindowProgress& operator=(const TWindowProgress&) = delete;
    void SetRange(int minimum, int maximum) override {
        // Keeps the label's current text and changes only the range.
        form_->ShowDisplayStatus(form_->Label1->Caption(), minimum, maximum);
    }
    void Step() override { form_->StepStatus(); }

private:
    TfrmShowStatus* form_;
};

int CharsetOf(int codePage) {
    // Code page 950 maps to the Big5 charset, 936 to GB2312 and any other to the default charset.
    return codePage == 950 ? CHINESEBIG5_CHARSET : codePage == 936 ? GB2312_CHARSET : DEFAULT_CHARSET;
}

}  // namespace

std::unique_ptr<IExportProgress> TExportPrompts::ShowProgress(const std::string& text, int minimum, int maximum,
                                                              int) {
    return std::make_unique<TWindowProgress>(text, minimum, maximum);
}

bool TExportPrompts::AskYesNo(const std::string& text, int codePage) {
    MessageDialogRequest r;
    r.text = text;
    r.type = mtConfirmation;
    r.buttons = Buttons({mbYes, mbNo});
    r.defaultButton = mbYes;
    r.fontCharset = CharsetOf(codePage);
    // Only an explicit Yes gives true; any other result gives false.
    return ModalService().MessageDialog(r) == mrYes;
}

bool TExportPrompts::OpenDocument(const std::string& path) { return ShellOpen(path); }

}  // namespace tv
