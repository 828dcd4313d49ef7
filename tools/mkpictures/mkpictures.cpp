// mkpictures <icon theme folder> <output folder>
// Writes bmpNN.png (the numbered button pictures), CHECKED/GRAYED/UNCHECKED.png (the
// check-box cells) and the approval stamps. Button pictures are the theme's 16x16 symbolic
// action icons recoloured; a two-cell picture has its disabled look (grey) as the second cell.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cstdio>

namespace {

// One numbered button picture: which theme icon it takes, the colour it is painted in and how many
// 16-pixel cells it has.
struct Entry {
    int number;
    const char* icon;  // under <theme>/16x16/actions, without "-symbolic.symbolic.png"
    // Only the red, green and blue of this value are used; the alpha of each pixel comes from the
    // icon itself.
    QRgb colour;
    // Either 1 or 2; the picture is 16 * cells pixels wide, and only 2 adds the grey second cell.
    int cells;
};

// Number 8 is the look-up button, 47 the remove button, 4 the clear button (two cells).
const Entry kEntries[] = {
    {1, "document-new", 0xff1f5fa8, 1},      {2, "document-open", 0xff9a6a12, 1},
    {3, "document-save", 0xff1f5fa8, 1},     {4, "edit-clear-all", 0xffb03020, 2},
    {5, "edit-copy", 0xff2e3436, 1},         {6, "edit-cut", 0xff2e3436, 1},
    {7, "edit-paste", 0xff2e3436, 1},        {8, "edit-find", 0xff1f5fa8, 1},
    {9, "edit-undo", 0xff2e3436, 1},         {10, "edit-redo", 0xff2e3436, 1},
    {11, "document-print", 0xff2e3436, 1},   {12, "document-print-preview", 0xff2e3436, 1},
    {13, "go-first", 0xff1f7a3a, 1},         {14, "go-previous", 0xff1f7a3a, 1},
    {15, "go-next", 0xff1f7a3a, 1},          {16, "go-last", 0xff1f7a3a, 1},
    {17, "list-add", 0xff1f7a3a, 2},         {18, "list-remove", 0xffb03020, 2},
    {19, "document-edit", 0xff1f5fa8, 1},    {20, "edit-delete", 0xffb03020, 1},
    {21, "view-refresh", 0xff1f7a3a, 1},     {22, "document-properties", 0xff2e3436, 1},
    {23, "edit-select-all", 0xff2e3436, 1},  {24, "go-up", 0xff1f7a3a, 1},
    {25, "go-down", 0xff1f7a3a, 1},          {26, "go-home", 0xff2e3436, 1},
    {27, "folder-new", 0xff9a6a12, 1},       {28, "mail-send", 0xff1f5fa8, 1},
    {29, "zoom-in", 0xff2e3436, 1},          {30, "zoom-out", 0xff2e3436, 1},
    {31, "action-unavailable", 0xffb03020, 1},     {32, "process-stop", 0xffb03020, 1},
    {33, "help-about", 0xff1f5fa8, 1},       {34, "appointment-new", 0xff2e3436, 1},
    {35, "system-search", 0xff1f5fa8, 1},    {36, "view-sort-ascending", 0xff2e3436, 1},
    {37, "view-sort-descending", 0xff2e3436, 1}, {38, "insert-link", 0xff1f5fa8, 1},
    {39, "document-send", 0xff1f5fa8, 1},    {40, "application-exit", 0xffb03020, 1},
    {41, "edit-find-replace", 0xff1f5fa8, 1}, {42, "view-list", 0xff2e3436, 1},
    {43, "object-select", 0xff1f7a3a, 1},    {44, "mail-mark-important", 0xffb03020, 1},
    {45, "go-top", 0xff1f7a3a, 1},           {46, "go-bottom", 0xff1f7a3a, 1},
    {47, "list-remove", 0xffb03020, 1},      {48, "edit-clear", 0xffb03020, 1},
};

// Each pixel keeps its own alpha and takes the colour's red, green and blue, so the icon acts as a
// mask: with 0xff1f5fa8, a pixel of alpha 0x80 becomes (0x1f, 0x5f, 0xa8, 0x80).
QImage Recolour(const QImage& icon, QColor colour) {
    // Converting first makes qAlpha read the real alpha whatever format the file was loaded in,
    // and lets setPixel store plain, not premultiplied, values.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int a = qAlpha(out.pixel(x, y));
            out.setPixel(x, y, qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    return out;
}

// The check-box cells: 19 x 14, a 13 x 13 box at the left, olive everywhere else (the
// transparent colour, taken from the bottom-left pixel).
QImage CheckCell(int kind) {  // 0 unchecked, 1 checked, 2 grayed
    const QColor olive(128, 128, 0), white(255, 255, 255), grey(128, 128, 128), silver(192, 192, 192);
    // RGB32 has no alpha channel, so the olive fill stands in for transparency.
    QImage img(19, 14, QImage::Format_RGB32);
    img.fill(olive);
    // The box fills rows 1 to 13 of the 14, so row 0 is left free for the tick to rise into.
    const int top = 1;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) {
            QColor c = silver;
            if (y == 0 || x == 0) c = white;
            // The grey test runs after the white one, so the corners (12, 0) and (0, 12) end up
            // grey.
            if (y == 12 || x == 12) c = grey;
            img.setPixelColor(x, top + y, c);
        }
    if (kind == 1) {
        // A tick rising past the box's top-right corner: navy shading under blue strokes.
        const QColor blue(0, 0, 255), navy(0, 0, 128);
        // These points are image coordinates, not box coordinates; x runs to 14, past the box's
        // last column 12, into the olive.
        const int pts[][2] = {{3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4},
                              {11, 3}, {12, 2}, {13, 1}, {14, 0}};
        // Each point becomes three pixels, navy below and blue on and above it; for {3, 7} that is
        // navy at (3, 8) and blue at (3, 7) and (3, 6).
        for (auto p : pts) {
            img.setPixelColor(p[0], p[1] + 1, navy);
            img.setPixelColor(p[0], p[1], blue);
            // For {14, 0} the row above would be -1, so it is clamped to row 0.
            img.setPixelColor(p[0], p[1] - 1 < 0 ? 0 : p[1] - 1, blue);
        }
        // These two pixels start the short left stroke one column before the first point.
        img.setPixelColor(2, 6, blue);
        img.setPixelColor(2, 7, navy);
    } else if (kind == 2) {
        const QColor blue(0, 0, 255);
        // A 7 x 7 pattern drawn at (3, 3) to (9, 9) inside the box, one blue pixel per '#'; any
        // kind other than 1 or 2 leaves the empty box.
        const char* q[] = {"..###..", ".#...#.", ".....#.", "....#..", "...#...", ".......", "...#..."};
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (q[y][x] == '#') img.setPixelColor(3 + x, 3 + y, blue);
    }
    return img;
}

// An approval stamp: red text in a double frame, on a transparent ground.
QImage Stamp(const QString& text, bool cjk) {
    const QColor red(200, 20, 20);
    QImage img(cjk ? 96 : 120, 44, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(red, 3));
    // The rectangle runs from 2.5 to width - 2.5, so the 3-pixel pen covers pixels 1 to 3 at each
    // edge; on the 120-wide stamp the right stroke ends at pixel 118.
    p.drawRoundedRect(QRectF(2.5, 2.5, img.width() - 5, img.height() - 5), 6, 6);
    p.setPen(QPen(red, 1));
    // The half-pixel offset puts the 1-pixel pen on pixel centres, leaving a clear gap between the
    // two frames.
    p.drawRoundedRect(QRectF(6.5, 6.5, img.width() - 13, img.height() - 13), 4, 4);
    QFont f(cjk ? "Noto Sans CJK SC" : "DejaVu Sans");
    f.setPixelSize(cjk ? 22 : 18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

// Reports the failure and returns false instead of stopping, so main goes on writing the rest and
// only the exit code tells.
bool Save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is built, since it chooses its platform plugin then; qputenv
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QGuiApplication takes argc by reference and removes the Qt options it knows, so the count is
    // checked after it has done so.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpictures <icon theme folder> <output folder>\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    bool ok = true;
    for (const Entry& e : kEntries) {
        QImage icon(theme + "/16x16/actions/" + e.icon + "-symbolic.symbolic.png");
        if (icon.isNull()) {
            std::fprintf(stderr, "missing icon %s\n", e.icon);
            // A missing icon fails the run, but every other picture is still written.
            ok = false;
            continue;
        }
        QImage cell = Recolour(icon, QColor::fromRgba(e.colour));
        QImage pic(16 * e.cells, 16, QImage::Format_ARGB32);
        pic.fill(Qt::transparent);
        QPainter p(&pic);
        p.drawImage(0, 0, cell);
        if (e.cells == 2) p.drawImage(16, 0, Recolour(icon, QColor(160, 160, 160)));
        // The painter must finish before the image is saved.
        p.end();
        // The number is padded to two digits, so entry 4 gives bmp04.png and 47 gives bmp47.png.
        ok &= Save(pic, out.filePath(QString("bmp%1.png").arg(e.number, 2, 10, QChar('0'))));
    }
    ok &= Save(CheckCell(0), out.filePath("UNCHECKED.png"));
    ok &= Save(CheckCell(1), out.filePath("CHECKED.png"));
    ok &= Save(CheckCell(2), out.filePath("GRAYED.png"));
    ok &= Save(Stamp(QString::fromUtf8("已审核"), true), out.filePath("CONFIRM.png"));
    ok &= Save(Stamp(QString::fromUtf8("作废"), true), out.filePath("INVALID.png"));
    ok &= Save(Stamp(QString::fromUtf8("审核失败"), true), out.filePath("NOGOOD.png"));
    ok &= Save(Stamp("CONFIRMED", false), out.filePath("CONFIRM_ENG.png"));
    ok &= Save(Stamp("VOID", false), out.filePath("INVALID_ENG.png"));
    ok &= Save(Stamp("REJECTED", false), out.filePath("NOGOOD_ENG.png"));
    // Exits 1 if any icon was missing or any file could not be written.
    return ok ? 0 : 1;
}
