// The conventions every command-line program keeps: --help prints the help on standard output
// and exits 0; a wrong option or a missing value prints the usage on standard error and exits 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/text/Strings.h"

namespace tv {
namespace {

struct ToolRun {
    int code = -1;
    std::string out, err;
};

ToolRun Start(const std::string& program, const std::string& args) {
    const auto dir = std::filesystem::temp_directory_path() / ("tv-cli-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto out = dir / "out", err = dir / "err";
    // No settings file or data folder of the machine is read: help must not need one.
    const std::string cmd = "cd " + dir.string() + " && TV_SERVER_INI=" + (dir / "none.ini").string() + " TV_DATA_DIR=" +
                            dir.string() + " timeout 20 " + program + " " + args + " </dev/null >" + out.string() +
                            " 2>" + err.string();
    ToolRun r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
    std::filesystem::remove_all(dir);
    return r;
}

struct Tool {
    const char* name;
    const char* path;
};

const Tool kTools[] = {{"hubsrvd", TV_HUBSRVD}, {"tarvo-admin", TV_ADMIN_BIN}, {"mkcodetable", TV_MKCODETABLE}};

TEST(CommandLine, HelpGoesToStandardOutputAndExitsZero) {
    for (const auto& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const ToolRun r = Start(tool.path, "--help");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(LowerCase(r.out).find("usage"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(tool.name), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, WrongOptionsPrintTheUsageOnStandardErrorAndExitTwo) {
    for (const auto& tool : kTools)
        for (const char* args : {"--no-such-option", "--no-such-option value", "-x", "--help-me"}) {
            SCOPED_TRACE(std::string(tool.name) + " " + args);
            const ToolRun r = Start(tool.path, args);
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(LowerCase(r.err).find("usage"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    // An option that needs a value and has none.
    for (const auto& [path, option] : {std::pair{TV_HUBSRVD, "--port"}, std::pair{TV_ADMIN_BIN, "init --data-dir"}}) {
        SCOPED_TRACE(option);
        const ToolRun r = Start(path, option);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(LowerCase(r.err).find("usage"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tv
