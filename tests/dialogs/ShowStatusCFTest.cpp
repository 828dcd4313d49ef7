// The progress window: its range rules, the English package, pictures in the three code pages,
// and the export's prompts on screen with questions answered by the scripted modal service.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <filesystem>
#include <fstream>

#include "dialogs/ExportPrompts.h"
#include "dialogs/Gauge.h"
#include "dialogs/ShowStatusCF.h"
#include "language/CodeConverter.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/ScriptedModalService.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Converts a UTF-8 literal to code page 936.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

class ShowStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes both the process and the test name, so no two tests share
        // files.
        dir_ = fs::temp_directory_path() / ("showstatus-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "inst");
        // ClientPath points at dir_/inst, where English() puts its settings and packages.
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                             << (dir_ / "inst").string() << "\n";
        setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        if (form_) Free(form_);
        fs::remove_all(dir_);
    }
    // A client whose interface is English, with the packages of the source tree.
    void English() {
        // Must run before Create: the captions checked in the English pictures are read when the
        // window is built.
        std::ofstream(dir_ / "inst" / "VeltraneC.ini") << "[CodePage]\nUICodePage=437\n";
        fs::create_directories(dir_ / "inst" / "MultiLanguage");
        fs::copy(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG", dir_ / "inst" / "MultiLanguage" / "ENG");
    }
    // The window is kept in form_ so TearDown frees it. A test that frees form_ itself must call
    // Create again before it ends.
    TfrmShowStatus* Create() {
        form_ = Construct<TfrmShowStatus>(nullptr);
        return form_;
    }
    void Picture(const char* name) {
        // Pending events are processed first, so the grab shows the window as painted. The width
        // matches the designed client width.
        QApplication::processEvents();
        const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots";
        fs::create_directories(out);
        const QPixmap shot = form_->Widget()->grab();
        EXPECT_EQ(shot.width(), 501);
        EXPECT_TRUE(shot.save(QString::fromStdString((out / name).string())));
    }
    fs::path dir_;
    TfrmShowStatus* form_ = nullptr;
};

TEST_F(ShowStatusTest, TheWindowAsDesigned) {
    auto* f = Create();
    EXPECT_EQ(f->ClientWidth(), 501);
    EXPECT_EQ(f->ClientHeight(), 65);
    EXPECT_EQ(f->Caption(), "Status");
    EXPECT_EQ(f->Label1->Caption(), GB("处理进度"));
    EXPECT_EQ(f->StatusBar->Width(), 460);
    EXPECT_EQ(f->StatusBar->Height(), 21);
    EXPECT_EQ(f->StatusBar->Progress(), 0);
    EXPECT_EQ(f->StatusBar->ForeColor(), clBlue);
    EXPECT_EQ(f->StatusBar->BackColor(), clWindow);
    EXPECT_EQ(f->BorderStyle(), bsSingle);
    EXPECT_EQ(f->Position(), poScreenCenter);
}

TEST_F(ShowStatusTest, RangesAndSteps) {
    auto* f = Create();
    const std::string text = GB("查询结果转 Excel 文件进度");
    // Nothing to count: only the text.
    f->ShowStatus(text, 0, 0);
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(f->IsModal());
    EXPECT_FALSE(f->StatusBar->Visible());
    EXPECT_EQ(f->Caption(), text);
    EXPECT_EQ(f->Label1->Caption(), text);
    // Ten items stepped ten times fill the bar; a step beyond changes nothing.
    f->ShowStatus(text, 0, 10);
    EXPECT_TRUE(f->StatusBar->Visible());
    // Each step adds one. Ten steps reach the top of 0 to 10, and further steps stop there.
    for (int i = 0; i < 10; ++i) f->StepStatus();
    EXPECT_EQ(f->StatusBar->Progress(), 10);
    EXPECT_EQ(f->StatusBar->PercentDone(), 100);
    f->StepStatus();
    EXPECT_EQ(f->StatusBar->Progress(), 10);
    // A range that starts elsewhere starts the bar there.
    f->ShowStatus(text, 5, 7);
    EXPECT_EQ(f->StatusBar->Progress(), 5);
    f->CloseStatus();
    EXPECT_FALSE(f->Visible());
}

// A task that may stop offers the cancel button; a click or Esc between steps stops it. One
// that may not offers neither.
TEST_F(ShowStatusTest, CancelWhereTheTaskAllowsIt) {
    auto* f = Create();
    f->ShowStatus(GB("整批审核"), 0, 10);
    // Without AllowCancel there is no button, and Esc followed by a step leaves the task running.
    EXPECT_FALSE(f->btnCancel->Visible());
    SendKey(*f, VK_ESCAPE);
    f->StepStatus();
    EXPECT_FALSE(f->Cancelled());
    f->CloseStatus();

    for (bool byKey : {false, true}) {
        // AllowCancel is set before ShowStatus. The bar must then end left of the button so the
        // two do not overlap.
        f->AllowCancel(true);
        f->ShowStatus(GB("整批审核"), 0, 10);
        ASSERT_TRUE(f->btnCancel->Visible());
        EXPECT_LT(f->StatusBar->Left() + f->StatusBar->Width(), f->btnCancel->Left());
        f->StepStatus();
        EXPECT_FALSE(f->Cancelled());
        // The window is activated and events processed so that the key or click reaches it.
        f->Widget()->activateWindow();
        QApplication::processEvents();
        if (byKey) SendKey(*f, VK_ESCAPE);
        else SendClick(*f->btnCancel, mbLeft, {}, 5, 5);
        f->StepStatus();
        EXPECT_TRUE(f->Cancelled()) << byKey;
        // Both steps are counted: the one before the cancel and the one that notices it.
        EXPECT_EQ(f->StatusBar->Progress(), 2);
        f->CloseStatus();
        // Shown again, the new task starts uncancelled.
        f->ShowStatus(GB("整批审核"), 0, 10);
        EXPECT_FALSE(f->Cancelled());
        f->CloseStatus();
    }
}

TEST_F(ShowStatusTest, PicturesInEachCodePage) {
    // GB.
    auto* f = Create();
    // With every code page set to 936, the label uses the GB2312 charset.
    f->KlConverter->UseSettings("936", "936", "936", 0, 0);
    f->ShowStatus(GB("查询结果转 Excel 文件进度"), 0, 100);
    for (int i = 0; i < 40; ++i) f->StepStatus();
    EXPECT_EQ(f->Label1->Font()->Charset(), GB2312_CHARSET);
    Picture("ShowStatus_936.png");
    // form_ is freed here and reassigned by the next Create; TearDown frees the last window.
    Free(form_);

    // BIG5: the program text converted for display.
    f = Create();
    // The second code page is 950, so the GB text is converted and the label uses the BIG5
    // charset.
    f->KlConverter->UseSettings("936", "950", "936", 2, 0);
    f->ShowStatus(GB("查询结果转 Excel 文件进度"), 0, 100);
    for (int i = 0; i < 65; ++i) f->StepStatus();
    EXPECT_EQ(f->Label1->Font()->Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(ToUtf8(f->Label1->Caption(), 950), "查詢結果轉 Excel 文件進度");
    Picture("ShowStatus_950.png");
    Free(form_);

    // English: the package's captions, an English text.
    English();
    f = Create();
    EXPECT_EQ(f->Caption(), "Status");
    EXPECT_EQ(f->Label1->Caption(), "Progress");
    Picture("ShowStatus_ENG_initial.png");
    // ShowDisplayStatus takes text that is already for display and shows it unchanged.
    f->ShowDisplayStatus("Exporting the query result to Excel", 0, 100);
    for (int i = 0; i < 90; ++i) f->StepStatus();
    EXPECT_EQ(f->Label1->Caption(), "Exporting the query result to Excel");
    Picture("ShowStatus_ENG.png");
}

TEST_F(ShowStatusTest, PromptsAskThroughTheModalService) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    TExportPrompts prompts;
    modal.Answer(mrYes);
    modal.Answer(mrNo);
    const std::string question = GB("是否打开文档?");
    // Yes gives true and No gives false. The code page argument chooses the dialog's font charset:
    // 936 gives GB2312 and 950 gives BIG5.
    EXPECT_TRUE(prompts.AskYesNo(question, 936));
    EXPECT_FALSE(prompts.AskYesNo(question, 950));
    const auto dialogs = modal.Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, question);
    EXPECT_EQ(dialogs[0].type, mtConfirmation);
    // Only Yes and No are offered, with Yes as the default.
    EXPECT_TRUE(dialogs[0].Has(mbYes) && dialogs[0].Has(mbNo) && !dialogs[0].Has(mbOK));
    EXPECT_EQ(dialogs[0].defaultButton, mbYes);
    EXPECT_EQ(dialogs[0].fontCharset, GB2312_CHARSET);
    EXPECT_EQ(dialogs[1].fontCharset, CHINESEBIG5_CHARSET);
    EXPECT_THROW(prompts.AskYesNo(question, 936), EScriptError);  // no answer left: no hang

    // The progress window lives as long as the export's progress.
    {
        // The progress object keeps the window up until the end of this block. Steps beyond the
        // narrowed range of 2 are accepted without an error.
        auto progress = prompts.ShowProgress(GB("查询结果转 Excel 文件进度"), 0, 3, 936);
        progress->Step();
        progress->SetRange(0, 2);
        progress->Step();
        progress->Step();
        progress->Step();
    }
    // Opening a file that does not exist returns false.
    EXPECT_FALSE(prompts.OpenDocument((dir_ / "missing.xls").string()));
}

}  // namespace
}  // namespace tv
