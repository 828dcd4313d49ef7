/*
 * Keeps the installed export service in a file-scope pointer and falls back to a silent service
 * while none is installed. The silent service's progress does nothing and its questions answer no,
 * while its documents still open through ShellOpen.
 */
#include "export/ExportServices.h"

#include "platform/os/Shell.h"

namespace tv {

namespace {

class TSilentProgress : public IExportProgress {
public:
    void SetRange(int, int) override {}
    void Step() override {}
};

class TSilentExportServices : public IExportServices {
public:
    std::unique_ptr<IExportProgress> ShowProgress(const std::string&, int, int, int) override {
        return std::make_unique<TSilentProgress>();
    }
    bool AskYesNo(const std::string&, int) override { return false; }
    bool OpenDocument(const std::string& path) override { return ShellOpen(path); }
};

TSilentExportServices silentServices;
// Not owned: an installed service must outlive its installation.
IExportServices* installed = nullptr;

}  // namespace

IExportServices& ExportServices() { return installed ? *installed : silentServices; }

// Returning the previous service lets a test put it back.
IExportServices* SetExportServices(IExportServices* services) {
    IExportServices* previous = installed;
    installed = services;
    return previous;
}

}  // namespace tv
