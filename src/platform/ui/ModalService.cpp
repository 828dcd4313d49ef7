/*
 * Maps message-dialog buttons to modal results, names and default captions, fills the gaps in a
 * dialog request, and picks the service that shows dialogs: the installed one if there is one,
 * else a Qt service created on first use. MessageDlg and ShowMessage build a request and pass it
 * to that service.
 */
#include "platform/ui/ModalService.h"

#include "platform/ui/Application.h"
#include "platform/ui/QtModalService.h"
#include "platform/ui/TextCodec.h"

namespace tv {

namespace {

IModalService* g_service = nullptr;

// All three tables are indexed by TMsgDlgBtn, so their order must follow the enum; mbHelp, the
// last button, maps to mrNone.
constexpr std::array<int, kMsgDlgBtnCount> kResults{mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                                     mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
constexpr std::array<const char*, kMsgDlgBtnCount> kNames{"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                                           "Ignore", "All", "NoToAll", "YesToAll", "Help"};
constexpr std::array<const char*, kMsgDlgBtnCount> kCaptions{"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry",
                                                              "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};

}  // namespace

int ButtonModalResult(TMsgDlgBtn b) { return kResults[b]; }
const char* ButtonName(TMsgDlgBtn b) { return kNames[b]; }
const char* DefaultButtonCaption(TMsgDlgBtn b) { return kCaptions[b]; }

const char* DefaultDialogCaption(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return "Warning";
        case mtError: return "Error";
        case mtInformation: return "Information";
        case mtConfirmation: return "Confirm";
        case mtCustom: break;
    }
    // mtCustom gives an empty caption; Completed puts the application title in its place.
    return "";
}

int MessageDialogRequest::CodePage() const { return CharsetCodePage(fontCharset); }

MessageDialogRequest MessageDialogRequest::Completed() const {
    MessageDialogRequest r = *this;
    // A caption set by the caller is kept; an empty one becomes the type's default caption, or the
    // application title for mtCustom.
    if (r.caption.empty()) r.caption = type == mtCustom ? Application().Title() : DefaultDialogCaption(type);
    // Only buttons in the request get a default caption. Example: with Yes and No and no captions
    // set, entries 0 and 1 become "&Yes" and "&No" and the rest stay empty.
    for (int b = 0; b < kMsgDlgBtnCount; ++b)
        if (r.buttonCaptions[b].empty() && Has(static_cast<TMsgDlgBtn>(b)))
            r.buttonCaptions[b] = DefaultButtonCaption(static_cast<TMsgDlgBtn>(b));
    return r;
}

IModalService& ModalService() {
    if (g_service) return *g_service;
    // Created on first use, and only if that happens when no service is installed.
    static QtModalService qtService;
    return qtService;
}

IModalService* SetModalService(IModalService* service) {
    IModalService* previous = g_service;
    g_service = service;
    return previous;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    MessageDialogRequest r;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    // Example: Yes | No | Cancel has no OK, so Yes becomes the default; Abort | Ignore has none of
    // the three and leaves no default.
    if (r.Has(mbOK)) r.defaultButton = mbOK;
    else if (r.Has(mbYes)) r.defaultButton = mbYes;
    else if (r.Has(mbRetry)) r.defaultButton = mbRetry;
    return ModalService().MessageDialog(r);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtCustom, Buttons({mbOK})); }

}  // namespace tv
