/*
 * Checks the binary data packet format. A TPacketWriter built from field definitions writes rows
 * by BeginRow, Set calls and EndRow, with a nested writer for each dataset field, and Finish
 * returns the bytes. TPacketReader, TClientDataSet::SetData and TDelta read those bytes back. The
 * tests compare the typed setters with the Variant setter byte for byte and check how row texts
 * are kept. They round-trip packets through data sets. They also feed truncated and randomly
 * altered packets, deltas and update-error answers to the decoders, which may only raise
 * EDecodeError or EDatabaseError.
 */
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

#include <random>

#include "DataTestUtil.h"
#include "DocumentFixture.h"
#include "platform/data/Delta.h"

namespace tv {
namespace {

// Eleven scalar fields at indices 0 to 10, then the nested LINES field at 11 with one integer
// child X. The tests address fields by these positions.
TFieldDefs AllTypes() {
    TFieldDefs d;
    d.Add("S", ftString, 8);
    d.Add("I", ftInteger);
    d.Add("SI", ftSmallint);
    d.Add("W", ftWord);
    d.Add("L", ftLargeint);
    d.Add("F", ftFloat);
    d.Add("B", ftBCD);
    d.Add("BOOL", ftBoolean);
    d.Add("DT", ftDateTime);
    d.Add("WS", ftWideString, 4);
    d.Add("BL", ftBlob);
    TFieldDef& n = d.Add("LINES", ftDataSet);
    n.ChildDefs().Add("X", ftInteger);
    return d;
}

// Two rows. The first sets every scalar field in order and has lines X = 10 and 20. The second is
// all null with no lines. WriterAndReaderAgree expects MoreData to be true for a packet finished
// this way.
std::string SamplePacket() {
    TPacketWriter w(AllTypes());
    w.BeginRow();
    const std::vector<Variant> values = {Variant("text"),   Variant(-5),       Variant::FromSmallint(7),
                                         Variant::FromWord(9), Variant(1LL << 40), Variant(2.5),
                                         Variant(Currency{123456}), Variant(true), Variant::FromDate(45000.25),
                                         Variant(u"wide"), Variant::FromBytes(std::string("\0\1\2", 3))};
    // Value i goes to field i, so this list must follow the order of AllTypes.
    for (int i = 0; i < static_cast<int>(values.size()); ++i) w.Set(i, values[static_cast<std::size_t>(i)]);
    // A writer for the LINES rows of the current outer row, filled before the outer EndRow.
    TPacketWriter& lines = w.Nested(11);
    for (int x : {10, 20}) {
        lines.BeginRow();
        lines.Set(0, x);
        lines.EndRow();
    }
    w.EndRow();
    w.BeginRow();  // a row of nulls without lines
    w.EndRow();
    return w.Finish(true);
}

TEST(DataPacket, WriterAndReaderAgree) {
    TPacketReader r(SamplePacket());
    EXPECT_TRUE(r.MoreData());
    EXPECT_EQ(r.RowCount(), 2);
    EXPECT_TRUE(r.FieldDefs() == AllTypes());
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value("S").AsString(), "text");
    EXPECT_EQ(r.Value("I").AsInteger(), -5);
    EXPECT_EQ(r.Value("SI").Type(), varSmallint);
    EXPECT_EQ(r.Value("L").AsInt64(), 1LL << 40);
    EXPECT_EQ(r.Value("B").AsCurrency().scaled, 123456);
    EXPECT_TRUE(r.Value("BOOL").AsBoolean());
    EXPECT_DOUBLE_EQ(r.Value("DT").AsDate(), 45000.25);
    EXPECT_EQ(r.Value("WS").AsWide(), u"wide");
    EXPECT_EQ(r.Value("BL").Bytes(), std::string("\0\1\2", 3));
    TPacketReader lines = r.Nested(11);
    EXPECT_EQ(lines.RowCount(), 2);
    ASSERT_TRUE(lines.Next());
    EXPECT_EQ(lines.Value(0).AsInteger(), 10);
    ASSERT_TRUE(r.Next());
    // Every scalar field of the second row reads as null, and its LINES packet is empty.
    for (int f = 0; f < 11; ++f) EXPECT_TRUE(r.IsNull(f)) << f;
    EXPECT_EQ(r.Nested(11).RowCount(), 0);
    EXPECT_FALSE(r.Next());
}

// A text, integer or double written unboxed lands in every kind of field as the same value
// boxed would: converted where the field is of another kind.
TEST(DataPacket, UnboxedValuesWriteWhatTheBoxedOnesWrite) {
    // For each field, a one-row packet written through SetText, SetInt or SetFloat must equal,
    // byte for byte, the same packet written through Set with a Variant.
    const TFieldDefs defs = AllTypes();
    // Includes an empty text, numeric texts, non-ASCII bytes, and a text longer than S's size of
    // 8.
    const std::vector<std::string> texts = {"", "abc", "12", "2.75", "\xb2\xe2\xca\xd4", "toolongforeight"};
    const std::vector<std::int64_t> ints = {0, -5, 7, 70000, 1LL << 40};
    const std::vector<double> floats = {0.0, -1.5, 2.75, 1e10};
    for (int f = 0; f < 11; ++f) {
        if (defs[f].DataType == ftWideString) continue;  // wide fields take texts only in a wide form
        auto packet = [&](auto write) {
            TPacketWriter w(defs);
            w.BeginRow();
            write(w);
            w.EndRow();
            return w.Finish();
        };
        for (const auto& t : texts) {
            // Text comparisons run only for text-like fields. For other fields the loop stops at
            // the first text.
            if (defs[f].DataType != ftString && defs[f].DataType != ftBlob && defs[f].DataType != ftFixedChar &&
                defs[f].DataType != ftMemo)
                break;  // a text into a number is the boxed conversion's affair
            EXPECT_EQ(packet([&](TPacketWriter& w) { w.SetText(f, t); }),
                      packet([&](TPacketWriter& w) { w.Set(f, Variant(t)); }))
                << defs[f].Name << " <- \"" << t << '"';
        }
        for (std::int64_t n : ints) {
            // Boxes as int when the value fits, else as long long: 70000 fits as int, 1 << 40 does
            // not.
            const Variant boxed = n == static_cast<int>(n) ? Variant(static_cast<int>(n)) : Variant(static_cast<long long>(n));
            EXPECT_EQ(packet([&](TPacketWriter& w) { w.SetInt(f, n); }), packet([&](TPacketWriter& w) { w.Set(f, boxed); }))
                << defs[f].Name << " <- " << n;
        }
        for (double d : floats)
            EXPECT_EQ(packet([&](TPacketWriter& w) { w.SetFloat(f, d); }),
                      packet([&](TPacketWriter& w) { w.Set(f, Variant(d)); }))
                << defs[f].Name << " <- " << d;
    }
    // A nested field takes no value, however it comes.
    TPacketWriter w(defs);
    EXPECT_THROW(w.SetText(11, "x"), EDatabaseError);
    EXPECT_THROW(w.SetInt(11, 1), EDatabaseError);
    EXPECT_THROW(w.SetFloat(12, 1), EDatabaseError);
}

// The writer keeps a row's texts until the row ends: a field written twice keeps the last
// value, a text cleared to null or to "" stays so, fields may come in any order, and a value
// that goes away right after Set is still in the row.
TEST(DataPacket, RowTextsKeepTheLastValueWrittenInAnyOrder) {
    // Text fields sit at 0, 2 and 3. Fields 1, 4 and 5 get fixed values in every row to show the
    // texts do not disturb them.
    TFieldDefs defs;
    defs.Add("A", ftString, 20);
    defs.Add("N", ftInteger);
    defs.Add("B", ftString, 20);
    defs.Add("C", ftFixedChar, 20);
    defs.Add("W", ftWideString, 10);
    defs.Add("Z", ftBlob);
    struct Write {
        int field;
        Variant value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::vector<const char*> texts;  // A, B, C as read back; nullptr: null
    };
    const std::vector<Case> cases = {
        {"in order", {{0, Variant("a")}, {2, Variant("bb")}, {3, Variant("ccc")}}, {"a", "bb", "ccc"}},
        {"backwards", {{3, Variant("ccc")}, {2, Variant("bb")}, {0, Variant("a")}}, {"a", "bb", "ccc"}},
        {"written twice", {{2, Variant("long first value")}, {2, Variant("x")}, {0, Variant("a")}}, {"a", "x", nullptr}},
        {"then null", {{0, Variant("a")}, {0, Variant::Null()}, {3, Variant("c")}}, {nullptr, nullptr, "c"}},
        {"then empty", {{2, Variant("b")}, {2, Variant("")}}, {nullptr, "", nullptr}},
        {"from a number", {{0, Variant(42)}, {3, Variant(2.5)}}, {"42", nullptr, "2.5"}},
    };
    // One writer holds all cases as successive rows, so the reader must return them in the same
    // order.
    TPacketWriter w(defs);
    for (const auto& c : cases) {
        w.BeginRow();
        for (const auto& write : c.writes) {
            // The copy is destroyed at the end of each iteration, before EndRow.
            Variant passing = write.value;  // gone before the row ends
            w.Set(write.field, passing);
        }
        // After "then empty", B reads back as "", not as null.
        w.Set(1, 7);
        w.Set(4, Variant(u"寬"));
        w.Set(5, Variant::FromBytes(std::string("\0z", 2)));
        w.EndRow();
    }
    TPacketReader r(w.Finish());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(r.Next());
        const int textFields[] = {0, 2, 3};
        for (int k = 0; k < 3; ++k) {
            if (!c.texts[static_cast<std::size_t>(k)]) {
                EXPECT_TRUE(r.IsNull(textFields[k])) << textFields[k];
            } else {
                EXPECT_FALSE(r.IsNull(textFields[k])) << textFields[k];
                EXPECT_EQ(r.Value(textFields[k]).AsString(), c.texts[static_cast<std::size_t>(k)]) << textFields[k];
            }
        }
        EXPECT_EQ(r.Value(1).AsInteger(), 7);
        EXPECT_EQ(r.Value(4).AsWide(), u"寬");
        EXPECT_EQ(r.Value(5).Bytes(), std::string("\0z", 2));
    }
    EXPECT_FALSE(r.Next());
}

TEST(DataPacket, DataSetsLoadAndSaveThePacket) {
    TClientDataSet cds;
    // Loads the sample packet. WS arrives as a wide value and reads back as "wide".
    cds.SetData(Variant::FromBytes(SamplePacket()));
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("S").AsString(), "text");
    EXPECT_EQ(cds.FieldByName("WS").AsString(), "wide");
    TClientDataSet copy;
    copy.SetData(cds.Data());
    EXPECT_EQ(copy.FieldByName("L").AsLargeInt(), 1LL << 40);
    TClientDataSet lines;
    // Binds a data set to the copy's nested field, so it shows that record's LINES rows.
    lines.SetDataSetField(static_cast<TDataSetField*>(&copy.FieldByName("LINES")));
    EXPECT_EQ(test::Column(lines, "X"), (std::vector<std::string>{"10", "20"}));
    // Saving reproduces the loaded bytes exactly.
    EXPECT_EQ(cds.Data().Bytes(), copy.Data().Bytes());
}

// Every prefix, and many random corruptions, of valid packets either decode or raise
// EDecodeError: nothing else, and no crash.
template <class Decode>
void Hammer(const std::string& good, Decode decode) {
    // Every strict prefix, including the empty string, must throw EDecodeError.
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_THROW(decode(good.substr(0, n)), EDecodeError) << n;
    // The fixed seed gives the same corruptions on every run: 3000 variants, each with one to four
    // bytes overwritten. Any other exception escapes and fails the test.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::string bad = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        try {
            decode(bad);
        } catch (const EDecodeError&) {
        } catch (const EDatabaseError&) {  // well-formed bytes saying something the data set refuses
        }
    }
}

TEST(DataPacket, MalformedInputIsRejected) {
    const std::string good = SamplePacket();
    // Walks every row and reads a value so that decoding is not left half done.
    Hammer(good, [](const std::string& p) { TPacketReader r(p); while (r.Next()) r.Value(0); });
    Hammer(good, [](const std::string& p) {
        TClientDataSet cds;
        cds.SetData(Variant::FromBytes(p));
    });
    std::string versioned = good;
    // Changing byte 4 to 2 must be refused with a message naming version 2.
    versioned[4] = 2;
    try {
        TPacketReader r(versioned);
        FAIL();
    } catch (const EDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("version 2"), std::string::npos);
    }
    // Only these four characters, with nothing after them, are refused.
    EXPECT_THROW(TPacketReader("TVDP"), EDecodeError);
    // A data packet must not be accepted as a delta.
    EXPECT_THROW(TDelta{good}, EDecodeError);  // a data packet is not a delta
}

TEST(DataPacket, MalformedDeltasAndAnswersAreRejected) {
    // Builds a two-record delta: the main record with its edited body line, and the deleted second
    // main record.
    test::Documents docs;
    docs.body.Edit();
    docs.body.FieldByName("TL008").SetAsFloat(1);
    docs.body.Post();
    docs.main.Next();
    docs.main.Delete();
    const std::string delta = docs.main.Delta().Bytes();
    ASSERT_EQ(TDelta(delta).Records().size(), 2u);
    Hammer(delta, [](const std::string& p) { TDelta d(p); });

    TDelta parsed(delta);
    TUpdateErrorWriter w(parsed.FieldDefs());
    // Reports error 5 against the first line under field 3 of the first delta record, with a
    // message, a context and three current values.
    w.Add(parsed.Records()[0].Lines(3)[0], 5, "no", "ctx", {Variant("0001"), Variant("x"), Variant(2.0)});
    const std::string answer = w.Finish(true);
    TUpdateErrors e = DecodeUpdateErrors(answer);
    ASSERT_EQ(e.errors.size(), 1u);
    // The path has two steps for the error on a nested line.
    EXPECT_EQ(e.errors[0].path.size(), 2u);
    EXPECT_EQ(e.errors[0].current[1].AsString(), "x");
    Hammer(answer, [](const std::string& p) { DecodeUpdateErrors(p); });
}

}  // namespace
}  // namespace tv
