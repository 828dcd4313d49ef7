// The root data module: connecting to the application server, the audit fields and the FLAG
// counter, writing fields, code checks through the host's validator, key conditions and the
// code-page handlers; against the in-process server with demo data where a server answers.

#include <gtest/gtest.h>

#include "DataTestSupport_p.h"
#include "ProbeModule_p.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"

namespace tv::test {
namespace {

// --- local: no server needed ---

class RadicalLocalTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = Construct<TTestForm>(nullptr);
        broker = Construct<TBrokers>(form);
        broker->UserID = "clerk";
        broker->CompanyID = "DEMO";
        broker->UserGroup = "CLERK";
        dm = Construct<TdmProbe>(form);
        dm->Brokers = broker;
        dm->Today = "20240315";
        ds = dm->cdsProbe;
        ds->CreateDataSet();
    }
    void TearDown() override { Free(form); }
    // A stored record with the given FLAG, in edit state.
    void StoredRecordInEdit(const char* flag) {
        ds->Append();
        ds->FieldByName("FLAG").SetAsString(flag);
        ds->FieldByName("MODIFIER").SetAsString("old");
        ds->Post();
        ds->MergeChangeLog();
        ds->Edit();
    }
    std::string V(const char* f) { return ds->FieldByName(f).AsString(); }

    MessageRecorder messages;
    TTestForm* form = nullptr;
    TBrokers* broker = nullptr;
    TdmProbe* dm = nullptr;
    TClientDataSet* ds = nullptr;
};

// FillAuditFields on an appended record copies the broker's company, user and group and the
// module's Today into the audit fields and marks FLAG -1. The second call runs under another user
// id, so an unchanged CREATOR shows that an already marked record is not stamped again.
TEST_F(RadicalLocalTest, AnInsertedRecordGetsItsCreatorOnce) {
    ds->Append();
    dm->FillAuditFields(*ds);
    EXPECT_EQ(V("COMPANY"), "DEMO");
    EXPECT_EQ(V("CREATOR"), "clerk");
    EXPECT_EQ(V("USR_GROUP"), "CLERK");
    // Today is the eight-character day "20240315", and CREATE_DATE receives exactly that text with
    // no time part added.
    EXPECT_EQ(V("CREATE_DATE"), "20240315") << "the day alone, although the field is 17 wide";
    EXPECT_EQ(V("FLAG"), "-1");
    broker->UserID = "other";
    dm->FillAuditFields(*ds);
    EXPECT_EQ(V("CREATOR"), "clerk") << "a record already marked is not stamped again";
}

// A stored count n is marked as -(n+1): an empty FLAG acts as 0 and gives -1, and 5 gives -6. At
// 999 the mark wraps to 0 rather than -1000. A stored value that is already negative means the
// record was marked in this session, so both FLAG and MODIFIER are left alone.
TEST_F(RadicalLocalTest, TheFlagCountsModificationsModuloAThousand) {
    const struct {
        const char* stored;
        const char* marked;
        bool stamped;
    } cases[] = {
        {"", "-1", true}, {"0", "-1", true}, {"5", "-6", true}, {"998", "-999", true},
        {"999", "0", true},                 // not negative: saved as 0
        {"-3", "-3", false},                 // changed in this session already
    };
    for (const auto& c : cases) {
        // All cases share one loop, so the trace labels each failure with the stored FLAG it
        // started from.
        SCOPED_TRACE(c.stored);
        StoredRecordInEdit(c.stored);
        dm->FillAuditFields(*ds);
        EXPECT_EQ(V("FLAG"), c.marked);
        EXPECT_EQ(V("MODIFIER"), c.stamped ? "clerk" : "old");
        // Cancel leaves edit state before the next iteration appends its own record.
        ds->Cancel();
    }
}

// FinalizeFlags with true turns a mark into the count that is saved: -1 becomes 1 and -6 becomes
// 6, while the wrapped 0 and a positive 7 pass unchanged. The dataset ends in browse state.
TEST_F(RadicalLocalTest, FinalizingMakesTheMarkPositive) {
    const struct {
        const char* marked;
        const char* saved;
    } cases[] = {{"-1", "1"}, {"-6", "6"}, {"0", "0"}, {"7", "7"}};
    for (const auto& c : cases) {
        StoredRecordInEdit(c.marked);
        ds->Post();
        dm->FinalizeFlags(*ds, true);
        EXPECT_EQ(V("FLAG"), c.saved) << c.marked;
        EXPECT_EQ(ds->State(), dsBrowse);
    }
}

// FillNullFields gives null text fields "" and null numbers 0. It does this while a field's
// OnValidate handler is detached, so the AMT counter stays at 0, and it puts the handler back
// afterwards.
TEST_F(RadicalLocalTest, NullFieldsGetEmptyTextAndZeroWithoutTheirHandlers) {
    int validations = 0;
    ds->FieldByName("AMT").OnValidate = [&validations](TField&) { ++validations; };
    ds->Append();
    dm->FillNullFields(*ds);
    EXPECT_FALSE(ds->FieldByName("CODE").IsNull());
    EXPECT_EQ(V("CODE"), "");
    EXPECT_EQ(V("AMT"), "0");
    EXPECT_EQ(validations, 0);
    EXPECT_TRUE(ds->FieldByName("AMT").OnValidate) << "the handler is back afterwards";
    // NAME is read-only and still receives the empty text, so the fill writes past the ReadOnly
    // flag.
    EXPECT_EQ(V("NAME"), "") << "read-only fields are filled too";
    EXPECT_TRUE(ds->FieldByName("NAME").ReadOnly());
    // NOTE may stay null or become empty; either outcome passes.
    EXPECT_TRUE(ds->FieldByName("NOTE").IsNull() || V("NOTE").empty());
}

// NAME holds 4 bytes, and SetFieldValue cuts text only at a character boundary. "ABC" followed by
// a multi-byte character would put that character's first byte in position 4, so the whole
// character is dropped and 3 bytes remain. The two characters of "测试" end exactly at byte 4 and
// fit. Each write restores ReadOnly afterwards.
TEST_F(RadicalLocalTest, SetFieldValueWritesReadOnlyFieldsWithoutSplittingCharacters) {
    ds->Append();
    TField& name = ds->FieldByName("NAME");  // 4 bytes, read-only
    // ce is the text G returns for a single character; in the cases below that text is longer than
    // one byte.
    const std::string ce = G("测");
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"AB", "AB"},
        {"ABC" + ce, "ABC"},              // the 4th byte starts a character: 3 bytes
        {G("测试") + "X", G("测试")},     // the 4th byte ends one: 4 bytes
        {"ABCD", "ABCD"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetFieldValue(&name, c.text));
        EXPECT_EQ(name.AsString(), c.stored);
        EXPECT_TRUE(name.ReadOnly()) << "the flag is restored";
    }
    // Outside SetFieldValue the field still refuses a write with EDatabaseError, so the permission
    // lasts only for that call.
    EXPECT_THROW(name.SetAsString("x"), EDatabaseError) << "still read-only to everyone else";
    // A null field pointer gives false and nothing is written.
    EXPECT_FALSE(SetFieldValue(nullptr, "x"));

    // Numbers go through their text-entry handler (commas removed there).
    EXPECT_TRUE(SetFieldValue(&ds->FieldByName("QTY"), "1,234.5"));
    // The typed "1,234.5" reaches QTY as 1234.5 because numbers go through the field's text-entry
    // handler, not a direct float write.
    EXPECT_DOUBLE_EQ(ds->FieldByName("QTY").AsFloat(), 1234.5);
    // 300 characters is far past the 4-byte NAME and the 20-byte CODE, yet the memo field keeps
    // all of it.
    const std::string longText(300, 'x');
    EXPECT_TRUE(SetFieldValue(&ds->FieldByName("NOTE"), longText));
    EXPECT_EQ(V("NOTE"), longText) << "memo fields are never cut";
}

// BuildKeyCondition turns each listed key that names a field into name=value and joins the parts
// with " and ". Texts are quoted with doubled quotes (O'Neil becomes 'O''Neil'), and numbers are
// written bare. An alias replaces a key's name by position and may bring its own prefix (T.K1). A
// prefixed key such as X.CUR is found as CUR. MISSING is skipped, and a list with no existing
// field yields "".
TEST_F(RadicalLocalTest, KeyConditions) {
    ds->Append();
    ds->FieldByName("CODE").SetAsString("O'Neil");
    ds->FieldByName("QTY").SetAsFloat(5);
    ds->FieldByName("CUR").SetAsString("RMB");
    const struct {
        const char *keys, *table, *aliases, *condition;
    } cases[] = {
        {"CODE,QTY", "EQTTK", "", "EQTTK.CODE='O''Neil' and EQTTK.QTY=5"},
        {"CODE,QTY", "", "", "CODE='O''Neil' and QTY=5"},
        {"CODE,QTY", "EQTTK", "T.K1,K2", "T.K1='O''Neil' and T.K2=5"},
        {"X.CUR,MISSING,QTY", "A", "C1", "A.C1='RMB' and A.QTY=5"},
        {"MISSING", "A", "", ""},
    };
    for (const auto& c : cases) {
        // Starting from "stale" checks that the result replaces the out-parameter, including the
        // empty result.
        std::string condition = "stale";
        dm->BuildKeyCondition(*ds, c.keys, condition, c.table, c.aliases);
        EXPECT_EQ(condition, c.condition) << c.keys << " / " << c.aliases;
    }
}

// A translation from the form ("sCreator" here) wins over the built-in label. CREATE_DATE's
// eight-digit day is displayed as a date with time down to milliseconds.
TEST_F(RadicalLocalTest, AuditFieldsAreShownReadOnlyWithTranslatedCaptions) {
    form->translations["sCreator"] = "Entered by";
    dm->SetAuditFieldLabels(*ds);
    EXPECT_EQ(ds->FieldByName("CREATOR").DisplayLabel(), "Entered by");
    EXPECT_EQ(ds->FieldByName("COMPANY").DisplayLabel(), G("公司编号"));
    ds->Append();
    ds->FieldByName("CREATE_DATE").SetAsString("20240315");
    EXPECT_EQ(ds->FieldByName("CREATE_DATE").DisplayText(), "2024/03/15 00:00:00:000");
    // ShowAuditFields only switches Visible; FLAG is still read-only once shown.
    dm->ShowAuditFields(*ds, false);
    EXPECT_FALSE(ds->FieldByName("FLAG").Visible());
    dm->ShowAuditFields(*ds, true);
    EXPECT_TRUE(ds->FieldByName("FLAG").Visible());
    EXPECT_TRUE(ds->FieldByName("FLAG").ReadOnly());
    // The match ignores case: "usr_group" counts as the USR_GROUP audit field.
    EXPECT_TRUE(TdmRadical::IsAuditField("usr_group"));
    EXPECT_FALSE(TdmRadical::IsAuditField("TK001"));
}

// The form's converters here add and strip angle brackets, so each direction can be seen in the
// results. Typed "<abc>" is stored as "abc", displayed again as "<abc>", and the label gains
// brackets too. DATE already has its own handlers, which stay and turn "2024/03/15" into
// "20240315".
TEST_F(RadicalLocalTest, CodePageHandlersConvertTextFieldsThatHaveNone) {
    form->toDisplay = [](const std::string& s) { return "<" + s + ">"; };
    form->fromDisplay = [](const std::string& s) { return s.substr(1, s.size() - 2); };
    dm->InstallCodePageHandlers();
    ds->Append();
    ds->FieldByName("CODE").SetText("<abc>");
    EXPECT_EQ(V("CODE"), "abc") << "typed text converted for storage";
    EXPECT_EQ(ds->FieldByName("CODE").DisplayText(), "<abc>");
    EXPECT_EQ(ds->FieldByName("CODE").DisplayLabel(), "<CODE>");
    ds->FieldByName("DATE").SetText("2024/03/15");
    EXPECT_EQ(V("DATE"), "20240315") << "a field with its own handlers keeps them";
}

// Stored texts are in the database's code page and labels in the program's: a field's value must
// take the database conversion, its label the display one, and an audit label (converted when it
// was set) no second one.
TEST_F(RadicalLocalTest, StoredTextsTakeTheDatabaseConversionAndLabelsTheDisplayOne) {
    // Each converter leaves a distinct trace: display wraps in <>, fromDisplay prefixes "!",
    // fromDatabase wraps in [], and toDatabase strips the first and last character. A stored "abc"
    // rather than "!..." therefore proves that typed text took the database conversion.
    form->toDisplay = [](const std::string& s) { return "<" + s + ">"; };
    form->fromDisplay = [](const std::string& s) { return "!" + s; };
    // Like the converter, an empty text stays empty.
    form->fromDatabase = [](const std::string& s) { return s.empty() ? s : "[" + s + "]"; };
    form->toDatabase = [](const std::string& s) { return s.size() > 1 ? s.substr(1, s.size() - 2) : s; };
    // The labels are set before the handlers are installed. The CREATOR label captured here must
    // come through the install unchanged.
    dm->SetAuditFieldLabels(*ds);
    const std::string creatorLabel = ds->FieldByName("CREATOR").DisplayLabel();
    dm->InstallCodePageHandlers();
    EXPECT_EQ(ds->FieldByName("CODE").DisplayLabel(), "<CODE>");
    EXPECT_EQ(ds->FieldByName("CREATOR").DisplayLabel(), creatorLabel) << "an audit label converted once";
    ds->Append();
    struct Case {
        std::string field, typed, stored, shown;
    };
    // CODE holds 20 bytes: an edit with a text handler has no limit, so the handler cuts, and
    // never through a character.
    const std::string x19(19, 'x');
    const std::vector<Case> cases = {
        {"CODE", "[abc]", "abc", "[abc]"},
        {"CREATOR", "[clerk]", "clerk", "[clerk]"},
        {"CODE", "", "", ""},
        {"CODE", "[" + x19 + G("测") + "]", x19, "[" + x19 + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + " " + c.typed);
        ds->FieldByName(c.field).SetText(c.typed);
        EXPECT_EQ(V(c.field.c_str()), c.stored) << "typed text stored in the database's code page";
        EXPECT_EQ(ds->FieldByName(c.field).DisplayText(), c.shown);
        EXPECT_EQ(ds->FieldByName(c.field).Text(), c.shown) << "the edit text as well";
    }
    // After Clear the value is null; the display text is empty, not a converted pair of brackets.
    ds->FieldByName("CODE").Clear();
    EXPECT_EQ(ds->FieldByName("CODE").DisplayText(), "") << "a null value shows empty";
}

// --- against the application server ---

class RadicalServerTest : public DemoInstallationBackendTest {};

// Connecting to the local address creates the server object inside this process. After login the
// broker holds the server's values, the lookup server is connected, cdsMain is open and Today is
// the current day as yyyymmdd.
TEST_P(RadicalServerTest, ConnectsInProcessForTheLocalAddress) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    // No daemon listens anywhere: the server object was created in this process.
    EXPECT_TRUE(dm->AppServer.IsObject());
    EXPECT_EQ(s.broker->GetServerValue("M11_TABLE"), "EQTTK");
    EXPECT_EQ(s.broker->GetServerValue("USER_GROUP"), "ADMIN");
    EXPECT_TRUE(dm->IsLocalServer());
    EXPECT_TRUE(dm->scLookUpData->Connected()) << "the lookup-window server is reached beside it";
    EXPECT_TRUE(dm->cdsMain->Active()) << "the main data opened as part of the login";
    EXPECT_EQ(dm->Today, FormatDateTime("yyyymmdd", Date()));
}

// The broker asks to log in with an unknown ProgramID. ConnectServer returns false, the main
// dataset stays closed even though it has a provider name, and no server values are stored.
TEST_P(RadicalServerTest, ARefusedLoginOpensNothing) {
    Session s;
    auto* dm = Construct<TdmBase>(s.form);
    dm->Brokers = s.broker;
    dm->cdsMain->ProviderName = "pvdMain";
    s.broker->ProgramID = "NOSUCH";
    EXPECT_FALSE(dm->ConnectServer());
    EXPECT_FALSE(dm->cdsMain->Active());
    EXPECT_EQ(s.broker->ServerValues.Count(), 0);
}

class RemoteAddressTest : public DemoInstallationTest {
protected:
    RemoteAddressTest() {
        address_ = "127.0.0.2";
        port_ = 1;  // nothing listens there
    }
};

TEST_F(RemoteAddressTest, AnotherAddressUsesTheSocketAndItsErrorsReachTheCaller) {
    Session s;
    auto* dm = Construct<TdmBase>(s.form);
    dm->Brokers = s.broker;
    // The socket's failure propagates as an Exception instead of a false return, and MIDAS keeps
    // the address it tried.
    EXPECT_THROW(dm->ConnectServer(), Exception);
    EXPECT_EQ(dm->MIDAS->Address(), "127.0.0.2");
    EXPECT_FALSE(dm->IsLocalServer());
}

// CheckCode looks the field's text up in CMSMV. A found code returns true and fills values as an
// array. For an unknown code the severity decides the outcome: "E" shows a message and throws
// EAbort, and "N" shows nothing and returns false. "W" shows a message, then throws EAbort when
// the recorded answer is 2 or returns false when it is 1. Every message shown names the field CODE
// as its first argument.
TEST_P(RadicalServerTest, CodeChecksAskTheValidator) {
    MessageRecorder messages;
    Session s;
    auto* dm = Construct<TdmProbe>(s.form);
    dm->Brokers = s.broker;
    TClientDataSet& ds = dm->NewRecord();
    TField& code = ds.FieldByName("CODE");
    Variant values;

    code.SetAsString("E001");
    EXPECT_TRUE(dm->CheckCode(code, "CMSMV", "E", values, Variant()));
    ASSERT_TRUE(values.IsArray());

    const struct {
        const char* severity;
        int answer;
        bool aborts;
        const char* shown;
    } refusals[] = {
        {"E", 1, true, "E;000001"}, {"W", 1, false, "W;000004"}, {"W", 2, true, "W;000004"}, {"N", 1, false, ""},
    };
    code.SetAsString("E999");
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string(r.severity) + " " + std::to_string(r.answer));
        messages.shown.clear();
        messages.answers = {r.answer};
        // result starts as true, so a false can only come from CheckCode itself.
        bool aborted = false, result = true;
        try {
            result = dm->CheckCode(code, "CMSMV", r.severity, values, Variant());
        } catch (const EAbort&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, r.aborts);
        if (!aborted) {
            EXPECT_FALSE(result);
        }
        EXPECT_EQ(messages.Codes(), r.shown);
        // Only a non-empty expected code means a message exists whose arguments can be read.
        if (*r.shown) {
            EXPECT_EQ(messages.shown[0].args.at(0), "CODE");
        }
    }

    // An empty field is not asked about: even without a validator it passes.
    code.SetAsString("");
    // The validator and its service mask are removed, so a true result with no message proves the
    // empty-text check comes before any validator use.
    s.broker->ValidatorService.Clear();
    s.broker->ServiceMask = 0;
    messages.shown.clear();
    EXPECT_TRUE(dm->CheckCode(code, "CMSMV", "E", values, Variant()));
    EXPECT_EQ(messages.Codes(), "");
}

// CheckCodeAndFill copies the looked-up values into the listed fields by position. NOTE gets the
// first value, MISSING uses up the second without a field, and CUR gets the third cut to four
// characters.
TEST_P(RadicalServerTest, CheckAndFillCopiesTheValuesInListOrder) {
    MessageRecorder messages;
    Session s;
    auto* dm = Construct<TdmProbe>(s.form);
    dm->Brokers = s.broker;
    TClientDataSet& ds = dm->NewRecord();
    TField& code = ds.FieldByName("CODE");

    code.SetAsString("E002");
    Variant values;
    ASSERT_TRUE(dm->LookupCode(code, "CMSMV", values, Variant()));
    ASSERT_TRUE(values.IsArray());
    ASSERT_TRUE(dm->CheckCodeAndFill(code, "CMSMV", "N", Variant(), "NOTE,MISSING,CUR"));
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), VarToStr(values[values.LowBound(1)]));
    EXPECT_EQ(ds.FieldByName("CUR").AsString(), VarToStr(values[values.LowBound(1) + 2]).substr(0, 4));

    // LookupCodeValues puts the element count first and the values after it. On a miss it returns
    // false with a single element holding 0.
    Variant counted;
    ASSERT_TRUE(dm->LookupCodeValues(code, "CMSMV", counted, Variant()));
    ASSERT_EQ(counted[0].AsInteger(), values.ElementCount());
    EXPECT_EQ(VarToStr(counted[1]), VarToStr(values[values.LowBound(1)]));
    code.SetAsString("E999");
    EXPECT_FALSE(dm->LookupCodeValues(code, "CMSMV", counted, Variant()));
    EXPECT_EQ(counted.ElementCount(), 1);
    EXPECT_EQ(counted[0].AsInteger(), 0);

    // An emptied code clears what it filled.
    code.SetAsString("");
    EXPECT_TRUE(dm->CheckCodeAndFill(code, "CMSMV", "E", Variant(), "NOTE,CUR"));
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "");
    EXPECT_EQ(ds.FieldByName("CUR").AsString(), "");
    EXPECT_EQ(messages.Codes(), "");
}

// The key texts are taken in list order: CUR "R501", then CODE. That key already exists in EQTTK,
// so severity "E" shows a message and aborts, while a number absent from the table passes. After
// Post the dataset is no longer in edit state, and the check returns true without asking.
TEST_P(RadicalServerTest, DuplicateKeysAreRefused) {
    MessageRecorder messages;
    Session s;
    auto* dm = Construct<TdmProbe>(s.form);
    dm->Brokers = s.broker;
    TClientDataSet& ds = dm->NewRecord();
    ds.FieldByName("CUR").SetAsString("R501");
    TField& code = ds.FieldByName("CODE");
    code.SetAsString("20240110001");
    // The check takes the key fields' texts in list order: type, then number.
    EXPECT_THROW(dm->CheckDuplicate(code, "EQTTK", "E", "CUR,CODE"), EAbort);
    EXPECT_EQ(messages.Codes(), "E;000002");
    code.SetAsString("20991231001");
    EXPECT_TRUE(dm->CheckDuplicate(code, "EQTTK", "E", "CUR,CODE"));
    code.SetAsString("20240110001");
    ds.Post();
    messages.shown.clear();
    EXPECT_TRUE(dm->CheckDuplicate(code, "EQTTK", "E", "CUR,CODE")) << "outside edit state nothing is asked";
    EXPECT_EQ(messages.Codes(), "");
}

// RefreshToday reads the day from the server object. Once AppServer is cleared the call changes
// nothing, so Today keeps "kept".
TEST_P(RadicalServerTest, TodayComesFromTheServer) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    dm->Today.clear();
    dm->RefreshToday();
    EXPECT_EQ(dm->Today, FormatDateTime("yyyymmdd", Date()));
    dm->AppServer.Clear();
    dm->Today = "kept";
    dm->RefreshToday();
    EXPECT_EQ(dm->Today, "kept") << "without a server object nothing changes";
}

// Every server test runs once for each backend HubBackends yields, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, RadicalServerTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
