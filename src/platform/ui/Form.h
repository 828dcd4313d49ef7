#pragma once
// Forms: top-level windows built from their class chain's resources.
//
// Create with Construct<TfrmX>(owner): the resources are read, then OnCreate fires. Free()
// fires OnDestroy while the form is whole, then frees its components. Show and hide fire
// OnShow (before the window appears) and OnHide (after it is gone); Close asks OnCloseQuery,
// then OnClose chooses what closing means (hide, free, minimise or nothing). ShowModal runs
// through the modal service until ModalResult is set.

#include <QPointer>
#include <cstdint>
#include <memory>

#include "platform/ui/WinControl.h"

namespace tv {

class TMainMenu;
class FormWindow;

enum TCloseAction : int { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };

TV_DECLARE_EXCEPTION(EInvalidOperation, Exception)

// A message sent to a form by number: the system's controls ask their form for something this
// way (the look-up window of an edit is WM_USER + 10 with the edit as LParam).
inline constexpr unsigned WM_USER = 0x0400;
struct TMessage {
    unsigned Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    void AfterConstruction() override;
    void BeforeDestruction() override;

    QWidget* ClientWidget() const override;
    QWidget* ClientOrigin() const override { return ClientWidget(); }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v);
    void SetClientHeight(int v);

    void SetVisible(bool visible) override;
    void SetBounds(int left, int top, int width, int height) override;
    int ShowModal();
    void Close();
    bool CloseQuery();
    // Frees the form once the events in progress are done.
    void Release();
    bool IsModal() const noexcept { return modal_; }
    int ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(int result);

    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    TWindowState WindowState() const noexcept { return windowState_; }
    void SetWindowState(TWindowState s);
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s) { borderStyle_ = s; }
    std::uint32_t BorderIcons() const noexcept { return borderIcons_; }
    void SetBorderIcons(std::uint32_t b) { borderIcons_ = b; }
    bool KeyPreview() const noexcept { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    TMainMenu* Menu() const noexcept { return menu_; }
    void SetMenu(TMainMenu* menu);
    TWinControl* ActiveControl() const noexcept { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    // Hands the message to WndProc at once and returns its result.
    std::intptr_t Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam);

    // The window handle, creating the native window when needed.
    std::uintptr_t Handle() const;
    void BringToFront();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    // Forms that answer messages override this and pass the others on to the inherited one.
    virtual void WndProc(TMessage& message) { (void)message; }
    virtual void DoShow() { OnShow(this); }
    virtual void DoHide() { OnHide(this); }
    virtual void DoClose(TCloseAction& action) { OnClose(this, action); }
    void UpdateTexts() override;

private:
    friend class FormWindow;
    void CloseModal();
    void EndModal();
    FormWindow* Window() const;

    int modalResult_ = 0;
    bool modal_ = false;
    bool shownOnce_ = false;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    std::uint32_t borderIcons_ = 0x7;
    bool keyPreview_ = false;
    TMainMenu* menu_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tv
