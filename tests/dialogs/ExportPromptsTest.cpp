// A data module's export with the prompts on screen: the progress window comes and goes, the
// question is a modal dialog answered by the scripted modal service, yes opens the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/SingleCD.h"
#include "data/FormLink.h"
#include "dialogs/ExportPrompts.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ScriptedModalService.h"
#include "session/Brokers.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// A form whose translated texts come from the client's language packages.
class TPackageForm : public TComponent, public TNeutralFormLink {
public:
    // Only an owner is needed. The form reports code page 437 and forwards text lookups to the
    // client's language controller, ignoring the bool argument.
    explicit TPackageForm(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TPackageForm>("TPackageForm", &TComponent::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    std::string UICodePage() const override { return "437"; }
    std::string GetLangText(const std::string& section, const std::string& ident, bool,
                            const std::string& defaultText) const override {
        return TKlLangController::GetLangText(dtClient, section, ident, defaultText);
    }
};

class ExportPromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A directory for each process, emptied first, so files left from an earlier run cannot
        // satisfy the checks.
        dir_ = fs::temp_directory_path() / ("exportprompts-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "client");
        // ClientPath points at dir_/client. The export file that File() expects lies under that
        // directory.
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                             << (dir_ / "client").string() << "\n";
        setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_BINARY_DIR "/etc/automation.ini", 1);
        const std::string opener = (dir_ / "open.sh").string();
        // The opener runs detached: it writes aside and renames, so the test never reads a half-written file.
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > '" << (dir_ / "opened.tmp").string() << "' && mv '"
                               << (dir_ / "opened.tmp").string() << "' '" << (dir_ / "opened.txt").string() << "'\n";
        // owner_all makes the script executable before it is named as the opener.
        fs::permissions(opener, fs::perms::owner_all);
        setenv("TV_SHELL_OPEN", opener.c_str(), 1);
        // The prompts are installed before the data module exists. TearDown frees the module
        // before uninstalling them.
        SetExportServices(&prompts_);
        dm_ = Construct<TdmSingle>(nullptr);
        broker_ = Construct<TBrokers>(dm_);
        broker_->ProgramID = "RVMI32";
        broker_->UserID = "DS";
        dm_->Brokers = broker_;
        // A fixed clock makes the export file name predictable.
        dm_->ExportClock = [] { return EncodeDate(2026, 12, 13) + EncodeTime(9, 0, 1, 0); };
        cds_.FieldDefs().Add("NAME", ftString, 20);
        cds_.FieldDefs().Add("QTY", ftInteger);
        cds_.CreateDataSet();
        // Three rows, each with a name in code page 936 and quantities 0 to 2.
        for (int i = 0; i < 3; ++i) cds_.AppendRecord({Variant(FromUtf8("设备", 936)), Variant(i)});
    }
    void TearDown() override {
        Free(dm_);
        SetExportServices(nullptr);
        unsetenv("TV_SHELL_OPEN");
        fs::remove_all(dir_);
    }
    // The path is client/c_data/<UserID>/<ProgramID>_<clock time>.xls, built from the broker's
    // user and program IDs.
    std::string File() const { return (dir_ / "client" / "c_data" / "DS" / "RVMI32_20261213090001.xls").string(); }
    std::string Opened() const {
        // Waits up to 100 × 20 ms, about 2 s, for the opener's rename. If the file never appears,
        // the line read is empty.
        for (int i = 0; i < 100 && !fs::exists(dir_ / "opened.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir_ / "opened.txt");
        std::string line;
        std::getline(in, line);
        return line;
    }

    fs::path dir_;
    TExportPrompts prompts_;
    TdmSingle* dm_ = nullptr;
    TBrokers* broker_ = nullptr;
    TClientDataSet cds_;
};

TEST_F(ExportPromptsTest, TheQuestionIsAModalDialogAndYesOpensTheFile) {
    TScriptedModalService modal;
    // The scripted service answers dialogs only within this scope, taking its answers in the order
    // queued: No first, then Yes.
    ScopedModalService use(modal);
    modal.Answer(mrNo);
    modal.Answer(mrYes);
    // The first export is answered No: the file is written but not opened.
    EXPECT_TRUE(dm_->ExportGridToExcel(&cds_, &cds_));
    EXPECT_TRUE(fs::exists(File()));
    EXPECT_FALSE(fs::exists(dir_ / "opened.txt"));
    // The second export is answered Yes, so the opener receives the file's path.
    EXPECT_TRUE(dm_->ExportGridToExcel(&cds_, &cds_));
    EXPECT_EQ(Opened(), File());
    const auto dialogs = modal.Dialogs();
    // Exactly one dialog per export; the progress window adds none.
    ASSERT_EQ(dialogs.size(), 2u);
    // The question text is in code page 936, with \r as its line breaks.
    EXPECT_EQ(ToUtf8(dialogs[0].text, 936), "转出文档: \r" + File() + "\r\r是否打开文档?");
    EXPECT_EQ(dialogs[0].type, mtConfirmation);
    EXPECT_EQ(modal.Pending(), 0u);
    // After the export, the data set's controls are enabled again.
    EXPECT_FALSE(cds_.ControlsDisabled());
}

TEST_F(ExportPromptsTest, AnEnglishClientReadsTheEnglishTexts) {
    // An English client: code page 437 and the ENG package copied into the client directory.
    std::ofstream(dir_ / "client" / "VeltraneC.ini") << "[CodePage]\nUICodePage=437\n";
    fs::create_directories(dir_ / "client" / "MultiLanguage");
    fs::copy(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG", dir_ / "client" / "MultiLanguage" / "ENG");
    auto* form = Construct<TPackageForm>(nullptr);
    // The module and broker are owned by the form, so Free(form) at the end frees them too.
    auto* dm = Construct<TdmSingle>(form);
    auto* broker = Construct<TBrokers>(form);
    broker->ProgramID = "RVMI32";
    broker->UserID = "DS";
    dm->Brokers = broker;
    // The same clock keeps the file name equal to File().
    dm->ExportClock = dm_->ExportClock;
    TScriptedModalService modal;
    ScopedModalService use(modal);
    modal.Answer(mrYes);
    EXPECT_TRUE(dm->ExportQueryToExcel(&cds_, &cds_, true));
    // Yes shows the application: the stand-in opens the saved workbook.
    EXPECT_EQ(Opened(), File());
    const auto dialogs = modal.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "Exported document: \r" + File() + "\r\rOpen the document?");
    // For code page 437, the dialog font uses DEFAULT_CHARSET rather than a Chinese charset.
    EXPECT_EQ(dialogs[0].fontCharset, DEFAULT_CHARSET);
    Free(form);
}

}  // namespace
}  // namespace tv
