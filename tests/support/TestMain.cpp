// The entry of every test executable. The environment a test relies on is set here rather
// than by CTest, so that a test run by hand behaves as under CTest; values already set win.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TV_TEST_DATA", TV_SOURCE_DIR "/tests/data", 0);
    setenv("TV_BUILD_DIR", TV_BINARY_DIR, 0);
    // The in-process server opens the database its settings file names; a shell's own setting
    // must never lead a test to a real database. Tests that want one write their own.
    setenv("TV_SERVER_INI", "/nonexistent/tarvo-test/VeltraneS.ini", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
