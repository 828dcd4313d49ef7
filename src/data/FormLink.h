#pragma once
// IFormLink: what a data module asks of the document form that owns it.
//
// The data modules are Qt-free and never include a form; the root document form implements
// this interface, and a data module finds it as its owner:
//
//   class TfrmRadical : public TKLForm, public IFormLink { ... };
//   IFormLink& form = dm->Form();          // the owner, or a neutral stand-in without one
//   if (!form.CheckHeadRecord()) throw EAbort();
//
// A module whose owner does not implement it (tools, tests of the module alone) talks to a
// neutral form: Browse mode, texts unchanged, every check passing, nothing shown.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/variant/Variant.h"

namespace tv {

class TClientDataSet;
class TColorComponents;
class TUDFFields;

// The form's mode, as the browse form keeps it.
enum class TFormMode : std::uint8_t { fmBrowse = 0, fmEdit = 1, fmAdd = 2 };
using enum TFormMode;

// Icons of ShowMessageBox.
enum class TFormMessageIcon : std::uint8_t { fmiNone, fmiInformation, fmiWarning, fmiError, fmiQuestion };
using enum TFormMessageIcon;

class IFormLink {
public:
    virtual ~IFormLink() = default;

    // --- code converter (the form's KlConverter) ---
    // A program text or a stored text made ready for display.
    virtual Variant ToDisplay(const Variant& value) const = 0;
    // A typed text made ready for storage; an unchanged copy when the conversion fails.
    virtual Variant FromDisplay(const Variant& value) const = 0;
    virtual Variant FromDatabase(const Variant& value) const = 0;
    virtual Variant ToDatabase(const Variant& value) const = 0;
    // The form's user-interface code page: "936", "950" or "437".
    virtual std::string UICodePage() const = 0;
    // A translated text of the active language package; with convert the default text first
    // goes through the user-interface conversion.
    virtual std::string GetLangText(const std::string& section, const std::string& ident, bool convert,
                                    const std::string& defaultText) const = 0;
    // The form's window, as the parent of the look-up window.
    virtual std::uintptr_t WindowHandle() const = 0;

    // --- messages over the form ---
    // The form's error box.
    virtual void ShowErrorBox(const std::string& text) = 0;
    // A message box over the form with a caption and an icon.
    virtual void ShowMessageBox(const std::string& text, const std::string& caption, TFormMessageIcon icon) = 0;

    // --- form mode and record checks ---
    virtual TFormMode FormMode() const = 0;
    // The form's check of the header before it is posted; false refuses the post.
    virtual bool CheckHeadRecord() = 0;
    // The form's check of a body line before it is posted; false refuses the post.
    virtual bool CheckBodyRecord() = 0;
    // The current header record changed (after a scroll).
    virtual void RecordChanged() = 0;
    // The header was posted: the form re-applies its user-defined field rules to the lines.
    virtual void HeaderPosted() = 0;

    // --- numbering and the document type's switches ---
    // The next document number for the date of the data module's document-date field.
    virtual std::string AssignDocumentNumber() = 0;
    // The number the server assigned at the last save of a new document ("SEQNO").
    virtual std::string AssignedNumber() const = 0;
    virtual void SetAutoConfirm(bool on) = 0;
    virtual void SetPrintAfterSave(bool on) = 0;

    // --- customisation and user-defined fields ---
    // The user's own default values of a new record (the customisation document); body is
    // true for a new body line.
    virtual void ApplyUserDefaults(TClientDataSet& dataSet, bool body) = 0;
    // The program's user-defined field definitions of a kind and scope ("Z01" and "N" for the
    // header, "Z01D" and "ALL" for the body); nullptr when the form has none.
    virtual const TUDFFields* UDFDefinitions(const std::string& kind, const std::string& scope) = 0;

    // --- colour management ---
    virtual bool ColorManaged() const = 0;
    virtual bool RefreshColorData(const std::string& condition, const std::string& order) = 0;
    virtual bool RefreshColorDataByKey() = 0;
    virtual std::string LastCondition() const = 0;
    virtual std::string LastOrder() const = 0;
    // The colour rules of the head controls and of the body grid; nullptr when there are none.
    virtual TColorComponents* HeadColorRules() = 0;
    virtual TColorComponents* BodyColorRules() = 0;
    // The texts of the key fields of the current header record, as an array.
    virtual Variant CurrentKeyValues() const = 0;
    // True while the form still holds the query condition the host handed in at start.
    virtual bool HoldsPassCondition() const = 0;

    // --- head grid ---
    virtual bool IsHeadRecordSelected() = 0;
    virtual void ClearHeadSelection() = 0;
    virtual bool HeadTitleSortAllowed() const = 0;
    // The items ("text<tab>code") of the form's grid combo box of that name; false when the
    // form has no such combo (or one of another class).
    virtual bool GridComboItems(const std::string& componentName, std::vector<std::string>& items) const = 0;

    // --- body ---
    virtual void ShowBodySummary() = 0;
    virtual bool BodyTitleSortAllowed() const = 0;
    // Comma list of body fields a new line takes from the line before it.
    virtual std::string CarryOverFields() const = 0;
    // The body grid's active column becomes its first column after the fixed ones.
    virtual void FocusFirstBodyColumn() = 0;

    // --- status panels ---
    virtual bool IsHeaderPageActive() const = 0;
    virtual bool IsBodyGridActive() const = 0;
    virtual void SetStatusPanelText(int panel, const std::string& text) = 0;
};

// A form with no window: Browse mode, texts unchanged, every check passing, nothing shown. A
// stand-in form (a tool's, a test's) derives from it and answers only what it cares about.
class TNeutralFormLink : public IFormLink {
public:
    Variant ToDisplay(const Variant& value) const override { return value; }
    Variant FromDisplay(const Variant& value) const override { return value; }
    Variant FromDatabase(const Variant& value) const override { return value; }
    Variant ToDatabase(const Variant& value) const override { return value; }
    std::string UICodePage() const override { return "936"; }
    std::string GetLangText(const std::string&, const std::string&, bool, const std::string& defaultText) const override {
        return defaultText;
    }
    std::uintptr_t WindowHandle() const override { return 0; }
    void ShowErrorBox(const std::string&) override {}
    void ShowMessageBox(const std::string&, const std::string&, TFormMessageIcon) override {}
    TFormMode FormMode() const override { return fmBrowse; }
    bool CheckHeadRecord() override { return true; }
    bool CheckBodyRecord() override { return true; }
    void RecordChanged() override {}
    void HeaderPosted() override {}
    std::string AssignDocumentNumber() override { return {}; }
    std::string AssignedNumber() const override { return {}; }
    void SetAutoConfirm(bool) override {}
    void SetPrintAfterSave(bool) override {}
    void ApplyUserDefaults(TClientDataSet&, bool) override {}
    const TUDFFields* UDFDefinitions(const std::string&, const std::string&) override { return nullptr; }
    bool ColorManaged() const override { return false; }
    bool RefreshColorData(const std::string&, const std::string&) override { return false; }
    bool RefreshColorDataByKey() override { return false; }
    std::string LastCondition() const override { return {}; }
    std::string LastOrder() const override { return {}; }
    TColorComponents* HeadColorRules() override { return nullptr; }
    TColorComponents* BodyColorRules() override { return nullptr; }
    Variant CurrentKeyValues() const override { return {}; }
    bool HoldsPassCondition() const override { return false; }
    bool IsHeadRecordSelected() override { return false; }
    void ClearHeadSelection() override {}
    bool HeadTitleSortAllowed() const override { return false; }
    bool GridComboItems(const std::string&, std::vector<std::string>&) const override { return false; }
    void ShowBodySummary() override {}
    bool BodyTitleSortAllowed() const override { return false; }
    std::string CarryOverFields() const override { return {}; }
    void FocusFirstBodyColumn() override {}
    bool IsHeaderPageActive() const override { return false; }
    bool IsBodyGridActive() const override { return false; }
    void SetStatusPanelText(int, const std::string&) override {}
};

// The form a module talks to when its owner is not a document form.
IFormLink& NeutralFormLink();

}  // namespace tv
