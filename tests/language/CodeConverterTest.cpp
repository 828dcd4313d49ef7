/*
 * Tests TCodeConverter, which converts strings and Variants between GB and BIG5 for the display
 * and database sides and rewrites the texts, fonts and styles of a form's components. The fixture
 * builds the resource form and attaches a converter configured by UseSettings. It then adds one
 * component of each extra kind, holding GB texts, so each test can compare results against the
 * Gb() and Big5() encodings of the same words. Settings come either from UseSettings or, at
 * construction, from a client settings file found through a scratch registry. The system code page
 * is set before anything is built and reset to 0 afterwards, because several results depend on it.
 */
#include "language/CodeConverter.h"

#include <gtest/gtest.h>

#include <QToolTip>

#include "TestControls_p.h"
#include "platform/automation/AutoObject.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/StatusBar.h"
#include "res/ConvertForm.h"
#include "tests/platform/os/ScratchFolder.h"

namespace tv::test {
namespace {

// Encodes a UTF-8 literal in the GB code page, so expected values are written as readable words
// but compared as the bytes the converter produces.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
// The BIG5 counterpart: Gb(x) and Big5(y) of one word give the pair that each conversion direction
// is checked against.
std::string Big5(const char* utf8) { return FromUtf8(utf8, CP_BIG5); }

// A form class registered with the convert-form resource, so Construct builds it with the labels,
// edits, combos and menu items that the form tests look up by name.
class TfrmConvert : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        // Built once, on the first call; Creatable and Resource let Construct instantiate the
        // class and stream its components from res::ConvertForm.
        static const TClassInfo info = ClassBuilder<TfrmConvert>("TfrmConvert", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::ConvertForm)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// The resource form plus one component of every kind that no resource of the platform creates.
class CodeConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterLanguageClasses();
        // Must be set before the form and converter exist, because caption handling and dialog
        // padding depend on the system code page; TearDown resets it to 0.
        SetSystemCodePage(CP_GB);
        form = Construct<TfrmConvert>(nullptr);
        conv = Construct<TCodeConverter>(form);
        conv->SetName("KlConverter");
        // The arguments are the system, interface and database code pages, then the interface and
        // database modes. A GB system with a BIG5 interface and a GB database yields modes 2 and 2
        // and a translator, as the creation test's second case shows.
        conv->UseSettings("936", "950", "936", 2, 2);

        list = Add<TListView>("lvList");
        list->AddColumn(Gb("代号"));
        list->AddColumn(Gb("名称"));
        // The second sub-item has no column to show it, which the form test uses to check that
        // only shown sub-items are converted.
        list->AddItem(Gb("设备"), {Gb("泵"), Gb("多余")});
        tree = Add<TTreeView>("tvTree");
        tree->AddNode(Gb("节点"));
        tabs = Add<TTabSet>("tsPages");
        tabs->tabs.SetVector({Gb("单头"), Gb("单身")});
        // Selecting the second tab lets the form test check that rewriting the tab texts keeps the
        // selection.
        tabs->tabIndex = 1;
        nav = Add<TDBNavigator>("navMain");
        nav->hints.SetVector({Gb("第一笔"), Gb("最后")});
        select = Add<TSelectPanel>("spRange");
        select->childHints.SetVector({Gb("起始")});
        select->beginWords.SetVector({Gb("从")});
        select->finalWords.SetVector({Gb("到")});
        select->hintWord = Gb("范围");
        select->list->AddColumn(Gb("资料"));
        grid = Add<TStringGrid>("sgPlain");
        grid->SetCell(1, 1, Gb("条件"));
        aligned = Add<TStringAlignGrid>("sgCond");
        aligned->SetCell(0, 0, Gb("查询字段"));
        aligned->SetCellHint(0, 0, Gb("提示"));
        aligned->pickList.SetVector({Gb("等于")});
        // An Arial column font gives the font rule something visible to replace with SimSun.
        aligned->columnFont.SetName("Arial");
        // Starts without owner drawing; conversion is expected to switch it on.
        popup = Add<TOwnerDrawMenu>("pmGrid");
        styled = Add<TStyledList>("lstStyled");
        styled->items.SetVector({Gb("单身")});
        styled->titleFont.SetName("Arial");
    }
    void TearDown() override {
        // Only the form is freed here; the converter and every added component were created with
        // the form as their owner.
        Free(form);
        SetSystemCodePage(0);
    }

    template <class T>
    T* Add(const char* name) {
        // Owned by the form, so Find can reach it by name.
        T* c = new T(form);
        c->SetName(name);
        return c;
    }
    template <class T>
    T* Find(const char* name) const {
        return form->Find<T>(name);
    }

    TfrmConvert* form = nullptr;
    TCodeConverter* conv = nullptr;
    TListView* list = nullptr;
    TTreeView* tree = nullptr;
    TTabSet* tabs = nullptr;
    TDBNavigator* nav = nullptr;
    TSelectPanel* select = nullptr;
    TStringGrid* grid = nullptr;
    TStringAlignGrid* aligned = nullptr;
    TOwnerDrawMenu* popup = nullptr;
    TStyledList* styled = nullptr;
};

// --- creation and Variants -----------------------------------------------------------------

TEST(CodeConverterCreation, ReadsTheClientSettingsOnce) {
    EnsureApplication();
    ScratchFolder dir;
    // The registry override points the client path at the scratch folder, where the loop rewrites
    // the client settings file before each construction.
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + dir.Path() + "\\\n");
    // In the first case the database is BIG5 (mode 1), yet no translator is created; the other two
    // cases create one. A BIG5 system with a GB interface gives interface mode 4.
    const struct {
        int system;
        const char* ui;
        const char* db;
        int uiMode, dbMode;
        bool translator;
    } cases[] = {
        {CP_GB, "936", "950", 0, 1, false},
        {CP_GB, "950", "936", 2, 2, true},
        {CP_BIG5, "936", "936", 4, 0, true},
    };
    for (const auto& c : cases) {
        SetSystemCodePage(c.system);
        dir.Write("VeltraneC.ini", std::string("[CodePage]\nUICodePage=") + c.ui + "\nDBCodePage=" + c.db + "\n");
        // A fresh converter for each case, because the settings file is read only when the
        // converter is created.
        auto* conv = Construct<TCodeConverter>(nullptr);
        EXPECT_EQ(conv->UICodePage(), c.ui);
        EXPECT_EQ(conv->DBCodePage(), c.db);
        EXPECT_EQ(conv->UIConvertMode(), c.uiMode) << c.ui;
        EXPECT_EQ(conv->DBConvertMode(), c.dbMode) << c.db;
        EXPECT_EQ(conv->Translator() != nullptr, c.translator);
        if (!conv->Translator()) {
            // A BIG5 database under a GB interface, but nothing to convert with.
            const Variant text(Gb("设备"));
            EXPECT_TRUE(conv->FromDatabase(text) == text);
            EXPECT_TRUE(conv->ToDatabase(text) == text);
        }
        Free(conv);
    }
    // Restores the default code page, since this test does not use the fixture's TearDown.
    SetSystemCodePage(0);
}

TEST_F(CodeConverterTest, VariantsMoveInTheFourDirections) {
    const Variant gb(Gb("设备运行量")), big5(Big5("設備運行量"));
    // With a GB system and a BIG5 interface, GB text becomes BIG5 both on the way to the display
    // and on the way in from the database, and BIG5 becomes GB in the other two directions.
    EXPECT_TRUE(conv->ToDisplay(gb) == big5);
    EXPECT_TRUE(conv->FromDisplay(big5) == gb);
    EXPECT_TRUE(conv->FromDatabase(gb) == big5);
    EXPECT_TRUE(conv->ToDatabase(big5) == gb);

    // A BIG5 system with a GB interface and a BIG5 database reverses every direction.
    conv->UseSettings("950", "936", "950", 1, 1);
    EXPECT_TRUE(conv->ToDisplay(big5) == gb);
    EXPECT_TRUE(conv->FromDisplay(gb) == big5);
    EXPECT_TRUE(conv->FromDatabase(big5) == gb);
    EXPECT_TRUE(conv->ToDatabase(gb) == big5);

    // Modes 3 and 4 leave display text untouched both ways.
    for (int mode : {3, 4}) {
        conv->UseSettings("950", "936", "936", mode, 0);
        EXPECT_TRUE(conv->ToDisplay(gb) == gb);
        EXPECT_TRUE(conv->FromDisplay(gb) == gb);
    }
    // An empty string converts to an empty string rather than failing.
    EXPECT_EQ(conv->GBToBIG5Text(""), "");
}

TEST_F(CodeConverterTest, FailuresGiveACopyOnTheWayInAndReachTheCallerOnTheWayOut) {
    class TObj : public TAutoObject {
    public:
        TObj() : TAutoObject("Obj") {}
    };
    // A Variant holding an automation object cannot be converted as text.
    const Variant object(DispatchPtr(std::make_shared<TObj>()));
    // The inbound directions, FromDisplay and ToDatabase, still return an object, while ToDisplay
    // and FromDatabase let the exception reach the caller.
    EXPECT_TRUE(conv->FromDisplay(object).IsObject());
    EXPECT_TRUE(conv->ToDatabase(object).IsObject());
    EXPECT_THROW(conv->ToDisplay(object), Exception);
    EXPECT_THROW(conv->FromDatabase(object), Exception);
}

// ApplyFontRule is static. Modes 0 to 4 set SimSun, with charset 134 for modes 0, 1 and 4 and
// charset 136 for modes 2 and 3. Mode 5 leaves the starting Arial with charset 0.
TEST(CodeConverterFonts, TheFontRuleByMode) {
    EnsureApplication();
    const struct {
        int mode;
        const char* name;
        int charset;
    } cases[] = {{0, "SimSun", 134}, {1, "SimSun", 134}, {2, "SimSun", 136},
                 {3, "SimSun", 136}, {4, "SimSun", 134}, {5, "Arial", 0}};
    for (const auto& c : cases) {
        TFont font;
        // Each case starts from Arial with charset 0, so an untouched font is recognisable.
        font.SetName("Arial");
        font.SetCharset(0);
        TCodeConverter::ApplyFontRule(c.mode, font);
        EXPECT_EQ(font.Name(), c.name) << c.mode;
        EXPECT_EQ(font.Charset(), c.charset) << c.mode;
    }
}

TEST_F(CodeConverterTest, DialogsTakeTheOwnersCaptionAndTheConvertersFont) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    // An empty message returns 0 and shows nothing.
    EXPECT_EQ(conv->ShowDialog("", mtError, Buttons({mbOK})), 0);
    EXPECT_TRUE(modal.Shown().empty());

    // A minimized owner is restored to normal before the dialog appears.
    form->SetWindowState(wsMinimized);
    // The scripted service answers mrYes to the next dialog, and ShowDialog passes that answer
    // back.
    modal.Answer(mrYes);
    EXPECT_EQ(conv->ShowDialog("text", mtConfirmation, Buttons({mbYes, mbNo})), mrYes);
    EXPECT_EQ(form->WindowState(), wsNormal);
    ASSERT_EQ(modal.Dialogs().size(), 1u);
    MessageDialogRequest shown = modal.Dialogs()[0];
    EXPECT_EQ(shown.text, "text      ");  // a 936 system
    EXPECT_EQ(shown.caption, form->Caption());
    // The dialog font follows the converter: SimSun with the BIG5 charset for a BIG5 interface.
    EXPECT_EQ(shown.fontName, "SimSun");
    EXPECT_EQ(shown.fontCharset, CHINESEBIG5_CHARSET);
    // The first button of the set becomes the default button.
    EXPECT_EQ(shown.defaultButton, mbYes);

    // On a 950 system the same text is shown without the trailing padding.
    conv->UseSettings("950", "950", "936", 2, 0);
    modal.Answer(mrOk);
    conv->ShowDialog("text", mtError, Buttons({mbOK}));
    EXPECT_EQ(modal.Dialogs()[1].text, "text");
}

// --- forms ----------------------------------------------------------------------------------

TEST_F(CodeConverterTest, ConvertFormReachesEveryKindOfComponent) {
    // A selected item lets the test check that replacing the items keeps the index.
    Find<TComboBox>("cboUnit")->SetItemIndex(1);
    // The deep flag is set, so trees and grids are converted as well as the plain controls.
    conv->ConvertForm(*form, "", true);

    EXPECT_EQ(form->Caption(), Gb("设备运转量录入"));  // a 936 system keeps the form caption
    EXPECT_EQ(form->Hint(), Big5("單據提示"));
    auto* label = Find<TLabel>("lblKind");
    EXPECT_EQ(label->Caption(), Big5("單據性質"));  // once, though Text is the same value
    EXPECT_EQ(label->Hint(), Big5("性質提示"));
    // The label's font takes the BIG5 charset of the interface.
    EXPECT_EQ(label->Font()->Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(Find<TPanel>("pnlHead")->Caption(), Big5("單頭"));
    EXPECT_EQ(Find<TEdit>("edName")->Text(), Big5("設備名稱"));
    EXPECT_EQ(Find<TCheckBox>("chkDone")->Caption(), Big5("已審核"));
    EXPECT_EQ(Find<TMemo>("memNote")->Lines()->Text(), Big5("備註\r\n第二行\r\n"));
    EXPECT_EQ(Find<TListBox>("lbxPick")->Items()->Strings(0), Big5("單身"));
    EXPECT_EQ(Find<TTabSheet>("tbsHead")->Caption(), Big5("單頭"));
    EXPECT_EQ(Find<TStatusBar>("sbMain")->Panel(0)->Text(), Big5("就緒"));
    // Characters change, words do not: 文件 stays 文件 (not 檔案).
    EXPECT_EQ(Find<TMenuItem>("miFile")->Caption(), Big5("文件"));
    EXPECT_EQ(Find<TMenuItem>("miFile")->Hint(), Big5("文件提示"));

    auto* unit = Find<TComboBox>("cboUnit");
    EXPECT_EQ(unit->Items()->Strings(1), Big5("公里"));
    EXPECT_EQ(unit->ItemIndex(), 1);
    // Both combos become owner-draw fixed. The selected index survives the item rewrite, and the
    // combo without a selection ends at index 0.
    EXPECT_EQ(unit->Style(), csOwnerDrawFixed);
    auto* free = Find<TComboBox>("cboFree");
    EXPECT_EQ(free->Style(), csOwnerDrawFixed);
    EXPECT_EQ(free->ItemIndex(), 0);

    // List view: every column caption, item captions and the sub-items the columns show.
    EXPECT_EQ(list->Column(0) + list->Column(1), Big5("代號名稱"));
    EXPECT_EQ(list->Item(0)->caption, Big5("設備"));
    EXPECT_EQ(list->Item(0)->subItems.Strings(0), Big5("泵"));
    // The second sub-item has no column to show it, so it stays GB.
    EXPECT_EQ(list->Item(0)->subItems.Strings(1), Gb("多余"));
    EXPECT_EQ(tree->Node(0), Big5("節點"));
    EXPECT_EQ(tabs->tabs.Strings(0), Big5("單頭"));
    // Rewriting the tab texts keeps the selected tab.
    EXPECT_EQ(tabs->tabIndex, 1);
    EXPECT_EQ(nav->hints.Strings(0) + nav->hints.Strings(1), Big5("第一筆最後"));
    EXPECT_EQ(select->childHints.Strings(0), Big5("起始"));
    EXPECT_EQ(select->beginWords.Strings(0) + select->finalWords.Strings(0), Big5("從到"));
    EXPECT_EQ(select->hintWord, Big5("範圍"));
    EXPECT_EQ(select->list->Column(0), Big5("資料"));
    EXPECT_EQ(grid->Cell(1, 1), Big5("條件"));
    EXPECT_EQ(aligned->Cell(0, 0), Big5("查詢字段"));
    EXPECT_EQ(aligned->CellHint(0, 0), Big5("提示"));
    EXPECT_EQ(aligned->pickList.Strings(0), Big5("等於"));
    // The grid's column font is replaced with SimSun by the font rule.
    EXPECT_EQ(aligned->columnFont.Name(), "SimSun");
    EXPECT_TRUE(popup->ownerDraw);
    EXPECT_EQ(styled->style, 1);
    EXPECT_EQ(styled->items.Strings(0), Big5("單身"));
    EXPECT_EQ(styled->titleFont.Charset(), CHINESEBIG5_CHARSET);
    // Conversion also sets the application-wide tooltip font.
    EXPECT_EQ(QToolTip::font().family(), "SimSun");
}

TEST_F(CodeConverterTest, WithoutTheDeepFlagTreesAndGridsKeepTheirTexts) {
    // With the deep flag off, tree nodes and grid cells stay GB, but list view items are still
    // converted, so the flag governs only some kinds of component.
    conv->ConvertForm(*form, "", false);
    EXPECT_EQ(tree->Node(0), Gb("节点"));
    EXPECT_EQ(grid->Cell(1, 1), Gb("条件"));
    EXPECT_EQ(aligned->Cell(0, 0), Gb("查询字段"));
    EXPECT_EQ(list->Item(0)->caption, Big5("設備"));
}

TEST_F(CodeConverterTest, ModeFourKeepsTextsButSetsFontsStylesAndMenus) {
    // A BIG5 system with a GB interface; mode 4 is what the creation test reads from such
    // settings.
    conv->UseSettings("950", "936", "936", 4, 0);
    Find<TComboBox>("cboUnit")->SetItemIndex(2);
    conv->ConvertForm(*form, "", true);
    EXPECT_EQ(form->Caption(), Big5("設備運轉量錄入"));  // a 950 system
    auto* label = Find<TLabel>("lblKind");
    // The text stays GB, but the label font gets SimSun with the GB charset.
    EXPECT_EQ(label->Caption(), Gb("单据性质"));
    EXPECT_EQ(label->Font()->Name(), "SimSun");
    EXPECT_EQ(label->Font()->Charset(), GB2312_CHARSET);
    // Unlike mode 2, the combo without a selection becomes owner-draw variable. The one with a
    // selection is owner-draw fixed and keeps index 2.
    EXPECT_EQ(Find<TComboBox>("cboFree")->Style(), csOwnerDrawVariable);
    auto* unit = Find<TComboBox>("cboUnit");
    EXPECT_EQ(unit->Style(), csOwnerDrawFixed);
    EXPECT_EQ(unit->ItemIndex(), 2);
    EXPECT_EQ(styled->style, 1);
    EXPECT_TRUE(popup->ownerDraw);
    EXPECT_EQ(tree->Node(0), Gb("节点"));
    EXPECT_EQ(list->Column(0), Gb("代号"));
}

TEST_F(CodeConverterTest, ExclusionsLeaveComponentsOrTheirNamedGroupsAlone) {
    auto* label = Find<TLabel>("lblKind");
    auto* edit = Find<TEdit>("edName");
    auto* fontText = Find<TLabel>("lblFontText");
    edit->SetHint(Gb("名称提示"));
    // Each entry is a bare name or a name paired with a group. Names match regardless of case, as
    // LBLKIND shows, and every entry is kept in Exclusions().
    conv->ConvertQueryForm(*form,
                           VarArrayOf({"LBLKIND", VarArrayOf({"edName", "Hint"}), VarArrayOf({"lblFontText", "Caption"}),
                                       VarArrayOf({"cboUnit", "Caption"})}),
                           true);
    ASSERT_EQ(conv->Exclusions().Count(), 4);
    // A paired entry is stored as the name and the group joined by the 0x03 character.
    EXPECT_EQ(conv->Exclusions().Strings(1), "edName\x03Hint");

    // Name only: nothing converted, only the parent font let go.
    EXPECT_EQ(label->Caption(), Gb("单据性质"));
    EXPECT_EQ(label->Hint(), Gb("性质提示"));
    EXPECT_EQ(label->Font()->Charset(), GB2312_CHARSET);  // not even through its parent
    EXPECT_EQ(Find<TPanel>("pnlHead")->Font()->Charset(), CHINESEBIG5_CHARSET);
    EXPECT_FALSE(label->ParentFont());
    // Name and a group: everything else converted.
    EXPECT_EQ(edit->Text(), Big5("設備名稱"));
    EXPECT_EQ(edit->Hint(), Gb("名称提示"));
    EXPECT_EQ(edit->Font()->Charset(), CHINESEBIG5_CHARSET);
    // The whole entry is searched: "lblFontText" also names the Font and Text groups.
    EXPECT_EQ(fontText->Caption(), Gb("字体"));
    EXPECT_EQ(fontText->Font()->Charset(), GB2312_CHARSET);
    // A matched component skips its class steps.
    EXPECT_EQ(Find<TComboBox>("cboUnit")->Style(), csOwnerDrawFixed);  // by the Style group
    // Items belong to no excluded group, so they are still converted.
    EXPECT_EQ(Find<TComboBox>("cboUnit")->Items()->Strings(0), Big5("小時"));
    EXPECT_EQ(Find<TComboBox>("cboFree")->Style(), csOwnerDrawFixed);  // by the class step

    // An empty switch ignores the list; an empty text clears it.
    label->SetCaption(Gb("单据"));
    conv->ConvertForm(*form, "", false);
    // The list is still held, yet this ConvertForm call converted the excluded label.
    EXPECT_EQ(label->Caption(), Big5("單據"));
    conv->ConvertQueryForm(*form, "", false);
    EXPECT_EQ(conv->Exclusions().Count(), 0);
}

TEST_F(CodeConverterTest, WithoutATranslatorNothingIsConverted) {
    // Modes 0 and 0 produce no translator. Without one, neither call changes texts or fonts, and
    // ConvertQueryForm does not record the exclusion.
    conv->UseSettings("950", "936", "936", 0, 0);
    EXPECT_EQ(conv->Translator(), nullptr);
    conv->ConvertForm(*form, "", true);
    conv->ConvertQueryForm(*form, VarArrayOf({"lblKind"}), true);
    EXPECT_EQ(form->Caption(), Gb("设备运转量录入"));
    EXPECT_EQ(Find<TLabel>("lblKind")->Caption(), Gb("单据性质"));
    EXPECT_TRUE(Find<TLabel>("lblKind")->ParentFont());
    EXPECT_EQ(conv->Exclusions().Count(), 0);
}

}  // namespace
}  // namespace tv::test
