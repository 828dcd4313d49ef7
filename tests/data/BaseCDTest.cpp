// The base data module: the main data set opened through the server's provider in packets of
// the user's record limit with its record total, saving with the FLAG counter and a reconcile
// error from a concurrent change, the query column lists, number sizes, decimal groups,
// currency decimals, typed and shown numbers, the display settings and the base-data rights.

#include <gtest/gtest.h>

#include <functional>

#include "DataTestSupport_p.h"
#include "ProbeModule_p.h"
#include "platform/data/DataSetField.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"
#include "schema/Installation.h"

namespace tv::test {
namespace {

// Runs once for each back end from HubBackends on the demo installation's data; AddDocuments adds
// headers on top of that data, so totals are read from the store instead of being assumed.
class BaseServerTest : public DemoInstallationBackendTest {
protected:
    // More headers than fit in one packet, each with one line.
    void AddDocuments(int count) {
        // Each header gets a three-digit suffix counting from 1, so up to 999 keys stay distinct;
        // each one carries FLAG 1, as a saved record does, and the admin user's audit fields.
        auto db = Db();
        Installation in(*db);
        for (int i = 0; i < count; ++i) {
            const std::string no = "20240301" + ZeroPad(3, i + 1);
            in.Put("EQTTK", {{"TK001", "R501"}, {"TK002", no}, {"TK003", "20240301"}, {"TK004", "N"}, {"TK005", ""},
                             {"TK006", 0}, {"TK007", 0}, {"TK008", "N"}, {"TK010", "E001"}, {"TK011", ""},
                             {"COMPANY", "DEMO"}, {"CREATOR", "admin"}, {"USR_GROUP", "ADMIN"},
                             {"CREATE_DATE", "20240301"}, {"FLAG", 1}});
        }
    }
    // Counts every header in the table, the demo rows as well as those added, which is the figure
    // TotalRecords must match.
    int StoredHeaders() { return std::stoi(One("SELECT COUNT(*) FROM EQTTK")); }
};

// With 45 added headers and a limit of 40, the first open fetches one packet of 40 while
// TotalRecords already holds the table's count. The walk counts the first record, then each Next
// that does not reach Eof. So visited equals the total only if packets are fetched during
// scrolling.
TEST_P(BaseServerTest, OpensInPacketsOfTheRecordLimitAndFetchesWhileScrolling) {
    AddDocuments(45);
    Session s;
    auto* dm = s.Connected<TdmBase>();
    TClientDataSet& main = *dm->cdsMain;
    EXPECT_EQ(main.PacketRecords, 40) << "the user's limit of 40";
    EXPECT_EQ(main.RecordCount(), 40);
    EXPECT_EQ(dm->TotalRecords, StoredHeaders());
    EXPECT_EQ(dm->MainTable, "EQTTK");
    EXPECT_EQ(dm->KeyFields, "TK001,TK002");
    EXPECT_TRUE(dm->cdsMainColor->Active()) << "the colour companion opens with it";
    EXPECT_EQ(main.FieldByName("CREATOR").DisplayLabel(), G("录入者"));

    // Scrolling past the last fetched record fetches the next packet.
    int visited = 1;
    main.First();
    while (true) {
        main.Next();
        if (main.Eof()) break;
        ++visited;
    }
    EXPECT_EQ(visited, dm->TotalRecords);
    EXPECT_GT(s.form->recordChanges, 40) << "the form hears of every record change";

    // With FetchOnScroll off and the data set reopened, the walk stops after the 40 records of the
    // first packet.
    dm->FetchOnScroll = false;
    dm->cdsMain->Close();
    dm->cdsMain->Open();
    main.First();
    visited = 1;
    while (true) {
        main.Next();
        if (main.Eof()) break;
        ++visited;
    }
    EXPECT_EQ(visited, 40) << "without fetching on scroll the first packet is all";
}

// MAX_RECORD from the server sets the packet size: 100 is capped at the user's 40, 7 is used as
// is, and empty or non-numeric text gives 20.
TEST_P(BaseServerTest, PacketSizeFollowsTheServerValue) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    const struct {
        const char* value;
        int packet;
    } cases[] = {{"100", 40}, {"7", 7}, {"", 20}, {"abc", 20}};
    for (const auto& c : cases) {
        // Each case builds its own module wired to the session's broker and application server, so
        // OpenMainData reads the server value set just before; the module has no owner and is
        // freed at the end of the case.
        auto* fresh = Construct<TdmBase>(nullptr);  // the form owns a module of this class already
        fresh->Brokers = s.broker;
        fresh->cdsMain->SetRemoteConnection(nullptr);
        fresh->cdsMain->SetRemoteServer(dm->AppServer.AsDispatch());
        fresh->cdsMain->ProviderName = "pvdMain";
        fresh->AppServer = dm->AppServer;
        s.broker->ServerValues.SetValues("MAX_RECORD", c.value);
        ASSERT_TRUE(fresh->OpenMainData());
        EXPECT_EQ(fresh->cdsMain->PacketRecords, c.packet) << c.value;
        Free(fresh);
    }
}

// For each of three users, fetching everything yields as many records as TotalRecords, so the
// total counts only the records that user's data set returns.
TEST_P(BaseServerTest, TheRecordTotalIsTheUsersShare) {
    for (const char* user : {"admin", "clerk", "viewer"}) {
        SCOPED_TRACE(user);
        Session s(user);
        auto* dm = s.Connected<TdmBase>();
        dm->cdsMain->FetchAll();
        EXPECT_EQ(dm->TotalRecords, dm->cdsMain->RecordCount());
    }
}

// In add mode, Append fills the company, creator, group and creation date from the session and
// sets FLAG to -1. It also gives text fields empty text instead of null and number fields 0.
TEST_P(BaseServerTest, ANewHeaderGetsItsAuditFieldsAndDefaults) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    s.form->mode = fmAdd;
    TClientDataSet& main = *dm->cdsMain;
    main.Append();
    EXPECT_EQ(main.FieldByName("COMPANY").AsString(), "DEMO");
    EXPECT_EQ(main.FieldByName("CREATOR").AsString(), "admin");
    EXPECT_EQ(main.FieldByName("USR_GROUP").AsString(), "ADMIN");
    EXPECT_EQ(main.FieldByName("CREATE_DATE").AsString(), dm->Today);
    EXPECT_EQ(main.FieldByName("FLAG").AsString(), "-1");
    EXPECT_FALSE(main.FieldByName("TK009").IsNull()) << "text fields get empty text";
    EXPECT_EQ(main.FieldByName("TK006").AsString(), "0") << "numbers get 0";

    // The form's record check stands before the post.
    main.FieldByName("TK001").SetAsString("R502");
    main.FieldByName("TK002").SetAsString("20240401001");
    main.FieldByName("TK003").SetAsString("20240401");
    // With headCheck false the form's check refuses the record: Post throws EAbort and the data
    // set stays in insert state, so the record can be corrected and posted again.
    s.form->headCheck = false;
    EXPECT_THROW(main.Post(), EAbort);
    EXPECT_EQ(main.State(), dsInsert);
    s.form->headCheck = true;
    main.Post();
    ASSERT_TRUE(dm->ApplyChanges(main));
    // The stored FLAG is 1, not the -1 held on the client before the save.
    EXPECT_EQ(One("SELECT FLAG FROM EQTTK WHERE TK002 = '20240401001'"), "1") << "a new record is saved with 1";
    EXPECT_EQ(One("SELECT CREATOR FROM EQTTK WHERE TK002 = '20240401001'"), "admin");
}

// A saved record starts with FLAG 1. Editing marks it -2, the negative of the stored value plus
// one, and a second edit before saving leaves that -2 in place. The server then stores 2 and
// records the modifier. After a fresh read the same steps turn 2 into 3.
TEST_P(BaseServerTest, FlagRoundTripsThroughTheServer) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    TClientDataSet& main = *dm->cdsMain;
    const Variant key = Variant::ArrayOf({Variant("R501"), Variant("20240112001")});
    std::string refused;
    // The handler collects each reconcile error's message and context so a failed save shows why
    // in the assertion output.
    main.OnReconcileError = [&refused](TDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
        refused += e.Message() + " (" + e.Context() + ")";
    };
    ASSERT_TRUE(main.Locate("TK001;TK002", key));
    ASSERT_EQ(main.FieldByName("FLAG").AsString(), "1");
    s.form->mode = fmEdit;
    main.Edit();
    main.FieldByName("TK009").SetAsString("first");
    main.Post();
    // A second edit before saving keeps the first stamp and mark.
    main.Edit();
    EXPECT_EQ(main.FieldByName("FLAG").AsString(), "-2");
    main.FieldByName("TK009").SetAsString("second");
    main.Post();
    ASSERT_TRUE(dm->ApplyChanges(main)) << refused;
    EXPECT_EQ(One("SELECT FLAG FROM EQTTK WHERE TK002 = '20240112001'"), "2");
    EXPECT_EQ(One("SELECT MODIFIER FROM EQTTK WHERE TK002 = '20240112001'"), "admin");
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20240112001'"), "second");

    // Once more after a fresh read: 2 becomes 3.
    main.Close();
    main.Open();
    ASSERT_TRUE(main.Locate("TK001;TK002", key));
    main.Edit();
    main.FieldByName("TK009").SetAsString("third");
    main.Post();
    ASSERT_TRUE(dm->ApplyChanges(main));
    EXPECT_EQ(One("SELECT FLAG FROM EQTTK WHERE TK002 = '20240112001'"), "3");
}

TEST_P(BaseServerTest, SavingAgainWithoutReadingAgain) {
    // The module's own save, and a bare client data set on the same provider: each change of
    // the record just saved goes through on the next save.
    Session s;
    auto* dm = s.Connected<TdmBase>();
    TClientDataSet bare("cdsBare");
    bare.SetRemoteServer(dm->AppServer.AsDispatch());
    bare.ProviderName = "pvdMain";
    // Each case pairs a data set with its save: the module's ApplyChanges, or ApplyUpdates with no
    // errors allowed on the bare data set, which counts as saved when it reports zero errors.
    struct Case {
        const char* what;
        TClientDataSet* ds;
        std::function<bool()> save;
    } cases[] = {
        {"module", dm->cdsMain, [dm] { return dm->ApplyChanges(*dm->cdsMain); }},
        {"bare", &bare, [&bare] { return bare.ApplyUpdates(0) == 0; }},
    };
    s.form->mode = fmEdit;
    for (const Case& c : cases) {
        if (!c.ds->Active()) c.ds->Open();  // after the module's saves
        std::string refused;
        c.ds->OnReconcileError = [&refused](TDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
            refused += e.Message() + " (" + e.Context() + ")";
        };
        ASSERT_TRUE(c.ds->Locate("TK001;TK002", Variant::ArrayOf({Variant("R501"), Variant("20240112001")})));
        // The stored TK009 after each save names the data set and the round, so a save that
        // changed nothing would leave the previous text and fail the check.
        for (const std::string remark : {"first", "second", "third"}) {
            c.ds->Edit();
            c.ds->FieldByName("TK009").SetAsString(std::string(c.what) + " " + remark);
            c.ds->Post();
            ASSERT_TRUE(c.save()) << c.what << " " << remark << ": " << refused;
            EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20240112001'"), std::string(c.what) + " " + remark);
        }
        // The handler captures refused, which ends with this iteration, so it is removed before
        // the loop moves on.
        c.ds->OnReconcileError = nullptr;
    }
}

// Both sessions edit the same record from the same read. Session a saves first and raises the
// stored FLAG to 2, and then b's save is refused with one reconcile error, which its handler
// skips. The stored text stays a's and FLAG stays 2.
TEST_P(BaseServerTest, AConcurrentChangeComesBackAsAReconcileError) {
    Session first, second;
    auto* a = first.Connected<TdmBase>();
    auto* b = second.Connected<TdmBase>();
    first.form->mode = second.form->mode = fmEdit;
    const Variant key = Variant::ArrayOf({Variant("R501"), Variant("20240112001")});
    int reconcileErrors = 0;
    b->cdsMain->OnReconcileError = [&reconcileErrors](TDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& action) {
        ++reconcileErrors;
        action = raSkip;
    };
    for (TdmBase* dm : {a, b}) {
        ASSERT_TRUE(dm->cdsMain->Locate("TK001;TK002", key));
        dm->cdsMain->Edit();
        dm->cdsMain->FieldByName("TK009").SetAsString(dm == a ? "from a" : "from b");
        dm->cdsMain->Post();
    }
    ASSERT_TRUE(a->ApplyChanges(*a->cdsMain));
    EXPECT_FALSE(b->ApplyChanges(*b->cdsMain));
    EXPECT_EQ(reconcileErrors, 1);
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20240112001'"), "from a") << "no lost update";
    EXPECT_EQ(One("SELECT FLAG FROM EQTTK WHERE TK002 = '20240112001'"), "2");
}

// The body is a nested data set read through the header's qryBody field. Filling its audit fields
// marks the edited line -2, like a header. Once the header is posted and saved, the stored line
// gets 2 and the client's line is updated to 2 as well.
TEST_P(BaseServerTest, FlagsOfNestedLinesAreFinalizedWithTheirHeader) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    TClientDataSet& main = *dm->cdsMain;
    TClientDataSet body("cdsBody1");
    body.SetDataSetField(dynamic_cast<TDataSetField*>(&main.FieldByName("qryBody")));
    ASSERT_TRUE(main.Locate("TK001;TK002", Variant::ArrayOf({Variant("R501"), Variant("20240112001")})));
    body.Open();
    ASSERT_GT(body.RecordCount(), 0);
    s.form->mode = fmEdit;
    main.Edit();
    body.Edit();
    dm->FillAuditFields(body);
    body.FieldByName("TL013").SetAsString("checked");
    body.Post();
    EXPECT_EQ(body.FieldByName("FLAG").AsString(), "-2");
    main.Post();
    ASSERT_TRUE(dm->ApplyChanges(main));
    EXPECT_EQ(One("SELECT FLAG FROM EQTTL WHERE TL002 = '20240112001' AND TL003 = '0001'"), "2");
    EXPECT_EQ(One("SELECT TL013 FROM EQTTL WHERE TL002 = '20240112001' AND TL003 = '0001'"), "checked");
    EXPECT_EQ(body.FieldByName("FLAG").AsString(), "2");
}

// LoadNumberFieldSizes reads the digits.decimals size of a table's number fields into NumberSizes
// as name=value pairs; a size already present is not overwritten, and after the call with an empty
// table name the list holds 3 entries.
TEST_P(BaseServerTest, NumberSizesComeFromTheServer) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    dm->LoadNumberFieldSizes("EQTTL");
    EXPECT_EQ(dm->NumberSizes.Values("TL008"), "10.2");
    EXPECT_EQ(dm->NumberSizes.Values("TL010"), "12.2");
    dm->NumberSizes.SetValues("TL008", "5.1");
    dm->LoadNumberFieldSizes("EQTTL");
    EXPECT_EQ(dm->NumberSizes.Values("TL008"), "5.1") << "a size already known stays";
    dm->LoadNumberFieldSizes("");
    EXPECT_EQ(dm->NumberSizes.Count(), 3);
}

// GetCurrencyDecimals looks a code up in the currency table by the kind of figure asked for, with
// prices and money kept apart. An unknown code gives 0 and is cached, as the count for XXX shows,
// and an empty code gives -1.
TEST_P(BaseServerTest, CurrencyDecimalsComeFromTheCurrencyTable) {
    MessageRecorder messages;
    Session s;
    auto* dm = Construct<TdmProbe>(s.form);
    dm->Brokers = s.broker;
    TClientDataSet& ds = dm->NewRecord();
    const struct {
        const char* code;
        TCurrencyDigitType type;
        int decimals;
    } cases[] = {{"RMB", cdtPrice, 4}, {"RMB", cdtMoney, 2}, {"JPY", cdtMoney, 0}, {"JPY", cdtPrice, 2},
                 {"XXX", cdtMoney, 0},    // unknown: all zero
                 {"R'B", cdtMoney, 0},    // a quote stays inside the value
                 {"", cdtMoney, -1}};
    for (const auto& c : cases) EXPECT_EQ(dm->GetCurrencyDecimals(c.code, c.type), c.decimals) << c.code;
    EXPECT_EQ(dm->CurrencyCache.count("XXX"), 1u);

    // A registration: the amount takes the money decimals of the currency in CUR.
    dm->RegisterCurrencyField("cdsProbeCUR", cdtMoney, "cdsProbe:AMT");
    ds.FieldByName("CUR").SetAsString("JPY");
    // GetFieldDecimals follows the registration to the record's CUR value, while false skips that
    // step and finds no decimals, so -1. USD is not among the cases above yet gives 2 from the
    // table.
    EXPECT_EQ(dm->GetFieldDecimals("AMT"), 0);
    EXPECT_EQ(dm->GetFieldDecimals("AMT", false), -1) << "without the currency step";
    ds.FieldByName("CUR").SetAsString("USD");
    EXPECT_EQ(dm->GetFieldDecimals("AMT"), 2);
    // With AMT formatted by USD's two decimals, 1234.567 shows as 1,234.57, and the edit format
    // allows up to two decimals.
    dm->ApplyCurrencyDecimals(&ds, nullptr, "");
    ds.FieldByName("AMT").SetAsFloat(1234.567);
    EXPECT_EQ(ds.FieldByName("AMT").DisplayText(), "1,234.57") << "money style rounds to the decimals";
    EXPECT_EQ(ds.FieldByName("AMT").GetPublished("EditFormat").AsString(), "##0.##");

    // The local currency stands for "SYS003".
    s.broker->SetSysValue("SYS003", "JPY");
    // The registration names SYS003 in place of a field, so QTY's decimals follow that system
    // value, JPY, whose price decimals are 2, as in the cases above; no message is shown on any of
    // these steps.
    dm->RegisterCurrencyField("SYS003", cdtPrice, "cdsProbe:QTY");
    EXPECT_EQ(dm->GetFieldDecimals("QTY"), 2);
    EXPECT_EQ(messages.Codes(), "");
}

// --- number handling without a server ---

class NumberTest : public ::testing::Test {
protected:
    // The broker and module are owned by the form, so freeing the form in TearDown frees them;
    // NewRecord gives the probe's data set whose fields the tests type into.
    void SetUp() override {
        form = Construct<TTestForm>(nullptr);
        broker = Construct<TBrokers>(form);
        dm = Construct<TdmProbe>(form);
        dm->Brokers = broker;
        ds = &dm->NewRecord();
    }
    void TearDown() override { Free(form); }

    MessageRecorder messages;
    TTestForm* form = nullptr;
    TBrokers* broker = nullptr;
    TdmProbe* dm = nullptr;
    TClientDataSet* ds = nullptr;
};

// QTY has size 10.2 and is in the two-decimal group. Typed text is parsed, with thousands
// separators allowed, and rounded half away from zero to two places, so 2.675 gives 2.68. It is
// then checked against the limit 99999999.99. A value beyond the limit or its negative is refused
// with one message naming the field's label and the limit, and the field is left at 0. Blank or
// unreadable text gives 0 with no message.
TEST_F(NumberTest, TypedNumbersAreRoundedAndHeldWithinTheirSize) {
    dm->NumberSizes.Add("QTY=10.2");
    dm->SetDecimalGroup(2, "cdsProbe:QTY,AMT");
    TField& qty = ds->FieldByName("QTY");
    const struct {
        const char* typed;
        double stored;
        const char* message;
        const char* argument;
    } cases[] = {
        {"12345678.994", 12345678.99, "", ""},
        {"12345678.995", 12345679.00, "", ""},
        {"99999999.99", 99999999.99, "", ""},
        {"100000000", 0, "E;100280", "99999999.99"},
        {"123456789", 0, "E;100280", "99999999.99"},
        {"-123456789", 0, "E;100288", "-99999999.99"},
        {"1,234.5", 1234.5, "", ""},
        {"2.675", 2.68, "", ""},
        {"-2.675", -2.68, "", ""},
        {"", 0, "", ""},
        {"abc", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.shown.clear();
        // Setting 7 first means a stored 0 afterwards shows that the typed text was handled, not
        // left over.
        qty.SetAsFloat(7);
        qty.SetText(c.typed);  // never raises
        EXPECT_DOUBLE_EQ(qty.AsFloat(), c.stored);
        EXPECT_EQ(messages.Codes(), c.message);
        if (*c.message) {
            EXPECT_EQ(messages.shown[0].args.at(0), G("本次运行量"));
            EXPECT_EQ(messages.shown[0].args.at(1), c.argument);
        }
    }
}

// Size 4.2 with no decimal group: the value is not rounded, but 99.4 still exceeds the limit 99
// and is refused.
TEST_F(NumberTest, TheLimitHasNoFractionWithoutDecimals) {
    dm->NumberSizes.Add("QTY=4.2");
    TField& qty = ds->FieldByName("QTY");
    qty.SetText("98.5");  // no group: decimals -1, the value is kept as typed
    EXPECT_DOUBLE_EQ(qty.AsFloat(), 98.5);
    EXPECT_EQ(messages.Codes(), "");
    qty.SetText("99.4");  // the limit of a field without decimals has no fraction
    EXPECT_EQ(messages.Codes(), "E;100280");
    EXPECT_EQ(messages.shown[0].args.at(1), "99");
    EXPECT_DOUBLE_EQ(qty.AsFloat(), 0);
}

// The quantity settings decide the shown text of a grouped field: AutoZero pads to the group's two
// decimals and Thousand adds separators, so 1234.5 becomes 1,234.50 with both on.
TEST_F(NumberTest, NumbersShowByTheDisplaySettings) {
    dm->SetDecimalGroup(2, "cdsProbe:QTY");
    TField& qty = ds->FieldByName("QTY");
    qty.SetAsFloat(1234.5);
    const struct {
        bool autoZero, thousand;
        const char* shown;
    } cases[] = {{false, true, "1,234.5"}, {true, true, "1,234.50"}, {true, false, "1234.50"}, {false, false, "1234.5"}};
    for (const auto& c : cases) {
        dm->QuantityFieldAutoZero = c.autoZero;
        dm->QuantityFieldThousand = c.thousand;
        EXPECT_EQ(qty.DisplayText(), c.shown);
    }
    EXPECT_EQ(qty.GetPublished("EditFormat").AsString(), "##0.##");
    // A field in no group, registration or quantity list keeps its plain text.
    ds->FieldByName("AMT").SetAsFloat(1234.5);
    // Decimals of -1 give an edit format with seven optional decimals and a shown text without
    // thousands separators.
    dm->ApplyNumberFormat("cdsProbe:AMT", -1, false);
    EXPECT_EQ(ds->FieldByName("AMT").DisplayText(), "1234.5");
    EXPECT_EQ(ds->FieldByName("AMT").GetPublished("EditFormat").AsString(), "##0.#######");
}

// Fields in QuantityFields take the quantity decimals from sys068, or 3 when it is unset. Names
// match only as whole words in the dataset:field list, so TL00 finds nothing, and an empty name
// gives -1. A group's list may span lines, and GroupDecimals gives -1 for a group never set.
TEST_F(NumberTest, DecimalsByQuantityGroupAndWholeWords) {
    dm->QuantityFields = "cdsProbe:QTY;cdsBody1:TL008";
    EXPECT_EQ(dm->GetFieldDecimals("QTY"), 3) << "sys068 unset: 3";
    EXPECT_EQ(dm->GetFieldDecimals("TL008"), 3);
    EXPECT_EQ(dm->GetFieldDecimals("TL00"), -1) << "whole words only";
    EXPECT_EQ(dm->GetFieldDecimals(""), -1);
    dm->SetDecimalGroup(4, "cdsProbe:AMT\r\nX");
    EXPECT_EQ(dm->GetFieldDecimals("AMT"), 4);
    EXPECT_EQ(dm->GetFieldDecimals("X"), 4);
    EXPECT_EQ(dm->GroupDecimals(4), 4);
    EXPECT_EQ(dm->GroupDecimals(5), -1);
    // The quantity decimals are read once.
    auto* other = Construct<TdmProbe>(nullptr);
    other->Brokers = broker;
    broker->SetSysValue("sys068", "1");
    other->QuantityFields = "Q";
    EXPECT_EQ(other->GetFieldDecimals("Q"), 1);
    broker->SetSysValue("sys068", "5");
    EXPECT_EQ(other->GetFieldDecimals("Q"), 1);
    Free(other);
}

// ApplyNumberFormat leaves the display of a field that already has OnGetText to that handler, but
// still adds OnSetText to number fields. Text fields such as CODE, unknown fields and unknown data
// sets are passed over without error.
TEST_F(NumberTest, FormatsGoOnlyWhereNoHandlerIs) {
    int own = 0;
    TField& amt = ds->FieldByName("AMT");
    amt.OnGetText = [&own](TField&, std::string& t, bool) {
        ++own;
        t = "own";
    };
    dm->ApplyNumberFormat("cdsProbe:AMT,CODE,NOSUCH;nodataset:AMT", 2, false);
    EXPECT_EQ(amt.DisplayText(), "own");
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(amt.OnSetText) << "the set-text handler is added";
    EXPECT_FALSE(ds->FieldByName("CODE").OnSetText) << "not a number field";
}

// The cache is filled directly, so no server is needed. HookCurrencyField makes a change of CUR
// reformat the registered AMT: JPY gives no decimals, so 1234.5 shows as 1,235, and RMB gives two,
// so 1,234.50.
TEST_F(NumberTest, ACurrencyFieldReformatsItsAmountsWhenItChanges) {
    dm->CurrencyCache["JPY"] = TCurrencySetting{"JPY", {2, 0, 2, 0}};
    dm->CurrencyCache["RMB"] = TCurrencySetting{"RMB", {4, 2, 4, 2}};
    dm->RegisterCurrencyField("cdsProbeCUR", cdtMoney, "cdsProbe:AMT");
    TField& cur = ds->FieldByName("CUR");
    TField& amt = ds->FieldByName("AMT");
    dm->HookCurrencyField(cur);
    amt.SetAsFloat(1234.5);
    cur.SetAsString("JPY");
    EXPECT_EQ(amt.GetPublished("EditFormat").AsString(), "##0.");
    EXPECT_EQ(amt.DisplayText(), "1,235") << "no decimals for the yen, halves away from zero";
    cur.SetAsString("RMB");
    EXPECT_EQ(amt.GetPublished("EditFormat").AsString(), "##0.##");
    EXPECT_EQ(amt.DisplayText(), "1,234.50");

    // A currency field with a change handler of its own keeps it.
    int own = 0;
    TField& code = ds->FieldByName("CODE");
    code.OnChange = [&own](TField&) { ++own; };
    // Hooking keeps the field's existing OnChange, which still runs once for the change.
    dm->HookCurrencyField(code);
    code.SetAsString("x");
    EXPECT_EQ(own, 1);
}

// cdsMainAfterScroll tells the form of the record change; an exception thrown by the form does not
// leave the call, and the form's count still rises to 1.
TEST_F(NumberTest, TheFormsReactionToAScrollNeverStopsIt) {
    form->throwOnRecordChange = true;
    EXPECT_NO_THROW(dm->cdsMainAfterScroll(*ds));
    EXPECT_EQ(form->recordChanges, 1);
}

// The select setters drop the first column, turn "as" aliases into plain aliases and upper-case
// the columns. Any join between the table and WHERE is kept as written, and without WHERE the join
// runs to the end of the text.
TEST_F(NumberTest, SelectTextsGiveTheQueryColumns) {
    dm->SetMainSelect("select MultiSelected, TK001 as Doc, TK002, TK003 from EQTTK where 1=1");
    EXPECT_EQ(dm->MainSelectColumns, "TK001 DOC, TK002, TK003");
    const struct {
        const char *text, *columns, *join;
    } cases[] = {
        {"SELECT X, TL003, TL004 AS EQ FROM EQTTL", "TL003, TL004 EQ", ""},
        {"select x, TL004, (select max(MJ003) from EQTMJ) as N from EQTTL Left Join EQTMJ on MJ002 = TL004 where 1=1",
         "TL004, (SELECT MAX(MJ003) FROM EQTMJ) N", " Left Join EQTMJ on MJ002 = TL004 "},
        {"select x, TL004 from EQTTL inner join A on 1=1", "TL004", " inner join A on 1=1"},
        {"select x, TL004 from EQTTL right join A on 1=1 where y", "TL004", " right join A on 1=1 "},
    };
    for (const auto& c : cases) {
        dm->SetDetailSelect(c.text);
        EXPECT_EQ(dm->DetailSelectColumns, c.columns) << c.text;
        EXPECT_EQ(dm->DetailJoin, c.join) << c.text;
    }
}

// SetKeyFields ignores a list that differs only in case, keeping the upper-case TK001,TK002; a
// different list replaces it.
TEST_F(NumberTest, KeyFieldsChangeOnlyForADifferentList) {
    dm->SetKeyFields("TK001,TK002");
    dm->SetKeyFields("tk001,tk002");
    EXPECT_EQ(dm->KeyFields, "TK001,TK002");
    dm->SetKeyFields("TK002");
    EXPECT_EQ(dm->KeyFields, "TK002");
}

// --- display settings and base-data rights, with the server ---

TEST_P(BaseServerTest, DisplaySettingsComeFromTheUsersSettings) {
    {
        auto db = Db();
        Installation in(*db);
        // The stored settings for admin set QuantityFieldAutoZero false, MoneyFieldThousand TRUE
        // and MoneyFieldAutoZero no, and leave QuantityFieldThousand out; loading shows that the
        // case of TRUE is ignored and that no reads as false.
        in.Put("KLBMU", {{"MU001", "DEMO"}, {"MU002", "admin"}, {"MU003", "RVMI32"}, {"MU004", "NumberFieldsSetting"},
                         {"MU005", "<NumberFieldsSetting><QuantityFieldAutoZero>false</QuantityFieldAutoZero>"
                                   "<MoneyFieldThousand>TRUE</MoneyFieldThousand><MoneyFieldAutoZero>no"
                                   "</MoneyFieldAutoZero></NumberFieldsSetting>"}});
    }
    Session s;
    auto* dm = Construct<TdmProbe>(s.form);
    dm->Brokers = s.broker;
    // Both thousand flags start false, so a true value after loading can only come from the
    // settings or from a missing element.
    dm->QuantityFieldThousand = dm->MoneyFieldThousand = false;
    dm->LoadNumberDisplaySettings();
    EXPECT_FALSE(dm->QuantityFieldAutoZero);
    EXPECT_TRUE(dm->QuantityFieldThousand) << "a missing element gives true";
    EXPECT_TRUE(dm->MoneyFieldThousand);
    EXPECT_FALSE(dm->MoneyFieldAutoZero);

    // A user without settings keeps what the module has.
    s.broker->UserID = "viewer";
    dm->QuantityFieldAutoZero = false;
    dm->LoadNumberDisplaySettings();
    EXPECT_FALSE(dm->QuantityFieldAutoZero);
}

// With BaseLimited on, CheckBaseDataRights under D11 refuses the lines whose equipment is not in
// service. It lists the keys of the first four denied lines as document type, number and line
// joined by dashes and separated by semicolons. It adds ";..." because a fifth line is also
// denied, and it leaves the data set on the first denied line.
TEST_P(BaseServerTest, BaseDataRightsListTheFirstDeniedLines) {
    {
        // Six lines; only EQ-001 is still in service, the others are retired (MJ009 = '3').
        auto db = Db();
        Installation in(*db);
        db->Exec("UPDATE EQTMJ SET MJ009 = '3' WHERE MJ002 <> 'EQ-001'", {});
        in.Put("EQTTK", {{"TK001", "R501"}, {"TK002", "20240320001"}, {"TK003", "20240320"}, {"TK004", "N"},
                         {"TK005", ""}, {"TK006", 0}, {"TK007", 0}, {"TK008", "N"}, {"TK010", "E001"}, {"TK011", ""},
                         {"COMPANY", "DEMO"}, {"CREATOR", "manager"}, {"USR_GROUP", "MGR"},
                         {"CREATE_DATE", "20240320"}, {"FLAG", 1}});
        for (int i = 1; i <= 6; ++i)
            in.Put("EQTTL", {{"TL001", "R501"}, {"TL002", "20240320001"}, {"TL003", ZeroPad(4, i)},
                             {"TL004", "EQ-00" + std::to_string(i)}, {"TL008", 1}, {"TL009", 0}, {"TL010", 1},
                             {"TL014", "N"}, {"COMPANY", "DEMO"}, {"CREATOR", "manager"}, {"FLAG", 1}});
    }
    Session s("manager");
    auto* dm = s.Connected<TdmBase>();
    ASSERT_EQ(s.broker->GetServerValue("BaseLimited"), "Y");
    TClientDataSet& main = *dm->cdsMain;
    TClientDataSet body("cdsBody1");
    body.SetDataSetField(dynamic_cast<TDataSetField*>(&main.FieldByName("qryBody")));
    ASSERT_TRUE(main.Locate("TK001;TK002", Variant::ArrayOf({Variant("R501"), Variant("20240320001")})));
    body.Open();
    ASSERT_EQ(body.RecordCount(), 6);
    body.Last();

    std::string denied;
    EXPECT_FALSE(dm->CheckBaseDataRights(&body, "D11", denied));
    const std::string no = "20240320001";
    std::string expected;
    for (int i = 2; i <= 5; ++i) expected += (i > 2 ? ";" : "") + std::string("R501-") + no + "-" + ZeroPad(4, i);
    EXPECT_EQ(denied, expected + ";...");
    EXPECT_EQ(body.FieldByName("TL003").AsString(), "0002") << "the data set stands on the first denied line";

    // The first line alone is allowed.
    body.First();
    for (int i = 0; i < 5; ++i) {
        body.Last();
        body.Delete();
    }
    // denied starts non-empty so the check can show that a passing call clears it.
    denied = "stale";
    EXPECT_TRUE(dm->CheckBaseDataRights(&body, "D11", denied)) << "one line of one allowed";
    EXPECT_EQ(denied, "");
    EXPECT_TRUE(dm->CheckBaseDataRights(&body, "H11", denied)) << "the server limits lines only";
    // A null data set passes the check.
    EXPECT_TRUE(dm->CheckBaseDataRights(nullptr, "D11", denied));
}

// Each BaseServerTest case runs once for every back end from HubBackends, with BackendName giving
// the name of each instance.
INSTANTIATE_TEST_SUITE_P(Backends, BaseServerTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
