// The host's look-up service with windows over the demo installation: every call as a program
// makes it, every dialog driven by synthesised keys and clicks from the scripted modal service,
// and pictures of each dialog in the GB, BIG5 and English screens.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QApplication>
#include <QPixmap>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "lookupwin/CalculatorCF.h"
#include "lookupwin/CharactersCF.h"
#include "lookupwin/InputDayCF.h"
#include "lookupwin/LookupWinCF.h"
#include "lookupwin/LookupWindowService.h"
#include "lookupwin/MonthGrid.h"
#include "lookupwin/PhraseCF.h"
#include "platform/automation/AutoObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"
#include "services/HostServices.h"
#include "session/Brokers.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {
namespace {

// Fixture for each test: points the host's registry file at a client folder under dir_, sets the
// GB screen, and builds admin's host services and one look-up service over them. Every dialog the
// service opens is answered by the function last queued with Answer.
class LookupWindowTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        // Runs before the host services exist, so the client settings file is already in place
        // when they are built.
        Screen("936");
        WriteFile(dir_ / "registry.ini",
                  "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + (dir_ / "client").string() + "/\n");
        // The last argument 1 makes setenv overwrite any value left by an earlier test, so this
        // test's registry file is the one read.
        setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        // services_ is created before window_ because Service takes its look-up and counter
        // objects from it.
        services_ = std::make_unique<THostServices>("admin", "DEMO");
        window_ = Service("admin", *services_);
    }
    // Teardown runs in the reverse order of SetUp. The service variant built on services_ is
    // released before services_ itself, and the base fixture comes last.
    void TearDown() override {
        window_.Clear();
        services_.reset();
        HubTest::TearDown();
    }
    // Binary mode keeps the "\r\n" of the settings file as written. The stream truncates, so each
    // call replaces the whole file.
    static void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The screen's code page for the dialogs created from now on; English brings the packages.
    void Screen(const std::string& codePage) {
        // Rewritten on every call, so only dialogs opened after it see the new code page.
        WriteFile(dir_ / "client" / "VeltraneC.ini", "[CodePage]\r\nUICodePage=" + codePage + "\r\n");
        // The exists check keeps a second English screen from copying over files already present.
        // fs::copy with default options reports an error for those.
        if (codePage == "437" && !fs::exists(dir_ / "client" / "MultiLanguage" / "ENG")) {
            fs::create_directories(dir_ / "client" / "MultiLanguage");
            fs::copy(fs::path(TV_SOURCE_DIR) / "host/lookupwin/resources/MultiLanguage/ENG",
                     dir_ / "client" / "MultiLanguage" / "ENG");
        }
    }
    // Gives user, company and database to the service in that order; tests reuse it with other
    // host services to get a second user's service.
    static Variant Service(const std::string& user, THostServices& s) {
        return Variant(CreateLookupWindowService({s.Lookup(), s.Counter(), user, "DEMO", "DEMO", 936}));
    }
    // The request array as a program's broker fills it.
    static Variant Request(const char* table, const char* kind, const Variant& params, bool several,
                           const std::string& current, bool filterByText, const std::string& columns = "",
                           const std::string& company = "DEMO", const std::string& user = "admin") {
        // Bounds 0..18 make 19 elements, the count the loop below fills. Tests that change one
        // field use Put on the built array, such as 13 for the field's name and 14 for the
        // limited-list flag.
        Variant r = Variant::CreateArray({{0, 18}});
        const std::vector<Variant> v = {Variant(table), Variant(kind), params, several, current, company, "DEMO",
                                        0LL, 1, filterByText, 0, columns, "", "", "N", true, true, Variant(), user};
        // The vector and the array bounds must stay the same length, 19; a shorter vector would be
        // indexed past its end.
        for (int i = 0; i < 19; ++i) r.PutElement({i}, v[static_cast<std::size_t>(i)]);
        return r;
    }
    // Blocks while the queued Answer drives the modal window, then returns its answer: rows, or an
    // empty Variant on Esc.
    Variant Lookup(const Variant& request) { return window_.Call("F2GetData", {request}); }
    // An answer that is not an array, such as the empty Variant after Esc, gives an empty list.
    // Tests can then compare it with {} or a one-code vector.
    static std::vector<std::string> Column(const Variant& rows, int column) {
        std::vector<std::string> out;
        if (!rows.IsArray()) return out;
        for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) out.push_back(U(VarToStr(rows[r][column])));
        return out;
    }
    // Pictures go under the build tree's screenshots folder, and a failed save counts as a test
    // failure.
    static void Picture(TForm& f, const std::string& name) {
        const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots";
        fs::create_directories(out);
        EXPECT_TRUE(f.Widget()->grab().save(QString::fromStdString((out / name).string())));
    }
    // A click on a column title of the look-up list.
    static void ClickTitle(TfrmLookupWin& w, int column) {
        QTreeWidget* tree = w.lvRows->Tree();
        QHeaderView* h = tree->header();
        // The click lands at the middle of the title. For example, a section starting at x=120 and
        // 80 wide gives x=160 in the header. mapTo then adds the header's offset inside the tree,
        // since the click goes to the list widget.
        const QPoint at = h->mapTo(tree, QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        SendClick(*w.lvRows, mbLeft, {}, at.x(), at.y());
    }

    // Declared before use_, so it is built first and outlives the scope that installs it as the
    // modal service.
    TScriptedModalService modal_;
    ScopedModalService use_{modal_};
    // The next modal form, activated as the window system would before the user types.
    void Answer(std::function<void(TForm&)> act) {
        // Activating the form and processing events first lets synthesised keys reach the focused
        // control, as they would after a real window system activation.
        modal_.AnswerForm([act](TForm& f) {
            f.Widget()->activateWindow();
            QApplication::processEvents();
            act(f);
        });
    }
    // window_ is declared after services_ but is cleared explicitly in TearDown, so its release
    // does not depend on member order.
    std::unique_ptr<THostServices> services_;
    Variant window_;
};

// The reference dynamic_cast throws std::bad_cast when the modal form is some other dialog. A test
// that expected a look-up window then fails at once.
TfrmLookupWin& LW(TForm& f) { return dynamic_cast<TfrmLookupWin&>(f); }

// --- the look-up window ------------------------------------------------------------------------

TEST_F(LookupWindowTest, TypedFilterAsksTheServerAgainAndEnterChoosesTheCursorRow) {
    // Stays -1 if no window was shown, so the EXPECT below also catches a missing dialog.
    int shown = -1;
    Answer([&](TForm& f) {
        auto& w = LW(f);
        EXPECT_EQ(w.RowCount(), 6);  // every piece of equipment in use
        SendChars(*w.edFilter, G("叉"));
        // Read after typing, since each typed character asks the server again and the list is
        // replaced.
        shown = w.RowCount();
        SendKey(*w.edFilter, VK_RETURN);
    });
    const Variant rows = Lookup(Request("EQTMJ", "01", Variant(), false, "", true));
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(rows.IsArray());
    ASSERT_EQ(rows.ElementCount(), 1);
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"EQ-002"});
    EXPECT_EQ(U(VarToStr(rows[0][1])), "叉车");
    // Five elements: the answer carries the whole chosen row, not only the code column.
    EXPECT_EQ(rows[0].ElementCount(), 5);  // the whole row: code, name, model, unit, volume
}

// Each case types its text, records the rows and status, and closes with Esc. So every answer is
// empty and only the listing is compared.
TEST_F(LookupWindowTest, FilterTextReachesTheServerAsData) {
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    // Quotes, LIKE wildcards and SQL words are text to look for, never part of a statement.
    const std::vector<Case> cases = {{"O'Neil", {"EQ-006"}},
                                     {"%", {}},
                                     {"_", {}},
                                     {"' OR '1'='1", {}},
                                     {"\"", {"EQ-006"}},
                                     {"EQ-00", {"EQ-001", "EQ-002", "EQ-003", "EQ-004", "EQ-005", "EQ-006"}}};
    for (const Case& c : cases) {
        std::vector<std::string> listed;
        std::string status;
        Answer([&](TForm& f) {
            auto& w = LW(f);
            SendChars(*w.edFilter, c.typed);
            for (int i = 0; i < w.RowCount(); ++i) listed.push_back(VarToStr(w.Row(i)[0]));
            status = w.lblStatus->Caption();
            SendKey(*w.edFilter, VK_ESCAPE);
        });
        // Esc answers nothing, so an empty result also shows the window was closed by the scripted
        // key.
        EXPECT_TRUE(Lookup(Request("EQTMJ", "01", Variant(), false, "", true)).IsEmpty()) << c.typed;
        EXPECT_EQ(listed, c.found) << c.typed;
        // The status must not hold the query-failure message. A typed text that broke the
        // statement would show there, even when the list happened to be empty.
        EXPECT_EQ(U(status).find("查询失败"), std::string::npos) << c.typed << ": " << U(status);
    }
}

TEST_F(LookupWindowTest, TitleClickSortsAndClickingAgainTurnsTheOrder) {
    std::vector<std::string> firstAsc, firstDesc;
    Answer([&](TForm& f) {
        auto& w = LW(f);
        // Rows are read from both ends: the first and last codes after each click show the
        // direction of the sort.
        ClickTitle(w, 2);  // model: "3T" sorts first, "X6132" last
        firstAsc = {VarToStr(w.Row(0)[0]), VarToStr(w.Row(w.RowCount() - 1)[0])};
        EXPECT_EQ(w.SortColumn(), 2);
        ClickTitle(w, 2);
        firstDesc = {VarToStr(w.Row(0)[0]), VarToStr(w.Row(w.RowCount() - 1)[0])};
        EXPECT_TRUE(w.SortDescending());
        // After the descending click the cursor row is EQ-005. That is the one Enter answers,
        // checked below.
        SendKey(*w.edFilter, VK_RETURN);  // the cursor is on the first row shown
    });
    const Variant rows = Lookup(Request("EQTMJ", "01", Variant(), false, "", true));
    EXPECT_EQ(firstAsc, (std::vector<std::string>{"EQ-002", "EQ-005"}));
    EXPECT_EQ(firstDesc, (std::vector<std::string>{"EQ-005", "EQ-002"}));
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"EQ-005"});
}

TEST_F(LookupWindowTest, SeveralRowsOnlyWhenTheRequestAllowsThem) {
    // The same keys run once with several rows allowed and once without. Only the marking differs
    // between the two answers.
    for (bool several : {true, false}) {
        Answer([&](TForm& f) {
            auto& w = LW(f);
            // The cursor starts on EQ-001, so one Down reaches EQ-002 and two more reach EQ-004.
            SendKey(*w.edFilter, VK_DOWN);               // EQ-002
            SendKey(*w.edFilter, VK_SPACE, {ssCtrl});
            SendKey(*w.edFilter, VK_DOWN);
            SendKey(*w.edFilter, VK_DOWN);               // EQ-004
            SendKey(*w.edFilter, VK_SPACE, {ssCtrl});
            SendKey(*w.edFilter, VK_RETURN);
        });
        const Variant rows = Lookup(Request("EQTMJ", "01", Variant(), several, "", true));
        const std::vector<std::string> expected =
            several ? std::vector<std::string>{"EQ-002", "EQ-004"} : std::vector<std::string>{"EQ-004"};
        EXPECT_EQ(Column(rows, 0), expected) << several;
    }
}

TEST_F(LookupWindowTest, EscapeAnswersNothing) {
    Answer([&](TForm& f) { SendKey(*LW(f).lvRows, VK_ESCAPE); });
    EXPECT_TRUE(Lookup(Request("EQTMJ", "01", Variant(), false, "", true)).IsEmpty());
}

TEST_F(LookupWindowTest, TheFieldsTextFiltersOrPlacesTheCursor) {
    struct Case {
        const char* current;
        bool filterByText;
        int listed;
        const char* chosen;
    };
    // With filterByText the field's text narrows the list. Without it the list stays whole and
    // only the cursor moves. A filter matching nothing falls back to the full list with the cursor
    // on the first row.
    const std::vector<Case> cases = {
        {"EQ-003", true, 1, "EQ-003"},   // the text filters
        {"EQ-004", false, 6, "EQ-004"},  // the text only places the cursor
        {"ZZZ", true, 6, "EQ-001"},      // a text that matches nothing shows everything
    };
    for (const Case& c : cases) {
        int listed = -1;
        Answer([&](TForm& f) {
            listed = LW(f).RowCount();
            SendKey(f, VK_RETURN);
        });
        const Variant rows = Lookup(Request("EQTMJ", "01", Variant(), false, c.current, c.filterByText));
        EXPECT_EQ(listed, c.listed) << c.current;
        EXPECT_EQ(Column(rows, 0), std::vector<std::string>{c.chosen}) << c.current;
    }
}

TEST_F(LookupWindowTest, AskedColumnsAndParametersOfTheRequest) {
    // Document types of family M5 (the parameters), answered as (name, type).
    std::vector<std::string> types;
    Answer([&](TForm& f) {
        auto& w = LW(f);
        for (int i = 0; i < w.RowCount(); ++i) types.push_back(VarToStr(w.Row(i)[0]));
        SendKey(f, VK_RETURN);
    });
    // The params array M5/admin narrows the list to four types. With filterByText false, R502 only
    // places the cursor. The columns string asks for MQ002 then MQ001, and the answer follows that
    // order: name first, then code.
    const Variant rows = Lookup(Request("CMSMQ", "01", Variant::ArrayOf({Variant("M5"), Variant("admin")}), false,
                                        "R502", false, "MQ002,MQ001"));
    EXPECT_EQ(types, (std::vector<std::string>{"R501", "R502", "R503", "R504"}));
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(rows[0].ElementCount(), 2);
    EXPECT_EQ(U(VarToStr(rows[0][0])), "手工编号运行量单");
    EXPECT_EQ(VarToStr(rows[0][1]), "R502");
}

TEST_F(LookupWindowTest, ALimitedListSaysSoAndTheCaptionNamesTheField) {
    Variant r = Request("EQTMJ", "01", Variant(), false, "", true);
    // Element 14 set to "Y" adds the limited-list note to the status. Element 13 supplies the name
    // shown after the caption's dash.
    r.Put(14, "Y");
    r.Put(13, G("设备"));
    std::string status, caption;
    Answer([&](TForm& f) {
        status = U(LW(f).lblStatus->Caption());
        caption = U(f.Caption());
        SendKey(f, VK_ESCAPE);
    });
    Lookup(r);
    EXPECT_EQ(status, "共 6 笔  (仅列出有权使用的资料)");
    EXPECT_EQ(caption, "查询窗口 - 设备");
}

TEST_F(LookupWindowTest, RequestsForAnotherCompanyUserOrLookupAreRefused) {
    // Company OTHER, then user clerk on admin's service, then an unknown table. Each throws before
    // a window opens, which the Shown count of zero confirms.
    EXPECT_THROW(Lookup(Request("EQTMJ", "01", Variant(), false, "", true, "", "OTHER")), Exception);
    EXPECT_THROW(Lookup(Request("EQTMJ", "01", Variant(), false, "", true, "", "DEMO", "clerk")), Exception);
    EXPECT_THROW(Lookup(Request("NOSUCH", "01", Variant(), false, "", true)), Exception);
    EXPECT_EQ(modal_.Shown().size(), 0u);  // no window opened for any of them
}

// The window hands what the user types to the data source as one value, unchanged, with the
// request's table, kind, parameters and database.
class TRecordingLookup : public TAutoObject {
public:
    // Every F2Data call is recorded with its five arguments. Each answers the same three arrays,
    // whose last holds one row with X1 in its first column.
    TRecordingLookup() : TAutoObject("PlainLookup") {
        AddMethod("F2Data", [this](Args& a) {
            calls.push_back(a);
            return Variant::ArrayOf({Variant::ArrayOf({Variant("CODE")}), Variant::ArrayOf({Variant("Code")}),
                                     Variant::ArrayOf({Variant::ArrayOf({Variant("X1")})})});
        }, 5);
    }
    std::vector<Args> calls;
};

TEST_F(LookupWindowTest, TheFilterTravelsAsOneValueOfTheCall) {
    auto plain = std::make_shared<TRecordingLookup>();
    // The recording object stands in the look-up slot, so the window's calls to it can be
    // inspected.
    Variant win(CreateLookupWindowService({Variant(DispatchPtr(plain)), services_->Counter(), "admin", "DEMO", "DEMO", 936}));
    Answer([&](TForm& f) {
        // Five characters, a ' % _ and \, typed one by one; each asks for data again.
        SendChars(*LW(f).edFilter, "a'%_\\");
        SendKey(f, VK_RETURN);
    });
    const Variant params = Variant::ArrayOf({Variant("M5"), Variant("admin")});
    const Variant rows = win.Call("F2GetData", {Request("ANY", "07", params, false, "", true)});
    // Six calls: one when the window opens plus one for each of the five typed characters.
    ASSERT_EQ(plain->calls.size(), 6u);  // opened, then once per typed character
    const auto& last = plain->calls.back();
    EXPECT_EQ(VarToStr(last[0]), "ANY");
    EXPECT_EQ(VarToStr(last[1]), "07");
    EXPECT_EQ(last[2], params);
    // The fourth argument carries the typed text exactly, with quote, wildcards and backslash
    // unescaped.
    EXPECT_EQ(VarToStr(last[3]), "a'%_\\");
    EXPECT_EQ(VarToStr(last[4]), "DEMO");
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"X1"});
}

// --- the date picker ---------------------------------------------------------------------------

TEST_F(LookupWindowTest, DatePickerKeys) {
    struct Case {
        const char* start;
        bool roc;
        std::vector<std::pair<Word, TShiftState>> keys;
        const char* answer;
        const char* title;  // UTF-8, as shown after the keys
    };
    // Right steps one day across the month end. Ctrl+PgDn moves a year, 2024-02-29 to 2025-02-28.
    // Up then Down twice goes 10 to 3 to 10 to 17. PgUp from March 31 lands on February 29. The
    // roc cases show years counted from 1911, so 2024 reads 113.
    const std::vector<Case> cases = {
        {"20240131", false, {{VK_RIGHT, {}}}, "20240201", "2024年2月"},
        {"20240229", false, {{VK_NEXT, {ssCtrl}}}, "20250228", "2025年2月"},
        {"20240110", false, {{VK_UP, {}}, {VK_DOWN, {}}, {VK_DOWN, {}}}, "20240117", "2024年1月"},
        {"20240331", false, {{VK_PRIOR, {}}}, "20240229", "2024年2月"},
        {"20240105", true, {{VK_LEFT, {}}}, "20240104", "民国113年1月"},
        {"19110105", true, {}, "19110105", "民国前1年1月"},
        {"20240230", false, {{VK_ESCAPE, {}}}, "", ""},  // not a date: opens on today; Esc answers ""
    };
    for (const Case& c : cases) {
        std::string title;
        Answer([&](TForm& f) {
            auto& w = dynamic_cast<TfrmInputDay&>(f);
            for (const auto& [key, shift] : c.keys) SendKey(*w.grdDays, key, shift);
            title = ToUtf8(w.lblMonth->Caption(), 936);
            // Keys that already closed the dialog, such as Esc, leave ModalResult set. Only an
            // open dialog gets the Enter that answers its date.
            if (w.ModalResult() == mrNone) SendKey(*w.grdDays, VK_RETURN);
        });
        const Variant answer = window_.Call("ShowInputDay", {Variant::ArrayOf({Variant(c.roc), Variant(c.start), Variant("DEMO")})});
        EXPECT_EQ(VarToStr(answer), c.answer) << c.start;
        // The invalid date opens on today, so its title varies and is left unchecked.
        if (*c.title) {
            EXPECT_EQ(title, c.title) << c.start;
        }
    }
}

TEST_F(LookupWindowTest, DatePickerClickAndDoubleClick) {
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmInputDay&>(f);
        int x = 0, y = 0, cw = 0, ch = 0;
        // DayRect gives the cell of day 20 in the shown month. Double-clicking its centre answers
        // that day, 20240120.
        ASSERT_TRUE(w.grdDays->DayRect(20, x, y, cw, ch));
        SendDblClick(*w.grdDays, mbLeft, {}, x + cw / 2, y + ch / 2);
    });
    EXPECT_EQ(VarToStr(window_.Call("ShowInputDay", {Variant::ArrayOf({Variant(false), Variant("20240105"), Variant("DEMO")})})),
              "20240120");
}

// --- common phrases ----------------------------------------------------------------------------

TEST_F(LookupWindowTest, PhrasesAreAddedChosenRemovedAndKeptPerUser) {
    // CallRef writes the chosen text back into the fourth argument. The lambda therefore returns
    // both the integer answer and the text after the call.
    auto call = [&](Variant& service, const std::string& user, const std::string& text) {
        std::vector<Variant> args{Variant(user), Variant("DEMO"), Variant(0LL), Variant(text)};
        const int answer = service.CallRef("GetPhrase2", args).AsInteger();
        return std::make_pair(answer, VarToStr(args[3]));
    };
    // Two phrases written and kept; the second chosen from the list.
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmPhrase&>(f);
        EXPECT_EQ(w.lbPhrases->Items()->Count(), 0);
        EXPECT_EQ(w.edText->Text(), G("原文"));
        w.edText->SetText(G("设备运转正常 <ok> & 'x'"));
        // Insert adds the text box's phrase as the button does. The text includes markup
        // characters and quotes, which later read back unchanged.
        SendKey(*w.edText, VK_INSERT);
        w.edText->SetText(G("停机保养"));
        SendClick(*w.btnAdd, mbLeft, {}, 5, 5);
        w.lbPhrases->SetFocus();
        SendKey(*w.lbPhrases, VK_RETURN);
    });
    // 1 means a phrase was answered, and the text argument now holds the phrase chosen.
    auto [answer, text] = call(window_, "admin", G("原文"));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(U(text), "停机保养");

    // A new window reads them back from the server; Del removes one; Esc leaves the text.
    std::vector<std::string> listed;
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmPhrase&>(f);
        for (const auto& p : w.Phrases()) listed.push_back(U(p));
        w.lbPhrases->SetFocus();
        w.lbPhrases->SetItemIndex(1);
        // Del on index 1 removes the second phrase. Esc then answers -1 and leaves the caller's
        // text as it was.
        SendKey(*w.lbPhrases, VK_DELETE);
        SendKey(*w.lbPhrases, VK_ESCAPE);
    });
    std::tie(answer, text) = call(window_, "admin", G("原文"));
    EXPECT_EQ(listed, (std::vector<std::string>{"设备运转正常 <ok> & 'x'", "停机保养"}));
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(U(text), "原文");

    // What is left, and nothing of it for another user; Enter in the text box answers the text.
    listed.clear();
    Answer([&](TForm& f) {
        for (const auto& p : dynamic_cast<TfrmPhrase&>(f).Phrases()) listed.push_back(U(p));
        SendKey(f, VK_ESCAPE);
    });
    call(window_, "admin", "");
    EXPECT_EQ(listed, std::vector<std::string>{"设备运转正常 <ok> & 'x'"});
    // A separate host services object for clerk gives a service whose phrase list starts empty,
    // since phrases are kept per user.
    THostServices clerk("clerk", "DEMO");
    Variant clerkWindow = Service("clerk", clerk);
    int clerkCount = -1;
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmPhrase&>(f);
        clerkCount = w.lbPhrases->Items()->Count();
        w.edText->SetText(G("手写"));
        SendKey(*w.edText, VK_RETURN);
    });
    std::tie(answer, text) = call(clerkWindow, "clerk", "");
    EXPECT_EQ(clerkCount, 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(U(text), "手写");
    // window_ belongs to admin, so asking it for clerk's phrases throws.
    EXPECT_THROW(call(window_, "clerk", ""), Exception);  // not this service's user
}

// --- characteristics ---------------------------------------------------------------------------

TEST_F(LookupWindowTest, CharacteristicsPickerOpensOnTheFieldsValue) {
    Answer([&](TForm& f) {
        EXPECT_EQ(dynamic_cast<TfrmCharacters&>(f).RowCount(), 4);
        SendKey(f, VK_RETURN);
    });
    // Opened with B2 as the field's value. Enter answers an array of code and name, the row the
    // window opened on.
    Variant picked = window_.Call("ShowCharaters", {Variant("admin"), Variant("DEMO"), Variant("B2"), Variant(2), Variant("0")});
    ASSERT_TRUE(picked.IsArray());
    EXPECT_EQ(VarToStr(picked[0]), "B2");
    EXPECT_EQ(U(VarToStr(picked[1])), "二等品");
    Answer([&](TForm& f) { SendKey(f, VK_ESCAPE); });
    // An empty field value with Esc answers an empty Variant rather than an array.
    EXPECT_TRUE(window_.Call("ShowCharaters", {Variant("admin"), Variant("DEMO"), Variant(""), Variant(2), Variant("0")}).IsEmpty());
}

// --- calculator --------------------------------------------------------------------------------

TEST(CalculatorExpression, Values) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Commas are dropped, so 1,200.5*2 gives 2401, and -3--2 reads as -3 minus -2, giving -1.
    // Division by zero, a dangling operator, an open bracket, a doubled point, letters and empty
    // text all give no value.
    const std::vector<Case> cases = {{"1+2*3", 7},     {"(1+2)*3", 9},   {"10/4", 2.5},   {"-3--2", -1},
                                     {"1,200.5*2", 2401}, {" 2 * ( 3 + 4 ) ", 14}, {"1/0", std::nullopt},
                                     {"2*", std::nullopt}, {"(1", std::nullopt},  {"1..2", std::nullopt},
                                     {"abc", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(EvaluateExpression(c.text), c.value) << c.text;
    // The text is rounded to ten decimals, so 0.1+0.2 prints 0.3 and 1/3 stops at ten threes.
    EXPECT_EQ(CalculatorText(0.1 + 0.2), "0.3");
    EXPECT_EQ(CalculatorText(-2401), "-2401");
    EXPECT_EQ(CalculatorText(1.0 / 3), "0.3333333333");
}

TEST_F(LookupWindowTest, CalculatorTypedAndClicked) {
    // Typed after the field's value, Enter answers.
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmCalculator&>(f);
        // The field's "1,200.50" arrives without its comma and trailing zero. End plus "*2-1" then
        // gives 1200.5*2-1 = 2400.
        EXPECT_EQ(w.edExpression->Text(), "1200.5");
        SendKey(*w.edExpression, VK_END);
        SendChars(*w.edExpression, "*2-1");
        SendKey(*w.edExpression, VK_RETURN);
    });
    EXPECT_EQ(VarToStr(window_.Call("GetCalcValue", {Variant("1,200.50"), Variant(0LL)})), "2400");
    // Keys of the pad clicked; a division by zero keeps the window up until it is corrected.
    std::string afterEquals, refused;
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmCalculator&>(f);
        // 7 * 6 then = shows 42. That result shows the field's "abc" did not stay in front of the
        // clicked keys.
        for (TButton* b : {w.btn7, w.btnMul, w.btn6}) SendClick(*b, mbLeft, {}, 5, 5);
        SendClick(*w.btnEquals, mbLeft, {}, 5, 5);
        afterEquals = w.edExpression->Text();
        for (TButton* b : {w.btnDiv, w.btn0}) SendClick(*b, mbLeft, {}, 5, 5);
        SendKey(*w.edExpression, VK_RETURN);
        // "closed" is recorded if the division by zero had ended the dialog, so the comparison
        // below tells the two outcomes apart.
        refused = w.ModalResult() == mrNone ? ToUtf8(w.lblResult->Caption(), 936) : "closed";
        // Backspace removes the 0 and 4 takes its place, so Enter answers 42/4 = 10.5.
        SendKey(*w.edExpression, VK_BACK);
        SendChars(*w.edExpression, "4");
        SendKey(*w.edExpression, VK_RETURN);
    });
    EXPECT_EQ(VarToStr(window_.Call("GetCalcValue", {Variant("abc"), Variant(0LL)})), "10.5");
    EXPECT_EQ(afterEquals, "42");
    EXPECT_EQ(refused, "算式有误");
    Answer([&](TForm& f) { SendKey(f, VK_ESCAPE); });
    EXPECT_EQ(VarToStr(window_.Call("GetCalcValue", {Variant("5"), Variant(0LL)})), "");
}

// --- through a program's broker -----------------------------------------------------------------

TEST_F(LookupWindowTest, AProgramsBrokerReachesEveryDialogThroughTheHost) {
    // Routes the host's look-up requests to this test's service, so the broker's calls reach the
    // scripted dialogs.
    services_->SetLookupWindow(window_);
    TBrokers* broker = Construct<TBrokers>(nullptr);
    broker->UserID = "admin";
    broker->CompanyID = "DEMO";
    broker->DatabaseName = "DEMO";
    broker->ProgramID = "RVMI32";
    broker->HostObject = services_->HostObject();
    ASSERT_TRUE(broker->ConnectServices());

    Answer([&](TForm& f) {
        SendChars(*LW(f).edFilter, "3");
        SendKey(f, VK_RETURN);
    });
    Variant rows;
    // With EQ-00 as the field's text and filtering on, typing 3 narrows the list to EQ-003, which
    // Enter answers.
    broker->OpenLookup("EQTMJ", "01", Variant(), false, "EQ-00", 0, true, "", "", "", rows);
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"EQ-003"});

    Answer([&](TForm& f) {
        SendKey(f, VK_RIGHT);
        SendKey(f, VK_RETURN);
    });
    // Right moves one day from the 17th, so the answer is the 18th.
    EXPECT_EQ(broker->PickDate(true, "20240117"), "20240118");

    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmPhrase&>(f);
        w.edText->SetText(G("已保养"));
        SendKey(*w.edText, VK_RETURN);
    });
    std::string text = G("旧");
    broker->PickPhrase(text);
    EXPECT_EQ(U(text), "已保养");
    Answer([&](TForm& f) { SendKey(f, VK_ESCAPE); });
    broker->PickPhrase(text);
    // After Esc the broker empties the caller's text instead of keeping "已保养".
    EXPECT_EQ(text, "");  // the program's rule for a cancelled phrase

    Answer([&](TForm& f) { SendKey(f, VK_RETURN); });
    Variant picked;
    broker->PickCharacters(Variant("RED"), Variant(2), 0, "", "", picked);
    ASSERT_TRUE(picked.IsArray());
    EXPECT_EQ(VarToStr(picked[0]), "RED");

    Answer([&](TForm& f) {
        SendChars(*dynamic_cast<TfrmCalculator&>(f).edExpression, "/4");
        SendKey(f, VK_RETURN);
    });
    // 1,200 reaches the calculator as 1200, and /4 then gives 300.
    EXPECT_EQ(broker->ShowCalculator("1,200"), "300");
    Free(broker);
    // Zero pending answers means every queued Answer was used by a dialog.
    EXPECT_EQ(modal_.Pending(), 0u);
}

// --- pictures ----------------------------------------------------------------------------------

TEST_F(LookupWindowTest, PicturesInEachCodePage) {
    // Each pass writes the code page before opening any dialog, so all five dialogs of a pass are
    // drawn in that screen. English also copies the language package the first time.
    for (const std::string cp : {"936", "950", "437"}) {
        Screen(cp);
        std::string caption;
        Answer([&](TForm& f) {
            auto& w = LW(f);
            caption = w.Caption();
            SendKey(*w.edFilter, VK_DOWN);
            Picture(f, "LookupWin_" + cp + ".png");
            SendKey(f, VK_ESCAPE);
        });
        Lookup(Request("EQTMJ", "01", Variant(), false, "", true));
        if (cp == "437") EXPECT_EQ(caption, "Look-up");
        else if (cp == "950") EXPECT_EQ(ToUtf8(caption, 950), "查詢窗口");
        else EXPECT_EQ(U(caption), "查询窗口");

        Answer([&](TForm& f) {
            Picture(f, "InputDay_" + cp + ".png");
            SendKey(f, VK_ESCAPE);
        });
        window_.Call("ShowInputDay", {Variant::ArrayOf({Variant(cp == "950"), Variant("20240117"), Variant("DEMO")})});
        Answer([&](TForm& f) {
            auto& w = dynamic_cast<TfrmPhrase&>(f);
            // ToScreen turns the GB text into the current screen's encoding, so the added phrase
            // is readable in each picture.
            w.edText->SetText(w.ToScreen(G("设备运转正常")));
            SendKey(*w.edText, VK_INSERT);
            Picture(f, "Phrase_" + cp + ".png");
            SendKey(f, VK_ESCAPE);
        });
        std::vector<Variant> args{Variant("admin"), Variant("DEMO"), Variant(0LL), Variant(G("原文"))};
        window_.CallRef("GetPhrase2", args);
        Answer([&](TForm& f) {
            if (cp == "437") {
                EXPECT_EQ(f.Caption(), "Characteristics");
            }
            Picture(f, "Characters_" + cp + ".png");
            SendKey(f, VK_ESCAPE);
        });
        window_.Call("ShowCharaters", {Variant("admin"), Variant("DEMO"), Variant("A1"), Variant(2), Variant("0")});
        Answer([&](TForm& f) {
            SendChars(*dynamic_cast<TfrmCalculator&>(f).edExpression, "+8*2");
            Picture(f, "Calculator_" + cp + ".png");
            SendKey(f, VK_ESCAPE);
        });
        window_.Call("GetCalcValue", {Variant("1200"), Variant(0LL)});
    }
    // Five answers per code page were queued and all of them were consumed.
    EXPECT_EQ(modal_.Pending(), 0u);
}

}  // namespace
}  // namespace tv::test
