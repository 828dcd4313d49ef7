#pragma once
// A storage with the demo installation loaded and a session of the demo administrator, on each
// back end. A second company (OTHER) exists so that reaching across companies can be tried.

#include "StorageBackends.h"
#include "schema/DemoData.h"
#include "schema/Installation.h"
#include "services/ServerSession.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv::test {

class DemoTest : public StorageTestBase {
protected:
    void SetUp() override {
        StorageTestBase::SetUp();
        if (IsSkipped()) return;
        LoadDemoData(*db);
        Installation in(*db);
        in.AddCompany({"OTHER", "其他公司", "OTHER", "Other Co."});
        in.Put("EQTMJ", {{"MJ002", "OTHER-EQ"}, {"MJ003", "外公司设备"}});
        session = ServerSession::Open(*db, "admin", "DEMO");
    }
    // A text of the session (code page 936) as UTF-8, to compare with the test's literals.
    static std::string U(const Variant& v) { return v.IsBlank() ? std::string() : ToUtf8(v.AsString(), CP_GB); }
    static Variant G(const char* utf8) { return Variant(FromUtf8(utf8, CP_GB)); }
    ServerSession session;
};

}  // namespace tv::test
