/*
 * A preview dialog for a report. Its class info names the resource's components and handlers so
 * that they bind to these members. Open puts a QPrintPreviewWidget into pnlPages and keeps the
 * report's print callback. The widget calls the paint callback each time it lays out its pages.
 * The keys and buttons only drive the widget's zoom and pages or close the window, and the print
 * button closes it only when the callback reports a real print.
 */
#include "ReportPreviewCF.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "res/ReportPreviewCF.h"

namespace tv {

const TClassInfo& TfrmReportPreview::StaticClass() {
    using T = TfrmReportPreview;
    // The strings tie the resource's components and event handlers to these fields and methods.
    // The info is built once, on the first call.
    static const TClassInfo info = ClassBuilder<T>("TfrmReportPreview", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::ReportPreviewCF)
                                       .Field("pnlTools", &T::pnlTools)
                                       .Field("btnPrint", &T::btnPrint)
                                       .Field("btnZoomIn", &T::btnZoomIn)
                                       .Field("btnZoomOut", &T::btnZoomOut)
                                       .Field("btnClose", &T::btnClose)
                                       .Field("pnlPages", &T::pnlPages)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("btnPrintClick", &T::btnPrintClick)
                                       .Method("btnZoomInClick", &T::btnZoomInClick)
                                       .Method("btnZoomOutClick", &T::btnZoomOutClick)
                                       .Method("btnCloseClick", &T::btnCloseClick)
                                       .Build();
    return info;
}

TfrmReportPreview::TfrmReportPreview(TComponent* owner) : THostDialog(owner) {}

// The preview widget draws on `printer`, so the printer must outlive the window.
void TfrmReportPreview::Open(QPrinter& printer, std::function<void(QPrinter&)> paint, std::function<bool()> print) {
    print_ = std::move(print);
    QWidget* host = pnlPages->Widget();
    auto* layout = new QVBoxLayout(host);
    // Zero margins let the preview fill the whole panel.
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QPrintPreviewWidget(&printer, host);
    layout->addWidget(view_);
    // `paint` is captured by copy, so the caller's function object need not stay alive. The
    // callback runs on each updatePreview.
    QObject::connect(view_, &QPrintPreviewWidget::paintRequested, view_,
                     [paint](QPrinter* target) { RunGuarded([&] { paint(*target); }); });
    // Fitting comes before the first layout, so the pages first show at the panel's width.
    view_->fitToWidth();
    view_->updatePreview();
}

// Answers 0 before Open has made the view.
int TfrmReportPreview::PageCount() const { return view_ ? view_->pageCount() : 0; }

void TfrmReportPreview::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == 'P' && shift.Contains(ssCtrl)) btnPrintClick(this);
    else if (key == VK_ADD || key == 0xBB) btnZoomInClick(this);
    else if (key == VK_SUBTRACT || key == 0xBD) btnZoomOutClick(this);
    else if (key == VK_PRIOR && view_) view_->setCurrentPage(view_->currentPage() - 1);
    else if (key == VK_NEXT && view_) view_->setCurrentPage(view_->currentPage() + 1);
    else if (key == VK_ESCAPE) SetModalResult(mrCancel);
    else return;
    // Only handled keys are cleared; any other key returns earlier and keeps its value for further
    // handling.
    key = 0;
}

void TfrmReportPreview::btnPrintClick(TObject*) {
    // When print answers false, the window stays open and the user can try again.
    if (print_ && print_()) SetModalResult(mrOk);
}

void TfrmReportPreview::btnZoomInClick(TObject*) {
    if (view_) view_->zoomIn();
}

void TfrmReportPreview::btnZoomOutClick(TObject*) {
    if (view_) view_->zoomOut();
}

void TfrmReportPreview::btnCloseClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
