/*
 * Lists a copy of the centre's messages, one row each (received, sender, program, caption), and
 * selects the last row, the newest. Opening maps the selected row's index back into that copy, so
 * rows and `messages_` must stay in step. Only a message with a program reaches `OnOpenProgram`.
 * Escape closes the window; Enter without modifiers opens.
 */
#include "MessageCentreCF.h"

#include <QTreeWidget>

#include "MessageCentre.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Panel.h"
#include "res/MessageCentreCF.h"

namespace tv {

const TClassInfo& TfrmMessageCentre::StaticClass() {
    // Binds the resource's named controls and event handlers to these members by name, so each
    // string must match the name the resource uses.
    static const TClassInfo info = ClassBuilder<TfrmMessageCentre>("TfrmMessageCentre", &TShellForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::MessageCentreCF)
                                       .Field("lvMessages", &TfrmMessageCentre::lvMessages)
                                       .Field("pnlButtons", &TfrmMessageCentre::pnlButtons)
                                       .Field("btnOpen", &TfrmMessageCentre::btnOpen)
                                       .Field("btnClose", &TfrmMessageCentre::btnClose)
                                       .Method("lvMessagesDblClick", &TfrmMessageCentre::lvMessagesDblClick)
                                       .Method("btnOpenClick", &TfrmMessageCentre::btnOpenClick)
                                       .Method("btnCloseClick", &TfrmMessageCentre::btnCloseClick)
                                       .Method("FormKeyDown", &TfrmMessageCentre::FormKeyDown)
                                       .Build();
    return info;
}

void TfrmMessageCentre::ShowMessages(TMessageCentre& centre) {
    lvMessages->Items()->Clear();
    // The copy is rebuilt along with the rows so that row i shows `messages_[i]`; `btnOpenClick`
    // relies on this.
    messages_.clear();
    for (const TCentreMessage& m : centre.Messages()) {
        auto* item = static_cast<TListItem*>(lvMessages->Items()->Add());
        item->SetCaption(m.received);
        item->SubItems()->Add(m.sender);
        item->SubItems()->Add(m.program);
        item->SubItems()->Add(m.caption);
        messages_.push_back(m);
    }
    // Showing the list counts as reading it: `Unread()` is 0 until the next `Add`.
    centre.MarkAllRead();
    if (!messages_.empty()) {
        // `Tree()` may be null. With three messages, row index 2 is selected.
        if (QTreeWidget* tree = lvMessages->Tree())
            tree->setCurrentItem(tree->topLevelItem(static_cast<int>(messages_.size()) - 1));
    }
    SetActiveControl(lvMessages);
}

void TfrmMessageCentre::btnOpenClick(TObject*) {
    QTreeWidget* tree = lvMessages->Tree();
    if (!tree || !tree->currentItem()) return;
    const int row = tree->indexOfTopLevelItem(tree->currentItem());
    // Messages without a link have an empty program and open nothing.
    if (row < 0 || row >= static_cast<int>(messages_.size()) || messages_[row].program.empty()) return;
    if (OnOpenProgram) OnOpenProgram(messages_[row]);
}

void TfrmMessageCentre::lvMessagesDblClick(TObject* sender) { btnOpenClick(sender); }
void TfrmMessageCentre::btnCloseClick(TObject*) { Close(); }

void TfrmMessageCentre::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_ESCAPE) {
        // Zeroing the key marks it handled after the form acts on it.
        key = 0;
        Close();
    } else if (key == VK_RETURN && shift.Empty()) {
        key = 0;
        btnOpenClick(this);
    }
}

}  // namespace tv
