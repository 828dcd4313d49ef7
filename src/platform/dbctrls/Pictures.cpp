/*
 * Loads pictures that are compiled into the module's Qt resources. A named picture is accepted
 * only when its name has letters, digits and underscores; it is upper-cased and looked up under
 * the pictures prefix. A numbered picture is looked up by a two-digit file name. Any picture
 * without an alpha channel is masked, leaving out its bottom-left pixel's colour.
 */
#include "platform/dbctrls/Pictures.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <cctype>
#include <string>

#include "platform/ui/Application.h"

namespace tv {

namespace {
constexpr int kMaxBmpID = 48;

QPixmap LoadPicture(const QString& path) {
    EnsureApplication();  // pixmaps need the application object
    QPixmap pix;
    // A missing or unreadable file gives a null pixmap, which the callers treat as "no such
    // picture".
    if (!QFile::exists(path) || !pix.load(path)) return {};
    return pix;
}
}  // namespace

QPixmap WithTransparentColor(const QPixmap& picture) {
    if (picture.isNull() || picture.hasAlphaChannel()) return picture;
    QImage img = picture.toImage();
    QColor transparent = img.pixelColor(0, img.height() - 1);
    QPixmap out = picture;
    out.setMask(QBitmap::fromImage(img.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    return out;
}

QPixmap LoadResourcePicture(std::string_view name) {
    if (name.empty()) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};  // no paths
    QString upper = QString::fromLatin1(name.data(), static_cast<int>(name.size())).toUpper();
    return WithTransparentColor(LoadPicture(":/tv/pictures/" + upper + ".png"));
}

int GetMaxBmpID() { return kMaxBmpID; }

bool LoadBmp(QPixmap& bitmap, int number) {
    if (number < 1 || number > kMaxBmpID) return false;
    // The number is padded to two digits with '0', so 7 reads bmp07.png and 48 reads bmp48.png.
    QPixmap pix = LoadPicture(QString(":/tv/pictures/bmp%1.png").arg(number, 2, 10, QChar('0')));
    if (pix.isNull()) return false;
    bitmap = pix;
    return true;
}

}  // namespace tv
