#pragma once
// Status bars: a row of panels with texts, or one simple text.

#include <vector>

#include "platform/component/Collection.h"
#include "platform/ui/Label.h"
#include "platform/ui/WinControl.h"

class QLabel;

namespace tv {

class TStatusPanel : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    const std::string& Text() const noexcept { return text_; }
    void SetText(const std::string& v);
    int Width() const noexcept { return width_; }
    void SetWidth(int v);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment a);

private:
    std::string text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TCollection* Panels() noexcept { return &panels_; }
    TStatusPanel* Panel(int index) const;
    bool SimplePanel() const noexcept { return simplePanel_; }
    void SetSimplePanel(bool v);
    const std::string& SimpleText() const noexcept { return simpleText_; }
    void SetSimpleText(const std::string& v);
    // The text a panel shows, as decoded for display.
    QString PanelText(int index) const;
    // The width a panel needs to show `text` whole in the bar's font, frame included.
    int PanelWidthFor(const std::string& text) const;

protected:
    void UpdateTexts() override;

private:
    void Rebuild();
    TCollection panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
    std::vector<QLabel*> labels_;
};

}  // namespace tv
