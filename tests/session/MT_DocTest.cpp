#include "session/MT_Doc.h"

#include <gtest/gtest.h>

#include "language/CodeConverter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/NumericFields.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/PageControl.h"
// Label.h and Panel.h are left out: their TAlignment clashes with the data layer's.
#include "res/CustomForm.h"
#include "tests/platform/os/ScratchFolder.h"

namespace tv::test {
namespace {

std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
std::string Big5(const char* utf8) { return FromUtf8(utf8, CP_BIG5); }

class TfrmCustom : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmCustom>("TfrmCustom", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::CustomForm)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// A combo box bound to one field, as the data-aware combo boxes are.
class TBoundCombo : public TComboBox, public IDataControl {
public:
    using TComboBox::TComboBox;
    TDataSet* DataControlDataSet() const override { return field ? field->DataSet() : nullptr; }
    TField* DataControlField() const override { return field; }
    TField* field = nullptr;
};

// A grid over a data set.
class TBoundGrid : public TComponent, public IDataControl {
public:
    using TComponent::TComponent;
    TDataSet* DataControlDataSet() const override { return dataSet; }
    TField* DataControlField() const override { return nullptr; }
    TDataSet* dataSet = nullptr;
};

// An administrator's document in UTF-8, as GB text.
std::string Doc(const std::string& utf8Body) {
    return Gb(("<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" ProgID=\"RVMI32\">" + utf8Body +
               "</MT_User>")
                  .c_str());
}

class MT_DocTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        SetSystemCodePage(CP_GB);
        form = Construct<TfrmCustom>(nullptr);
        cds.FieldDefs().Add("UDF01", ftString, 10);
        cds.FieldDefs().Add("TK001", ftString, 10);
        cds.CreateDataSet();
        cds.Append();
        combo = new TBoundCombo(form);
        combo->SetName("cboUDF01");
        combo->SetParent(form->Find<TWinControl>("pnlHead"));
        combo->Items()->SetVector({"A", "B"});
        combo->field = cds.FindField("UDF01");
    }
    void TearDown() override {
        Free(form);
        SetSystemCodePage(0);
    }
    template <class T>
    T* Find(const char* name) const {
        return form->Find<T>(name);
    }

    TfrmCustom* form = nullptr;
    TClientDataSet cds{"cdsMain"};
    TBoundCombo* combo = nullptr;
};

TEST_F(MT_DocTest, TheEmptyDocumentHasItsDeclarationCommentRootAndComponents) {
    TMT_Doc doc;
    const std::string xml = doc.Xml();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<!--" + Gb(" TarvoERP用户设置 ") + "-->"), std::string::npos) << xml;
    ASSERT_TRUE(doc.Root());
    EXPECT_EQ(doc.Root().NodeName(), "MT_User");
    EXPECT_TRUE(doc.Root().HasAttribute("CompanyID"));
    EXPECT_EQ(doc.Root().GetAttribute("ProgID"), "");
    EXPECT_EQ(doc.ComponentsNode().NodeName(), "Components");
    EXPECT_EQ(doc.ComponentsNode().ParentNode(), doc.Root());
}

TEST_F(MT_DocTest, LoadingTakesTheRootAndCreatesAMissingComponentsElement) {
    TMT_Doc doc(Doc("<gdBody1/>"), nullptr);
    EXPECT_EQ(doc.Root().GetAttribute("ProgID"), "RVMI32");
    ASSERT_TRUE(doc.ComponentsNode());
    EXPECT_EQ(doc.ComponentsNode().ParentNode(), doc.Root());
    EXPECT_THROW(TMT_Doc("<MT_User><Components></MT_User>", nullptr), EXmlError);
}

TEST_F(MT_DocTest, FindingAndCreatingElementsById) {
    TMT_Doc doc;
    EXPECT_FALSE(doc.FindById(doc.ComponentsNode(), "Component", "edTK001", false));
    // Identifiers with both kinds of quotes are matched as they are, never spliced into a path.
    for (const char* id : {"edTK001", "it's", "say \"it's\""}) {
        XmlNode made = doc.FindById(doc.ComponentsNode(), "Component", id, true);
        EXPECT_EQ(made.GetAttribute("ID"), id);
        EXPECT_EQ(doc.FindById(doc.ComponentsNode(), "Component", id, false), made);
        EXPECT_EQ(doc.FindById(doc.ComponentsNode(), "Component", id, true), made);
    }
    XmlNode grid = doc.FindChild(doc.Root(), "gdBody1", true);
    EXPECT_EQ(doc.FindChild(doc.Root(), "gdBody1", false), grid);
    doc.FindChild(doc.FindById(grid, "Field", "TL010", true), "Required", true).SetText("-1");
    EXPECT_EQ(doc.GetFieldProperty("gdBody1", "TL010", "Required"), "-1");
    EXPECT_EQ(doc.GetFieldProperty("gdBody1", "TL010", "Visible"), kNoProperty);
    EXPECT_EQ(doc.GetFieldProperty("gdBody2", "TL010", "Required"), kNoProperty);
    EXPECT_EQ(kNoProperty.size(), 2u);
    EXPECT_EQ(doc.GetComponentProperty("edTK001", "Left"), kNoProperty);
}

TEST_F(MT_DocTest, ApplyingToAResourceForm) {
    TMT_Doc doc(Doc(R"(<Components>
        <Component ID="frmCustom"><Caption>运转量</Caption></Component>
        <Component ID="edNoSuchControl"><Left>1</Left></Component>
        <Component ID="lblTK001"><Left>30</Left><Caption>类别</Caption><Visible>no</Visible>
            <Width>wide</Width><Top>12</Top></Component>
        <Component ID="edTK001"><Visible>f</Visible><Parent>单尾</Parent></Component>
        <Component ID="edTK009"><Parent>附加</Parent><DisplayLabel>备注</DisplayLabel><Enabled>FALSE</Enabled></Component>
        <Component ID="cboUDF01"><Items>甲
乙</Items><Parent>Header</Parent></Component>
        <Component ID="tbsExtra"><DCVisible>0</DCVisible></Component>
        <Component ID="pnlFoot"><DCVisible>N</DCVisible></Component>
      </Components>)"),
                nullptr);
    doc.ApplyToForm(*form);
    EXPECT_EQ(form->Caption(), Gb("运转量"));
    auto* label = Find<TControl>("lblTK001");
    EXPECT_EQ(label->Left(), 30);
    EXPECT_EQ(label->Top(), 12);  // after a value the property cannot take
    EXPECT_EQ(label->Caption(), Gb("类别"));
    EXPECT_TRUE(label->Visible());  // "NO" does not occur in "N||FALSE||0"
    auto* edit = Find<TEdit>("edTK001");
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(edit->Parent(), Find<TWinControl>("pnlFoot"));
    auto* memo = Find<TEdit>("edTK009");
    EXPECT_EQ(memo->Parent(), Find<TTabSheet>("tbsExtra"));
    EXPECT_FALSE(memo->Enabled());
    EXPECT_EQ(memo->Caption(), Gb("备注"));
    EXPECT_EQ(combo->Items()->Count(), 1);
    EXPECT_EQ(combo->Items()->Strings(0), Gb("甲\t乙"));
    EXPECT_EQ(combo->Parent(), Find<TWinControl>("pnlHead"));
    EXPECT_FALSE(Find<TTabSheet>("tbsExtra")->TabVisible());
    EXPECT_TRUE(Find<TTabSheet>("tbsExtra")->Visible());
    EXPECT_FALSE(Find<TWinControl>("pnlFoot")->Visible());
}

TEST_F(MT_DocTest, ValuesReachTheFormThroughTheUserInterfaceConversion) {
    auto* conv = Construct<TCodeConverter>(form);
    conv->UseSettings("936", "950", "936", 2, 2);
    TMT_Doc doc(Doc(R"(<Components>
        <Component ID="lblTK001"><Caption>单据性质</Caption></Component>
        <Component ID="edTK001"><Parent>单头</Parent></Component>
        <Component ID="edTK009"><Parent>基本</Parent></Component>
      </Components>)"),
                conv);
    doc.ApplyToForm(*form);
    EXPECT_EQ(Find<TControl>("lblTK001")->Caption(), Big5("單據性質"));
    EXPECT_EQ(Find<TEdit>("edTK001")->Parent(), Find<TWinControl>("pnlHead"));
    // The page captions are still GB: a converted value no longer names the page.
    EXPECT_EQ(Find<TEdit>("edTK009")->Parent(), Find<TWinControl>("pnlHead"));
    Find<TTabSheet>("tbsMain")->SetCaption(Big5("基本"));
    doc.ApplyToForm(*form);
    EXPECT_EQ(Find<TEdit>("edTK009")->Parent(), Find<TTabSheet>("tbsMain"));
}

TEST_F(MT_DocTest, BooleanValues) {
    const std::pair<const char*, bool> cases[] = {{"no", true}, {"NO", true}, {"f", false}, {"False", false},
                                                  {"0", false}, {"n", false}, {"-1", true}, {"Y", true},
                                                  {"", true}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(CustomBoolean(value), expected) << value;
}

TEST_F(MT_DocTest, GridFieldsTakeLabelsFlagsAndPositionsOrderedAsText) {
    TClientDataSet body("cdsBody1");
    for (int i = 0; i < 12; ++i) body.FieldDefs().Add("F" + std::to_string(i), ftString, 4);
    body.FieldDefs().Add("MEMO", ftMemo);
    body.CreateDataSet();
    TMT_Doc doc(Doc(R"(<gdBody1>
        <Field ID="F1"><Index>10</Index><DisplayLabel>数量</DisplayLabel><Required>-1</Required></Field>
        <Field ID="F2"><Index>9</Index><Visible>0</Visible></Field>
        <Field ID="F3"><DisplayWidth>x</DisplayWidth><ReadOnly>Y</ReadOnly></Field>
        <Field ID="MEMO"><DisplayLabel>备注</DisplayLabel><Index>0</Index></Field>
      </gdBody1>)"),
                nullptr);
    TBoundGrid grid(nullptr);
    grid.SetName("gdBody1");
    grid.dataSet = &body;
    doc.ApplyToGrid(grid, "gdBody1");

    EXPECT_EQ(body.FieldByName("F1").DisplayLabel(), Gb("数量"));
    EXPECT_TRUE(body.FieldByName("F1").Required());
    EXPECT_FALSE(body.FieldByName("F2").Visible());
    EXPECT_TRUE(body.FieldByName("F3").ReadOnly());
    EXPECT_EQ(body.FieldByName("MEMO").DisplayLabel(), "MEMO");
    // "10" goes first, then "9" moves in front of it.
    std::vector<std::string> order;
    for (int i = 0; i < body.FieldCount(); ++i) order.push_back(body.Fields()[i].FieldName());
    const std::vector<std::string> expected{"F0", "F3", "F4", "F5", "F6", "F7", "F8",
                                            "F9", "F10", "F2", "F1", "F11", "MEMO"};
    EXPECT_EQ(order, expected);
}

TEST_F(MT_DocTest, GridPositionsAreSetAsEachFieldIsReadThenInTheirOrder) {
    // The first field wants index 2, the third index 1: set while the fields are read, then
    // again in the order of the indexes. The order of the elements does not matter.
    const char* first = R"(<Field ID="A"><Index>2</Index></Field>)";
    const char* third = R"(<Field ID="C"><Index>1</Index></Field>)";
    for (bool firstElementFirst : {true, false}) {
        TClientDataSet body("cdsBody1");
        for (const char* name : {"A", "B", "C"}) body.FieldDefs().Add(name, ftString, 4);
        body.CreateDataSet();
        const std::string fields = firstElementFirst ? std::string(first) + third : std::string(third) + first;
        TMT_Doc doc(Doc("<gdBody1>" + fields + "</gdBody1>"), nullptr);
        doc.ApplyToGrid("gdBody1", body);
        std::vector<std::string> order;
        for (int i = 0; i < body.FieldCount(); ++i) order.push_back(body.Fields()[i].FieldName());
        EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "A"})) << firstElementFirst;
    }
}

TEST_F(MT_DocTest, ComboAndUserFieldDefaults) {
    TClientDataSet body("cdsBody1");
    for (const char* name : {"UDF01", "UDF02", "UDF03", "TK001", "UDF04"}) body.FieldDefs().Add(name, ftString, 10);
    body.CreateDataSet();
    body.FieldByName("UDF03").SetVisible(false);
    body.Append();
    TMT_Doc doc(Doc(R"(<Components><Component ID="cboUDF01"><defaulttext>B</defaulttext></Component>
                        <Component ID="edTK001"><DefaultText>X</DefaultText></Component></Components>
      <gdBody1>
        <Field ID="UDF01"><ControlType>Combo</ControlType><DefaultText> 甲 </DefaultText></Field>
        <Field ID="UDF02"><ControlType>Edit</ControlType><DefaultText>乙</DefaultText></Field>
        <Field ID="UDF03"><ControlType>Combo</ControlType><DefaultText>丙</DefaultText></Field>
        <Field ID="TK001"><ControlType>Combo</ControlType><DefaultText>丁</DefaultText></Field>
        <Field ID="UDF04"><ControlType>Combo</ControlType><DefaultText>   </DefaultText></Field>
      </gdBody1>)"),
                nullptr);
    doc.ApplyComboDefaults(*form);
    EXPECT_EQ(cds.FieldByName("UDF01").AsString(), "B");
    EXPECT_TRUE(cds.FieldByName("TK001").IsNull());

    doc.ApplyGridUdfDefaults("gdBody1", body);
    EXPECT_EQ(body.FieldByName("UDF01").AsString(), Gb("甲"));
    for (const char* untouched : {"UDF02", "UDF03", "TK001", "UDF04"})
        EXPECT_TRUE(body.FieldByName(untouched).IsNull()) << untouched;
}

TEST_F(MT_DocTest, ListIdsGivesTheLastFiveCharacters) {
    TMT_Doc doc(Doc(R"(<gdBody1>
        <Field ID="cdsBody1TL004"><Required>-1</Required></Field>
        <Field ID="TL005"><Required>0</Required></Field>
        <Field ID="TL010"><Required>-1</Required></Field>
        <Field ID="X1"><Required>-1</Required></Field>
      </gdBody1>)"),
                nullptr);
    EXPECT_EQ(doc.ListIds("gdBody1/*[Required='-1']"), "TL004,TL010,X1");
    EXPECT_EQ(doc.ListIds("gdBody2/*"), "");
}

// --- grid view files and XML texts ---------------------------------------------------------

class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + dir.Path() + "\\inst\\\n");
        dir.Write("inst/VeltraneC.ini", "[Client Components]\nGridViewDataPath=" + dir.Path() + "\\views\n");
        body.FieldDefs().Add("TL003", ftString, 4);
        body.FieldDefs().Add("TL010", ftFloat);
        body.FieldDefs().Add("TL011", ftString, 10);
        body.CreateDataSet();
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (int i = 0; i < body.FieldCount(); ++i) out.push_back(body.Fields()[i].FieldName());
        return out;
    }
    ScratchFolder dir;
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
    TClientDataSet body{"cdsBody1"};
};

TEST_F(GridViewTest, SavedViewsComeBackFromTheUsersFile) {
    EXPECT_EQ(GridViewFolder(), dir.Path() + "\\views\\");
    body.FieldByName("TL010").SetIndex(0);
    body.FieldByName("TL010").SetDisplayWidth(14);
    dynamic_cast<TNumericField&>(body.FieldByName("TL010")).DisplayFormat = "#,##0.00;-#,##0.00";
    ASSERT_TRUE(SaveGridView("DS", "RVMI32", body, 0));
    EXPECT_NE(dir.Read("views/DS/RVMI32.ugs").find("[cdsBody1_0]"), std::string::npos);

    TClientDataSet fresh("cdsBody1");
    fresh.FieldDefs().Add("TL003", ftString, 4);
    fresh.FieldDefs().Add("TL010", ftFloat);
    fresh.FieldDefs().Add("TL011", ftString, 10);
    fresh.CreateDataSet();
    LoadGridView("DS", "RVMI32", fresh, 0);
    EXPECT_EQ(fresh.Fields()[0].FieldName(), "TL010");
    EXPECT_EQ(fresh.FieldByName("TL010").DisplayWidth(), 14);
    EXPECT_EQ(dynamic_cast<TNumericField&>(fresh.FieldByName("TL010")).DisplayFormat, "#,##0.00;-#,##0.00");

    // Another body index is another section; without the user's file the shared one counts.
    TClientDataSet other("cdsBody1");
    other.FieldDefs().Add("TL003", ftString, 4);
    other.FieldDefs().Add("TL010", ftFloat);
    other.CreateDataSet();
    LoadGridView("DS", "RVMI32", other, 1);
    EXPECT_EQ(other.Fields()[0].FieldName(), "TL003");
    LoadGridView("ME", "RVMI32", other, 0);
    EXPECT_EQ(other.Fields()[0].FieldName(), "TL003");
}

TEST_F(GridViewTest, SectionsEntriesAndNames) {
    dir.Write("views/RVMI32.ugs",
              "[cdsBody1]\nTL011=0;30\nTL003=x;5\nNOSUCH=1;1\nTL010=1\n"
              "[cdsBody1_0]\nTL003=2;8\n");
    LoadGridView("", "RVMI32", body, -1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"TL011", "TL003", "TL010"}));
    EXPECT_EQ(body.FieldByName("TL011").DisplayWidth(), 30);
    EXPECT_NE(body.FieldByName("TL003").DisplayWidth(), 5);
    LoadGridView("", "RVMI32", body, 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"TL011", "TL010", "TL003"}));
    EXPECT_EQ(body.FieldByName("TL003").DisplayWidth(), 8);

    // A data set that is no body keeps its plain section whatever the index.
    TClientDataSet main("cdsMain");
    main.FieldDefs().Add("TK001", ftString, 4);
    main.CreateDataSet();
    ASSERT_TRUE(SaveGridView("", "RVMI32", main, 3));
    EXPECT_NE(dir.Read("views/RVMI32.ugs").find("[cdsMain]\nTK001=0;"), std::string::npos)
        << dir.Read("views/RVMI32.ugs");

    // Names that would leave the folder are refused.
    EXPECT_FALSE(SaveGridView("..", "RVMI32", body, 0));
    EXPECT_FALSE(SaveGridView("DS", "../RVMI32", body, 0));
    EXPECT_FALSE(SaveGridView("a/b", "RVMI32", body, 0));
}

TEST(XmlTextTest, ReadXmlValueNeverRaises) {
    const std::string text = R"(<root><job id="7" state="Y"><name>pump</name></job></root>)";
    const struct {
        std::string text, path, attribute, expected;
    } cases[] = {
        {text, "/root/job", "state", "Y"},
        {text, "/root/job", "  ", "pump"},
        {text, "/root/job/name", "", "pump"},
        {text, "/root/job", "missing", "def"},
        {text, "/root/none", "", "def"},
        {text, "/root/job[", "", "def"},
        {"<root><job>", "/root/job", "", "def"},
        {"", "/root", "", "def"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadXmlValue(c.text, c.path, c.attribute, "def"), c.expected) << c.path;
    EXPECT_EQ(LoadXmlText(text).DocumentElement().NodeName(), "root");
    EXPECT_NE(LoadXmlText("<a>").ParseError().ErrorCode, 0);
}

}  // namespace
}  // namespace tv::test
