/*
 * Tests for XmlDocument: loading, XPath selection, writing in a chosen encoding, and saving. Parse
 * failures must report an error code, a reason, and a byte offset and line, and must leave the
 * document empty. Encoding tests write the document in each encoding, reload it through a scratch
 * folder, and compare its text in the document's code page. Characters the target encoding cannot
 * hold must appear as character references.
 */
#include "platform/xml/XmlDocument.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using test::ScratchFolder;

// "设备" (equipment) in GB.
const std::string kGbEquipment = "\xC9\xE8\xB1\xB8";

TEST(XmlDocumentTest, ParseErrorsGiveReasonAndPositionInTheCallersBytes)
{
    // Offset and line are where the parser stopped. A 0/0 case is a fault found only after the
    // text parsed, such as a second root or a repeated attribute, and so has no position.
    const struct {
        std::string text;
        std::size_t offset;  // where the parser stopped, in the text's own bytes
        int line;
    } cases[] = {
        {"<a><b></a>", 8, 1},
        {"<a>" + kGbEquipment + "</b>", 9, 1},  // the four GB bytes count as four
        {"<a>\n<b x=1/></a>", 9, 2},             // at the unquoted value
        {"<a/><b/>", 0, 0},                     // faults found after parsing have no position
        {"<a x='1' x='2'/>", 0, 0},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh CP_GB document, so the GB bytes count as GB and one case's error
        // cannot carry into the next.
        XmlDocument doc(CP_GB);
        EXPECT_FALSE(doc.LoadXml(c.text)) << c.text;
        EXPECT_NE(doc.ParseError().ErrorCode, 0);
        EXPECT_FALSE(doc.ParseError().Reason.empty());
        {
            EXPECT_EQ(doc.ParseError().Offset, c.offset) << c.text;
            EXPECT_EQ(doc.ParseError().Line, c.line) << c.text;
        }
        EXPECT_TRUE(doc.DocumentElement().IsNull()) << "a failed load leaves the document empty";
    }
    // An empty text and a text holding only a comment both fail, since neither has a root element.
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadXml(""));
    EXPECT_FALSE(doc.LoadXml("<!-- only a comment -->"));
    EXPECT_FALSE(doc.ParseError().Reason.empty());
    // A successful load resets ErrorCode to 0 and Reason to empty, so ParseError only ever
    // describes the latest load.
    ASSERT_TRUE(doc.LoadXml("<ok/>"));
    EXPECT_EQ(doc.ParseError().ErrorCode, 0);
    EXPECT_EQ(doc.ParseError().Reason, "");
}

TEST(XmlDocumentTest, XPathFindsElementsAndAttributesInDocumentOrder)
{
    XmlDocument doc(CP_UTF8);
    ASSERT_TRUE(doc.LoadXml("<Form><edA Caption=\"A\"/><pg><edB Caption=\"B\" Hint=\"h\"/><edA Caption=\"A2\"/></pg></Form>"));
    // Matches come in document order: edA, then edB inside pg, then the second edA, so index 2 has
    // Caption "A2".
    const auto all = doc.SelectNodes("//*[@Caption]");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].GetAttribute("Caption"), "A");
    EXPECT_EQ(all[2].GetAttribute("Caption"), "A2");
    // An attribute path gives an Attribute-type node whose Text is the attribute's value.
    const XmlNode caption = doc.SelectSingleNode("//edB/@Hint");
    ASSERT_FALSE(caption.IsNull());
    EXPECT_EQ(caption.NodeType(), XmlNodeType::Attribute);
    EXPECT_EQ(caption.NodeName(), "Hint");
    EXPECT_EQ(caption.Text(), "h");
    EXPECT_TRUE(doc.SelectSingleNode("//edC").IsNull());
    // From a node, relative paths start there.
    const XmlNode pg = doc.SelectSingleNode("/Form/pg");
    // The relative "edA" finds only pg's own child, but "//edA" from a node still searches the
    // whole document and finds two.
    EXPECT_EQ(pg.SelectNodes("edA").size(), 1u);
    EXPECT_EQ(pg.SelectNodes("//edA").size(), 2u);
    // Malformed syntax and an expression that does not yield nodes both throw instead of returning
    // an empty list.
    for (const char* bad : {"//[", "count(//edA)", "/Form/@", "//edA[@Caption='x'"})
        EXPECT_THROW(doc.SelectNodes(bad), EXmlError) << bad;
}

TEST(XmlDocumentTest, ChineseTextSurvivesEveryEncodingDeclaration)
{
    XmlDocument doc(CP_GB);
    // The declared encoding is GB2312 and the comment, attribute and text all carry GB bytes, so
    // loading under CP_GB keeps them as they are.
    ASSERT_TRUE(doc.LoadXml("<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- TarvoERP" + kGbEquipment
                            + " --><MT_User CompanyID=\"" + kGbEquipment + "\"><Components>" + kGbEquipment
                            + "</Components></MT_User>"));
    ScratchFolder dir;
    for (const char* encoding : {"GB2312", "UTF-8", "BIG5"}) {
        const std::string bytes = doc.Xml(encoding);
        // Each output starts with a declaration of the requested encoding, ended by CRLF.
        EXPECT_EQ(bytes.rfind(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\r\n", 0), 0u) << bytes;
        dir.Write("doc.xml", bytes);
        XmlDocument back(CP_GB);
        ASSERT_TRUE(back.Load(dir / "doc.xml")) << encoding << ": " << back.ParseError().Reason;
        EXPECT_EQ(back.SelectSingleNode("/MT_User/Components").Text(), kGbEquipment) << encoding;
        EXPECT_EQ(back.DocumentElement().GetAttribute("CompanyID"), kGbEquipment) << encoding;
    }
    // Simplified "设" is not in BIG5: it travels as a character reference there.
    EXPECT_NE(doc.Xml("BIG5").find("&#x8BBE;"), std::string::npos);
    EXPECT_NE(doc.Xml("GB2312").find("<Components>" + kGbEquipment + "</Components>"), std::string::npos);
    // An encoding name that is not recognised throws.
    EXPECT_THROW(doc.Xml("EBCDIC"), EXmlError);
    // Writing with another encoding does not change the document's own declaration.
    EXPECT_NE(doc.Xml().find("encoding=\"GB2312\""), std::string::npos);
    EXPECT_NE(doc.Xml().find("<!-- TarvoERP" + kGbEquipment + " -->"), std::string::npos);
}

TEST(XmlDocumentTest, TextsFollowTheDocumentsCodePage)
{
    XmlDocument gb(CP_GB);
    // "设中": the first is simplified only, the second exists in BIG5 (A4 A4).
    ASSERT_TRUE(gb.LoadXml("<r>\xC9\xE8\xD6\xD0</r>"));
    XmlDocument big5(CP_BIG5);
    ASSERT_TRUE(big5.LoadXml(gb.Xml("UTF-8")));  // UTF-8 bytes read as BIG5 would be garbage...
    EXPECT_NE(big5.DocumentElement().Text(), "\xA4\xA4") << "a text is decoded by the document's code page";
    // Loading with the UTF-8 code page decodes the bytes correctly. Setting BIG5 again afterwards
    // changes how Xml and Text render the text.
    big5.SetCodePage(CP_UTF8);
    ASSERT_TRUE(big5.LoadXml(gb.Xml("UTF-8")));
    big5.SetCodePage(CP_BIG5);
    EXPECT_EQ(big5.DocumentElement().Xml(), "<r>&#x8BBE;\xA4\xA4</r>");
    EXPECT_EQ(big5.DocumentElement().Text(), "?\xA4\xA4") << "what BIG5 cannot hold reads as '?'";
    // The BIG5 output already holds the character reference, so loading it gives the same tree.
    ASSERT_TRUE(big5.LoadXml(gb.Xml("BIG5")));
    EXPECT_EQ(big5.DocumentElement().Xml(), "<r>&#x8BBE;\xA4\xA4</r>");
}

TEST(XmlDocumentTest, SaveWritesTheDeclaredEncoding)
{
    ScratchFolder dir;
    XmlDocument doc(CP_GB);
    // Save writes the encoding declared in the loaded text, so the GB bytes reach the file
    // unchanged.
    ASSERT_TRUE(doc.LoadXml("<?xml version=\"1.0\" encoding=\"GB2312\"?><r>" + kGbEquipment + "</r>"));
    ASSERT_TRUE(doc.Save(dir / "gb.xml"));
    EXPECT_NE(dir.Read("gb.xml").find("<r>" + kGbEquipment + "</r>"), std::string::npos);
    // A text without a declaration is saved as UTF-8, so the same four GB bytes become six UTF-8
    // bytes.
    ASSERT_TRUE(doc.LoadXml("<r>" + kGbEquipment + "</r>"));
    ASSERT_TRUE(doc.Save(dir / "utf8.xml"));
    EXPECT_NE(dir.Read("utf8.xml").find("<r>\xE8\xAE\xBE\xE5\xA4\x87</r>"), std::string::npos);
    // Save and Load report failure by returning false, and a failed Load also sets ParseError.
    EXPECT_FALSE(doc.Save(dir / "no/such/folder.xml"));
    EXPECT_FALSE(doc.Load(dir / "missing.xml"));
    EXPECT_NE(doc.ParseError().ErrorCode, 0);
}

}  // namespace
}  // namespace tv
