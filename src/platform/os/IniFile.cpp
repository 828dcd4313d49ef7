/*
 * Keeps an INI file as a list of lines, each holding its raw text together with its parsed kind,
 * name and value, so that a write changes only the lines it touches and serializes the rest byte
 * for byte. Reads go through Current, which reuses the cached Content while the file's device,
 * inode, size and modification time still match, and parses the file again otherwise. Each write
 * copies the current Content and edits the copy. Store then writes the copy atomically and drops
 * the cache, so the next access reads the new file.
 */
#include "platform/os/IniFile.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Files.h"
#include "platform/text/Strings.h"

#include <optional>
#include <sys/stat.h>

namespace tv {

namespace {

std::string TrimBlanks(std::string_view s)
{
    // Only spaces and tabs are stripped: "  a b \t" gives "a b", and an all-blank text gives "".
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string Unquote(std::string value)
{
    // Quotes are removed only when both ends hold the same quote character: 'x' gives x, while "x'
    // stays as it is.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Quoting only what reading would otherwise change keeps hand-written files looking as they did.
std::string QuoteForWrite(std::string_view value)
{
    const bool blankEdge = !value.empty() && (value.front() == ' ' || value.front() == '\t'
                                              || value.back() == ' ' || value.back() == '\t');
    const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    // The value is always wrapped in double quotes, even when it is already quoted. A value "a" is
    // written as ""a"", which Unquote reads back as "a"; " x" is written quoted, so trimming on
    // read leaves its leading space.
    if (blankEdge || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

struct TIniFile::Content {
    enum class Kind { Other, Section, Entry };
    // Serialize writes back only raw; name and value serve lookups. Editing a line therefore means
    // replacing it with a freshly parsed one.
    struct Line {
        std::string raw;
        Kind kind = Kind::Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed and unquoted
    };
    std::vector<Line> lines;
    std::string eol = "\n";
    bool bom = false;
    // What the file looked like on disk when read: a change of any of these means re-read.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime {};

    static Line ParseLine(std::string raw)
    {
        Line line;
        line.raw = std::move(raw);
        const std::string text = TrimBlanks(line.raw);
        // Blank lines and ";" lines stay Other and never match a lookup.
        if (text.empty() || text[0] == ';') return line;
        if (text[0] == '[') {
            const auto close = text.find(']');
            line.kind = Kind::Section;
            // A "[" line is a section even without a closing "]", and text after "]" is ignored:
            // "[Main" names Main, and "[A] x" names A.
            line.name = TrimBlanks(std::string_view(text).substr(1, close == std::string::npos ? std::string::npos : close - 1));
            return line;
        }
        const auto eq = text.find('=');
        if (eq == std::string::npos) return line;
        line.name = TrimBlanks(std::string_view(text).substr(0, eq));
        // A line such as "=x", which has an empty key, stays Other.
        if (line.name.empty()) return line;
        line.kind = Kind::Entry;
        // Only the first "=" splits the line, so "a=b=c" gives key a and value b=c.
        line.value = Unquote(TrimBlanks(std::string_view(text).substr(eq + 1)));
        return line;
    }

    void Parse(std::string_view bytes)
    {
        lines.clear();
        eol = "\n";
        bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
        if (bom) bytes.remove_prefix(3);
        bool firstBreak = true;
        while (!bytes.empty()) {
            auto nl = bytes.find('\n');
            std::string_view raw = bytes.substr(0, nl);
            bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                // The line ending comes from the first line alone: if it ends in "\r\n", every
                // line is written back with "\r\n", otherwise with "\n". A trailing "\r" is
                // dropped from every line, so mixed endings become uniform on write.
                if (firstBreak) eol = "\r\n";
            }
            if (nl != std::string_view::npos) firstBreak = false;
            lines.push_back(ParseLine(std::string(raw)));
        }
    }

    std::string Serialize() const
    {
        std::string out = bom ? "\xEF\xBB\xBF" : "";
        // Every line, the last one included, gets eol, so a file without a final line break gains
        // one on its next write.
        for (const Line& line : lines) out += line.raw + eol;
        return out;
    }

    // Index of the first section of that name, or nullopt.
    std::optional<std::size_t> FindSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Kind::Section && SameText(lines[i].name, section)) return i;
        return std::nullopt;
    }

    // One past the last line belonging to the section that starts at `header`.
    std::size_t SectionEnd(std::size_t header) const
    {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
        return i;
    }

    const Line* FindEntry(std::string_view section, std::string_view ident) const
    {
        const auto header = FindSection(section);
        if (!header) return nullptr;
        for (std::size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i)
            if (lines[i].kind == Kind::Entry && SameText(lines[i].name, ident)) return &lines[i];
        return nullptr;
    }
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

const TIniFile::Content& TIniFile::Current() const
{
    struct stat st {};
    const bool exists = ::stat(fileName_.c_str(), &st) == 0;
    // The cache is reused when both exist flags agree and, for an existing file, its identity,
    // size and nanosecond mtime all match; a file that is still missing reuses the empty cache.
    if (cache_ && cache_->exists == exists
        && (!exists
            || (cache_->dev == st.st_dev && cache_->ino == st.st_ino && cache_->size == st.st_size
                && cache_->mtime.tv_sec == st.st_mtim.tv_sec
                && cache_->mtime.tv_nsec == st.st_mtim.tv_nsec)))
        return *cache_;
    auto fresh = std::make_unique<Content>();
    std::string bytes;
    // If the read fails, fresh keeps exists false and no lines, so reads answer defaults; the next
    // call sees the file exists again and retries the read.
    if (exists && ReadFileBytes(fileName_, bytes)) {
        fresh->Parse(bytes);
        fresh->exists = true;
        fresh->dev = st.st_dev;
        fresh->ino = st.st_ino;
        fresh->size = st.st_size;
        fresh->mtime = st.st_mtim;
    }
    cache_ = std::move(fresh);
    return *cache_;
}

void TIniFile::Store(const Content& content)
{
    if (!WriteFileAtomic(fileName_, content.Serialize())) {
        // The cache is dropped on failure as well, so the next read reflects the disk and not the
        // unsaved edit.
        cache_.reset();
        throw EIniFileException("Unable to write to " + fileName_);
    }
    cache_.reset();  // re-read on next access, with the new file's identity
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const
{
    const Content::Line* entry = Current().FindEntry(section, ident);
    return entry ? entry->value : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const
{
    const Content::Line* entry = Current().FindEntry(section, ident);
    if (!entry) return defaultValue;
    std::int32_t value = 0;
    return TryStrToInt(entry->value, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const
{
    // The default is passed in as 1 or 0, so a missing or non-numeric value gives it back; "2"
    // reads as true.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value)
{
    // Names are trimmed first because reading trims them. A key starting with ";" or "[" would
    // read back as a comment or a section.
    const std::string sectionName = TrimBlanks(section);
    const std::string key = TrimBlanks(ident);
    if (sectionName.empty() || HasLineBreak(sectionName) || sectionName.find(']') != std::string::npos)
        throw EIniFileException("Invalid section name for " + fileName_);
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || key[0] == ';'
        || key[0] == '[')
        throw EIniFileException("Invalid key name for " + fileName_);
    if (HasLineBreak(value)) throw EIniFileException("Invalid value for " + fileName_);

    // A copy is edited, so a failed Store leaves the cached content untouched.
    Content content = Current();
    const std::string written = QuoteForWrite(value);
    // The new line is parsed from its written text, so its name and value are exactly what reading
    // the file would give.
    Content::Line line = Content::ParseLine(key + "=" + written);
    if (const auto header = content.FindSection(sectionName)) {
        const std::size_t end = content.SectionEnd(*header);
        std::size_t insertAt = *header + 1;
        for (std::size_t i = *header + 1; i < end; ++i) {
            Content::Line& existing = content.lines[i];
            if (existing.kind != Content::Kind::Entry) continue;
            if (SameText(existing.name, key)) {
                // Keep the key as the file spells it.
                existing = Content::ParseLine(existing.name + "=" + written);
                Store(content);
                return;
            }
            // insertAt follows the section's last entry, so a new key lands before trailing blank
            // or comment lines: with [S], a=1 and a blank line, it goes between a=1 and the blank;
            // in a section without entries, it goes right after the header.
            insertAt = i + 1;
        }
        content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    } else {
        // A missing section is appended at the end of the file along with its first entry.
        content.lines.push_back(Content::ParseLine("[" + sectionName + "]"));
        content.lines.push_back(line);
    }
    Store(content);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

namespace {

// Entries of the first section of that name, first of each key only, in file order.
std::vector<const TIniFile::Content::Line*> SectionEntries(const TIniFile::Content& content,
                                                          std::string_view section)
{
    std::vector<const TIniFile::Content::Line*> entries;
    const auto header = content.FindSection(section);
    if (!header) return entries;
    for (std::size_t i = *header + 1, end = content.SectionEnd(*header); i < end; ++i) {
        const auto& line = content.lines[i];
        if (line.kind != TIniFile::Content::Kind::Entry) continue;
        bool seen = false;
        // Key names repeated in the section, compared with SameText, are skipped, so only the
        // first of each is listed, matching what a read would find.
        for (const auto* e : entries) seen = seen || SameText(e->name, line.name);
        if (!seen) entries.push_back(&line);
    }
    return entries;
}

}  // namespace

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (const auto* entry : SectionEntries(Current(), section)) keys.push_back(entry->name);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const Content::Line& line : Current().lines) {
        if (line.kind != Content::Kind::Section) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameText(n, line.name);
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::string> values;
    for (const auto* entry : SectionEntries(Current(), section))
        values.push_back(entry->name + "=" + entry->value);
    return values;
}

bool TIniFile::SectionExists(std::string_view section) const
{
    return Current().FindSection(section).has_value();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const
{
    return Current().FindEntry(section, ident) != nullptr;
}

void TIniFile::EraseSection(std::string_view section)
{
    Content content = Current();
    bool changed = false;
    // FindSection answers only the first match, so the loop repeats until no section of that name
    // is left. Each pass removes a header together with its lines up to the next header.
    while (const auto header = content.FindSection(section)) {
        const std::size_t end = content.SectionEnd(*header);
        content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                            content.lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    if (changed) Store(content);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident)
{
    Content content = Current();
    const auto header = content.FindSection(section);
    if (!header) return;
    bool changed = false;
    std::size_t end = content.SectionEnd(*header);
    // Every matching entry is removed, but only within the first section of that name. After an
    // erase, i stays where it is and end shrinks by one so the range still covers the section.
    for (std::size_t i = *header + 1; i < end;) {
        const Content::Line& line = content.lines[i];
        if (line.kind == Content::Kind::Entry && SameText(line.name, ident)) {
            content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            changed = true;
        } else {
            ++i;
        }
    }
    // The file is written only when something was removed, so deleting a missing key neither
    // touches nor creates it.
    if (changed) Store(content);
}

}  // namespace tv
