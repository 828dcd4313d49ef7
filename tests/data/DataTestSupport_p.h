#pragma once
// What the data-module tests share: a demo installation reached the way the program reaches it
// (client settings naming 127.0.0.1, the build's automation registry, the host's services in
// this process), a small document form implementing the form side, and a recorder of the
// coded messages the modules show.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/BaseCD.h"
#include "data/FormLink.h"
#include "platform/component/ClassBuilder.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/CodePage.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"
#include "services/HostServices.h"
#include "session/Brokers.h"
#include "storage/SqliteStorage.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A text in GB from a UTF-8 literal, and back.
inline std::string G(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// --- coded messages ---

struct ShownMessage {
    std::string kind, code;
    std::vector<std::string> args;
};

// Records every coded message and answers from a queue (OK when empty); a "W" message asked to
// abort on cancel aborts when the answer is not OK, as the message service does.
class MessageRecorder {
public:
    MessageRecorder() {
        previous_ = SetCodedMessageHandler([this](TBrokers&, const std::string& kind, const std::string& code,
                                                   const std::vector<FormatArg>& args, bool abortOnCancel, int) {
            ShownMessage m{kind, code, {}};
            for (const FormatArg& a : args) m.args.push_back(Format("%s", {a}));
            shown.push_back(m);
            int answer = 1;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            if (abortOnCancel && answer != 1) Abort();
            return answer;
        });
    }
    ~MessageRecorder() { SetCodedMessageHandler(previous_); }
    std::string Codes() const {
        std::string s;
        for (const auto& m : shown) s += (s.empty() ? "" : " ") + m.kind + ";" + m.code;
        return s;
    }

    std::vector<ShownMessage> shown;
    std::deque<int> answers;  // 1 OK, 2 Cancel

private:
    CodedMessageHandler previous_;
};

// --- the form side ---

class TTestForm : public TComponent, public TNeutralFormLink {
public:
    explicit TTestForm(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TTestForm>("TTestForm", &TComponent::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Conversions: identity unless a test sets them.
    std::function<std::string(const std::string&)> toDisplay, fromDisplay;
    // The database's conversions; the display ones stand in when unset.
    std::function<std::string(const std::string&)> fromDatabase, toDatabase;
    TFormMode mode = fmBrowse;
    bool headCheck = true, bodyCheck = true;
    int recordChanges = 0, headerPosts = 0, bodySummaries = 0;
    bool throwOnRecordChange = false;
    std::vector<std::string> errorBoxes;
    std::map<int, std::string> panels;
    std::string nextNumber = "20240101001";
    bool autoConfirm = false, printAfterSave = false;

    Variant ToDisplay(const Variant& v) const override {
        return toDisplay && v.IsStr() ? Variant(toDisplay(v.AsString())) : v;
    }
    Variant FromDisplay(const Variant& v) const override {
        return fromDisplay && v.IsStr() ? Variant(fromDisplay(v.AsString())) : v;
    }
    Variant FromDatabase(const Variant& v) const override {
        if (!fromDatabase) return ToDisplay(v);
        return v.IsStr() ? Variant(fromDatabase(v.AsString())) : v;
    }
    Variant ToDatabase(const Variant& v) const override {
        if (!toDatabase) return FromDisplay(v);
        return v.IsStr() ? Variant(toDatabase(v.AsString())) : v;
    }
    std::string GetLangText(const std::string&, const std::string& ident, bool, const std::string& def) const override {
        auto it = translations.find(ident);
        return it == translations.end() ? def : it->second;
    }
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowMessageBox(const std::string& text, const std::string&, TFormMessageIcon) override {
        errorBoxes.push_back(text);
    }
    TFormMode FormMode() const override { return mode; }
    bool CheckHeadRecord() override { return headCheck; }
    bool CheckBodyRecord() override { return bodyCheck; }
    void RecordChanged() override {
        ++recordChanges;
        if (throwOnRecordChange) throw Exception("form failed");
    }
    void HeaderPosted() override { ++headerPosts; }
    std::string AssignDocumentNumber() override { return nextNumber; }
    std::string AssignedNumber() const override { return nextNumber; }
    void SetAutoConfirm(bool on) override { autoConfirm = on; }
    void SetPrintAfterSave(bool on) override { printAfterSave = on; }
    bool HeadTitleSortAllowed() const override { return true; }
    void ShowBodySummary() override { ++bodySummaries; }
    bool BodyTitleSortAllowed() const override { return true; }
    bool IsHeaderPageActive() const override { return true; }
    void SetStatusPanelText(int panel, const std::string& text) override { panels[panel] = text; }

    std::map<std::string, std::string> translations;
};

// --- the installation ---

// A demo installation per test (HubTest's); the client settings name address_ and port_, by
// default the local machine, so the modules create the application server in this process.
// DemoInstallationTest runs on SQLite, DemoInstallationBackendTest on the back end its
// parameter names.
template <class HubBase>
class DemoInstallationTestOn : public HubBase {
protected:
    void SetUp() override {
        HubBase::SetUp();
        if (this->IsSkipped()) return;
        const fs::path& dir = this->dir_;
        const std::string client = (dir / "client").string() + "/";
        WriteFile(dir / "client" / "VeltraneC.ini",
                  "[Server Information]\r\nComputerName=" + address_ + "\r\nServerPort=" + std::to_string(port_) + "\r\n");
        WriteFile(dir / "registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + client + "\n");
        setenv("TV_REGISTRY", (dir / "registry.ini").c_str(), 1);
    }

    std::string One(const std::string& sql, const SqlParams& params = {}) const {
        return HubBase::One(*this->Db(), sql, params);
    }

    std::string address_ = "127.0.0.1";
    int port_ = 211;
};

using DemoInstallationTest = DemoInstallationTestOn<HubTest>;
using DemoInstallationBackendTest = DemoInstallationTestOn<HubBackendTest>;

// A document form with its broker logged in through the host's services, and its data modules.
struct Session {
    explicit Session(const std::string& user = "admin", const std::string& program = "RVMI32")
        : services(std::make_unique<THostServices>(user, kDemoCompany)) {
        form = Construct<TTestForm>(nullptr);
        broker = Construct<TBrokers>(form);
        broker->UserID = user;
        broker->CompanyID = kDemoCompany;
        broker->DatabaseName = kDemoDatabase;
        broker->ProgramID = program;
        broker->HostObject = services->HostObject();
        broker->ConnectServices();
        broker->LoadSystemValues();
    }
    ~Session() { Free(form); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A module owned by the form, connected like the form connects it.
    template <class M>
    M* Connected() {
        M* dm = Construct<M>(form);
        dm->Brokers = broker;
        dm->MIDAS->SetServerName("HubSrv1.Class1");
        dm->cdsMain->ProviderName = "pvdMain";
        EXPECT_TRUE(dm->ConnectServer());
        broker->UserGroup = broker->GetServerValue("USER_GROUP");
        dm->RefreshToday();
        return dm;
    }

    std::unique_ptr<THostServices> services;
    TTestForm* form = nullptr;
    TBrokers* broker = nullptr;
};

}  // namespace tv::test
