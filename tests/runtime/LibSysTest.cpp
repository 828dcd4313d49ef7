#include "runtime/LibSys.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Files.h"
#include "platform/text/DateTime.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace tv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

const std::string kDashes = "----------------------------------";
const std::string kMessageInfo = "\xD1\xB6\xCF\xA2\xD0\xC5\xCF\xA2:";  // "讯息信息:" in GB

class LibSysTest : public ::testing::Test {
protected:
    void SetRegistry(const std::string& values)
    {
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\n" + values);
    }
    // The system's path form of the scratch folder, as an installer would write it.
    std::string Root() const { return dir.Path() + "\\"; }
    // The report file without its time stamps.
    std::string ReportText() const
    {
        std::string bytes;
        ReadFileBytes(ReportFileName(Now()), bytes);
        return std::regex_replace(bytes, std::regex(R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] )"), "");
    }

    ScratchFolder dir;
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
};

TEST_F(LibSysTest, AlertFileNamesFollowPeriodAndSource)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    const TDateTime day = EncodeDate(2026, 12, 9);
    const struct {
        const char* source;
        const char* period;
        std::string file;
    } cases[] = {
        {"Class RadicalCF-461", "D", "Alert_Class RadicalCF-461_20261209.log"},
        {"libstrs", "M", "Alert_libstrs_202612.log"},
        {"libstrs", "Y", "Alert_libstrs_2026.log"},
        {"libstrs", "W", "Alert_libstrs_20261209.log"},
        {"trace.txt", "D", "Alert_trace.txt_20261209"},
        {"trace.txt", "M", "Alert_trace.txt_202612"},
        {"..\\..\\etc/x", "D", "Alert_.._.._etc_x_20261209"},  // separators cannot leave the folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlertLogFileName(c.source, c.period, day), dir / ("Log/" + c.file)) << c.source << " " << c.period;
}

TEST_F(LibSysTest, RootFallsBackFromClientToServerToLocalFolder)
{
    const TDateTime day = EncodeDate(2026, 1, 2);
    SetRegistry("ClientPath=" + Root() + "client\nServerPath=" + Root() + "server\n");
    EXPECT_EQ(AlertLogFileName("s", "D", day), dir / "client/Log/Alert_s_20260102.log");
    EXPECT_EQ(ReportFileName(day), dir / "client/Log/Alert_TesselGenerator_20260102.log");
    SetRegistry("ClientPath=\nServerPath=" + Root() + "server\n");
    EXPECT_EQ(AlertLogFileName("s", "D", day), dir / "server/Log/Alert_s_20260102.log");
    EXPECT_EQ(ReportFileName(day), dir / "server/Log/Alert_TesselGenerator_20260102.log");
    SetRegistry("");
    EXPECT_EQ(AlertLogFileName("s", "D", day), ExeFolder() + "Log/Alert_s_20260102.log");
    ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    EXPECT_EQ(ReportFileName(day), dir / "Log/Alert_TesselGenerator_20260102.log");
}

TEST_F(LibSysTest, AlertLinesAreAppendedWithTheirTime)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    ASSERT_TRUE(WriteAlertLog("Class BaseCD-12", "first \xC9\xE8\xB1\xB8", "D"));
    ASSERT_TRUE(WriteAlertLog("Class BaseCD-12", "second", "D"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(AlertLogFileName("Class BaseCD-12", "D", Now()), bytes));
    const std::regex line(R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    EXPECT_EQ(std::regex_replace(bytes, line, ""), "first \xC9\xE8\xB1\xB8\r\nsecond\r\n");
    EXPECT_TRUE(std::regex_search(bytes, line));
}

TEST_F(LibSysTest, WritersReportFailureInsteadOfRaising)
{
    dir.Write("blocker", "a file where the Log folder would go");
    SetRegistry("ClientPath=" + Root() + "blocker\n");
    EXPECT_FALSE(WriteAlertLog("s", "m", "D"));
    EXPECT_FALSE(WriteReportLine("m"));
    EXPECT_FALSE(ReportException(nullptr, "here", "note"));
}

TEST_F(LibSysTest, ReportBlockDescribesEachKindOfException)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    EInOutError io("Disk full");
    io.SetErrorCode(112);
    const EDBEngineError db("General SQL error", {{10, 0, "first"}, {0x2714, 7, "second"}});
    const EOSError os("Access is denied", 5);
    const EOleException ole("Server said no", 0x80020009L, "HubSrv1");
    const std::runtime_error plain("plain");
    const struct {
        const std::exception* error;
        const char* location;
        const char* note;
        std::string expected;
    } cases[] = {
        {nullptr, "", "", kDashes + kDashes + "\r\n"},
        {nullptr, "  ", " check the server ", kDashes + kDashes + "\r\nProgramer Message: check the server\r\n"},
        {&io, "Save", "",
         kDashes + " on Save " + kDashes + "\r\n" + kMessageInfo
             + "\r\nEInOutError Error 01: Code: 112, Message: Disk full\r\nErrorMessage Count: 1\r\n"},
        {&db, "Apply", "n",
         kDashes + " on Apply " + kDashes + "\r\n" + kMessageInfo
             + "\r\nEDBEngineError Error 01: Code: 10, Message: first"
               "\r\nEDBEngineError Error 02: Code: 10004, Message: second"
               "\r\nErrorMessage Count: 2\r\nProgramer Message: n\r\n"},
        {&os, "x", "",
         kDashes + " on x " + kDashes + "\r\n" + kMessageInfo
             + "\r\nEWin32Error Error 01: Code: 5, Message: Access is denied\r\nErrorMessage Count: 1\r\n"},
        {&ole, "x", "",
         kDashes + " on x " + kDashes + "\r\n" + kMessageInfo
             + "\r\nException is EOleException\r\nMessage 01: Server said no\r\nErrorMessage Count: 1\r\n"},
        {&plain, "x", "",
         kDashes + " on x " + kDashes + "\r\n" + kMessageInfo
             + "\r\nException is std::runtime_error\r\nMessage 01: plain\r\nErrorMessage Count: 1\r\n"},
    };
    for (const auto& c : cases) {
        DeleteFile(ReportFileName(Now()));
        EXPECT_TRUE(ReportException(c.error, c.location, c.note));
        EXPECT_EQ(ReportText(), c.expected) << c.location;
    }
}

TEST_F(LibSysTest, OsErrorCodesAreWrittenAsSignedIntegers)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    const EOleSysError com("Class not registered", 0x80040154L);
    ASSERT_TRUE(ReportException(&com, "CreateOleObject", ""));
    EXPECT_NE(ReportText().find("EWin32Error Error 01: Code: -2147221164, Message: Class not registered\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tv
