#include "platform/text/CodePage.h"

#include "platform/base/Exceptions.h"

#include <atomic>
#include <bit>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>

namespace tv {

namespace {

constexpr char16_t kReplacement = u'?';
constexpr const char* kWideName = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::atomic<int> gOverrideCodePage{0};
std::atomic<bool> gExtendedBig5{false};

int EnvironmentCodePage()
{
    if (const char* cp = std::getenv("TV_CODEPAGE")) {
        int v = std::atoi(cp);
        if (v == CP_GB || v == CP_BIG5 || v == CP_ENGLISH) return v;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return CodePageForLocale(value);
    }
    return CP_ENGLISH;
}

// The environment is read once: conversions ask for the system code page on every call.
int CachedEnvironmentCodePage()
{
    static const int cp = EnvironmentCodePage();
    return cp;
}

int Resolve(int codePage) { return codePage == 0 ? SystemCodePage() : codePage; }

const char* IconvName(int codePage, std::string& scratch)
{
    switch (codePage) {
    case CP_GB: return "CP936";    // maps 0x80 to the euro sign like the system table
    case CP_BIG5: return "CP950";  // the vendor table, a superset of plain BIG5
    case CP_ENGLISH: return "CP437";
    case CP_UTF8: return "UTF-8";
    default:
        scratch = "CP" + std::to_string(codePage);
        return scratch.c_str();
    }
}

// One converter per code page and direction, per thread, so a conversion never opens one.
class ConverterCache {
public:
    ~ConverterCache()
    {
        for (Entry& e : entries_) {
            if (e.cd != kNone) iconv_close(e.cd);
        }
    }

    iconv_t Get(int codePage, bool toWide)
    {
        for (Entry& e : entries_) {
            if (e.cd != kNone && e.codePage == codePage && e.toWide == toWide) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return e.cd;
            }
        }
        std::string scratch;
        const char* name = IconvName(codePage, scratch);
        iconv_t cd = toWide ? iconv_open(kWideName, name) : iconv_open(name, kWideName);
        if (cd == kNone) throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
        Entry& slot = entries_[next_];
        if (slot.cd != kNone) iconv_close(slot.cd);
        slot = Entry{codePage, toWide, cd};
        next_ = (next_ + 1) % kSlots;
        return cd;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    static constexpr std::size_t kSlots = 12;
    struct Entry {
        int codePage = 0;
        bool toWide = false;
        iconv_t cd = kNone;
    };
    Entry entries_[kSlots];
    std::size_t next_ = 0;
};

iconv_t Converter(int codePage, bool toWide)
{
    thread_local ConverterCache cache;
    return cache.Get(codePage, toWide);
}

// Converts in[0..inLen) into out, which has room for the worst case. Bad input costs one
// replacement per unit (`unit` bytes; a whole surrogate pair when wide input holds one).
// Returns the number of bytes written.
std::size_t RunIconv(iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t outLen,
                     std::size_t unit, bool wideOutput)
{
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    std::size_t inLeft = inLen, outLeft = outLen;
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG cannot happen: out is presized
        std::size_t skip = unit;
        if (unit == 2 && inLeft >= 4) {
            char16_t first;
            std::memcpy(&first, inPtr, 2);
            char16_t second;
            std::memcpy(&second, inPtr + 2, 2);
            if (first >= 0xD800 && first < 0xDC00 && second >= 0xDC00 && second < 0xE000) skip = 4;
        }
        skip = std::min(skip, inLeft);
        inPtr += skip;
        inLeft -= skip;
        if (wideOutput) {
            std::memcpy(outPtr, &kReplacement, sizeof kReplacement);
            outPtr += sizeof kReplacement;
            outLeft -= sizeof kReplacement;
        } else {
            *outPtr++ = '?';
            --outLeft;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none of our code pages has one, but it costs nothing).
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    return static_cast<std::size_t>(outPtr - out);
}

bool ExtendedFor(int resolvedCodePage) { return resolvedCodePage == CP_BIG5 && gExtendedBig5.load(std::memory_order_relaxed); }

// Extended BIG5 pairs: lead > 0x80 with a trail in 0x80..0xA0, and A3 with C0..DF or E1..FE.
char16_t ExtendedToWide(unsigned char lead, unsigned char trail)
{
    if (trail >= 0x80 && trail <= 0xA0) return static_cast<char16_t>((trail + 0x20) * 256 + (lead - 0x80));
    if (lead == 0xA3 && ((trail >= 0xC0 && trail <= 0xDF) || trail >= 0xE1)) return static_cast<char16_t>(0xC041 + trail);
    return 0;
}

bool ExtendedFromWide(char16_t w, char out[2])
{
    const unsigned h = w >> 8, l = w & 0xFF;
    if (h >= 0xA0 && h <= 0xC0 && l >= 0x01 && l <= 0x7E) {
        out[0] = static_cast<char>(l + 0x80);
        out[1] = static_cast<char>(h - 0x20);
        return true;
    }
    if (h == 0xC1 && ((l >= 0x01 && l <= 0x20) || (l >= 0x22 && l <= 0x3F))) {
        out[0] = static_cast<char>(0xA3);
        out[1] = static_cast<char>(l + 0xBF);
        return true;
    }
    return false;
}

std::size_t ToWideExtendedBig5(iconv_t cd, std::string_view text, char16_t* out)
{
    // Runs of ordinary text go to iconv in one call each; the extended pairs are placed directly.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t written = 0, runStart = 0, i = 0;
    auto flush = [&](std::size_t end) {
        if (end > runStart) {
            written += RunIconv(cd, text.data() + runStart, end - runStart,
                                reinterpret_cast<char*>(out + written), (end - runStart) * 2, 1, true) / 2;
        }
    };
    while (i < n) {
        if (s[i] <= 0x80 || i + 1 == n) {
            ++i;
            continue;
        }
        if (char16_t w = ExtendedToWide(s[i], s[i + 1])) {
            flush(i);
            out[written++] = w;
            runStart = i + 2;
        }
        i += 2;
    }
    flush(n);
    return written;
}

std::size_t FromWideExtendedBig5(iconv_t cd, std::u16string_view text, char* out)
{
    const std::size_t n = text.size();
    std::size_t written = 0, runStart = 0;
    auto flush = [&](std::size_t end) {
        if (end > runStart) {
            written += RunIconv(cd, reinterpret_cast<const char*>(text.data() + runStart), (end - runStart) * 2,
                                out + written, (end - runStart) * 2, 2, false);
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t w = text[i];
        if (w < 0xA001 || w > 0xC13F) continue;
        char pair[2];
        if (ExtendedFromWide(w, pair)) {
            flush(i);
            out[written++] = pair[0];
            out[written++] = pair[1];
            runStart = i + 1;
        }
    }
    flush(n);
    return written;
}

}  // namespace

int CodePageForLocale(std::string_view locale)
{
    auto starts = [&](std::string_view prefix) { return locale.substr(0, prefix.size()) == prefix; };
    if (starts("zh_CN") || starts("zh_SG")) return CP_GB;
    if (starts("zh_TW") || starts("zh_HK")) return CP_BIG5;
    return CP_ENGLISH;
}

int SystemCodePage()
{
    int cp = gOverrideCodePage.load(std::memory_order_relaxed);
    return cp != 0 ? cp : CachedEnvironmentCodePage();
}

void SetSystemCodePage(int codePage) { gOverrideCodePage.store(codePage, std::memory_order_relaxed); }

void SetExtendedBig5(bool on) { gExtendedBig5.store(on, std::memory_order_relaxed); }

bool ExtendedBig5() { return gExtendedBig5.load(std::memory_order_relaxed); }

std::u16string MultiByteToWide(std::string_view text, int codePage)
{
    if (text.empty()) return {};
    const int cp = Resolve(codePage);
    iconv_t cd = Converter(cp, true);
    // Every code page here yields at most one UTF-16 unit per input byte.
    std::u16string result(text.size(), u'\0');
    std::size_t units = ExtendedFor(cp)
        ? ToWideExtendedBig5(cd, text, result.data())
        : RunIconv(cd, text.data(), text.size(), reinterpret_cast<char*>(result.data()), text.size() * 2, 1, true) / 2;
    result.resize(units);
    return result;
}

std::string WideToMultiByte(std::u16string_view text, int codePage)
{
    if (text.empty()) return {};
    const int cp = Resolve(codePage);
    iconv_t cd = Converter(cp, false);
    // Two bytes per unit for the double-byte pages, three for UTF-8; four for a page we do not
    // know, which may be a four-byte encoding.
    const bool known = cp == CP_GB || cp == CP_BIG5 || cp == CP_ENGLISH;
    const std::size_t room = text.size() * (known ? 2 : cp == CP_UTF8 ? 3 : 4);
    std::string result(room, '\0');
    std::size_t bytes = ExtendedFor(cp)
        ? FromWideExtendedBig5(cd, text, result.data())
        : RunIconv(cd, reinterpret_cast<const char*>(text.data()), text.size() * 2, result.data(), room, 2, false);
    result.resize(bytes);
    return result;
}

namespace {

// These pages all keep 7-bit ASCII as it is, and most stored texts are codes, dates and numbers.
bool AsciiPage(int resolved) { return resolved == CP_GB || resolved == CP_BIG5 || resolved == CP_ENGLISH || resolved == CP_UTF8; }

bool Ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage)
{
    const int from = Resolve(fromCodePage), to = Resolve(toCodePage);
    if (from == to) return std::string(text);
    if (AsciiPage(from) && AsciiPage(to) && Ascii(text)) return std::string(text);
    return WideToMultiByte(MultiByteToWide(text, from), to);
}

bool SameAsUtf8(std::string_view text, int codePage)
{
    const int cp = Resolve(codePage);
    return cp == CP_UTF8 || (AsciiPage(cp) && Ascii(text));
}

std::string WideToUtf8(std::u16string_view text) { return WideToMultiByte(text, CP_UTF8); }

std::u16string Utf8ToWide(std::string_view text) { return MultiByteToWide(text, CP_UTF8); }

std::string ToUtf8(std::string_view text, int codePage) { return ConvertCodePage(text, codePage, CP_UTF8); }

std::string FromUtf8(std::string_view utf8, int codePage) { return ConvertCodePage(utf8, CP_UTF8, codePage); }

bool IsLeadByte(unsigned char byte, int codePage)
{
    const int cp = Resolve(codePage);
    return (cp == CP_GB || cp == CP_BIG5) && byte >= 0x81 && byte <= 0xFE;
}

}  // namespace tv
