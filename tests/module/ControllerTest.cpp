// Drives libRVMI32C.so through dlopen as the host does, with the module's probe form standing
// in for the program's form.

#include <gtest/gtest.h>

#include <QWidget>
#include <climits>
#include <cstddef>
#include <memory>

#include "ModuleHost_p.h"

namespace tv::test {
namespace {

// Message box texts of the version check; kTooOld and kHostTooOld differ only in their final
// punctuation mark.
constexpr char kTooNew[] = "This program's version is too old, please update.";
constexpr char kTooOld[] = "PallasWorkCenter version too old,please update.";
constexpr char kHostTooOld[] = "PallasWorkCenter version too old,please update!";

// data is the test's log vector, passed through OnNotify.Data. Each notification is recorded as
// "notify:<code>", so it lands in the same ordered log as the form: entries.
void RecordNotify(void* data, std::int32_t code, TDLLBaseController*) {
    static_cast<std::vector<std::string>*>(data)->push_back("notify:" + std::to_string(code));
}

class ControllerTest : public ::testing::Test {
protected:
    // The environment variable must be set, and a QApplication must exist, before the module is
    // loaded. The module is loaded once, and its controller factory is kept for the whole suite.
    static void SetUpTestSuite() {
        setenv("TV_RVMI32C_PROBE", "1", 1);
        EnsureQtApplication();
        getController = LoadModule();
    }
    // Each test gets a fresh host object and log. host->log is set before NewController, so the
    // host writes into this test's log.
    void SetUp() override {
        host = std::make_shared<TestHostObject>();
        host->log = &log;
        controller = NewController();
    }
    // Deletes every controller the test made, then runs pending events so that deferred deletions
    // finish before the next test.
    void TearDown() override {
        for (TDLLBaseController* c : controllers) delete c;
        QApplication::processEvents();
    }
    // Every controller is made here. It is recorded for TearDown, given the shared host as an
    // IDispatch variant, and has its notifications routed to RecordNotify with the log as data.
    TDLLBaseController* NewController() {
        TDLLBaseController* c = getController();
        controllers.push_back(c);
        c->HostObject = Variant(std::static_pointer_cast<IDispatch>(host));
        c->OnNotify = {&RecordNotify, &log};
        return c;
    }
    // A five-element parameter array whose last element is the directive string read by the probe
    // form (close=free, code=7, modal=ok, init=false and so on); callers change only that element.
    static Variant Params(const std::string& directives = "close=free") {
        return VarArrayOf({"DS", "01", "DEMO", 0, directives});
    }
    // The probe's state as the host reads it once the form is gone:
    // [run mode, run mode parameter, pass condition, pass value, rights, module path].
    Variant StateAfterClose(TDLLBaseController* c) {
        // Passing true skips the form's close event, so even a form built with close=none goes;
        // afterwards ResultValue holds the probe's state.
        c->CloseForm(true);
        return c->ResultValue;
    }

    static inline GetControllerFn getController = nullptr;
    std::shared_ptr<TestHostObject> host;
    std::vector<std::string> log;
    TDLLBaseController* controller = nullptr;
    std::vector<TDLLBaseController*> controllers;
};

using Strings = std::vector<std::string>;

TEST_F(ControllerTest, FieldsAndOperationsSitWhereTheHostExpectsThem) {
    auto* base = reinterpret_cast<char*>(controller);
    auto offset = [base](const void* field) { return reinterpret_cast<const char*>(field) - base; };
    // The table pointer first, then the fields in their published order.
    EXPECT_EQ(offset(&controller->HostObject), static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_GT(offset(&controller->ResultCode), offset(&controller->HostObject));
    EXPECT_GT(offset(&controller->ResultValue), offset(&controller->ResultCode));
    EXPECT_GT(offset(&controller->OnNotify), offset(&controller->ResultValue));
    // Code and Data of OnNotify are adjacent, with Code first.
    EXPECT_EQ(offset(&controller->OnNotify.Data) - offset(&controller->OnNotify.Code),
              static_cast<std::ptrdiff_t>(sizeof(void*)));

    // Call every operation by its slot number, as a host compiled elsewhere does.
    void** table = *reinterpret_cast<void***>(controller);
    // A template lambda that reads entry i of the controller's operation table and casts it to the
    // function type named by the null pointer passed as a tag; every call passes the controller as
    // its first argument.
    auto slot = [table]<class F>(int i, F*) { return reinterpret_cast<F*>(table[i]); };
    using Self = TDLLBaseController*;
    // Slot 10 answers true before Initialize has made a form, and false after it.
    EXPECT_TRUE(slot(10, static_cast<bool (*)(Self)>(nullptr))(controller));
    slot(16, static_cast<void (*)(Self, std::int32_t)>(nullptr))(controller, 0x777);
    slot(17, static_cast<void (*)(Self)>(nullptr))(controller);
    slot(11, static_cast<void (*)(Self)>(nullptr))(controller);
    EXPECT_EQ(log, (Strings{"notify:1911", "notify:256"}));
    log.clear();
    // Slot 4 takes the parameter array and returns 0, as Initialize does. The slots checked after
    // it behave as GetFormVisible (1), SetFormVisible (2), GetFormHandle (3), GetRunInfo (9),
    // SetPassCondition (5), SetRunMode (6) and CloseForm (8) do in the later tests.
    ASSERT_EQ(slot(4, static_cast<std::int32_t (*)(Self, const Variant&)>(nullptr))(controller, Params()), 0);
    EXPECT_FALSE(slot(10, static_cast<bool (*)(Self)>(nullptr))(controller));
    EXPECT_EQ(slot(1, static_cast<std::int32_t (*)(Self)>(nullptr))(controller), 0);
    slot(2, static_cast<void (*)(Self, std::int16_t)>(nullptr))(controller, -1);
    EXPECT_EQ(slot(1, static_cast<std::int32_t (*)(Self)>(nullptr))(controller), -1);
    EXPECT_NE(slot(3, static_cast<std::uintptr_t (*)(Self)>(nullptr))(controller), 0u);
    Variant info;
    EXPECT_EQ(slot(9, static_cast<std::int32_t (*)(Self, Variant&)>(nullptr))(controller, info), 0);
    EXPECT_EQ(info[2], Variant("RVMI32"));
    EXPECT_EQ(slot(5, static_cast<std::int32_t (*)(Self, const Variant&)>(nullptr))(controller, VarArrayOf({0, "A"})), 0);
    EXPECT_EQ(slot(6, static_cast<std::int32_t (*)(Self, std::int32_t, std::int32_t, const Variant&)>(nullptr))(
                  controller, 3, 255, Variant()),
              0);
    std::u16string title = u"x";
    slot(0, static_cast<void (*)(Self, std::u16string&)>(nullptr))(controller, title);
    EXPECT_EQ(title, u"");  // the module never sets a host title
    log.clear();
    // With false the close event runs, so the form's close comes before its destroy, and each is
    // followed by its own notification.
    slot(8, static_cast<void (*)(Self, bool)>(nullptr))(controller, false);
    EXPECT_EQ(log, (Strings{"form:close", "notify:320", "form:destroy", "notify:304"}));
}

TEST_F(ControllerTest, InitializeCreatesTheFormAndTellsTheHostBeforeTheFormStarts) {
    ASSERT_EQ(controller->Initialize(Params()), 0);
    EXPECT_EQ(log, (Strings{"notify:256", "form:initialize"}));
    EXPECT_FALSE(controller->IsFormGone());
    EXPECT_EQ(controller->GetFormVisible(), 0);
    Variant info;
    ASSERT_EQ(controller->GetRunInfo(info), 0);
    EXPECT_EQ(info, VarArrayOf({"DS", "01", "RVMI32", "RVMI32 module probe"}));
    char resolved[PATH_MAX];
    ASSERT_TRUE(realpath(LibraryPath().c_str(), resolved));
    EXPECT_EQ(StateAfterClose(controller)[5], Variant(std::string(resolved)));
}

TEST_F(ControllerTest, TheVersionInterlockAcceptsExactly8000) {
    struct Case {
        Variant version;
        bool hasVersion;
        Strings boxes;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {8000, true, {}, ""},
        {8001, true, {kTooNew, kHostTooOld}, std::string(kHostTooOld) + kTooNew},
        {7999, true, {kTooOld, kHostTooOld}, std::string(kHostTooOld) + kTooOld},
        {Variant(), false, {kHostTooOld}, std::string(kHostTooOld) + "Unknown name"},
    };
    for (const Case& c : cases) {
        // The host reports this version, or, with hasVersion false, has no version member at all.
        // For 8001 the boxes show kTooNew and then kHostTooOld, and the thrown message is
        // kHostTooOld followed by kTooNew.
        host->version = c.version;
        host->hasVersion = c.hasVersion;
        log.clear();
        TDLLBaseController* ctl = NewController();
        // Collects the texts of the message boxes shown during Initialize.
        BoxAnswerer boxes;
        std::string message;
        try {
            ctl->Initialize(Params());
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(boxes.texts, c.boxes) << c.message;
        EXPECT_EQ(message, c.message);
        // The form made before the check stays with the controller; the host was told only
        // when the check passed.
        EXPECT_FALSE(ctl->IsFormGone());
        // notify:256 is the first log entry exactly when the check passed.
        EXPECT_EQ(log.empty() || log[0] != "notify:256", !c.message.empty());
    }
}

TEST_F(ControllerTest, RunModesMapToTheFormsModesAndKeepTheParameterWhereTheTableSays) {
    struct Case {
        int host;
        int form;
        bool copies;
    };
    // Example row: host mode 10 maps to form mode 9 and keeps "param". Modes 6, 9, 11, 14 and -1
    // map to 0 and drop the parameter.
    const Case cases[] = {{1, 1, false}, {5, 5, false}, {6, 0, false}, {7, 7, true},  {8, 8, true},  {9, 0, false},
                          {10, 9, true}, {11, 0, false}, {12, 10, false}, {13, 11, false}, {14, 0, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        // The same controller is reused: each StateAfterClose leaves the form gone, and the next
        // Initialize makes a new one.
        ASSERT_EQ(controller->Initialize(Params()), 0);
        ASSERT_EQ(controller->SetRunMode(c.host, 255, "param"), 0);
        Variant state = StateAfterClose(controller);
        EXPECT_EQ(state[0], Variant(c.form)) << "host mode " << c.host;
        EXPECT_EQ(state[1], c.copies ? Variant("param") : Variant()) << "host mode " << c.host;
    }
}

TEST_F(ControllerTest, TheRightsMaskOnlyEverClearsRights) {
    struct Case {
        std::vector<int> masks;
        int rights;
    };
    // Rights form a nine-bit set in which 256 always survives. Each of mask bits 0-7 keeps one
    // right, not always at the same bit: 0xF0 keeps 16|32|64|128, giving 496 once 256 is added.
    const Case cases[] = {
        {{255}, 511},
        {{0}, 256},         // only the ninth right survives
        {{0, 255}, 256},    // and nothing is granted back
        {{1}, 1 | 256},     // bit 0 keeps Add
        {{2}, 8 | 256},     // bit 1 keeps Delete
        {{8}, 2 | 256},     // bit 3 keeps Edit
        {{0x100}, 256},     // bits above 7 are ignored
        {{0xF0}, 16 | 32 | 64 | 128 | 256},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(controller->Initialize(Params()), 0);
        log.clear();
        for (int m : c.masks) controller->SetRunMode(1, m, Variant());
        // Each SetRunMode call sends the form exactly one commands update.
        EXPECT_EQ(std::count(log.begin(), log.end(), "form:commands"), static_cast<long>(c.masks.size()));
        EXPECT_EQ(StateAfterClose(controller)[4], Variant(c.rights));
    }
}

TEST_F(ControllerTest, PassConditionTakesElementOneAndChangesNothingOnFailure) {
    struct Case {
        Variant value;
        int result;
        Variant condition;
        Variant passValue;
    };
    // Element 1 is either a condition string or a two-element array of condition and value. A
    // missing element, a one-element array, Null or a non-array returns -1 and leaves the
    // condition "" and the value Empty.
    const Case cases[] = {
        {VarArrayOf({0, "TK001='A'"}), 0, "TK001='A'", Variant()},
        {VarArrayOf({0, VarArrayOf({"TK002=:1", 42})}), 0, "TK002=:1", 42},
        {VarArrayOf({0}), -1, "", Variant()},
        {VarArrayOf({0, VarArrayOf({"only"})}), -1, "", Variant()},
        {VarArrayOf({0, Variant::Null()}), -1, "", Variant()},
        {Variant("TK001"), -1, "", Variant()},
        {Variant::Null(), -1, "", Variant()},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(controller->Initialize(Params()), 0);
        EXPECT_EQ(controller->SetPassCondition(c.value), c.result);
        Variant state = StateAfterClose(controller);
        EXPECT_EQ(state[2], c.condition);
        EXPECT_EQ(state[3], c.passValue);
    }
}

TEST_F(ControllerTest, AModelessFormClosedByTheUserIsGoneWithItsReturnCode) {
    ASSERT_EQ(controller->Initialize(Params("close=free;code=7")), 0);
    log.clear();
    // -1 shows the form modeless, and GetFormVisible then reports -1.
    controller->SetFormVisible(-1);
    EXPECT_EQ(controller->GetFormVisible(), -1);
    std::uintptr_t handle = controller->GetFormHandle();
    // The handle is the window id, so QWidget::find reaches the form's top-level widget.
    QWidget* window = QWidget::find(static_cast<WId>(handle));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();  // the user's close box
    EXPECT_FALSE(controller->IsFormGone());  // freed once the close event is done
    QApplication::processEvents();
    EXPECT_TRUE(controller->IsFormGone());
    EXPECT_EQ(controller->GetFormHandle(), 0u);
    // The result code comes from the code=7 directive.
    EXPECT_EQ(controller->ResultCode, 7);
    EXPECT_EQ(log, (Strings{"form:show", "notify:272", "form:close", "notify:320", "form:destroy", "notify:304"}));
}

TEST_F(ControllerTest, HidingReportsAfterTheFormsOwnHandler) {
    ASSERT_EQ(controller->Initialize(Params()), 0);
    log.clear();
    controller->SetFormVisible(-1);
    // 0 hides the form; the form's own hide entry is logged before the hide notification.
    controller->SetFormVisible(0);
    EXPECT_EQ(controller->GetFormVisible(), 0);
    EXPECT_EQ(log, (Strings{"form:show", "notify:272", "form:hide", "notify:288"}));
}

TEST_F(ControllerTest, ShowingRestoresAWindowTheUserMinimised) {
    ASSERT_EQ(controller->Initialize(Params()), 0);
    controller->SetFormVisible(-1);
    QWidget* window = QWidget::find(static_cast<WId>(controller->GetFormHandle()));
    ASSERT_NE(window, nullptr);
    // The first pass minimises and then shows; the second minimises, hides and then shows. Either
    // way, showing must leave the window visible and not minimised.
    for (bool hiddenBetween : {false, true}) {
        window->setWindowState(Qt::WindowMinimized);  // the user's minimise button
        if (hiddenBetween) controller->SetFormVisible(0);
        controller->SetFormVisible(-1);
        EXPECT_TRUE(window->isVisible()) << hiddenBetween;
        EXPECT_FALSE(window->windowState() & Qt::WindowMinimized) << hiddenBetween;
    }
}

TEST_F(ControllerTest, ShowFormModalReturnsTheFormsValueAndClosesIt) {
    ASSERT_EQ(controller->Initialize(Params("modal=ok;close=free")), 0);
    ASSERT_EQ(controller->SetPassCondition(VarArrayOf({0, "TK001='B'"})), 0);
    log.clear();
    Variant result;
    // The modal run ends with the form closing itself, which logs close and hide. The controller
    // then closes and frees it, which logs a second close and the destroy.
    controller->ShowFormModal(result);
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result[2], Variant("TK001='B'"));
    EXPECT_TRUE(controller->IsFormGone());
    EXPECT_EQ(log, (Strings{"form:show", "notify:272", "form:close", "notify:320", "form:hide", "notify:288",
                            "form:close", "notify:320", "form:destroy", "notify:304"}));
    QApplication::processEvents();  // the release the form asked for finds it gone
    // The count stays at ten entries.
    EXPECT_EQ(log.size(), 10u);
}

TEST_F(ControllerTest, CloseFormSkipsOnlyTheCloseEvent) {
    // close=none makes the form refuse its close event.
    ASSERT_EQ(controller->Initialize(Params("close=none")), 0);
    log.clear();
    controller->CloseForm(true);
    EXPECT_EQ(log, (Strings{"form:destroy", "notify:304"}));
    EXPECT_TRUE(controller->IsFormGone());

    ASSERT_EQ(controller->Initialize(Params("close=none")), 0);
    log.clear();
    controller->CloseForm(false);  // the form's refusal does not keep it
    EXPECT_EQ(log, (Strings{"form:close", "notify:320", "form:destroy", "notify:304"}));
    EXPECT_TRUE(controller->IsFormGone());
}

TEST_F(ControllerTest, ASecondInitializeLeavesOneHookChain) {
    ASSERT_EQ(controller->Initialize(Params()), 0);
    // Initializing again over a live form reports notify:256 only once, and each later event is
    // still reported only once.
    ASSERT_EQ(controller->Initialize(Params()), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "notify:256"), 1);
    log.clear();
    controller->SetFormVisible(-1);
    controller->CloseForm(false);
    EXPECT_EQ(log, (Strings{"form:show", "notify:272", "form:close", "notify:320", "form:destroy", "notify:304"}));
}

TEST_F(ControllerTest, AFormThatIsNotReadyStaysCreatedAndHooked) {
    // init=false makes Initialize return -1, yet the form stays and its events are still reported.
    EXPECT_EQ(controller->Initialize(Params("init=false")), -1);
    EXPECT_FALSE(controller->IsFormGone());
    log.clear();
    controller->SetFormVisible(-1);
    EXPECT_EQ(log, (Strings{"form:show", "notify:272"}));
}

TEST_F(ControllerTest, TwoControllersRunTwoFormsAndAFreedControllerClosesItsForm) {
    TDLLBaseController* second = NewController();
    ASSERT_EQ(controller->Initialize(Params()), 0);
    ASSERT_EQ(second->Initialize(Params()), 0);
    EXPECT_NE(controller->GetFormHandle(), second->GetFormHandle());
    controller->CloseForm(true);
    EXPECT_TRUE(controller->IsFormGone());
    EXPECT_FALSE(second->IsFormGone());
    log.clear();
    // Removed from controllers so TearDown does not delete it a second time. Deleting a controller
    // closes its form with the close event.
    controllers.pop_back();
    delete second;
    EXPECT_EQ(log, (Strings{"form:close", "notify:320", "form:destroy", "notify:304"}));
}

TEST_F(ControllerTest, AfterTheFormIsGoneInitializeMakesANewOne) {
    ASSERT_EQ(controller->Initialize(Params("code=3")), 0);
    controller->CloseForm(true);
    EXPECT_EQ(controller->ResultCode, 3);
    log.clear();
    // A new form is made after the old one is gone, starting with the same notify:256 and
    // form:initialize. ResultCode follows each form's own code directive.
    ASSERT_EQ(controller->Initialize(Params("code=4")), 0);
    EXPECT_EQ(log, (Strings{"notify:256", "form:initialize"}));
    controller->CloseForm(true);
    EXPECT_EQ(controller->ResultCode, 4);
}

}  // namespace
}  // namespace tv::test
