// The options dialog over the demo installation: what it shows when nothing is stored, that
// only changed settings are written (the four number settings together, for every program),
// that a new session reads them back, and the example texts of the number formats.

#include <QApplication>
#include <QListWidget>

#include "dialogs/OptionsCF.h"
#include "platform/text/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SendInput.h"
#include "tests/forms/DocumentFormFixture_p.h"

namespace tv::test {
namespace {

class OptionsCFTest : public DocumentFormTest {
protected:
    // The user's stored settings, one "program/section=value" per row.
    std::string Stored(const std::string& user = "admin") {
        std::string s;
        for (const auto& row :
             Db()->Query("SELECT MU003, MU004, MU005 FROM KLBMU WHERE MU002 = ? ORDER BY MU003, MU004", {user}).rows)
            s += VarToStr(row[0]) + "/" + VarToStr(row[1]) + "=" + VarToStr(row[2]) + "\n";
        return s;
    }
    // Shows the dialog of a new window of user; action does what the user does in it.
    int RunDialog(const std::string& user, std::function<void(TfrmOptions&)> action) {
        TfrmTestDocument* f = OpenDocumentForm("1=1", 0, user);
        auto* options = Construct<TfrmOptions>(f);
        dialogs.AnswerForm([action](TForm& form) {
            form.Widget()->activateWindow();
            QApplication::processEvents();
            action(dynamic_cast<TfrmOptions&>(form));
        });
        const int result = options->ShowModal();
        Free(options);
        f->Close();
        QApplication::processEvents();
        return result;
    }
    static void Click(TControl& c) { SendClick(c, mbLeft, {}, 4, 4); }
};

TEST_P(OptionsCFTest, OnlyChangedSettingsAreWrittenAndANewSessionReadsThemBack) {
    const std::string before = Stored("clerk");
    // Nothing stored for the clerk: the defaults. Confirming unchanged writes nothing.
    std::vector<bool> shown;
    EXPECT_EQ(RunDialog("clerk",
                        [&](TfrmOptions& d) {
                            for (TCheckBox* b : {d.chkKeepOnAdd, d.chkFocusPageOne, d.chkColorManage, d.chkFastInput,
                                                 d.chkNumberThousand, d.chkNumberAutoZero, d.chkMoneyThousand,
                                                 d.chkMoneyAutoZero})
                                shown.push_back(b->Checked());
                            EXPECT_TRUE(d.pnlNumber->Visible());
                            EXPECT_FALSE(d.pnlMoney->Visible());
                            Click(*d.btnOK);
                        }),
              mrOk);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, true, true, true, true}));
    EXPECT_EQ(Stored("clerk"), before);

    // The money separator off, the example follows at once; OK writes the four number values.
    std::string grouped, plain;
    EXPECT_EQ(RunDialog("clerk",
                        [&](TfrmOptions& d) {
                            d.pgOptions->SetActivePage(d.tbsDisplay);
                            QApplication::processEvents();
                            const QRect amount = d.lstCategory->List()->visualItemRect(d.lstCategory->List()->item(1));
                            SendClick(*d.lstCategory, mbLeft, {}, amount.center().x(), amount.center().y());
                            EXPECT_TRUE(d.pnlMoney->Visible());
                            EXPECT_FALSE(d.pnlNumber->Visible());
                            grouped = d.lblMoneySample->Caption();
                            Click(*d.chkMoneyThousand);
                            plain = d.lblMoneySample->Caption();
                            Click(*d.btnOK);
                        }),
              mrOk);
    EXPECT_NE(grouped.find(','), std::string::npos) << grouped;
    EXPECT_EQ(plain.find(','), std::string::npos) << plain;
    EXPECT_EQ(Stored("clerk"), before + "********************/NumberFieldsSetting=<NumberFieldsSetting Enabled=\"True\">"
                                        "<QuantityFieldAutoZero>True</QuantityFieldAutoZero><QuantityFieldThousand>True"
                                        "</QuantityFieldThousand><MoneyFieldAutoZero>True</MoneyFieldAutoZero>"
                                        "<MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>\n");

    // A new session shows what was kept; keep-on-add off is written for every program, colour
    // rules for this program only; cancelling writes nothing.
    EXPECT_EQ(RunDialog("clerk",
                        [&](TfrmOptions& d) {
                            EXPECT_FALSE(d.chkMoneyThousand->Checked());
                            EXPECT_TRUE(d.chkMoneyAutoZero->Checked());
                            Click(*d.chkKeepOnAdd);
                            Click(*d.chkColorManage);
                            Click(*d.btnOK);
                        }),
              mrOk);
    const std::string kept = Stored("clerk");
    EXPECT_NE(kept.find("********************/InputSettings002=<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd>"),
              std::string::npos)
        << kept;
    EXPECT_NE(kept.find("RVMI32/InputSettings003=<InputSettings003><IsColorManage>True</IsColorManage>"), std::string::npos)
        << kept;
    EXPECT_EQ(RunDialog("clerk",
                        [&](TfrmOptions& d) {
                            EXPECT_FALSE(d.chkKeepOnAdd->Checked());
                            EXPECT_TRUE(d.chkColorManage->Checked());
                            Click(*d.chkFocusPageOne);
                            Click(*d.btnCancel);
                        }),
              mrCancel);
    EXPECT_EQ(Stored("clerk"), kept);
    // The window of the next session takes the kept option.
    TfrmTestDocument* f = OpenDocumentForm("1=1", 0, "clerk");
    EXPECT_FALSE(f->KeepOnAdd);
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST(OptionsExamples, PatternsGroupAndPadAsTheBoxesSay) {
    struct Case {
        bool thousand, zero;
        int decimals;
        const char* amount;
    } cases[] = {{true, true, 2, "9,999,999.90"},
                 {false, false, 2, "9999999.9"},
                 {true, false, 2, "9,999,999.9"},
                 {false, true, 0, "10000000"},
                 {true, true, 4, "9,999,999.9000"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(TfrmOptions::AmountPattern(c.thousand, c.zero, c.decimals), 9999999.9), c.amount)
            << c.thousand << c.zero << c.decimals;
    EXPECT_EQ(FormatFloat(TfrmOptions::QuantityPattern(true, true), 9999999.9), "9,999,999.900");
    EXPECT_EQ(FormatFloat(TfrmOptions::QuantityPattern(false, false), 9999999.9), "9999999.9");
}

INSTANTIATE_TEST_SUITE_P(Backends, OptionsCFTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
