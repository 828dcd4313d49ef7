#include "Dirudodivi.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"

namespace tv::test {
namespace {

std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
std::string Big5(const char* utf8) { return FromUtf8(utf8, CP_BIG5); }

std::string Call(DirudodiviProc proc, const std::string& in) {
    std::string out(in.size() * 2 + 8, '\0');
    const long n = proc(in.data(), static_cast<long>(in.size()), out.data(), static_cast<long>(out.size()));
    EXPECT_GE(n, 0);
    EXPECT_LE(n, static_cast<long>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

struct Case {
    const char* simplified;
    const char* traditional;
};

// Character forms only: 软件 keeps its word (no 軟體), 发 follows its phrase (頭髮, 發展).
const Case kCases[] = {
    {"设备运行量", "設備運行量"},
    {"头发与发展", "頭髮與發展"},
    {"软件", "軟件"},
    {"单据 TK001=12.5", "單據 TK001=12.5"},
    {"", ""},
};

TEST(DirudodiviTest, ConvertsBetweenTheCodePagesBothWays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.simplified);
        EXPECT_EQ(Call(GBtoBIG5, Gb(c.simplified)), Big5(c.traditional));
        EXPECT_EQ(Call(BIG5toGB, Big5(c.traditional)), Gb(c.simplified));
    }
}

TEST(DirudodiviTest, CharactersWithoutATargetFormTakeTheSystemFallback) {
    // 钅 has no BIG5 form, traditional or not; the bytes around it survive.
    EXPECT_EQ(Call(GBtoBIG5, Gb("a钅设")), "a?" + Big5("設"));
    // A lone lead byte at the end is not a character.
    EXPECT_EQ(Call(GBtoBIG5, Gb("设") + "\xC9"), Big5("設") + "?");
    EXPECT_EQ(Call(BIG5toGB, std::string("x\xFF")), "x?");
}

TEST(DirudodiviTest, ASmallBufferGetsTheNeededLengthAndIsLeftAlone) {
    const std::string in = Gb("设备运行量");
    char small[4] = {'k', 'k', 'k', 'k'};
    const long n = GBtoBIG5(in.data(), static_cast<long>(in.size()), small, sizeof small);
    EXPECT_EQ(n, static_cast<long>(Big5("設備運行量").size()));
    EXPECT_EQ(std::string(small, 4), "kkkk");
    // The length alone, without a buffer.
    EXPECT_EQ(GBtoBIG5(in.data(), static_cast<long>(in.size()), nullptr, 0), n);
}

TEST(DirudodiviTest, RefusesANegativeLength) {
    char out[8];
    EXPECT_EQ(GBtoBIG5("ab", -1, out, sizeof out), -1);
    EXPECT_EQ(BIG5toGB(nullptr, 3, out, sizeof out), -1);
}

}  // namespace
}  // namespace tv::test
