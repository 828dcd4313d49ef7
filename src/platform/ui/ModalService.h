#pragma once
// Every message dialog and modal form goes through one service. The application installs the
// Qt service (dialogs on screen); a test installs TScriptedModalService, which answers from a
// script and records what was shown, without a display loop.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component/Colors.h"

namespace tv {

class TForm;

// Modal results with the class library's values.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// In the order the dialog lays its buttons out.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
inline constexpr int kMsgDlgBtnCount = 11;
using TMsgDlgButtons = std::uint32_t;  // bit n = TMsgDlgBtn n

constexpr TMsgDlgButtons Buttons(std::initializer_list<TMsgDlgBtn> list) {
    TMsgDlgButtons b = 0;
    for (TMsgDlgBtn x : list) b |= 1u << x;
    return b;
}

int ButtonModalResult(TMsgDlgBtn button);
const char* ButtonName(TMsgDlgBtn button);      // "Yes", "NoToAll", ...
const char* DefaultButtonCaption(TMsgDlgBtn button);  // "&Yes", "OK", ...
const char* DefaultDialogCaption(TMsgDlgType type);   // "Warning", ... ("" for custom)

// A message dialog as it is to be shown. Texts are byte strings in the code page of the font's
// character set.
struct MessageDialogRequest {
    std::string text;
    std::string caption;  // empty: the type's default caption (the application title for custom)
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons = Buttons({mbOK});
    std::optional<TMsgDlgBtn> defaultButton;  // none: no button is the default
    std::array<std::string, kMsgDlgBtnCount> buttonCaptions{};  // empty: the standard caption
    std::string fontName;  // empty: the system's dialog font
    int fontCharset = DEFAULT_CHARSET;

    bool Has(TMsgDlgBtn b) const { return (buttons >> b) & 1u; }
    int CodePage() const;
    // Fills every caption that is empty with the standard one.
    MessageDialogRequest Completed() const;
};

class IModalService {
public:
    virtual ~IModalService() = default;
    // Shows the dialog and returns the modal result of the button chosen.
    virtual int MessageDialog(const MessageDialogRequest& request) = 0;
    // Called by TForm::ShowModal while the form is shown modally: returns once the form's
    // ModalResult is not zero (or the form is gone).
    virtual void WaitModal(TForm& form) = 0;
    // The form's ModalResult became non-zero: a waiting loop may end.
    virtual void ModalResultChanged(TForm& form) { (void)form; }
};

IModalService& ModalService();
// Installs a service (nullptr returns to the Qt service); returns the previous one.
IModalService* SetModalService(IModalService* service);

// Installs a service for a scope.
class ScopedModalService {
public:
    explicit ScopedModalService(IModalService& s) : previous_(SetModalService(&s)) {}
    ~ScopedModalService() { SetModalService(previous_); }
    ScopedModalService(const ScopedModalService&) = delete;
    ScopedModalService& operator=(const ScopedModalService&) = delete;

private:
    IModalService* previous_;
};

// The class library's MessageDlg: the default button is OK, else Yes, else Retry.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// ShowMessage: custom type, OK, the application title as caption.
void ShowMessage(const std::string& text);

}  // namespace tv
