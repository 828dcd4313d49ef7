#pragma once
// A demo installation of its own for every test, on each back end, reached the way the program
// reaches it: the server settings file (TV_SERVER_INI) names the database and CreateOleObject
// finds libHubSrv.so through the registration file of the build. The fixture itself opens the
// database only to set up and to look at what the server wrote. "postgres" runs on copies of a
// demo database on the cluster named by TV_PG_TEST_DSN and is skipped when that is not set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "../StorageBackends.h"
#include "platform/automation/Automation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/ReconcileError.h"
#include "platform/text/CodePage.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"

namespace tv::test {

namespace fs = std::filesystem;

inline fs::path FreshFolder(const std::string& tag) {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("tv-hub-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

inline auto HubBackends() { return ::testing::Values(std::string("sqlite"), std::string("postgres")); }

// HubTest runs on SQLite; HubBackendTest on the back end named by its parameter (HubBackends).
template <class Base>
class HubTestOn : public Base {
protected:
    static void TearDownTestSuite() {
        for (auto& [backend, demo] : Demos()) {
            std::error_code ec;
            if (!demo.folder.empty()) fs::remove_all(demo.folder, ec);
        }
        Demos().clear();
    }
    void SetUp() override {
        if (Postgres() && !PgTestDsn()) GTEST_SKIP() << "TV_PG_TEST_DSN is not set";
        const DemoInstallation& demo = Demo();
        dir_ = FreshFolder("run");
        std::ofstream ini(dir_ / "VeltraneS.ini");
        ini << "[DBE Setting]\n";
        if (Postgres()) {
            pg_ = std::make_unique<PgScratchDatabase>(demo.pg->name());
            ini << "MainDBType=POSTGRESQL\nMainConnectString=" << pg_->Dsn() << "\n";
        } else {
            for (const auto& f : fs::directory_iterator(demo.folder)) fs::copy(f.path(), dir_ / f.path().filename());
            ini << "MainDBType=SQLITE\nDataDir=" << dir_.string() << "\n";
        }
        setenv("TV_SERVER_INI", (dir_ / "VeltraneS.ini").c_str(), 1);
        setenv("TV_DATA_DIR", dir_.c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
    }
    void TearDown() override {
        pg_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // A server object connected for the program; fails the test when Connect refuses.
    static Variant Server(const std::string& user = "admin", const std::string& program = "RVMI32") {
        Variant server(CreateOleObject("HubSrv1.Class1"));
        const int rc = server.Call("Connect", {Variant::ArrayOf({Variant(program), Variant(user), Variant("DEMO"),
                                                                 Variant("DEMO"), Variant(true), Variant(false)})})
                           .AsInteger();
        EXPECT_EQ(rc, 0) << "Connect refused " << user;
        return server;
    }
    // The installation as the fixture sees it, for setting up and checking.
    std::unique_ptr<Storage> Db() const {
        std::unique_ptr<Storage> db =
            Postgres() ? std::unique_ptr<Storage>(PostgresStorage::Open(pg_->Dsn())) : SqliteStorage::Open(dir_);
        db->OpenCompany("DEMO");
        db->SetCodePage(kUtf8CodePage);
        return db;
    }
    std::string Backend() const {
        if constexpr (std::is_base_of_v<::testing::WithParamInterface<std::string>, Base>)
            return this->GetParam();
        else if constexpr (requires(const Base& b) { std::string(b.GetParam().backend); })
            return this->GetParam().backend;  // a parameter that names its back end among other things
        else
            return "sqlite";
    }
    bool Postgres() const { return Backend() == "postgres"; }
    static std::string One(Storage& db, const std::string& sql, const SqlParams& params = {}) {
        SqlRows r = db.Query(sql, params);
        return r.empty() || r.rows[0][0].IsNull() ? std::string("<none>") : VarToStr(r.rows[0][0]);
    }
    // A text in the wire's code page (936) from a UTF-8 literal, and back.
    static std::string G(const char* utf8) { return FromUtf8(utf8, CP_GB); }
    static std::string U(const std::string& gb) { return ToUtf8(gb, CP_GB); }

    // The program's main data set with its lines, opened through pvdMain like the form does.
    struct Document {
        TClientDataSet main{"cdsMain"};
        TClientDataSet body{"cdsBody1"};
    };
    static std::unique_ptr<Document> Open(const Variant& server, const std::string& condition = {},
                                          const std::string& order = {}, int packet = 40) {
        auto d = std::make_unique<Document>();
        d->main.SetRemoteServer(server.AsDispatch());
        d->main.ProviderName = "pvdMain";
        d->main.PacketRecords = packet;
        d->main.FetchOnDemand = false;
        d->main.DataRequest(Variant::ArrayOf({Variant(condition), Variant(order)}));
        d->main.Open();
        d->body.SetDataSetField(static_cast<TDataSetField*>(&d->main.FieldByName("qryBody")));
        return d;
    }

    fs::path dir_;
    std::unique_ptr<PgScratchDatabase> pg_;

private:
    // The demo installation every test of a back end copies, built once per suite and back end.
    struct DemoInstallation {
        fs::path folder;
        std::unique_ptr<PgScratchDatabase> pg;
    };
    static std::map<std::string, DemoInstallation>& Demos() {
        static std::map<std::string, DemoInstallation> demos;
        return demos;
    }
    const DemoInstallation& Demo() const {
        DemoInstallation& demo = Demos()[Backend()];
        if (!demo.folder.empty() || demo.pg) return demo;
        std::unique_ptr<Storage> db;
        if (Postgres()) {
            demo.pg = std::make_unique<PgScratchDatabase>();
            db = PostgresStorage::Open(demo.pg->Dsn());
        } else {
            demo.folder = FreshFolder("demo");
            db = SqliteStorage::Open(demo.folder);
        }
        LoadDemoData(*db);
        CodePageScope utf8(*db, kUtf8CodePage);
        // Logins are enabled by a stored hash; a cheap one is enough for tests.
        for (const auto& user : DemoUsers())
            db->Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = ?", {HashPassword("secret-" + user, 1000), user});
        return demo;
    }
};

using HubTest = HubTestOn<::testing::Test>;
using HubBackendTest = HubTestOn<::testing::TestWithParam<std::string>>;

}  // namespace tv::test
