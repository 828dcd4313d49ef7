/*
 * Declares a windowed text-entry control whose content lives in an owned string list exposed
 * through Lines(), with read-only, word-wrap, scroll-bar, maximum-length and IME-name settings
 * whose getters read plain fields; the MaxLength, ImeName and Clear members defined here touch
 * only those fields and the list.
 */
#pragma once
// Multi-line text entry; Lines and the widget stay in step both ways.

#include "platform/component/StringList.h"
#include "platform/ui/WinControl.h"

class QPlainTextEdit;

namespace tv {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TStrings* Lines() noexcept { return &lines_; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool v);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    int MaxLength() const noexcept { return maxLength_; }
    // Only stores the value; nothing in this declaration passes it to the editor widget.
    void SetMaxLength(int v) { maxLength_ = v; }
    const std::string& ImeName() const noexcept { return imeName_; }
    void SetImeName(const std::string& v) { imeName_ = v; }
    // Clears through the line list, not through the editor.
    void Clear() { lines_.Clear(); }

    TNotifyEvent OnChange;
    QPlainTextEdit* Editor() const;

protected:
    const std::string& GetText() const override;
    void SetTextValue(const std::string& text) override;
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    // Held by value, so the pointer that Lines() returns stays valid for the memo's whole life.
    TStringList lines_;
    // Mutable so that the const GetText can fill it and return a reference that outlives the call.
    mutable std::string textCache_;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
    int maxLength_ = 0;
    std::string imeName_;
    bool syncing_ = false;
};

}  // namespace tv
