#pragma once
// TfrmAnnex: the window that lists the files attached to one document and lets the user add,
// open and remove them. Everything goes through the application-server connection it is given
// (the form's own, in-process or through hubsrvd): the files live in the server's store, never
// in a folder of the workstation. Opening writes the file to the user's temporary folder and
// hands it to the desktop.
//
//   auto* dialog = Construct<TfrmAnnex>(nullptr);
//   dialog->Setup(server, {"DEMO", "admin", "RVMI32", "R501||20240110001", "TK001||TK002", true});
//   dialog->ShowModal();
//   Free(dialog);
//
// Keys: Enter in the file box adds the file, Enter in the list opens the selected file, Delete
// there removes it (after a question), Esc closes. A file over the server's limit is refused
// with a message before anything is sent.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/variant/Variant.h"

namespace tv {

class TButton;
class TCodeConverter;
class TEdit;
class TKlLangController;
class TLabel;
class TListView;

struct AnnexDocument {
    std::string company, user, program;
    std::string key;        // the document's key values joined by "||"
    std::string keyFields;  // their field names joined the same way
    bool writable = true;   // adding and removing offered
};

class TfrmAnnex : public TForm {
public:
    explicit TfrmAnnex(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel *lblDocument = nullptr, *lblFile = nullptr, *lblLimit = nullptr;
    TListView* lvFiles = nullptr;
    TButton *btnOpen = nullptr, *btnRemove = nullptr, *btnClose = nullptr, *btnBrowse = nullptr, *btnAdd = nullptr;
    TEdit* edFile = nullptr;
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    struct Entry {
        std::string fileName, title, type, description;
        std::int64_t size = 0;
    };

    // Binds the window to a connection and a document and lists its files; false (with the
    // reason shown) when the server cannot list them.
    bool Setup(const Variant& server, const AnnexDocument& document);
    const std::vector<Entry>& Files() const { return files_; }
    // The file of path added to the document; false with a message when it is refused.
    bool AddFile(const std::string& path);
    // The selected file written to the temporary folder and opened; the path, or "" on failure.
    std::string OpenSelected();
    bool RemoveSelected(bool ask);
    // Where opened files go: <temp>/tarvo/attachments/<user>/.
    static std::string OpenFolder(const std::string& user);

    void AfterConstruction() override;

    // --- published handlers ---
    void btnAddClick(TObject* sender);
    void btnOpenClick(TObject* sender);
    void btnRemoveClick(TObject* sender);
    void btnBrowseClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    bool Refresh();
    int SelectedIndex() const;
    // A text of the language package (section TfrmAnnex) with its default in GB.
    std::string Text(const char* ident, const char* defaultUtf8) const;
    void ShowError(const std::string& text) const;
    std::string Display(const std::string& gb) const;

    Variant server_;
    AnnexDocument document_;
    std::int64_t limit_ = 0;
    std::vector<Entry> files_;
};

// "1.5 MB", "320 KB", "12 B": a size as the window shows it.
std::string AttachmentSizeText(std::int64_t bytes);

}  // namespace tv
