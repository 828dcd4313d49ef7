/*
 * Runs program "EQTR11" for one running-volume document, in one of three ways. It can write
 * pictures of the pages (mode 11), print once, or open a preview whose print command calls the
 * same one-time print. The request comes from the parameter or the mode array, and the document is
 * loaded through TRunningVolumeReport. A print goes to a PDF file when a path is known or no
 * default printer exists, else to the default printer, and is then counted. The answers are -1 for
 * another code, -6 for a bad request, a missing document or a folder that is not allowed, -7 for a
 * failure, and 0 otherwise.
 */
#include "ReportProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>

#include "ReportPreviewCF.h"
#include "RunningVolumeReport.h"
#include "platform/component/Colors.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalService.h"

namespace tv {

namespace {

Variant At(const Variant& array, int i) {
    if (!array.IsArray()) return Variant();
    const int at = array.LowBound(1) + i;
    return at <= array.HighBound(1) ? array[at] : Variant();
}

std::string Text(const Variant& v) { return v.IsBlank() || v.IsArray() || v.IsObject() ? std::string() : VarToStr(v); }

bool Flag(const Variant& v) {
    try {
        // A blank or array value is false, and so is any value whose conversion throws.
        return !v.IsBlank() && !v.IsArray() && v.AsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

// Messages in the screen's language; server texts are appended as they came.
void Tell(const TReportContext& c, TMsgDlgType type, const char* gb, const char* english, const std::string& detail = {}) {
    MessageDialogRequest r;
    r.type = type;
    r.fontCharset = GB2312_CHARSET;
    // Code page 437 gets the English text; any other code page gets the Chinese text, converted
    // from UTF-8 by FromUtf8 with code page 936.
    r.text = (c.uiCodePage == 437 ? std::string(english) : FromUtf8(gb, 936)) + detail;
    ModalService().MessageDialog(r);
}

// A file name from document keys: nothing in them can leave the folder.
std::string SafeName(const std::string& s) {
    std::string out;
    // Each byte that is not a letter, a digit, '-' or '_' becomes '_'. So "A/1 .x" gives "A_1__x",
    // and a multibyte character gives one '_' per byte.
    for (unsigned char ch : s) out += std::isalnum(ch) || ch == '-' || ch == '_' ? static_cast<char>(ch) : '_';
    return out;
}

// The folder pictures go to: an existing directory in the temporary area or a "c_temp" scratch
// folder of a profile, so a caller's text cannot have files written anywhere else.
bool PictureFolderAllowed(const QString& folder) {
    const QFileInfo info(folder);
    // A folder that does not exist fails here, and so does "".
    if (!info.isDir()) return false;
    // The canonical path resolves links and "..", so a path cannot climb out of the temporary area
    // by its text.
    const QString real = info.canonicalFilePath();
    const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
    if (!temp.isEmpty() && real.startsWith(temp + "/")) return true;
    // The name compared is that of the folder's parent: for ".../c_temp/job" the parent's name is
    // "c_temp", which matches in any case.
    return QFileInfo(real).dir().dirName().compare(QStringLiteral("c_temp"), Qt::CaseInsensitive) == 0;
}

void A4Landscape(QPagedPaintDevice& device) {
    // The preview, the PDF and the printer all share this layout (12 mm margins), so the preview
    // shows the pages as they will print.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                     QPageLayout::Millimeter));
}

}  // namespace

int RunReportProgram(const std::string& code, const TReportContext& context, const Variant& parameter,
                     const Variant& modes) {
    if (!SameText(Trim(code), "EQTR11")) return -1;
    EnsureApplication();  // fonts and painting need it even when no window shows
    Variant request = parameter;
    const std::string mode = modes.IsArray() ? Text(At(modes, 0)) : std::string();
    if (mode == "6") request = At(modes, 2);
    // Pictures of the pages: (keys, 1 JPG / else PNG, folder + base name, dots per inch, print format).
    const bool pictures = mode == "11";
    std::string pictureFolder, pictureBase;
    int pictureDpi = 96;
    bool jpeg = false;
    if (pictures) {
        const Variant work = At(modes, 2);
        // In picture mode, the request becomes [false, keys], so the preview flag is off.
        request = Variant::ArrayOf({Variant(false), At(work, 0)});
        jpeg = Text(At(work, 1)) == "1";
        const QString target = QString::fromStdString(Text(At(work, 2))).replace('\\', '/');
        const int cut = static_cast<int>(target.lastIndexOf('/'));
        // After backslashes become '/', the text before the last '/' is the folder and the text
        // after it is the base name. For example, "C:\t\c_temp\job\p1" gives folder
        // "C:/t/c_temp/job" and base "p1". With no slash, the folder is "" and the check below
        // answers -6.
        pictureFolder = cut < 0 ? std::string() : target.left(cut).toStdString();
        pictureBase = SafeName(target.mid(cut + 1).toStdString());
        try {
            // A blank value gives 96, and other values are clamped: 600 becomes 300 and 10 becomes
            // 36.
            pictureDpi = std::clamp(At(work, 3).IsBlank() ? 96 : At(work, 3).AsInteger(), 36, 300);
        } catch (const std::exception&) {
            pictureDpi = 96;
        }
        if (pictureBase.empty() || !PictureFolderAllowed(QString::fromStdString(pictureFolder))) return -6;
    }
    const bool preview = Flag(At(request, 0));
    const Variant keys = At(request, 1);
    const std::string type = TrimRight(Text(At(keys, 0))), number = TrimRight(Text(At(keys, 1)));
    // The keys are trimmed on the right; an empty type or number stops here, before anything is
    // read.
    if (type.empty() || number.empty()) return -6;

    TRunningVolumeReport report(context.counter, context.company, context.database, context.dataCodePage);
    TRunningVolumeDocument doc;
    try {
        // A document that is not found answers -6, and a read that throws answers -7, each after a
        // message.
        if (!report.Load(type, number, doc)) {
            Tell(context, mtError, "找不到要打印的单据: ", "The document to print does not exist: ",
                 type + "-" + number);
            return -6;
        }
    } catch (const std::exception& e) {
        Tell(context, mtError, "读取单据失败: ", "Reading the document failed: ", e.what());
        return -7;
    }
    doc.printedBy = context.user;
    if (pictures)  // pictures for a reader elsewhere are no print: nothing is counted
        return TRunningVolumeReport::RenderImages(doc, context.uiCodePage, pictureDpi, pictureFolder, pictureBase, jpeg).empty()
                   ? -7
                   : 0;

    std::string pdf = context.outputPath;
    // An empty path, with no TV_REPORT_PDF set either, leaves printOnce to choose between the
    // default printer and a PDF in the documents folder.
    if (pdf.empty())
        if (const char* env = std::getenv("TV_REPORT_PDF")) pdf = env;
    const int ui = context.uiCodePage;

    // One real print: to the PDF file or the printer, then counted.
    auto printOnce = [&]() -> bool {
        bool ok = false;
        std::string target = pdf;
        // With no path and no default printer, the report goes to "EQTR11-<type>-<number>.pdf" in
        // the documents folder, which is made if it is missing.
        if (target.empty() && QPrinterInfo::defaultPrinter().isNull()) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QDir().mkpath(folder);
            target = (folder + "/").toStdString() + "EQTR11-" + SafeName(type) + "-" + SafeName(number) + ".pdf";
        }
        if (!target.empty()) {
            QPdfWriter writer(QString::fromStdString(target));
            writer.setResolution(300);
            // The keys are in the data code page and are converted to UTF-8 for the PDF title.
            writer.setTitle(QString::fromStdString(ToUtf8(type + "-" + number, context.dataCodePage)));
            writer.setCreator(QStringLiteral("EQTR11"));
            A4Landscape(writer);
            ok = TRunningVolumeReport::Render(writer, doc, ui);
        } else {
            QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
            A4Landscape(printer);
            printer.setDocName(QString::fromStdString("EQTR11 " + type + "-" + number));
            ok = TRunningVolumeReport::Render(printer, doc, ui);
        }
        // A render that fails shows the target (or "printer") and is not counted.
        if (!ok) {
            Tell(context, mtError, "无法输出到: ", "The report cannot be written to ", target.empty() ? "printer" : target);
            return false;
        }
        try {
            // A count that fails only warns: the page is already out, so printOnce still answers
            // true.
            report.CountPrint(type, number);
        } catch (const std::exception& e) {
            Tell(context, mtWarning, "已打印, 但打印次数未能记录: ", "Printed, but the print count was not recorded: ", e.what());
        }
        return true;
    };
    // Without a preview there is exactly one print attempt: 0 when it succeeds, -7 when it fails.
    if (!preview) return printOnce() ? 0 : -7;

    QPrinter screen(QPrinter::ScreenResolution);
    A4Landscape(screen);
    screen.setOutputFormat(QPrinter::PdfFormat);  // the preview draws; nothing is sent anywhere
    auto* win = Construct<TfrmReportPreview>(nullptr);
    try {
        // Both callbacks hold references to locals of this function. They stay valid because the
        // window is freed before the function returns. The answer is 0 whether or not the preview
        // printed.
        win->Open(screen, [&](QPrinter& p) { TRunningVolumeReport::Render(p, doc, ui); }, printOnce);
        win->ShowModalOver(context.parent);
    } catch (...) {
        // The window is freed before the exception goes on to the caller.
        Free(win);
        throw;
    }
    Free(win);
    return 0;
}

}  // namespace tv
