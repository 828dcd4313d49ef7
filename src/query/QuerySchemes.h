#pragma once
// The saved query schemes of one user and program, kept by the application server: the list
// ("LoadTable" and the module's cdsSaveCondition over "pvdConSave"), and the calls that save,
// delete, rename and share them. The server answers every change with an empty text or the
// reason it refused; the list holds the user's own schemes and the ones others share with the
// company, which are read-only here (the server refuses a change to them all the same).
//
//   TQuerySchemes schemes(*dm);
//   schemes.Refresh();
//   std::string why = schemes.Save("本月单据", content, 0, false);

#include <string>
#include <vector>

namespace tv {

class TdmRadical;

struct TSchemeRecord {
    std::string Name;     // as stored (the database's code page)
    std::string Creator;
    std::string Date;     // "YYYYMMDD"
    std::string Content;
    int Page = 0;
    bool Shared = false;
    bool Own = true;
};

class TQuerySchemes {
public:
    explicit TQuerySchemes(TdmRadical& module) : dm_(module) {}

    // Reads the list again; raises what the server raises.
    void Refresh();
    const std::vector<TSchemeRecord>& Records() const noexcept { return records_; }
    const TSchemeRecord* Find(const std::string& name, bool ownOnly) const;

    // Each answers the server's refusal, empty on success.
    std::string Save(const std::string& name, const std::string& content, int page, bool replace);
    std::string Remove(const std::string& name);
    std::string Rename(const std::string& from, const std::string& to);
    std::string Share(const std::string& name, bool shared);

private:
    std::string Call(const char* method, const std::vector<class Variant>& args);
    TdmRadical& dm_;
    std::vector<TSchemeRecord> records_;
};

}  // namespace tv
