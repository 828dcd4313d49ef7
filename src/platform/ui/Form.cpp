/*
 * TForm is a top-level window whose widget is a FormWindow: a Qt window holding an optional menu
 * bar above a client widget, which it lays out again on every resize and bounds change. Showing,
 * hiding, closing and modal runs go through SetVisible, Close and ShowModal. ShowModal loops on
 * the modal service until ModalResult is set, and CloseModal then lets the close events accept or
 * refuse that result. Release and ShowModal keep a weak_ptr to alive_ so that, once events have
 * run, they can tell whether the form was freed meanwhile. Menu and ActiveControl are held through
 * free notification, so Notification clears them when those components are freed.
 */
#include "platform/ui/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "platform/component/ClassBuilder.h"
#include "platform/component/ResourceLoader.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/UiClasses.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

// The form's window: an optional menu bar above the client area where controls are placed.
class FormWindow : public QWidget {
public:
    FormWindow() : QWidget(nullptr, Qt::Window), client_(new QWidget(this)) {
        client_->setObjectName("client");
    }
    void Attach(TForm* form) { form_ = form; }
    QWidget* Client() const { return client_; }
    // The old bar is hidden and unparented so it is not deleted along with this window; Layout
    // then places the new bar, or gives the whole area to the client when bar is null.
    void SetMenuBar(QMenuBar* bar) {
        if (menuBar_ && menuBar_ != bar) {
            menuBar_->hide();
            menuBar_->setParent(nullptr);
        }
        menuBar_ = bar;
        if (bar) {
            bar->setParent(this);
            bar->show();
        }
        Layout();
    }
    int MenuHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        Layout();
    }
    // The system close is always ignored here and handed to TForm::Close, so OnCloseQuery and
    // OnClose decide whether the window really goes; the call runs under RunGuarded.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (form_) RunGuarded([this] { form_->Close(); });
    }

public:
    // The bar takes its size-hint height at the top and the client takes the rest, clamped at
    // zero: a 240-pixel window with a 22-pixel bar gives a client at y 22 that is 218 high.
    // Realign then repositions the form's controls for the new client size.
    void Layout() {
        int top = MenuHeight();
        if (menuBar_) menuBar_->setGeometry(0, 0, width(), top);
        client_->setGeometry(0, top, width(), std::max(0, height() - top));
        if (form_) form_->Realign();
    }

private:
    TForm* form_ = nullptr;
    QWidget* client_;
    // QPointer turns null if the menu bar is deleted elsewhere, so SetMenuBar and MenuHeight never
    // use a dead bar.
    QPointer<QMenuBar> menuBar_;
};

namespace {
// Each list names the values in the same order as the matching enum in Form.h, so the two must be
// kept in step.
const TEnumInfo kFormStyles{{"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const TEnumInfo kWindowStates{{"wsNormal", "wsMinimized", "wsMaximized"}};
const TEnumInfo kPositions{{"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                            "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
const TEnumInfo kBorderStyles{{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo kBorderIcons{{"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
}  // namespace

const TClassInfo& TForm::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TForm>("TForm", &TWinControl::StaticClass())
            .Creatable()
            .Int("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth)
            .Int("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight)
            .Int("ModalResult", &TForm::ModalResult, &TForm::SetModalResult)
            .Enum("FormStyle", kFormStyles, &TForm::FormStyle, &TForm::SetFormStyle)
            .Enum("WindowState", kWindowStates, &TForm::WindowState, &TForm::SetWindowState)
            .Enum("Position", kPositions, &TForm::Position, &TForm::SetPosition)
            .Enum("BorderStyle", kBorderStyles, &TForm::BorderStyle, &TForm::SetBorderStyle)
            .Set("BorderIcons", kBorderIcons, &TForm::BorderIcons, &TForm::SetBorderIcons)
            .Bool("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview)
            .Object<TMainMenu>("Menu", &TForm::Menu, &TForm::SetMenu)
            .Object<TWinControl>("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl)
            .Event("OnCreate", &TForm::OnCreate)
            .Event("OnDestroy", &TForm::OnDestroy)
            .Event("OnShow", &TForm::OnShow)
            .Event("OnHide", &TForm::OnHide)
            .Event("OnClose", &TForm::OnClose)
            .Event("OnCloseQuery", &TForm::OnCloseQuery)
            .Event("OnActivate", &TForm::OnActivate)
            .Event("OnDeactivate", &TForm::OnDeactivate)
            .Build();
    return info;
}

// TControl::SetVisible is called rather than the override, so no OnShow fires and no window
// appears while the form is being built.
TForm::TForm(TComponent* owner) : TWinControl(owner, NewWidget<FormWindow>()) {
    Window()->Attach(this);
    TControl::SetVisible(false);
    Widget()->resize(320, 240);
}

// Resetting alive_ expires the weak pointers held by pending Release timers and running ShowModal
// loops, so they stop touching this object; detaching stops a late closeEvent from reaching it.
TForm::~TForm() {
    alive_.reset();
    if (Window()) Window()->Attach(nullptr);
}

FormWindow* TForm::Window() const { return static_cast<FormWindow*>(Widget()); }

// UI classes are registered before the resources are read, so the resources can create any
// control; OnCreate fires only after the properties are loaded.
void TForm::AfterConstruction() {
    RegisterUiClasses();
    InitInheritedComponent(*this, StaticClass());
    OnCreate(this);
}

// The Destroying check makes this run only once. A modal form first wakes the modal service, then
// OnDestroy sees the form whole before its components are freed.
void TForm::BeforeDestruction() {
    if (Destroying()) return;
    TWinControl::BeforeDestruction();
    if (modal_) ModalService().ModalResultChanged(*this);
    OnDestroy(this);
    DestroyComponents();
}

QWidget* TForm::ClientWidget() const { return Window() ? Window()->Client() : nullptr; }
int TForm::ClientWidth() const { return Width(); }
// The menu bar's height is excluded here and added back in SetClientHeight: a client height of 200
// under a 22-pixel bar sets Height to 222.
int TForm::ClientHeight() const { return Window() ? Height() - Window()->MenuHeight() : 0; }
void TForm::SetClientWidth(int v) { SetWidth(v); }
void TForm::SetClientHeight(int v) { SetHeight(v + (Window() ? Window()->MenuHeight() : 0)); }

void TForm::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    if (Window()) Window()->Layout();
}

void TForm::UpdateTexts() {
    if (Widget()) Widget()->setWindowTitle(Decode(Caption()));
}

// Unchanged visibility returns early so OnShow and OnHide never fire twice. Any of the four centre
// positions centres the window on the primary screen's available area, and only on the first
// showing. With 1920 by 1040 available, the centre is (959, 519), so a 320 by 240 window moves to
// (799, 399).
void TForm::SetVisible(bool visible) {
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    QWidget* w = Widget();
    if (visible) {
        DoShow();
        if (!w) return;
        if (!shownOnce_ && (position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter ||
                            position_ == poOwnerFormCenter)) {
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                QRect r = s->availableGeometry();
                w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
            }
        }
        shownOnce_ = true;
        switch (windowState_) {
            case wsMinimized: w->showMinimized(); break;
            case wsMaximized: w->showMaximized(); break;
            case wsNormal: w->show(); break;
        }
    } else {
        // The window is hidden before DoHide, so OnHide runs after it is gone.
        if (w) w->hide();
        DoHide();
    }
}

// The state is always stored; a hidden form applies it on its next SetVisible(true).
void TForm::SetWindowState(TWindowState s) {
    windowState_ = s;
    if (!Visible() || !Widget()) return;
    switch (s) {
        case wsMinimized: Widget()->showMinimized(); break;
        case wsMaximized: Widget()->showMaximized(); break;
        case wsNormal: Widget()->showNormal(); break;
    }
}

// Only fsStayOnTop maps to a window flag; the other styles are only stored.
void TForm::SetFormStyle(TFormStyle s) {
    formStyle_ = s;
    if (Widget()) Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
}

// mrNone does not wake the modal service; any other result does, so ShowModal's loop can check it.
void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (modal_ && result != mrNone) ModalService().ModalResultChanged(*this);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

// A modal form only sets mrCancel here; its close events run later in CloseModal from ShowModal's
// loop. The default action is caHide, and OnClose may change it.
void TForm::Close() {
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    switch (action) {
        case caNone: break;
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Release(); break;
    }
}

// A refused close or caNone puts the result back to mrNone, so ShowModal waits again. caFree
// schedules Release; other actions leave the result, and EndModal then hides the form.
void TForm::CloseModal() {
    TCloseAction action = caHide;
    if (!CloseQuery())
        action = caNone;
    else
        DoClose(action);
    if (action == caNone) modalResult_ = mrNone;
    else if (action == caFree) Release();
}

// Freeing waits for a zero-delay timer, so the handlers still on the stack finish first. The weak
// copy lets the timer do nothing if the form was freed before it fires, including by an earlier
// Release.
void TForm::Release() {
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (!alive.expired()) RunGuarded([this] { Free(this); });
    });
}

// Throws when the form is visible, disabled or already modal. After each wait, a freed form
// returns mrCancel without touching any member. On an exception a live form ends modal mode before
// the exception is rethrown. The result is read before EndModal, which hides the form and fires
// OnHide.
int TForm::ShowModal() {
    if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    std::weak_ptr<bool> alive = alive_;
    modal_ = true;
    modalResult_ = mrNone;
    if (Widget()) Widget()->setWindowModality(Qt::ApplicationModal);
    try {
        SetVisible(true);
        do {
            ModalService().WaitModal(*this);
            if (alive.expired()) return mrCancel;
            if (modalResult_ != mrNone) CloseModal();
        } while (modalResult_ == mrNone);
    } catch (...) {
        if (!alive.expired()) EndModal();
        throw;
    }
    int result = modalResult_;
    EndModal();
    return result;
}

void TForm::EndModal() {
    modal_ = false;
    SetVisible(false);
    if (Widget()) Widget()->setWindowModality(Qt::NonModal);
}

// Swapping free notifications lets Notification clear menu_ if the menu is freed while it is
// attached.
void TForm::SetMenu(TMainMenu* menu) {
    if (menu_) menu_->RemoveFreeNotification(this);
    menu_ = menu;
    if (menu) menu->FreeNotification(this);
    if (Window()) Window()->SetMenuBar(menu ? menu->MenuBar() : nullptr);
}

// Focus moves at once only when the form is visible and the control can take focus.
void TForm::SetActiveControl(TWinControl* control) {
    if (activeControl_) activeControl_->RemoveFreeNotification(this);
    activeControl_ = control;
    if (control) {
        control->FreeNotification(this);
        if (Visible() && control->CanFocus()) control->SetFocus();
    }
}

// Only removals matter: a freed menu is also taken off the window, and a freed active control
// simply becomes null.
void TForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == menu_) {
        menu_ = nullptr;
        if (Window()) Window()->SetMenuBar(nullptr);
    }
    if (component == activeControl_) activeControl_ = nullptr;
}

// winId creates the native window when there is none yet, so a live widget never gives 0.
std::uintptr_t TForm::Handle() const { return Widget() ? static_cast<std::uintptr_t>(Widget()->winId()) : 0; }

void TForm::BringToFront() {
    if (!Widget()) return;
    Widget()->raise();
    Widget()->activateWindow();
}

// Result starts at 0, so a message that no WndProc answers returns 0.
std::intptr_t TForm::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

}  // namespace tv
