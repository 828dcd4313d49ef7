// The single-table data module against the in-process application server and the demo
// installation: new headers, numbering, kept and host values, saving with FLAG and concurrent
// changes, title sorting, the selection column, user-defined values and record colours.

#include "data/SingleCD.h"

#include <gtest/gtest.h>

#include "DocumentFixture_p.h"
#include "res/TestSingle.h"

namespace tv {

// A program module over the running-volume headers, connecting to this process's server.
class TdmTestSingle : public TdmSingle {
public:
    using TdmSingle::TdmSingle;
    // The class info is built once as a function-local static, with TdmSingle as its parent and
    // the res::TestSingle resource attached to it.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TdmTestSingle>("TdmTestSingle", &TdmSingle::StaticClass()).Resource(res::TestSingle).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

protected:
    void ReadServerSettings(std::string& address, int& port) const override {
        address = "127.0.0.1";
        port = 211;
    }
};

namespace test {
namespace {

// A control of the head as the colour rules see it: "Color" and a "Font" with colour and style.
class TFakeFont : public TPersistent {
public:
    // Color and Style are exposed as named properties so the colour rules can set them by name.
    // Style is a set over the four style names, held as a bit mask in style.
    static const TClassInfo& StaticClass() {
        static const TEnumInfo styles{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
        static const TClassInfo info = ClassBuilder<TFakeFont>("TFakeFont", &TPersistent::StaticClass())
                                           .Int("Color", &TFakeFont::color, &TFakeFont::SetColor)
                                           .Set("Style", styles, &TFakeFont::style, &TFakeFont::SetStyle)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // These defaults are the values the colour test expects back once no condition matches.
    int color = clWindowText;
    std::uint32_t style = 0;
    void SetColor(int c) { color = c; }
    void SetStyle(std::uint32_t s) { style = s; }
};

class TFakeEdit : public TComponent {
public:
    using TComponent::TComponent;
    // The edit has a Color property and a Font object property. Font's getter receives a const
    // edit, so font is mutable to let the rules write through the returned pointer.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TFakeEdit>("TFakeEdit", &TComponent::StaticClass())
                                           .Int("Color", &TFakeEdit::color, &TFakeEdit::SetColor)
                                           .Object<TFakeFont>("Font", [](const TFakeEdit& e) { return &e.font; }, nullptr)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int color = clWindow;
    void SetColor(int c) { color = c; }
    mutable TFakeFont font;
};

class SingleCDTest : public DocumentBackendTest {
protected:
    // The data component classes are registered after the base setup, before any test constructs a
    // module.
    void SetUp() override {
        DocumentBackendTest::SetUp();
        RegisterDataComponentClasses();
    }
    // A session of user: its form, broker and connected module.
    TdmTestSingle* Connect(const std::string& user = "admin") {
        TTestDocumentForm* form = NewForm(user);
        auto* dm = Construct<TdmTestSingle>(form);
        dm->Brokers = form->broker;
        form->headData = dm->cdsMain;
        form->keySource = dm->cdsMain;
        form->keyFields = "TK001,TK002";
        EXPECT_TRUE(dm->ConnectServer());
        form->broker->UserGroup = form->broker->GetServerValue("USER_GROUP");
        dm->RefreshToday();
        return dm;
    }
    // The cast back to TTestDocumentForm holds only because Connect constructs the module with
    // such a form as owner.
    static TTestDocumentForm& FormOf(TdmTestSingle* dm) { return static_cast<TTestDocumentForm&>(*dm->Owner()); }
    static std::string Text(TdmTestSingle* dm, const char* field) { return dm->cdsMain->FieldByName(field).AsString(); }
    // Opens the module's document of that number for editing.
    static void EditDocument(TdmTestSingle* dm, const char* number) {
        ASSERT_TRUE(dm->cdsMain->Locate("TK001;TK002", VarArrayOf({"R501", number})));
        FormOf(dm).mode = fmEdit;
        dm->cdsMain->Edit();
    }
};

// DefaultValues is a 2×3 array. Row 0 holds field names and row 1 their values, one pair per
// column. Append applies the audit fields, the host values, the user defaults, the server-computed
// UDF01 and the null fill. An unknown name is ignored, and the read-only TK004 is still written
// and stays read-only.
TEST_P(SingleCDTest, NewHeaderTakesAuditFieldsDefaultsHostValuesAndServerValues) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    ASSERT_FALSE(dm->Today.empty());
    dm->DefaultValues = Variant::CreateArray({{0, 1}, {0, 2}});
    dm->DefaultValues.PutElement({0, 0}, "TK009");
    dm->DefaultValues.PutElement({1, 0}, "from the host");
    dm->DefaultValues.PutElement({0, 1}, "NO_SUCH_FIELD");
    dm->DefaultValues.PutElement({1, 1}, "ignored");
    // A field the form shows read-only still takes the host's value.
    dm->DefaultValues.PutElement({0, 2}, "TK004");
    dm->DefaultValues.PutElement({1, 2}, "Y");
    dm->cdsMain->FieldByName("TK004").SetReadOnly(true);
    // IsAutoNumber is set before Append so its reset to false by the new header can be seen.
    dm->IsAutoNumber = true;
    form.mode = fmAdd;
    dm->cdsMain->Append();

    EXPECT_EQ(Text(dm, "COMPANY"), "DEMO");
    EXPECT_EQ(Text(dm, "CREATOR"), "admin");
    EXPECT_EQ(Text(dm, "USR_GROUP"), form.broker->UserGroup);
    EXPECT_EQ(Text(dm, "CREATE_DATE"), dm->Today);
    EXPECT_EQ(dm->cdsMain->FieldByName("FLAG").AsInteger(), -1);
    EXPECT_FALSE(dm->IsAutoNumber);  // until the document type switches it on
    EXPECT_EQ(Text(dm, "TK009"), "from the host");
    EXPECT_EQ(Text(dm, "TK004"), "Y");
    EXPECT_TRUE(dm->cdsMain->FieldByName("TK004").ReadOnly());
    // The form's userDefaults counter reads 1 after a single Append.
    EXPECT_EQ(form.userDefaults, 1);
    // The header's user-defined field is computed by the server (the department D01's name).
    EXPECT_EQ(U(Text(dm, "UDF01")), One(*Db(), "SELECT ME002 FROM CMSME WHERE ME001 = 'D01'"));
    // Null fields are filled: texts empty, numbers 0.
    EXPECT_FALSE(dm->cdsMain->FieldByName("TK004").IsNull());
    EXPECT_EQ(dm->cdsMain->FieldByName("UDF52").AsFloat(), 0.0);
    dm->cdsMain->Cancel();
}

// RememberKeptValues copies the listed fields of the current record, and the next Append restores
// them. An empty text is kept as empty. A null value is not kept, so UDF51 ends at 0 only through
// the null fill. ClearKeptValues forgets them all.
TEST_P(SingleCDTest, KeptValuesCarryIntoTheNextDocument) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    dm->KeepOnAddList.Add("TK003");
    dm->KeepOnAddList.Add("TK009");
    dm->KeepOnAddList.Add("UDF51");
    form.mode = fmAdd;
    dm->cdsMain->Append();
    dm->cdsMain->FieldByName("TK003").SetAsString("20240301");
    dm->cdsMain->FieldByName("TK009").SetAsString("");  // an empty text is kept as empty
    dm->cdsMain->FieldByName("UDF51").Clear();           // a null value is not kept
    dm->RememberKeptValues();
    // The kept values survive this Cancel, so the module holds them, not the abandoned record.
    dm->cdsMain->Cancel();

    dm->cdsMain->Append();
    EXPECT_EQ(Text(dm, "TK003"), "20240301");
    EXPECT_EQ(Text(dm, "TK009"), "");
    EXPECT_EQ(dm->cdsMain->FieldByName("UDF51").AsFloat(), 0.0);  // filled as a null field only
    dm->cdsMain->Cancel();

    dm->ClearKeptValues();
    dm->cdsMain->Append();
    EXPECT_EQ(Text(dm, "TK003"), "");
    dm->cdsMain->Cancel();
}

// SetAutoNumber(true) picks TK002, the number field, and drops its Required flag. The record can
// then be posted with the number empty, and the server numbers it on save. The number is read back
// with WhatIs("SEQNO"). FLAG 1 in the table is the inserted mark -1 after finalizing.
TEST_P(SingleCDTest, AutomaticNumberingLetsTheServerNumberTheDocument) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    EXPECT_EQ(dm->KeyFields, "TK001,TK002");
    EXPECT_EQ(dm->KeyFieldCount, 2);
    ASSERT_TRUE(dm->cdsMain->FieldByName("TK002").Required());

    form.mode = fmAdd;
    dm->cdsMain->Append();
    dm->cdsMain->FieldByName("TK001").SetAsString("R501");
    dm->cdsMain->FieldByName("TK003").SetAsString("20240320");
    dm->SetAutoNumber(true);
    EXPECT_EQ(dm->NumberFieldName, "TK002");
    EXPECT_FALSE(dm->cdsMain->FieldByName("TK002").Required());
    dm->cdsMain->FieldByName("TK002").Clear();

    dm->AppServer.Call("SetIsSeq", {Variant(true)});
    ASSERT_TRUE(dm->ApplyChanges(*dm->cdsMain));
    const std::string number = VarToStr(dm->AppServer.Call("WhatIs", {Variant("SEQNO")}));
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(One(*Db(), "SELECT FLAG FROM EQTTK WHERE TK001 = 'R501' AND TK002 = ?", {number}), "1");

    // The saved document is found again under the number the server gave it.
    form.assignedNumber = number;
    std::string condition;
    ASSERT_TRUE(dm->GetKeyCondition(condition));
    EXPECT_EQ(condition, "EQTTK.TK001 = 'R501' and EQTTK.TK002 = '" + number + "'");
    dm->SaveKeyValues();
    EXPECT_EQ(VarToStr(dm->KeyValues[1]), "R501");

    // Switching numbering off forgets the number field again.
    dm->SetAutoNumber(false);
    EXPECT_EQ(dm->NumberFieldName, "");
}

// Document 20240112001 is stored with FLAG 1 and gets the mark -2 on edit; a second change before
// saving keeps -2, and it is saved as 2. The stored 999 set above wraps to a mark of 0 and is
// saved as 0.
TEST_P(SingleCDTest, FlagCountsSavedModifications) {
    auto db = Db();
    db->Exec("UPDATE EQTTK SET FLAG = 999, TK004 = 'N' WHERE TK002 = '20240110001'");
    TdmTestSingle* dm = Connect();
    struct Case {
        const char* number;
        bool twice;         // changed twice before saving
        int editing;        // FLAG while the change waits
        const char* saved;
    } cases[] = {{"20240112001", true, -2, "2"}, {"20240110001", false, 0, "0"}};
    for (const Case& c : cases) {
        EditDocument(dm, c.number);
        EXPECT_EQ(dm->cdsMain->FieldByName("FLAG").AsInteger(), c.editing) << c.number;
        EXPECT_EQ(Text(dm, "MODIFIER"), "admin");
        EXPECT_EQ(Text(dm, "MODI_DATE"), dm->Today);
        dm->cdsMain->FieldByName("TK009").SetAsString("first");
        dm->cdsMain->Post();
        if (c.twice) {
            // A second change before saving stamps nothing more.
            dm->cdsMain->Edit();
            dm->cdsMain->FieldByName("TK009").SetAsString("second");
            dm->cdsMain->Post();
            EXPECT_EQ(dm->cdsMain->FieldByName("FLAG").AsInteger(), c.editing) << c.number;
        }
        ASSERT_TRUE(dm->ApplyChanges(*dm->cdsMain)) << c.number;
        EXPECT_EQ(One(*db, "SELECT FLAG FROM EQTTK WHERE TK002 = ?", {c.number}), c.saved);
        EXPECT_EQ(One(*db, "SELECT TK009 FROM EQTTK WHERE TK002 = ?", {c.number}), c.twice ? "second" : "first");
        EXPECT_EQ(One(*db, "SELECT MODIFIER FROM EQTTK WHERE TK002 = ?", {c.number}), "admin");
    }
}

// Each later save adds one without reading again. The edited document goes from 1 to 2, 3 and 4,
// and the added one is saved as 1, then 2 and 3. The error list and the change log must stay
// empty.
TEST_P(SingleCDTest, ADocumentSavedCanBeChangedAndSavedAgain) {
    // After a save the form returns to browse without reading again; the user corrects the
    // document just saved and saves once more, and again.
    struct Case {
        const char* what;
        const char* number;
        bool added;
        const char* flag;  // FLAG after the last save
    } cases[] = {{"edited", "20240112001", false, "4"}, {"added", "20240320009", true, "3"}};
    auto db = Db();
    for (const Case& c : cases) {
        // Each case gets a new session, so the added document starts from a freshly opened
        // cdsMain.
        TdmTestSingle* dm = Connect();
        TTestDocumentForm& form = FormOf(dm);
        if (c.added) {
            form.mode = fmAdd;
            dm->cdsMain->Append();
            dm->cdsMain->FieldByName("TK001").SetAsString("R501");
            dm->cdsMain->FieldByName("TK002").SetAsString(c.number);
            dm->cdsMain->FieldByName("TK003").SetAsString("20240320");
        } else {
            EditDocument(dm, c.number);
        }
        dm->cdsMain->FieldByName("TK009").SetAsString("first");
        dm->cdsMain->Post();
        ASSERT_TRUE(dm->ApplyChanges(*dm->cdsMain)) << c.what;
        for (const char* remark : {"second", "third"}) {
            form.mode = fmEdit;
            dm->cdsMain->Edit();
            dm->cdsMain->FieldByName("TK009").SetAsString(remark);
            dm->cdsMain->Post();
            ASSERT_TRUE(dm->ApplyChanges(*dm->cdsMain)) << c.what << " " << remark;
            EXPECT_EQ(One(*db, "SELECT TK009 FROM EQTTK WHERE TK002 = ?", {c.number}), remark) << c.what;
        }
        EXPECT_EQ(One(*db, "SELECT FLAG FROM EQTTK WHERE TK002 = ?", {c.number}), c.flag) << c.what;
        EXPECT_TRUE(form.errorBoxes.empty()) << c.what;
        EXPECT_EQ(dm->cdsMain->ChangeCount(), 0) << c.what;
    }
}

// Both sessions change the same document, and the second saves first. The first session's save
// then returns false with exactly one error box, the table keeps "theirs", and the second session
// sees no error.
TEST_P(SingleCDTest, AConcurrentChangeComesBackAsAReconcileError) {
    TdmTestSingle* first = Connect();
    TdmTestSingle* second = Connect("admin");
    EditDocument(first, "20240112001");
    first->cdsMain->FieldByName("TK009").SetAsString("mine");
    first->cdsMain->Post();
    EditDocument(second, "20240112001");
    second->cdsMain->FieldByName("TK009").SetAsString("theirs");
    second->cdsMain->Post();
    ASSERT_TRUE(second->ApplyChanges(*second->cdsMain));

    EXPECT_FALSE(first->ApplyChanges(*first->cdsMain));
    ASSERT_EQ(FormOf(first).errorBoxes.size(), 1u);
    EXPECT_FALSE(FormOf(first).errorBoxes[0].empty());
    EXPECT_TRUE(FormOf(second).errorBoxes.empty());
    EXPECT_EQ(One(*Db(), "SELECT TK009 FROM EQTTK WHERE TK002 = '20240112001'"), "theirs");
    // The refused change stays in the change log for the user to correct.
    EXPECT_GT(first->cdsMain->ChangeCount(), 0);
}

// Repeated clicks on one column go ascending, descending, then ascending again, as the first TK002
// shows. HasUsableIndex is true in the ascending states and false after the descending click, and
// the third click leaves IndexFieldNames "TK002".
TEST_P(SingleCDTest, TitleClicksSortAscendingDescendingAscending) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    dm->DefaultIndexFieldNames = "TK001;TK002";
    auto first = [&] {
        dm->cdsMain->First();
        return Text(dm, "TK002");
    };
    dm->SortByField("TK002");
    EXPECT_EQ(dm->SortField, dm->cdsMain->FindField("TK002"));
    EXPECT_EQ(first(), "20240110001");
    EXPECT_TRUE(TdmSingle::HasUsableIndex(*dm->cdsMain));
    dm->SortByField("TK002");
    EXPECT_EQ(first(), "20240112001");
    EXPECT_FALSE(TdmSingle::HasUsableIndex(*dm->cdsMain));
    dm->SortByField("TK002");
    EXPECT_EQ(first(), "20240110001");
    EXPECT_EQ(dm->cdsMain->IndexFieldNames(), "TK002");

    // Calculated fields cannot be sorted by; outside Browse or without the switch nothing moves.
    dm->SortByField("MultiSelected");
    EXPECT_EQ(dm->SortField, dm->cdsMain->FindField("TK002"));
    form.sortAllowed = false;
    dm->SortByField("TK003");
    EXPECT_EQ(dm->SortField, dm->cdsMain->FindField("TK002"));
    form.sortAllowed = true;
    form.mode = fmEdit;
    dm->SortByField("TK003");
    EXPECT_EQ(dm->SortField, dm->cdsMain->FindField("TK002"));
    form.mode = fmBrowse;

    // An empty name clears SortField and restores DefaultIndexFieldNames.
    dm->SortByField("");
    EXPECT_EQ(dm->SortField, nullptr);
    EXPECT_EQ(dm->cdsMain->IndexFieldNames(), "TK001;TK002");
}

// The selection field sits first, is read-only and stays hidden until ShowMultiSelectColumn(true).
// Its text is "Y" or "N" following form.headSelected, and connecting clears the form's selections
// at least once.
TEST_P(SingleCDTest, SelectionColumnShowsTheGridsSelection) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    TField* sel = dm->MultiSelectedField;
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->Index(), 0);
    EXPECT_TRUE(sel->ReadOnly());
    EXPECT_FALSE(sel->Visible());
    EXPECT_EQ(U(sel->DisplayLabel()), "选定");
    EXPECT_GE(form.selectionsCleared, 1);
    EXPECT_EQ(sel->DisplayText(), "N");
    form.headSelected = true;
    EXPECT_EQ(sel->DisplayText(), "Y");
    dm->ShowMultiSelectColumn(true);
    EXPECT_TRUE(sel->Visible());
    // Reopening keeps the one column.
    dm->cdsMain->Close();
    dm->cdsMain->Open();
    EXPECT_EQ(dm->MultiSelectedField, sel);
    EXPECT_TRUE(sel->Visible());
}

// Each definition runs its query and writes the result into its target field. A department name
// cannot go into the number field UDF51, and the server refuses the last query. These two failures
// give a single message, which names UDF51. UDF01 keeps the value written by its earlier
// definition, and UDF51 stays 0.
TEST_P(SingleCDTest, UserDefinedValuesThatCannotBeWrittenShowOneMessage) {
    TdmTestSingle* dm = Connect();
    FormOf(dm).mode = fmAdd;
    dm->cdsMain->Append();
    TUDFFields defs;
    auto add = [&](const char* target, const char* query) {
        TUDFField& d = defs.Add();
        d.FieldName = target;
        d.QueryText = query;
    };
    add("UDF51", "SELECT ME002 FROM $$CMSME WHERE ME001 = 'D01'");  // a name into a number field
    add("UDF52", "SELECT ME002 FROM $$CMSME WHERE ME001 = 'D02'");
    add("UDF01", "SELECT ME002 FROM $$CMSME WHERE ME001 = 'D02'");
    add("UDF01", "SELECT nothing FROM nowhere");                     // the server refuses it
    messages.clear();
    dm->LoadUDFData(*dm->cdsMain, &defs);
    ASSERT_EQ(Codes(), std::vector<std::string>{"000032"});
    EXPECT_NE(messages[0].args.at(0).find("UDF51"), std::string::npos);
    EXPECT_EQ(U(Text(dm, "UDF01")), One(*Db(), "SELECT ME002 FROM CMSME WHERE ME001 = 'D02'"));
    EXPECT_EQ(dm->cdsMain->FieldByName("UDF51").AsFloat(), 0.0);
    dm->cdsMain->Cancel();
}

// The rules text gives control edTK009 a condition on TK004='N'. When it holds, colorx goes to the
// font colour, bkcolor to the control's Color and bold to the font style. SaveControlColors
// records the starting colours, so a record that fails the condition gets them back.
TEST_P(SingleCDTest, HeadControlsFollowTheServersColourTexts) {
    Db()->Exec("UPDATE ADMNH SET NH003 = ? WHERE NH001 = 'RVMI32'",
               {"<colormanager><head><component name=\"edTK009\" enable=\"Y\">"
                "<condition value=\"TK004='N'\" colorx=\"255\" bkcolor=\"65535\" bold=\"Y\" msg=\"open\"/>"
                "</component></head></colormanager>"});
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    auto* edit = new TFakeEdit(&form);
    edit->SetName("edTK009");
    auto rules = ParseColorRules(&form, "head", One(*Db(), "SELECT NH003 FROM ADMNH WHERE NH001 = 'RVMI32'"));
    rules->SaveControlColors();
    form.headRules = rules.get();
    form.colorManaged = true;
    ASSERT_TRUE(dm->cdsMainColor->Active());

    // The view moves to 20240110001 first so that reaching 20240112001, the record the condition
    // matches, is a record change.
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240110001")));
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    EXPECT_EQ(edit->color, 65535);
    EXPECT_EQ(edit->font.color, 255);
    EXPECT_EQ(edit->font.style, kColorStyleBold);
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240110001")));
    EXPECT_EQ(edit->color, clWindow);
    EXPECT_EQ(edit->font.color, clWindowText);
    EXPECT_EQ(edit->font.style, 0u);

    // While the host's start-up condition is held the scroll leaves the colours alone.
    form.holdsPassCondition = true;
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    EXPECT_EQ(edit->color, clWindow);
    // rules is a local pointer destroyed at the end of the test, so the form must not keep its
    // address.
    form.headRules = nullptr;
}

// A ControlType entry links TK004 to combo cboTK004G. Each combo item is "text\tvalue", and the
// text of the item whose value matches is shown. An unknown value such as Q is shown as it is, and
// TK009 has no entry. SetDecimalGroup gives UDF51 two decimals, and an unlisted field returns the
// default it was passed, here 7.
TEST_P(SingleCDTest, ComboTextsAndDecimalsByGroup) {
    TdmTestSingle* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    dm->cdsMain->ControlType.push_back("TK004;CustomEdit;cboTK004G");
    form.combos["cboTK004G"] = {G("Y:已审核\tY"), G("N:未审核\tN")};
    struct Case {
        const char* field;
        const char* value;
        std::string shown;
    } cases[] = {{"TK004", "N", G("N:未审核")}, {"TK004", "Y", G("Y:已审核")}, {"TK004", "Q", "Q"}, {"TK009", "N", "N"}};
    for (const Case& c : cases) {
        std::string text;
        dm->GetComboDisplayText(dm->cdsMain, text, c.value, c.field);
        EXPECT_EQ(text, c.shown) << c.field << " " << c.value;
    }
    dm->SetDecimalGroup(2, "cdsMain:UDF51");
    EXPECT_EQ(dm->FindDecimalsByList("UDF51", -1), 2);
    EXPECT_EQ(dm->FindDecimalsByList("TK009", 7), 7);
}

// The single-table tests run once for each backend HubBackends yields.
INSTANTIATE_TEST_SUITE_P(Backends, SingleCDTest, HubBackends(), BackendName);

}  // namespace
}  // namespace test
}  // namespace tv
