#include "runtime/KlMsg.h"

#include "language/CodeTable.h"
#include "platform/automation/Dispatch.h"
#include "platform/base/Exceptions.h"
#include "platform/component/Colors.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Form.h"

namespace tv {

namespace {

struct Caption {
    const char* name;
    const char* gb;
};

// GB texts of the button captions and of the continue question.
constexpr Caption kCaptions[] = {
    {"Yes", "\xCA\xC7(&Y)"},           // 是(&Y)
    {"No", "\xB7\xF1(&N)"},            // 否(&N)
    {"OK", "\xC8\xB7\xB6\xA8"},        // 确定
    {"Cancel", "\xC8\xA1\xCF\xFB"},    // 取消
    {"Abort", "\xD6\xD0\xB6\xCF(&A)"},  // 中断(&A)
    {"Retry", "\xD6\xD8\xCA\xD4(&R)"},  // 重试(&R)
    {"Ignore", "\xBA\xF6\xC2\xD4(&I)"},  // 忽略(&I)
    {"All", "\xC8\xAB\xB2\xBF(&A)"},    // 全部(&A)
    {"NoToAll", "\xC8\xAB\xB7\xF1(&o)"},  // 全否(&o)
    {"YesToAll", "\xC8\xAB\xCA\xC7(&A)"},  // 全是(&A)
    {"Help", "\xB0\xEF\xD6\xFA(&H)"},   // 帮助(&H)
};
constexpr const char* kContinueQuestion = "\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8?";  // 是否继续?

std::string ConvertForMode(const std::string& text, int mode) {
    if (mode == 1) return TableBIG5ToGB(text);
    if (mode == 2) return TableGBToBIG5(text);
    return text;
}

// The catalogue is the installation's: a text may name more arguments than the program passes.
// The missing ones show empty; a text that still does not format shows as it is. The message
// (often a question) is shown either way instead of failing the command that asked it.
std::string FormatLeniently(const std::string& text, const std::vector<FormatArg>& args) {
    std::vector<FormatArg> padded(args);
    for (int extra = 0; extra <= 10; ++extra) {
        try {
            return Format(text, padded);
        } catch (const std::exception&) {
            padded.emplace_back(std::string());
        }
    }
    return text;
}

}  // namespace

MessageKindStyle StyleOfKind(const std::string& kind) {
    if (kind == "E") return {mtError, Buttons({mbOK})};
    if (kind == "W") return {mtWarning, Buttons({mbOK, mbCancel})};
    if (kind == "I") return {mtInformation, Buttons({mbOK})};
    if (kind == "Q") return {mtConfirmation, Buttons({mbOK, mbCancel})};
    if (kind == "C") return {mtWarning, Buttons({mbOK, mbCancel})};
    if (kind == "D") return {mtWarning, Buttons({mbYes, mbNo, mbCancel})};
    if (kind == "T") return {mtError, Buttons({mbYes, mbNo, mbCancel, mbYesToAll})};
    return {mtCustom, Buttons({mbOK})};
}

std::string GetHostMessage(const Variant& hostObject, const std::string& kind, const std::string& code) {
    if (!hostObject.IsObject()) return {};
    return VarToStr(hostObject.Call("GetMessage", {Variant(kind), Variant(code)}));
}

std::string ButtonCaption(const std::string& name) {
    for (const Caption& c : kCaptions)
        if (SameText(c.name, name)) return c.gb;
    return name;
}

int ShowCodedMessage(const MessageContext& ctx, const std::string& kind, const std::string& code,
                     const std::vector<FormatArg>& args, bool abortOnCancel, int defaultButton) {
    std::string text = GetHostMessage(ctx.hostObject, kind == "T" ? "E" : kind, code);
    text = ConvertForMode(text, ctx.convertMode);
    if (ctx.uiCodePage == "950" || ctx.systemCodePage == "950") text += "    ";
    text = FormatLeniently(text + " ", args);
    if (kind == "T") {
        // The question is a GB text: it needs converting only when the user sees BIG5. Sending
        // it through the BIG5-to-GB table as well (mode 1) would garble it.
        text += "\r\n" + (ctx.convertMode == 2 ? TableGBToBIG5(kContinueQuestion) : std::string(kContinueQuestion));
    }
    const MessageKindStyle style = StyleOfKind(kind);
    const int result = ShowMessageDialog(ctx, text, style.type, style.buttons, defaultButton);
    if (kind == "W" && abortOnCancel && result != mrOk) Abort();
    if (ctx.afterMessage) ctx.afterMessage();
    return result;
}

int ShowMessageDialog(const MessageContext& ctx, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                      int defaultButton) {
    MessageDialogRequest r;
    r.text = text;
    if (ctx.convertMode != 0 || SystemCodePage() != CP_GB) r.text += "      ";
    r.type = type;
    r.buttons = buttons;
    if (ctx.ownerForm) r.caption = ctx.ownerForm->Caption();
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        if (!r.Has(static_cast<TMsgDlgBtn>(b)) || ctx.uiCodePage == "437") continue;
        std::string caption = ButtonCaption(ButtonName(static_cast<TMsgDlgBtn>(b)));
        r.buttonCaptions[b] = ctx.convertMode == 2 ? TableGBToBIG5(caption) : caption;
    }
    if (defaultButton >= 0 && defaultButton < kMsgDlgBtnCount && r.Has(static_cast<TMsgDlgBtn>(defaultButton)))
        r.defaultButton = static_cast<TMsgDlgBtn>(defaultButton);
    r.fontName = "SimSun";
    r.fontCharset = ctx.convertMode == 2 || ctx.convertMode == 3 ? CHINESEBIG5_CHARSET : GB2312_CHARSET;
    return ModalService().MessageDialog(r);
}

}  // namespace tv
