#pragma once
// The logins of the in-process server objects: the users the host of this process logged in,
// each for a company, held while the connection that logged them in lasts. An in-process
// object without a session of its own (the transaction manager) acts only for one of them; a
// daemon binds every object to its session's user instead and never registers here.
//
//   ProcessLogins::Entry login("clerk", "DEMO");        // THubServer::Connect in-process
//   ProcessLogins::Has("clerk", "DEMO");                // true until `login` goes

#include <string>
#include <string_view>

namespace tv {

class ProcessLogins {
public:
    class Entry {
    public:
        Entry(std::string user, std::string company);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        std::string user_, company_;
    };

    // Exact names: "admin " or "ADMIN" is not the login "admin".
    static bool Has(std::string_view user, std::string_view company);
};

}  // namespace tv
