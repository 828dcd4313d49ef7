/*
 * Tests TKlLangController, which reads an XML language package and writes its attributes onto a
 * form's components by property path, and SetPropertyText, which performs one such write. The
 * fixture installs a client in a scratch folder whose registry points at an inst folder holding
 * the interface code page. The package folder under MultiLanguage, CHS or CHT, follows that code
 * page. Packages are given either inline through PackageText or as .Lng files written in GB. A
 * controller must be made Active before ApplyTo, and activation needs a package to open.
 */
#include "language/LanguageController.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "TestControls_p.h"
#include "language/CodeConverter.h"
#include "platform/component/DataModule.h"
#include "platform/component/ResourceLoader.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/Memo.h"
#include "res/LangForm.h"
#include "tests/platform/os/ScratchFolder.h"

namespace tv::test {
namespace {

// GB bytes of a UTF-8 literal, matching what a GB package yields.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// The base class carries the language form resource, including the LangController component that
// the fixture looks up.
class TfrmLangBase : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmLangBase>("TfrmLangBase", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::LangForm)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Registered with TfrmLangBase as its parent, so ApplyClassChain has two classes to walk above
// TForm.
class TfrmLang : public TfrmLangBase {
public:
    using TfrmLangBase::TfrmLangBase;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmLang>("TfrmLang", &TfrmLangBase::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// A client installation in a scratch folder with a language folder for the code page.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterLanguageClasses();
        SetSystemCodePage(CP_GB);
        // A 936 interface code page selects the CHS package folder.
        Install("936");
        form = Construct<TfrmLang>(nullptr);
        lang = form->Find<TKlLangController>("LangController");
        ASSERT_NE(lang, nullptr);
        // The list and tree are added in code with ASCII texts, so an indexed path can be checked
        // against the neighbours it must leave alone.
        list = new TListView(form);
        list->SetName("lvList");
        list->AddColumn("Code");
        list->AddColumn("Name");
        list->AddItem("a", {"b"});
        tree = new TTreeView(form);
        tree->SetName("tvTree");
        tree->AddNode("n0");
        tree->AddNode("n1");
    }
    void TearDown() override {
        Free(form);
        SetSystemCodePage(0);
    }

    void Install(const std::string& uiCodePage) {
        // Rewrites both files, so a later Install call switches the code page in the middle of a
        // test.
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + dir.Path() + "\\inst\\\n");
        dir.Write("inst/VeltraneC.ini", "[CodePage]\nUICodePage=" + uiCodePage + "\n");
    }
    // A package file in GB with its declaration, from UTF-8 markup.
    void Package(const std::string& folder, const std::string& name, const std::string& utf8Body) {
        // The XML declaration names GB2312, and the body is encoded to match it.
        dir.Write("inst/MultiLanguage/" + folder + "/" + name + ".Lng",
                  FromUtf8("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + utf8Body, CP_GB));
    }
    // Inline markup is converted to GB before it is set, like a package file.
    void Inline(const std::string& utf8) { lang->PackageText()->SetText(Gb(utf8.c_str())); }

    ScratchFolder dir;
    // Declared after dir, because member order means dir must exist before its path is used here.
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
    TfrmLang* form = nullptr;
    TKlLangController* lang = nullptr;
    TListView* list = nullptr;
    TTreeView* tree = nullptr;
};

TEST_F(LanguageTest, PathsReachPropertiesObjectsListsAndItems) {
    // The root element's attributes apply to the form itself, and each child element names a
    // component. A dotted path walks into an object property, and a _N suffix picks a list item.
    Inline(R"(<TfrmLang Caption="运转量" Hint="h">
      <lblKind Caption="类别" Font.Name="Tahoma" Font.Charset="GB2312_CHARSET" Font.Color="clRed"
               Font.Style=" [fsBold] " Width="66"/>
      <memNote Lines_5="第五行"/>
      <lvList Columns_1.Caption="名称" Items_0.Caption="甲" Items_0.SubItems_0="乙"/>
      <tvTree Items_1.Text="节点"/>
      <edName Bogus="x" Width="abc" Items_2.Caption="x" Tag_1.X="q" Font.Nope="1" Text_3="t" ShowHint="True"/>
    </TfrmLang>)");
    lang->SetActive(true);
    lang->ApplyTo(*form);

    auto* label = form->Find<TLabel>("lblKind");
    EXPECT_EQ(form->Caption(), Gb("运转量"));
    EXPECT_EQ(form->Hint(), "h");
    EXPECT_EQ(label->Caption(), Gb("类别"));
    EXPECT_EQ(label->Font()->Name(), "Tahoma");
    EXPECT_EQ(label->Font()->Charset(), GB2312_CHARSET);
    EXPECT_EQ(label->Font()->Color(), clRed);
    EXPECT_EQ(label->Font()->Style(), 1u << fsBold);
    EXPECT_EQ(label->Width(), 66);

    // Lines_5 on a memo with two lines: empty lines up to index 5, then that line.
    TStrings* lines = form->Find<TMemo>("memNote")->Lines();
    // The resource's two lines plus empty lines up to index 5 make six.
    ASSERT_EQ(lines->Count(), 6);
    EXPECT_EQ(lines->Strings(1), "two");
    EXPECT_EQ(lines->Strings(3), "");
    EXPECT_EQ(lines->Strings(5), Gb("第五行"));

    EXPECT_EQ(list->Column(0), "Code");
    EXPECT_EQ(list->Column(1), Gb("名称"));
    EXPECT_EQ(list->Item(0)->caption, Gb("甲"));
    EXPECT_EQ(list->Item(0)->subItems.Strings(0), Gb("乙"));
    EXPECT_EQ(tree->Node(0), "n0");
    EXPECT_EQ(tree->Node(1), Gb("节点"));

    // Paths that lead nowhere leave everything as it was.
    auto* edit = form->Find<TEdit>("edName");
    // Width keeps 120 because abc is not a number. Bogus, Items_2, Tag_1.X, Font.Nope and Text_3
    // resolve to nothing and are skipped, yet ShowHint on the same element still applies.
    EXPECT_EQ(edit->Width(), 120);
    EXPECT_EQ(edit->Text(), "EQTMJ");
    EXPECT_TRUE(edit->ShowHint());
}

TEST_F(LanguageTest, ComboBoxesKeepTheirSelectedItem) {
    auto* combo = form->Find<TComboBox>("cboUnit");
    combo->SetItemIndex(1);
    // All three items are replaced while the second one is selected.
    Inline(R"(<x><cboUnit Items_0="hour" Items_1="km" Items_2="day"/></x>)");
    lang->SetActive(true);
    lang->ApplyTo(*form);
    EXPECT_EQ(combo->Items()->Text(), "hour\r\nkm\r\nday\r\n");
    // The index survives, and Text follows the new item at that index.
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "km");
}

TEST_F(LanguageTest, ExcludedComponentsAreLeftAloneWhateverTheirSpelling) {
    // Surrounding spaces and letter case are ignored when an excluded name is matched.
    lang->ExcludeControls()->Add("  LBLKIND ");
    Inline(R"(<x><lblKind Caption="changed"/><edName Text="changed"/></x>)");
    lang->SetActive(true);
    lang->ApplyTo(*form);
    EXPECT_EQ(form->Find<TLabel>("lblKind")->Caption(), Gb("单据性质"));
    // Only the excluded label is skipped; the edit in the same package still changes.
    EXPECT_EQ(form->Find<TEdit>("edName")->Text(), "changed");
}

TEST_F(LanguageTest, EventsFireAroundOpeningClosingAndEachElement) {
    std::vector<std::string> log;
    lang->BeforeOpen = [&](TObject*) { log.push_back("before open"); };
    lang->AfterOpen = [&](TObject*) { log.push_back("after open"); };
    lang->BeforeClose = [&](TObject*) { log.push_back("before close"); };
    lang->AfterClose = [&](TObject*) { log.push_back("after close"); };
    // The load events receive the component and its XML element; the root element is reported
    // against the form.
    lang->BeforeLoadComponent = [&](TObject*, TComponent* c, XmlNode e) {
        log.push_back("load " + c->Name() + " " + e.NodeName());
    };
    lang->AfterLoadComponent = [&](TObject*, TComponent* c, XmlNode) { log.push_back("loaded " + c->Name()); };
    Inline(R"(<root><edName Text="x"/></root>)");
    lang->SetActive(true);
    lang->ApplyTo(*form);
    lang->SetActive(false);
    EXPECT_FALSE(lang->Active());
    // Opening fires its pair of events during SetActive, each element then brackets its own load,
    // and closing fires its pair last.
    const std::vector<std::string> expected{"before open", "after open",      "load frmLang root", "loaded frmLang",
                                            "load edName edName", "loaded edName", "before close",   "after close"};
    EXPECT_EQ(log, expected);
}

TEST_F(LanguageTest, ActivationAndApplicationFailures) {
    try {
        // ApplyTo on an inactive controller throws rather than doing nothing.
        lang->ApplyTo(*form);
        FAIL() << "applied without a package";
    } catch (const LanguageControllerError& e) {
        EXPECT_STREQ(e.what(), "No active LanguageController!");
    }
    try {
        // Activation fails with neither inline text nor a package name.
        lang->SetActive(true);
        FAIL() << "opened without a file name";
    } catch (const LanguageControllerError& e) {
        EXPECT_STREQ(e.what(), "Cannot Find File !");
    }
    // A broken package names the parser's reason and leaves the controller closed.
    Inline("<TfrmLang><lblKind Caption='x'></TfrmLang>");
    try {
        lang->SetActive(true);
        FAIL() << "opened a broken package";
    } catch (const LanguageControllerError& e) {
        EXPECT_GT(std::string(e.what()).size(), 0u);
    }
    EXPECT_FALSE(lang->Active());
}

TEST_F(LanguageTest, AFormTakesItsClassChainFromTheMostBasicClass) {
    Package("CHS", "TfrmLangBase", R"(<TfrmLangBase Caption="基类"><lblKind Caption="基类标签" Hint="基类提示"/></TfrmLangBase>)");
    Package("CHS", "TfrmLang", R"(<TfrmLang><lblKind Caption="派生标签"/></TfrmLang>)");
    Package("CHS", "TForm", R"(<TForm Caption="平台"><lblKind Hint="平台提示"/></TForm>)");
    // TForm is where the chain stops, so the TForm package is not applied: the label's hint and
    // the form caption come from the base package.
    lang->ApplyClassChain(*form, &TForm::StaticClass());
    auto* label = form->Find<TLabel>("lblKind");
    // The derived package overrides the caption, and the attributes it omits keep the base
    // package's values.
    EXPECT_EQ(label->Caption(), Gb("派生标签"));
    EXPECT_EQ(label->Hint(), Gb("基类提示"));
    EXPECT_EQ(form->Caption(), Gb("基类"));
    // After the walk, the package name is that of the last class applied.
    EXPECT_EQ(lang->LangPackageName(), "TfrmLang");

    // A new package name drops the inline text and closes the controller.
    lang->PackageText()->Add("<x/>");
    lang->SetLangPackageName("TfrmOther");
    EXPECT_FALSE(lang->Active());
    EXPECT_EQ(lang->PackageText()->Count(), 0);
}

TEST_F(LanguageTest, TheLanguageFolderFollowsTheCodePage) {
    Package("CHT", "TdmSingle", R"(<TdmSingle><sFailedSave Msg="存档失败"/></TdmSingle>)");
    Package("CHS", "TdmSingle", R"(<TdmSingle><sFailedSave Msg="保存失败"/></TdmSingle>)");
    // On a 936 interface the CHS package is read and the text returns in GB. A missing key, a
    // missing package or a malformed name all give the default.
    EXPECT_EQ(TKlLangController::GetLangText(dtClient, "TdmSingle", "sFailedSave", "default"), Gb("保存失败"));
    EXPECT_EQ(TKlLangController::GetLangText(dtClient, "TdmSingle", "sOther", "default"), "default");
    EXPECT_EQ(TKlLangController::GetLangText(dtClient, "TdmNone", "sFailedSave", "default"), "default");
    EXPECT_EQ(TKlLangController::GetLangText(dtClient, "TdmSingle", "bad[", "default"), "default");

    // Switching to 950 reads the CHT package, and the text returns in BIG5.
    Install("950");
    EXPECT_EQ(TKlLangController::GetLangText(dtClient, "TdmSingle", "sFailedSave", "default"),
              FromUtf8("存档失败", CP_BIG5));

    // A code page without a language reads the package from the current folder.
    Install("1252");
    // 1252 has no language folder, so the package is looked up relative to the current directory.
    EXPECT_EQ(LanguageFolder(dtClient), "");
    dir.Write("here/TdmSingle.Lng", R"(<TdmSingle><sFailedSave Msg="here"/></TdmSingle>)");
    // The working directory is restored before the result is checked, so a failed expectation
    // cannot leave later tests inside the scratch folder.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir((dir / "here").c_str()), 0);
    const std::string text = TKlLangController::GetLangText(dtClient, "TdmSingle", "sFailedSave", "default");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(text, "here");
}

TEST_F(LanguageTest, AControllerInAResourceOpensOnceTheResourceIsRead) {
    Package("CHS", "TdmLang", R"(<TdmLang/>)");
    auto* module = new TDataModule(nullptr);
    // Active comes before the package name in the resource: opening at once would fail.
    ReadComponentResource(*module, "object dmLang: TDataModule\n"
                                   "  object LangController: TKlLangController\n"
                                   "    Active = True\n"
                                   "    LangPackageName = 'TdmLang'\n"
                                   "  end\n"
                                   "end\n");
    auto* controller = module->Find<TKlLangController>("LangController");
    ASSERT_NE(controller, nullptr);
    // Opening waited until the whole resource had been read, by which point the package name was
    // set.
    EXPECT_TRUE(controller->Active());
    Free(module);
}

// False is returned for text that does not parse for the property's kind, for a plain value given
// to an object property, and for paths that name nothing. The successful writes show on the label.
TEST(SetPropertyTextTest, ConvertsByPropertyKind) {
    EnsureApplication();
    TLabel label(nullptr);
    const struct {
        const char* path;
        const char* text;
        bool ok;
    } cases[] = {
        {"Font.Charset", "CHINESEBIG5_CHARSET", true}, {"Font.Name", "SimSun", true}, {"Color", "clBlue", true},
        {"Align", " alTop ", true},                    {"Width", "abc", false},      {"Font", "x", false},
        {"Nope", "1", false},                          {"Font.Nope.Size", "1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SetPropertyText(&label, c.path, c.text), c.ok) << c.path;
    EXPECT_EQ(label.Font()->Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(label.Color(), clBlue);
    EXPECT_EQ(label.Align(), alTop);
}

// A named value is accepted only by the property type it belongs to: cursor names only for Cursor,
// colour names for Color and Font.Color, and none for Width or Font.Charset. Spaces around a name
// are trimmed.
TEST(SetPropertyTextTest, NamedValuesBelongToThePropertysOwnType) {
    EnsureApplication();
    const struct {
        const char* path;
        const char* text;
        bool ok;
        std::int64_t want;  // the property afterwards; unchanged properties keep 7
    } cases[] = {
        {"Cursor", "crHandPoint", true, -21}, {"Cursor", " crIBeam ", true, -4}, {"Cursor", "crDefault", true, 0},
        {"Cursor", "clRed", false, 7},        {"Color", "crHandPoint", false, 7}, {"Color", "clRed", true, clRed},
        {"Width", "clRed", false, 7},         {"Width", "crHandPoint", false, 7}, {"Width", "GB2312_CHARSET", false, 7},
        {"Font.Color", "clRed", true, clRed}, {"Font.Charset", "clRed", false, 7}, {"Width", "55", true, 55},
    };
    for (const auto& c : cases) {
        // A fresh label each time, first set to 7, so a rejected write shows up as an unchanged 7.
        TLabel label(nullptr);
        ASSERT_TRUE(SetPropertyText(&label, c.path, "7"));
        EXPECT_EQ(SetPropertyText(&label, c.path, c.text), c.ok) << c.path << " " << c.text;
        const std::string path = c.path;
        // The font properties are read from the font object; every other path is read through
        // GetOrdProp.
        const std::int64_t now = path == "Font.Color"     ? label.Font()->Color()
                                 : path == "Font.Charset" ? label.Font()->Charset()
                                                          : GetOrdProp(&label, c.path);
        EXPECT_EQ(now, c.want) << c.path << " " << c.text;
    }
}

}  // namespace
}  // namespace tv::test
