/*
 * Checks how RunGuarded reports failures from a callback. A silent Abort shows nothing, any other
 * exception becomes one error box captioned with the application title, and the next callback
 * still runs. It also fixes how ExceptionBoxText ends the box text, and checks that a scripted
 * modal service with no queued answer throws instead of waiting while still recording the dialog.
 */
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/ui/ScriptedModalService.h"

namespace tv {
namespace {

TEST(ApplicationTest, TheSilentAbortShowsNothingAndOtherErrorsShowAnErrorBox) {
    EnsureApplication();
    Application().SetTitle("Tarvo");
    TScriptedModalService modal;
    ScopedModalService use(modal);
    // Three answers are queued, one per error box expected. The Abort call must consume none of
    // them.
    modal.Answer(mrOk);
    modal.Answer(mrOk);
    modal.Answer(mrOk);
    bool after = false;
    RunGuarded([] { Abort(); });
    RunGuarded([] { throw EConvertError("'x' is not a valid integer value"); });
    RunGuarded([] { throw std::runtime_error("disk full!"); });
    // A thrown value that is not an exception is still caught, and is reported as an unknown
    // exception.
    RunGuarded([] { throw 42; });
    RunGuarded([&] { after = true; });
    EXPECT_TRUE(after);
    auto dialogs = modal.Dialogs();
    // Four callbacks fail but only three dialogs appear, because Abort is the one that shows
    // nothing.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].text, "'x' is not a valid integer value.");
    EXPECT_EQ(dialogs[0].caption, "Tarvo");
    EXPECT_EQ(dialogs[0].type, mtError);
    EXPECT_EQ(dialogs[0].buttons, Buttons({mbOK}));
    EXPECT_EQ(dialogs[1].text, "disk full!");  // "!" sorts before "." so no period is added
    EXPECT_EQ(dialogs[2].text, "Unknown exception.");
}

TEST(ApplicationTest, ErrorBoxTextEndsInAPeriodUnlessItEndsInPunctuation) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A period is added unless the text is empty or already ends in '.' or a line break. A
    // trailing '?' still gets one, and so does text ending in a high byte.
    for (const Case& c : {Case{"abc", "abc."}, Case{"abc.", "abc."}, Case{"line\r\n", "line\r\n"}, Case{"", ""},
                          Case{"\xCA\xA7\xB0\xDC", "\xCA\xA7\xB0\xDC."}, Case{"why?", "why?."}})
        EXPECT_EQ(ExceptionBoxText(c.in), c.out) << c.in;
}

TEST(ApplicationTest, AnUnscriptedDialogFailsAndIsStillRecorded) {
    TScriptedModalService modal;
    ScopedModalService use(modal);
    MessageDialogRequest r;
    r.text = "unexpected";
    r.type = mtWarning;
    r.buttons = Buttons({mbYes, mbNo});
    // With nothing scripted, the dialog raises EScriptError rather than blocking. The request is
    // still recorded, filled in with the caption and button captions for its type and buttons.
    EXPECT_THROW(ModalService().MessageDialog(r), EScriptError);
    ASSERT_EQ(modal.Dialogs().size(), 1u);
    const MessageDialogRequest& shown = modal.Dialogs()[0];
    EXPECT_EQ(shown.caption, "Warning");
    EXPECT_EQ(shown.buttonCaptions[mbYes], "&Yes");
    EXPECT_EQ(shown.buttonCaptions[mbNo], "&No");
    EXPECT_EQ(shown.buttonCaptions[mbOK], "");
}

}  // namespace
}  // namespace tv
