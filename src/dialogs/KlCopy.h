#pragma once
// TfrmCopy: the two-step wizard behind a document window's copy command. Step one shows the
// key values of the document to copy from and lets the user change them; the owner loads that
// document (LoadSource) before step two shows the new document's key boxes, bound to the main
// data set, for the user to fill. The owner then copies header and lines itself.
//
//   std::vector<std::string> from, to;
//   if (ExecuteCopy(form, *dm->cdsMain, dm->dsMain, false, dm->KeyFields,
//                   [&](const std::vector<std::string>& keys) { return LoadCopySource(keys); }, from, to)) ...

#include <functional>
#include <string>
#include <vector>

#include "dialogs/KLDialogCF.h"

namespace tv {

class TButton;
class TDataSet;
class TDBEdit;
class TF2Button;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TTabSheet;

class TfrmCopy : public TfrmKLDialog {
public:
    static constexpr int kRows = 8;
    explicit TfrmCopy(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPageControl* pgCopy = nullptr;
    TTabSheet *tbsSource = nullptr, *tbsDest = nullptr;
    TGroupBox *gbSource = nullptr, *gbDest = nullptr;
    TLabel *lblSource[kRows] = {}, *lblDest[kRows] = {};
    TEdit* edSource[kRows] = {};
    TDBEdit* edDest[kRows] = {};
    TF2Button* btnDest[kRows] = {};
    TPanel* pnlButtons = nullptr;
    TButton *btnPrev = nullptr, *btnNext = nullptr, *btnCancel = nullptr;

    bool AllowEmpty = false;
    std::vector<std::string> SourceValues, DestValues;  // the data code page
    // The owner's loading of the source document; false keeps the dialog on step one.
    std::function<bool(const std::vector<std::string>& keys)> LoadSource;

    // One row per key field (at most eight): labels and current values from dataSet, the
    // destination boxes bound to dataSource. False (after the error box) when a key field is
    // missing; the rows after it stay hidden.
    // shownKeys, when given, are the source texts of step one instead of the current record's
    // (the owner has already started the new document).
    bool SetUpRows(TDataSet& dataSet, TComponent* dataSource, const std::string& keyFields,
                   const std::vector<std::string>& shownKeys = {});
    bool OnDestinationPage() const;

    void AfterConstruction() override;
    // --- published handlers ---
    void btnNextClick(TObject* sender);
    void btnPrevClick(TObject* sender);
    void CopyKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    // The texts of the visible boxes; false (error box, focus) at the first empty one.
    bool Collect(bool destination);
    void ShowPageOf(bool destination);
    int rows_ = 0;
};

// Runs the wizard over the owner form; true when the user finished it.
bool ExecuteCopy(TComponent* owner, TDataSet& dataSet, TComponent* dataSource, bool allowEmpty,
                 const std::string& keyFields, std::function<bool(const std::vector<std::string>&)> loadSource,
                 std::vector<std::string>& sourceValues, std::vector<std::string>& destValues,
                 const std::vector<std::string>& shownKeys = {});

}  // namespace tv
