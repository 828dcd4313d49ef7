#pragma once
// Pictures (approval stamps, glyphs), loaded from a file or from image bytes.

#include <string>
#include <string_view>

#include "platform/ui/Control.h"

class QLabel;

namespace tv {

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Stretch() const noexcept { return stretch_; }
    void SetStretch(bool v);
    bool Center() const noexcept { return center_; }
    void SetCenter(bool v);
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }
    // Return false when the data is not a picture.
    bool LoadFromFile(const std::string& path);
    bool LoadFromData(std::string_view bytes);
    void Clear();
    bool Empty() const;
    QLabel* Label() const;

private:
    bool stretch_ = false;
    bool center_ = false;
    bool transparent_ = false;
};

}  // namespace tv
