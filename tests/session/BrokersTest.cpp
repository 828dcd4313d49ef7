/*
 * Exercises TBrokers, which passes a form's requests to automation services taken from a host
 * object (validator, counter, look-up window and the host itself), mostly by argument position.
 * Each test owns a TOwnerForm that is the broker's owner, and the broker reads the window handle,
 * rights, look-up mode and interface code page from it through IBrokerOwner. Services come from a
 * RecordingHost whose recorders share one call log, and most tests call Connect() first. Coded
 * messages the broker would show are caught into messages by a replaced global handler. Swallowed
 * failures are logged under a scratch folder that a registry file names.
 */
#include "session/Brokers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "HostRecorder_p.h"
#include "platform/automation/Automation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "tests/platform/os/ScratchFolder.h"

namespace tv::test {
namespace {

// Converts a UTF-8 literal to CP_GB, the encoding the expected message texts are compared in for
// the default "936" interface.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// The root document form as the broker sees it.
class TOwnerForm : public TComponent, public IBrokerOwner {
public:
    using TComponent::TComponent;
    // Each override only returns or stores the public field below, so a test changes what the
    // broker sees by assigning a field. The "shown:" prefix marks text that went through display
    // conversion.
    std::uintptr_t BrokerWindowHandle() const override { return handle; }
    int BrokerLookupMode() const override { return lookupMode; }
    void SetLookupRequest(const Variant& r) override { request = r; }
    Variant LookupReturnValue() const override { return lookupReturn; }
    bool HasUserRight(int right) const override { return rights.count(right) > 0; }
    int UIConvertMode() const override { return uiMode; }
    std::string UICodePage() const override { return uiCodePage; }
    std::string ToDisplayText(const std::string& text) const override { return "shown:" + text; }

    // This value reappears in recorded look-up, phrase and ExecWork calls, which is how the tests
    // see it came from the owner.
    std::uintptr_t handle = 0x5150;
    // 0 sends the look-up to the service, 1 stores the request on the form, 2 answers from
    // lookupReturn, per the look-up tests.
    int lookupMode = 0;
    Variant request;
    Variant lookupReturn;
    std::set<int> rights;
    int uiMode = 0;
    // "936" selects the local program name and "437" the English one, in descriptions and in
    // LookupProgramName.
    std::string uiCodePage = "936";
};

struct Message {
    std::string kind, code;
    std::vector<std::string> args;
};

// Any alternative other than text or integer becomes "?", so an unexpected argument type shows in
// a comparison instead of throwing.
std::string ArgText(const FormatArg& a) {
    if (const auto* s = std::get_if<std::string>(&a.value())) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&a.value())) return IntToStr(*i);
    return "?";
}

class BrokersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the process-wide coded-message handler for the test's lifetime, so nothing is
        // shown and each message is recorded with its arguments flattened to text.
        previous_ = SetCodedMessageHandler([this](TBrokers&, const std::string& kind, const std::string& code,
                                                  const std::vector<FormatArg>& args, bool, int) {
            Message m{kind, code, {}};
            for (const FormatArg& a : args) m.args.push_back(ArgText(a));
            messages.push_back(m);
            return 1;
        });
        form = Construct<TOwnerForm>(nullptr);
        // Constructing the broker with the form as owner is how it reaches IBrokerOwner; TearDown
        // frees only the form.
        broker = Construct<TBrokers>(form);
        broker->UserID = "DS";
        broker->CompanyID = "DEMO";
        broker->DatabaseName = "DEMODB";
        broker->ProgramID = "RVMI32";
        // This limit is written to the validator before checks and appears in look-up requests.
        broker->ServerValues.Add("BaseLimited=H11");
    }
    void TearDown() override {
        Free(form);
        // Restores the earlier handler so later tests do not write into this fixture's destroyed
        // vector.
        SetCodedMessageHandler(std::move(previous_));
    }

    // Services connected without a program description.
    void Connect() {
        // Clearing the log after connecting makes each test's Calls() results and log indices
        // count only its own calls.
        broker->HostObject = rec.Host();
        ASSERT_TRUE(broker->ConnectServices());
        rec.log.clear();
    }

    // Alert logs of swallowed failures go to a scratch installation, not the machine's.
    ScratchFolder dir;
    // Points the broker's registry at a file in the scratch folder. The file is written by
    // written_ below, which is declared after dir and registry so that member order creates it
    // before SetUp builds the broker.
    ScopedEnv registry{"TV_REGISTRY", (dir / "registry.ini").c_str()};
    bool written_ = [this] {
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + dir.Path() + "\n");
        return true;
    }();
    RecordingHost rec;
    TOwnerForm* form = nullptr;
    TBrokers* broker = nullptr;
    std::vector<Message> messages;

private:
    CodedMessageHandler previous_;
};

// --- services and descriptions --------------------------------------------------------------

TEST_F(BrokersTest, ConnectsTheServicesOfTheMaskAndReadsTheProgramDescription) {
    // The fifth argument of CheckValue is an out parameter: name, report, two links, texts 4 to 6,
    // flag letter, flow letter and English name.
    rec.validator->On("CheckValue", [](TAutoObject::Args& a) {
        a[4] = VarArrayOf({"name", "REPORT1", "LINK1", "LINK2", "t4", "t5", "t6", "Y", "E", "english name"});
        return Variant(true);
    });
    broker->ServiceMask = 1 | kServiceValidator | kServiceCounter;
    broker->HostObject = rec.Host();
    ASSERT_TRUE(broker->ConnectServices());

    EXPECT_TRUE(broker->ValidatorService.IsObject());
    EXPECT_TRUE(broker->CounterService.IsObject());
    EXPECT_TRUE(broker->LookupService.IsEmpty());
    EXPECT_TRUE(rec.Calls("Com_F2Window").empty());

    // The limit goes to the validator before the check, then the check by position.
    ASSERT_GE(rec.log.size(), 4u);
    // The recorder logs a property write as its name with "=" appended; entries 0 and 1 come
    // before it.
    EXPECT_EQ(rec.log[2].member, "BaseLimited=");
    EXPECT_EQ(rec.log[2].args.back().AsString(), "H11");
    const RecordedCall& check = rec.log[3];
    EXPECT_EQ(check.member, "CheckValue");
    ASSERT_EQ(check.args.size(), 5u);
    EXPECT_EQ(check.args[0].AsString(), "ADMMB");
    EXPECT_EQ(check.args[1].AsString(), "06");
    EXPECT_EQ(check.args[2].AsString(), "DEMODB");
    // Argument 3 packs the program ID with the database name.
    EXPECT_TRUE(check.args[3] == VarArrayOf({"RVMI32", "DEMODB"}));

    EXPECT_EQ(broker->GetProgramName(), "name");
    EXPECT_EQ(broker->GetReportProgram(), "REPORT1");
    EXPECT_EQ(broker->GetProgramLinks(), "LINK1;LINK2");
    EXPECT_EQ(broker->ProgramText4 + broker->ProgramText5 + broker->ProgramText6, "t4t5t6");
    EXPECT_TRUE(broker->ProgramFlag);
    // Flag letter "Y" sets ProgramFlag and flow letter "E" gives 2.
    EXPECT_EQ(broker->FlowKind, 2);

    // A second connection asks only for what is missing.
    rec.log.clear();
    // Adding the look-up bit makes the second connection request only Com_F2Window; the validator
    // already held is not asked for again.
    broker->ServiceMask = 15;
    ASSERT_TRUE(broker->ConnectServices());
    EXPECT_EQ(rec.Calls("Com_F2Window").size(), 1u);
    EXPECT_TRUE(rec.Calls("Com_Validator").empty());
}

TEST_F(BrokersTest, ProgramDescriptionFlagsAndEnglishName) {
    struct Case {
        std::vector<Variant> description;
        std::string codePage;
        std::string name;
        bool flag;
        int flow;
    };
    // Only upper-case "Y" sets the flag. W, E and Z map to flows 1, 2 and 3, and any other letter,
    // lower case included, maps to 0. Under "437" the name is element 9 when the description has
    // one, otherwise element 0. A one-element description gives the defaults.
    const Case cases[] = {
        {{"n0", "", "", "", "", "", "", "N", "W"}, "936", "n0", false, 1},
        {{"n0", "", "", "", "", "", "", "y", "Z"}, "936", "n0", false, 3},
        {{"n0", "", "", "", "", "", "", "Y", "w"}, "936", "n0", true, 0},
        {{"n0", "", "", "", "", "", "", "", "", "en"}, "437", "en", false, 0},
        {{"n0", "", "", "", "", "", "", "", ""}, "437", "n0", false, 0},  // no element 9
        {{"n0"}, "936", "n0", false, 0},                                   // a short description
    };
    Connect();
    for (const Case& c : cases) {
        // The handler captures the current case by reference and is replaced before every
        // LoadProgramInfo, so each load reads its own description.
        rec.validator->On("CheckValue", [&c](TAutoObject::Args& a) {
            a[4] = Variant::ArrayOf(c.description);
            return Variant(true);
        });
        form->uiCodePage = c.codePage;
        broker->LoadProgramInfo();
        EXPECT_EQ(broker->ProgramName, c.name);
        EXPECT_EQ(broker->ProgramFlag, c.flag);
        EXPECT_EQ(broker->FlowKind, c.flow);
    }
    // A description the validator does not know leaves the name empty.
    rec.validator->On("CheckValue", [](TAutoObject::Args&) { return Variant(false); });
    broker->LoadProgramInfo();
    EXPECT_EQ(broker->ProgramName, "");
}

TEST_F(BrokersTest, ConnectingFailsWithoutAHostOrWhenTheHostFails) {
    // Neither a missing host, a non-object host nor a host whose Com_Counter call fails throws;
    // each makes ConnectServices answer false.
    EXPECT_FALSE(broker->ConnectServices());
    broker->HostObject = "not an object";
    EXPECT_FALSE(broker->ConnectServices());
    rec.host->Fails("Com_Counter", "no counter today");
    broker->HostObject = rec.Host();
    EXPECT_FALSE(broker->ConnectServices());
}

TEST_F(BrokersTest, SystemValuesComeInColumnsAndAreFoundWithoutLetterCase) {
    EXPECT_FALSE(broker->LoadSystemValues());  // no counter service
    Connect();
    // The array is indexed {column, row}: column 0 holds names and column 1 values, three rows in
    // all.
    rec.counter->On("GetSysInfo", [](TAutoObject::Args&) {
        Variant v = Variant::CreateArray({{0, 1}, {0, 2}});
        v.PutElement({0, 0}, "SYS001");
        v.PutElement({1, 0}, "2");
        v.PutElement({0, 1}, "sys003");
        v.PutElement({1, 1}, "Y");
        v.PutElement({0, 2}, "KLB002");
        v.PutElement({1, 2}, Variant());
        return v;
    });
    ASSERT_TRUE(broker->LoadSystemValues());
    // GetSysInfo receives the broker's CompanyID.
    EXPECT_EQ(rec.Calls("GetSysInfo").at(0).args.at(0).AsString(), "DEMO");
    EXPECT_EQ(broker->GetSysValue("SYS001"), "2");
    EXPECT_EQ(broker->GetSysValue("SYS003"), "Y");
    // A Null value still adds its name, at row 2.
    EXPECT_EQ(broker->SystemValues.IndexOfName("KLB002"), 2);  // an empty value is kept
    EXPECT_EQ(broker->GetSysValue(""), "");
    EXPECT_EQ(broker->GetSysValue("SYS999"), "");
    // An empty name is ignored, and setting an existing name replaces its value, so the count
    // stays 3.
    broker->SetSysValue("", "ignored");
    broker->SetSysValue("SYS001", "3");
    EXPECT_EQ(broker->SystemValues.Count(), 3);
    EXPECT_EQ(broker->GetSysValue("sys001"), "3");

    // A non-array answer makes the load fail.
    rec.counter->On("GetSysInfo", [](TAutoObject::Args&) { return Variant(); });
    EXPECT_FALSE(broker->LoadSystemValues());
}

TEST_F(BrokersTest, RecordLimitIsANumberCappedAtForty) {
    // MAX_RECORD is read from ServerValues on each call, so changing it between cases needs no
    // reload.
    const std::pair<const char*, int> cases[] = {{"120", 40}, {"abc", 0}, {"25", 25}, {"", 0}, {"40", 40}};
    for (const auto& [value, limit] : cases) {
        broker->ServerValues.SetValues("MAX_RECORD", value);
        EXPECT_EQ(broker->MaxRecordLimit(), limit) << value;
    }
}

// --- validator ------------------------------------------------------------------------------

TEST_F(BrokersTest, ValidatorCallsAnswerFalseWithoutAValidatorOrOnFailure) {
    // Without a validator both calls answer false and leave the caller's result unassigned.
    Variant result = "untouched";
    EXPECT_FALSE(broker->CheckValue("CMSMQ", "01", VarArrayOf({"EQTMJ"}), result));
    EXPECT_FALSE(broker->QueryData("NUMFD", "01", VarArrayOf({"EQTMJ"}), result));
    EXPECT_EQ(result.AsString(), "untouched");

    Connect();
    // A failing validator is swallowed into false rather than an exception.
    rec.validator->Fails("CheckValue", "database gone");
    EXPECT_FALSE(broker->CheckValue("CMSMQ", "01", VarArrayOf({"EQTMJ"}), result));

    // A validator without the limit property still checks.
    auto bare = std::make_shared<TRecorder>("Bare", rec.log);
    bare->On("QueryData", [](TAutoObject::Args& a) {
        a[4] = VarArrayOf({VarArrayOf({"row"})});
        return Variant(1);
    });
    broker->ValidatorService = Variant(DispatchPtr(bare));
    ASSERT_TRUE(broker->QueryData("NUMFD", "01", VarArrayOf({"EQTMJ"}), result));
    EXPECT_EQ(result[0][0].AsString(), "row");
    const RecordedCall call = rec.Calls("QueryData").at(0);
    EXPECT_EQ(call.args[0].AsString(), "NUMFD");
    // As with CheckValue, argument 2 is the broker's DatabaseName.
    EXPECT_EQ(call.args[2].AsString(), "DEMODB");
}

TEST_F(BrokersTest, QueryMaxSeqSendsTheKeyValuesAsTexts) {
    TClientDataSet cds("cdsMain");
    cds.FieldDefs().Add("TK001", ftString, 6);
    cds.FieldDefs().Add("TK002", ftInteger);
    cds.CreateDataSet();
    // One current record: TK001 "EQTMJ", TK002 7.
    cds.AppendRecord({"EQTMJ", 7});

    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "20240315", "TK001,"), kUnknownSeq);  // no validator
    Connect();
    // Argument 6 is the out parameter that carries the sequence.
    rec.validator->On("QueryMaxSeq", [](TAutoObject::Args& a) {
        a[6] = "20240315001";
        return Variant(true);
    });
    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "20240315", "TK001,"), "20240315001");
    // Each field named in the comma-terminated list adds the current record's value to argument 2,
    // in list order.
    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "20240315", "TK001,TK002,"), "20240315001");
    const std::vector<RecordedCall> calls = rec.Calls("QueryMaxSeq");
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].args.size(), 7u);
    EXPECT_TRUE(calls[0].args[2] == VarArrayOf({"EQTMJ"}));
    EXPECT_TRUE(calls[1].args[2] == VarArrayOf({"EQTMJ", "7"}));
    // The integer 7 is sent as the string "7".
    EXPECT_EQ(calls[1].args[2][1].Type(), varString);
    EXPECT_EQ(calls[0].args[1].AsString(), "TK001,");
    EXPECT_EQ(calls[0].args[3].AsString(), "20240315");
    EXPECT_EQ(calls[0].args[4].AsString(), "RVMI32");
    EXPECT_EQ(calls[0].args[5].AsString(), "DEMODB");

    // A refusal, an unknown field and a failing validator all answer "unKnow".
    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "", "NOSUCH,"), kUnknownSeq);
    rec.validator->On("QueryMaxSeq", [](TAutoObject::Args& a) {
        a[6] = "ignored";
        // A false answer discards whatever the validator wrote into argument 6.
        return Variant(false);
    });
    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "", "TK001,"), kUnknownSeq);
    rec.validator->Fails("QueryMaxSeq", "locked");
    EXPECT_EQ(broker->QueryMaxSeq(cds, "EQMTK", "", "TK001,"), kUnknownSeq);
}

// --- counter service ------------------------------------------------------------------------

TEST_F(BrokersTest, ServerProceduresCarryTheContextAndProgramNamesComeFromSimpleSql) {
    Variant result = "unassigned";
    // Without a counter, CallServerProc leaves the result unassigned and LookupProgramName falls
    // back to the code itself.
    broker->CallServerProc("SimpleSQL", VarArrayOf({"SELECT 1", "X"}), result);
    EXPECT_EQ(result.AsString(), "unassigned");
    EXPECT_EQ(broker->LookupProgramName("RVMI31"), "RVMI31");

    Connect();
    rec.counter->On("GETCOUNTER", [](TAutoObject::Args& a) -> Variant {
        const std::string sql = a[1][0].AsString();
        // Only SQL that names 'RVMI31' gets a row; anything else answers empty, which again yields
        // the code.
        if (sql.find("'RVMI31'") == std::string::npos) return Variant();
        // Column 0 is taken for a "936" interface and column 1 for "437".
        return VarArrayOf({VarArrayOf({"name", "english", "x", "y"})});
    });
    EXPECT_EQ(broker->LookupProgramName("RVMI31"), "name");
    form->uiCodePage = "437";
    EXPECT_EQ(broker->LookupProgramName("RVMI31"), "english");
    EXPECT_EQ(broker->LookupProgramName("NOSUCH"), "NOSUCH");
    // A quote in the code stays inside the literal.
    EXPECT_EQ(broker->LookupProgramName("A'B"), "A'B");

    const std::vector<RecordedCall> calls = rec.Calls("GETCOUNTER");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args[0].AsString(), "SimpleSQL");
    // Argument 1 carries the SQL, its column list, the database and "N"; argument 2 carries
    // company and database.
    EXPECT_TRUE(calls[0].args[1] == VarArrayOf({"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='RVMI31'",
                                                "MB002,MB011,MB012,MB013", "DEMODB", "N"}));
    EXPECT_TRUE(calls[0].args[2] == VarArrayOf({"DEMO", "DEMODB"}));
    // The quote is doubled, so "A'B" stays one SQL literal.
    EXPECT_EQ(calls[3].args[1][0].AsString(), "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='A''B'");
}

// --- look-up window service -----------------------------------------------------------------

TEST_F(BrokersTest, OpenLookupSendsTheRequestArrayByPosition) {
    Variant result;
    // Without a look-up service nothing is called and the result stays empty.
    broker->OpenLookup("CMSMQ", "01", Variant(), false, "", 0, false, "", "", "", result);  // no service
    EXPECT_TRUE(result.IsEmpty());

    Connect();
    broker->HostObject = rec.Host();
    // Right 35 sets element 15 and right 32 sets element 16; the second call shows 34 sets only
    // 16.
    form->rights = {35, 32};
    rec.lookup->On("F2GetData", [](TAutoObject::Args&) { return VarArrayOf({VarArrayOf({"EQ-001", "Pump"})}); });
    broker->OpenLookup("EQTMB", "02", VarArrayOf({"k"}), true, "EQ", 0, false, "t1", "t2", "t3", result);
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result[0][1].AsString(), "Pump");

    const RecordedCall call = rec.Calls("F2GetData").at(0);
    ASSERT_EQ(call.args.size(), 1u);
    const Variant& r = call.args[0];
    ASSERT_EQ(r.LowBound(1), 0);
    ASSERT_EQ(r.HighBound(1), 18);
    // Parent 0 puts the owner's handle at 7. Texts 1 to 3 appear reversed at 11 to 13, and the
    // BaseLimited server value is at 14. Element 17 is an object and 18 the user ID.
    const std::vector<Variant> expected{"EQTMB", "02", VarArrayOf({"k"}), true, "EQ", "DEMO", "DEMODB",
                                        static_cast<long long>(0x5150), 1, false, 0, "t3", "t2", "t1", "H11",
                                        true, true};
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) EXPECT_TRUE(r[i] == expected[i]) << "index " << i;
    EXPECT_TRUE(r[17].IsObject());
    EXPECT_EQ(r[18].AsString(), "DS");

    // A given parent window wins; rights 33/35 and 32/34 are separate flags.
    form->rights = {34};
    broker->OpenLookup("EQTMB", "02", Variant(), false, "", 77, true, "", "", "", result);
    const Variant r2 = rec.Calls("F2GetData").at(1).args[0];
    // A non-zero parent window replaces the owner's handle.
    EXPECT_EQ(r2[7].AsInteger(), 77);
    EXPECT_FALSE(r2[15].AsBoolean());
    EXPECT_TRUE(r2[16].AsBoolean());

    // Rows that are no array leave the result unassigned.
    rec.lookup->On("F2GetData", [](TAutoObject::Args&) { return Variant(); });
    Variant none;
    broker->OpenLookup("EQTMB", "02", Variant(), false, "", 0, false, "", "", "", none);
    EXPECT_TRUE(none.IsEmpty());
}

// In parameter mode the broker builds a 14-element request, hands it to the form with
// SetLookupRequest and calls no service. The boolean becomes 1 at index 3, and texts again appear
// reversed at 7 to 9.
TEST_F(BrokersTest, LookupParameterModeStoresTheRequestAndReturnModeAnswersFromTheForm) {
    Connect();
    form->lookupMode = 1;
    Variant result;
    broker->OpenLookup("EQTMB", "02", VarArrayOf({"k"}), true, "EQ", 0, false, "t1", "t2", "t3", result);
    EXPECT_TRUE(rec.Calls("F2GetData").empty());
    const Variant& r = form->request;
    ASSERT_EQ(r.HighBound(1), 13);
    const std::vector<Variant> expected{"EQTMB", "02", VarArrayOf({"k"}), 1, "EQ", "DEMODB", 0,
                                        "t3",    "t2", "t1",              "H11", "", "", "9"};
    for (int i = 0; i <= 13; ++i) EXPECT_TRUE(r[i] == expected[i]) << "index " << i;

    // Without text 3 the three texts are not passed.
    broker->OpenLookup("EQTMB", "02", Variant(), true, "EQ", 0, false, "t1", "t2", "", result);
    EXPECT_EQ(form->request[7].AsString() + form->request[8].AsString() + form->request[9].AsString(), "");

    // In return mode the result is the form's LookupReturnValue, again with no service call.
    form->lookupMode = 2;
    form->lookupReturn = VarArrayOf({VarArrayOf({"EQ-009"})});
    broker->OpenLookup("EQTMB", "02", Variant(), true, "EQ", 0, false, "", "", "", result);
    EXPECT_EQ(result[0][0].AsString(), "EQ-009");
    EXPECT_TRUE(rec.Calls("F2GetData").empty());
}

TEST_F(BrokersTest, PickersPassTheirArgumentsAndAnswers) {
    EXPECT_EQ(broker->PickDate(true, "20240315"), "");  // no service
    Connect();
    rec.lookup->On("ShowInputDay", [](TAutoObject::Args&) { return Variant("20240401"); });
    EXPECT_EQ(broker->PickDate(true, "20240315"), "20240401");
    // The date call packs its flag and date with the database name into one array.
    EXPECT_TRUE(rec.Calls("ShowInputDay").at(0).args.at(0) == VarArrayOf({true, "20240315", "DEMODB"}));

    int phraseAnswer = 0;
    rec.lookup->On("GetPhrase2", [&phraseAnswer](TAutoObject::Args& a) {
        // GetPhrase2 edits its fourth argument in place. Answer 0 keeps the edited text, while -1
        // clears the caller's text.
        a[3] = a[3].AsString() + " checked";
        return Variant(phraseAnswer);
    });
    std::string text = "oil";
    broker->PickPhrase(text);
    EXPECT_EQ(text, "oil checked");
    phraseAnswer = -1;
    broker->PickPhrase(text);
    EXPECT_EQ(text, "");
    const RecordedCall phrase = rec.Calls("GetPhrase2").at(0);
    // User then company, then the owner's handle.
    EXPECT_EQ(phrase.args[0].AsString() + phrase.args[1].AsString(), "DSDEMO");
    EXPECT_EQ(phrase.args[2].AsInteger(), 0x5150);

    rec.lookup->On("ShowCharaters", [](TAutoObject::Args&) { return Variant("chosen"); });
    Variant chars;
    broker->PickCharacters("v", 3, 0, "", "", chars);
    broker->PickCharacters("v", 3, 12, "OTHER", "ME", chars);
    EXPECT_EQ(chars.AsString(), "chosen");
    const std::vector<RecordedCall> calls = rec.Calls("ShowCharaters");
    EXPECT_TRUE(Variant::ArrayOf(calls[0].args) == VarArrayOf({"DS", "DEMO", "v", 3, "20816"}));
    // The answer lands in chars. Calls send user, company, value, count and code as text. A zero
    // code with empty names uses "20816" and the broker's own user and company, while the second
    // call shows the names come as company then user.
    EXPECT_TRUE(Variant::ArrayOf(calls[1].args) == VarArrayOf({"ME", "OTHER", "v", 3, "12"}));
}

TEST_F(BrokersTest, ACalculatorThatFailsAsksForANewerLookupClient) {
    Connect();
    // Success shows no message; a failure returns "" and shows E000032 with its text passed
    // through ToDisplayText.
    rec.lookup->On("GetCalcValue", [](TAutoObject::Args&) { return Variant("42"); });
    EXPECT_EQ(broker->ShowCalculator("6*7"), "42");
    EXPECT_TRUE(messages.empty());
    rec.lookup->Fails("GetCalcValue", "no such method in this version");
    EXPECT_EQ(broker->ShowCalculator("6*7"), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind + messages[0].code, "E000032");
    EXPECT_EQ(messages[0].args.at(0), "shown:" + Gb("请更新LookupWinC.dll"));
}

// --- host -----------------------------------------------------------------------------------

TEST_F(BrokersTest, RunProgramWithoutAHostAnswersMinusOneAndShowsNothing) {
    // A missing or Null host gives -1 with no message.
    Variant result;
    EXPECT_EQ(broker->RunProgram("RVMI31", "x", true, result), -1);
    broker->HostObject = Variant::Null();
    EXPECT_EQ(broker->RunProgram("RVMI31", "x", true, result), -1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BrokersTest, RunProgramPassesTheCallByPositionAndNamesTheFailure) {
    Connect();
    int answer = 0;
    // The fifth ExecWork argument is the out result, and the return value becomes RunProgram's
    // result.
    rec.host->On("ExecWork", [&answer](TAutoObject::Args& a) {
        a[4] = "host result";
        return Variant(answer);
    });
    // The counter supplies the program name that failure texts put in brackets.
    rec.counter->On("GETCOUNTER", [](TAutoObject::Args&) { return VarArrayOf({VarArrayOf({"Equipment"})}); });

    Variant result;
    EXPECT_EQ(broker->RunProgram("RVMI31", "param", true, result), 0);
    EXPECT_EQ(result.AsString(), "host result");
    const RecordedCall call = rec.Calls("ExecWork").at(0);
    ASSERT_EQ(call.args.size(), 5u);
    // Without a mode array of its own the call sends {0, 4, empty} at 2 and 2 at 3.
    EXPECT_TRUE(call.args[0] == VarArrayOf({"DS", "DEMO", "RVMI31", static_cast<long long>(0x5150)}));
    EXPECT_EQ(call.args[1].AsString(), "param");
    EXPECT_TRUE(call.args[2] == VarArrayOf({0, 4, Variant()}));
    EXPECT_EQ(call.args[3].AsInteger(), 2);
    EXPECT_TRUE(messages.empty());

    // A mode array of its own goes as it is.
    broker->RunProgram("RVMI31", "param", true, result, VarArrayOf({0, 0, Variant()}));
    EXPECT_TRUE(rec.Calls("ExecWork").at(1).args[2] == VarArrayOf({0, 0, Variant()}));

    answer = -3;
    // A negative answer is returned unchanged and shows E000032 with a text chosen by the code.
    EXPECT_EQ(broker->RunProgram("RVMI31", "param", true, result), -3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind + messages[0].code, "E000032");
    EXPECT_EQ(messages[0].args.at(0), Gb("[Equipment]作业程序启动时无法录入公用元件!"));

    // In a BIG5 interface the text and the name are converted like message texts.
    form->uiMode = 2;
    answer = -5;
    broker->RunProgram("RVMI31", "param", true, result);
    EXPECT_EQ(messages.back().args.at(0), FromUtf8("[Equipment]作業程序無運行作業權限!", CP_BIG5));

    answer = -9;
    form->uiMode = 0;
    broker->RunProgram("RVMI31", "param", true, result);
    // An answer without a text of its own still shows E000032, with an empty argument; passing
    // false suppresses the message altogether.
    EXPECT_EQ(messages.back().args.at(0), "");
    const std::size_t shown = messages.size();
    broker->RunProgram("RVMI31", "param", false, result);
    EXPECT_EQ(messages.size(), shown);
}

TEST_F(BrokersTest, RunWorkHandsTheParameterInTheModeArray) {
    Connect();
    rec.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    broker->RunWork("work", "p");
    const RecordedCall call = rec.Calls("ExecWork").at(0);
    ASSERT_EQ(call.args.size(), 5u);
    EXPECT_EQ(call.args[0].AsString(), "work");
    EXPECT_TRUE(call.args[1].IsEmpty());
    // RunWork sends the work name alone at 0, leaves 1 empty, and moves the parameter into the
    // mode array {6, 0, p}.
    EXPECT_TRUE(call.args[2] == VarArrayOf({6, 0, "p"}));
    EXPECT_EQ(call.args[3].AsInteger(), 0);
}

// --- e-sign ---------------------------------------------------------------------------------

Variant Job(int size) {
    // Element 1 is the integer 101 and every other element the text "j" plus its index, so each
    // position can be traced into the queued record.
    std::vector<Variant> items;
    for (int i = 0; i < size; ++i) items.emplace_back(i == 1 ? Variant(101) : Variant("j" + IntToStr(i)));
    return Variant::ArrayOf(items);
}

TEST_F(BrokersTest, QueuingAnESignJobBuildsTheRecordAndCallByPosition) {
    Connect();
    int answer = 0;
    rec.counter->On("GETCOUNTER", [&answer](TAutoObject::Args&) { return Variant(answer); });

    // Kind 1 queues through GETCOUNTER "INSERTEFJOB". Answer 0 returns true and shows I200007.
    ASSERT_TRUE(broker->SendToSignFlow(1, Job(14)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind + messages[0].code, "I200007");
    RecordedCall call = rec.Calls("GETCOUNTER").at(0);
    EXPECT_EQ(call.args[0].AsString(), "INSERTEFJOB");
    ASSERT_EQ(call.args[1].HighBound(1), 0);
    Variant jobCall = call.args[1][0];
    ASSERT_EQ(jobCall.HighBound(1), 11);
    Variant record = jobCall[4];
    ASSERT_EQ(record.HighBound(1), 16);
    // The record is user, company and program, then job element 1 as text, element 2, element 0,
    // and elements 3 to 13 in order.
    const std::vector<Variant> expectedRecord{"DS", "DEMO", "RVMI32", "101", "j2", "j0", "j3", "j4", "j5",
                                              "j6", "j7",   "j8",     "j9",  "j10", "j11", "j12", "j13"};
    for (int i = 0; i <= 16; ++i) EXPECT_TRUE(record[i] == expectedRecord[i]) << "record " << i;
    EXPECT_EQ(record[3].Type(), varString);
    // The call carries company, program, job element 6, user, the record, "N", an empty text, two
    // Nulls, another empty text, the UI code page and a tag. Without "§" in ProgramText5 the tag
    // is "SP7".
    const std::vector<Variant> expectedCall{"DEMO", "RVMI32", "j6", "DS", record, "N", "", Variant::Null(),
                                            Variant::Null(), "", "936", "SP7"};
    for (int i = 0; i <= 11; ++i) EXPECT_TRUE(jobCall[i] == expectedCall[i]) << "call " << i;

    // The 16-element form: record tail from elements 14, 15; elements 12, 13 before the tag.
    broker->ProgramText5 = Gb("版本§8");
    ASSERT_TRUE(broker->SendToSignFlow(1, Job(16)));
    jobCall = rec.Calls("GETCOUNTER").at(1).args[1][0];
    ASSERT_EQ(jobCall.HighBound(1), 13);
    EXPECT_EQ(jobCall[4][15].AsString() + jobCall[4][16].AsString(), "j14j15");
    EXPECT_EQ(jobCall[11].AsString() + jobCall[12].AsString(), "j12j13");
    EXPECT_EQ(jobCall[13].AsString(), "SP8");
}

TEST_F(BrokersTest, ESignJobFailures) {
    // The bytes of "§" across two other characters are not the character.
    broker->ProgramText5 = Gb("啊歙");
    // The two bytes of "§" do occur, but across character boundaries, so the tag below must stay
    // "SP7".
    ASSERT_NE(broker->ProgramText5.find("\xA1\xEC"), std::string::npos);

    Variant answer;
    rec.counter->On("GETCOUNTER", [&answer](TAutoObject::Args&) { return answer; });
    // The handler is set, but the counter is not connected yet, so nothing is queued and nothing
    // is shown.
    EXPECT_FALSE(broker->SendToSignFlow(1, Job(14)));  // no counter service: nothing queued
    EXPECT_TRUE(messages.empty());

    Connect();
    struct Case {
        Variant answer;
        bool result;
        std::string message;
    };
    // Answer 1 shows E200128 and 2 shows E200129; other answers and an empty one fail silently.
    const Case cases[] = {{1, false, "E200128"}, {2, false, "E200129"}, {5, false, ""}, {Variant(), false, ""}};
    for (const Case& c : cases) {
        messages.clear();
        answer = c.answer;
        EXPECT_EQ(broker->SendToSignFlow(1, Job(14)), c.result);
        EXPECT_EQ(messages.empty() ? "" : messages[0].kind + messages[0].code, c.message);
    }
    EXPECT_EQ(rec.Calls("GETCOUNTER").at(0).args[1][0][11].AsString(), "SP7");
    // The failures without a message of their own leave a trace in the alert log.
    std::string logged;
    // Every file the broker wrote under the scratch Log folder is read into one text.
    for (const auto& file : std::filesystem::directory_iterator(dir / "Log"))
        logged += dir.Read("Log/" + file.path().filename().string());
    EXPECT_NE(logged.find("UnDefined Error from Counter"), std::string::npos) << logged;
    messages.clear();
    const std::size_t calls = rec.Calls("GETCOUNTER").size();
    // A 15-element job and a non-array are refused before GETCOUNTER, as the unchanged call count
    // shows.
    EXPECT_FALSE(broker->SendToSignFlow(1, Job(15)));
    EXPECT_FALSE(broker->SendToSignFlow(1, "not a job"));
    EXPECT_EQ(rec.Calls("GETCOUNTER").size(), calls);
    EXPECT_FALSE(broker->SendToSignFlow(7, Job(14)));
}

TEST_F(BrokersTest, PagerAndLinkMessageHandOffs) {
    Connect();
    auto pager = std::make_shared<TRecorder>("Pager", rec.log);
    pager->On("ShowSendPallas");
    // Kind 2 creates the pager through this registered class name, which is unregistered right
    // after the call.
    RegisterAutomationClass("KLBPagerC.Class1", [pager] { return DispatchPtr(pager); });
    EXPECT_TRUE(broker->SendToSignFlow(2, VarArrayOf({"doc-1", "x"})));
    UnregisterAutomationClass("KLBPagerC.Class1");
    const RecordedCall page = rec.Calls("ShowSendPallas").at(0);
    // User, then company with program, then the first job element, then empty.
    EXPECT_TRUE(Variant::ArrayOf(page.args) == VarArrayOf({"DS", VarArrayOf({"DEMO", "RVMI32"}), "doc-1", Variant()}));

    rec.host->On("ExecWork", [](TAutoObject::Args&) { return Variant(0); });
    // Kind 3 names the link from the counter's first row and sends it to TMCI05 through ExecWork.
    rec.counter->On("GETCOUNTER", [](TAutoObject::Args&) { return VarArrayOf({VarArrayOf({"Running <volume>"})}); });
    EXPECT_FALSE(broker->SendToSignFlow(3, "TK001='EQTMJ' AND \"x\""));
    const RecordedCall link = rec.Calls("ExecWork").at(0);
    ASSERT_EQ(link.args.size(), 5u);
    EXPECT_TRUE(link.args[0] == VarArrayOf({"DS", "DEMO", "TMCI05"}));
    EXPECT_TRUE(link.args[1][0] == VarArrayOf({"0"}));
    EXPECT_EQ(link.args[1][1][2].AsString(),
              "<A href=\"ardx://Tarvo/DEMO/RVMI32/query/TK001='EQTMJ' AND %22x%22\">Running &lt;volume&gt;</A>");
    EXPECT_TRUE(link.args[2] == VarArrayOf({0, 4, Variant()}));
    EXPECT_EQ(link.args[3].AsInteger(), 2);
}

TEST_F(BrokersTest, UserSettingsSqlAndHostVersionGoThroughTheirCalls) {
    // Without a host the version is -1.
    EXPECT_EQ(broker->HostVersion(), -1);
    Connect();
    rec.host->On("DependencyVersion", [](TAutoObject::Args&) { return Variant(8000); });
    rec.host->On("CallHelp");
    // Only GetUserDefine answers "1"; every other GETCOUNTER call, SimpleSQL included, answers
    // empty.
    rec.counter->On("GETCOUNTER", [](TAutoObject::Args& a) -> Variant {
        return a[0].AsString() == "GetUserDefine" ? Variant("1") : Variant();
    });
    EXPECT_EQ(broker->HostVersion(), 8000);
    broker->CallHelp(VarArrayOf({"RVM", "811320000"}));
    EXPECT_TRUE(rec.Calls("CallHelp").at(0).args.at(0) == VarArrayOf({"RVM", "811320000"}));

    EXPECT_EQ(broker->GetUserDefine("InputSettings003/IsColorManage"), "1");
    broker->SetUserDefine("InputSettings003/IsColorManage", "0");
    broker->SetUserDefine("Global/Font", "SimSun", true);
    EXPECT_TRUE(broker->SimpleSql("SELECT MQ002 FROM $$CMSMQ CMSMQ", "MQ002").IsEmpty());
    const std::vector<RecordedCall> calls = rec.Calls("GETCOUNTER");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].args[1] == VarArrayOf({"DEMO", "DS", "RVMI32", "InputSettings003/IsColorManage"}));
    EXPECT_TRUE(calls[1].args[1] == VarArrayOf({"DEMO", "DS", "RVMI32", "InputSettings003/IsColorManage", "0"}));
    // With the third argument true, the program ID at position 2 is replaced by twenty asterisks.
    EXPECT_EQ(calls[2].args[1][2].AsString(), "********************");
    EXPECT_TRUE(calls[3].args[1] == VarArrayOf({"SELECT MQ002 FROM $$CMSMQ CMSMQ", "MQ002", "DEMODB", "N"}));
}

TEST_F(BrokersTest, HostMessagesComeFromTheHostCatalogue) {
    // Without a host the message is empty.
    EXPECT_EQ(broker->GetHostMessage("E", "000032"), "");
    Connect();
    // GetMessage receives the kind and the code as its first two arguments.
    rec.host->On("GetMessage", [](TAutoObject::Args& a) { return Variant(a[0].AsString() + a[1].AsString() + " %s"); });
    EXPECT_EQ(broker->GetHostMessage("E", "000032"), "E000032 %s");
}

}  // namespace
}  // namespace tv::test
