#pragma once
// The running-volume document as printed: read through the counter's "SimpleSQL" and drawn on
// paged devices (a PDF writer or a printer), one A4 landscape page per twenty lines, the header
// and the approval stamp on every page, the totals per unit after the last line.

#include <functional>
#include <string>
#include <vector>

#include "platform/variant/Variant.h"

class QPagedPaintDevice;
class QPainter;

namespace tv {

struct TRunningVolumeLine {
    std::string line, equipment, name, previous, current, unit, recorder, department;
    double volume = 0, before = 0, after = 0;
};

struct TRunningVolumeDocument {
    std::string company, companyEnglish;
    std::string type, typeName, number, date, approval, approver, approvalDate, signStatus, remark;
    std::string enteredBy, enteredByName;
    double printCount = 0;  // as stored, before this print
    std::string printedBy;
    int codePage = 936;  // of the texts above
    std::vector<TRunningVolumeLine> lines;
};

class TRunningVolumeReport {
public:
    // The counter and the texts' code page; keys go into the statements as quoted literals.
    TRunningVolumeReport(Variant counter, std::string company, std::string database, int dataCodePage);

    // False when the document does not exist; server failures raise.
    bool Load(const std::string& type, const std::string& number, TRunningVolumeDocument& out) const;
    // Adds one to the stored print count of the document.
    void CountPrint(const std::string& type, const std::string& number) const;

    // Draws every page; false when the device cannot be painted on.
    static bool Render(QPagedPaintDevice& device, const TRunningVolumeDocument& doc, int uiCodePage);
    // Draws every page as a picture at `dpi` into folder/baseName-001.PNG (or .JPG), ...; the
    // files written in page order, none when any page failed.
    static std::vector<std::string> RenderImages(const TRunningVolumeDocument& doc, int uiCodePage, int dpi,
                                                 const std::string& folder, const std::string& baseName, bool jpeg);

private:
    // startPage(n) readies the painter for page n (n = 0 first); false stops the drawing.
    static bool Draw(QPainter& p, int width, int height, const TRunningVolumeDocument& doc, int uiCodePage,
                     const std::function<bool(int page)>& startPage);
    Variant Query(const std::string& sql, const std::string& fields) const;
    Variant counter_;
    std::string company_, database_;
    int codePage_;
};

// A text as an SQL literal: quotes doubled; a NUL, which no key holds, ends the text.
std::string SqlLiteral(const std::string& text);

}  // namespace tv
