/*
 * Installs two process-wide handlers that route messages raised below the user interface into its
 * dialogs. The coded-message handler assembles a MessageContext from the raising broker and passes
 * it with the message's kind, code and arguments to ShowCodedMessage. The code-table hook shows
 * the converter's text in a plain message box.
 */
#include "module/MessageBridge.h"

#include "language/CodeTable.h"

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Form.h"
#include "platform/ui/ModalService.h"
#include "runtime/KlMsg.h"
#include "session/Brokers.h"

namespace tv {

void InstallCodedMessages() {
    SetCodedMessageHandler([](TBrokers& broker, const std::string& kind, const std::string& code,
                              const std::vector<FormatArg>& args, bool abortOnCancel, int defaultButton) {
        MessageContext ctx;
        ctx.hostObject = broker.HostObject;
        // Null when the broker's owner is not a form.
        ctx.ownerForm = dynamic_cast<const TForm*>(broker.Owner());
        // Without an owner form, the conversion mode and UI code page keep MessageContext's
        // defaults.
        if (const IBrokerOwner* owner = broker.OwnerForm()) {
            ctx.convertMode = owner->UIConvertMode();
            ctx.uiCodePage = owner->UICodePage();
        }
        // The system code page is passed as decimal text.
        ctx.systemCodePage = IntToStr(SystemCodePage());
        return ShowCodedMessage(ctx, kind, code, args, abortOnCancel, defaultButton);
    });
}

void InstallCodeTableMessages() {
    SetCodeTableMessageHook([](const std::string& message) { ShowMessage(message); });
}

}  // namespace tv
