#pragma once
// The module's pictures, compiled into the module: numbered button pictures (the picture
// library the suite's buttons take their glyphs from) and named pictures ("CHECKED",
// "GRAYED", "UNCHECKED" check-box cells; the approval stamps "CONFIRM", "INVALID", "NOGOOD"
// and their English variants "CONFIRM_ENG", "INVALID_ENG", "NOGOOD_ENG").
//
// A picture without an alpha channel is drawn with its bottom-left pixel's colour left out
// (the transparent colour of the check-box cells); LoadResourcePicture returns it masked.

#include <QPixmap>
#include <string_view>

namespace tv {

// The named picture, or a null pixmap when the module has none of that name.
QPixmap LoadResourcePicture(std::string_view name);

// The highest picture number; numbers 1 to GetMaxBmpID() all exist.
int GetMaxBmpID();
// Loads picture number into bitmap; false (bitmap unchanged) for a number the table lacks.
bool LoadBmp(QPixmap& bitmap, int number);

// The picture with its transparent colour (bottom-left pixel) masked out; pictures that carry
// an alpha channel are returned unchanged.
QPixmap WithTransparentColor(const QPixmap& picture);

}  // namespace tv
