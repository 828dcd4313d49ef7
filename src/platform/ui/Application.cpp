/*
 * Holds the process-wide application object and the path every guarded Qt handler takes on
 * failure. RunGuarded runs the handler; an escaping exception goes to HandleException, which
 * rethrows it to sort it, drops EAbort, and passes anything else to ShowException, which builds an
 * error message request captioned with Title() and hands it to ModalService. EnsureApplication
 * creates a QApplication when none exists and installs font substitutes.
 */
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Font.h"
#include "platform/ui/ModalService.h"

namespace tv {

// A function-local static, so the one object is built on first use.
TApplication& Application() {
    static TApplication app;
    return app;
}

std::string TApplication::Title() const {
    if (!title_.empty()) return title_;
    // Without a QCoreApplication instance the name stays empty; otherwise the executable's
    // complete base name is the fallback, so "a.b.exe" gives "a.b".
    QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (name.isEmpty() && QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return WideToMultiByte(name.toStdU16String(), 0);
}

std::string ExceptionBoxText(const std::string& message) {
    std::string text = message;
    // Compared as unsigned, so a last byte after '.' (letters, digits, ')', bytes above 127) gets
    // a period; "Disk full" becomes "Disk full." while "Done!" stays.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void TApplication::ShowException(const std::exception& e) {
    MessageDialogRequest r;
    r.text = ExceptionBoxText(e.what());
    r.caption = Title();
    r.type = mtError;
    r.buttons = Buttons({mbOK});
    r.defaultButton = mbOK;
    ModalService().MessageDialog(r);
}

void TApplication::HandleException() {
    try {
        // Rethrowing needs an exception in flight; called outside a catch block this calls
        // std::terminate.
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        // Exceptions not derived from std::exception still get a box, with a fixed text.
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        // Statics because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "tarvo";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        app->setQuitOnLastWindowClosed(false);
    }
    InstallFontSubstitutes();
}

void RunGuarded(const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (...) {
        // The function is noexcept, so an exception from the error box itself must be swallowed
        // here or the process would terminate.
        try {
            Application().HandleException();
        } catch (...) {
            // The error box itself failed; nothing is left to tell the user with.
        }
    }
}

}  // namespace tv
