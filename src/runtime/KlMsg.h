#pragma once
// The coded message service: a message named by a kind letter and a six-digit code, its text
// from the host's catalogue, converted to the code page the user sees, filled with arguments
// and shown in a dialog whose buttons, font and default button follow the kind.
//
// The broker shows its messages through here, passing what it holds:
//   MessageContext ctx{broker.HostObject, form, converter.UIMode(), "936", "936", {}};
//   if (ShowCodedMessage(ctx, "D", "000001") == mrYes) ...
//   ShowCodedMessage(ctx, "W", "100079", {}, /*abortOnCancel=*/true);   // Cancel aborts silently

#include <functional>
#include <string>
#include <vector>

#include "platform/text/Format.h"
#include "platform/ui/ModalService.h"
#include "platform/variant/Variant.h"

namespace tv {

class TForm;

struct MessageContext {
    Variant hostObject;                  // answers GetMessage(kind, code)
    const TForm* ownerForm = nullptr;    // its caption becomes the dialog's caption
    int convertMode = 0;                 // the user-interface conversion mode: 0 to 4
    std::string uiCodePage = "936";      // the converter's user-interface code page
    std::string systemCodePage = "936";  // the converter's system code page
    std::function<void()> afterMessage;  // the owning form's after-message hook
};

// Dialog type and buttons of a message kind ("E", "W", "I", "Q", "C", "D", "T", other).
struct MessageKindStyle {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
};
MessageKindStyle StyleOfKind(const std::string& kind);

// The catalogue text, or "" when hostObject is not an automation object.
std::string GetHostMessage(const Variant& hostObject, const std::string& kind, const std::string& code);

// Shows the message and returns the modal result. Kind "W" with abortOnCancel raises EAbort
// when the user does not choose OK. defaultButton indexes Yes, No, OK, Cancel, Abort, Retry,
// Ignore, All, NoToAll, YesToAll, Help; a button the dialog lacks leaves it without a default.
int ShowCodedMessage(const MessageContext& ctx, const std::string& kind, const std::string& code,
                     const std::vector<FormatArg>& args = {}, bool abortOnCancel = false, int defaultButton = 2);

int ShowMessageDialog(const MessageContext& ctx, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                      int defaultButton = 2);

// The GB caption of a button named "Yes", "NoToAll", ...; another name is its own caption.
std::string ButtonCaption(const std::string& name);

}  // namespace tv
