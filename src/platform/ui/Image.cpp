/*
 * TImage shows a picture in a QLabel, starting at 105 by 105 pixels. Stretch maps to the label's
 * scaled contents and Center to its alignment, while Transparent is only stored. Loading decodes
 * into a QPixmap first, so a file or byte block that is not a picture returns false and leaves the
 * current picture.
 */
#include "platform/ui/Image.h"

#include <QLabel>
#include <QPixmap>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TImage::StaticClass() {
    static const TClassInfo info = ClassBuilder<TImage>("TImage", &TControl::StaticClass())
                                       .Creatable()
                                       .Bool("Stretch", &TImage::Stretch, &TImage::SetStretch)
                                       .Bool("Center", &TImage::Center, &TImage::SetCenter)
                                       .Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent)
                                       .Build();
    return info;
}

TImage::TImage(TComponent* owner) : TControl(owner, NewWidget<QLabel>()) {
    Widget()->resize(105, 105);
}

QLabel* TImage::Label() const { return static_cast<QLabel*>(Widget()); }

void TImage::SetStretch(bool v) {
    stretch_ = v;
    if (Label()) Label()->setScaledContents(v);
}

void TImage::SetCenter(bool v) {
    center_ = v;
    // Turning Center off puts the picture back at the top-left corner.
    if (Label()) Label()->setAlignment(v ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

bool TImage::LoadFromFile(const std::string& path) {
    QPixmap p;
    if (!p.load(QString::fromStdString(path))) return false;
    Label()->setPixmap(p);
    return true;
}

bool TImage::LoadFromData(std::string_view bytes) {
    QPixmap p;
    if (!p.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) return false;
    Label()->setPixmap(p);
    return true;
}

void TImage::Clear() {
    if (Label()) Label()->clear();
}

// Also true when there is no label, so it can be asked before the widget exists.
bool TImage::Empty() const { return !Label() || Label()->pixmap().isNull(); }

}  // namespace tv
