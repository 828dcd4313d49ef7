#pragma once
// The document side of the data modules' tests: a small form that answers what the modules ask
// of their owner and records what they tell it, a broker on the host's services, and the demo
// installation behind the in-process application server.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/FormLink.h"
#include "data/libColormanage.h"
#include "data/libUDF.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "services/HostServices.h"
#include "session/Brokers.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {

// The owner form of a data module under test.
class TTestDocumentForm : public TComponent, public TNeutralFormLink {
public:
    explicit TTestDocumentForm(TComponent* owner) : TComponent(owner) {}

    TBrokers* broker = nullptr;
    TFormMode mode = fmBrowse;
    bool colorManaged = false;
    TColorComponents* headRules = nullptr;
    TColorComponents* bodyRules = nullptr;
    bool holdsPassCondition = false;
    bool headSelected = false;
    bool sortAllowed = true;
    bool checkHead = true, checkBody = true;
    bool headerPageActive = true, bodyGridActive = false;
    std::string assignedNumber;
    std::string carryOver;
    std::string lastCondition = "1=1";
    std::map<std::string, std::vector<std::string>> combos;
    // What the module told the form.
    std::vector<std::string> errorBoxes;
    std::vector<std::string> messageBoxes;  // caption + "|" + text
    std::map<int, std::string> panels;
    int headerPosted = 0, bodySummaries = 0, selectionsCleared = 0, userDefaults = 0, colorRefreshes = 0;
    // The data set whose key fields give CurrentKeyValues, and those fields.
    TClientDataSet* keySource = nullptr;
    std::string keyFields;
    // Definitions the modules load, resolved against these data sets.
    TClientDataSet* headData = nullptr;
    TClientDataSet* bodyData = nullptr;

    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowMessageBox(const std::string& text, const std::string& caption, TFormMessageIcon) override {
        messageBoxes.push_back(caption + "|" + text);
    }
    TFormMode FormMode() const override { return mode; }
    bool CheckHeadRecord() override { return checkHead; }
    bool CheckBodyRecord() override { return checkBody; }
    void HeaderPosted() override { ++headerPosted; }
    std::string AssignedNumber() const override { return assignedNumber; }
    void ApplyUserDefaults(TClientDataSet&, bool) override { ++userDefaults; }
    const TUDFFields* UDFDefinitions(const std::string& kind, const std::string& scope) override {
        auto& defs = udf_[kind + "/" + scope];
        if (!defs && broker)
            defs = LoadUDFDefinitions(*broker, "RVMI32", kind, scope, [this](const std::string& name) -> TField* {
                // "EQTTL.TL004," names TL004 of the body, "EQTTK.TK003," TK003 of the header.
                const auto dot = name.find('.');
                if (dot == std::string::npos || name.size() < dot + 2) return nullptr;
                const std::string table = name.substr(0, dot), field = name.substr(dot + 1, name.size() - dot - 2);
                TClientDataSet* ds = table == "EQTTK" ? headData : table == "EQTTL" ? bodyData : nullptr;
                return ds ? ds->FindField(field) : nullptr;
            });
        return defs.get();
    }
    bool ColorManaged() const override { return colorManaged; }
    bool RefreshColorData(const std::string&, const std::string&) override {
        ++colorRefreshes;
        return true;
    }
    bool RefreshColorDataByKey() override {
        ++colorRefreshes;
        return true;
    }
    std::string LastCondition() const override { return lastCondition; }
    TColorComponents* HeadColorRules() override { return headRules; }
    TColorComponents* BodyColorRules() override { return bodyRules; }
    Variant CurrentKeyValues() const override {
        std::vector<Variant> values;
        if (keySource)
            for (const std::string& k : SplitString(keyFields, ','))
                values.emplace_back(keySource->FieldByName(k).AsString());
        return Variant::ArrayOf(values);
    }
    bool HoldsPassCondition() const override { return holdsPassCondition; }
    bool IsHeadRecordSelected() override { return headSelected; }
    void ClearHeadSelection() override { ++selectionsCleared; }
    bool HeadTitleSortAllowed() const override { return sortAllowed; }
    bool GridComboItems(const std::string& name, std::vector<std::string>& items) const override {
        auto it = combos.find(name);
        if (it == combos.end()) return false;
        items = it->second;
        return true;
    }
    void ShowBodySummary() override { ++bodySummaries; }
    bool BodyTitleSortAllowed() const override { return sortAllowed; }
    std::string CarryOverFields() const override { return carryOver; }
    bool IsHeaderPageActive() const override { return headerPageActive; }
    bool IsBodyGridActive() const override { return bodyGridActive; }
    void SetStatusPanelText(int panel, const std::string& text) override { panels[panel] = text; }

private:
    std::map<std::string, std::unique_ptr<TUDFFields>> udf_;
};

// A coded message as the broker showed it.
struct ShownMessage {
    std::string kind, code;
    std::vector<std::string> args;
};

// The demo installation, the coded messages the modules show, and one session per call of
// Session(): a form owning a broker on the host's services and a data module of class M.
// DocumentTest runs on SQLite, DocumentBackendTest on the back end its parameter names.
template <class HubBase>
class DocumentTestOn : public HubBase {
protected:
    void SetUp() override {
        HubBase::SetUp();
        if (this->IsSkipped()) return;
        installed_ = true;
        previous_ = SetCodedMessageHandler([this](TBrokers&, const std::string& kind, const std::string& code,
                                                  const std::vector<FormatArg>& args, bool, int) {
            ShownMessage m{kind, code, {}};
            for (const FormatArg& a : args) {
                const std::string text = Format("%s", {a});
                m.args.push_back(utf8MessageArgs ? HubBase::U(text) : text);
            }
            messages.push_back(m);
            return answer;
        });
    }
    void TearDown() override {
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) Free(*it);
        forms_.clear();
        services_.clear();
        if (installed_) SetCodedMessageHandler(previous_);
        HubBase::TearDown();
    }

    // A form with its broker for user on company DEMO; the module is made by the caller.
    TTestDocumentForm* NewForm(const std::string& user = "admin") { return NewFormOf<TTestDocumentForm>(user); }
    template <class Form>
    Form* NewFormOf(const std::string& user) {
        auto* form = Construct<Form>(nullptr);
        forms_.push_back(form);
        form->broker = Construct<TBrokers>(form);
        TBrokers& b = *form->broker;
        b.UserID = user;
        b.CompanyID = "DEMO";
        b.DatabaseName = "DEMO";
        b.ProgramID = "RVMI32";
        services_.push_back(std::make_unique<THostServices>(user, "DEMO"));
        b.HostObject = services_.back()->HostObject();
        EXPECT_TRUE(b.ConnectServices());
        EXPECT_TRUE(b.LoadSystemValues());
        return form;
    }

    // The codes of the messages shown so far, in order.
    std::vector<std::string> Codes() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.code);
        return out;
    }

    std::vector<ShownMessage> messages;
    int answer = 1;                 // what the user answers a question or warning: 1 OK
    bool utf8MessageArgs = false;   // record the arguments in UTF-8 rather than GB

private:
    CodedMessageHandler previous_;
    bool installed_ = false;
    std::vector<TComponent*> forms_;
    std::vector<std::unique_ptr<THostServices>> services_;
};

using DocumentTest = DocumentTestOn<HubTest>;
using DocumentBackendTest = DocumentTestOn<HubBackendTest>;

}  // namespace tv::test
