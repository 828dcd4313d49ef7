// GB <-> BIG5 through UTF-8: iconv decodes the source page, OpenCC changes the characters
// (s2tw: Taiwan-standard forms; tw2s: back), iconv encodes each character into the target page.

#include "Dirudodivi.h"

#include <iconv.h>
#include <opencc/opencc.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole text, each byte that does not decode replaced by '?'.
    std::string Decode(std::string_view in) {
        std::string out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        std::vector<char> buffer(in.size() * 4 + 16);
        while (left > 0) {
            char* dst = buffer.data();
            std::size_t room = buffer.size();
            const std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer.data(), dst);
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            out += '?';  // EILSEQ or a truncated character at the end
            ++src;
            --left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

    // The text converted whole, or false when some character has no form in the target.
    bool EncodeAll(std::string_view text, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> buffer(text.size() * 2 + 16);
        char* src = const_cast<char*>(text.data());
        std::size_t left = text.size();
        char* dst = buffer.data();
        std::size_t room = buffer.size();
        if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
        out.assign(buffer.data(), dst);
        return true;
    }

    // One character converted whole, or "" when the target has no form for it.
    std::string EncodeOne(std::string_view ch) {
        std::string out;
        return EncodeAll(ch, out) ? out : std::string();
    }

private:
    iconv_t cd_;
};

class OpenCC {
public:
    explicit OpenCC(const char* config) {
        od_ = opencc_open(config);
        if (!Ok() && std::strlen(TV_OPENCC_DATA_DIR) > 0)
            od_ = opencc_open((std::string(TV_OPENCC_DATA_DIR) + "/" + config).c_str());
    }
    ~OpenCC() {
        if (Ok()) opencc_close(od_);
    }
    OpenCC(const OpenCC&) = delete;
    OpenCC& operator=(const OpenCC&) = delete;
    bool Ok() const { return od_ != reinterpret_cast<opencc_t>(-1); }

    std::string Convert(const std::string& utf8) {
        char* out = opencc_convert_utf8(od_, utf8.data(), utf8.size());
        if (!out) return utf8;
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t od_;
};

// UTF-8 text cut into its characters.
std::vector<std::string_view> Characters(std::string_view utf8) {
    std::vector<std::string_view> chars;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size()) n = utf8.size() - i;
        chars.push_back(utf8.substr(i, n));
        i += n;
    }
    return chars;
}

struct Direction {
    Direction(const char* sourcePage, const char* targetPage, const char* config)
        : decode("UTF-8", sourcePage), encode(targetPage, "UTF-8"), chars(config) {}
    Iconv decode;
    Iconv encode;
    OpenCC chars;
    std::mutex lock;  // iconv and OpenCC handles are not shared between threads

    bool Ok() const { return decode.Ok() && encode.Ok() && chars.Ok(); }

    std::string Convert(std::string_view source) {
        const std::string utf8 = decode.Decode(source);
        const std::string converted = chars.Convert(utf8);
        std::string whole;
        if (encode.EncodeAll(converted, whole)) return whole;  // the usual case: every character has a form
        const std::vector<std::string_view> from = Characters(utf8);
        const std::vector<std::string_view> to = Characters(converted);
        // Character conversion keeps the count; if OpenCC ever changed it, positions no longer
        // pair up and a character without a target form can only become '?'.
        const bool aligned = from.size() == to.size();
        std::string out;
        out.reserve(source.size());
        for (std::size_t i = 0; i < to.size(); ++i) {
            std::string bytes = encode.EncodeOne(to[i]);
            if (bytes.empty() && aligned) bytes = encode.EncodeOne(from[i]);
            out += bytes.empty() ? std::string("?") : bytes;
        }
        return out;
    }
};

Direction& GbToBig5() {
    static Direction d("CP936", "CP950", "s2tw.json");
    return d;
}

Direction& Big5ToGb() {
    static Direction d("CP950", "CP936", "tw2s.json");
    return d;
}

long Run(Direction& d, const char* source, long length, char* target, long capacity) {
    if (length < 0 || (length > 0 && !source)) return -1;
    std::lock_guard<std::mutex> hold(d.lock);
    if (!d.Ok()) return -1;
    const std::string out = d.Convert(std::string_view(source ? source : "", static_cast<std::size_t>(length)));
    const long size = static_cast<long>(out.size());
    if (target && size <= capacity) std::memcpy(target, out.data(), out.size());
    return size;
}

}  // namespace

extern "C" long GBtoBIG5(const char* source, long length, char* target, long capacity) {
    try {
        return Run(GbToBig5(), source, length, target, capacity);
    } catch (...) {
        return -1;  // never let an exception cross the C boundary
    }
}

extern "C" long BIG5toGB(const char* source, long length, char* target, long capacity) {
    try {
        return Run(Big5ToGb(), source, length, target, capacity);
    } catch (...) {
        return -1;
    }
}
