#pragma once
// A demo installation in a folder of its own for every test, reached the way the program
// reaches it: TV_DATA_DIR names the folder and CreateOleObject finds libHubSrv.so through the
// registration file of the build. The fixture itself opens the database only to set up and to
// look at what the server wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/ReconcileError.h"
#include "platform/text/CodePage.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"
#include "storage/SqliteStorage.h"

namespace tv::test {

namespace fs = std::filesystem;

inline fs::path FreshFolder(const std::string& tag) {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("tv-hub-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

class HubTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo_ = new fs::path(FreshFolder("demo"));
        auto db = SqliteStorage::Open(*demo_);
        LoadDemoData(*db);
        CodePageScope utf8(*db, kUtf8CodePage);
        // Logins are enabled by a stored hash; a cheap one is enough for tests.
        for (const auto& user : DemoUsers())
            db->Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = ?", {HashPassword("secret-" + user, 1000), user});
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*demo_, ec);
        delete demo_;
    }
    void SetUp() override {
        dir_ = FreshFolder("run");
        for (const auto& f : fs::directory_iterator(*demo_)) fs::copy(f.path(), dir_ / f.path().filename());
        setenv("TV_DATA_DIR", dir_.c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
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
    std::unique_ptr<Storage> Db() {
        auto db = SqliteStorage::Open(dir_);
        db->OpenCompany("DEMO");
        db->SetCodePage(kUtf8CodePage);
        return db;
    }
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

    static fs::path* demo_;
    fs::path dir_;
};

inline fs::path* HubTest::demo_ = nullptr;

}  // namespace tv::test
