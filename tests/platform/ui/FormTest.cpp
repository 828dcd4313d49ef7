/*
 * Builds TfrmDemo from its resource for each test and checks the resulting form. The tests cover
 * component order, names and parents, property access by name, text decoding by font charset and
 * parent fonts. They also cover offscreen rendering, alignment, the show, hide and close handler
 * order, window state, deferred freeing and scripted modal runs. The fixture points the form's log
 * at its own vector and frees the form on teardown, unless a test has already freed it and set the
 * pointer to null.
 */
#include "platform/ui/Form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

#include "DemoForm_p.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/StatusBar.h"

namespace tv::test {
namespace {

// Turns UTF-8 literals into GB bytes, the form in which the form's texts are stored and compared.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// Share of pixels in the image that differ clearly from its corner colour.
double InkShare(const QImage& img) {
    // The top-left pixel is taken as the background. A pixel counts as ink only when its grey
    // level differs by more than 60 of 255, so faint antialiasing does not count.
    QRgb bg = img.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y);
            if (std::abs(qGray(p) - qGray(bg)) > 60) ++ink;
        }
    return static_cast<double>(ink) / (img.width() * img.height());
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // The log is attached only after construction, so handlers that run while the resource
        // loads are not recorded.
        form = Construct<TfrmDemo>(nullptr);
        form->log = &log;
    }
    void TearDown() override {
        // Tests that free the form themselves set the pointer to null, so it is not freed twice.
        if (form) Free(form);
    }
    TfrmDemo* form = nullptr;
    std::vector<std::string> log;
};

TEST_F(FormTest, AResourceBuildsTheFormWithItsComponentsInOrder) {
    EXPECT_EQ(form->Name(), "frmDemo");
    std::vector<std::string> names;
    // The list follows resource order with nested children included, because the form owns every
    // component whatever its parent.
    for (int i = 0; i < form->ComponentCount(); ++i) names.push_back(form->Components(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"pnlTop", "lblKind", "edKind", "cboUnit", "chkDone", "btnOk", "pgMain",
                                               "tbsHead", "tbsBody", "sbMain", "mnuMain", "miFile", "miSave", "miLine"}));
    // FindComponent matches names without regard to case.
    EXPECT_EQ(form->lblKind, form->FindComponent("LBLKIND"));
    // Nesting gave the controls their parents; the form owns them all.
    auto* panel = form->Find<TWinControl>("pnlTop");
    EXPECT_EQ(form->lblKind->Parent(), panel);
    EXPECT_EQ(panel->ControlCount(), 5);
    EXPECT_EQ(form->lblKind->Owner(), form);
    EXPECT_EQ(form->Caption(), Gb("设备运转量录入"));
    // ImeName, read through the property system, comes back as GB bytes just like the caption.
    EXPECT_EQ(GetStrProp(form->FindComponent("edKind"), "ImeName"), Gb("中文 (简体) - 微软拼音"));
    auto* combo = form->Find<TComboBox>("cboUnit");
    EXPECT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(combo->Combo()->itemText(1), QString::fromUtf8("公里"));
}

TEST_F(FormTest, ComponentsChangeByNameAndShowTheNewValues) {
    TComponent* ok = form->FindComponent("btnOk");
    // Property names match in any case, and each set reaches the Qt widget at once. Enumerated
    // properties such as State and Align read back as their identifier strings.
    SetPropValue(ok, "caption", Variant(Gb("保存")));
    SetPropValue(ok, "ENABLED", Variant(false));
    SetPropValue(form->FindComponent("chkDone"), "Checked", Variant(true));
    SetPropValue(form->FindComponent("cboUnit"), "itemindex", Variant(1));
    EXPECT_EQ(form->btnOk->Button()->text(), QString::fromUtf8("保存"));
    EXPECT_FALSE(form->btnOk->Button()->isEnabled());
    EXPECT_EQ(GetPropValue(form->FindComponent("chkDone"), "State"), Variant("cbChecked"));
    EXPECT_EQ(form->Find<TComboBox>("cboUnit")->Text(), Gb("公里"));
    EXPECT_EQ(GetPropValue(form->FindComponent("pgMain"), "Align"), Variant("alClient"));
}

TEST_F(FormTest, FontPathsAreNotPropertyNames) {
    // "Font.Size" is a resource path, not a property name; by name one reaches the font object.
    TComponent* label = form->FindComponent("lblKind");
    // A dotted path is not a property name, so the property system rejects it with EPropertyError.
    EXPECT_THROW(SetPropValue(label, "Font.Size", Variant(14)), EPropertyError);
    auto* font = dynamic_cast<TFont*>(GetObjectProp(label, "Font"));
    ASSERT_NE(font, nullptr);
    SetPropValue(font, "Size", Variant(14));
    EXPECT_EQ(form->lblKind->Label()->font().pointSize(), 14);
    // Changing the label's own font switches ParentFont off.
    EXPECT_FALSE(form->lblKind->ParentFont());
}

TEST_F(FormTest, TextsAreDecodedByTheirFontsCharacterSet) {
    // Two bytes that are one character in GB and another in BIG5.
    const std::string bytes = "\xB1\xA1";
    // The caption is kept as bytes and decoded for the widget through the code page of the font's
    // charset. Changing the charset re-decodes the same bytes into different text.
    form->lblKind->SetCaption(bytes);
    EXPECT_EQ(form->lblKind->Label()->text(), QString::fromStdU16String(MultiByteToWide(bytes, CP_GB)));
    form->lblKind->Font()->SetCharset(CHINESEBIG5_CHARSET);
    EXPECT_EQ(form->lblKind->Label()->text(), QString::fromStdU16String(MultiByteToWide(bytes, CP_BIG5)));
    EXPECT_NE(form->lblKind->Label()->text(), QString::fromStdU16String(MultiByteToWide(bytes, CP_GB)));
    form->lblKind->Font()->SetCharset(DEFAULT_CHARSET);
    // DEFAULT_CHARSET falls back to the system code page.
    EXPECT_EQ(form->lblKind->CodePage(), SystemCodePage());
}

TEST_F(FormTest, ParentFontFollowsTheParentUntilTheControlsOwnFontChanges) {
    auto* edit = form->Find<TEdit>("edKind");
    ASSERT_TRUE(edit->ParentFont());
    // While ParentFont holds, the edit takes the form's charset through the panel, and later
    // changes to the form's font follow.
    EXPECT_EQ(edit->Font()->Charset(), GB2312_CHARSET);  // from the form through the panel
    form->Font()->SetSize(13);
    EXPECT_EQ(edit->Font()->Size(), 13);
    // Setting the edit's own size breaks the link, so form changes stop reaching it until
    // SetParentFont(true) takes the parent's font again.
    edit->Font()->SetSize(8);
    EXPECT_FALSE(edit->ParentFont());
    form->Font()->SetSize(15);
    EXPECT_EQ(edit->Font()->Size(), 8);
    edit->SetParentFont(true);
    EXPECT_EQ(edit->Font()->Size(), 15);
}

TEST_F(FormTest, ShownOffscreenTheChineseCaptionsRenderAsGlyphs) {
    form->Show();
    QApplication::processEvents();
    QPixmap shot = form->Widget()->grab();
    // The shot goes to TV_BUILD_DIR when that is set, otherwise to the working directory, so it
    // can be inspected after a run.
    const char* dir = std::getenv("TV_BUILD_DIR");
    std::string path = std::string(dir ? dir : ".") + "/FormTest-frmDemo.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));

    QLabel* label = form->lblKind->Label();
    const QString text = label->text();
    EXPECT_EQ(text, QString::fromUtf8("单据性质"));
    QFontMetrics metrics(label->font());
    // Each character needs its own glyph, so a font that covers only part of the caption fails
    // here.
    for (QChar ch : text) EXPECT_TRUE(metrics.inFont(ch)) << "no glyph for U+" << std::hex << static_cast<int>(ch.unicode());
    // The substitute for SimSun is a font that has CJK glyphs, not a box-drawing fallback.
    EXPECT_TRUE(QFontInfo(label->font()).family().contains("CJK") ||
                QFontInfo(label->font()).family().contains("WenQuanYi"))
        << QFontInfo(label->font()).family().toStdString();
    QImage labelImage = label->grab().toImage();
    // More than 3% of the label's pixels must be ink.
    EXPECT_GT(InkShare(labelImage), 0.03);
    // Four glyphs need clearly more ink than an empty label of the same size.
    form->lblKind->SetAutoSize(false);
    form->lblKind->SetCaption("");
    EXPECT_LT(InkShare(label->grab().toImage()), 0.005);
}

TEST_F(FormTest, TabsMenusAndStatusPanelsTakeTheirResourceValues) {
    auto* pages = form->Find<TPageControl>("pgMain");
    ASSERT_EQ(pages->PageCount(), 2);
    // The resource hides the second tab, and setting TabVisible by name shows it again.
    EXPECT_TRUE(pages->Tabs()->isTabVisible(0));
    EXPECT_FALSE(pages->Tabs()->isTabVisible(1));
    EXPECT_EQ(pages->Tabs()->tabText(0), QString::fromUtf8("单头"));
    SetPropValue(form->FindComponent("tbsBody"), "TabVisible", Variant(true));
    EXPECT_TRUE(pages->Tabs()->isTabVisible(1));

    auto* save = form->Find<TMenuItem>("miSave");
    EXPECT_EQ(save->Parent(), form->FindComponent("miFile"));
    // The shortcut and the '&S' accelerator come from the resource. Triggering the action runs
    // miSaveClick, which logs 'save'.
    EXPECT_EQ(save->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(save->Action()->text(), QString::fromUtf8("保存(&S)"));
    save->Action()->trigger();
    EXPECT_EQ(log, std::vector<std::string>{"save"});
    EXPECT_TRUE(form->Find<TMenuItem>("miLine")->Action()->isSeparator());

    auto* status = form->Find<TStatusBar>("sbMain");
    ASSERT_EQ(status->Panels()->Count(), 2);
    EXPECT_EQ(status->PanelText(0), QString::fromUtf8("就绪"));
    EXPECT_EQ(status->Panel(0)->Width(), 150);
}

TEST_F(FormTest, AlignedControlsFillTheClientArea) {
    // At 500 by 300 the top panel spans the full width from y 0, and the status bar ends at the
    // client height. The page control starts at 90 and fills the remaining height between the two.
    form->SetBounds(0, 0, 500, 300);
    auto* panel = form->Find<TControl>("pnlTop");
    auto* status = form->Find<TControl>("sbMain");
    auto* pages = form->Find<TControl>("pgMain");
    EXPECT_EQ(panel->Top(), 0);
    EXPECT_EQ(panel->Width(), 500);
    EXPECT_EQ(status->Top() + status->Height(), form->ClientHeight());
    EXPECT_EQ(pages->Top(), 90);
    EXPECT_EQ(pages->Height(), form->ClientHeight() - 90 - status->Height());
}

TEST_F(FormTest, ShowHideAndCloseRunTheFormsHandlersInOrder) {
    form->Show();
    EXPECT_TRUE(form->Widget()->isVisible());
    form->allowClose = false;
    form->Close();  // refused by OnCloseQuery
    EXPECT_TRUE(form->Visible());
    form->allowClose = true;
    form->Close();  // the default action hides
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Widget()->isVisible());
    // The refused close ran OnCloseQuery only. The accepted one ran OnCloseQuery, then OnClose,
    // then OnHide as the hide took effect.
    EXPECT_EQ(log, (std::vector<std::string>{"show", "closequery", "closequery", "close", "hide"}));
}

TEST_F(FormTest, TheWindowStateIsTheWindowsOwnWhileShown) {
    form->Show();
    QWidget* w = form->Widget();
    // What the window system reports after the user's minimise and maximise buttons.
    const struct {
        Qt::WindowState user;
        TWindowState seen;
    } cases[] = {{Qt::WindowMinimized, wsMinimized}, {Qt::WindowMaximized, wsMaximized}, {Qt::WindowNoState, wsNormal}};
    for (const auto& c : cases) {
        // State set directly on the widget, as the window system would set it, is what WindowState
        // reports.
        w->setWindowState(c.user);
        EXPECT_EQ(form->WindowState(), c.seen) << c.user;
    }
    w->setWindowState(Qt::WindowMinimized);
    // SetWindowState changes the widget itself, so the minimised flag is cleared there too.
    form->SetWindowState(wsNormal);
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(form->WindowState(), wsNormal);
    // Hidden and shown again, the window comes back as the user left it.
    w->setWindowState(Qt::WindowMinimized);
    // Hide keeps the last window state, and Show brings it back.
    form->Hide();
    EXPECT_EQ(form->WindowState(), wsMinimized);
    form->Show();
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
}

TEST_F(FormTest, ClosingWithFreeReleasesTheFormAfterTheEventInProgress) {
    form->Show();
    // With caFree the form is not deleted inside Close. The later processEvents call runs
    // OnDestroy, which proves the form was still usable right after Close.
    form->closeAction = caFree;
    form->Close();
    EXPECT_EQ(log.back(), "close");  // still alive while the close handler's caller runs
    bool freed = false;
    form->OnDestroy = [&](TObject*) { freed = true; };
    QApplication::processEvents();
    EXPECT_TRUE(freed);
    // The form is already gone, so the pointer is cleared to keep TearDown from freeing it again.
    form = nullptr;
}

TEST_F(FormTest, ShowModalEndsWithTheButtonsModalResult) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    // The scripted service runs this answer while the form is modal. Clicking btnOk ends the modal
    // run with mrOk.
    modal.AnswerForm([](TForm& f) { static_cast<TfrmDemo&>(f).btnOk->Click(); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->IsModal());
    // The modal run ends through the normal close path: OnCloseQuery, then OnClose, then OnHide.
    EXPECT_EQ(log, (std::vector<std::string>{"show", "ok", "closequery", "close", "hide"}));
    ASSERT_EQ(modal.Shown().size(), 1u);
    EXPECT_EQ(modal.Shown()[0].formClass, "TfrmDemo");
}

TEST_F(FormTest, ARefusedModalCloseKeepsTheFormUp) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    // Answers are used in order. The first sets mrOk but the close query refuses, so the form
    // stays modal and the second answer runs.
    modal.AnswerForm([](TForm& f) {
        static_cast<TfrmDemo&>(f).allowClose = false;
        f.SetModalResult(mrOk);
    });
    modal.AnswerForm([](TForm& f) {
        static_cast<TfrmDemo&>(f).allowClose = true;
        f.Close();  // on a modal form: cancel
    });
    // Close on a modal form gives mrCancel, and both answers have been consumed.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(FormTest, AModalFormWithoutAnAnswerFailsInsteadOfWaiting) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    // With no answer queued, ShowModal throws instead of blocking and leaves the form non-modal. A
    // form that is already showing cannot be made modal, which raises EInvalidOperation.
    EXPECT_THROW(form->ShowModal(), EScriptError);
    EXPECT_FALSE(form->IsModal());
    EXPECT_THROW({ form->Show(); form->ShowModal(); }, EInvalidOperation);
}

TEST_F(FormTest, FreeingTheFormRunsOnDestroyWhileItIsWhole) {
    // OnDestroy still finds btnOk, so the components are freed only after the destroy handler has
    // run.
    Free(form);
    form = nullptr;
    EXPECT_EQ(log, std::vector<std::string>{"destroy whole"});
}

}  // namespace
}  // namespace tv::test
