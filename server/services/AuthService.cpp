/*
 * Hashes and checks passwords with PBKDF2-HMAC-SHA256, logs users in against KLBMA and builds the
 * server-value lines a form reads. HashPassword draws a random salt, derives a key and writes
 * iterations, salt and key as '$'-separated text. VerifyPassword parses that text and recomputes
 * the key with the stored salt and count. Login runs the stored MA005 hash through VerifyPassword,
 * and OpenSession opens a ServerSession only after Login succeeds. ServerValues reads KLBMP and
 * KLBMA and writes the results in the session's code page.
 */
#include "AuthService.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Each byte becomes two lowercase hex digits, high nibble first: byte 0xA3 gives "a3", so n bytes
// give 2n characters.
std::string Hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Inverse of Hex: only an even-length string of lowercase hex digits is accepted, so uppercase
// digits or an odd length return false.
bool Unhex(std::string_view s, std::vector<unsigned char>& out) {
    if (s.size() % 2) return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = nib(s[i]), lo = nib(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// Always yields 32 bytes, the length VerifyPassword requires of a stored hash; an OpenSSL failure
// raises EServerError instead of returning a partial key.
std::vector<unsigned char> Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> key(32);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1)
        throw EServerError("Password hashing failed");
    return key;
}

// A fixed hash to verify against when the user does not exist, so the answer takes as long.
const std::string& DummyHash() {
    static const std::string h = HashPassword("not-a-password");
    return h;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(16);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw EServerError("No random salt available");
    const auto key = Derive(password, salt, iterations);
    // With the default count the text is pbkdf2-sha256$120000$, 32 hex digits of salt, '$', then
    // 64 hex digits of key.
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
           Hex(key.data(), key.size());
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    const auto parts = SplitString(stored, '$');
    // Malformed stored text gives false rather than an exception, so a damaged hash only blocks
    // that login.
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    std::int32_t iterations = 0;
    std::vector<unsigned char> salt, expected;
    if (!TryStrToInt(parts[1], iterations) || iterations < 1000 || !Unhex(parts[2], salt) || !Unhex(parts[3], expected) ||
        expected.size() != 32)
        return false;
    const auto key = Derive(password, salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes first differ.
    return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

void AuthService::SetPassword(const std::string& user, std::string_view password) {
    if (password.size() < kMinPasswordLength)
        throw EServerError("A password has at least " + std::to_string(kMinPasswordLength) + " characters");
    CodePageScope utf8(storage_, kUtf8CodePage);
    if (storage_.Query("SELECT MA001 FROM KLBMA WHERE MA001 = ?", {user}).empty())
        throw EServerError("Unknown user " + user);
    storage_.Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = ?", {HashPassword(password), user});
}

bool AuthService::Login(const std::string& user, std::string_view password) {
    CodePageScope utf8(storage_, kUtf8CodePage);
    SqlRows r = storage_.Query("SELECT MA005, MA007 FROM KLBMA WHERE MA001 = ?", {user});
    const std::string stored = r.empty() ? std::string() : r.rows[0][0].AsString();
    // An unknown user and a user with no stored hash both land here; checking against DummyHash
    // spends the same PBKDF2 work a real check would.
    if (stored.empty()) {
        VerifyPassword(password, DummyHash());
        return false;
    }
    const bool match = VerifyPassword(password, stored);
    // MA007 must also be 'Y', so an inactive user with the right password still fails.
    return match && r.rows[0][1].AsString() == "Y";
}

ServerSession AuthService::OpenSession(const std::string& user, std::string_view password, const std::string& company) {
    // Login gives false for an unknown user, a wrong password and an inactive user alike, so all
    // three get this one message.
    if (!Login(user, password)) throw EServerError("Wrong user or password");
    return ServerSession::Open(storage_, user, company);
}

std::string AuthService::ServerValues(const ServerSession& s, const std::string& program) {
    CodePageScope utf8(s.db(), kUtf8CodePage);
    // Finds the record for this program or the one whose MP003 is twenty '*'. Row 0 is whichever
    // sorts highest under DESC, which is the program's own record wherever letters and digits sort
    // above '*'.
    SqlRows p = s.db().Query(
        "SELECT MP004, MP005, MP006, MP007, MP008, MP009, MP010, MP011, MP003 FROM KLBMP"
        " WHERE MP001 = ? AND MP002 = ? AND MP003 IN (?, ?) ORDER BY MP003 DESC",
        {s.user, s.company, program, std::string(20, '*')});
    SqlRows u = s.db().Query("SELECT MA004, MA008 FROM KLBMA WHERE MA001 = ?", {s.user});
    std::string power, extra, baseLimited = "N";
    // These defaults stand when no power record matches: empty POWER_DATA and EX_POWER, 40
    // records, BaseLimited "N".
    int maxRecords = 40;
    if (!p.empty()) {
        const auto& row = p.rows[0];
        // POWER_DATA joins MP004..MP009 with commas, e.g. "Y,Y,N,Y,Y,N"; EX_POWER is MP010 and
        // MAX_RECORD is MP011.
        for (int i = 0; i < 6; ++i) power += (i ? "," : "") + row[static_cast<std::size_t>(i)].AsString();
        extra = row[6].AsString();
        maxRecords = row[7].AsInteger();
        // "R" in the base-data positions means rights per record: the look-ups and saves then
        // ask which records the user may use.
        const std::string doc = row[3].AsString();
        if ((doc.size() > 6 && doc[6] == 'R') || (doc.size() > 7 && doc[7] == 'R')) baseLimited = "Y";
    }
    std::string out;
    auto line = [&](const std::string& n, const std::string& v) {
        // Each value is converted from UTF-8 to the session's code page, with kUtf8CodePage passed
        // as CP_UTF8, and ends with CRLF.
        out += n + "=" + FromUtf8(v, s.codePage == kUtf8CodePage ? CP_UTF8 : s.codePage) + "\r\n";
    };
    line("USER_GROUP", u.empty() ? "" : u.rows[0][0].AsString());
    line("EX_POWER", extra);
    line("GROUP_LIST", u.empty() ? "" : u.rows[0][1].AsString());
    line("POWER_DATA", power);
    line("MAX_RECORD", std::to_string(maxRecords));
    line("BaseLimited", baseLimited);
    return out;
}

}  // namespace tv
