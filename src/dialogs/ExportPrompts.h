#pragma once
// TExportPrompts: the export services on screen. The progress is the progress window, the
// question a yes/no message dialog through the modal service (so a test answers it with the
// scripted service), and a file opens with the desktop's default application.
//
//   TExportPrompts prompts;
//   SetExportServices(&prompts);     // the module's start-up does this once

#include "export/ExportServices.h"

namespace tv {

class TExportPrompts : public IExportServices {
public:
    std::unique_ptr<IExportProgress> ShowProgress(const std::string& text, int minimum, int maximum,
                                                  int codePage) override;
    bool AskYesNo(const std::string& text, int codePage) override;
    bool OpenDocument(const std::string& path) override;
};

}  // namespace tv
