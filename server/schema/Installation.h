#pragma once
// Creates and fills the databases of an installation through the Storage interface, so the same
// steps work on every back end. Each step is idempotent: tables that exist are kept, rows are
// replaced by key.
//
//   Installation inst(storage);
//   inst.CreateSystem();
//   inst.AddCompany({"DEMO", "示范公司", "DEMO"});
//   inst.AddUser({"admin", "系统管理员", "ADMIN"});

#include <string>
#include <utility>
#include <vector>

#include "Schema.h"
#include "storage/Storage.h"

namespace tv {

struct CompanyInfo {
    std::string id;        // KLBMB.MB001
    std::string name;      // UTF-8
    std::string database;  // company database name
    std::string englishName;
    std::string codePage = "936";
    std::string dateStyle = "1";      // SYS001: 1..5
    std::string dateSeparator = "/";  // SYS002
};

struct UserInfo {
    std::string id;
    std::string name;  // UTF-8
    std::string group;
    bool mayRunBatches = false;  // TransactionSQL
    std::string groupList;       // GROUP_LIST
    std::string codePage = "936";
};

// One power record: the six POWER_DATA elements, the extra component rights and the fetch size.
struct PowerRecord {
    std::string user, company, program = std::string(20, '*');
    std::vector<std::string> elements;  // 0..5
    std::string extraPower;
    int maxRecords = 40;
};

class Installation {
public:
    explicit Installation(Storage& storage) : storage_(storage) {}

    bool HasSystem();
    void CreateSystem();                                  // tables and the message catalogue
    void CreateCompanyDatabase(const std::string& name);  // creates it and its tables, leaves it open
    void AddCompany(const CompanyInfo& company);          // KLBMB row, default system values, database
    void AddUser(const UserInfo& user);                   // without a password: login stays disabled
    void SetPower(const PowerRecord& power);
    void SetSystemValue(const std::string& company, const std::string& name, const std::string& value);
    bool CompanyExists(const std::string& id);
    // Takes the tables clients may not read (users, rights, settings) from the client roles;
    // part of creating the tables, and run by the daemon at start for older installations.
    void HidePrivateTables(TableScope scope);
    bool UserExists(const std::string& id);
    // Adds to the open company's tables the columns their definitions gained since the database
    // was made (new columns take their defaults, so old rows read as before). Cheap when nothing
    // is missing; run whenever a session opens a company database.
    void UpgradeCompany();
    // Creates the tables of the scope that the open database lacks (those added since it was
    // made); existing ones are left as they are.
    void CreateTables(TableScope scope);
    // Brings an installation made by an older release up to this one: the tables and columns it
    // lacks in the system and in every company database, and the catalogue messages it lacks
    // (texts already there are kept, an administrator may have edited them). Says what it did,
    // a line each; a company whose database cannot be opened is reported and skipped.
    std::vector<std::string> Upgrade();

    // Inserts or replaces one row; values are UTF-8 texts or numbers.
    void Put(const std::string& table, const std::vector<std::pair<std::string, Variant>>& values);

private:
    void AddMissingColumns(const TableDef& table, const char* prefix);
    Storage& storage_;
};

}  // namespace tv
