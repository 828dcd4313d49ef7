/*
 * Reads one running-volume document through the counter service's GETCOUNTER calls and paints it
 * page by page with a QPainter. Load fills a TRunningVolumeDocument from the head row, the type
 * and user names, the company names and the ordered line rows. CountPrint asks the server to raise
 * the stored print count. Render and RenderImages both hand the layout to Draw, which calls a
 * startPage callback before each page. That lets the same pages go to a paged device (one newPage
 * per later page) or to one image file per page, each saved when the next page starts or when
 * drawing ends.
 */
#include "RunningVolumeReport.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Body rows per page; Draw derives the page count from it, e.g. 41 lines give (41 + 19) / 20 = 3
// pages, the last holding one line and the totals.
constexpr int kLinesPerPage = 20;

// Captions of the printed document: simplified, traditional, English.
struct Caption {
    const char* sc;
    const char* tc;
    const char* en;
};

// Indexes into kCaptions in declaration order, and lLabelCount sizes that array, so a new label
// needs its caption row at the same position.
enum Label {
    lTitle, lType, lNumber, lDate, lEnteredBy, lApprover, lApprovalDate, lPrintCount, lRemark, lSign,
    lColLine, lColEquipment, lColName, lColPrevious, lColCurrent, lColVolume, lColBefore, lColAfter, lColUnit,
    lColRecorder, lColDepartment, lTotal, lLines, lPage, lPrinted,
    lApproved, lNotApproved, lVoid, lFailed, lLabelCount
};

// One row per Label in the enum's order; the %1 and %2 in the page and printed captions are filled
// by QString::arg in Draw.
const Caption kCaptions[lLabelCount] = {
    {"设备运行量单", "設備運行量單", "Equipment Running Volume"},
    {"单别", "單別", "Type"},
    {"单号", "單號", "Number"},
    {"单据日期", "單據日期", "Date"},
    {"录入人员", "錄入人員", "Entered by"},
    {"审核者", "審核者", "Approved by"},
    {"审核日期", "審核日期", "Approval date"},
    {"打印次数", "列印次數", "Print no."},
    {"备注", "備註", "Remark"},
    {"签核状态", "簽核狀態", "E-sign"},
    {"序号", "序號", "Line"},
    {"设备编号", "設備編號", "Equipment"},
    {"设备名称", "設備名稱", "Name"},
    {"上次截止", "上次截止", "Previous cut-off"},
    {"本次截止", "本次截止", "Current cut-off"},
    {"本次运行量", "本次運行量", "Volume"},
    {"上次累计", "上次累計", "Before"},
    {"累计运行量", "累計運行量", "Cumulative"},
    {"单位", "單位", "Unit"},
    {"记录人", "記錄人", "Recorder"},
    {"部门", "部門", "Dept."},
    {"合计", "合計", "Total"},
    {"笔", "筆", "line(s)"},
    {"第 %1 / %2 页", "第 %1 / %2 頁", "Page %1 of %2"},
    {"打印: %1 %2", "列印: %1 %2", "Printed %1 by %2"},
    {"已审核", "已審核", "APPROVED"},
    {"未审核", "未審核", "NOT APPROVED"},
    {"作废", "作廢", "VOID"},
    {"审核失败", "審核失敗", "APPROVAL FAILED"},
};

// Blank values become an empty string instead of whatever VarToStr makes of them, so empty columns
// print as nothing.
std::string Text(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

// Blank cells read as 0, and a value that AsDouble cannot convert also reads as 0 instead of
// ending the load with an exception.
double Number(const Variant& v) {
    try {
        return v.IsBlank() ? 0 : v.AsDouble();
    } catch (const std::exception&) {
        return 0;
    }
}

// Element i is counted from the row's lower bound, so rows based at 0 or 1 read alike. A non-array
// row or an index past the high bound gives an empty Variant, which Text and Number turn into ""
// and 0.
Variant Cell(const Variant& row, int i) {
    if (!row.IsArray()) return Variant();
    const int at = row.LowBound(1) + i;
    return at <= row.HighBound(1) ? row[at] : Variant();
}

// "YYYYMMDD[HHMMSS...]" -> "YYYY/MM/DD[ HH:MM]".
std::string ShowDate(const std::string& s) {
    // Texts shorter than 8 characters, empty ones included, pass through unchanged. Texts of 9 to
    // 11 characters show only the date, and from 12 characters on, characters 8 to 11 add HH:MM
    // while anything after them is dropped.
    if (s.size() < 8) return s;
    std::string out = s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2);
    if (s.size() >= 12) out += " " + s.substr(8, 2) + ":" + s.substr(10, 2);
    return out;
}

// The pattern asks for grouped thousands, at least one integer digit and at most three decimals.
QString ShowNumber(double v) { return QString::fromStdString(FormatFloat("#,##0.###", v)); }

}  // namespace

// The text is cut at the first NUL before quoting. When there is none, find gives npos and substr
// keeps the whole text.
std::string SqlLiteral(const std::string& text) {
    return QuotedStr(text.substr(0, text.find('\0')));
}

// The data code page is copied into every document Load fills, and Draw converts the document's
// texts from it to UTF-8.
TRunningVolumeReport::TRunningVolumeReport(Variant counter, std::string company, std::string database, int dataCodePage)
    : counter_(std::move(counter)), company_(std::move(company)), database_(std::move(database)), codePage_(dataCodePage) {}

// Every statement goes through GETCOUNTER's SimpleSQL, with the database named both in the request
// and in the company/database pair. The fields text lists the answer's columns in the SELECT's
// order, which the Cell indexes in Load rely on.
Variant TRunningVolumeReport::Query(const std::string& sql, const std::string& fields) const {
    return counter_.Call("GETCOUNTER", {Variant("SimpleSQL"),
                                        Variant::ArrayOf({Variant(sql), Variant(fields), Variant(database_), Variant("N")}),
                                        Variant::ArrayOf({Variant(company_), Variant(database_)})});
}

// Both keys are quoted with SqlLiteral once, in the WHERE clause reused for the head query; the
// line query quotes them again the same way.
bool TRunningVolumeReport::Load(const std::string& type, const std::string& number, TRunningVolumeDocument& d) const {
    const std::string key = " WHERE TK001 = " + SqlLiteral(type) + " AND TK002 = " + SqlLiteral(number);
    // The Cell indexes below follow this column order, so adding or moving a column means shifting
    // them.
    const Variant head = Query("SELECT TK001, TK002, TK003, TK004, TK005, TK006, TK008, TK009, TK010, TK011 FROM $$EQTTK EQTTK" + key,
                               "TK001,TK002,TK003,TK004,TK005,TK006,TK008,TK009,TK010,TK011");
    // No head row means no such document, and Load answers false before it writes anything into d.
    if (!head.IsArray() || head.ElementCount() == 0) return false;
    d.codePage = codePage_;
    // Only the first head row is read.
    const Variant h = head[head.LowBound(1)];
    d.type = Text(Cell(h, 0));
    d.number = Text(Cell(h, 1));
    d.date = Text(Cell(h, 2));
    d.approval = Text(Cell(h, 3));
    d.approver = Text(Cell(h, 4));
    // Kept as stored; Draw prints it plus one, the number this print will carry.
    d.printCount = Number(Cell(h, 5));
    d.signStatus = Text(Cell(h, 6));
    d.remark = Text(Cell(h, 7));
    d.enteredBy = Text(Cell(h, 8));
    d.approvalDate = Text(Cell(h, 9));

    // Answers the given column of the first row, or "" when the query gives no rows, so a missing
    // type or user record leaves the name blank.
    auto first = [&](const std::string& sql, const std::string& fields, int column = 0) {
        const Variant rows = Query(sql, fields);
        return rows.IsArray() && rows.ElementCount() > 0 ? Text(Cell(rows[rows.LowBound(1)], column)) : std::string();
    };
    d.typeName = first("SELECT MQ002 FROM $$CMSMQ CMSMQ WHERE MQ001 = " + SqlLiteral(d.type), "MQ002");
    // The user look-up is skipped when no one is recorded as having entered the document.
    if (!d.enteredBy.empty())
        d.enteredByName = first("SELECT MV002 FROM $$CMSMV CMSMV WHERE MV001 = " + SqlLiteral(d.enteredBy), "MV002");
    // Only the company query is guarded; an exception from any other query leaves Load.
    try {
        const Variant c = Query("SELECT MB002, MB004 FROM KLBMB WHERE MB001 = " + SqlLiteral(company_), "MB002,MB004");
        if (c.IsArray() && c.ElementCount() > 0) {
            d.company = Text(Cell(c[c.LowBound(1)], 0));
            d.companyEnglish = Text(Cell(c[c.LowBound(1)], 1));
        }
    } catch (const std::exception&) {
        // A server that keeps the company list to itself: the identifier stands in.
    }
    // This also covers a company row with an empty name, so the heading falls back to the
    // identifier.
    if (d.company.empty()) d.company = company_;

    // ORDER BY TL003 puts the lines in line-number order, which Draw keeps when it slices them
    // into pages.
    const Variant body = Query(
        "SELECT TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011, TL012, TL027 FROM $$EQTTL EQTTL"
        " WHERE TL001 = " + SqlLiteral(type) + " AND TL002 = " + SqlLiteral(number) + " ORDER BY TL003",
        "TL003,TL004,TL005,TL006,TL007,TL008,TL009,TL010,TL011,TL012,TL027");
    // A non-array answer counts as a document without lines, and Load still answers true.
    if (body.IsArray())
        for (int r = body.LowBound(1); r <= body.HighBound(1); ++r) {
            const Variant row = body[r];
            TRunningVolumeLine l;
            l.line = Text(Cell(row, 0));
            l.equipment = Text(Cell(row, 1));
            l.name = Text(Cell(row, 2));
            l.previous = Text(Cell(row, 3));
            l.current = Text(Cell(row, 4));
            // Blank or unconvertible amounts become 0 and so add nothing to the per-unit totals.
            l.volume = Number(Cell(row, 5));
            l.before = Number(Cell(row, 6));
            l.after = Number(Cell(row, 7));
            l.unit = Text(Cell(row, 8));
            l.recorder = Text(Cell(row, 9));
            l.department = Text(Cell(row, 10));
            d.lines.push_back(std::move(l));
        }
    return true;
}

void TRunningVolumeReport::CountPrint(const std::string& type, const std::string& number) const {
    // The server's own procedure: the keys travel as values, and users who may not send
    // statements have their prints counted too.
    counter_.Call("GETCOUNTER", {Variant("CountPrint"), Variant::ArrayOf({Variant(type), Variant(number)}),
                                 Variant::ArrayOf({Variant(company_), Variant(database_)})});
}

// Page 0 is already open once begin succeeds, so startPage only asks for a new page from the
// second page on. A failed newPage stops Draw, and the result of end is part of the answer.
bool TRunningVolumeReport::Render(QPagedPaintDevice& device, const TRunningVolumeDocument& doc, int uiCodePage) {
    QPainter p;
    if (!p.begin(&device)) return false;
    return Draw(p, device.width(), device.height(), doc, uiCodePage, [&](int page) { return page == 0 || device.newPage(); }) &&
           p.end();
}

std::vector<std::string> TRunningVolumeReport::RenderImages(const TRunningVolumeDocument& doc, int uiCodePage, int dpi,
                                                            const std::string& folder, const std::string& baseName,
                                                            bool jpeg) {
    // The same A4 landscape page as printed, margins included, on a white sheet.
    const double dotsPerMm = dpi / 25.4;
    // A4 landscape is 297 x 210 mm; at 150 dpi dotsPerMm is about 5.906, giving a 1753 x 1240
    // pixel sheet and a 70 pixel margin after truncation.
    const QSize sheet(static_cast<int>(297 * dotsPerMm), static_cast<int>(210 * dotsPerMm));
    const int margin = static_cast<int>(12 * dotsPerMm);
    std::vector<std::string> files;
    QImage image;
    QPainter p;
    bool ok = true;
    // Closes the open page and saves it. An inactive painter means no page is open yet (the first
    // startPage call) or the last begin failed, and then nothing is saved.
    auto finish = [&]() {
        if (!p.isActive()) return;
        p.end();
        char suffix[16];
        // The page number comes from the count of files already saved, e.g. the third saved page
        // becomes baseName-003.JPG.
        std::snprintf(suffix, sizeof suffix, "-%03d.%s", static_cast<int>(files.size()) + 1, jpeg ? "JPG" : "PNG");
        const std::string file = folder + "/" + baseName + suffix;
        // Quality 90 for JPEG; -1 leaves PNG at Qt's default.
        if (image.save(QString::fromStdString(file), jpeg ? "JPG" : "PNG", jpeg ? 90 : -1)) files.push_back(file);
        else ok = false;
    };
    // Each page start saves the previous page, paints on a fresh white sheet carrying the
    // requested resolution, and moves the origin in by the margin. Draw's width and height then
    // cover only the area inside the margins.
    const bool drawn = Draw(p, sheet.width() - 2 * margin, sheet.height() - 2 * margin, doc, uiCodePage, [&](int) {
        finish();
        image = QImage(sheet, QImage::Format_RGB32);
        // Dots per metre is dpi / 0.0254, rounded; e.g. 150 dpi gives 5906.
        image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
        image.fill(Qt::white);
        if (!p.begin(&image)) return false;
        p.translate(margin, margin);
        return true;
    });
    // Saves the last page, which no further startPage call closes.
    finish();
    // All or nothing: a failed page start or a failed save deletes every file already written and
    // answers an empty list.
    if (!drawn || !ok) {
        for (const std::string& f : files) std::remove(f.c_str());
        files.clear();
    }
    return files;
}

bool TRunningVolumeReport::Draw(QPainter& p, int width, int height, const TRunningVolumeDocument& d, int uiCodePage,
                                const std::function<bool(int page)>& startPage) {
    // Any code page other than 437 and 950 selects the simplified captions.
    const bool english = uiCodePage == 437, traditional = uiCodePage == 950;
    auto L = [&](Label l) {
        const Caption& c = kCaptions[l];
        return QString::fromUtf8(english ? c.en : traditional ? c.tc : c.sc);
    };
    // Document texts are converted from the data code page, while captions are already UTF-8
    // literals.
    const int cp = d.codePage;
    auto Q = [&](const std::string& s) { return QString::fromStdString(ToUtf8(s, cp)); };

    // The first page starts before any measuring because the millimetre scale reads the painter's
    // device, which is set only once startPage has begun painting.
    if (!startPage(0)) return false;
    // Device units per millimetre, e.g. about 5.906 on a 150 dpi image; every X(...) size below
    // scales by it.
    const double mm = p.device()->logicalDpiX() / 25.4;
    // Latin text and digits in a face whose PDF text reads back; Chinese from a TrueType
    // face for the same reason, then whatever CJK face the system has.
    const QStringList families = {QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Zen Hei"),
                                  traditional ? QStringLiteral("MingLiU") : QStringLiteral("SimSun")};
    auto font = [&](int points, bool bold = false) {
        QFont f;
        f.setFamilies(families);
        f.setPointSize(points);
        f.setBold(bold);
        return f;
    };
    // Converts millimetres to device units, truncated toward zero.
    auto X = [&](double v) { return static_cast<int>(v * mm); };

    // Y is approved, V void, U failed, and any other code, empty included, reads as not approved.
    // Red stays for approved and failed.
    QString state;
    QColor stateColor(200, 0, 0);
    if (d.approval == "Y") state = L(lApproved);
    else if (d.approval == "V") state = L(lVoid), stateColor = QColor(90, 90, 90);
    else if (d.approval == "U") state = L(lFailed);
    else state = L(lNotApproved), stateColor = QColor(0, 70, 160);

    // Columns: label, width in mm, right-aligned.
    struct Col {
        Label label;
        double w;
        bool right;
    };
    // The widths add up to 262 mm, within the 273 mm that RenderImages leaves inside its two 12 mm
    // margins.
    const std::vector<Col> cols = {{lColLine, 12, false},     {lColEquipment, 26, false}, {lColName, 36, false},
                                   {lColPrevious, 32, false}, {lColCurrent, 32, false},   {lColVolume, 24, true},
                                   {lColBefore, 24, true},    {lColAfter, 24, true},      {lColUnit, 14, false},
                                   {lColRecorder, 22, false}, {lColDepartment, 16, false}};

    // Keyed by the unit text, so the totals come out sorted by unit, and lines without a unit
    // share the empty key.
    std::map<std::string, double> perUnit;
    for (const auto& l : d.lines) perUnit[l.unit] += l.volume;
    // At least one page, so a document without lines still prints its header, title row and
    // totals.
    const int pages = std::max(1, static_cast<int>((d.lines.size() + kLinesPerPage - 1) / kLinesPerPage));
    // One timestamp for every page, taken before drawing starts.
    const QString printed = L(lPrinted).arg(QDateTime::currentDateTime().toString("yyyy/MM/dd hh:mm"), Q(d.printedBy));

    for (int page = 0; page < pages; ++page) {
        // Page 0 was started above, so only later pages call startPage here.
        if (page > 0 && !startPage(page)) return false;
        int y = 0;
        // Company and title.
        p.setPen(Qt::black);
        p.setFont(font(16, true));
        const QString company = english && !d.companyEnglish.empty() ? Q(d.companyEnglish) : Q(d.company);
        p.drawText(QRect(0, y, width, X(9)), Qt::AlignHCenter | Qt::AlignVCenter, company);
        y += X(9);
        p.setFont(font(13, true));
        p.drawText(QRect(0, y, width, X(8)), Qt::AlignHCenter | Qt::AlignVCenter, L(lTitle));
        // The 11 mm step after an 8 mm title box leaves a 3 mm gap.
        y += X(11);

        // The approval stamp, top right.
        p.setFont(font(14, true));
        // A 56 x 14 mm box set 2 mm in from the right edge, in the same band as the centred
        // headings.
        const QRect stamp(width - X(58), 0, X(56), X(14));
        p.setPen(QPen(stateColor, X(0.6)));
        p.drawRect(stamp);
        p.drawText(stamp, Qt::AlignCenter, state);

        // Header fields, three per row.
        p.setPen(Qt::black);
        p.setFont(font(9));
        // The approval date shows only for approved documents, and the print number is the stored
        // count plus one, e.g. a stored 2 prints as 3.
        const std::vector<std::pair<Label, QString>> fields = {
            {lType, Q(d.type) + "  " + Q(d.typeName)},
            {lNumber, Q(d.number)},
            {lDate, Q(ShowDate(d.date))},
            {lEnteredBy, Q(d.enteredBy) + "  " + Q(d.enteredByName)},
            {lApprover, Q(d.approver)},
            {lApprovalDate, d.approval == "Y" ? Q(ShowDate(d.approvalDate)) : QString()},
            {lPrintCount, QString::number(static_cast<long long>(d.printCount) + 1)},
            {lSign, Q(d.signStatus)},
            {lRemark, Q(d.remark)}};
        const int fieldWidth = width / 3;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Field i goes to column i % 3 and row i / 3, e.g. field 4 (the approver) sits in the
            // middle column of the second row.
            const int fx = static_cast<int>(i % 3) * fieldWidth, fy = y + static_cast<int>(i / 3) * X(6);
            p.drawText(QRect(fx, fy, fieldWidth - X(2), X(6)), Qt::AlignLeft | Qt::AlignVCenter,
                       L(fields[i].first) + ": " + fields[i].second);
        }
        // Rows are rounded up: (9 + 2) / 3 = 3 rows of 6 mm, plus a 3 mm gap.
        y += static_cast<int>((fields.size() + 2) / 3) * X(6) + X(3);

        // The lines.
        const int rowH = X(6.5);
        // Draws one bordered cell per column and moves y down one row; columns with no text given
        // stay empty. Title cells are shaded and left-aligned even where the column is
        // right-aligned.
        auto drawRow = [&](const std::vector<QString>& cells, bool title) {
            int x = 0;
            for (std::size_t c = 0; c < cols.size(); ++c) {
                const QRect cell(x, y, X(cols[c].w), rowH);
                if (title) p.fillRect(cell, QColor(225, 225, 225));
                p.setPen(QColor(120, 120, 120));
                p.drawRect(cell);
                p.setPen(Qt::black);
                const int align = (cols[c].right && !title ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                const QString text = c < cells.size() ? cells[c] : QString();
                p.drawText(cell.adjusted(X(1), 0, -X(1), 0), align,
                           QFontMetrics(p.font(), p.device()).elidedText(text, Qt::ElideRight, cell.width() - X(2)));
                x += cell.width();
            }
            y += rowH;
        };
        p.setFont(font(9, true));
        std::vector<QString> titles;
        for (const Col& c : cols) titles.push_back(L(c.label));
        drawRow(titles, true);
        p.setFont(font(9));
        // Page n shows lines n*20 to n*20+19, fewer on the last page, under a title row repeated
        // on every page.
        const std::size_t from = static_cast<std::size_t>(page) * kLinesPerPage;
        for (std::size_t i = from; i < std::min(d.lines.size(), from + kLinesPerPage); ++i) {
            const TRunningVolumeLine& l = d.lines[i];
            drawRow({Q(l.line), Q(l.equipment), Q(l.name), Q(ShowDate(l.previous)), Q(ShowDate(l.current)),
                     ShowNumber(l.volume), ShowNumber(l.before), ShowNumber(l.after), Q(l.unit), Q(l.recorder),
                     Q(l.department)},
                    false);
        }
        // The totals follow the last line of the last page only.
        if (page == pages - 1) {
            // Volumes of different units do not add up: one total per unit.
            p.setFont(font(9, true));
            // E.g. lines of 10 h, 5 h and 2.5 with no unit give "Total: 3 line(s)    2.5    15 h",
            // the unitless sum first because the empty key sorts first.
            QString total = L(lTotal) + ": " + QString::number(d.lines.size()) + " " + L(lLines);
            for (const auto& [unit, sum] : perUnit)
                total += "    " + ShowNumber(sum) + (unit.empty() ? QString() : " " + Q(unit));
            y += X(2);
            p.drawText(QRect(0, y, width, X(7)), Qt::AlignLeft | Qt::AlignVCenter, total);
        }
        // Footer.
        p.setFont(font(8));
        // The footer is anchored to the page bottom, not to y.
        const int bottom = height - X(6);
        p.drawText(QRect(0, bottom, width / 2, X(6)), Qt::AlignLeft | Qt::AlignVCenter, printed);
        // %1 is the 1-based page number and %2 the page count.
        p.drawText(QRect(width / 2, bottom, width / 2, X(6)), Qt::AlignRight | Qt::AlignVCenter,
                   L(lPage).arg(page + 1).arg(pages));
    }
    return true;
}

}  // namespace tv
