// Writes the code table file "Language": for every BIG5 index the simplified character in GB,
// then for every GB index the traditional character in BIG5.
//
//   mkcodetable <output file> <OpenCC data folder>
//
// Each character is converted on its own (iconv to UTF-8, OpenCC, iconv back), so the table is
// a character map without the phrase context a sentence would give.

#include <iconv.h>
#include <opencc/opencc.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "language/CodeTable.h"

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or "" when any of it has no form in the target.
    std::string operator()(const std::string& in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 64> buffer{};
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0)
            return {};
        return std::string(buffer.data(), dst);
    }

private:
    iconv_t cd_;
};

class OpenCC {
public:
    explicit OpenCC(const std::string& config) : od_(opencc_open(config.c_str())) {}
    ~OpenCC() {
        if (ok())
            opencc_close(od_);
    }
    OpenCC(const OpenCC&) = delete;
    OpenCC& operator=(const OpenCC&) = delete;
    bool ok() const { return od_ != reinterpret_cast<opencc_t>(-1); }

    std::string operator()(const std::string& utf8) {
        char* out = opencc_convert_utf8(od_, utf8.data(), utf8.size());
        if (!out)
            return {};
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t od_;
};

std::string Hex2(unsigned v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

// "$" and the two bytes as four hex digits, or "" when the character is not one pair.
std::string Value(const std::string& pair) {
    if (pair.size() != 2 || !(static_cast<unsigned char>(pair[0]) & 0x80))
        return {};
    return "$" + Hex2(static_cast<unsigned char>(pair[0])) + Hex2(static_cast<unsigned char>(pair[1]));
}

// The first converter whose result the target code page can encode as one pair.
std::string Convert(const std::string& from, Iconv& toUtf8, std::vector<OpenCC*> converters, Iconv& fromUtf8) {
    const std::string utf8 = toUtf8(from);
    if (utf8.empty())
        return {};
    for (OpenCC* cc : converters) {
        const std::string pair = fromUtf8((*cc)(utf8));
        if (!Value(pair).empty())
            return Value(pair);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    static const char* usage = "usage: mkcodetable <output file> <OpenCC data folder>\n";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << usage << "\nWrites the GB <-> BIG5 code table file (\"Language\") from the OpenCC data.\n";
        return 0;
    }
    // No option is known but --help; an argument that looks like one is a mistake, not a file.
    bool option = false;
    for (int i = 1; i < argc; ++i) option = option || (argv[i][0] == '-' && argv[i][1] != '\0');
    if (argc != 3 || option) {
        std::cerr << usage;
        return 2;
    }
    const std::string dataDir = std::string(argv[2]) + "/";
    OpenCC t2s(dataDir + "t2s.json");
    OpenCC s2tw(dataDir + "s2tw.json");  // Taiwan forms first: BIG5 is Taiwan's code page
    OpenCC s2t(dataDir + "s2t.json");
    Iconv big5ToUtf8("UTF-8", "CP950"), utf8ToBig5("CP950", "UTF-8");
    Iconv gbToUtf8("UTF-8", "CP936"), utf8ToGb("CP936", "UTF-8");
    if (!t2s.ok() || !s2tw.ok() || !s2t.ok()) {
        std::cerr << "mkcodetable: cannot open the OpenCC configurations in " << dataDir << "\n";
        return 1;
    }
    if (!big5ToUtf8.ok() || !utf8ToBig5.ok() || !gbToUtf8.ok() || !utf8ToGb.ok()) {
        std::cerr << "mkcodetable: iconv lacks CP950 or CP936\n";
        return 1;
    }

    // Every index of either table belongs to exactly one pair; find it by walking all pairs.
    std::vector<int> big5Pair, gbPair;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const int b = tv::Big5TableIndex(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (lead >= 0xA1 && b >= 0) {
                if (static_cast<std::size_t>(b) >= big5Pair.size())
                    big5Pair.resize(b + 1, -1);
                big5Pair[b] = lead << 8 | trail;
            }
            const int g = trail == 0x7F ? -1
                                        : tv::GbTableIndex(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (g >= 0) {
                if (static_cast<std::size_t>(g) >= gbPair.size())
                    gbPair.resize(g + 1, -1);
                gbPair[g] = lead << 8 | trail;
            }
        }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "[BIG5]\n";
    for (int code : big5Pair) {
        if (code < 0) {
            out << "BIG5=\n";
            continue;
        }
        const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        out << "BIG5" << Hex2(code >> 8) << Hex2(code) << "=" << Convert(pair, big5ToUtf8, {&t2s}, utf8ToGb) << "\n";
    }
    out << "[GB]\n";
    for (int code : gbPair) {
        if (code < 0) {
            out << "GB=\n";
            continue;
        }
        const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        out << "GB" << Hex2(code >> 8) << Hex2(code) << "=" << Convert(pair, gbToUtf8, {&s2tw, &s2t}, utf8ToBig5) << "\n";
    }
    out.close();
    if (!out) {
        std::cerr << "mkcodetable: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
