#pragma once
// One-line text entry. The text lives in the widget and is read back in the control's code
// page; MaxLength counts bytes of that code page, as the system's field sizes do.

#include "platform/ui/WinControl.h"

class QLineEdit;

namespace tv {

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The Qt input mask of a field's edit mask ("99:99:99;1; "): optional and required digits,
// letters and characters swapped to Qt's letters, Qt's other mask letters kept literal, the
// blank character after the second ";" ("_" when none). "" for an empty mask.
std::string QtInputMask(const std::string& editMask);

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool v);
    int PasswordChar() const noexcept { return passwordChar_; }
    void SetPasswordChar(int c);
    TEditCharCase CharCase() const noexcept { return charCase_; }
    void SetCharCase(TEditCharCase c) { charCase_ = c; }
    const std::string& ImeName() const noexcept { return imeName_; }
    void SetImeName(const std::string& v) { imeName_ = v; }
    bool AutoSelect() const noexcept { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }
    void SelectAll();
    void Clear() { SetText(""); }

    TNotifyEvent OnChange;
    QLineEdit* Edit() const;

protected:
    const std::string& GetText() const override;
    void SetTextValue(const std::string& text) override;
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    virtual void Change() { OnChange(this); }

private:
    std::string Fitted(const std::string& text) const;
    int maxLength_ = 0;
    bool readOnly_ = false;
    int passwordChar_ = 0;
    TEditCharCase charCase_ = ecNormal;
    std::string imeName_;
    bool autoSelect_ = true;
    bool updating_ = false;
};

// Cuts text to at most maxBytes bytes without splitting a two-byte character.
std::string CutToBytes(const std::string& text, int maxBytes, int codePage);

}  // namespace tv
