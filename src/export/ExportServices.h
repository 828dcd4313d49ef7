#pragma once
// What an export needs from the user interface beyond the form's error box: the progress
// window, a yes/no question, opening a written file with the desktop's application. The data
// modules are Qt-free and reach these through one installed service; the module's start-up
// (and a test) installs the Qt one, which shows the progress window and asks through the
// modal service. Without one nothing is shown, questions answer no and files are not opened.
//
//   auto progress = ExportServices().ShowProgress(text, 0, count);
//   progress->Step();                            // once per record
//   if (ExportServices().AskYesNo(question)) ExportServices().OpenDocument(path);

#include <memory>
#include <string>

namespace tv {

class IExportProgress {
public:
    virtual ~IExportProgress() = default;  // closes the window
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void Step() = 0;
};

class IExportServices {
public:
    virtual ~IExportServices() = default;
    // Texts are bytes in the form's user-interface code page (codePage).
    virtual std::unique_ptr<IExportProgress> ShowProgress(const std::string& text, int minimum, int maximum,
                                                          int codePage) = 0;
    virtual bool AskYesNo(const std::string& text, int codePage) = 0;
    // Opens a file with the desktop's default application; false when that cannot start.
    virtual bool OpenDocument(const std::string& path) = 0;
};

IExportServices& ExportServices();
// Installs a service (nullptr: the silent one); returns the previous one.
IExportServices* SetExportServices(IExportServices* services);

}  // namespace tv
