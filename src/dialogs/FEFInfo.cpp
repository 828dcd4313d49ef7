/*
 * Shows a workflow's signing status in a string-grid dialog. ShowSignStatus creates a TfrmEFInfo,
 * copies the owning document's code-page settings onto its converter and converts once; ShowRows
 * then fills titles and rows and sizes the grid, window and OK button to the content. TableText
 * renders the grid as space-padded columns with CRLF line ends and SaveTo writes it unchanged.
 * miSaveTextClick, also reached by Ctrl+S, gets a path from the replaceable ChooseFile hook,
 * saves, and opens the file.
 */
#include "dialogs/FEFInfo.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>

#include <cmath>
#include <fstream>

#include "forms/RadicalCF.h"
#include "platform/component/ClassBuilder.h"
#include "platform/os/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiClasses.h"
#include "res/FEFInfo.h"

namespace tv {

namespace {

// Registers the UI classes and TStringGrid; StaticClass runs it once through a static initializer.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterClass(TStringGrid::StaticClass());
    return true;
}

// Titles are written here in UTF-8 and converted to code page 936 text, which serves as
// GetLangText's default.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

// id is the language-text key, title its Chinese default, and width the starting pixel width.
struct Column {
    const char* id;
    const char* title;
    int width;
};
const Column kColumns[] = {{"sCol0", "序号", 37},         {"sCol1", "关号", 37},       {"sCol2", "支号", 37},
                           {"sCol3", "流程角色", 69},     {"sCol4", "要求时间", 69},   {"sCol5", "签核时间", 69},
                           {"sCol6", "签核状态", 69},     {"sCol7", "收件者编号", 85}, {"sCol8", "收件者", 53},
                           {"sCol9", "签核者编号", 85},   {"sCol10", "签核者", 53},    {"sCol11", "签核意见", 120}};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Blank or array values show as empty cells.
std::string ValueText(const Variant& v) { return v.IsBlank() || v.IsArray() ? std::string() : VarToStr(v); }

}  // namespace

const TClassInfo& TfrmEFInfo::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmEFInfo;
    static const TClassInfo info = ClassBuilder<T>("TfrmEFInfo", &TKLForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::FEFInfo)
                                       .Field("StringGrid1", &T::StringGrid1)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("PopupMenu1", &T::PopupMenu1)
                                       .Field("miSaveText", &T::miSaveText)
                                       .Method("miSaveTextClick", &T::miSaveTextClick)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TfrmEFInfo::TfrmEFInfo(TComponent* owner) : TKLForm(owner) {}

std::function<std::string(TfrmEFInfo&)>& TfrmEFInfo::ChooseFile() {
    // A save dialog whose filter is English for UI code page 437 and Chinese otherwise. Setting
    // DontConfirmOverwrite to false keeps the overwrite question. The result is empty when the
    // dialog is cancelled or nothing is selected.
    static std::function<std::string(TfrmEFInfo&)> choose = [](TfrmEFInfo& form) {
        const QString filter = QString::fromUtf8("文本文件(*.txt)");
        QFileDialog dialog(form.Widget(), QString(), QString(), form.GetUICodePage() == "437" ? "Text files (*.txt)" : filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("txt");
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().front().toStdString()
                   : std::string();
    };
    return choose;
}

void TfrmEFInfo::ShowRows(const Variant& rows) {
    TStringGrid& g = *StringGrid1;
    g.SetColCount(kColumnCount);
    // One grid row per element but the closing empty one, and at least one.
    int count = rows.IsArray() && rows.DimCount() == 1 ? rows.ElementCount() - 1 : 0;
    // A reply of 4 elements gives 3 data rows and RowCount 4. No reply, or one holding only the
    // closing element, still leaves one empty data row under the titles.
    count = std::max(1, count);
    g.SetRowCount(count + 1);
    // Rows of an earlier showing go.
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < kColumnCount; ++c) g.SetCell(c, r, std::string());
    auto widen = [&g](int col, const std::string& text) {
        // The needed width is 8 pixels per byte plus 5, so a 10-byte text needs 85; columns only
        // ever grow.
        const int needed = 8 * static_cast<int>(text.size()) + 5;
        if (needed > g.ColWidth(col)) g.SetColWidth(col, needed);
    };
    for (int c = 0; c < kColumnCount; ++c) {
        const std::string title = GetLangText("TfrmEFInfo", kColumns[c].id, true, GB(kColumns[c].title));
        g.SetCell(c, 0, title);
        g.SetColWidth(c, kColumns[c].width);
        widen(c, title);  // an English title is longer than the Chinese one
    }
    if (rows.IsArray() && rows.DimCount() == 1) {
        // The loop bound and the check below limit filling to the grid's data rows. Blank or
        // non-array elements leave their row empty, including the closing one.
        for (int k = 0; k < rows.ElementCount() && k + 1 < g.RowCount() + 1; ++k) {
            const Variant row = rows[rows.LowBound(1) + k];
            if (row.IsBlank() || !row.IsArray() || k + 1 >= g.RowCount()) continue;
            // Column 0 holds the 1-based sequence number and the elements fill columns 1 onward;
            // elements past the eleventh are dropped.
            g.SetCell(0, k + 1, std::to_string(k + 1));
            for (int j = 0; j < row.ElementCount() && j + 1 < kColumnCount; ++j) {
                const std::string text = ValueText(row[row.LowBound(1) + j]);
                g.SetCell(j + 1, k + 1, text);
                widen(j + 1, text);
            }
        }
    }
    // The width is the frame on both sides plus 4 plus the width of every column.
    int width = 2 * g.Table()->frameWidth() + 4;
    for (int c = 0; c < kColumnCount; ++c) width += g.ColWidth(c);
    // The grid is as wide as its columns: no scroll bar for a width it has.
    g.Table()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int screen = 768;
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size().height();
    // The height fits all rows plus 30, but stays 170 below the primary screen's height, taken as
    // 768 when there is no screen.
    const int height = std::min(g.DefaultRowHeight() * g.RowCount() + 30, screen - 170);
    g.SetBounds(5, 5, width, height);
    SetClientWidth(width + 10);
    SetClientHeight(height + 70);
    // Centres the OK button under the grid.
    if (btnOK) btnOK->SetBounds((width + 10 - btnOK->Width()) / 2, height + 25, btnOK->Width(), btnOK->Height());
}

std::string TfrmEFInfo::TableText() const {
    const TStringGrid& g = *StringGrid1;
    std::string out;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.ColCount(); ++c) {
            std::string cell = g.Cell(c, r);
            // Turns the column width back into characters, (width - 5) / 8 rounded plus 5. Width
            // 85 gives 10 + 5 = 15, so cells are padded with spaces to 15 bytes; longer cells are
            // not cut.
            const std::size_t size = static_cast<std::size_t>(std::lround((g.ColWidth(c) - 5) / 8.0)) + 5;
            if (cell.size() < size) cell.append(size - cell.size(), ' ');
            out += cell;
        }
        out += "\r\n";
    }
    return out;
}

bool TfrmEFInfo::SaveTo(const std::string& path) const {
    // Binary mode keeps TableText's CRLF line ends as they are, and trunc replaces an existing
    // file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string text = TableText();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // The stream state after close reports a failed write or close.
    return static_cast<bool>(file);
}

void TfrmEFInfo::miSaveTextClick(TObject*) {
    const std::string path = ChooseFile()(*this);
    // An empty path means the user gave up, and nothing is written or opened.
    if (path.empty()) return;
    if (!SaveTo(path)) {
        MessageDialogRequest r;
        r.text = GetLangText("TfrmEFInfo", "sSaveFailed", true, GB("文档保存失败 !"));
        r.caption = "Information";
        r.type = mtError;
        r.fontName = Font()->Name();
        r.fontCharset = Font()->Charset();
        ModalService().MessageDialog(r);
    }
    // Opened in any case: a partly written file shows how far it got.
    ShellOpen(path);
}

void TfrmEFInfo::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    // Ctrl+S saves as the menu item does, and Escape ends the modal window with mrCancel; key is
    // zeroed in both cases as handled.
    if (key == 'S' && shift.Contains(ssCtrl)) {
        key = 0;
        miSaveTextClick(this);
    } else if (key == VK_ESCAPE) {
        key = 0;
        SetModalResult(mrCancel);
    }
}

void ShowSignStatus(TComponent* owner, const Variant& rows) {
    // Created without an owner and freed here once ShowModal returns.
    auto* form = Construct<TfrmEFInfo>(nullptr);
    // Only a TfrmRadical owner with a converter passes its code pages and convert modes on.
    if (auto* document = dynamic_cast<TfrmRadical*>(owner); document && document->KlConverter && form->KlConverter) {
        const TCodeConverter& c = *document->KlConverter;
        form->KlConverter->UseSettings(c.SystemCodePage(), c.UICodePage(), c.DBCodePage(), c.UIConvertMode(),
                                       c.DBConvertMode());
    }
    form->ConvertCodePageOnce();
    form->SetCaption(form->GetLangText("TfrmEFInfo", "sCaption", true, GB("签核状况")));
    form->ShowRows(rows);
    form->ShowModal();
    Free(form);
    // The owner's window is activated again after the dialog is freed.
    if (auto* document = dynamic_cast<TForm*>(owner); document && document->Widget()) document->Widget()->activateWindow();
}

}  // namespace tv
