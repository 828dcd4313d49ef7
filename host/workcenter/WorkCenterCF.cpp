/*
 * Implements the shell's main window. Its class registration binds the resource's controls and
 * event handlers by name; Attach takes a work center and fills the program list and status bar
 * from it; and the menu and list handlers either open the selected program or forward to the
 * callbacks the application sets. TBusy is a nestable guard shared by opening and reloading: the
 * outermost guard sets the wait cursor and a working text, and its end restores the cursor and
 * repaints the status. Closing asks the work center to close every program window and lets the
 * form close only when none remains.
 */
#include "WorkCenterCF.h"

#include <QApplication>
#include <QTreeWidget>

#include "RightsMask.h"
#include "WorkCenter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/Format.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StatusBar.h"
#include "res/WorkCenterCF.h"

namespace tv {

namespace {

// The rights a mask grants as letters: A add, E edit, D delete, Q query, P print, C confirm,
// U cancel confirmation, V void.
std::string RightsLetters(int mask) {
    // Builds the letters in the fixed order A E D Q P C U V. For example, a mask with only the add
    // and query bits gives "AQ", and a zero mask gives an empty string.
    std::string s;
    for (auto [bit, letter] : {std::pair{rbAdd, 'A'}, {rbEdit, 'E'}, {rbDelete, 'D'}, {rbQuery, 'Q'},
                               {rbPrint, 'P'}, {rbConfirm, 'C'}, {rbUnconfirm, 'U'}, {rbVoid, 'V'}})
        if (mask & bit) s += letter;
    return s;
}

}  // namespace

// Built once, on the first call. Each field and handler is registered under the name given beside
// it, with TShellForm's class info as the parent.
const TClassInfo& TfrmWorkCenter::StaticClass() {
    static const TClassInfo info = ClassBuilder<TfrmWorkCenter>("TfrmWorkCenter", &TShellForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::WorkCenterCF)
                                       .Field("lblPrograms", &TfrmWorkCenter::lblPrograms)
                                       .Field("lvPrograms", &TfrmWorkCenter::lvPrograms)
                                       .Field("sbMain", &TfrmWorkCenter::sbMain)
                                       .Method("lvProgramsDblClick", &TfrmWorkCenter::lvProgramsDblClick)
                                       .Method("lvProgramsKeyDown", &TfrmWorkCenter::lvProgramsKeyDown)
                                       .Method("miOpenClick", &TfrmWorkCenter::miOpenClick)
                                       .Method("miRefreshClick", &TfrmWorkCenter::miRefreshClick)
                                       .Method("miLogoutClick", &TfrmWorkCenter::miLogoutClick)
                                       .Method("miExitClick", &TfrmWorkCenter::miExitClick)
                                       .Method("miMessageCentreClick", &TfrmWorkCenter::miMessageCentreClick)
                                       .Method("miHelpClick", &TfrmWorkCenter::miHelpClick)
                                       .Method("FormClose", &TfrmWorkCenter::FormClose)
                                       .Method("FormCloseQuery", &TfrmWorkCenter::FormCloseQuery)
                                       .Build();
    return info;
}

// Stores the pointer without owning it, so it must be replaced or cleared before that work center
// is destroyed.
void TfrmWorkCenter::Attach(TWorkCenter* workCenter, const std::string& serverText) {
    wc_ = workCenter;
    serverText_ = serverText;
    RefreshPrograms();
    RefreshStatus();
}

// Rebuilds the list from scratch and leaves it empty when detached. The columns are code, name,
// module and rights. Names go through DisplayName only for code page 437; every other code page
// uses ToDisplay of the raw name. The first row is marked both as selected and as the tree's
// current item, since SelectedProgram reads the current item.
void TfrmWorkCenter::RefreshPrograms() {
    lvPrograms->Items()->Clear();
    if (!wc_) return;
    const int ui = wc_->Session().uiCodePage;
    for (const TProgramEntry& p : wc_->Programs()) {
        auto* item = static_cast<TListItem*>(lvPrograms->Items()->Add());
        item->SetCaption(p.code);
        item->SubItems()->Add(ui == 437 ? p.DisplayName(ui) : ToDisplay(p.name));
        item->SubItems()->Add(p.module);
        const int mask = RightsMaskOf(p.powerData);
        // A program whose power data yields no rights shows the no-rights text instead of an empty
        // cell.
        item->SubItems()->Add(mask ? RightsLetters(mask) : LangText("sNoRights", Gb("无")));
    }
    if (lvPrograms->Items()->Count() > 0) {
        lvPrograms->SetSelected(0, true);
        if (QTreeWidget* tree = lvPrograms->Tree()) tree->setCurrentItem(tree->topLevelItem(0));
    }
    SetActiveControl(lvPrograms);
}

// Expects four panels: user@company, the server text, the open window count and the unread message
// count. With fewer panels it does nothing, and when detached it blanks all four.
void TfrmWorkCenter::RefreshStatus() {
    if (!sbMain || sbMain->Panels()->Count() < 4) return;
    if (!wc_) {
        for (int i = 0; i < 4; ++i) sbMain->Panel(i)->SetText("");
        return;
    }
    sbMain->Panel(0)->SetText(wc_->Session().user + "@" + wc_->Session().company);
    sbMain->Panel(1)->SetText(serverText_);
    // TBusy also writes its working text to panel 2; this overwrites it once the outermost guard
    // ends.
    sbMain->Panel(2)->SetText(Format(LangText("sWindows", Gb("作业窗口: %d")), {static_cast<int>(wc_->OpenWindowCount())}));
    sbMain->Panel(3)->SetText(Format(LangText("sMessages", Gb("新消息: %d")), {static_cast<int>(wc_->MessageCentre().Unread())}));
}

// Reads the tree's current item, not the selection flag, and maps it back to a row. No current
// item, or a row outside the list's range, gives an empty code.
std::string TfrmWorkCenter::SelectedProgram() const {
    QTreeWidget* tree = lvPrograms ? lvPrograms->Tree() : nullptr;
    if (!tree || !tree->currentItem()) return {};
    const int row = tree->indexOfTopLevelItem(tree->currentItem());
    return row >= 0 && row < lvPrograms->Items()->Count() ? lvPrograms->Item(row)->Caption() : std::string();
}

// Does nothing when detached or when no program is selected. Otherwise the open runs under a busy
// guard, which may be nested inside another.
void TfrmWorkCenter::OpenSelected() {
    const std::string code = SelectedProgram();
    if (!wc_ || code.empty()) return;
    TBusy busy(this);
    wc_->OpenProgram(code);
}

// busy_ counts nested guards; only the step from 0 to 1 sets the wait cursor and working text, so
// an inner guard changes nothing. processEvents without user input lets the text paint before the
// blocking call, without letting clicks or keys in meanwhile.
TfrmWorkCenter::TBusy::TBusy(TfrmWorkCenter* form) : form_(form) {
    if (form_->busy_++ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Panel 2 is written only when the bar has at least three panels.
        if (form_->sbMain && form_->sbMain->Panels()->Count() > 2)
            form_->sbMain->Panel(2)->SetText(form_->LangText("sWorking", Gb("处理中...")));
        // Painted before the call holds the thread.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Only the guard that brings the count back to zero restores the cursor, matching the single
// setOverrideCursor call. That guard also refreshes the status, which replaces the working text.
TfrmWorkCenter::TBusy::~TBusy() {
    if (--form_->busy_ == 0) {
        QApplication::restoreOverrideCursor();
        form_->RefreshStatus();
    }
}

void TfrmWorkCenter::lvProgramsDblClick(TObject*) { OpenSelected(); }

// Only a bare Enter opens a program; the key is cleared so that it is not handled a second time.
void TfrmWorkCenter::lvProgramsKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_RETURN && shift.Empty()) {
        key = 0;
        OpenSelected();
    }
}

void TfrmWorkCenter::miOpenClick(TObject*) { OpenSelected(); }
// The reload runs under the busy guard, and only if the application has set a reload callback.
void TfrmWorkCenter::miRefreshClick(TObject*) {
    if (OnReload) {
        TBusy busy(this);
        OnReload();
    }
}
void TfrmWorkCenter::miLogoutClick(TObject*) {
    if (OnLogout) OnLogout();
}
// Exit goes through Close, so FormCloseQuery decides first and FormClose then calls OnExit.
void TfrmWorkCenter::miExitClick(TObject*) { Close(); }
void TfrmWorkCenter::miMessageCentreClick(TObject*) {
    if (OnMessageCentre) OnMessageCentre();
}
void TfrmWorkCenter::miHelpClick(TObject*) {
    if (OnHelp) OnHelp();
}

// With no work center attached, canClose keeps its incoming value. Otherwise a single window that
// keeps an unsaved edit leaves the count at 1 and canClose false.
void TfrmWorkCenter::FormCloseQuery(TObject*, bool& canClose) {
    // Each program window may still ask to save: the shell ends only when all have gone.
    if (wc_) {
        wc_->CloseAll();
        canClose = wc_->OpenWindowCount() == 0;
    }
}

// The form is hidden rather than destroyed, because the application frees it in its own
// destructor; OnExit then quits the event loop.
void TfrmWorkCenter::FormClose(TObject*, TCloseAction& action) {
    action = caHide;
    if (OnExit) OnExit();
}

}  // namespace tv
