#pragma once
// Passwords and rights. Passwords are stored only as salted, slow hashes:
//   "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"   (PBKDF2-HMAC-SHA256, 16-byte random salt)
// A user without a stored hash cannot log in. The power record gives the rights the forms read
// as server values (POWER_DATA and the rest).

#include <string>
#include <string_view>

#include "ServerSession.h"

namespace tv {

inline constexpr int kPasswordIterations = 120000;
inline constexpr std::size_t kMinPasswordLength = 8;

std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);
bool VerifyPassword(std::string_view password, std::string_view stored);

class AuthService {
public:
    explicit AuthService(Storage& storage) : storage_(storage) {}

    // Raises EServerError for an unknown user or a password shorter than kMinPasswordLength.
    void SetPassword(const std::string& user, std::string_view password);
    // True only for an active user whose stored hash matches. Unknown users cost the same work.
    bool Login(const std::string& user, std::string_view password);
    // Login, then the session for the company; raises EServerError when either fails, with the
    // same message for a wrong user and a wrong password.
    ServerSession OpenSession(const std::string& user, std::string_view password, const std::string& company);

    // The server values of a session for a program, as name=value lines: USER_GROUP, EX_POWER,
    // GROUP_LIST, POWER_DATA, MAX_RECORD and BaseLimited. A user without a power record gets an
    // empty POWER_DATA (the forms then give minimal rights).
    static std::string ServerValues(const ServerSession& session, const std::string& program);

private:
    Storage& storage_;
};

}  // namespace tv
