#include "runtime/VeltraneINI.h"

#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "runtime/LibSys.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

// Registry and settings files in a scratch folder; the system code page pinned per test.
class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override { SetSystemCodePage(0); }
    void SetRegistry(const std::string& values)
    {
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\n" + values);
    }
    // The installation folder in the system's own path form.
    std::string Root() const { return dir.Path() + "\\inst\\"; }
    void WriteClientIni(const std::string& text, const std::string& sub = "") const
    {
        dir.Write("inst/" + sub + "VeltraneC.ini", text);
    }
    std::vector<std::string> Servers(const Variant& list) const
    {
        std::vector<std::string> out;
        if (!list.IsArray()) return out;
        for (int i = list.LowBound(2); i <= list.HighBound(2); ++i)
            out.push_back(VarToStr(list.GetElement({0, i})) + ":" + VarToStr(list.GetElement({1, i})));
        return out;
    }

    ScratchFolder dir;
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
};

using TVeltraneIniCTest = SettingsTest;

TEST_F(TVeltraneIniCTest, MissingKeyOrClientPathLoadsNothing)
{
    SetSystemCodePage(CP_GB);
    {
        TVeltraneIniC ini;
        EXPECT_EQ(ini.ErrorText, "E;000015");
        EXPECT_TRUE(ini.ServerList.IsEmpty());
        EXPECT_EQ(ini.UICodePage, "936");
        EXPECT_EQ(ini.SysCodePage, "936");
    }
    SetRegistry("ServerPath=/srv\n");
    TVeltraneIniC ini;
    EXPECT_EQ(ini.ErrorText, "");
    EXPECT_TRUE(ini.ServerList.IsEmpty());
    EXPECT_EQ(ini.IniFile, "");
    EXPECT_EQ(ini.UserName, "Default");
    EXPECT_EQ(ini.LangType, "ENG");
}

TEST_F(TVeltraneIniCTest, ServerListTakesEveryHostWithTheOnePort)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    const struct {
        const char* section;  // "" for no settings file
        std::vector<std::string> servers;
        const char* error;
    } cases[] = {
        {"", {"127.0.0.1:211"}, ""},
        {"ComputerName=srvA;srvB;\nServerPort=2000\n", {"srvA:2000", "srvB:2000"}, ""},
        {"ComputerName= srvA ; ;srvB\nServerPort=abc\n", {"srvA:211", "srvB:211"}, ""},
        {"ComputerName=;\n", {}, "E;000016"},
        {"ComputerName=\n", {}, "E;000016"},
        {"ComputerName=;;\n", {}, "E;000016"},
    };
    for (const auto& c : cases) {
        DeleteFile(dir / "inst/VeltraneC.ini");
        if (*c.section) WriteClientIni(std::string("[Server Information]\n") + c.section);
        TVeltraneIniC ini;
        EXPECT_EQ(Servers(ini.ServerList), c.servers) << c.section;
        EXPECT_EQ(ini.ErrorText, c.error) << c.section;
        if (!c.servers.empty()) {
            EXPECT_EQ(ini.ServerList.LowBound(1), 0);
            EXPECT_EQ(ini.ServerList.HighBound(1), 1);
        }
    }
}

TEST_F(TVeltraneIniCTest, PerUserSettingsFallBackToTheSharedFile)
{
    SetRegistry("ClientPath=" + dir.Path() + "\\inst\nProfileType=1\n");
    WriteClientIni("[Client Components]\nLangType=CHS\n");
    const std::string user = UserName().substr(0, 32);
    {
        TVeltraneIniC ini;
        EXPECT_EQ(ini.ClientPath, Root()) << "the trailing backslash is added";
        EXPECT_EQ(ini.ProfileType, "1");
        EXPECT_EQ(ini.UserName, user);
        EXPECT_EQ(ini.ProfilePath, Root() + "Profile\\" + user + "\\");
        EXPECT_EQ(ini.IniFile, Root() + "VeltraneC.ini");
        EXPECT_EQ(ini.LangType, "CHS");
    }
    WriteClientIni("[Client Components]\nLangType=CHT\n", "Profile/" + user + "/");
    TVeltraneIniC ini;
    EXPECT_EQ(ini.IniFile, Root() + "Profile\\" + user + "\\VeltraneC.ini");
    EXPECT_EQ(ini.LangType, "CHT");

    SetRegistry("ClientPath=" + Root() + "\nProfileType=0\n");
    TVeltraneIniC shared;
    EXPECT_EQ(shared.UserName, "Default");
    EXPECT_EQ(shared.ProfilePath, Root());
    EXPECT_EQ(shared.LangType, "CHS");
}

TEST_F(TVeltraneIniCTest, CodePagesAndConversionModes)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    const struct {
        int system;
        const char* codePages;  // the [CodePage] section
        const char* ui;
        const char* db;
        int uiMode;
        int dbMode;
    } cases[] = {
        {CP_GB, "UICodePage=950\nDBCodePage=936\n", "950", "936", 2, 2},
        {CP_BIG5, "UICodePage=936\nDBCodePage=950\n", "936", "950", 4, 1},
        {CP_BIG5, "", "950", "936", 2, 2},         // the interface follows the system
        {CP_ENGLISH, "", "437", "936", 0, 0},
        {CP_GB, "DBCodePage=950\n", "936", "950", 0, 1},
        {CP_BIG5, "UICodePage=950\nDBCodePage=950\n", "950", "950", 2, 0},
    };
    for (const auto& c : cases) {
        SetSystemCodePage(c.system);
        WriteClientIni(std::string("[CodePage]\n") + c.codePages);
        TVeltraneIniC ini;
        EXPECT_EQ(ini.SysCodePage, std::to_string(c.system)) << c.codePages;
        EXPECT_EQ(ini.UICodePage, c.ui) << c.codePages;
        EXPECT_EQ(ini.DBCodePage, c.db) << c.codePages;
        EXPECT_EQ(ini.UIConvertMode, c.uiMode) << c.system << " " << c.codePages;
        EXPECT_EQ(ini.DBConvertMode, c.dbMode) << c.system << " " << c.codePages;
    }
}

TEST_F(TVeltraneIniCTest, ProgramFoldersBecomeAbsoluteWithATrailingBackslash)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    WriteClientIni("[WorkDLLPath]\nA=\\Pkg\nB=D:\\Pkg\nC=Pkg\\Sub\nD=/opt/pkg\nE=\\Deep\\\n");
    TVeltraneIniC ini;
    EXPECT_EQ(ini.WorkDLLPaths, (std::vector<std::string>{"A=" + Root() + "Pkg\\", "B=D:\\Pkg\\",
                                                          "C=" + Root() + "Pkg\\Sub\\", "D=/opt/pkg\\",
                                                          "E=" + Root() + "Deep\\"}));
    EXPECT_EQ(ini.WorkDLLPath("b"), "D:\\Pkg\\");
    EXPECT_EQ(ini.WorkDLLPath("Z"), "");
    WriteClientIni("[Client Components]\n");
    TVeltraneIniC empty;
    EXPECT_EQ(empty.WorkDLLPaths, (std::vector<std::string>{Root() + "C_PKG\\"}));
}

TEST_F(TVeltraneIniCTest, OtherSettingsAndTheirDefaults)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    {
        TVeltraneIniC ini;
        EXPECT_EQ(ini.CreatePictureFlag, "Y");
        EXPECT_EQ(ini.ProductVersion, "");
        EXPECT_FALSE(ini.SupportCallBack);
        EXPECT_EQ(ini.AutoCheckNewMsg + ini.CheckInterval + ini.PopupMsg + ini.LoginCheck, "1110");
    }
    for (const char* yes : {"1", "y", "Yes", "TRUE"}) {
        WriteClientIni(std::string("[Server Information]\nSupportCallBack=") + yes + "\n");
        EXPECT_TRUE(TVeltraneIniC().SupportCallBack) << yes;
    }
    for (const char* no : {"0", "2", "no", "T"}) {
        WriteClientIni(std::string("[Server Information]\nSupportCallBack=") + no + "\n");
        EXPECT_FALSE(TVeltraneIniC().SupportCallBack) << no;
    }
    WriteClientIni("[ProductVersion]\nVersion=9.0\n[UserDefine]\nCreateGifBeforeSendEF=N\n"
                   "[TaskMessageCenter Setting]\nAutoCheckNewMsg=0\nCheckInterval=5\nPopupMsg=0\nLoginCheck=1\n");
    TVeltraneIniC ini;
    EXPECT_EQ(ini.ProductVersion, "9.0");
    EXPECT_EQ(ini.CreatePictureFlag, "N");
    EXPECT_EQ(ini.AutoCheckNewMsg + ini.CheckInterval + ini.PopupMsg + ini.LoginCheck, "0501");
}

TEST(PasswordScrambleTest, RoundTripsEveryByteAndKnownTexts)
{
    EXPECT_EQ(ScramblePassword("sa"), "B958");  // 0x73 ror 1, 0x61 ror 2
    EXPECT_EQ(ScramblePassword(""), ScramblePassword(kEmptyPasswordMarker));
    EXPECT_EQ(UnscramblePassword(ScramblePassword("")), "");
    EXPECT_EQ(UnscramblePassword("b958"), "sa") << "lower-case digits read as well";
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const std::string& text : {std::string("sa"), std::string("P@ss w0rd;="), all, std::string("\xC9\xE8")}) {
        const std::string scrambled = ScramblePassword(text);
        EXPECT_EQ(scrambled.size(), text.size() * 2);
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(UnscramblePassword(scrambled), text);
    }
}

TEST_F(SettingsTest, BadScrambledTextIsReportedWithoutItsContent)
{
    SetRegistry("ClientPath=" + Root() + "\n");
    for (const char* bad : {"B95", "B9ZQ", "Q9"}) {
        DeleteFile(ReportFileName(Now()));
        EXPECT_EQ(UnscramblePassword(bad), kPasswordError) << bad;
        std::string report;
        ASSERT_TRUE(ReadFileBytes(ReportFileName(Now()), report));
        EXPECT_NE(report.find(" on " + ScramblePassword("DecodeSQLSa") + " "), std::string::npos);
        EXPECT_NE(report.find("Programer Message: \xBD\xE2\xCE\xF6 Sa \xCA\xB1\xB7\xA2\xC9\xFA\xB4\xED\xCE\xF3!"),
                  std::string::npos);
        EXPECT_EQ(report.find(bad), std::string::npos) << report;
    }
}

class TVeltraneIniSTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SetRegistry("ClientPath=" + dir.Path() + "\\client\\\nServerPath=" + Root() + "\n");
        dir.Write("inst/VeltraneS.ini", "; server settings\n[DBE Setting]\nMainDBType=oracle\nXXXXXX="
                                            + ScramblePassword("ini-main") + "\nTempPassword="
                                            + ScramblePassword("ini-temp") + "\nEctPassword=ini-ect\n");
    }
    // The day's alert log of the password checks.
    std::string AlertLog() const
    {
        std::string text;
        ReadFileBytes(dir / ("client/Log/Alert_VeltraneINI_" + FormatDateTime("yyyymmdd", Now()) + ".log"), text);
        return text;
    }
    ScopedEnv mainPw{"TV_MAIN_DB_PASSWORD", nullptr};
    ScopedEnv mainFile{"TV_MAIN_DB_PASSWORD_FILE", nullptr};
    ScopedEnv tempPw{"TV_TEMP_DB_PASSWORD", nullptr};
    ScopedEnv tempFile{"TV_TEMP_DB_PASSWORD_FILE", nullptr};
};

TEST_F(TVeltraneIniSTest, ReadsDatabaseSettingsWithTheirDefaults)
{
    TVeltraneIniS ini;
    EXPECT_EQ(ini.ErrorText, "");
    EXPECT_EQ(ini.ServerPath, Root());
    EXPECT_EQ(ini.IniFile, Root() + "VeltraneS.ini");
    EXPECT_EQ(ini.MainPassword, "ini-main");
    EXPECT_EQ(ini.MainPasswordSource, TPasswordSource::Settings);
    EXPECT_EQ(ini.TempPassword, "ini-temp");
    EXPECT_EQ(ini.EctPassword, "ini-ect");
    EXPECT_EQ(ini.DBTypeFlag, 1) << "ORACLE in any letter case";
    EXPECT_EQ(ini.MainUserName, "sa");
    EXPECT_EQ(ini.MainAlias, "Pallas");
    EXPECT_EQ(ini.TempDBType, "PARADOX");
    EXPECT_EQ(ini.TempDriverName, "PostgreSQL");
    EXPECT_EQ(ini.MainConnectionTimeOut + ini.TempConnectionTimeOut, 600);
    EXPECT_EQ(ini.MainCommandTimeOut + ini.TempCommandTimeOut, 6000);
    EXPECT_EQ(ini.DataBaseCodeOrder, "Chinese_Taiwan_Stroke_BIN");
    EXPECT_EQ(ini.ClientSocketPort, 1024);
    EXPECT_EQ(Servers(ini.ServerList), (std::vector<std::string>{"127.0.0.1:211"}));
    EXPECT_EQ(ini.WorkDLLPaths, (std::vector<std::string>{Root() + "S_PKG\\"}));
}

TEST_F(TVeltraneIniSTest, EnvironmentAndOwnerOnlyFilesComeBeforeTheSettingsFile)
{
    dir.Write("secrets/main", "file-main\n");
    ::chmod((dir / "secrets/main").c_str(), 0600);
    ScopedEnv file("TV_MAIN_DB_PASSWORD_FILE", (dir / "secrets/main").c_str());
    ScopedEnv temp("TV_TEMP_DB_PASSWORD", "env-temp");
    {
        TVeltraneIniS ini;
        EXPECT_EQ(ini.MainPassword, "file-main") << "one trailing line break is dropped";
        EXPECT_EQ(ini.MainPasswordSource, TPasswordSource::File);
        EXPECT_EQ(ini.TempPassword, "env-temp");
        EXPECT_EQ(ini.TempPasswordSource, TPasswordSource::Environment);
    }
    ScopedEnv main("TV_MAIN_DB_PASSWORD", "env-main");
    TVeltraneIniS ini;
    EXPECT_EQ(ini.MainPassword, "env-main") << "the variable wins over the file";
    EXPECT_EQ(AlertLog(), "");
}

TEST_F(TVeltraneIniSTest, PasswordFileOpenToOthersIsRefusedAndLogged)
{
    dir.Write("secrets/main", "open-secret");
    for (const mode_t mode : {0644, 0660}) {
        ::chmod((dir / "secrets/main").c_str(), mode);
        ScopedEnv file("TV_MAIN_DB_PASSWORD_FILE", (dir / "secrets/main").c_str());
        TVeltraneIniS ini;
        EXPECT_EQ(ini.MainPassword, "ini-main");
        EXPECT_EQ(ini.MainPasswordSource, TPasswordSource::Settings);
    }
    const std::string log = AlertLog();
    EXPECT_NE(log.find("TV_MAIN_DB_PASSWORD_FILE"), std::string::npos) << log;
    EXPECT_NE(log.find("group or others"), std::string::npos) << log;
    EXPECT_EQ(log.find("open-secret"), std::string::npos) << "the secret never reaches the log";
    ScopedEnv missing("TV_TEMP_DB_PASSWORD_FILE", (dir / "secrets/none").c_str());
    EXPECT_EQ(TVeltraneIniS().TempPassword, "ini-temp");
    EXPECT_NE(AlertLog().find("cannot be read"), std::string::npos);
}

TEST_F(TVeltraneIniSTest, WrittenPasswordsAreScrambledAndReadBack)
{
    ASSERT_TRUE(WriteServerPassword(Root() + "VeltraneS.ini", TServerPassword::Main, "new main"));
    ASSERT_TRUE(WriteServerPassword(Root() + "VeltraneS.ini", TServerPassword::Temp, ""));
    const std::string text = dir.Read("inst/VeltraneS.ini");
    EXPECT_EQ(text.find("new main"), std::string::npos);
    EXPECT_NE(text.find("XXXXXX=" + ScramblePassword("new main") + "\n"), std::string::npos);
    EXPECT_EQ(text.rfind("; server settings\n", 0), 0u) << "other lines stay";
    TVeltraneIniS ini;
    EXPECT_EQ(ini.MainPassword, "new main");
    EXPECT_EQ(ini.TempPassword, "");
    EXPECT_EQ(ini.MainDBType, "oracle");
    EXPECT_FALSE(WriteServerPassword(dir.Path() + "\\missing\\VeltraneS.ini", TServerPassword::Main, "x"));
}

}  // namespace
}  // namespace tv
