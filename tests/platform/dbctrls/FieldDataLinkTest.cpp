#include "platform/dbctrls/FieldDataLink.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "DbCtrlsFixture_p.h"
#include "platform/dbctrls/DBCheckBox.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/dbctrls/DBMemo.h"
#include "platform/dbctrls/DBRadioGroup.h"
#include "platform/text/CodePage.h"
#include "platform/dbctrls/DBText.h"
#include "platform/dbctrls/DbCtrlClasses.h"
#include "platform/dbctrls/wwDBComboBox.h"
#include "platform/dbctrls/wwDBLookupCombo.h"
#include "platform/component/TypInfo.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class FieldDataLinkTest : public DataControlTest {
protected:
    template <class T>
    T* Add(const std::string& name, const std::string& field, int top) {
        auto* c = new T(form);
        c->SetName(name);
        c->SetParent(form);
        c->SetBounds(10, top, 150, 22);
        c->DataLink().SetDataSourceComponent(source);
        c->DataLink().SetFieldName(field);
        return c;
    }
};

TEST(QtInputMaskTest, EditMasksBecomeQtInputMasks) {
    const std::pair<const char*, const char*> cases[] = {
        {"99:99:99;1; ", "00:00:00; "},          // optional digits, blank character
        {"9999/99/99;1; ", "0000/00/00; "},
        {"!999/99/99;1;_", "000/00/00;_"},       // leading-blank rule dropped
        {"00-LL;1", "99-AA;_"},                  // required digits and letters, default blank
        {"aAcC#;0;*", "nNxX#;*"},
        {">ll<>l", ">aa!a;_"},                    // case conversion, "<>" switches it off
        {"\\9D9", "\\9\\D0;_"},                  // escaped and Qt letters kept literal
        {"", ""},
    };
    for (const auto& [mask, qt] : cases) EXPECT_EQ(QtInputMask(mask), qt) << mask;
}

// While the field is edited its edit mask shapes the typing; the field's handler receives the
// text with its separators and blanks, as typed into the mask.
TEST_F(FieldDataLinkTest, AFieldsEditMaskShapesTheTypingAndTheWrittenText) {
    TField& name = cds.FieldByName("NAME");
    name.EditMask = "9999/99/99;1; ";
    std::vector<std::string> written;
    name.OnSetText = [&written](TField& f, const std::string& text) {
        written.push_back(text);
        f.SetAsString(text.substr(0, 10));
    };
    auto* date = Add<TDBEdit>("edDate", "NAME", 10);
    auto* other = Add<TDBEdit>("edCode", "CODE", 40);
    EXPECT_TRUE(date->Edit()->inputMask().isEmpty());  // shown, not edited
    ShowForm();
    date->SetFocus();
    ASSERT_TRUE(date->Focused());
    EXPECT_EQ(date->Edit()->inputMask().toStdString(), "0000/00/00");  // Qt's blank is a space too
    SendKey(*date, 'A', {ssCtrl});
    SendChars(*date, "20240520");
    SendKey(*date, VK_TAB);
    ASSERT_TRUE(other->Focused());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "2024/05/20");
    EXPECT_TRUE(date->Edit()->inputMask().isEmpty());
    // A cleared mask keeps its separators and blanks.
    date->SetFocus();
    SendKey(*date, 'A', {ssCtrl});
    SendKey(*date, VK_DELETE);
    SendKey(*date, VK_TAB);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], "    /  /  ");
}

TEST_F(FieldDataLinkTest, EditShowsTheFieldAndWritesItOnExit) {
    auto* code = Add<TDBEdit>("edCode", "CODE", 10);
    auto* name = Add<TDBEdit>("edName", "NAME", 40);
    EXPECT_EQ(code->Text(), "EQ01");
    EXPECT_EQ(name->Text(), "Pump");
    EXPECT_EQ(code->MaxLength(), 6);
    ShowForm();
    name->SetFocus();
    ASSERT_TRUE(name->Focused());
    SendChars(*name, "X");  // typing starts the edit
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "Pump");  // not yet written
    SendKey(*name, VK_TAB);
    EXPECT_TRUE(code->Focused());
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "PumpX");
    // Moving to another record shows it.
    cds.Post();
    cds.Next();
    EXPECT_EQ(name->Text(), "Fan");
}

TEST_F(FieldDataLinkTest, FieldRefusalKeepsTheFocusAndTheTypedText) {
    auto* code = Add<TDBEdit>("edCode", "CODE", 10);
    auto* name = Add<TDBEdit>("edName", "NAME", 40);
    ShowForm();
    code->SetFocus();
    code->SelectAll();
    modal.Answer(mrOk);
    SendChars(*code, "BAD");
    SendKey(*code, VK_TAB);
    QApplication::processEvents();
    EXPECT_TRUE(code->Focused());
    EXPECT_FALSE(name->Focused());
    EXPECT_EQ(code->Text(), "BAD");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "EQ01");
    ASSERT_EQ(modal.Shown().size(), 1u);
    EXPECT_EQ(modal.Shown()[0].dialog.text, "E;000015");
    EXPECT_EQ(cds.State(), dsEdit);
    // A good value then goes through and the focus moves on.
    code->SelectAll();
    SendChars(*code, "EQ09");
    SendKey(*code, VK_TAB);
    EXPECT_TRUE(name->Focused());
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "EQ09");
    // A post asks the links for what they hold: a refused value stops it.
    code->SetFocus();
    code->SelectAll();
    SendChars(*code, "BAD");
    modal.Answer(mrOk);
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(cds.State(), dsEdit);
}

TEST_F(FieldDataLinkTest, EscapeShowsTheStoredValueAndReadOnlyRefusesTyping) {
    auto* name = Add<TDBEdit>("edName", "NAME", 40);
    ShowForm();
    name->SetFocus();
    name->SelectAll();
    SendChars(*name, "Zz");
    EXPECT_EQ(name->Text(), "Zz");
    SendKey(*name, VK_ESCAPE);
    EXPECT_EQ(name->Text(), "Pump");
    cds.Cancel();
    name->SetReadOnly(true);
    SendChars(*name, "Q");
    EXPECT_EQ(name->Text(), "Pump");
    EXPECT_EQ(cds.State(), dsBrowse);
    // The source's AutoEdit off refuses typing as well.
    name->SetReadOnly(false);
    source->AutoEdit = false;
    SendChars(*name, "Q");
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(name->Text(), "Pump");
}

TEST_F(FieldDataLinkTest, MappedComboShowsTheTextAndStoresTheCode) {
    auto* combo = Add<TwwDBComboBox>("cboStatus", "STATUS", 70);
    combo->SetMapList(true);
    combo->MapItems()->SetText("Y:Approved\tY\r\nN:Open\tN\r\nV:Void\tV");
    EXPECT_EQ(combo->Text(), "Y:Approved");
    cds.Next();
    EXPECT_EQ(combo->Text(), "V:Void");
    cds.First();
    combo->Combo()->setCurrentIndex(1);  // the user picks "N:Open"
    EXPECT_EQ(cds.State(), dsEdit);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "N");
    EXPECT_EQ(combo->Text(), "N:Open");
    // A code no item has is shown as it is stored; without the map the whole item is stored.
    EXPECT_EQ(combo->DisplayOf("Q"), "Q");
    combo->SetMapList(false);
    EXPECT_EQ(combo->CodeOf("Y:Approved\tY"), "Y:Approved\tY");
}

TEST_F(FieldDataLinkTest, ComboWithoutItemsOfItsOwnTakesTheComboItsControlTypeNames) {
    auto* list = Construct<TwwDBComboBox>(form);  // the module's list, bound to no field
    list->SetName("cboStatusList");
    list->MapItems()->SetText("Approved\tY\r\nOpen\tN\r\nVoid\tV");
    cds.ControlType = {"STATUS;CustomEdit;cboStatusList"};
    auto* combo = Add<TwwDBComboBox>("cboStatus", "STATUS", 70);
    ASSERT_EQ(combo->Items()->Count(), 3);
    EXPECT_EQ(combo->Items()->Strings(1), "Open");
    EXPECT_EQ(combo->Text(), "Approved");
    ShowForm();
    combo->SetFocus();
    SendKey(*combo, VK_DOWN);  // to "Open"
    EXPECT_EQ(combo->Text(), "Open");
    cds.Post();
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "N");
    cds.Next();
    EXPECT_EQ(combo->Text(), "Void");
    // Items of its own win over the control type.
    combo->MapItems()->SetText("Yes\tY");
    EXPECT_EQ(combo->Items()->Count(), 1);
}

TEST_F(FieldDataLinkTest, LookupComboShowsTheCodesMeaningFromTheLookupDataSet) {
    TClientDataSet statuses;
    statuses.FieldDefs().Add("CODE", ftString, 1);
    statuses.FieldDefs().Add("NAME", ftString, 10);
    statuses.CreateDataSet();
    for (const auto& [code, name] : {std::pair{"N", "Open"}, {"Y", "Approved"}})
        statuses.AppendRecord({Variant(code), Variant(name)});
    statuses.First();
    auto* lookupSource = new TSourceComponent(form);
    lookupSource->SetName("dsStatus");
    lookupSource->SetDataSet(&statuses);
    auto* combo = Add<TwwDBLookupCombo>("cboStatus", "STATUS", 70);
    // As a resource sets it.
    SetObjectProp(combo, "LookupTable", lookupSource);
    SetStrProp(combo, "LookupField", "CODE");
    dynamic_cast<TStrings*>(GetObjectProp(combo, "Selected"))->Add("NAME\t10\tName");
    EXPECT_EQ(combo->Text(), "Approved");  // record 1 holds "Y"
    cds.Next();
    EXPECT_EQ(combo->ItemIndex(), -1);  // a code the look-up set lacks picks no item
    EXPECT_EQ(combo->LookupValue(), "V");  // and stays as stored
    cds.First();
    ShowForm();
    combo->SetFocus();
    SendKey(*combo, VK_UP);  // to "Open"
    EXPECT_EQ(combo->Text(), "Open");
    EXPECT_EQ(combo->LookupValue(), "N");
    cds.Post();
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "N");
    EXPECT_EQ(statuses.RecNo(), 1);  // read in place
    // A new look-up record is offered at once.
    statuses.AppendRecord({Variant("V"), Variant("Void")});
    EXPECT_EQ(combo->Items()->Count(), 3);
    EXPECT_EQ(combo->DisplayOf("V"), "Void");
    cds.Next();
    EXPECT_EQ(combo->Text(), "Void");
    // Anything but a data source is refused as the look-up table.
    EXPECT_THROW(SetObjectProp(combo, "LookupTable", combo), EInvalidCast);
}

TEST_F(FieldDataLinkTest, CheckBoxTogglesTheStoredValue) {
    auto* flag = Add<TDBCheckBox>("chkFlag", "FLAG", 100);
    flag->SetValueChecked("Y;1");
    flag->SetValueUnchecked("N");
    EXPECT_EQ(flag->State(), cbUnchecked);
    ShowForm();
    SendClick(*flag, mbLeft, {}, 5, 8);
    EXPECT_EQ(flag->State(), cbChecked);
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "Y");  // the first alternative
    cds.Post();
    cds.Next();  // "y" matches without regard to case
    EXPECT_EQ(flag->State(), cbChecked);
    cds.Edit();
    cds.FieldByName("FLAG").SetAsString("X");
    EXPECT_EQ(flag->State(), cbGrayed);
    cds.FieldByName("FLAG").Clear();
    EXPECT_EQ(flag->State(), cbUnchecked);
    cds.Cancel();
    // A read-only link keeps the box as the field has it.
    flag->SetReadOnly(true);
    SendClick(*flag, mbLeft, {}, 5, 8);
    EXPECT_EQ(flag->State(), cbChecked);
    EXPECT_EQ(cds.State(), dsBrowse);
}

TEST_F(FieldDataLinkTest, CheckBoxWithoutValuesOfItsOwnTakesTheFieldsControlType) {
    cds.ControlType = {"STATUS;CheckBox;V;Y", "FLAG;CheckBox;y;N"};
    auto* flag = Add<TDBCheckBox>("chkFlag", "FLAG", 100);
    EXPECT_EQ(flag->State(), cbUnchecked);  // "N" is the control type's unchecked value
    ShowForm();
    SendClick(*flag, mbLeft, {}, 5, 8);
    EXPECT_EQ(flag->State(), cbChecked);
    EXPECT_EQ(cds.FieldByName("FLAG").AsString(), "y");
    cds.Cancel();
    // Values of its own win over the control type.
    auto* status = Add<TDBCheckBox>("chkStatus", "STATUS", 130);
    EXPECT_EQ(status->State(), cbUnchecked);  // "Y" is unchecked by the control type
    status->SetValueChecked("Y");
    EXPECT_EQ(status->State(), cbChecked);
}

TEST_F(FieldDataLinkTest, RadioGroupStoresTheValueOfTheChosenButton) {
    auto* group = Add<TDBRadioGroup>("rgStatus", "STATUS", 130);
    group->SetBounds(10, 130, 200, 90);
    group->Items()->SetText("Approved\r\nOpen\r\nVoid");
    group->Values()->SetText("Y\r\nN\r\nV");
    EXPECT_EQ(group->ItemIndex(), 0);
    ShowForm();
    group->Button(2)->click();
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "V");
    EXPECT_TRUE(group->Button(2)->isChecked());
    EXPECT_FALSE(group->Button(0)->isChecked());
    cds.Cancel();
    EXPECT_EQ(group->ItemIndex(), 0);
}

TEST_F(FieldDataLinkTest, MemoAndTextFollowTheRecord) {
    auto* memo = Add<TDBMemo>("mmName", "NAME", 10);
    memo->SetHeight(60);
    auto* text = Add<TDBText>("txtCode", "CODE", 200);
    auto* code = Add<TDBEdit>("edCode", "CODE", 100);
    EXPECT_EQ(memo->MemoText(), "Pump");
    EXPECT_EQ(text->Caption(), "EQ01");
    cds.Next();
    EXPECT_EQ(memo->MemoText(), "Fan");
    EXPECT_EQ(text->Caption(), "EQ02");
    // What the user types is stored without a line end added after the last line.
    ShowForm();
    memo->SetFocus();
    SendChars(*memo, "X");
    code->SetFocus();
    cds.Post();
    const std::string stored = cds.FieldByName("NAME").AsString();
    EXPECT_TRUE(stored == "XFan" || stored == "FanX") << stored;
}

TEST_F(FieldDataLinkTest, FreedSourceIsForgottenAndControlsReportTheirField) {
    auto* code = Add<TDBEdit>("edCode", "CODE", 10);
    const IDataControl& data = *code;
    EXPECT_EQ(data.DataControlField(), cds.FindField("CODE"));
    EXPECT_EQ(data.DataControlDataSet(), &cds);
    Free(source);
    source = nullptr;
    EXPECT_EQ(code->DataLink().DataSourceComponent(), nullptr);
    EXPECT_EQ(data.DataControlField(), nullptr);
    EXPECT_EQ(code->Text(), "");
    // Resources set DataSource and DataField by name; anything that is no data source is refused.
    RegisterDbCtrlClasses();
    auto* other = new TDBEdit(form);
    EXPECT_THROW(SetObjectProp(code, "DataSource", other), EInvalidCast);
    EXPECT_EQ(GetStrProp(code, "DataField"), "CODE");
}

// A field shown through its own text handler (a stored year and month "202401" shown as
// "2024/01", longer than the field): the field's size limits what is stored, not the text on
// screen. A plain text field still limits typing to its size.
TEST_F(FieldDataLinkTest, FieldSizeLimitsTheStoredTextNotTheShownText) {
    TField& month = cds.FieldByName("CODE");
    month.OnGetText = [](TField& f, std::string& text, bool) {
        const std::string v = f.AsString();
        text = v.size() == 6 ? v.substr(0, 4) + "/" + v.substr(4, 2) : v;
    };
    month.OnSetText = [](TField& f, const std::string& text) {
        std::string digits;
        for (char c : text)
            if (c != '/') digits += c;
        f.SetAsString(digits);
    };
    cds.Edit();
    month.SetAsString("202401");
    cds.Post();
    auto* date = Add<TDBEdit>("edMonth", "CODE", 10);
    auto* name = Add<TDBEdit>("edName", "NAME", 40);
    EXPECT_EQ(date->Text(), "2024/01");
    ShowForm();
    date->SetFocus();
    EXPECT_EQ(date->Text(), "2024/01");
    SendKey(*date, VK_END);
    SendKey(*date, VK_BACK);
    SendChars(*date, "2");
    EXPECT_EQ(date->Text(), "2024/02");
    name->SetFocus();
    EXPECT_EQ(month.AsString(), "202402");
    EXPECT_EQ(date->Text(), "2024/02");
    SendChars(*name, "ABCDEFGHIJKL");
    EXPECT_EQ(name->Text().size(), 10u) << name->Text();
}

// A text field whose handler converts code pages only stops typing at its size in bytes,
// a two-byte character counting 2 and never split; a formatting handler's text is not bound.
TEST_F(FieldDataLinkTest, TypingStopsAtTheFieldsSizeInBytes) {
    TField& name = cds.FieldByName("NAME");  // 10 bytes
    name.OnGetText = [](TField& f, std::string& text, bool) { text = f.AsString(); };
    name.OnSetText = [](TField& f, const std::string& text) { f.SetAsString(text); };
    auto* edit = Add<TDBEdit>("edName", "NAME", 40);
    edit->Font()->SetCharset(134);  // a GB screen's font: the text's two-byte characters
    ShowForm();
    struct Case {
        bool storedLength;
        std::string typed, kept;  // GB bytes
    } cases[] = {
        {true, "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {true, FromUtf8("设备运行量单据", CP_GB), FromUtf8("设备运行量", CP_GB)},
        {true, "A" + FromUtf8("设备运行量单", CP_GB), "A" + FromUtf8("设备运行", CP_GB)},  // 9 bytes: the next does not fit
        {false, "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed, CP_GB));
        name.TextHasStoredLength = c.storedLength;
        cds.Edit();
        name.SetAsString("");
        edit->SetFocus();
        SendChars(*edit, c.typed);
        EXPECT_EQ(edit->Text(), c.kept);
        cds.Cancel();
    }
}

// Freeing a form whose focused edit has data-aware siblings: the focus that Qt hands on while
// the controls go must run nothing of an edit whose window is being freed (no text read, no
// typed text written into the record).
TEST_F(FieldDataLinkTest, FreeingTheFormWithAFocusedEditRunsNoFieldCode) {
    int textReads = 0;
    for (const char* name : {"CODE", "NAME", "STATUS"})
        cds.FieldByName(name).OnGetText = [&textReads](TField& f, std::string& text, bool) {
            ++textReads;
            text = f.AsString();
        };
    for (int focused = 0; focused < 3; ++focused) {
        SCOPED_TRACE(focused);
        auto* window = Construct<TForm>(nullptr);
        window->SetBounds(0, 0, 400, 300);
        auto* data = new TSourceComponent(window);
        data->SetDataSet(&cds);
        std::vector<TDBEdit*> edits;
        for (const char* field : {"CODE", "NAME", "STATUS"}) {
            auto* e = new TDBEdit(window);
            e->SetParent(window);
            e->SetBounds(10, 10 + 30 * static_cast<int>(edits.size()), 150, 22);
            e->DataLink().SetDataSourceComponent(data);
            e->DataLink().SetFieldName(field);
            edits.push_back(e);
        }
        window->Show();
        window->Widget()->activateWindow();
        QApplication::processEvents();
        edits[focused]->SetFocus();
        ASSERT_TRUE(edits[focused]->Focused());
        SendChars(*edits[focused], "Z");
        textReads = 0;
        Free(window);
        QApplication::processEvents();
        EXPECT_EQ(textReads, 0);
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
        cds.Cancel();
        EXPECT_EQ(cds.FieldByName("CODE").AsString(), "EQ01");
        EXPECT_EQ(cds.FieldByName("NAME").AsString(), "Pump");
    }
}

}  // namespace
}  // namespace tv::test
