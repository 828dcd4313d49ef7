#pragma once
// Quick locate in a grid: TklSearchDialog, placed on a form and pointed at a grid, shows the
// find window (TfrmSearchDlg) that moves the grid's data set to the next row whose chosen
// column holds (or is) a text. It searches the rows the data set holds; it never asks the
// server. TKlUserIntl carries the window's captions and messages in the user's language.
//
//   search->SetSearchGrid(gdHead);
//   search->Execute();                      // modal; the last text is remembered
//   SearchGridRows(*gdHead, "TK009", "pump", false, false, false, false);   // what Next does

#include <functional>
#include <string>

#include "platform/component/Component.h"
#include "platform/ui/Form.h"

namespace tv {

class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TRadioButton;
class TwwDBGrid;

TV_DECLARE_EXCEPTION(ESearchError, Exception)

enum TSearchDirection { sdForward, sdBackward };
enum TSearchOrigin { soFromCursor, soFromBeginning };

// The captions and messages of the find window; empty texts keep the window's own.
class TKlUserIntl : public TComponent {
public:
    explicit TKlUserIntl(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    std::string FontName = "MS Sans Serif";
    int FontSize = 9;
    std::string InactiveDataSet = "DataSource does not reference an active DataSet";
    std::string SearchedTextBlank = "The search string cannot be blank.";
    std::string SearchedTextNotFound = "Search string \"%s\" not found";
    // Control name -> caption (btnClose, btnNext, chkCase, ..., rbFromBeginning).
    std::vector<std::pair<std::string, std::string>> Captions;
};

// Moves grid's data set to the next row (from the first or last one when fromBeginning) whose
// shown text of field, without trailing blanks, contains text (equals it when whole), compared
// without regard to case unless caseSensitive. Stays put and answers false when none does.
bool SearchGridRows(TwwDBGrid& grid, const std::string& field, const std::string& text, bool fromBeginning,
                    bool backward, bool whole, bool caseSensitive);

class TfrmSearchDlg;

class TklSearchDialog : public TComponent {
public:
    explicit TklSearchDialog(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    std::string Caption = "Search text";
    TwwDBGrid* SearchGrid = nullptr;
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    TSearchDirection Direction = sdForward;
    TSearchOrigin Origin = soFromCursor;
    bool SortByFieldName = true;
    bool ShowMessages = true;
    TKlUserIntl* UserIntl = nullptr;
    std::string LastText;
    void SetCaseSensitive(bool v) { CaseSensitive = v; }
    void SetWholeWordsOnly(bool v) { WholeWordsOnly = v; }
    void SetDirection(TSearchDirection v) { Direction = v; }
    void SetOrigin(TSearchOrigin v) { Origin = v; }
    void SetShowMessages(bool v) { ShowMessages = v; }

    std::function<void(TfrmSearchDlg&)> OnInitDialog;
    std::function<bool(TfrmSearchDlg&)> BeforeSearch;  // false abandons the search
    std::function<void(TfrmSearchDlg&, bool found)> AfterSearch;
    std::function<void(TfrmSearchDlg&, const std::string& field, const std::string& caption)> OnSelectField;

    // Modal; false when it closed (its buttons close it as cancelled). Raises ESearchError
    // when the grid shows no open data set.
    bool Execute();
    void Notification(TComponent* component, TOperation operation) override;
    void CheckDataSet() const;
};

class TfrmSearchDlg : public TForm {
public:
    explicit TfrmSearchDlg(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblSearchText = nullptr;
    TComboBox *cbbText = nullptr, *cbbFields = nullptr;
    TGroupBox *grpFields = nullptr, *grpOptions = nullptr, *grpDirection = nullptr, *grpOrigin = nullptr;
    TCheckBox *chkCase = nullptr, *chkWholeWords = nullptr;
    TRadioButton *rbForward = nullptr, *rbBackward = nullptr, *rbCursor = nullptr, *rbBeginning = nullptr;
    TButton *btnNext = nullptr, *btnClose = nullptr;

    TklSearchDialog* Search = nullptr;
    std::vector<std::string> FieldNames;  // parallel to cbbFields
    std::string SelectedField() const;

    void btnNextClick(TObject* sender);
    void cbbFieldsChange(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

}  // namespace tv
