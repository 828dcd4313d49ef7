#include "controls/CheckPictures.h"

#include <QPixmap>

#include "platform/dbctrls/Pictures.h"
#include "platform/ui/Application.h"

namespace tv {

const QPixmap& CheckPicture(bool checked) {
    EnsureApplication();
    static const QPixmap on = LoadResourcePicture("CHECKED"), off = LoadResourcePicture("UNCHECKED");
    return checked ? on : off;
}

}  // namespace tv
