#pragma once
// The module's check-box pictures "CHECKED" and "UNCHECKED" that grids draw in check-box
// cells: 13 by 13 pixels, white background outside the box left transparent.

class QPixmap;

namespace tv {

const QPixmap& CheckPicture(bool checked);

}  // namespace tv
