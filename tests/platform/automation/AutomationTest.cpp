/*
 * Tests automation class lookup: CreateOleObject resolves a name first among classes registered in
 * the process, then through a registration file whose entries name shared libraries to load. Each
 * test points TV_AUTOMATION_REGISTRY at its own fresh file, so whatever WriteRegistry puts there
 * is what the lookup reads. Lookup failures arrive as EOleSysError, and CodeOf turns them into a
 * code and optionally a message so cases can sit in tables. Errors raised inside a created object
 * arrive instead as EOleException with the class name as source.
 */
#include "platform/automation/Automation.h"

#include "platform/automation/AutoObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tv {
namespace {

namespace fs = std::filesystem;

// Reports the name it was built with, so a test can tell which factory produced an object.
class TNamed : public TAutoObject {
public:
    explicit TNamed(std::string name) : TAutoObject(std::move(name))
    {
        AddProperty("Name", [this](Args&) { return Variant(ObjectName()); });
    }
};

// Each test gets its own registration file in a fresh folder.
class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and different tests off each other's
        // files; remove_all clears anything left from an earlier run with the same name.
        dir_ = fs::temp_directory_path() /
               ("tv-automation-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An empty file exists before the variable points at it, so a test that writes nothing
        // still reads a registry with no entries.
        WriteRegistry("");
        ::setenv("TV_AUTOMATION_REGISTRY", (dir_ / "automation.ini").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("TV_AUTOMATION_REGISTRY");
        fs::remove_all(dir_);
    }
    void WriteRegistry(const std::string& text) { std::ofstream(dir_ / "automation.ini") << text; }

    // Returns 0 when f does not throw; any exception other than EOleSysError propagates and fails
    // the test.
    static long CodeOf(const std::function<void()>& f, std::string* message = nullptr)
    {
        try {
            f();
        } catch (const EOleSysError& e) {
            if (message) *message = e.Message();
            return e.ErrorCode();
        }
        return 0;
    }

    fs::path dir_;
};

TEST_F(AutomationTest, InProcessClassesResolveWithoutRegardToCase)
{
    RegisterAutomationClass("Test.Named", [] { return std::make_shared<TNamed>("Test.Named"); });
    // Lookup ignores case, so "test.NAMED" finds "Test.Named".
    const Variant a(CreateOleObject("test.NAMED"));
    EXPECT_EQ(a.Get("Name").AsString(), "Test.Named");
    const Variant b(CreateOleObject("Test.Named"));
    EXPECT_NE(a.AsDispatch(), b.AsDispatch());  // a new object per call

    // Registering the same name in a different case replaces the earlier factory rather than
    // adding a second one.
    RegisterAutomationClass("TEST.NAMED", [] { return std::make_shared<TNamed>("second"); });
    EXPECT_EQ(Variant(CreateOleObject("Test.Named")).Get("Name").AsString(), "second");

    EXPECT_TRUE(UnregisterAutomationClass("test.named"));
    // The second unregister returns false because the name is already gone.
    EXPECT_FALSE(UnregisterAutomationClass("test.named"));
    EXPECT_EQ(CodeOf([] { CreateOleObject("Test.Named"); }), kInvalidClassString);
}

TEST_F(AutomationTest, UnknownNamesRaiseInvalidClassString)
{
    // The empty and all-blank names fail with the same code and message as an unknown one.
    for (const char* name : {"Nobody.Class1", "", "  "}) {
        std::string message;
        EXPECT_EQ(CodeOf([&] { CreateOleObject(name); }, &message), kInvalidClassString) << name;
        EXPECT_EQ(message, "Invalid class string");
    }
    ::setenv("TV_AUTOMATION_REGISTRY", (dir_ / "missing.ini").c_str(), 1);
    // A registration file that does not exist is treated like one with no entries.
    EXPECT_EQ(CodeOf([] { CreateOleObject("Test.Echo"); }), kInvalidClassString);
}

TEST_F(AutomationTest, SharedLibraryThroughTheRegistrationFile)
{
    // A relative path is resolved against the registration file's folder.
    fs::create_directories(dir_ / "lib");
    fs::copy_file(TV_TEST_MODULE, dir_ / "lib" / "libecho.so");
    // The file mixes '#' and ';' comments, a section header and spaces around '='; Other.Thing
    // names a library that does not exist and is never requested here.
    WriteRegistry("# servers of this installation\n[Automation]\n; old style comment\n"
                  "Other.Thing = /nowhere/libnothing.so\n"
                  "  Test.Echo = lib/libecho.so  \n"
                  "Test.Other=lib/libecho.so\n");

    const Variant echo(CreateOleObject("TEST.ECHO"));
    // ClassName reports the name as the file spells it, not as the caller wrote it.
    EXPECT_EQ(echo.Get("ClassName").AsString(), "Test.Echo");  // as the file spells it
    std::vector<Variant> args{1, "two"};
    // swap exchanges its two arguments in place: 1 and "two" come back as "two" and 1.
    EXPECT_TRUE(echo.CallRef("swap", args).AsBoolean());
    EXPECT_EQ(args[0].AsString(), "two");
    EXPECT_EQ(args[1].AsInteger(), 1);

    // One library instance serves every class it is registered for.
    const Variant other(CreateOleObject("Test.Other"));
    // Both classes are served by the same loaded library, so they read the same Created count,
    // which is at least 2 after two objects.
    EXPECT_EQ(other.Get("Created").AsInteger(), echo.Get("Created").AsInteger());
    EXPECT_GE(other.Get("Created").AsInteger(), 2);

    try {
        echo.Call("Fail");
        ADD_FAILURE() << "no error";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "disk full");
        EXPECT_EQ(e.Source(), "Test.Echo");
    }
}

TEST_F(AutomationTest, InProcessClassesComeBeforeTheFile)
{
    // The same name appears in the file and in process; the in-process class answers until it is
    // unregistered, after which the file's library does.
    WriteRegistry(std::string("Test.Echo=") + TV_TEST_MODULE + "\n");
    RegisterAutomationClass("Test.Echo", [] { return std::make_shared<TNamed>("in process"); });
    EXPECT_EQ(Variant(CreateOleObject("Test.Echo")).Get("Name").AsString(), "in process");
    UnregisterAutomationClass("Test.Echo");
    EXPECT_EQ(Variant(CreateOleObject("Test.Echo")).Get("ClassName").AsString(), "Test.Echo");
}

TEST_F(AutomationTest, LibraryFailuresCarryTheLoadersText)
{
    std::ofstream(dir_ / "garbage.so") << "not a library";
    // One entry per failure: a path that does not exist, a file that is not a library, a library
    // without the entry point, and a library that declines the class name.
    WriteRegistry(std::string("Test.Missing=") + (dir_ / "absent.so").string() + "\n" +
                  "Test.Garbage=garbage.so\n" +
                  "Test.NoEntry=" + TV_TEST_NOENTRY_MODULE + "\n" +
                  "Test.Declined=" + TV_TEST_MODULE + "\n");
    struct Case { const char* name; long code; const char* inMessage; };
    const Case cases[] = {
        {"Test.Missing", kModuleNotFound, "absent.so"},
        {"Test.Garbage", kModuleNotFound, "garbage.so"},
        {"Test.NoEntry", kProcNotFound, "TvCreateAutomationObject"},
        {"Test.Declined", kClassNotRegistered, "Class not registered"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(CodeOf([&] { CreateOleObject(c.name); }, &message), c.code) << c.name;
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << c.name << ": " << message;
    }
}

TEST_F(AutomationTest, RegistryPathPrefersTheEnvironment)
{
    // With the variable set in SetUp, its value is returned as is.
    EXPECT_EQ(AutomationRegistryPath(), (dir_ / "automation.ini").string());
    ::unsetenv("TV_AUTOMATION_REGISTRY");
    const std::string fallback = AutomationRegistryPath();
    // Without the variable: beside the executable, else the system file, else none.
    const fs::path beside = (fs::path(TV_TEST_MODULE).parent_path() / ".." / "etc" / "automation.ini");
    // Without the variable the answer depends on the machine, so either the system file or the etc
    // folder beside the build is accepted, and an empty answer only when the system file is
    // absent.
    if (fallback.empty()) {
        EXPECT_FALSE(fs::exists("/etc/tarvo/automation.ini"));
    } else {
        EXPECT_TRUE(fallback == "/etc/tarvo/automation.ini" || fs::equivalent(fallback, beside)) << fallback;
    }
}

}  // namespace
}  // namespace tv
