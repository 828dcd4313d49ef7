#pragma once
// The user's chosen print formats, kept in UserDef.ini in the client folder, section
// "VoucherFormatDef": one key per program and print key ("<program>_<print key>", "=" in the
// print key escaped), the format name as value.
//
//   TUserDefIni formats;                        // reads the installation's client folder
//   std::string name = formats.GetPrintFormat("RVMI32", "Voucher=A");   // "<New>" if none

#include <string>
#include <string_view>
#include <vector>

namespace tv {

inline constexpr std::string_view kNewPrintFormat = "<New>";

// Every "=" becomes "$EQUAL$", so that the text can be an INI key.
std::string EscapeIniKey(std::string_view text);

class TUserDefIni {
public:
    TUserDefIni();                              // the registry's ClientPath
    explicit TUserDefIni(std::string clientPath);  // the system's path form, trailing "\" optional

    // The stored format name, or "<New>" when there is none.
    std::string GetPrintFormat(std::string_view program, std::string_view printKey) const;
    // "<New>" (any letter case) deletes the entry. False when the file cannot be written.
    bool SetPrintFormat(std::string_view program, std::string_view printKey, std::string_view value);
    bool DeletePrintFormat(std::string_view program, std::string_view printKey);

    const std::string& FileName() const { return fileName_; }  // the system's path form
    const std::vector<std::string>& Entries() const { return entries_; }  // "key=value"

private:
    void Reload();

    std::string fileName_;
    std::vector<std::string> entries_;
};

}  // namespace tv
