/*
 * Lists, adds, opens and removes the attachments of one document through an application-server
 * object held as a Variant. Setup must run first: it stores the server and document, asks the
 * server for the size limit and calls Refresh, which loads files_ and fills lvFiles in the same
 * order. That shared order lets SelectedIndex map a selected row to an entry, and a successful add
 * or remove calls Refresh again to keep it. Names travel in code page 936 and are converted for
 * display through KlConverter, and LangController looks up the texts when either is present.
 */
#include "AnnexCF.h"

#include <QFileDialog>
#include <QWidget>
#include <filesystem>
#include <random>

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/os/Files.h"
#include "platform/os/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/UiClasses.h"
#include "platform/ui/Input.h"
#include "res/AnnexCF.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// Local paths are UTF-8 and are converted at this boundary, with FromUtf8 for names sent in
// AddFile and ToUtf8 for names written to disk in OpenSelected.
constexpr int kWireCodePage = 936;  // texts to and from the server

// StaticClass calls this once through a function-local static, so the UI, language and list-view
// classes are registered before the form's class info is built.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterLanguageClasses();
    RegisterClass(TListView::StaticClass());
    return true;
}

// Counts i from the array's lower bound and yields "" when row is no array, is too short or holds
// a blank. For example, with bounds 0..3 and i=4, 3 < 0+4 gives "". This lets Refresh accept short
// rows.
std::string Element(const Variant& row, int i) {
    if (!row.IsArray() || row.HighBound(1) < row.LowBound(1) + i) return {};
    const Variant& v = row[row.LowBound(1) + i];
    return v.IsBlank() ? std::string() : VarToStr(v);
}

// One plain file name, as the server keeps it.
bool PlainName(const std::string& name) {
    // Rejects "", "." and "..", any control character and both separators, so the name joined to a
    // folder stays a single entry directly inside it.
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == '/' || ch == '\\') return false;
    return true;
}

}  // namespace

// Below 1024 the count is exact, below 1 MiB it rounds up to whole KB, and above that it rounds up
// to tenths of a MB. For example, 1536 gives (1536+1023)/1024 = 2 KB, and 1572864 gives
// (15728640+1048575)>>20 = 15 tenths, printed as "1.5 MB". Exactly 2 MiB gives 20 tenths, printed
// as "2 MB" with no decimal.
std::string AttachmentSizeText(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    if (bytes < (1 << 20)) return std::to_string((bytes + 1023) / 1024) + " KB";
    const std::int64_t tenths = (bytes * 10 + (1 << 20) - 1) >> 20;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string()) + " MB";
}

const TClassInfo& TfrmAnnex::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmAnnex;
    // The field and method names given here are the ones the AnnexCF resource refers to, so
    // renaming a component or handler there needs the same change here.
    static const TClassInfo info = ClassBuilder<T>("TfrmAnnex", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::AnnexCF)
                                       .Field("lblDocument", &T::lblDocument)
                                       .Field("lblFile", &T::lblFile)
                                       .Field("lblLimit", &T::lblLimit)
                                       .Field("lvFiles", &T::lvFiles)
                                       .Field("btnOpen", &T::btnOpen)
                                       .Field("btnRemove", &T::btnRemove)
                                       .Field("btnClose", &T::btnClose)
                                       .Field("btnBrowse", &T::btnBrowse)
                                       .Field("btnAdd", &T::btnAdd)
                                       .Field("edFile", &T::edFile)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Method("btnAddClick", &T::btnAddClick)
                                       .Method("btnOpenClick", &T::btnOpenClick)
                                       .Method("btnRemoveClick", &T::btnRemoveClick)
                                       .Method("btnBrowseClick", &T::btnBrowseClick)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TfrmAnnex::TfrmAnnex(TComponent* owner) : TForm(owner) {}

void TfrmAnnex::AfterConstruction() {
    TForm::AfterConstruction();
    // Runs after the base construction so the components loaded from the resource exist; each step
    // is skipped when its component is absent.
    if (KlConverter) KlConverter->ConvertForm(*this, "", true);
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
}

std::string TfrmAnnex::Display(const std::string& gb) const {
    // Without KlConverter the server text is shown unchanged.
    return KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(gb))) : gb;
}

std::string TfrmAnnex::Text(const char* ident, const char* defaultUtf8) const {
    // The UTF-8 default is converted to the wire code page and then for display, and serves as the
    // fallback when no translation exists. Without a controller the client design type is used.
    const TDesignType type = LangController ? LangController->DesignType() : dtClient;
    return TKlLangController::GetLangText(type, "TfrmAnnex", ident, Display(FromUtf8(defaultUtf8, kWireCodePage)));
}

void TfrmAnnex::ShowError(const std::string& text) const {
    if (KlConverter) KlConverter->ShowDialog(text, mtError, Buttons({mbOK}));
    else MessageDlg(text, mtError, Buttons({mbOK}));
}

bool TfrmAnnex::Setup(const Variant& server, const AnnexDocument& document) {
    server_ = server;
    document_ = document;
    // The document key's "||" separators are shown as spaces.
    if (lblDocument) lblDocument->SetCaption(Text("sDocument", "单据") + ": " + Display(StringReplaceAll(document.key, "||", " ")));
    // Read-only documents disable every control that changes the list.
    for (TButton* b : {btnAdd, btnRemove, btnBrowse})
        if (b) b->SetEnabled(document.writable);
    if (edFile) edFile->SetEnabled(document.writable);
    // A failure here returns false before any list is loaded, so the caller can skip showing the
    // form.
    try {
        if (!server_.IsObject()) throw Exception("no connection to the application server");
        limit_ = server_.Call("AttachmentLimit").AsInt64();
    } catch (const std::exception& e) {
        ShowError(Text("sNoServer", "无法连接附件服务器") + "\n" + e.what());
        return false;
    }
    if (lblLimit)
        lblLimit->SetCaption(StringReplaceAll(Text("sLimit", "单个文件最大 %s"), "%s", AttachmentSizeText(limit_)));
    if (!Refresh()) return false;
    // The user starts where there is something to do: the files, or the box for a new one.
    TWinControl* first = files_.empty() && document.writable ? static_cast<TWinControl*>(edFile) : lvFiles;
    if (first) SetActiveControl(first);
    return true;
}

bool TfrmAnnex::Refresh() {
    // Cleared first, so a failed call leaves files_ empty and SelectedIndex finds nothing, even
    // though lvFiles keeps its old rows.
    files_.clear();
    try {
        const Variant rows = server_.Call("ListAttachments", {Variant(document_.program), Variant(document_.key)});
        if (rows.IsArray())
            for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
                const Variant& row = rows[i];
                // Columns 0 to 3 fill Entry's fields in declaration order and column 4 is the
                // size; a size that does not parse stays 0.
                Entry e{Element(row, 0), Element(row, 1), Element(row, 2), Element(row, 3), 0};
                std::int64_t size = 0;
                if (TryStrToInt64(Element(row, 4), size)) e.size = size;
                files_.push_back(std::move(e));
            }
    } catch (const std::exception& e) {
        ShowError(Text("sFailed", "附件操作失败") + "\n" + e.what());
        return false;
    }
    if (lvFiles) {
        lvFiles->Items()->Clear();
        for (const Entry& e : files_) {
            auto* item = static_cast<TListItem*>(lvFiles->Items()->Add());
            item->SetCaption(Display(e.fileName));
            // The description is shown, or the title when the description is empty.
            item->SubItems()->Add(Display(e.description.empty() ? e.title : e.description));
            item->SubItems()->Add(e.type);
            item->SubItems()->Add(AttachmentSizeText(e.size));
        }
        // The first row is selected so Open and Return act without a click.
        if (!files_.empty()) lvFiles->SetSelected(0, true);
    }
    if (btnOpen) btnOpen->SetEnabled(!files_.empty());
    if (btnRemove) btnRemove->SetEnabled(document_.writable && !files_.empty());
    return true;
}

// Returns the first selected row, valid as an index into files_ because Refresh adds rows in
// files_ order; -1 when nothing is selected.
int TfrmAnnex::SelectedIndex() const {
    if (!lvFiles) return -1;
    for (int i = 0; i < static_cast<int>(files_.size()); ++i)
        if (lvFiles->Selected(i)) return i;
    return -1;
}

bool TfrmAnnex::AddFile(const std::string& path) {
    // The order of checks is: writable and non-empty path, existing regular file, size against
    // limit_, read, then send.
    if (!document_.writable || Trim(path).empty()) return false;
    const fs::path file(Trim(path));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        // The missing path is shown in the edit's code page, not the display conversion used for
        // server names.
        ShowError(StringReplaceAll(Text("sNoFile", "找不到文件 %s"), "%s", FromUtf8(file.string(), edFile ? edFile->CodePage() : kWireCodePage)));
        return false;
    }
    const std::string name = FromUtf8(file.filename().string(), kWireCodePage);
    const auto size = static_cast<std::int64_t>(fs::file_size(file, ec));
    // Refused before a byte is read or sent.
    if (ec || size > limit_) {
        ShowError(StringReplaceAll(StringReplaceAll(StringReplaceAll(Text("sTooBig", "文件 %1 有 %2, 超过附件的上限 %3, 未加入."),
                                                                     "%1", Display(name)),
                                                    "%2", AttachmentSizeText(size)),
                                   "%3", AttachmentSizeText(limit_)));
        return false;
    }
    std::string bytes;
    if (!ReadFileBytes(file.string(), bytes)) {
        ShowError(StringReplaceAll(Text("sNoFile", "找不到文件 %s"), "%s", Display(name)));
        return false;
    }
    try {
        // The file name is sent in the wire code page and the last argument is an empty string.
        server_.Call("PutAttachment", {Variant(document_.program), Variant(document_.key), Variant(name),
                                       Variant::FromBytes(bytes), Variant(std::string())});
    } catch (const std::exception& e) {
        ShowError(Text("sFailed", "附件操作失败") + "\n" + e.what());
        return false;
    }
    if (edFile) edFile->SetText("");
    Refresh();
    // After the reload, only the entry with the name just sent is selected.
    for (int i = 0; i < static_cast<int>(files_.size()); ++i)
        if (lvFiles) lvFiles->SetSelected(i, files_[static_cast<std::size_t>(i)].fileName == name);
    return true;
}

std::string TfrmAnnex::OpenFolder(const std::string& user) {
    // A user name that fails PlainName, such as "../x", becomes "unknown", so the folder stays
    // under the temp tree.
    const std::string who = PlainName(user) ? user : std::string("unknown");
    return (fs::path(TempFolder()) / "tarvo" / "attachments" / who).string();
}

std::string TfrmAnnex::OpenSelected() {
    const int index = SelectedIndex();
    if (index < 0) return {};
    const Entry& e = files_[static_cast<std::size_t>(index)];
    // Names that fail PlainName are not fetched or written, and the call returns "".
    if (!PlainName(e.fileName)) return {};
    std::string bytes;
    try {
        bytes = server_.Call("GetAttachment", {Variant(document_.program), Variant(document_.key), Variant(e.fileName)})
                    .Bytes();
    } catch (const std::exception& ex) {
        ShowError(Text("sFailed", "附件操作失败") + "\n" + ex.what());
        return {};
    }
    // Each opening gets a folder of its own: a file still open from before is not overwritten.
    std::random_device rd;
    const fs::path folder = fs::path(OpenFolder(document_.user)) / std::to_string(rd());
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Only the user's folder is limited to the owner; errors here and in create_directories are
    // ignored, and a failed write below still reports through ShowError.
    fs::permissions(fs::path(OpenFolder(document_.user)), fs::perms::owner_all, fs::perm_options::replace, ec);
    // The stored name is converted back to UTF-8 for the local path.
    const fs::path target = folder / ToUtf8(e.fileName, kWireCodePage);
    if (!WriteFileAtomic(target.string(), bytes) || !ShellOpen(target.string())) {
        ShowError(StringReplaceAll(Text("sNoOpen", "无法打开 %s"), "%s", Display(e.fileName)));
        return {};
    }
    // Returns the written path, or "" on any failure.
    return target.string();
}

// With ask false the confirmation is skipped; otherwise only mrYes continues.
bool TfrmAnnex::RemoveSelected(bool ask) {
    const int index = SelectedIndex();
    if (!document_.writable || index < 0) return false;
    const std::string name = files_[static_cast<std::size_t>(index)].fileName;
    if (ask) {
        const std::string q = StringReplaceAll(Text("sAskRemove", "是否删除附件 %s?"), "%s", Display(name));
        const int answer = KlConverter ? KlConverter->ShowDialog(q, mtConfirmation, Buttons({mbYes, mbNo}))
                                       : MessageDlg(q, mtConfirmation, Buttons({mbYes, mbNo}));
        if (answer != mrYes) return false;
    }
    try {
        server_.Call("RemoveAttachment", {Variant(document_.program), Variant(document_.key), Variant(name)});
    } catch (const std::exception& e) {
        ShowError(Text("sFailed", "附件操作失败") + "\n" + e.what());
        return false;
    }
    Refresh();
    return true;
}

void TfrmAnnex::btnAddClick(TObject*) {
    // AddFile expects a UTF-8 path, so the edit's text is converted from its code page.
    if (edFile) AddFile(ToUtf8(edFile->Text(), edFile->CodePage()));
}

void TfrmAnnex::btnOpenClick(TObject*) { OpenSelected(); }

void TfrmAnnex::btnRemoveClick(TObject*) { RemoveSelected(true); }

void TfrmAnnex::btnBrowseClick(TObject*) {
    // The chosen path is put in the file box with focus, so Return then adds it through
    // FormKeyDown.
    const QString chosen = QFileDialog::getOpenFileName(Widget(), QString::fromStdString(ToUtf8(Caption(), CodePage())));
    if (!chosen.isEmpty() && edFile) {
        edFile->SetText(FromUtf8(chosen.toStdString(), edFile->CodePage()));
        edFile->SetFocus();
    }
}

void TfrmAnnex::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    // Only unmodified keys are handled, and a handled key is set to 0 so it is not processed
    // further.
    if (!shift.Empty()) return;
    // Escape closes with mrCancel. Return adds from the file box or opens from the list, and
    // Delete removes from the list after confirmation.
    if (key == VK_ESCAPE) {
        key = 0;
        SetModalResult(mrCancel);
    } else if (key == VK_RETURN && edFile && edFile->Focused()) {
        key = 0;
        btnAddClick(this);
    } else if (key == VK_RETURN && lvFiles && lvFiles->Focused()) {
        key = 0;
        OpenSelected();
    } else if (key == VK_DELETE && lvFiles && lvFiles->Focused()) {
        key = 0;
        RemoveSelected(true);
    }
}

}  // namespace tv
