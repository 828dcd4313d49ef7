#pragma once
// TfrmEFInfo: the signing progress of a document as the workflow reports it, one row per step
// (pass, branch, role, times, result, receiver, signer and the signer's opinion), shown as plain
// text. Ctrl+S (or the grid's pop-up menu) saves the table as a text file of padded columns.
//
//   ShowSignStatus(form, rows);   // rows: [[pass, branch, role, ..., opinion], ..., empty]

#include <functional>
#include <string>

#include "forms/KLForm.h"

namespace tv {

class TButton;
class TMenuItem;
class TPopupMenu;
class TStringGrid;

class TfrmEFInfo : public TKLForm {
public:
    explicit TfrmEFInfo(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TStringGrid* StringGrid1 = nullptr;
    TButton* btnOK = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* miSaveText = nullptr;

    // The file to save to (asks before overwriting); empty when the user gave up. Tests set it.
    static std::function<std::string(TfrmEFInfo&)>& ChooseFile();

    // Headers, widths and the rows; the grid and the window sized to them.
    void ShowRows(const Variant& rows);
    // The table as the text file holds it: one line per grid row, titles included.
    std::string TableText() const;
    bool SaveTo(const std::string& path) const;

    void miSaveTextClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

// Shows the rows modally over owner (may be nullptr) and frees the window.
void ShowSignStatus(TComponent* owner, const Variant& rows);

}  // namespace tv
