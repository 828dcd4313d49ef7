/*
 * Tests that ShowCodedMessage looks up a text in the host object's catalogue by kind and code,
 * formats it with the arguments and sends one dialog request to the scripted modal service. The
 * answer queued for that dialog becomes its return value. The fixture sets the system code page to
 * GB and builds a Catalogue that records every "kind;code" key it is asked for. It also builds a
 * form whose caption every dialog must show. Each test queues an answer with modal.Answer before
 * each call, then reads the last recorded request through Shown; afterMessage counts the dialogs
 * that finished without an abort.
 */
#include "runtime/KlMsg.h"

#include <gtest/gtest.h>

#include <map>

#include "language/CodeTable.h"
#include "platform/automation/Dispatch.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedModalService.h"

namespace tv {
namespace {

// Turns a UTF-8 literal into GB code page bytes, so expectations compare with the bytes the
// runtime produces under CP_GB.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// The host's message catalogue.
class Catalogue : public IDispatch {
public:
    // Keyed by kind and code joined with a semicolon, exactly as Invoke builds the key.
    std::map<std::string, std::string> texts;
    // Every key looked up, in call order, so a test can see which kind was really fetched; for
    // example, kind T looks up an E key.
    std::vector<std::string> asked;
    // Answers only GetMessage; any other name raises EOleSysError with kUnknownName. The first two
    // arguments "E" and "000001" give the key "E;000001". An unknown key returns an empty string
    // rather than failing, so tests can watch how a missing text is shown.
    Variant Invoke(std::string_view name, InvokeKind, std::vector<Variant>& args) override {
        if (!SameText(name, "GetMessage")) throw EOleSysError("Unknown name", kUnknownName);
        std::string key = args.at(0).AsString() + ";" + args.at(1).AsString();
        asked.push_back(key);
        auto it = texts.find(key);
        return it == texts.end() ? Variant("") : Variant(it->second);
    }
};

class KlMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        SetSystemCodePage(CP_GB);
        catalogue = std::make_shared<Catalogue>();
        // "E;000032" is a bare "%s", so that message is nothing but its first argument.
        catalogue->texts = {{"E;000032", "%s"},
                            {"E;000001", Gb("单据%s不存在")},
                            {"W;100079", Gb("数量超过上限")},
                            {"D;000001", Gb("是否保存?")},
                            {"I;000006", Gb("完成")},
                            {"Q;000002", Gb("确认")},
                            {"C;000003", Gb("注意")}};
        // Created here and freed in TearDown; its caption is what every dialog request must carry.
        form = Construct<TForm>(nullptr);
        form->SetCaption(Gb("设备运转量"));
        // The shared_ptr held by the fixture keeps the catalogue alive while the Variant refers to
        // it as IDispatch.
        ctx.hostObject = Variant(std::static_pointer_cast<IDispatch>(catalogue));
        ctx.ownerForm = form;
        // Counts completed messages; the abort test relies on this not running when EAbort is
        // raised.
        ctx.afterMessage = [this] { ++afterCalls; };
    }
    void TearDown() override {
        Free(form);
        // Resets the system code page so later tests do not inherit GB.
        SetSystemCodePage(0);
    }
    // Returns the latest dialog request; with none recorded it marks a failure and returns an
    // empty request, so the following checks fail instead of crashing.
    MessageDialogRequest Shown() {
        auto dialogs = modal.Dialogs();
        EXPECT_FALSE(dialogs.empty());
        return dialogs.empty() ? MessageDialogRequest{} : dialogs.back();
    }

    std::shared_ptr<Catalogue> catalogue;
    TForm* form = nullptr;
    MessageContext ctx;
    int afterCalls = 0;
    TScriptedModalService modal;
    // Installs modal as the active modal service for the fixture's lifetime; it is declared after
    // modal so it is destroyed first.
    ScopedModalService use{modal};
};

// Kind T fetches an error text but still asks Yes/No/Cancel/YesToAll; the unknown kind X falls
// back to mtCustom with OK. D and T have no default button at the usual index.
TEST_F(KlMsgTest, EachKindHasItsDialogTypeAndButtons) {
    struct Case {
        const char* kind;
        const char* code;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        std::optional<TMsgDlgBtn> defaultButton;  // with the usual index 2 (OK)
    };
    const Case cases[] = {
        {"E", "000001", mtError, Buttons({mbOK}), mbOK},
        {"W", "100079", mtWarning, Buttons({mbOK, mbCancel}), mbOK},
        {"I", "000006", mtInformation, Buttons({mbOK}), mbOK},
        {"Q", "000002", mtConfirmation, Buttons({mbOK, mbCancel}), mbOK},
        {"C", "000003", mtWarning, Buttons({mbOK, mbCancel}), mbOK},
        {"D", "000001", mtWarning, Buttons({mbYes, mbNo, mbCancel}), std::nullopt},
        {"T", "000001", mtError, Buttons({mbYes, mbNo, mbCancel, mbYesToAll}), std::nullopt},
        {"X", "000001", mtCustom, Buttons({mbOK}), mbOK},
    };
    for (const Case& c : cases) {
        // The scripted service consumes one queued answer per dialog, so each case queues its own.
        modal.Answer(mrOk);
        ShowCodedMessage(ctx, c.kind, c.code, {"A01"});
        MessageDialogRequest r = Shown();
        EXPECT_EQ(r.type, c.type) << c.kind;
        EXPECT_EQ(r.buttons, c.buttons) << c.kind;
        EXPECT_EQ(r.defaultButton, c.defaultButton) << c.kind;
        EXPECT_EQ(r.caption, Gb("设备运转量")) << c.kind;
        EXPECT_EQ(r.fontName, "SimSun");
        EXPECT_EQ(r.fontCharset, GB2312_CHARSET);
    }
    // One afterMessage call for each of the eight cases.
    EXPECT_EQ(afterCalls, 8);
}

TEST_F(KlMsgTest, TheTextIsFormattedWithTheArgumentsAfterOneSpace) {
    modal.Answer(mrOk);
    EXPECT_EQ(ShowCodedMessage(ctx, "E", "000001", {"EQ-001"}), mrOk);
    // One space is appended after formatting, so "EQ-001" fills the %s and a trailing " " follows.
    EXPECT_EQ(Shown().text, Gb("单据EQ-001不存在") + " ");
    EXPECT_EQ(catalogue->asked.back(), "E;000001");
    modal.Answer(mrOk);
    ShowCodedMessage(ctx, "E", "000032", {Gb("保存失败")});
    EXPECT_EQ(Shown().text, Gb("保存失败") + " ");
}

// The installation's catalogue may ask for more arguments than the program gives, or for
// another kind: the message is still shown, and a question still answers.
TEST_F(KlMsgTest, ACatalogueTextThatWantsOtherArgumentsIsStillShown) {
    // This template wants one argument but is called with none; the empty %s is shown as nothing.
    catalogue->texts["C;000002"] = Gb("[%s]已存在, 不可重复!");
    // With %d and only one text argument, the template is shown as it stands, plus the trailing
    // space.
    catalogue->texts["E;000010"] = Gb("第%d行: %s");
    modal.Answer(mrOk);
    EXPECT_EQ(ShowCodedMessage(ctx, "C", "000002", {}), mrOk);
    EXPECT_EQ(Shown().text, Gb("[]已存在, 不可重复! "));
    // A Cancel answer to kind C is returned as-is, not turned into an abort.
    modal.Answer(mrCancel);
    EXPECT_EQ(ShowCodedMessage(ctx, "C", "000002", {}), mrCancel);
    modal.Answer(mrOk);
    ShowCodedMessage(ctx, "E", "000010", {"x"});
    EXPECT_EQ(Shown().text, Gb("第%d行: %s "));
}

TEST_F(KlMsgTest, KindTFetchesTheErrorTextAndAsksWhetherToGoOn) {
    // The T dialog joins the E text, one space, CRLF and a fixed question line.
    modal.Answer(mrYesToAll);
    EXPECT_EQ(ShowCodedMessage(ctx, "T", "000001", {"EQ-9"}), mrYesToAll);
    EXPECT_EQ(catalogue->asked.back(), "E;000001");
    MessageDialogRequest r = Shown();
    EXPECT_EQ(r.text, Gb("单据EQ-9不存在") + " \r\n" + Gb("是否继续?"));
    EXPECT_EQ(r.buttonCaptions[mbYesToAll], Gb("全是(&A)"));
}

TEST_F(KlMsgTest, AWarningWithAbortOnCancelAbandonsTheOperationSilently) {
    modal.Answer(mrCancel);
    // Only kind W with abort-on-cancel set raises EAbort on Cancel, and afterMessage is skipped.
    // The later three calls each return, which is why the count ends at 3.
    EXPECT_THROW(ShowCodedMessage(ctx, "W", "100079", {}, true), EAbort);
    EXPECT_EQ(afterCalls, 0);
    modal.Answer(mrOk);
    EXPECT_EQ(ShowCodedMessage(ctx, "W", "100079", {}, true), mrOk);
    modal.Answer(mrCancel);
    EXPECT_EQ(ShowCodedMessage(ctx, "W", "100079", {}, false), mrCancel);
    modal.Answer(mrCancel);
    EXPECT_EQ(ShowCodedMessage(ctx, "C", "000003", {}, true), mrCancel);  // only "W" aborts
    EXPECT_EQ(afterCalls, 3);
}

TEST_F(KlMsgTest, ButtonCaptionsAreChineseUnlessTheUserSeesCodePage437) {
    modal.Answer(mrYes);
    // Passing 0 as the last argument makes Yes the default, whereas the default argument leaves
    // kind D without one.
    ShowCodedMessage(ctx, "D", "000001", {}, false, 0);
    MessageDialogRequest r = Shown();
    EXPECT_EQ(r.buttonCaptions[mbYes], Gb("是(&Y)"));
    EXPECT_EQ(r.buttonCaptions[mbNo], Gb("否(&N)"));
    EXPECT_EQ(r.buttonCaptions[mbCancel], Gb("取消"));
    EXPECT_EQ(r.defaultButton, mbYes);

    // Code page 437 switches the captions to the English texts.
    ctx.uiCodePage = "437";
    modal.Answer(mrYes);
    ShowCodedMessage(ctx, "D", "000001");
    r = Shown();
    EXPECT_EQ(r.buttonCaptions[mbYes], "&Yes");
    EXPECT_EQ(r.buttonCaptions[mbCancel], "Cancel");
}

TEST_F(KlMsgTest, ConversionModesConvertTheTextPadItAndChooseTheFont) {
    // Mode 2: GB catalogue texts shown in BIG5, with the BIG5 font.
    ctx.convertMode = 2;
    // Mode 2 pads the template with four spaces before the usual one, formats it afterwards, and
    // pads the question with six spaces.
    ctx.uiCodePage = "950";
    modal.Answer(mrOk);
    ShowCodedMessage(ctx, "T", "000001", {"X"});
    MessageDialogRequest r = Shown();
    const std::string body = TableGBToBIG5(Gb("单据%s不存在"));
    EXPECT_EQ(r.text, Format(body + "    " + " ", {"X"}) + "\r\n" + TableGBToBIG5(Gb("是否继续?")) + "      ");
    EXPECT_EQ(r.fontCharset, CHINESEBIG5_CHARSET);
    EXPECT_EQ(r.buttonCaptions[mbYes], TableGBToBIG5(Gb("是(&Y)")));
    // Decoding the caption bytes as BIG5 gives back the same glyphs as the GB caption.
    EXPECT_EQ(MultiByteToWide(r.buttonCaptions[mbYes], CP_BIG5), u"是(&Y)");

    // Mode 1: BIG5 catalogue texts shown in GB; the GB question is not converted again.
    ctx.convertMode = 1;
    ctx.uiCodePage = "936";
    catalogue->texts["E;000007"] = FromUtf8("單據", CP_BIG5);
    modal.Answer(mrOk);
    // In mode 1 the BIG5 text is converted to GB without the four-space pad; only the question
    // gets six spaces.
    ShowCodedMessage(ctx, "T", "000007");
    r = Shown();
    EXPECT_EQ(r.text, TableBIG5ToGB(FromUtf8("單據", CP_BIG5)) + " \r\n" + Gb("是否继续?") + "      ");
    EXPECT_EQ(r.fontCharset, GB2312_CHARSET);

    // Mode 3 also picks the BIG5 charset, whatever uiCodePage says.
    ctx.convertMode = 3;
    modal.Answer(mrOk);
    ShowCodedMessage(ctx, "I", "000006");
    EXPECT_EQ(Shown().fontCharset, CHINESEBIG5_CHARSET);
}

TEST_F(KlMsgTest, WithoutAHostObjectTheDialogStillShowsTheArguments) {
    ctx.hostObject = Variant();
    // With an empty host object the lookup yields an empty text instead of an error.
    EXPECT_EQ(GetHostMessage(ctx.hostObject, "E", "000001"), "");
    modal.Answer(mrOk);
    // The template is empty, so the argument has nothing to fill and only the space, CRLF and
    // question remain.
    ShowCodedMessage(ctx, "T", "000032", {"ignored"});
    EXPECT_EQ(Shown().text, " \r\n" + Gb("是否继续?"));
}

TEST_F(KlMsgTest, AMachineOutsideCodePage936PadsTheDialogText) {
    // Under a non-936 system code page the plain text gets six spaces of padding.
    SetSystemCodePage(CP_BIG5);
    modal.Answer(mrOk);
    ShowMessageDialog(ctx, "abc", mtInformation, Buttons({mbOK}), 2);
    EXPECT_EQ(Shown().text, "abc      ");
}

// Captions come from a fixed table; a name that is not in it, such as "Close", is returned
// unchanged.
TEST_F(KlMsgTest, ButtonCaptionFollowsTheTable) {
    struct Case {
        const char* name;
        const char* utf8;
    };
    for (const Case& c : {Case{"Yes", "是(&Y)"}, Case{"No", "否(&N)"}, Case{"OK", "确定"}, Case{"Cancel", "取消"},
                          Case{"Abort", "中断(&A)"}, Case{"Retry", "重试(&R)"}, Case{"Ignore", "忽略(&I)"},
                          Case{"All", "全部(&A)"}, Case{"NoToAll", "全否(&o)"}, Case{"YesToAll", "全是(&A)"},
                          Case{"Help", "帮助(&H)"}, Case{"Close", "Close"}})
        EXPECT_EQ(ButtonCaption(c.name), Gb(c.utf8)) << c.name;
}

}  // namespace
}  // namespace tv
