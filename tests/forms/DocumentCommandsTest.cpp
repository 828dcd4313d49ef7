// Commands of the document windows beyond typing a document: the print button's drop-down
// (direct, preview, voucher formats), batch selection and batch print, the options command,
// the status panels, a refresh after giving up an entry, required look-up combos outside the
// GB screen and a refused line keeping the focus where the user must correct it.

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <set>

#include "controls/FDBGrid.h"
#include "platform/dbctrls/DBComboBox.h"
#include "platform/text/Strings.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/StatusBar.h"
#include "tests/forms/DocumentFormFixture_p.h"
#include "tests/session/HostRecorder_p.h"

namespace tv::test {
namespace {

std::string GBText(const char* utf8) { return FromUtf8(utf8, 936); }

class DocumentCommandsTest : public DocumentFormTest {
protected:
    static TClientDataSet& Head(TfrmTestDocument* f) { return *f->Module()->cdsMain; }
    static TClientDataSet& Body(TfrmTestDocument* f) { return *f->Module()->cdsBody1; }
    // A host whose work runner records the print requests.
    static std::unique_ptr<RecordingHost> PrintingHost(TfrmSingle* f) {
        auto host = std::make_unique<RecordingHost>();
        host->host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
        f->Brokers->HostObject = host->Host();
        return host;
    }
    // The preview flag and the document number of each print request.
    static std::vector<std::pair<bool, std::string>> Printed(const RecordingHost& host) {
        std::vector<std::pair<bool, std::string>> out;
        for (const auto& call : host.Calls("ExecWork")) {
            const Variant& request = call.args[2][2];
            const Variant& keys = request[1];
            out.emplace_back(request[0].AsBoolean(), VarToStr(keys[keys.HighBound(1)]));
        }
        return out;
    }
};

TEST_P(DocumentCommandsTest, ThePrintButtonDropsDownDirectPrintPreviewAndVoucherFormats) {
    TfrmTestDocument* f = OpenDocumentForm();
    f->ReportProgram = "eqtr11";
    f->UpdateCommandState();
    QToolButton* button = f->btnPrint->Button();
    ASSERT_EQ(button->menu(), f->popPrint->Menu());
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    for (TMenuItem* item : {f->miDirectPrint, f->miPriewPrint, f->miVoucherFormatsPrint}) EXPECT_TRUE(item->Enabled());

    // Opening the drop-down fills the voucher formats of the report.
    EXPECT_EQ(f->miVoucherFormatsPrint->Count(), 0);
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    QApplication::processEvents();
    button->menu()->hide();
    ASSERT_EQ(f->miVoucherFormatsPrint->Count(), 2);
    std::set<std::string> formats{f->miVoucherFormatsPrint->Items(0)->Caption(), f->miVoucherFormatsPrint->Items(1)->Caption()};
    EXPECT_EQ(formats, (std::set<std::string>{GBText("标准格式"), GBText("简易格式")}));

    const auto host = PrintingHost(f);
    const std::string number = Head(f).FieldByName("TK002").AsString();
    f->miPriewPrint->Click();
    f->miDirectPrint->Click();
    EXPECT_EQ(Printed(*host), (std::vector<std::pair<bool, std::string>>{{true, number}, {false, number}}));
    // Nothing of it while a document is typed.
    Head(f).Locate("TK004", Variant("N"));
    SendKey(*f, VK_F7);
    for (TMenuItem* item : {f->miDirectPrint, f->miPriewPrint, f->miVoucherFormatsPrint}) EXPECT_FALSE(item->Enabled());
    f->DoCancel(false);
}

TEST_P(DocumentCommandsTest, BatchPrintPrintsEverySelectedDocumentOnceAndClearsTheSelection) {
    TfrmTestDocument* f = OpenDocumentForm();
    f->ReportProgram = "EQTR11";
    f->P1->Click();
    ASSERT_TRUE(f->miBBSelectAll->Enabled());
    EXPECT_FALSE(f->miBBPrint->Enabled());  // nothing selected yet
    f->miBBSelectAll->Click();
    f->P1->Click();  // the menu opened again, with documents selected
    ASSERT_TRUE(f->miBBPrint->Enabled());
    EXPECT_EQ(f->pgHead->ActivePage(), f->tbsBrowse);
    EXPECT_FALSE(f->pgBody->Visible());  // the list takes the window
    const int documents = Head(f).RecordCount();
    ASSERT_GT(documents, 1);
    EXPECT_EQ(static_cast<int>(f->gdHead->SelectedList().size()), documents);
    f->miBBUnSelectAll->Click();
    EXPECT_TRUE(f->gdHead->SelectedList().empty());

    // Two documents chosen by hand, the later one first.
    Head(f).Last();
    f->gdHead->SelectRecord();
    Head(f).First();
    const std::string first = Head(f).FieldByName("TK002").AsString();
    f->gdHead->SelectRecord();
    Head(f).Last();
    const std::string last = Head(f).FieldByName("TK002").AsString();
    const auto host = PrintingHost(f);
    f->P1->Click();
    f->miBBPrint->Click();
    EXPECT_EQ(Printed(*host), (std::vector<std::pair<bool, std::string>>{{false, last}, {false, first}}));
    EXPECT_TRUE(f->gdHead->SelectedList().empty());
    // In an entry there is no batch.
    Head(f).Locate("TK004", Variant("N"));
    SendKey(*f, VK_F7);
    f->P1->Click();
    EXPECT_FALSE(f->miBBSelectAll->Enabled());
    f->DoCancel(false);
}

TEST_P(DocumentCommandsTest, TheOptionsCommandAppliesWhatTheDialogAnswers) {
    TfrmTestDocument* f = OpenDocumentForm();
    EXPECT_FALSE(f->miOptions->Enabled());  // no options window on this workstation
    TfrmSingle::FormOptions seen;
    bool ok = false;
    f->OptionsDialog = [&](TfrmSingle&, TfrmSingle::FormOptions& options) {
        seen = options;
        options.keepOnAdd = false;
        options.focusPageOne = false;
        options.moneyThousand = false;
        options.numberAutoZero = false;
        return ok;
    };
    f->UpdateCommandState();
    ASSERT_TRUE(f->miOptions->Enabled());
    f->miOptions->Click();  // cancelled: nothing changes
    EXPECT_TRUE(seen.keepOnAdd);
    EXPECT_TRUE(f->KeepOnAdd);
    EXPECT_TRUE(f->Module()->MoneyFieldThousand);
    ok = true;
    f->miOptions->Click();
    EXPECT_FALSE(f->KeepOnAdd);
    EXPECT_FALSE(f->FocusPageOne);
    EXPECT_FALSE(f->Module()->MoneyFieldThousand);
    EXPECT_FALSE(f->Module()->QuantityFieldAutoZero);
    EXPECT_TRUE(f->Module()->MoneyFieldAutoZero);
    EXPECT_TRUE(f->Module()->dsMain->DataSet() == f->Module()->cdsMain);
    EXPECT_TRUE(f->Module()->dsBody1->DataSet() == f->Module()->cdsBody1);
    // Without keeping on adding, a saved new document returns to browsing.
    SendKey(*f, VK_F5);
    for (const char* text : {"R501", "20990401001", "20240401", "options"}) {
        SendChars(*f, text);
        SendKey(*f, VK_RETURN);
    }
    SendChars(*f, "EQ-001");
    SendKey(*f, VK_RETURN);
    SendChars(*f, "1");
    SendKey(*f, VK_F12);
    EXPECT_EQ(f->GetFormMode(), fmBrowse) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK WHERE TK002 = '20990401001'"), "1");
}

TEST_P(DocumentCommandsTest, StatusPanelsHaveTheirWidthsAndTheSecondFollowsTheWindow) {
    struct Case {
        bool single;
        std::vector<int> widths;  // panel 0 (sized to the mode words) and panel 1 excepted
    };
    for (const Case& c : std::vector<Case>{{false, {40, 0, 60, 50, 60}}, {true, {45, 0, 65, 50, 50}}}) {
        TfrmSingle* f = c.single ? static_cast<TfrmSingle*>(OpenDocumentForm<TfrmTestSingle>())
                                 : static_cast<TfrmSingle*>(OpenDocumentForm());
        f->SetBounds(0, 0, 900, 500);
        QApplication::processEvents();
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(f->Status->Panel(i)->Width(), i == 1 ? f->Width() - 290 : c.widths[static_cast<std::size_t>(i)])
                << c.single << " panel " << i;
        // The mode panel holds its word whole, and is no wider than a mode word needs.
        EXPECT_GE(f->Status->Panel(0)->Width(), f->Status->PanelWidthFor(f->StatusText(0))) << c.single;
        EXPECT_LE(f->Status->Panel(0)->Width(), f->Status->PanelWidthFor("Insert") + 40) << c.single;
        f->Close();
        QApplication::processEvents();
    }
}

TEST_P(DocumentCommandsTest, RefreshAfterGivingUpANewDocumentShowsEveryDocumentAgain) {
    TfrmTestDocument* f = OpenDocumentForm();
    const int all = Head(f).RecordCount();
    ASSERT_GT(all, 1);
    SendKey(*f, VK_F5);
    ASSERT_EQ(f->GetFormMode(), fmAdd);
    SendKey(*f, VK_ESCAPE);
    ASSERT_EQ(f->GetFormMode(), fmBrowse) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(f->LastCondition(), "1=1");
    f->btnReFresh->Click();
    EXPECT_EQ(f->Module()->cdsMain->RecordCount(), all);
}

TEST_P(DocumentCommandsTest, AnOpenLookupComboIsRequiredOutsideTheGBScreen) {
    struct Case {
        std::string ui;
        bool required;
    };
    for (const Case& c : std::vector<Case>{{"936", false}, {"950", true}, {"437", true}}) {
        UseCodePages(c.ui == "950" ? 950 : 936, c.ui);
        TfrmTestDocument* f = OpenDocumentForm();
        // Combos on the first page: the approval code's, a user-defined one and a locked one.
        const auto combo = [f](const char* name, const char* field, bool readOnly) {
            auto* cbo = new TDBComboBox(f);
            cbo->SetName(name);
            cbo->SetParent(f->tbsHead1);
            cbo->DataLink().SetDataSourceComponent(f->Module()->dsMain);
            cbo->DataLink().SetFieldName(field);
            cbo->SetReadOnly(readOnly);
            return cbo;
        };
        combo("cboTK004", "TK004", false);
        combo("cboUDF01", "UDF01", false);
        combo("cboTK003", "TK003", true);
        const std::string before = f->RequiredFields;
        f->RequireLookupCombos();
        const std::string spec = UpperCase(f->RequiredFields);
        EXPECT_EQ(spec.find("TK004") != std::string::npos, c.required) << c.ui << " " << f->RequiredFields;
        EXPECT_EQ(spec.find("UDF01"), std::string::npos) << c.ui;
        EXPECT_EQ(spec.find("TK003"), before.find("TK003") == std::string::npos ? std::string::npos : spec.find("TK003"))
            << c.ui;
        if (c.required) {
            // A new document without the approval code is not posted.
            SendKey(*f, VK_F5);
            f->Module()->cdsMain->FieldByName("TK001").SetAsString("R501");
            f->Module()->cdsMain->FieldByName("TK002").SetAsString("20990501001");
            f->Module()->cdsMain->FieldByName("TK004").Clear();
            dialogs.Answer(mrOk);
            EXPECT_FALSE(f->CheckRequired(*f->Module()->cdsMain)) << c.ui;
            EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000003"}) << c.ui;
            f->DoCancel(false);
        }
        f->Close();
        QApplication::processEvents();
    }
}

TEST_P(DocumentCommandsTest, ARefusedLineKeepsTheFocusOnThatLineAndCell) {
    TfrmTestDocument* f = OpenDocumentForm();
    f->MergeFieldSpec("cdsBody1:TL004");
    ASSERT_TRUE(Head(f).Locate("TK004", Variant("N")));
    SendKey(*f, VK_F7);
    SendKey(*f, VK_DOWN, {ssCtrl});
    ASSERT_TRUE(f->gdBody1->Focused());
    Body(f).Last();
    const int lines = Body(f).RecordCount();
    SendKey(*f, VK_DOWN);  // a new line
    ASSERT_EQ(Body(f).State(), dsInsert);
    SendKey(*f, VK_RETURN);  // past the equipment, which stays empty
    SendChars(*f, "7");
    SendKey(*f, VK_RETURN);
    // Leaving the grid for the header posts the line, which is refused.
    dialogs.Answer(mrOk);
    f->edTK009->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000003"});
    EXPECT_TRUE(f->gdBody1->Focused());
    EXPECT_EQ(Body(f).State(), dsInsert);
    EXPECT_EQ(Body(f).FieldByName("TL008").AsString(), "7");
    ASSERT_NE(f->gdBody1->SelectedField(), nullptr);
    EXPECT_EQ(f->gdBody1->SelectedField()->FieldName(), "TL004");
    // Saving is refused the same way.
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F12);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"E 000003"});
    EXPECT_EQ(f->GetFormMode(), fmEdit);
    EXPECT_TRUE(f->gdBody1->Focused());
    EXPECT_EQ(f->gdBody1->SelectedField()->FieldName(), "TL004");
    SendChars(*f, "EQ-004");
    SendKey(*f, VK_F12);
    EXPECT_EQ(f->GetFormMode(), fmBrowse) << ::testing::PrintToString(TakeCodes());
    EXPECT_EQ(Body(f).RecordCount(), lines + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentCommandsTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
