#pragma once
// Readers of the installation's settings: the registry key Software\KLB\Veltrane (local
// machine) and the settings files VeltraneC.ini (client) and VeltraneS.ini (server side).
//
//   TVeltraneIniC ini;                       // loads everything at once
//   if (!ini.ErrorText.empty()) ShowReference(ini.ErrorText);   // "E;000015", "E;000016"
//   std::string host = VarToStr(ini.ServerList.GetElement({0, 0}));
//
// Paths in the fields are in the system's own "\"-joined form ("C:\Tarvo\" or "/opt/tarvo\");
// pass them through NativePath to touch a file. The readers never raise: missing keys and
// files take the defaults.

#include "platform/variant/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// 2 for a "950" user interface; 4 for a "936" user interface on a "950" system; else 0.
std::uint8_t UIConvertModeOf(std::string_view uiCodePage, std::string_view sysCodePage);
// 2 for a "950" interface over a "936" database, 1 for "936" over "950", else 0.
std::uint8_t DBConvertModeOf(std::string_view uiCodePage, std::string_view dbCodePage);
// "936" or "950" when the system code page is one of these, else "437".
std::string SystemCodePageText();
// The language folder code of a code page: "CHS", "CHT", "ENG"; "" for any other.
std::string LanguageCodeOf(std::string_view codePage);

class TVeltraneIniC {
public:
    TVeltraneIniC();

    std::string ClientPath;             // with a trailing "\"
    std::string ProfilePath;            // ClientPath + "Profile\<user>\" for per-user settings
    std::string ProfileType = "0";
    std::string UserName = "Default";   // the login name for per-user settings
    std::string UICodePage = "936";
    std::string DBCodePage = "936";
    std::string SysCodePage;
    std::uint8_t UIConvertMode = 0;
    std::uint8_t DBConvertMode = 0;
    bool SupportCallBack = false;
    std::string IniFile;                // the settings file read
    Variant ServerList;                 // [0, i] host i, [1, i] its port
    std::string ErrorText;              // "", "E;000015" (no registry key), "E;000016" (no server)
    std::string LangType = "ENG";
    std::vector<std::string> WorkDLLPaths;  // "name=path", paths absolute with a trailing "\"
    std::string ProductVersion;
    std::string CreatePictureFlag = "Y";    // create a picture before sending to e-sign
    std::string AutoCheckNewMsg = "1";
    std::string CheckInterval = "1";
    std::string PopupMsg = "1";
    std::string LoginCheck = "0";

    // The path of a program folder entry by name, "" when there is none.
    std::string WorkDLLPath(std::string_view name) const;
};

// Where a database password came from.
enum class TPasswordSource { Settings, Environment, File };

// The server-side settings. Database passwords are taken, in this order, from the
// environment variable (TV_MAIN_DB_PASSWORD, TV_TEMP_DB_PASSWORD, TV_ECT_DB_PASSWORD), from the
// file named by the same name + "_FILE" when only its owner may read it, or from VeltraneS.ini
// (main and temporary passwords scrambled, see ScramblePassword). A file open to group or
// others is refused with an alert-log line. Passwords never appear in logs or error texts.
class TVeltraneIniS {
public:
    TVeltraneIniS();

    std::string ServerPath;             // with a trailing "\"
    std::string ProfilePath;
    std::string ProfileType = "0";
    std::string UserName = "Default";
    std::string UICodePage = "936";
    std::string DBCodePage = "936";
    std::string SysCodePage;
    std::uint8_t UIConvertMode = 0;
    std::uint8_t DBConvertMode = 0;
    std::string IniFile;
    std::string ErrorText;
    std::vector<std::string> WorkDLLPaths;  // default: ServerPath + "S_PKG\"

    // "DBE Setting"
    std::string MainUserName = "sa";
    std::string MainPassword;
    TPasswordSource MainPasswordSource = TPasswordSource::Settings;
    std::string MainAlias = "Pallas";
    std::string MainDBType = "MSSQL";
    std::string MainDBName;
    std::string MainServerName;
    std::string SystemControlAddress;
    std::string OtherSystemControlAddress;
    int MainConnectionTimeOut = 300;
    int MainCommandTimeOut = 3000;
    std::string TempAlias = "PallasTemp";
    std::string TempUserName = "sa";
    std::string TempPassword;
    TPasswordSource TempPasswordSource = TPasswordSource::Settings;
    std::string TempDBType = "PARADOX";
    std::string TempDBName;
    std::string TempDriverName = "PostgreSQL";
    int TempConnectionTimeOut = 300;
    int TempCommandTimeOut = 3000;
    std::string DataBaseCodeOrder = "Chinese_Taiwan_Stroke_BIN";
    std::string EctAlias = "EDIDATA";
    std::string EctUserName = "sa";
    std::string EctPassword;
    TPasswordSource EctPasswordSource = TPasswordSource::Settings;
    int DBTypeFlag = 0;  // 1 ORACLE, 2 DB2, else 0 (from MainDBType)

    // "DBPasswordCtrl"
    Variant ServerList;
    int ServerPort = 211;
    int ClientSocketPort = 1024;
    bool SupportCallBack = false;

    std::string WorkDLLPath(std::string_view name) const;
};

// The stored form of the database passwords: each byte at position i (from 1) rotated right
// by i mod 8 bits, as two upper-case hexadecimal digits; an empty password is stored as the
// scrambled marker. Scrambling hides a password from a glance, nothing more: keep the file
// readable only by the service account, or use the environment or a password file.
inline constexpr std::string_view kEmptyPasswordMarker = "KL_Say_NoPassWord_ThePassWordIsEmpty";
inline constexpr std::string_view kPasswordError = "KL_Say_Password_Error";
std::string ScramblePassword(std::string_view password);
// The reverse; a text that is not hexadecimal pairs gives kPasswordError and an exception
// report (location: the scrambled "DecodeSQLSa") that holds nothing of the text.
std::string UnscramblePassword(std::string_view scrambled);

enum class TServerPassword { Main, Temp };
// Stores a password scrambled in a server settings file (a system path); false on failure.
bool WriteServerPassword(std::string_view iniFile, TServerPassword which, std::string_view password);

}  // namespace tv
