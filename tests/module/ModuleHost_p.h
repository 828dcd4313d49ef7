#pragma once
// A test host: loads libRVMI32C.so from the build tree, answers the module's calls to the host
// object, records notifications and presses the buttons of the module's message boxes.

#include <dlfcn.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/DLLBaseCtrller.h"
#include "platform/automation/Dispatch.h"
#include "platform/text/Strings.h"

namespace tv::test {

inline std::string LibraryPath() {
    const char* dir = std::getenv("TV_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/lib/libRVMI32C.so";
}

using GetControllerFn = TDLLBaseController* (*)();

inline GetControllerFn LoadModule(void** handle = nullptr) {
    void* h = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    if (handle) *handle = h;
    return reinterpret_cast<GetControllerFn>(dlsym(h, "GetController"));
}

// The work center's object as far as the module calls it.
class TestHostObject : public IDispatch {
public:
    std::vector<std::string>* log = nullptr;
    Variant version = 8000;
    bool hasVersion = true;

    Variant Invoke(std::string_view name, InvokeKind, std::vector<Variant>& args) override {
        if (SameText(name, "DependencyVersion") && hasVersion) return version;
        if (SameText(name, "ProbeEvent")) {
            if (log) log->push_back("form:" + args.at(0).AsString());
            return Variant();
        }
        throw EOleSysError("Unknown name", kUnknownName);
    }
};

// Presses OK on every message box the module shows, recording its text.
class BoxAnswerer {
public:
    std::vector<std::string> texts;
    BoxAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                texts.push_back(box->text().toStdString());
                if (!box->buttons().isEmpty()) box->buttons().front()->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

inline void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "workcenter";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
}

}  // namespace tv::test
