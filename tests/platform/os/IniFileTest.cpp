/*
 * Checks TIniFile against a sample that mixes CRLF endings, duplicate keys and sections, quoting,
 * lines without "=", comments and non-ASCII bytes. Section and key names match without case. Where
 * a section name or a key repeats, only the first occurrence is used when reading, and writes
 * change only the lines they must. The fixture writes the file before each test, so reads must go
 * to the file at call time. Most tests also check that another instance's change is seen and that
 * names or values that would change the file's structure are refused.
 */
#include "platform/os/IniFile.h"

#include "platform/base/Exceptions.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using test::ScratchFolder;

// The second "[client components]" section and the repeated "langtype" key are there to show that
// later duplicates are ignored.
const char* const kSample =
    "; installation settings\r\n"
    "[Client Components]\r\n"
    "  LangType =  CHT  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Expr=a=b\r\n"
    "NoEquals\r\n"
    "langtype=second\r\n"
    "\r\n"
    "[Server Information]\r\n"
    "ServerPort=2000\r\n"
    "Hex=$1F\r\n"
    "Bad=12a\r\n"
    "Name=\xC9\xE8\xB1\xB8\r\n"
    "[client components]\r\n"
    "Late=ignored\r\n";

class IniFileTest : public ::testing::Test {
protected:
    // ini is built before SetUp runs, while c.ini does not exist yet. The tests still read the
    // sample, so TIniFile must read the file at call time, not at construction.
    void SetUp() override { dir.Write("c.ini", kSample); }
    ScratchFolder dir;
    // Declared after dir, so dir is already initialised when its path is taken.
    TIniFile ini{dir / "c.ini"};
};

TEST_F(IniFileTest, ReadsAsTheSystemDoes)
{
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"CLIENT COMPONENTS", "langtype", "CHT"},  // case, spaces; the first key wins
        {"Client Components", "Quoted", "  padded  "},
        {"Client Components", "Single", "x"},
        {"Client Components", "Half", "\"open"},    // no matching pair: kept
        {"Client Components", "Expr", "a=b"},
        {"Client Components", "NoEquals", "dflt"},
        {"Client Components", "Late", "dflt"},      // only the first section of a name counts
        {"Server Information", "Name", "\xC9\xE8\xB1\xB8"},
        {"Missing", "LangType", "dflt"},
        {"; installation settings", "x", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, NumbersAndBooleansFallBackOnBadText)
{
    EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 2000);
    // A "$" prefix marks hex, so "$1F" is read as 31.
    EXPECT_EQ(ini.ReadInteger("Server Information", "Hex", 0), 31);
    // "12a" is not a whole number, so the default is returned rather than 12.
    EXPECT_EQ(ini.ReadInteger("Server Information", "Bad", 211), 211);
    EXPECT_EQ(ini.ReadInteger("Server Information", "Missing", -1), -1);
    // A nonzero number such as 2000 reads as true.
    EXPECT_TRUE(ini.ReadBool("Server Information", "ServerPort", false));
    // Non-numeric text such as "CHT" returns whatever default is given.
    EXPECT_TRUE(ini.ReadBool("Client Components", "LangType", true));
    EXPECT_FALSE(ini.ReadBool("Client Components", "LangType", false));
}

TEST_F(IniFileTest, ListsSectionsKeysAndValues)
{
    // Each section name is listed once, in its first spelling.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Client Components", "Server Information"}));
    // Keys come from the first section of that name only. The duplicate "langtype", the line
    // without "=" and "Late" are not listed.
    EXPECT_EQ(ini.ReadSection("client components"),
              (std::vector<std::string>{"LangType", "Quoted", "Single", "Half", "Expr"}));
    // Values are raw "key=value" text, so "$1F" and "12a" appear unparsed.
    EXPECT_EQ(ini.ReadSectionValues("Server Information"),
              (std::vector<std::string>{"ServerPort=2000", "Hex=$1F", "Bad=12a", "Name=\xC9\xE8\xB1\xB8"}));
    EXPECT_TRUE(ini.SectionExists("SERVER information"));
    EXPECT_FALSE(ini.SectionExists("Server"));
    EXPECT_TRUE(ini.ValueExists("Server Information", "hex"));
    EXPECT_FALSE(ini.ValueExists("Server Information", "NoSuch"));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace)
{
    ini.WriteString("server information", "serverport", "2100");  // replaced where it stands
    ini.WriteInteger("Client Components", "NewKey", 7);            // after the section's last entry
    ini.WriteBool("Added", "Flag", true);                          // new section at the end
    std::string expected = kSample;
    // 15 is the length of "ServerPort=2000".
    expected.replace(expected.find("ServerPort=2000"), 15, "ServerPort=2100");
    // 17 is the length of "langtype=second\r\n". The new line goes right after it, before the
    // blank line, and keeps the file's CRLF ending.
    expected.replace(expected.find("langtype=second\r\n") + 17, 0, "NewKey=7\r\n");
    // The boolean is written as 1 in a new section appended after the last line.
    expected += "[Added]\r\nFlag=1\r\n";
    EXPECT_EQ(dir.Read("c.ini"), expected);
}

TEST_F(IniFileTest, ValuesReadBackAsWritten)
{
    // Leading or trailing spaces, quotes, an empty string and "=" would be trimmed or unquoted by
    // the reader, so ReadString must still return each of them unchanged.
    for (const std::string value : {"  padded ", "\"quoted\"", "'single'", "", "a=b", "\xC9\xE8 "}) {
        ini.WriteString("Round", "Trip", value);
        EXPECT_EQ(ini.ReadString("Round", "Trip", "dflt"), value);
    }
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveOnlyTheirLines)
{
    // The key is matched without case, and both the first and the repeated line are removed.
    ini.DeleteKey("Client Components", "LANGTYPE");  // both spellings of the key go
    EXPECT_EQ(ini.ReadString("Client Components", "LangType", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Client Components", "Expr", ""), "a=b");
    ini.EraseSection("client components");  // both sections of that name go
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Server Information"}));
    // The comment line stays first in the file after its section is erased.
    EXPECT_EQ(dir.Read("c.ini").rfind("; installation settings\r\n", 0), 0u) << "comment above stays";
    ini.DeleteKey("Nowhere", "x");  // nothing to do is not an error
}

TEST_F(IniFileTest, SeesChangesMadeByOthers)
{
    EXPECT_EQ(ini.ReadString("Client Components", "LangType", ""), "CHT");
    TIniFile other(dir / "c.ini");
    other.WriteString("Client Components", "LangType", "CHS");
    // A write by another instance shows up on ini's next read, with nothing cached from before.
    EXPECT_EQ(ini.ReadString("Client Components", "LangType", ""), "CHS");
}

TEST(IniFileMissingTest, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    ScratchFolder dir;
    TIniFile ini(dir / "new.ini");
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("A", "B", "v");
    // A file created from scratch uses "\n" line endings.
    EXPECT_EQ(dir.Read("new.ini"), "[A]\nB=v\n");
    TIniFile nowhere(dir / "no/such/folder.ini");
    // Missing folders are not created; the write raises instead.
    EXPECT_THROW(nowhere.WriteString("A", "B", "v"), EIniFileException);
}

TEST(IniFileMissingTest, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    ScratchFolder dir;
    TIniFile ini(dir / "x.ini");
    // Each write would put a "=", a line break, a "]", a leading ";" or a blank key name into the
    // file. Every one is refused, and x.ini is never created.
    EXPECT_THROW(ini.WriteString("A", "k=v", "x"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", "k", "x\n[B]\ny=z"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A]", "k", "x"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", ";k", "x"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", " ", "x"), EIniFileException);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.ini"));
}

}  // namespace
}  // namespace tv
