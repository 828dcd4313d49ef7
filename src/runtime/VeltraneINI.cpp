/*
 * Loads the client or server settings of the installation into the public fields of TVeltraneIniC
 * and TVeltraneIniS. Each constructor first sets code-page defaults, then reads the root folder
 * and profile type from the installation registry key. It picks a per-user or shared INI file,
 * reads its values and builds the server list and the program-folder list. A missing key sets
 * ErrorText to "E;000015" and an empty host list sets "E;000016". Server database passwords come
 * from an environment variable, from an owner-only file that variable's _FILE twin names, or from
 * the INI file in the hex form of ScramblePassword.
 */
#include "runtime/VeltraneINI.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "runtime/LibSys.h"

#include <functional>
#include <optional>

namespace tv {

namespace {

constexpr const char* kInstallationKey = "Software\\KLB\\Veltrane";
// User names longer than this are cut before they become a profile folder name.
constexpr std::size_t kMaxUserNameLength = 32;
constexpr int kDefaultServerPort = 211;

// The installation folder value and the profile type, or nullopt when the key is missing.
struct Installation {
    std::string root;
    std::string profileType;
};

// rootValue is "ClientPath" or "ServerPath". A missing key or any registry exception gives
// nullopt, while an existing key with empty values gives empty strings.
std::optional<Installation> ReadInstallation(const char* rootValue)
{
    try {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        if (!reg.OpenKeyReadOnly(kInstallationKey)) return std::nullopt;
        return Installation{reg.ReadString(rootValue), reg.ReadString("ProfileType")};
    } catch (...) {
        return std::nullopt;
    }
}

// An empty or "0" profile type means one shared settings file; any other value means per-user
// profiles.
bool PerUser(const std::string& profileType) { return !profileType.empty() && profileType != "0"; }

// Folder, file and user of the settings for an installation root (with its trailing "\").
struct Location {
    std::string profilePath;
    std::string userName;
    std::string iniFile;
};

Location LocateSettings(const std::string& root, const std::string& profileType, const char* fileName,
                        const std::string& defaultUser)
{
    // defaultUser stays the user name unless profiles are per user.
    Location where{root, defaultUser, {}};
    if (PerUser(profileType)) {
        where.userName = UserName().substr(0, kMaxUserNameLength);
        where.profilePath = root + "Profile\\" + where.userName + "\\";
    }
    where.iniFile = where.profilePath + fileName;
    if (!FileExists(NativePath(where.iniFile))) where.iniFile = root + fileName;
    return where;
}

bool IsYes(std::string_view value)
{
    // True for "1" or, in any letter case, "Y", "YES" or "TRUE"; everything else, "0" included, is
    // false.
    return value == "1" || SameText(value, "Y") || SameText(value, "YES") || SameText(value, "TRUE");
}

// Hosts from "a;b;" with one port each. Blank entries are skipped: a host "" could only fail.
bool BuildServerList(const std::string& computerNames, int port, Variant& list)
{
    std::string names = Trim(computerNames);
    // Only one trailing ";" is dropped; the loop below skips any further empty parts.
    if (!names.empty() && names.back() == ';') names.pop_back();
    std::vector<std::string> hosts;
    for (const std::string& part : SplitString(names, ';')) {
        std::string host = Trim(part);
        if (!host.empty()) hosts.push_back(std::move(host));
    }
    // With no host, list is left untouched and the caller sets ErrorText.
    if (hosts.empty()) return false;
    // A 2 x n array: row 0 holds the hosts and row 1 the same port for each. Example: "hostA;
    // hostB;" with port 211 gives the columns (hostA, 211) and (hostB, 211).
    list = Variant::CreateArray({{0, 1}, {0, static_cast<int>(hosts.size()) - 1}});
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        list.PutElement({0, static_cast<int>(i)}, hosts[i]);
        list.PutElement({1, static_cast<int>(i)}, port);
    }
    return true;
}

// A leading "/" is a native absolute path on this platform and stays, like a drive letter.
std::vector<std::string> ProgramFolders(const TIniFile& ini, const std::string& root, const char* fallback)
{
    std::vector<std::string> folders;
    for (const std::string& entry : ini.ReadSectionValues("WorkDLLPath")) {
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        std::string path = entry.substr(eq + 1);
        // Every path ends with a separator, so a file name can be appended directly.
        if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
        if (HasDriveLetter(path) || path.front() == '/') {
            // stays as it is
        } else if (path.front() == '\\') {
            // A leading backslash means relative to the root: "\Pkg\" becomes root + "Pkg\",
            // without doubling the root's trailing backslash.
            path = root + path.substr(1);
        } else {
            // Example: "Sales=Pkg\Sales" with root "C:\App\" becomes "Sales=C:\App\Pkg\Sales\".
            path = root + path;
        }
        folders.push_back(name + "=" + path);
    }
    // Unlike the section entries, the fallback entry is a bare folder with no "name=" prefix.
    if (folders.empty()) folders.push_back(root + fallback);
    return folders;
}

std::string FindWorkDLLPath(const std::vector<std::string>& folders, std::string_view name)
{
    for (const std::string& entry : folders) {
        const auto eq = entry.find('=');
        // Entries without "=" are skipped, and names compare without regard to letter case. The
        // first match wins, and no match gives "".
        if (eq != std::string::npos && SameText(std::string_view(entry).substr(0, eq), name))
            return entry.substr(eq + 1);
    }
    return {};
}

struct Secret {
    std::string value;
    TPasswordSource source;
};

// A secret from the environment or from an owner-only file, or nullopt.
std::optional<Secret> SecretFromEnvironment(const std::string& variable)
{
    // A non-empty variable wins. An empty one counts as unset, and the <variable>_FILE route is
    // tried next.
    if (std::string value = GetEnv(variable); !value.empty())
        return Secret{std::move(value), TPasswordSource::Environment};
    const std::string fileVariable = variable + "_FILE";
    const std::string file = GetEnv(fileVariable);
    if (file.empty()) return std::nullopt;
    std::string content;
    // The content is used only when ReadOwnerOnlyFile reports Ok. The other statuses write an
    // alert naming the file and the variable, never the content, and give nullopt.
    switch (ReadOwnerOnlyFile(file, content)) {
    case SecretFileStatus::Ok:
        // One trailing LF and then one CR are removed, so "pw\r\n" and "pw\n" both give "pw".
        if (!content.empty() && content.back() == '\n') content.pop_back();
        if (!content.empty() && content.back() == '\r') content.pop_back();
        return Secret{std::move(content), TPasswordSource::File};
    case SecretFileStatus::TooOpen:
        WriteAlertLog("VeltraneINI", "The password file " + file + " named by " + fileVariable
                                         + " may be read or written by group or others; it is ignored."
                                         + " Allow its owner only (chmod 600).");
        return std::nullopt;
    case SecretFileStatus::NotRegular:
    case SecretFileStatus::Unreadable:
        WriteAlertLog("VeltraneINI", "The password file " + file + " named by " + fileVariable
                                         + " cannot be read as a file; it is ignored.");
        return std::nullopt;
    }
    return std::nullopt;
}

void ReadPassword(const std::string& variable, const std::function<std::string()>& fromSettings,
                  std::string& password, TPasswordSource& source)
{
    if (auto secret = SecretFromEnvironment(variable)) {
        password = std::move(secret->value);
        source = secret->source;
        return;
    }
    // fromSettings runs only when the environment gives nothing. When a secret comes from there,
    // the INI value is neither read nor unscrambled, and a malformed one is not reported.
    password = fromSettings();
    source = TPasswordSource::Settings;
}

unsigned char RotateRight(unsigned char b, unsigned n)
{
    // The count is taken modulo 8, so position 9 rotates like position 1.
    n %= 8;
    return n == 0 ? b : static_cast<unsigned char>((b >> n) | (b << (8 - n)));
}

unsigned char RotateLeft(unsigned char b, unsigned n)
{
    n %= 8;
    return n == 0 ? b : static_cast<unsigned char>((b << n) | (b >> (8 - n)));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::uint8_t UIConvertModeOf(std::string_view uiCodePage, std::string_view sysCodePage)
{
    // A "950" UI code page gives 2 whatever the system code page is; only a "936" UI on a "950"
    // system gives 4.
    if (uiCodePage == "950") return 2;
    if (uiCodePage == "936" && sysCodePage == "950") return 4;
    return 0;
}

std::uint8_t DBConvertModeOf(std::string_view uiCodePage, std::string_view dbCodePage)
{
    // Depends on the UI and database code pages together; any other pair, equal ones included,
    // gives 0.
    if (uiCodePage == "950" && dbCodePage == "936") return 2;
    if (uiCodePage == "936" && dbCodePage == "950") return 1;
    return 0;
}

std::string SystemCodePageText()
{
    const int cp = SystemCodePage();
    // Any system code page other than CP_GB and CP_BIG5 is reported as "437".
    return cp == CP_GB || cp == CP_BIG5 ? std::to_string(cp) : "437";
}

std::string LanguageCodeOf(std::string_view codePage)
{
    if (codePage == "936") return "CHS";
    if (codePage == "950") return "CHT";
    if (codePage == "437") return "ENG";
    return {};
}

TVeltraneIniC::TVeltraneIniC()
{
    // Defaults come first, so an early return still leaves consistent code pages and convert
    // modes.
    SysCodePage = SystemCodePageText();
    UICodePage = SysCodePage;
    UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
    DBConvertMode = DBConvertModeOf(UICodePage, DBCodePage);

    const auto installation = ReadInstallation("ClientPath");
    if (!installation) {
        ErrorText = "E;000015";
        return;
    }
    if (!installation->profileType.empty()) ProfileType = installation->profileType;
    // A key without ClientPath returns without setting ErrorText and without reading any file.
    if (installation->root.empty()) return;
    ClientPath = IncludeTrailingBackslash(installation->root);
    const Location where = LocateSettings(ClientPath, ProfileType, "VeltraneC.ini", UserName);
    ProfilePath = where.profilePath;
    UserName = where.userName;
    IniFile = where.iniFile;

    const TIniFile ini(NativePath(IniFile));
    LangType = ini.ReadString("Client Components", "LangType", "ENG");
    ProductVersion = ini.ReadString("ProductVersion", "Version", "");
    CreatePictureFlag = ini.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
    UICodePage = ini.ReadString("CodePage", "UICodePage", SysCodePage);
    DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
    SupportCallBack = IsYes(ini.ReadString("Server Information", "SupportCallBack", "0"));
    AutoCheckNewMsg = ini.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    CheckInterval = ini.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    PopupMsg = ini.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    LoginCheck = ini.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
    // Recomputed because the INI may have changed UICodePage and DBCodePage.
    UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
    DBConvertMode = DBConvertModeOf(UICodePage, DBCodePage);

    const int port = ini.ReadInteger("Server Information", "ServerPort", kDefaultServerPort);
    // An empty host list returns before WorkDLLPaths is filled.
    if (!BuildServerList(ini.ReadString("Server Information", "ComputerName", "127.0.0.1"), port, ServerList)) {
        ErrorText = "E;000016";
        return;
    }
    WorkDLLPaths = ProgramFolders(ini, ClientPath, "C_PKG\\");
}

std::string TVeltraneIniC::WorkDLLPath(std::string_view name) const
{
    return FindWorkDLLPath(WorkDLLPaths, name);
}

TVeltraneIniS::TVeltraneIniS()
{
    SysCodePage = SystemCodePageText();
    UICodePage = SysCodePage;
    UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
    DBConvertMode = DBConvertModeOf(UICodePage, DBCodePage);

    const auto installation = ReadInstallation("ServerPath");
    if (!installation) {
        ErrorText = "E;000015";
        return;
    }
    if (!installation->profileType.empty()) ProfileType = installation->profileType;
    if (installation->root.empty()) return;
    ServerPath = IncludeTrailingBackslash(installation->root);
    const Location where = LocateSettings(ServerPath, ProfileType, "VeltraneS.ini", UserName);
    ProfilePath = where.profilePath;
    UserName = where.userName;
    IniFile = where.iniFile;

    const TIniFile ini(NativePath(IniFile));
    UICodePage = ini.ReadString("CodePage", "UICodePage", SysCodePage);
    DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
    UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
    DBConvertMode = DBConvertModeOf(UICodePage, DBCodePage);

    const char* dbe = "DBE Setting";
    MainUserName = ini.ReadString(dbe, "MainUserName", "sa");
    // The main password sits in scrambled form under the key "XXXXXX". TV_MAIN_DB_PASSWORD or
    // TV_MAIN_DB_PASSWORD_FILE take precedence over it.
    ReadPassword("TV_MAIN_DB_PASSWORD", [&] { return UnscramblePassword(ini.ReadString(dbe, "XXXXXX", "")); },
                 MainPassword, MainPasswordSource);
    MainAlias = ini.ReadString(dbe, "MainAlias", "Pallas");
    MainDBType = ini.ReadString(dbe, "MainDBType", "MSSQL");
    MainDBName = ini.ReadString(dbe, "MainDBName", "");
    MainServerName = ini.ReadString(dbe, "MainServerName", "");
    SystemControlAddress = ini.ReadString(dbe, "SystemControlAddress", "");
    OtherSystemControlAddress = ini.ReadString(dbe, "OtherSystemControlAddress", "");
    MainConnectionTimeOut = ini.ReadInteger(dbe, "MainConnectionTimeOut", 300);
    MainCommandTimeOut = ini.ReadInteger(dbe, "MainCommandTimeOut", 3000);
    TempAlias = ini.ReadString(dbe, "TempAlias", "PallasTemp");
    TempUserName = ini.ReadString(dbe, "TempUserName", "sa");
    ReadPassword("TV_TEMP_DB_PASSWORD", [&] { return UnscramblePassword(ini.ReadString(dbe, "TempPassword", "")); },
                 TempPassword, TempPasswordSource);
    TempDBType = ini.ReadString(dbe, "TempDBType", "PARADOX");
    TempDBName = ini.ReadString(dbe, "TempDBName", "");
    TempDriverName = ini.ReadString(dbe, "TempDriverName", "PostgreSQL");
    TempConnectionTimeOut = ini.ReadInteger(dbe, "TempConnectionTimeOut", 300);
    TempCommandTimeOut = ini.ReadInteger(dbe, "TempCommandTimeOut", 3000);
    DataBaseCodeOrder = ini.ReadString(dbe, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
    EctAlias = ini.ReadString(dbe, "EctAlias", "EDIDATA");
    EctUserName = ini.ReadString(dbe, "EctUserName", "sa");
    // The Ect password is taken as stored, without unscrambling.
    ReadPassword("TV_ECT_DB_PASSWORD", [&] { return ini.ReadString(dbe, "EctPassword", ""); }, EctPassword,
                 EctPasswordSource);
    // "ORACLE" gives 1, "DB2" 2 and any other type 0, compared without regard to letter case.
    DBTypeFlag = SameText(MainDBType, "ORACLE") ? 1 : SameText(MainDBType, "DB2") ? 2 : 0;

    const char* ctrl = "DBPasswordCtrl";
    ServerPort = ini.ReadInteger(ctrl, "ServerPort", kDefaultServerPort);
    ClientSocketPort = ini.ReadInteger(ctrl, "ClientSocketPort", 1024);
    SupportCallBack = IsYes(ini.ReadString(ctrl, "SupportCallBack", "0"));
    // Unlike in the client, a missing host list does not stop the constructor, so WorkDLLPaths is
    // still filled.
    if (!BuildServerList(ini.ReadString(ctrl, "ComputerName", "127.0.0.1"), ServerPort, ServerList))
        ErrorText = "E;000016";
    WorkDLLPaths = ProgramFolders(ini, ServerPath, "S_PKG\\");
}

std::string TVeltraneIniS::WorkDLLPath(std::string_view name) const
{
    return FindWorkDLLPath(WorkDLLPaths, name);
}

std::string ScramblePassword(std::string_view password)
{
    // An empty password is stored as the scrambled marker, and UnscramblePassword maps the marker
    // back to "".
    const std::string_view plain = password.empty() ? kEmptyPasswordMarker : password;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(plain.size() * 2);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Byte i (0-based) is rotated right by i + 1 bits and written as two uppercase hex digits.
        // Example: for "AB", 0x41 rotated by 1 gives 0xA0 and 0x42 rotated by 2 gives 0x90, so
        // "A090".
        const unsigned char b = RotateRight(static_cast<unsigned char>(plain[i]), static_cast<unsigned>(i + 1));
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

std::string UnscramblePassword(std::string_view scrambled)
{
    std::string plain;
    plain.reserve(scrambled.size() / 2);
    // An odd length fails at once. Because the length is even, i + 1 stays in range inside the
    // loop, which stops at the first non-hex pair.
    bool ok = scrambled.size() % 2 == 0;
    for (std::size_t i = 0; ok && i < scrambled.size(); i += 2) {
        const int high = HexDigit(scrambled[i]);
        const int low = HexDigit(scrambled[i + 1]);
        ok = high >= 0 && low >= 0;
        // Undoes ScramblePassword: pair k (1-based) is rotated left by k bits. Lowercase hex
        // digits are accepted as well.
        if (ok)
            plain.push_back(static_cast<char>(RotateLeft(static_cast<unsigned char>(high * 16 + low),
                                                         static_cast<unsigned>(i / 2 + 1))));
    }
    if (!ok) {
        // The report names the failure only: neither the stored text nor a part of it.
        const EConvertError error("The stored password is not a text of hexadecimal digit pairs");
        // The report is written under a scrambled location label, and the caller gets
        // kPasswordError instead of a partial text.
        ReportException(&error, ScramblePassword("DecodeSQLSa"),
                        "\xBD\xE2\xCE\xF6 Sa \xCA\xB1\xB7\xA2\xC9\xFA\xB4\xED\xCE\xF3!");  // "解析 Sa 时发生错误!"
        return std::string(kPasswordError);
    }
    return plain == kEmptyPasswordMarker ? std::string() : plain;
}

bool WriteServerPassword(std::string_view iniFile, TServerPassword which, std::string_view password)
{
    try {
        TIniFile ini(NativePath(iniFile));
        // Main writes the key "XXXXXX" and any other choice "TempPassword"; any exception from the
        // file gives false.
        ini.WriteString("DBE Setting", which == TServerPassword::Main ? "XXXXXX" : "TempPassword",
                        ScramblePassword(password));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tv
