#pragma once
// An INI settings file with the system's semantics.
//
//   TIniFile ini(NativePath(clientPath + "VeltraneC.ini"));
//   std::string lang = ini.ReadString("Client Components", "LangType", "ENG");
//
// Reading: sections and keys match without regard to ASCII letter case; the first section of
// a name and the first key of a name in it count; spaces around keys and values are dropped
// and one pair of matching quotes (" or ') around a value is removed; lines starting with ";"
// are comments; a missing or unreadable file reads as all defaults. Bytes are returned as they
// stand in the file (texts are code-page bytes); a UTF-8 byte-order mark is skipped.
//
// Writing goes to the file at once and keeps every other line, its order and its comments; a
// missing section is appended, a missing file is created (not its folder). Each write replaces
// the file atomically. A value that reading would alter (surrounding spaces or quotes) is
// written in quotes so that it reads back unchanged. Names or values that would break the
// file's structure (line breaks, "=" in a key, "]" in a section name) raise EIniFileException,
// as does a failed write. The file is re-read when it changed on disk since the last access.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class TIniFile {
public:
    explicit TIniFile(std::string fileName);  // a native path
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const;
    // Decimal with an optional sign, or hexadecimal with "$" or "0x"; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const;
    // A number other than 0 is true; a value that is not a number gives the default.
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);  // "1" / "0"

    std::vector<std::string> ReadSection(std::string_view section) const;        // key names
    std::vector<std::string> ReadSections() const;                               // section names
    std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;
    void EraseSection(std::string_view section);  // every section of that name
    void DeleteKey(std::string_view section, std::string_view ident);
    void UpdateFile() {}  // writes are never buffered

    struct Content;

private:
    const Content& Current() const;
    void Store(const Content& content);

    std::string fileName_;
    mutable std::unique_ptr<Content> cache_;
};

}  // namespace tv
