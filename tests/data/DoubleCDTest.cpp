// The master/detail data module against the in-process application server and the demo
// installation: lines nested in their header, line numbers, placeholder keys replaced on save,
// carried-over values, the header following its lines, refusals of lines, base-data rights,
// the body's order and the record counts.

#include "data/DoubleCD.h"

#include <gtest/gtest.h>

#include "DocumentFixture_p.h"
#include "res/TestDouble.h"

namespace tv {

// A program module over the running-volume documents, connecting to this process's server.
class TdmTestDouble : public TdmDouble {
public:
    using TdmDouble::TdmDouble;
    // Builds the class info once, chained to TdmDouble's and carrying the res::TestDouble
    // resource; ClassType returns it, so a constructed module reports this class and its resource
    // rather than the base's.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TdmTestDouble>("TdmTestDouble", &TdmDouble::StaticClass()).Resource(res::TestDouble).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

protected:
    // Answers a fixed address and port instead of the base's settings, so ConnectServer reaches
    // the server the fixture runs.
    void ReadServerSettings(std::string& address, int& port) const override {
        address = "127.0.0.1";
        port = 211;
    }
};

namespace test {
namespace {

// Parameterised by back end: the instantiation at the end of the file runs every test once per
// back end HubBackends() yields.
class DoubleCDTest : public DocumentBackendTest {
protected:
    void SetUp() override {
        DocumentBackendTest::SetUp();
        // Registers the data component classes after the base set-up and before any test
        // constructs a module.
        RegisterDataComponentClasses();
    }
    // The order matters: the module is owned by the form, so FormOf can cast its owner, and
    // Brokers is set before ConnectServer. headData and bodyData let UDFDefinitions resolve names
    // such as "EQTTL.TL004,"; keySource with "TK001,TK002" feeds CurrentKeyValues. UserGroup is
    // read from the server only once connected, and RefreshToday comes last.
    TdmTestDouble* Connect(const std::string& user = "admin") {
        TTestDocumentForm* form = NewForm(user);
        auto* dm = Construct<TdmTestDouble>(form);
        dm->Brokers = form->broker;
        form->headData = dm->cdsMain;
        form->bodyData = dm->cdsBody1;
        form->keySource = dm->cdsMain;
        form->keyFields = "TK001,TK002";
        EXPECT_TRUE(dm->ConnectServer());
        form->broker->UserGroup = form->broker->GetServerValue("USER_GROUP");
        dm->RefreshToday();
        return dm;
    }
    // The static_cast holds only for modules made by Connect, whose owner is a TTestDocumentForm.
    static TTestDocumentForm& FormOf(TdmTestDouble* dm) { return static_cast<TTestDocumentForm&>(*dm->Owner()); }
    static std::string Line(TdmTestDouble* dm, const char* field) { return dm->cdsBody1->FieldByName(field).AsString(); }

    // A new document R501/number dated 2024-04-01, in Add mode, ready for lines.
    static void NewDocument(TdmTestDouble* dm, const std::string& number) {
        FormOf(dm).mode = fmAdd;
        dm->cdsMain->Append();
        dm->cdsMain->FieldByName("TK001").SetAsString("R501");
        dm->cdsMain->FieldByName("TK002").SetAsString(number);
        dm->cdsMain->FieldByName("TK003").SetAsString("20240401");
        // Called after the header keys are set, so the body cursor follows the new, still unposted
        // header.
        ASSERT_TRUE(dm->RefreshBodyCursor());
    }
    // A null equipment leaves TL004 as the new line has it; posting each line lets the next Append
    // start a fresh one.
    static void AddLine(TdmTestDouble* dm, const char* equipment, double volume) {
        dm->cdsBody1->Append();
        if (equipment) dm->cdsBody1->FieldByName("TL004").SetAsString(equipment);
        dm->cdsBody1->FieldByName("TL008").SetAsFloat(volume);
        dm->cdsBody1->Post();
    }
    // Saves the document the way the master/detail form does.
    static bool Save(TdmTestDouble* dm) {
        // Mirrors the form's save order: pending line first, then BeforeSaveNew only in Add mode
        // to replace placeholder keys, then the header, then SetIsSeq tells the server whether
        // numbering is automatic before the header's changes are applied.
        if (dm->cdsBody1->State() != dsBrowse) dm->cdsBody1->Post();
        if (FormOf(dm).mode == fmAdd) dm->BeforeSaveNew();
        if (dm->cdsMain->State() != dsBrowse) dm->cdsMain->Post();
        dm->AppServer.Call("SetIsSeq", {Variant(dm->IsAutoNumber)});
        return dm->ApplyChanges(*dm->cdsMain);
    }
    // Joins the first column of each row with commas, "" when no rows match; three lines give for
    // instance "0001,0003,0004".
    static std::string Column(Storage& db, const std::string& sql, const std::string& number) {
        std::string out;
        for (const auto& row : db.Query(sql, {number}).rows) out += (out.empty() ? "" : ",") + VarToStr(row[0]);
        return out;
    }
};

TEST_P(DoubleCDTest, OpeningNestsTheLinesInTheirHeader) {
    TdmTestDouble* dm = Connect();
    EXPECT_EQ(dm->BodyKeyFields, "TL001,TL002,TL003");
    EXPECT_EQ(dm->LineNumberField, "TL003");
    ASSERT_TRUE(dm->cdsBody1->Active());
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    EXPECT_EQ(dm->cdsBody1->RecordCount(), 1);
    EXPECT_EQ(Line(dm, "TL004"), "EQ-004");
    // The demo colour rules colour a body column: the lines' colour texts follow their header.
    ASSERT_TRUE(dm->cdsBodyColor->Active());
    EXPECT_NE(dm->cdsBodyColor->FindField("TL008"), nullptr);
    // Expecting -1 when the header colour set has no row for the document makes the check fail in
    // that case, since a record count never equals -1.
    EXPECT_EQ(dm->cdsBodyColor->RecordCount(), dm->cdsMainColor->Locate("TK002", Variant("20240112001")) ? 1 : -1);
    // The scan cursor follows the same header without moving the lines.
    ASSERT_TRUE(dm->BodyCursor->Active());
    EXPECT_EQ(dm->BodyCursor->RecordCount(), 1);
    std::string name;
    dm->GetNumberFieldName(name);
    EXPECT_EQ(name, ",");  // no number field until numbering is automatic
    dm->NumberFieldName = "TK002";
    dm->GetNumberFieldName(name);
    EXPECT_EQ(name, "TK002,TL002");
}

// Trace of the numbering: lines get 0001, 0002, 0003; 0002 is deleted, and the next line is 0004,
// not 0002. The saved lines are therefore 0001,0003,0004, with FLAG -1 while new and 1 once saved,
// and no "~" placeholder key left behind.
TEST_P(DoubleCDTest, NewLinesAreNumberedAndTakeTheDocumentKeysOnSave) {
    TdmTestDouble* dm = Connect();
    NewDocument(dm, "20240401001");
    dm->cdsBody1->Append();
    EXPECT_EQ(Line(dm, "TL003"), "0001");
    // The document has no keys yet: placeholders, cut to the field sizes.
    EXPECT_EQ(Line(dm, "TL001"), "~~~~");
    // Placeholder lengths follow the field sizes: 4 for TL001, 11 for TL002.
    EXPECT_EQ(Line(dm, "TL002"), std::string(11, '~'));
    EXPECT_EQ(Line(dm, "CREATOR"), "admin");
    EXPECT_EQ(dm->cdsBody1->FieldByName("FLAG").AsInteger(), -1);
    EXPECT_EQ(Line(dm, "TL013"), "");  // null fields filled
    dm->cdsBody1->FieldByName("TL004").SetAsString("EQ-002");
    dm->cdsBody1->FieldByName("TL008").SetAsFloat(10);
    dm->cdsBody1->Post();
    AddLine(dm, "EQ-003", 20);
    EXPECT_EQ(Line(dm, "TL003"), "0002");
    AddLine(dm, "EQ-005", 30);
    ASSERT_TRUE(dm->cdsBody1->Locate("TL003", Variant("0002")));
    dm->cdsBody1->Delete();
    AddLine(dm, "EQ-006", 40);
    EXPECT_EQ(Line(dm, "TL003"), "0004");  // numbers are never reused within a document

    // Called directly here to show the keys replaced before Save; Save calls it again because the
    // mode is still Add.
    dm->BeforeSaveNew();
    for (dm->cdsBody1->First(); !dm->cdsBody1->Eof(); dm->cdsBody1->Next()) {
        EXPECT_EQ(Line(dm, "TL001"), "R501");
        EXPECT_EQ(Line(dm, "TL002"), "20240401001");
    }
    ASSERT_TRUE(Save(dm));
    auto db = Db();
    EXPECT_EQ(Column(*db, "SELECT TL003 FROM EQTTL WHERE TL002 = ? ORDER BY TL003", "20240401001"), "0001,0003,0004");
    EXPECT_EQ(Column(*db, "SELECT DISTINCT FLAG FROM EQTTL WHERE TL002 = ?", "20240401001"), "1");
    EXPECT_EQ(Column(*db, "SELECT FLAG FROM EQTTK WHERE TK002 = ?", "20240401001"), "1");
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM EQTTL WHERE TL001 LIKE '~%'"), "0");
}

// The document number starts empty; after the save the server's SEQNO value is the number, and the
// lines saved under it are numbered 0001,0002 in order.
TEST_P(DoubleCDTest, LinesOfAnAutomaticallyNumberedDocumentGetTheServersNumber) {
    TdmTestDouble* dm = Connect();
    NewDocument(dm, "");
    dm->SetAutoNumber(true);
    AddLine(dm, "EQ-002", 5);
    AddLine(dm, "EQ-003", 6);
    ASSERT_TRUE(Save(dm));
    const std::string number = VarToStr(dm->AppServer.Call("WhatIs", {Variant("SEQNO")}));
    ASSERT_FALSE(number.empty());
    auto db = Db();
    EXPECT_EQ(Column(*db, "SELECT TL003 FROM EQTTL WHERE TL002 = ? ORDER BY TL003", number), "0001,0002");
}

// carryOver names the fields copied from the previous line into the next appended one; the
// user-defined value UDF01 is recomputed from the carried equipment.
TEST_P(DoubleCDTest, CarriedOverValuesAndTheirUserDefinedValues) {
    TdmTestDouble* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    form.carryOver = "TL004,TL013";
    NewDocument(dm, "20240401002");
    AddLine(dm, "EQ-002", 5);
    // The first line had no equipment when it was made: nothing to compute from.
    EXPECT_EQ(Line(dm, "UDF01"), "");
    dm->cdsBody1->Append();
    EXPECT_EQ(Line(dm, "TL004"), "EQ-002");
    // Compared in UTF-8 through U, since the line's text is in GB and One answers UTF-8.
    EXPECT_EQ(U(Line(dm, "UDF01")), One(*Db(), "SELECT MJ010 FROM EQTMJ WHERE MJ002 = 'EQ-002'"));
    EXPECT_EQ(Line(dm, "TL013"), "");  // carried over as the empty text it was
    dm->cdsBody1->Cancel();
}

// "TK009->TL013" links a header field to a body field, so each appended line starts with the
// header's value.
TEST_P(DoubleCDTest, HeaderFieldsLinkedToLinesAreCopied) {
    TdmTestDouble* dm = Connect();
    dm->HeaderBodyLinks = "TK009->TL013";
    NewDocument(dm, "20240401003");
    dm->cdsMain->FieldByName("TK009").SetAsString("from the header");
    dm->cdsBody1->Append();
    EXPECT_EQ(Line(dm, "TL013"), "from the header");
    dm->cdsBody1->Cancel();
}

// In browse mode appending a line aborts with EAbort and leaves the body unchanged: still
// browsing, one line.
TEST_P(DoubleCDTest, ALineNeedsADocumentBeingAddedOrModified) {
    TdmTestDouble* dm = Connect();
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    EXPECT_THROW(dm->cdsBody1->Append(), EAbort);
    EXPECT_EQ(dm->cdsBody1->State(), dsBrowse);
    EXPECT_EQ(dm->cdsBody1->RecordCount(), 1);
}

// Deleting a line while editing puts the header into edit with FLAG -2; after the save the header
// FLAG is 2, the line is gone and the form was told the header was posted.
TEST_P(DoubleCDTest, ChangingALineOfASavedDocumentSavesItsHeaderToo) {
    TdmTestDouble* dm = Connect();
    ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
    FormOf(dm).mode = fmEdit;
    dm->cdsBody1->Delete();
    EXPECT_EQ(dm->cdsMain->State(), dsEdit);
    EXPECT_EQ(dm->cdsMain->FieldByName("FLAG").AsInteger(), -2);
    ASSERT_TRUE(Save(dm));
    auto db = Db();
    EXPECT_EQ(One(*db, "SELECT FLAG FROM EQTTK WHERE TK002 = '20240112001'"), "2");
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM EQTTL WHERE TL002 = '20240112001'"), "0");
    EXPECT_GE(FormOf(dm).headerPosted, 1);
}

// Both modules change the same line; the second saves first, so the first save fails. The failure
// reaches the form as one message box whose caption comes before "|", and rfind at position 0
// checks that prefix; no error box is shown and the stored value stays the second's.
TEST_P(DoubleCDTest, AConcurrentChangeOfALineIsReportedForTheLine) {
    TdmTestDouble* first = Connect();
    TdmTestDouble* second = Connect();
    for (TdmTestDouble* dm : {first, second}) {
        // Keeps the header out of edit, so only the line's change is sent.
        dm->EditHeaderOnBodyChange = false;  // only the line changes
        ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
        FormOf(dm).mode = fmEdit;
        dm->cdsBody1->Edit();
        dm->cdsBody1->FieldByName("TL013").SetAsString(dm == first ? "mine" : "theirs");
        dm->cdsBody1->Post();
    }
    ASSERT_TRUE(Save(second));
    EXPECT_FALSE(Save(first));
    TTestDocumentForm& form = FormOf(first);
    ASSERT_EQ(form.messageBoxes.size(), 1u);
    EXPECT_EQ(form.messageBoxes[0].rfind(G("保存错误") + "|", 0), 0u) << U(form.messageBoxes[0]);
    EXPECT_TRUE(form.errorBoxes.empty());
    EXPECT_EQ(One(*Db(), "SELECT TL013 FROM EQTTL WHERE TL002 = '20240112001'"), "theirs");
}

// ChangeCount 0 after each save shows the header's change log emptied, so the next edit of the
// same line saves without a conflict; three rounds cover repeated saves.
TEST_P(DoubleCDTest, ADocumentSavedCanBeChangedAndSavedAgain) {
    // The form returns to browse after a save without reading the document again; the user
    // corrects the same line (and header) once more and saves.
    struct Case {
        const char* what;
        bool added;  // a new document with one line, or the demo document with its line
    } cases[] = {{"saved document", false}, {"new document", true}};
    auto db = Db();
    for (const Case& c : cases) {
        TdmTestDouble* dm = Connect();
        const std::string number = c.added ? "20240401009" : "20240112001";
        if (c.added) {
            NewDocument(dm, number);
            AddLine(dm, "EQ-004", 1);
            ASSERT_TRUE(Save(dm)) << c.what;
        } else {
            ASSERT_TRUE(dm->cdsMain->Locate("TK002", Variant(number)));
        }
        for (const char* remark : {"first", "second", "third"}) {
            FormOf(dm).mode = fmEdit;
            dm->cdsBody1->First();
            dm->cdsBody1->Edit();
            dm->cdsBody1->FieldByName("TL013").SetAsString(remark);
            dm->cdsBody1->Post();
            ASSERT_TRUE(Save(dm)) << c.what << " " << remark;
            FormOf(dm).mode = fmBrowse;
            EXPECT_EQ(Column(*db, "SELECT TL013 FROM EQTTL WHERE TL002 = ?", number), remark) << c.what;
            EXPECT_EQ(dm->cdsMain->ChangeCount(), 0) << c.what << " " << remark;
        }
        EXPECT_TRUE(FormOf(dm).messageBoxes.empty()) << c.what;
    }
}

// The inserted second line makes the document two lines, EQ-002 and EQ-004. check marks only the
// named equipment scrapped (MJ009 '3', others '1'), reopens the header so the module sees it,
// clears the messages and runs the rights check.
TEST_P(DoubleCDTest, LinesOutsideTheUsersBaseDataAreRefusedBeforeSaving) {
    auto db = Db();
    db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL008, COMPANY, FLAG)"
             " VALUES ('R501', '20240112001', '0002', 'EQ-002', 1, 'DEMO', 1)");
    TdmTestDouble* dm = Connect("manager");  // rights per record on base data
    ASSERT_EQ(dm->ServerValue("BaseLimited"), "Y");
    auto check = [&](const char* scrapped) {
        db->Exec("UPDATE EQTMJ SET MJ009 = CASE WHEN MJ002 = ? THEN '3' ELSE '1' END", {scrapped});
        dm->cdsMain->Close();
        dm->cdsMain->Open();
        EXPECT_TRUE(dm->cdsMain->Locate("TK002", Variant("20240112001")));
        messages.clear();
        return dm->CheckRightsBeforeSave();
    };
    // One of two lines uses scrapped equipment: that line's key is named.
    EXPECT_FALSE(check("EQ-004"));
    ASSERT_EQ(Codes(), std::vector<std::string>{"200573"});
    // The refused keys are listed as TL001-TL002-TL003 after two line breaks.
    EXPECT_EQ(messages[0].args.at(0), "\r\n\r\nR501-20240112001-0001");
    // Nothing scrapped: allowed, nothing shown.
    EXPECT_TRUE(check("NONE"));
    EXPECT_TRUE(messages.empty());
    // Every line refused: no keys named.
    db->Exec("DELETE FROM EQTTL WHERE TL002 = '20240112001' AND TL003 = '0002'");
    EXPECT_FALSE(check("EQ-004"));
    // With its only line refused, the other code is shown, without key arguments.
    EXPECT_EQ(Codes(), std::vector<std::string>{"200572"});
}

// EQ-003 is on two lines, so TL004 alone is a duplicate, while TL004 with TL003 is not; on the
// EQ-002 line nothing is duplicated.
TEST_P(DoubleCDTest, BodyOrderAndDuplicates) {
    TdmTestDouble* dm = Connect();
    NewDocument(dm, "20240401004");
    AddLine(dm, "EQ-003", 1);
    AddLine(dm, "EQ-002", 2);
    AddLine(dm, "EQ-003", 3);
    EXPECT_TRUE(dm->IsDuplicateInBody(dm->cdsBody1->FieldByName("TL004")));
    EXPECT_FALSE(dm->IsDuplicateInBody(dm->cdsBody1->FieldByName("TL004"), "TL004+TL003"));
    ASSERT_TRUE(dm->cdsBody1->Locate("TL004", Variant("EQ-002")));
    EXPECT_FALSE(dm->IsDuplicateInBody(dm->cdsBody1->FieldByName("TL004")));

    EXPECT_TRUE(dm->SetBodyIndex());
    EXPECT_EQ(dm->cdsBody1->IndexFieldNames(), "TL003");
    FormOf(dm).mode = fmBrowse;  // title sorting works while browsing
    auto firstEquipment = [&] {
        dm->cdsBody1->First();
        return Line(dm, "TL004") + "/" + Line(dm, "TL003");
    };
    // Sorting twice by the same field reverses it: ascending gives EQ-002 first, the second call
    // puts EQ-003 first. An empty name returns to DefaultBodyIndexFieldNames, here TL003, and each
    // sort shows the body summary.
    dm->SortBodyByField("TL004");
    EXPECT_EQ(firstEquipment(), "EQ-002/0002");
    dm->SortBodyByField("TL004");
    EXPECT_EQ(firstEquipment().substr(0, 6), "EQ-003");
    dm->DefaultBodyIndexFieldNames = "TL003";
    dm->SortBodyByField("");
    EXPECT_EQ(firstEquipment(), "EQ-003/0001");
    EXPECT_GE(FormOf(dm).bodySummaries, 3);
    // InitBodySums(3) yields four zeros, one more than its argument.
    dm->InitBodySums(3);
    EXPECT_EQ(dm->BodySums, std::vector<double>(4, 0.0));
}

// With the form refusing the line, BeforeSaveNew throws and leaves the line browsing with its
// "~~~~" placeholder key.
TEST_P(DoubleCDTest, ALineThatCannotTakeTheKeysStopsTheSave) {
    TdmTestDouble* dm = Connect();
    NewDocument(dm, "20240401005");
    AddLine(dm, "EQ-002", 1);
    FormOf(dm).checkBody = false;  // the form now refuses the line
    EXPECT_THROW(dm->BeforeSaveNew(), Exception);
    EXPECT_EQ(dm->cdsBody1->State(), dsBrowse);
    EXPECT_EQ(Line(dm, "TL001"), "~~~~");
}

// Panel 2 holds the caption and panel 3 position/total: the header's count while the header page
// is active, the document's lines ("1/1") once the body grid is.
TEST_P(DoubleCDTest, RecordCountsFollowTheActivePage) {
    TdmTestDouble* dm = Connect();
    TTestDocumentForm& form = FormOf(dm);
    dm->cdsMain->Last();
    dm->cdsMain->First();
    EXPECT_EQ(U(form.panels[2]), "单头笔数");
    EXPECT_EQ(form.panels[3], "1/" + IntToStr(dm->TotalRecords));
    ASSERT_GT(dm->TotalRecords, 1);
    form.headerPageActive = false;
    form.bodyGridActive = true;
    dm->cdsMain->Next();
    EXPECT_EQ(U(form.panels[2]), "单身笔数");
    EXPECT_EQ(form.panels[3], "1/1");
}

// Names each instantiation with BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DoubleCDTest, HubBackends(), BackendName);

}  // namespace
}  // namespace test
}  // namespace tv
