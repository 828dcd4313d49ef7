/*
 * Tests scalar field behaviour on the single appended record of a data set that holds one field
 * per scalar type. Covered are text and variant assignment, display and edit formats, get/set text
 * handlers, validation with abort, read-only refusal, old values after a merged change log,
 * auto-increment, lookup and reordering, and property access by name. SetUp leaves cds inserting a
 * new record, so each test writes fields directly and posts only when it needs to.
 */
#include "platform/data/Field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/NumericFields.h"
#include "platform/data/StringFields.h"

namespace tv {
namespace {

// One data set with a field of every scalar type, in edit mode on its only record.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::pair<const char*, TFieldType>> types = {
            {"S", ftString},     {"I", ftInteger},   {"SI", ftSmallint}, {"W", ftWord},
            {"L", ftLargeint},   {"F", ftFloat},     {"C", ftCurrency},  {"B", ftBCD},
            {"BOOL", ftBoolean}, {"D", ftDate},      {"T", ftTime},      {"DT", ftDateTime},
            {"WS", ftWideString}, {"M", ftMemo},     {"BY", ftBytes},    {"VB", ftVarBytes},
            {"BL", ftBlob},      {"AI", ftAutoInc},
        };
        for (auto [name, type] : types) {
            // Strings get size 4 and byte fields size 3, which decides where texts are cut or
            // padded; other types take no size.
            int size = type == ftString || type == ftWideString ? 4 : (type == ftBytes || type == ftVarBytes ? 3 : 0);
            cds.FieldDefs().Add(name, type, size);
        }
        cds.CreateDataSet();
        // Leaves the data set in insert state on a new record that every test writes into.
        cds.Append();
    }
    TField& F(const char* name) { return cds.FieldByName(name); }
    TClientDataSet cds{"cds"};
};

TEST_F(FieldTest, TextAssignmentByType) {
    struct Case {
        const char* field;
        const char* text;
        const char* stored;  // nullptr: refused
    };
    const std::vector<Case> cases = {
        {"S", "ABCDEF", "ABCD"},     // cut to the size in bytes
        {"S", "", ""},               // empty text is a value
        {"I", "12", "12"},
        {"I", " -7 ", "-7"},
        {"I", "1.5", nullptr},
        {"I", "2147483648", nullptr},
        {"SI", "40000", nullptr},    // outside the type's range
        {"W", "-1", nullptr},
        {"W", "65535", "65535"},
        {"L", "9000000000", "9000000000"},
        {"F", "1.25", "1.25"},
        {"F", "1e3", "1000"},
        {"F", "abc", nullptr},
        {"C", "2.5", "2.5"},
        {"B", "12.3456", "12.3456"},
        {"BOOL", "t", "True"},
        {"BOOL", "FALSE", "False"},
        {"BOOL", "no", nullptr},
        {"D", "2024/03/15", "2024/03/15"},
        {"D", "2024/13/15", nullptr},
        {"WS", "wide!", "wide"},
        {"BY", "ab", "ab"},  // padded with zero bytes to its width, checked below
    };
    for (const Case& c : cases) {
        // Reset first so each refused case checks against the same known previous value.
        F(c.field).SetAsString("");  // start from a known value
        if (c.stored) {
            F(c.field).SetAsString(c.text);
            // A byte field of width 3 stores "ab" plus one zero byte, so the expected string is
            // built with an explicit length.
            const std::string want = std::string(c.field) == "BY" ? std::string("ab\0", 3) : c.stored;
            EXPECT_EQ(F(c.field).AsString(), want) << c.field << " <- " << c.text;
        } else {
            const std::string before = F(c.field).AsString();
            // A refused text must throw and leave the field exactly as it was.
            EXPECT_ANY_THROW(F(c.field).SetAsString(c.text)) << c.field << " <- " << c.text;
            EXPECT_EQ(F(c.field).AsString(), before) << c.field;
        }
    }
    // An empty text clears a number field.
    F("I").SetAsInteger(3);
    F("I").SetAsString("");
    // The empty text leaves the integer field null rather than zero.
    EXPECT_TRUE(F("I").IsNull());
}

TEST_F(FieldTest, VariantsKeepTheirTypes) {
    struct Case {
        const char* field;
        Variant value;
        VarType type;
    };
    const std::vector<Case> cases = {
        {"S", Variant("x"), varString},         {"I", Variant(5), varInteger},
        {"SI", Variant(5), varSmallint},        {"W", Variant(5), varWord},
        {"L", Variant(5), varInt64},            {"F", Variant(0.5), varDouble},
        {"C", Variant(0.5), varCurrency},       {"B", Variant(0.5), varCurrency},
        {"BOOL", Variant(true), varBoolean},    {"D", Variant::FromDate(45000.0), varDate},
        {"WS", Variant(u"w"), varOleStr},       {"BL", Variant::FromBytes("\x01\x02"), varByte | varArray},
    };
    for (const Case& c : cases) {
        F(c.field).SetAsVariant(c.value);
        Variant got = F(c.field).AsVariant();
        EXPECT_EQ(got.Type(), c.type) << c.field;
        EXPECT_TRUE(got == c.value) << c.field;
        // Assigning a null variant clears the field and reads back as null.
        F(c.field).SetAsVariant(Variant::Null());
        EXPECT_TRUE(F(c.field).IsNull()) << c.field;
        EXPECT_TRUE(F(c.field).AsVariant().IsNull()) << c.field;
    }
}

TEST_F(FieldTest, DisplayAndEditFormats) {
    auto& f = static_cast<TFloatField&>(F("F"));
    f.SetAsFloat(1234.5);
    EXPECT_EQ(f.DisplayText(), "1234.5");
    f.DisplayFormat = "#,##0.00";
    EXPECT_EQ(f.DisplayText(), "1,234.50");
    EXPECT_EQ(f.Text(), "1,234.50");  // no edit format: the display format serves
    f.EditFormat = "0.###";
    // Once an edit format is set, Text uses it while DisplayText keeps the display format.
    EXPECT_EQ(f.Text(), "1234.5");
    auto& i = static_cast<TIntegerField&>(F("I"));
    i.SetAsInteger(42);
    i.DisplayFormat = "0000";
    EXPECT_EQ(i.DisplayText(), "0042");
    F("F").Clear();
    // A cleared float displays as empty text, not as zero.
    EXPECT_EQ(F("F").DisplayText(), "");
    F("M").SetAsString("long text");
    // A memo displays a placeholder, while Text gives its content.
    EXPECT_EQ(F("M").DisplayText(), "(MEMO)");
    EXPECT_EQ(F("M").Text(), "long text");
}

TEST_F(FieldTest, TextGoesThroughTheHandlers) {
    TField& s = F("S");
    // display tells which text is asked for: brackets for DisplayText, angle brackets for Text.
    s.OnGetText = [](TField& f, std::string& text, bool display) {
        text = (display ? "[" : "<") + f.AsString() + (display ? "]" : ">");
    };
    s.OnSetText = [](TField& f, const std::string& text) { f.SetAsString(text + "!"); };
    // SetText goes through OnSetText, which appends "!" before storing.
    s.SetText("ab");
    EXPECT_EQ(s.AsString(), "ab!");
    EXPECT_EQ(s.DisplayText(), "[ab!]");
    EXPECT_EQ(s.Text(), "<ab!>");
}

TEST_F(FieldTest, ValidateSeesTheNewValueAndAbortKeepsTheOld) {
    std::vector<std::string> seen;
    F("S").SetAsString("old");
    F("S").OnValidate = [&](TField& f) {
        seen.push_back(f.AsString());
        f.DataSet()->FieldByName("I").SetAsInteger(99);  // fill another field on the way
        if (f.AsString() == "bad") Abort();
    };
    F("S").OnChange = [&](TField& f) { seen.push_back("changed:" + f.AsString()); };
    // OnValidate sees the new value before it is kept; Abort throws EAbort and S keeps "old".
    EXPECT_THROW(F("S").SetAsString("bad"), EAbort);
    EXPECT_EQ(F("S").AsString(), "old");
    EXPECT_EQ(F("I").AsInteger(), 99);  // the other write stays, as the class library leaves it
    F("S").SetAsString("good");
    // "bad" reaches validation but never OnChange; "good" passes validation and then OnChange.
    EXPECT_EQ(seen, (std::vector<std::string>{"bad", "good", "changed:good"}));

    // A handler that writes its own field before refusing leaves what it wrote, whatever it is.
    for (const std::string written : {"", "xyz"}) {
        F("S").OnChange = nullptr;
        F("S").OnValidate = [&](TField& f) {
            if (f.AsString() != "bad") return;
            // The handler's own write, nested inside the refused one, is what remains, even when
            // it writes an empty text.
            f.SetAsString(written);
            Abort();
        };
        F("S").SetAsString("good");
        EXPECT_THROW(F("S").SetAsString("bad"), EAbort);
        EXPECT_EQ(F("S").AsString(), written);
    }
}

TEST_F(FieldTest, ReadOnlyFieldIsRefused) {
    F("S").SetReadOnly(true);
    F("S").SetDisplayLabel("Code");
    try {
        F("S").SetAsString("x");
        FAIL();
    } catch (const EDatabaseError& e) {
        // The message uses the display label, not the field name.
        EXPECT_STREQ(e.what(), "Field 'Code' cannot be modified");
    }
    // Nothing was written, so the field is still null.
    EXPECT_TRUE(F("S").IsNull());
    EXPECT_FALSE(F("S").CanModify());
}

TEST_F(FieldTest, OldValueIsTheServerValue) {
    F("S").SetAsString("v1");
    cds.Post();
    // Merging makes v1 the base, so OldValue keeps it through later edits until the next merge.
    cds.MergeChangeLog();
    EXPECT_EQ(F("S").OldValue().AsString(), "v1");
    cds.Edit();
    F("S").SetAsString("v2");
    cds.Post();
    EXPECT_EQ(F("S").AsString(), "v2");
    EXPECT_EQ(F("S").OldValue().AsString(), "v1");
    cds.Append();
    // A new record has no old value.
    EXPECT_TRUE(F("S").OldValue().IsNull());
}

TEST_F(FieldTest, AutoIncNumbersEmptyRecords) {
    F("S").SetAsString("a");
    cds.Post();
    // Only the first value is given; AI still numbers the records in append order from 1.
    cds.AppendRecord({"b"});
    cds.First();
    EXPECT_EQ(F("AI").AsInteger(), 1);
    cds.Next();
    EXPECT_EQ(F("AI").AsInteger(), 2);
}

TEST_F(FieldTest, FieldsAreFoundWithoutRegardToCaseAndReordered) {
    EXPECT_EQ(cds.FindField("bool"), &F("BOOL"));
    EXPECT_EQ(cds.FindField("nope"), nullptr);
    EXPECT_THROW(cds.FieldByName("nope"), EDatabaseError);
    // Moving DT to the front shifts S from index 0 to 1.
    F("DT").SetIndex(0);
    EXPECT_EQ(cds.Fields()[0].FieldName(), "DT");
    EXPECT_EQ(F("DT").Index(), 0);
    EXPECT_EQ(F("S").Index(), 1);
    // A string field declared with size 4 reports a data size of 5.
    EXPECT_EQ(static_cast<TStringField&>(F("S")).DataSize(), 5);
}

TEST_F(FieldTest, PublishedPropertiesByName) {
    struct Case {
        const char* field;
        const char* property;
        char type;  // 0: not a property of that field
        Variant value;
    };
    const std::vector<Case> cases = {
        {"S", "displaylabel", 's', Variant("Caption")}, {"S", "Visible", 'b', Variant(false)},
        {"S", "DisplayWidth", 'i', Variant(12)},         {"S", "Required", 'b', Variant(true)},
        {"F", "DisplayFormat", 's', Variant("0.00")},    {"F", "EditFormat", 's', Variant("0.#")},
        {"D", "DisplayFormat", 's', Variant("yyyy")},    {"D", "EditFormat", 0, Variant("x")},
        {"S", "DisplayFormat", 0, Variant("x")},         {"S", "Color", 0, Variant(1)},
        {"I", "Alignment", 'i', Variant(0)},
    };
    for (const Case& c : cases) {
        // PublishedType gives the type letter or 0; names match without regard to case, as
        // "displaylabel" shows.
        EXPECT_EQ(F(c.field).PublishedType(c.property), c.type) << c.field << "." << c.property;
        // SetPublished reports whether the field has that property at all.
        EXPECT_EQ(F(c.field).SetPublished(c.property, c.value), c.type != 0) << c.property;
        if (c.type) {
            EXPECT_TRUE(F(c.field).GetPublished(c.property) == c.value) << c.property;
        }
    }
    EXPECT_EQ(F("S").DisplayLabel(), "Caption");
    EXPECT_FALSE(F("S").Visible());
    F("F").SetAsFloat(2);
    // The display format set through the table applies here: 2 shows as "2.00".
    EXPECT_EQ(F("F").DisplayText(), "2.00");
    EXPECT_EQ(F("I").Alignment, taLeftJustify);
    EXPECT_EQ(F("F").Alignment, taRightJustify);
}

}  // namespace
}  // namespace tv
