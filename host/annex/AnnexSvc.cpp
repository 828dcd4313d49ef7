/*
 * Exposes the attachment window to automation callers. Properties store the connection and the
 * parent window handle, Init records the document, and ShowModal builds a TfrmAnnex from them,
 * shows it modally and frees it. Without Init, or with an AppServer that is not an object,
 * ShowModal shows nothing and answers 0.
 */
#include "AnnexSvc.h"

#include <QWidget>

#include "platform/component/Component.h"

namespace tv {

namespace {

// Gives argument i as text, or an empty string when the argument is past the end or blank.
std::string Arg(const TAutoObject::Args& a, std::size_t i) {
    return i < a.size() && !a[i].IsBlank() ? VarToStr(a[i]) : std::string();
}

}  // namespace

TAnnexService::TAnnexService() : TAutoObject(kClassName) {
    AddProperty("AppServer", [this](Args&) { return server_; }, [this](Args& a) { server_ = a.back(); });
    AddProperty(
        "ParentHandle", [this](Args&) { return Variant(static_cast<long long>(parent_)); },
        [this](Args& a) { parent_ = a.back().IsBlank() ? 0 : static_cast<std::uintptr_t>(a.back().AsInt64()); });
    AddMethod(
        "Init",
        [this](Args& a) {
            // Only an exact "1" makes the document writable; "0", "true" or a blank sixth argument
            // do not.
            document_ = AnnexDocument{Arg(a, 0), Arg(a, 1), Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5) == "1"};
            initialised_ = true;
            return Variant(true);
        },
        6);
    AddMethod("ShowModal", [this](Args&) { return Variant(ShowModal()); }, 0);
}

int TAnnexService::ShowModal() {
    if (!initialised_ || !server_.IsObject()) return 0;
    auto* dialog = Construct<TfrmAnnex>(nullptr);
    int result = 0;
    try {
        // The window stays above the document window that opened it.
        if (QWidget* parent = parent_ ? QWidget::find(static_cast<WId>(parent_)) : nullptr)
            if (QWidget* w = dialog->Widget()) w->setParent(parent->window(), w->windowFlags() | Qt::Dialog);
        // A failed Setup leaves the result 0 without showing the window. Free runs on both the
        // normal path and the exception path.
        if (dialog->Setup(server_, document_)) result = dialog->ShowModal();
    } catch (...) {
        Free(dialog);
        throw;
    }
    Free(dialog);
    return result;
}

}  // namespace tv
