// The library's exports, and the controller with no form class registered (the probe switch set
// to "none").

#include <gtest/gtest.h>

#include <cstdio>

#include "ModuleHost_p.h"

namespace tv::test {
namespace {

// setenv with a third argument of 1 overwrites any value left by an earlier test, so the module
// always loads with the probe switch at "none" and therefore without a form class.
GetControllerFn LoadWithoutAFormClass() {
    setenv("TV_RVMI32C_PROBE", "none", 1);
    return LoadModule();
}

TEST(ModuleExportTest, OnlyGetControllerIsExported) {
    std::string command = "nm -D --defined-only " + LibraryPath();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> symbols;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        // Each line of nm output ends with the symbol name after its last space, followed by a
        // newline that the next line strips, so the comparison sees only bare names.
        std::string name = s.substr(s.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of("\r\n") + 1);
        symbols.push_back(name);
    }
    pclose(pipe);
    // The whole list must equal this single name, so any other defined dynamic symbol fails the
    // test.
    EXPECT_EQ(symbols, std::vector<std::string>{"GetController"});
}

TEST(ModuleExportTest, EachCallGivesANewControllerWithoutAForm) {
    EnsureQtApplication();
    GetControllerFn get = LoadWithoutAFormClass();
    ASSERT_NE(get, nullptr);
    TDLLBaseController* a = get();
    TDLLBaseController* b = get();
    // Each call must return a distinct controller; both are owned and deleted by the test.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsFormGone());
    EXPECT_EQ(a->GetFormHandle(), 0u);
    EXPECT_EQ(a->GetFormVisible(), 0);
    // The "untouched" sentinels show that, without a form, the calls return -1 or do nothing and
    // leave their out-parameters unwritten.
    Variant info = "untouched";
    EXPECT_EQ(a->GetRunInfo(info), -1);
    EXPECT_EQ(info, Variant("untouched"));
    EXPECT_EQ(a->SetRunMode(1, 255, Variant()), -1);
    EXPECT_EQ(a->SetPassCondition(VarArrayOf({0, "x"})), -1);
    Variant modal = "untouched";
    a->ShowFormModal(modal);
    EXPECT_EQ(modal, Variant("untouched"));
    std::u16string title = u"untouched";
    a->GetHostTitle(title);
    EXPECT_EQ(title, u"untouched");
    a->CloseForm(false);
    delete a;
    delete b;
}

TEST(ModuleExportTest, WithoutAFormClassInitializeRaisesTheInternalError) {
    EnsureQtApplication();
    TDLLBaseController* c = LoadWithoutAFormClass()();
    try {
        c->Initialize(VarArrayOf({"DS", "01", "DEMO", 0, ""}));
        // Reached only if Initialize returned normally; ADD_FAILURE records this instead of
        // letting the test pass silently.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "KLB DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
    }
    EXPECT_TRUE(c->IsFormGone());
    delete c;
}

}  // namespace
}  // namespace tv::test
