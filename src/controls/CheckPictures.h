#pragma once
// The module's check-box pictures "CHECKED" and "UNCHECKED" that grids draw in check-box
// cells, loaded once from the picture table with their transparent colour masked out.

class QPixmap;

namespace tv {

const QPixmap& CheckPicture(bool checked);

}  // namespace tv
