#pragma once
// Private helpers of the UI platform's units.

#include <QColor>

#include "platform/component/Colors.h"
#include "platform/ui/Application.h"

namespace tv {

// Widgets need the application object; controls create theirs through here.
template <class W, class... Args>
W* NewWidget(Args&&... args) {
    EnsureApplication();
    return new W(std::forward<Args>(args)...);
}

inline QColor ToQColor(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace tv
