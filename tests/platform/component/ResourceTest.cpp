/*
 * Builds component trees from a text resource and checks the result. Each object line creates a
 * component of a registered class, each property line sets a published property, and event lines
 * bind handler methods that are looked up on the root's class. A derived class's resource is
 * applied after its base's, and its inherited blocks modify components the base already created.
 * Failures report either the dotted path of the property with the cause, or the source line
 * number.
 */
#include "platform/component/ResourceLoader.h"

#include <gtest/gtest.h>

#include "TestComponents_p.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"

namespace tv::test {
namespace {

// Uses every value kind once: a string joined with + from quoted parts, #13#10 character codes and
// a doubled quote, a negative integer, a boolean, an enum identifier, a set in brackets, a float,
// and dotted properties of a sub-object. It also has a reference to a component defined later in
// the text, events, a string list in parentheses and a collection in angle brackets. cdsBody is
// nested inside cdsMain in the text.
constexpr char kBase[] = R"(
object dmBase: TdmBase
  OnCreate = ModuleCreate
  object cdsMain: TGadget
    Caption = '设备' + #13#10 + 'it''s'
    Count = -12
    Enabled = False
    Shape = shSquare
    Options = [opBold, opLocked]
    Ratio = 1.5
    Sub.Name = 'SimSun'
    Sub.Size = 9
    Partner = cdsBody          // a reference to a component defined further down
    OnPing = cdsMainPing
    Lines.Strings = (
      'first'
      '第二')
    Items = <
      item
        Width = 120
      end
      item
        Width = 80
      end>
    object cdsBody: TGadget
      OnAsk = cdsBodyAsk
    end
  end
end
)";

// Inherited blocks change components that the base resource already made, and object blocks add
// new ones. Properties the child does not mention keep the values the base set.
constexpr char kChild[] = R"(
inherited dmChild: TdmChild
  inherited cdsMain: TGadget
    Caption = 'changed'
    OnPing = ChildPing
  end
  object cdsExtra: TGadget
    Count = 3
  end
end
)";

// The class info supplies the resource, the field cdsMain that loading fills with the component of
// that name, and the handler methods that event values name. OnCreate = ModuleCreate logs "create"
// during construction.
class TdmBase : public TDataModule {
public:
    using TDataModule::TDataModule;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmBase>("TdmBase", &TDataModule::StaticClass())
                                           .Creatable()
                                           .Resource(kBase)
                                           .Field("cdsMain", &TdmBase::cdsMain)
                                           .Method("ModuleCreate", &TdmBase::ModuleCreate)
                                           .Method("cdsMainPing", &TdmBase::cdsMainPing)
                                           .Method("cdsBodyAsk", &TdmBase::cdsBodyAsk)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    void ModuleCreate(TObject*) { log.push_back("create"); }
    void cdsMainPing(TObject*) { log.push_back("base ping"); }
    // Its (TObject*, bool&) shape fits OnAsk but not OnPing, which the "does not fit event" error
    // case relies on.
    void cdsBodyAsk(TObject*, bool& answer) { answer = true; }

    // Loading fills this with the component named cdsMain, and it is reset to null when that
    // component is freed.
    TGadget* cdsMain = nullptr;
    std::vector<std::string> log;
};

class TdmChild : public TdmBase {
public:
    using TdmBase::TdmBase;
    // Only ChildPing is added here. The handler names from the base resource are still resolved,
    // so lookups on TdmChild reach TdmBase's entries.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmChild>("TdmChild", &TdmBase::StaticClass())
                                           .Creatable()
                                           .Resource(kChild)
                                           .Method("ChildPing", &TdmChild::ChildPing)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    void ChildPing(TObject*) { log.push_back("child ping"); }
};

class ResourceTest : public ::testing::Test {
protected:
    // Every test loads TGadget objects by their class name, so the class must be registered before
    // any resource is read.
    void SetUp() override { RegisterClass(TGadget::StaticClass()); }
};

TEST_F(ResourceTest, ABaseResourceCreatesComponentsWithEveryKindOfValue) {
    auto* dm = Construct<TdmBase>(nullptr);
    EXPECT_EQ(dm->Name(), "dmBase");
    // Only two components exist. cdsBody is nested inside cdsMain in the text, but the module owns
    // both.
    ASSERT_EQ(dm->ComponentCount(), 2);
    auto* main = dm->Find<TGadget>("cdsMain");
    auto* body = dm->Find<TGadget>("cdsBody");
    ASSERT_TRUE(main && body);
    EXPECT_EQ(dm->cdsMain, main);  // the field received its component
    // The UTF-8 source text is converted to the GB code page, #13#10 adds CR LF, and 'it''s' reads
    // as it's.
    EXPECT_EQ(main->caption, FromUtf8("设备", CP_GB) + "\r\nit's");
    EXPECT_EQ(main->caption.substr(0, 4), "\xC9\xE8\xB1\xB8");  // GB bytes, not UTF-8
    EXPECT_EQ(main->count, -12);
    EXPECT_FALSE(main->enabled);
    EXPECT_EQ(main->shape, shSquare);
    // [opBold, opLocked] sets bits 0 and 2 by their order in kOptions, which gives 0b101.
    EXPECT_EQ(main->options, 0b101u);
    EXPECT_DOUBLE_EQ(main->ratio, 1.5);
    EXPECT_EQ(main->sub.name, "SimSun");
    EXPECT_EQ(main->sub.size, 9);
    // Partner names cdsBody, which appears later in the text, so references must reach components
    // that are defined afterwards.
    EXPECT_EQ(main->partner, body);
    ASSERT_EQ(main->lines.Count(), 2);
    EXPECT_EQ(main->lines.Strings(1), FromUtf8("第二", CP_GB));
    ASSERT_EQ(main->items.Count(), 2);
    EXPECT_EQ(static_cast<TWidgetItem*>(main->items.Items(0))->width, 120);
    // OnCreate fires exactly once, and it fires during construction.
    EXPECT_EQ(dm->log, std::vector<std::string>{"create"});
    main->OnPing(main);
    bool answer = false;
    body->OnAsk(body, answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(dm->log.back(), "base ping");
    Free(dm);
}

TEST_F(ResourceTest, ADerivedResourceModifiesItsBaseAndAddsComponents) {
    auto* dm = Construct<TdmChild>(nullptr);
    EXPECT_EQ(dm->Name(), "dmChild");  // the most derived resource names the root
    // The two components from the base come first; cdsExtra from the child resource is appended at
    // index 2.
    ASSERT_EQ(dm->ComponentCount(), 3);
    EXPECT_EQ(dm->Components(2)->Name(), "cdsExtra");
    auto* main = dm->Find<TGadget>("cdsMain");
    EXPECT_EQ(main->caption, "changed");
    EXPECT_EQ(main->count, -12);  // untouched values stay as the base set them
    main->OnPing(main);
    // The child resource rebinds OnPing from cdsMainPing to ChildPing.
    EXPECT_EQ(dm->log.back(), "child ping");
    Free(dm);
}

TEST_F(ResourceTest, ModulesOfOneClassOnOneOwnerGetNamesOfTheirOwn) {
    auto* owner = Construct<TComponent>(nullptr);
    auto* first = Construct<TdmChild>(owner);
    auto* second = Construct<TdmChild>(owner);
    auto* base = Construct<TdmBase>(owner);
    EXPECT_EQ(first->Name(), "dmChild");
    // "dmChild" is already taken on this owner, so the second module gets a "_1" suffix. The
    // TdmBase module's name does not clash and stays unchanged.
    EXPECT_EQ(second->Name(), "dmChild_1");
    EXPECT_EQ(base->Name(), "dmBase");
    EXPECT_EQ(owner->FindComponent("dmChild_1"), second);
    // Each module owns its own components, so equal names in two modules never clash on the shared
    // owner.
    EXPECT_EQ(second->Find<TGadget>("cdsExtra")->Owner(), second);  // components stay the module's own
    Free(owner);
}

TEST_F(ResourceTest, FreeingTheModuleClearsItsFields) {
    auto* dm = Construct<TdmBase>(nullptr);
    // Freeing cdsMain removes it from the module and clears the published field that pointed to
    // it.
    Free(dm->cdsMain);
    EXPECT_EQ(dm->cdsMain, nullptr);
    EXPECT_EQ(dm->FindComponent("cdsMain"), nullptr);
    // Nesting is not ownership: the module still owns what the resource nested in cdsMain.
    EXPECT_NE(dm->FindComponent("cdsBody"), nullptr);
    Free(dm);
}

TEST_F(ResourceTest, LoadErrorsNameThePlaceAndTheCause) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"object dm: TdmBase\n object g: TGadget\n  OnPing = NoSuchHandler\n end\nend",
         "Error reading dm.g.OnPing: Method 'NoSuchHandler' not found in TdmBase"},
        {"object dm: TdmBase\n object g: TGadget\n  OnPing = cdsBodyAsk\n end\nend",
         "Error reading dm.g.OnPing: Method 'cdsBodyAsk' does not fit event OnPing"},
        {"object dm: TdmBase\n object g: TGadget\n  Partner = ghost\n end\nend",
         "Error reading dm.g.Partner: Component 'ghost' not found"},
        {"object dm: TdmBase\n object g: TGadget\n  Colour = 1\n end\nend",
         "Error reading dm.g.Colour: Property Colour does not exist"},
        {"object dm: TdmBase\n object g: TGadget\n  Shape = shOval\n end\nend",
         "Error reading dm.g.Shape: Invalid property value shOval"},
        {"object dm: TdmBase\n object g: TNoClass\n end\nend", "Line 2: Class TNoClass not found"},
        {"object dm: TdmBase\n inherited g: TGadget\n end\nend", "Line 2: Ancestor for 'g' not found"},
        {"object dm: TdmBase\n object g: TGadget\n  Caption = 'open\n end\nend", "Line 3: Unterminated string"},
        {"object dm: TdmBase\n object g: TGadget\n  Count 5\n end\nend", "Line 3: '=' expected"},
        {"object dm: TdmBase\n object g: TGadget\n end\n", "Line 4: 'end' expected"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root. DestroyComponents frees whatever the failed load had
        // already created before the next case starts.
        TdmBase root(nullptr);
        try {
            ReadComponentResource(root, c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        root.DestroyComponents();
    }
}

// A form names the data sources of the data module it owns as if they were its own; its own
// components come first, and a name found in neither still fails the load.
TEST_F(ResourceTest, ReferencesReachTheComponentsOfOwnedDataModules) {
    TComponent root(nullptr);
    root.SetName("frm");
    // dm is owned by root, which makes its components reachable by references in root's resource.
    auto* dm = Construct<TdmBase>(&root);
    auto* own = Construct<TGadget>(&root);
    own->SetName("cdsBody");  // the root's own one wins over the module's of the same name
    // The reference to cdsMain is resolved through the owned module, while cdsBody resolves to
    // root's own gadget, which is searched first.
    ReadComponentResource(root, "object frm: TComponent\n object a: TGadget\n  Partner = cdsMain\n end\n"
                                " object b: TGadget\n  Partner = cdsBody\n end\nend");
    EXPECT_EQ(root.Find<TGadget>("a")->Partner(), dm->cdsMain);
    EXPECT_EQ(root.Find<TGadget>("b")->Partner(), own);
    try {
        ReadComponentResource(root, "object frm: TComponent\n object c: TGadget\n  Partner = ghost\n end\nend");
        ADD_FAILURE() << "no error for a missing component";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error reading frm.c.Partner: Component 'ghost' not found");
    }
    // A module that is not the root's own is not searched.
    TComponent other(nullptr);
    auto* foreign = Construct<TdmBase>(nullptr);
    // foreign has no owner, so its cdsMain is not searched and the load fails with EReadError.
    EXPECT_THROW(ReadComponentResource(other, "object x: TComponent\n object d: TGadget\n  Partner = cdsMain\n end\nend"),
                 EReadError);
    Free(foreign);
    other.DestroyComponents();
    root.DestroyComponents();
}

TEST_F(ResourceTest, AModuleWhoseHandlerIsMissingIsNotCreated) {
    class TdmBroken : public TDataModule {
    public:
        using TDataModule::TDataModule;
        static const TClassInfo& StaticClass() {
            static const TClassInfo info = ClassBuilder<TdmBroken>("TdmBroken", &TDataModule::StaticClass())
                                               .Resource("object dm: TdmBroken\n OnCreate = Gone\nend")
                                               .Build();
            return info;
        }
        const TClassInfo& ClassType() const override { return StaticClass(); }
    };
    // The handler Gone does not exist, so construction throws EReadError instead of returning a
    // module.
    EXPECT_THROW(Construct<TdmBroken>(nullptr), EReadError);
}

}  // namespace
}  // namespace tv::test
