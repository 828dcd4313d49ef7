/*
 * Builds a single-sheet Excel binary (BIFF) workbook in memory. Callers register fonts, number
 * formats and font/format pairs (cell styles), then write texts and numbers by row and column.
 * Cells are kept in write order, texts go into a deduplicated shared string list, and a later
 * write to a cell replaces an earlier one. WorkbookStream lays out the globals, the shared string
 * table and then the sheet's cells, patching the sheet's offset once it is known. FileBytes wraps
 * that stream in a compound file, and SaveToFile writes it through a temporary file.
 */
#include "export/BiffWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "export/CompoundFile.h"

namespace tv {

namespace {

// The most data bytes one record may carry; the shared string table is split to stay within it.
constexpr std::size_t kMaxRecord = 8224;
constexpr int kFirstCustomFormat = 164;
// Cell XFs start at 16 because 15 style XFs and one default cell XF (index 15) are written first.
constexpr int kFirstCellStyle = 16;

// The default palette, entries 8 to 63.
constexpr std::uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// bytes accumulates the stream. The helpers append little-endian values to any buffer, so record
// data can be built in a scratch string and then framed by Record.
class Records {
public:
    std::string bytes;

    void U8(std::string& b, unsigned v) { b.push_back(static_cast<char>(v & 0xFF)); }
    void U16(std::string& b, unsigned v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    void U32(std::string& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void F64(std::string& b, double v) {
        char raw[8];
        std::memcpy(raw, &v, 8);
        b.append(raw, 8);
    }
    // A text with a 16-bit (or 8-bit) count, always as UTF-16.
    void Wide(std::string& b, std::u16string_view s, bool shortCount) {
        if (shortCount) U8(b, static_cast<unsigned>(s.size())); else U16(b, static_cast<unsigned>(s.size()));
        U8(b, 1);
        for (char16_t c : s) U16(b, c);
    }
    // Frames data with a 2-byte type and a 2-byte length, so data must stay below 65536 bytes.
    void Record(unsigned type, std::string_view data) {
        U16(bytes, type);
        U16(bytes, static_cast<unsigned>(data.size()));
        bytes.append(data);
    }
    // kind is 0x0005 for the globals and 0x0010 for the sheet, as used below.
    void Bof(unsigned kind) {
        std::string d;
        U16(d, 0x0600);
        U16(d, kind);
        U16(d, 0x0DBB);
        U16(d, 0x07CC);
        U32(d, 0);
        U32(d, 0x06);
        Record(0x0809, d);
    }
};

// True when every code unit fits one byte, so the string may be stored one byte per character; an
// empty string counts as compressible.
bool IsCompressible(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

// The shared string table, split into CONTINUE records; a string cut at a record boundary
// repeats its option byte at the start of the next record. EXTSST follows: for every bucket of
// strings, where its first string starts in the stream and within its record.
void WriteSst(Records& r, const std::vector<std::u16string>& strings, std::uint32_t references) {
    // For example, 100 strings give 8 strings per bucket and 2000 strings give 16.
    const std::size_t perBucket = std::max<std::size_t>(8, strings.size() / 128 + 1);
    std::string ext;
    r.U16(ext, static_cast<unsigned>(perBucket));
    std::string rec;
    r.U32(rec, references);
    r.U32(rec, static_cast<std::uint32_t>(strings.size()));
    // The first record goes out as the table's own type; every later flush uses the continuation
    // type.
    unsigned type = 0x00FC;
    auto flush = [&] {
        r.Record(type, rec);
        rec.clear();
        type = 0x003C;
    };
    for (const std::u16string& s : strings) {
        const bool narrow = IsCompressible(s);
        const std::size_t unit = narrow ? 1 : 2;
        // A string's 2-byte count, option byte and first character must share a record. For
        // example, at 8221 bytes a narrow string needs 4 more (8225 > 8224), so the record is
        // flushed first.
        if (rec.size() + 3 + unit > kMaxRecord) flush();
        // The offset is taken before this string's header is added; +4 accounts for the header the
        // pending record will get.
        if ((&s - strings.data()) % static_cast<std::ptrdiff_t>(perBucket) == 0) {
            // The pending record goes out next, behind its 4-byte header.
            r.U32(ext, static_cast<std::uint32_t>(r.bytes.size() + 4 + rec.size()));
            r.U16(ext, static_cast<unsigned>(4 + rec.size()));
            r.U16(ext, 0);
        }
        r.U16(rec, static_cast<unsigned>(s.size()));
        r.U8(rec, narrow ? 0 : 1);
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t room = (kMaxRecord - rec.size()) / unit;
            // When no whole character fits (e.g. a wide string with one byte left: 1 / 2 = 0), the
            // string continues in a new record that begins with its option byte again.
            if (room == 0) {
                flush();
                r.U8(rec, narrow ? 0 : 1);
                room = (kMaxRecord - rec.size()) / unit;
            }
            const std::size_t n = std::min(room, s.size() - i);
            for (std::size_t k = 0; k < n; ++k) {
                if (narrow) r.U8(rec, s[i + k]); else r.U16(rec, s[i + k]);
            }
            i += n;
        }
    }
    flush();
    r.Record(0x00FF, ext);
}

// Returns the colour's index as written in the file. Automatic colour and a full palette both give
// 0x7FFF.
int PaletteIndex(std::uint32_t color, std::vector<std::uint32_t>& palette, bool& changed) {
    if (color == kAutoColor) return 0x7FFF;
    color &= 0xFFFFFF;
    // The first matching entry wins, so a colour found among the defaults is reused without
    // changing the palette.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == color) return static_cast<int>(i) + 8;
    // A colour the palette lacks takes the place of an entry from the end.
    static constexpr std::size_t kReplaceable = 16;
    // Only one of the last 16 entries still holding its default colour is replaced, starting from
    // the end. For example, the first new colour goes to entry 55, which is index 63.
    for (std::size_t k = 0; k < kReplaceable; ++k) {
        std::size_t i = palette.size() - 1 - k;
        bool original = palette[i] == kPalette[i];
        if (original) {
            palette[i] = color;
            changed = true;
            return static_cast<int>(i) + 8;
        }
    }
    return 0x7FFF;
}

}  // namespace

// n counts from 1, so n = 1 is palette index 8; out-of-range n gives 0.
std::uint32_t DefaultPaletteColor(int n) { return n >= 1 && n <= 56 ? kPalette[n - 1] : 0; }

// Font 0 is the default font, so AddFont of an equal font returns 0 and styles with font 0 use it.
TBiffWorkbook::TBiffWorkbook() {
    fonts_.push_back(TXlsFont{});
}

// For example, "Q1/Q2" becomes "Q1_Q2", and an empty name becomes "Sheet1".
void TBiffWorkbook::SetSheetName(std::u16string name) {
    if (name.empty()) name = u"Sheet1";
    // Sheet names are at most 31 characters and exclude : \ / ? * [ ].
    for (char16_t& c : name)
        if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']') c = '_';
    if (name.size() > 31) name.resize(31);
    sheetName_ = std::move(name);
}

// Equal fonts share one position; the position is mapped to the file's font index only when the
// stream is written.
int TBiffWorkbook::AddFont(const TXlsFont& font) {
    auto it = std::find(fonts_.begin(), fonts_.end(), font);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
}

// "General" and empty map to the built-in format 0, "@" to the built-in text format 49, and custom
// formats are numbered from 164 in first-seen order.
int TBiffWorkbook::AddFormat(std::u16string_view format) {
    if (format.empty() || format == u"General") return 0;
    if (format == u"@") return 49;
    auto it = std::find(formats_.begin(), formats_.end(), format);
    if (it != formats_.end()) return kFirstCustomFormat + static_cast<int>(it - formats_.begin());
    formats_.emplace_back(format);
    return kFirstCustomFormat + static_cast<int>(formats_.size()) - 1;
}

// Returns an XF index: the default cell XF for font 0 with format 0; otherwise one index from 16
// per distinct pair, throwing past 4000 pairs.
int TBiffWorkbook::CellStyle(int font, int format) {
    if (font == 0 && format == 0) return kDefaultStyle;
    for (std::size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].font == font && styles_[i].format == format) return kFirstCellStyle + static_cast<int>(i);
    if (styles_.size() >= 4000) throw EXlsError("Too many cell styles");
    styles_.push_back({font, format});
    return kFirstCellStyle + static_cast<int>(styles_.size()) - 1;
}

// Packs row and column into one key, e.g. row 2, column 3 gives 2 × 256 + 3 = 515, so sorting by
// key gives row-major order. Out-of-sheet cells throw.
std::uint32_t TBiffWorkbook::Key(int row, int col) {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw EXlsError("Cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is outside the sheet");
    return static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(col);
}

// A new text gets the current size of strings_ as its index, and both containers grow together, so
// the index always addresses that text.
std::uint32_t TBiffWorkbook::StringIndex(std::u16string_view text) {
    auto [it, added] = stringIndex_.try_emplace(std::u16string(text), static_cast<std::uint32_t>(strings_.size()));
    if (added) strings_.emplace_back(text);
    return it->second;
}

// ordered_ is cleared when a key does not strictly exceed the last one, which covers both
// out-of-order writes and rewrites of a cell.
void TBiffWorkbook::Put(const Cell& cell) {
    if (!cells_.empty() && cells_.back().key >= cell.key) ordered_ = false;
    cells_.push_back(cell);
}

// Text is cut to 32767 characters; a text cell keeps its string index in the number field.
void TBiffWorkbook::WriteText(int row, int col, std::u16string_view text, int style) {
    const std::uint32_t key = Key(row, col);
    if (text.size() > 32767) text = text.substr(0, 32767);
    Put({key, static_cast<std::uint16_t>(style), true, static_cast<double>(StringIndex(text))});
}

void TBiffWorkbook::WriteNumber(int row, int col, double value, int style) {
    Put({Key(row, col), static_cast<std::uint16_t>(style), false, value});
}

// Removes every write of the cell, keeping the order of the rest, so ordered_ stays valid; the
// text remains in the shared string list.
void TBiffWorkbook::ClearCell(int row, int col) {
    const std::uint32_t key = Key(row, col);
    std::erase_if(cells_, [key](const Cell& c) { return c.key == key; });
}

// The stable sort keeps write order among equal keys, so the loop's replacement leaves the last
// write of each cell.
std::vector<TBiffWorkbook::Cell> TBiffWorkbook::SortedCells() const {
    if (ordered_) return cells_;
    std::vector<Cell> sorted = cells_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) { return a.key < b.key; });
    // The last write of a cell wins.
    std::vector<Cell> out;
    out.reserve(sorted.size());
    for (const Cell& c : sorted) {
        if (!out.empty() && out.back().key == c.key) out.back() = c; else out.push_back(c);
    }
    return out;
}

// Searches from the newest write, so it agrees with SortedCells on which write wins.
bool TBiffWorkbook::CellValue(int row, int col, std::u16string& text, double& number, bool& isText,
                              int& style) const {
    const std::uint32_t key = Key(row, col);
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
        if (it->key != key) continue;
        isText = it->text;
        style = it->style;
        if (it->text) text = strings_[static_cast<std::size_t>(it->number)]; else number = it->number;
        return true;
    }
    return false;
}

// Any style below 16 uses font 0; an unknown style index throws from at().
const TXlsFont& TBiffWorkbook::StyleFont(int style) const {
    if (style < kFirstCellStyle) return fonts_[0];
    return fonts_[static_cast<std::size_t>(styles_.at(static_cast<std::size_t>(style - kFirstCellStyle)).font)];
}

std::u16string TBiffWorkbook::StyleFormat(int style) const {
    if (style < kFirstCellStyle) return u"General";
    const int f = styles_.at(static_cast<std::size_t>(style - kFirstCellStyle)).format;
    if (f == 0) return u"General";
    if (f == 49) return u"@";
    return formats_.at(static_cast<std::size_t>(f - kFirstCustomFormat));
}

std::string TBiffWorkbook::WorkbookStream() const {
    Records r;
    std::string d;
    auto rec = [&](unsigned type) {
        r.Record(type, d);
        d.clear();
    };

    // --- globals ---
    r.Bof(0x0005);
    r.U16(d, 1200);  // texts are UTF-16
    rec(0x0042);
    r.U16(d, 0); r.U16(d, 0); r.U16(d, 0x3A98); r.U16(d, 0x2328); r.U16(d, 0x0038);
    r.U16(d, 0); r.U16(d, 0); r.U16(d, 1); r.U16(d, 0x0258);
    rec(0x003D);
    r.U16(d, 0);  // dates count from 1900
    rec(0x0022);

    // A fresh copy per call keeps this method const; fonts whose colours the palette lacks change
    // the copy.
    std::vector<std::uint32_t> palette(std::begin(kPalette), std::end(kPalette));
    bool paletteChanged = false;
    // Font 4 does not exist in the format: the four default fonts, then ours from index 5.
    auto fontRecord = [&](const TXlsFont& f) {
        // For example, a size of 10.5 is written as 210.
        r.U16(d, static_cast<unsigned>(std::lround(f.size * 20)));
        r.U16(d, (f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0));
        r.U16(d, static_cast<unsigned>(PaletteIndex(f.color, palette, paletteChanged)));
        r.U16(d, f.bold ? 700 : 400);
        r.U16(d, 0);
        r.U8(d, f.underline);
        r.U8(d, 0);
        r.U8(d, 1);  // default character set
        r.U8(d, 0);
        r.Wide(d, f.name, true);
        rec(0x0031);
    };
    // Four copies of font 0 fill indices 0 to 3, so fonts_[1] lands at 5; fontRef maps every later
    // font the same way.
    for (int i = 0; i < 4; ++i) fontRecord(fonts_[0]);
    for (std::size_t i = 1; i < fonts_.size(); ++i) fontRecord(fonts_[i]);
    auto fontRef = [](int font) { return font == 0 ? 0 : font + 4; };

    for (std::size_t i = 0; i < formats_.size(); ++i) {
        r.U16(d, static_cast<unsigned>(kFirstCustomFormat + i));
        r.Wide(d, formats_[i], false);
        rec(0x041E);
    }
    auto xf = [&](int font, int format, bool styleXf) {
        r.U16(d, static_cast<unsigned>(fontRef(font)));
        r.U16(d, static_cast<unsigned>(format));
        r.U16(d, styleXf ? 0xFFF5 : 0x0001);
        r.U8(d, 0x20);
        r.U8(d, 0);
        r.U8(d, 0);
        r.U8(d, styleXf ? 0 : (format ? 0x04 : 0) | (font ? 0x08 : 0));
        r.U32(d, 0);
        r.U32(d, 0);
        r.U16(d, 0x20C0);
        rec(0x00E0);
    };
    // Fifteen style XFs, then the default cell XF at 15, then one XF per style from 16, matching
    // the numbers CellStyle hands out.
    for (int i = 0; i < 15; ++i) xf(0, 0, true);
    xf(0, 0, false);
    for (const Style& s : styles_) xf(s.font, s.format, false);
    r.U16(d, 0x8000); r.U8(d, 0); r.U8(d, 0xFF);
    rec(0x0293);
    // Written only when a font colour replaced an entry, and after all fonts, since fonts are what
    // change it.
    if (paletteChanged) {
        r.U16(d, 56);
        for (std::uint32_t c : palette) {
            r.U8(d, c >> 16); r.U8(d, c >> 8); r.U8(d, c); r.U8(d, 0);
        }
        rec(0x0092);
    }
    // The record's start; its 4-byte offset field sits just past the 4-byte header and is patched
    // once the sheet's position is known.
    const std::size_t boundSheetAt = r.bytes.size();
    r.U32(d, 0);  // the sheet's offset, patched below
    r.U16(d, 0);
    r.Wide(d, sheetName_, true);
    rec(0x0085);

    // Sorted once and used for the reference count, the dimensions and the cell records, so all
    // three agree.
    const std::vector<Cell> cells = SortedCells();
    std::uint32_t references = 0;
    for (const Cell& c : cells) references += c.text ? 1 : 0;
    WriteSst(r, strings_, references);
    // An empty record of this type closes the globals; the same record closes the sheet.
    rec(0x000A);

    // --- the sheet ---
    const auto sheetAt = static_cast<std::uint32_t>(r.bytes.size());
    for (int i = 0; i < 4; ++i) r.bytes[boundSheetAt + 4 + i] = static_cast<char>((sheetAt >> (8 * i)) & 0xFF);
    r.Bof(0x0010);
    std::uint32_t lastRow = 0, lastCol = 0;
    for (const Cell& c : cells) {
        // Bounds are exclusive: cells in rows 0 to 9 give 10.
        lastRow = std::max(lastRow, (c.key >> 8) + 1);
        lastCol = std::max(lastCol, (c.key & 0xFF) + 1);
    }
    r.U32(d, 0); r.U32(d, lastRow); r.U16(d, 0); r.U16(d, lastCol); r.U16(d, 0);
    rec(0x0200);
    r.U16(d, 0x06B6); r.U16(d, 0); r.U16(d, 0); r.U16(d, 64); r.U16(d, 0);
    r.U16(d, 0); r.U16(d, 0); r.U32(d, 0);
    rec(0x023E);
    // 18 bytes per cell covers a 4-byte header plus up to 14 data bytes.
    r.bytes.reserve(r.bytes.size() + cells.size() * 18 + 4);
    for (const Cell& c : cells) {
        const unsigned row = c.key >> 8, col = c.key & 0xFF;
        // Written straight into the stream: a text cell has 10 data bytes (row, column, style,
        // 4-byte string index) and a number cell 14 (row, column, style, 8-byte double).
        r.U16(r.bytes, c.text ? 0x00FD : 0x0203);
        r.U16(r.bytes, c.text ? 10 : 14);
        r.U16(r.bytes, row);
        r.U16(r.bytes, col);
        r.U16(r.bytes, c.style);
        if (c.text) r.U32(r.bytes, static_cast<std::uint32_t>(c.number)); else r.F64(r.bytes, c.number);
    }
    rec(0x000A);
    return std::move(r.bytes);
}

std::string TBiffWorkbook::FileBytes() const { return CompoundFileWithStream(u"Workbook", WorkbookStream()); }

// Writes to a temporary file beside path and renames it over path only after every step succeeds,
// so a failure never leaves a partial file at path.
void TBiffWorkbook::SaveToFile(const std::string& path) const {
    const std::string bytes = FileBytes();
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) throw EXlsError("Cannot create " + path + ": " + std::strerror(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // An interrupted write is retried; a write of zero bytes is taken as no space, which also
        // ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable only by its owner, so the usual 0644 is set explicitly.
    if (!error && ::fchmod(fd, 0644) != 0) error = errno;
    // Flushed before the rename, so the name never points at data not yet on disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    // On any error the temporary file is removed before the exception is thrown.
    if (error) {
        ::unlink(temp.c_str());
        throw EXlsError("Cannot write " + path + ": " + std::strerror(error));
    }
}

}  // namespace tv
