#pragma once
// The modal service on screen: message boxes and a local event loop for modal forms.

#include <map>

#include "platform/ui/ModalService.h"

class QEventLoop;

namespace tv {

class QtModalService : public IModalService {
public:
    int MessageDialog(const MessageDialogRequest& request) override;
    void WaitModal(TForm& form) override;
    void ModalResultChanged(TForm& form) override;

private:
    std::map<TForm*, QEventLoop*> loops_;
};

}  // namespace tv
