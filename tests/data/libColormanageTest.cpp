// Colour rules: the rule document, colour texts on head controls and on grid cells, and the
// server's colour data for the demo documents driving the same rules.

#include "data/libColormanage.h"

#include <gtest/gtest.h>

#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv {
namespace {

// A grid as the rules see it: a control whose class is named like a grid.
class TTestDBGrid : public TComponent {
public:
    using TComponent::TComponent;
    // The class info is built once, on the first call, and shared by every instance. ClassType
    // returns it, so a run-time class check reports TTestDBGrid rather than the inherited
    // TComponent.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TTestDBGrid>("TTestDBGrid", &TComponent::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Converts a UTF-8 literal into the CP_GB code page, so expected messages compare byte for byte
// with the texts the library produces in that code page.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// A colour data set with text fields; each row is its values in field order.
void FillColorData(TClientDataSet& ds, const std::vector<std::string>& fields,
                   const std::vector<std::vector<std::string>>& rows) {
    // Every field is a 255-character string, and all definitions must be added before
    // CreateDataSet builds the empty set from them. Records can only be appended after that.
    for (const auto& f : fields) ds.FieldDefs().Add(f, ftString, 255);
    ds.CreateDataSet();
    for (const auto& row : rows) {
        std::vector<Variant> values(row.begin(), row.end());
        ds.AppendRecord(values);
    }
}

class ColorRulesTest : public ::testing::Test {
protected:
    // The form owns three white (clWindow) edits and two grids. Each test finds them by name, so
    // the names here must match the names used in the rule documents.
    void SetUp() override {
        EnsureApplication();
        form = Construct<TForm>(nullptr);
        // Each edit is both owned by the form, so the form frees it, and parented to it, so it is
        // shown on the form.
        for (const char* name : {"edTK001", "edTK002", "edTK009"}) {
            auto* e = new TEdit(form);
            e->SetName(name);
            e->SetParent(form);
            e->SetColor(clWindow);
        }
        // This edit keeps clBtnFace. The head test relies on that to show that such a control's
        // background is left alone.
        Edit("edTK009")->SetColor(clBtnFace);  // a control whose own colour is not white
        // The grids only get an owner and a name, which is all the rules need to find them.
        for (const char* name : {"gdHead", "gdBody1"}) (new TTestDBGrid(form))->SetName(name);
    }
    // Freeing the form also frees every edit and grid it owns.
    void TearDown() override { Free(form); }
    // The lookup is by component name. Callers dereference the result directly, so an unknown name
    // would crash rather than fail the test.
    TEdit* Edit(const char* name) const { return form->Find<TEdit>(name); }

    TForm* form = nullptr;
};

TEST_F(ColorRulesTest, ParsesTheEnabledComponentsOfOneSection) {
    const std::string xml =
        "<colormanager><head>"
        "<component name=\"edTK001\" enable=\"Y\"><condition value=\"TK004='N'\" colorx=\"255\" bkcolor=\"65535\" "
        "msg=\"open\"/><condition value=\"TK004='Y'\" colorx=\"0\" bkcolor=\"16777215\"/></component>"
        "<component name=\"edTK009\" enable=\"N\"><condition value=\"1=1\" colorx=\"1\" bkcolor=\"2\"/></component>"
        "<component name=\"edGone\" enable=\"Y\"/>"
        "</head><body>"
        "<component name=\"gdBody1\" enable=\"Y\"/><component name=\"TL008\" enable=\"Y\"/>"
        "</body></colormanager>";
    // Only the head section is read, in document order. edTK009 is dropped because its enable is
    // "N". edGone is kept even though no control has that name, which gives a count of 2.
    auto head = ParseColorRules(form, "head", xml);
    ASSERT_EQ(head->Count(), 2);
    const TColorComponent& first = head->Item(0);
    EXPECT_EQ(first.Control, Edit("edTK001"));
    // A head rule colours a whole control, so it never carries a body field.
    EXPECT_EQ(first.BodyField, "");
    ASSERT_EQ(first.Conditions.Count(), 2);
    EXPECT_EQ(first.Conditions.Item(0).Value, "TK004='N'");
    EXPECT_EQ(first.Conditions.Item(0).ColorX, "255");
    EXPECT_EQ(first.Conditions.Item(0).BkColor, "65535");
    EXPECT_EQ(first.Conditions.Item(0).Msg, "open");
    // A condition without a msg attribute reads as an empty message.
    EXPECT_EQ(first.Conditions.Item(1).Msg, "");
    EXPECT_EQ(head->Item(1).ComponentName, "edGone");
    EXPECT_EQ(head->Item(1).Control, nullptr);

    // In the body, "gdBody1" names the grid itself. "TL008" names no control, so that rule is
    // attached to the grid gdBody1 with TL008 as its column.
    auto body = ParseColorRules(form, "body", xml);
    ASSERT_EQ(body->Count(), 2);
    TComponent* grid = form->FindComponent("gdBody1");
    EXPECT_EQ(body->Item(0).Control, grid);
    EXPECT_EQ(body->Item(0).BodyField, "");
    EXPECT_EQ(body->Item(1).Control, grid);
    EXPECT_EQ(body->Item(1).BodyField, "TL008");
    // FindBySubject matches the grid name together with the body field, and an empty field finds
    // the grid's own row rule. FindByBodyField gives null for a column that no rule names.
    EXPECT_EQ(body->FindBySubject("gdBody1", "TL008"), &body->Item(1));
    EXPECT_EQ(body->FindBySubject("gdBody1", ""), &body->Item(0));
    EXPECT_EQ(body->FindByBodyField("TL008"), &body->Item(1));
    EXPECT_EQ(body->FindByBodyField("TL004"), nullptr);
}

TEST_F(ColorRulesTest, MalformedDocumentsAreRefusedWithTheRuleMessage) {
    // The three inputs are a truncated document, an empty text and plain text. Each must throw;
    // ADD_FAILURE records the case if the parse returns normally instead.
    for (const char* xml : {"<colormanager><head>", "", "not xml at all"}) {
        try {
            ParseColorRules(form, "head", xml);
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const Exception& e) {
            // The rule message is compared after conversion to CP_GB, the code page the library
            // reports it in.
            EXPECT_EQ(std::string(e.what()), Gb("颜色管理xml格式错误")) << xml;
        }
    }
}

TEST(ColorTextTest, ItemsAreReadUpToTheNextSeparator) {
    struct Case {
        const char* text;
        const char* name;
        const char* expected;
    } cases[] = {
        {"bkcolor=255;colorx=65535", "bkcolor", "255"},
        {"bkcolor=255;colorx=65535", "colorx", "65535"},
        {"bkcolor=255;colorx=65535;bold=Y", "bold", "Y"},
        {"bkcolor=';colorx=1", "bkcolor", ""},  // "'" stands for empty
        {"colorx=1", "italic", ""},
        {"", "bkcolor", ""},
    };
    // The value runs from after "name=" to the next ";" or the end of the text. A missing name or
    // an empty text gives an empty value.
    for (const Case& c : cases) EXPECT_EQ(ColorTextValue(c.text, c.name), c.expected) << c.text << " " << c.name;
    // Each channel becomes 255 minus itself. RGB(10,20,30) becomes RGB(245,235,225), and 255 (red
    // only) becomes RGB(0,255,255).
    EXPECT_EQ(InverseColor(255), RGB(0, 255, 255));
    EXPECT_EQ(InverseColor(RGB(10, 20, 30)), RGB(245, 235, 225));
}

TEST_F(ColorRulesTest, HeadControlsTakeColoursAndStylesAndGetTheirOwnBack) {
    const std::string xml =
        "<colormanager><head><component name=\"edTK001\" enable=\"Y\"/><component name=\"edTK002\" enable=\"Y\"/>"
        "<component name=\"edTK009\" enable=\"Y\"/><component name=\"gdHead\" enable=\"Y\"/></head></colormanager>";
    auto rules = ParseColorRules(form, "head", xml);
    // The italic is set before saving, so the restore at the end must bring it back.
    Edit("edTK002")->Font()->SetStyle(1u << fsItalic);
    // SaveControlColors must run before any apply; RestoreControlColors can only return what was
    // saved here.
    rules->SaveControlColors();

    // The colour data has one field per rule, named after its control, and each record holds one
    // colour text per control.
    TClientDataSet colors("cdsMainColor");
    FillColorData(colors, {"edTK001", "edTK002", "edTK009", "gdHead"},
                  {{"bkcolor=65535;colorx=255;bold=Y", "bkcolor=255;colorx=255", "bkcolor=65535;colorx=8;italic=Y",
                    "bkcolor=1;colorx=2"},
                   {"bkcolor=oops", "bkcolor=';colorx='", "", ""}});
    // ApplyControlColors reads only the current record, so First and Next choose which row colours
    // the form.
    colors.First();
    rules->ApplyControlColors(colors);
    EXPECT_EQ(Edit("edTK001")->Color(), 65535);
    EXPECT_EQ(Edit("edTK001")->Font()->Color(), 255);
    // Styles from the text replace the font's style rather than adding to it: bold=Y leaves only
    // bold.
    EXPECT_EQ(Edit("edTK001")->Font()->Style(), 1u << fsBold);
    // Font colour equal to the new background: the inverse, so the text stays readable.
    EXPECT_EQ(Edit("edTK002")->Color(), 255);
    // Both items are 255. Because the font colour would equal the background, the font takes
    // InverseColor(255) instead.
    EXPECT_EQ(Edit("edTK002")->Font()->Color(), InverseColor(255));
    // With no style items in its text, edTK002 loses the italic it had before.
    EXPECT_EQ(Edit("edTK002")->Font()->Style(), 0u);
    // A control with a colour of its own keeps it; only the font follows the rule.
    EXPECT_EQ(Edit("edTK009")->Color(), clBtnFace);
    EXPECT_EQ(Edit("edTK009")->Font()->Color(), 8);
    // italic=Y sets italic, even though this control's background stays unchanged.
    EXPECT_EQ(Edit("edTK009")->Font()->Style(), 1u << fsItalic);

    colors.Next();
    rules->ApplyControlColors(colors);
    // An unreadable colour leaves the control white on white.
    EXPECT_EQ(Edit("edTK001")->Color(), 16777215);
    EXPECT_EQ(Edit("edTK001")->Font()->Color(), 16777215);
    // No style items in this text, so the bold from the first row is cleared.
    EXPECT_EQ(Edit("edTK001")->Font()->Style(), 0u);
    // Empty items change nothing but the style.
    EXPECT_EQ(Edit("edTK002")->Color(), 255);

    // Restores every saved background, font colour and style, including edTK002's italic. edTK009
    // returns to its own clBtnFace.
    rules->RestoreControlColors();
    EXPECT_EQ(Edit("edTK001")->Color(), clWindow);
    EXPECT_EQ(Edit("edTK001")->Font()->Color(), clWindowText);
    EXPECT_EQ(Edit("edTK002")->Color(), clWindow);
    EXPECT_EQ(Edit("edTK002")->Font()->Style(), 1u << fsItalic);
    EXPECT_EQ(Edit("edTK009")->Color(), clBtnFace);
}

TEST_F(ColorRulesTest, ARuleWithoutItsColourFieldStopsTheHeadColouring) {
    auto rules = ParseColorRules(
        form, "head", "<colormanager><head><component name=\"edTK001\" enable=\"Y\"/></head></colormanager>");
    TClientDataSet colors("cdsMainColor");
    FillColorData(colors, {"gdHead"}, {{""}});
    // The rule names edTK001, but the data set only has a gdHead field. The missing colour field
    // throws rather than being skipped.
    EXPECT_THROW(rules->ApplyControlColors(colors), Exception);
}

TEST_F(ColorRulesTest, GridCellsTakeRowAndColumnRules) {
    auto rules = ParseColorRules(form, "body",
                                 "<colormanager><body><component name=\"gdBody1\" enable=\"Y\"/>"
                                 "<component name=\"TL008\" enable=\"Y\"/><component name=\"TL099\" enable=\"Y\"/>"
                                 "</body></colormanager>");
    // TL001 to TL003 are the key fields. gdBody1 holds the row rule's text and TL008 holds the
    // column rule's text. No field exists for the TL099 rule.
    TClientDataSet colors("cdsBodyColor");
    FillColorData(colors, {"TL001", "TL002", "TL003", "gdBody1", "TL008"},
                  {{"R501", "20240110001", "0001", "bkcolor=65535;colorx=16711680;bold=Y", "bkcolor=255;colorx=255"},
                   {"R501", "20240110001", "0002", "", "colorx=';italic=Y"}});
    const TComponent* grid = form->FindComponent("gdBody1");
    // Every case starts from these values, and ApplyGridCellColors changes the cell in place.
    const TCellColors plain{clWindow, clWindowText, 0};
    struct Case {
        const char* column;
        const char* line;
        TCellColors expected;
        bool ok;
    } cases[] = {
        {"TL004", "0001", {65535, 16711680, kColorStyleBold}, true},   // the row rule
        {"TL008", "0001", {255, InverseColor(255), 0}, true},          // its own column rule, not the row's
        {"TL004", "0002", plain, true},                                // an empty text changes nothing
        {"TL008", "0002", {clWindow, clWindowText, kColorStyleItalic}, true},
        {"TL004", "0009", plain, true},                                // no colour record
        {"TL099", "0001", plain, false},                               // its colour field is missing
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so colours cannot carry over from one case to the next.
        TCellColors cell = plain;
        const bool ok = rules->ApplyGridCellColors(grid, c.column, cell, colors,
                                                   VarArrayOf({"R501", "20240110001", c.line}), "TL001,TL002,TL003");
        EXPECT_EQ(ok, c.ok) << c.column << " " << c.line;
        EXPECT_EQ(cell.BrushColor, c.expected.BrushColor) << c.column << " " << c.line;
        EXPECT_EQ(cell.FontColor, c.expected.FontColor) << c.column << " " << c.line;
        EXPECT_EQ(cell.FontStyle, c.expected.FontStyle) << c.column << " " << c.line;
    }
    // Another grid is not coloured by these rules.
    TCellColors cell = plain;
    // gdHead has no rule in this set, so the call succeeds and the cell keeps its window colour.
    EXPECT_TRUE(rules->ApplyGridCellColors(form->FindComponent("gdHead"), "TL004", cell, colors,
                                           VarArrayOf({"R501", "20240110001", "0001"}), "TL001,TL002,TL003"));
    EXPECT_EQ(cell.BrushColor, clWindow);
}

// The server evaluates the demo rule document into colour texts; the same rules colour the
// browse grid's rows of the unapproved document only.
class ServerColorTest : public test::HubBackendTest {};

TEST_P(ServerColorTest, ColourTextsOfTheDemoRulesColourTheUnapprovedDocument) {
    EnsureApplication();
    TForm* form = Construct<TForm>(nullptr);
    (new TTestDBGrid(form))->SetName("gdHead");
    // The demo rule document for program RVMI32 is stored as UTF-8 in ADMNH.NH003. It is converted
    // to CP_GB before parsing, like the literal documents above.
    std::string ruleText = One(*Db(), "SELECT NH003 FROM ADMNH WHERE NH001 = 'RVMI32'");
    auto rules = ParseColorRules(form, "head", FromUtf8(ruleText, CP_GB));
    ASSERT_EQ(rules->Count(), 1);
    // The first condition's message is converted back to UTF-8 for the comparison.
    EXPECT_EQ(ToUtf8(rules->Item(0).Conditions.Item(0).Msg, CP_GB), "未审核");

    Variant server = Server();
    TClientDataSet color("cdsMainColor");
    // The colour records come from the server's pvdColor provider through its dispatch interface,
    // and Open fetches them.
    color.SetRemoteServer(server.AsDispatch());
    color.ProviderName = "pvdColor";
    color.Open();
    struct Case {
        const char* number;
        TColor brush, font;
    } cases[] = {{"20240112001", 16777215, 255}, {"20240110001", clWindow, clWindowText}};
    for (const Case& c : cases) {
        TCellColors cell;
        // The key values are the company code and the document number, matched against TK001 and
        // TK002.
        EXPECT_TRUE(rules->ApplyGridCellColors(form->FindComponent("gdHead"), "TK002", cell, color,
                                               VarArrayOf({"R501", c.number}), "TK001,TK002"));
        EXPECT_EQ(cell.BrushColor, c.brush) << c.number;
        EXPECT_EQ(cell.FontColor, c.font) << c.number;
    }
    Free(form);
}

// Runs the server test once for each backend in HubBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ServerColorTest, test::HubBackends(), test::BackendName);

}  // namespace
}  // namespace tv
