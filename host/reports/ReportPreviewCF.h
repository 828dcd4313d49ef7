#pragma once
// TfrmReportPreview: the preview window of a report: the pages as they will print, zoom, and
// the print command, which hands the printing back to the report (so that it is counted).
//
// Keys: Ctrl+P prints, + and - zoom, PgUp/PgDn turn the pages, Esc closes.

#include <functional>

#include "lookupwin/HostDialog.h"

class QPrintPreviewWidget;
class QPrinter;

namespace tv {

class TButton;
class TPanel;

class TfrmReportPreview : public THostDialog {
public:
    explicit TfrmReportPreview(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel* pnlTools = nullptr;
    TButton* btnPrint = nullptr;
    TButton* btnZoomIn = nullptr;
    TButton* btnZoomOut = nullptr;
    TButton* btnClose = nullptr;
    TPanel* pnlPages = nullptr;

    // paint draws the pages on the printer it is given; print prints for real and answers
    // whether it did (the window then closes with mrOk).
    void Open(QPrinter& printer, std::function<void(QPrinter&)> paint, std::function<bool()> print);
    QPrintPreviewWidget* View() const noexcept { return view_; }
    int PageCount() const;

    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void btnPrintClick(TObject* sender);
    void btnZoomInClick(TObject* sender);
    void btnZoomOutClick(TObject* sender);
    void btnCloseClick(TObject* sender);

private:
    QPrintPreviewWidget* view_ = nullptr;
    std::function<bool()> print_;
};

}  // namespace tv
