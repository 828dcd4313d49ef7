/*
 * Tests for XmlNode handles over a fixture document that is reloaded for each test. The fixture
 * mixes text, CDATA, element and comment children. The tests cover how Text joins descendant text,
 * how SetText replaces children, attribute editing and name checks, and building the tree with
 * CreateElement, AppendChild and RemoveChild. Handles stay readable after their node is detached
 * or the document reloads, but they cannot be moved into a different tree.
 */
#include "platform/xml/XmlNode.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

class XmlNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // edA holds one child of each kind (text, CDATA, element, comment), so Text and ChildNodes
        // can be checked against each.
        ASSERT_TRUE(doc.LoadXml("<MT_User CompanyID=\"\" ProgID=\"\"><Components>"
                                "<edA Visible=\"0\">a<![CDATA[<b>]]><i>c</i><!-- not text --></edA>"
                                "</Components></MT_User>"));
    }
    XmlDocument doc{CP_UTF8};
};

TEST_F(XmlNodeTest, TextJoinsDescendantTextAndCData)
{
    const XmlNode ed = doc.SelectSingleNode("//edA");
    // The result joins "a", the CDATA "<b>" and the italic's "c"; the comment is left out.
    EXPECT_EQ(ed.Text(), "a<b>c");
    EXPECT_EQ(ed.NodeName(), "edA");
    const auto kids = ed.ChildNodes();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0].NodeName(), "#text");
    EXPECT_EQ(kids[1].NodeName(), "#cdata-section");
    EXPECT_EQ(kids[3].NodeType(), XmlNodeType::Comment);
    EXPECT_EQ(kids[3].Text(), " not text ");
    // The document node joins the same descendant text, since attributes and comments do not
    // count.
    EXPECT_EQ(doc.DocumentNode().Text(), "a<b>c");
}

TEST_F(XmlNodeTest, SetTextReplacesChildrenAndEscapesOnOutput)
{
    XmlNode ed = doc.SelectSingleNode("//edA");
    // The handle is taken before SetText to show that it survives its node being detached.
    const XmlNode italic = ed.SelectSingleNode("i");
    ed.SetText("x < y & z");
    EXPECT_EQ(ed.Text(), "x < y & z");
    EXPECT_EQ(ed.Xml(), "<edA Visible=\"0\">x &lt; y &amp; z</edA>");
    EXPECT_EQ(italic.Text(), "c") << "a handle to a replaced child stays usable";
    EXPECT_TRUE(italic.ParentNode().IsNull());
    // An empty text leaves no children at all, not an empty text node.
    ed.SetText("");
    EXPECT_TRUE(ed.ChildNodes().empty());
}

TEST_F(XmlNodeTest, AttributesAreSetRemovedAndListed)
{
    XmlNode root = doc.DocumentElement();
    root.SetAttribute("CompanyID", "KL");
    root.SetAttribute("Extra", "q\"uote");
    EXPECT_EQ(root.GetAttribute("CompanyID"), "KL");
    EXPECT_TRUE(root.HasAttribute("ProgID"));
    // RemoveAttribute returns whether the attribute existed, so a second call returns false and
    // GetAttribute then gives "".
    EXPECT_TRUE(root.RemoveAttribute("ProgID"));
    EXPECT_FALSE(root.RemoveAttribute("ProgID"));
    EXPECT_EQ(root.GetAttribute("ProgID"), "");
    std::vector<std::string> names;
    // Attributes keep their order: the overwritten CompanyID stays first, ProgID is gone and Extra
    // comes last.
    for (const XmlNode& a : root.Attributes()) names.push_back(a.NodeName() + "=" + a.Text());
    EXPECT_EQ(names, (std::vector<std::string>{"CompanyID=KL", "Extra=q\"uote"}));
    // An attribute's Xml escapes the embedded quote as &quot;.
    EXPECT_EQ(root.AttributeNode("Extra").Xml(), "Extra=\"q&quot;uote\"");
    EXPECT_THROW(root.SetAttribute("bad name", "x"), EXmlError);
    EXPECT_THROW(root.SetAttribute("", "x"), EXmlError);
    // MT_User, then Components, then edA, then its first child, which is the "a" text node.
    EXPECT_THROW(root.FirstChild().FirstChild().FirstChild().SetAttribute("a", "b"), EXmlError)
        << "a text node has no attributes";
}

TEST_F(XmlNodeTest, CreatedAndRemovedNodesStayOutOfTheDocumentUntilAppended)
{
    XmlNode components = doc.SelectSingleNode("//Components");
    // CreateElement gives a node of this document that is not attached anywhere.
    XmlNode added = doc.CreateElement("edB");
    added.SetAttribute("Caption", "B");
    EXPECT_TRUE(doc.SelectSingleNode("//edB").IsNull()) << "not yet in the tree";
    EXPECT_TRUE(added.ParentNode().IsNull());
    // AppendChild returns the appended node, so calls can chain.
    EXPECT_EQ(components.AppendChild(added), added);
    EXPECT_EQ(doc.SelectSingleNode("//edB"), added);
    EXPECT_EQ(added.ParentNode(), components);

    // RemoveChild returns the detached node with its attributes and subtree, ready to be appended
    // again at the end.
    const XmlNode removed = components.RemoveChild(doc.SelectSingleNode("//edA"));
    EXPECT_TRUE(doc.SelectSingleNode("//edA").IsNull());
    EXPECT_EQ(removed.GetAttribute("Visible"), "0");
    EXPECT_EQ(components.ChildNodes().size(), 1u);
    components.AppendChild(removed);
    EXPECT_EQ(components.ChildNodes().back(), removed);
    // Output has no declaration because the loaded text had none; the root line still ends with
    // CRLF.
    EXPECT_EQ(doc.Xml(), "<MT_User CompanyID=\"\" ProgID=\"\"><Components><edB Caption=\"B\"/>"
                         "<edA Visible=\"0\">a<![CDATA[<b>]]><i>c</i><!-- not text --></edA>"
                         "</Components></MT_User>\r\n");

    // Each of these throws: removing a non-child, appending an ancestor into its own subtree,
    // appending a node from another document, and an element name starting with a digit.
    EXPECT_THROW(components.RemoveChild(doc.DocumentElement()), EXmlError) << "not its child";
    EXPECT_THROW(added.AppendChild(components), EXmlError) << "into its own subtree";
    XmlDocument other(CP_UTF8);
    EXPECT_THROW(components.AppendChild(other.CreateElement("x")), EXmlError) << "another document";
    EXPECT_THROW(doc.CreateElement("1st"), EXmlError);
}

TEST_F(XmlNodeTest, NewDocumentIsBuiltFromNothing)
{
    XmlDocument fresh(CP_UTF8);
    // A document with no nodes writes as an empty string.
    EXPECT_EQ(fresh.Xml(), "");
    fresh.AppendChild(fresh.CreateComment(" settings "));
    XmlNode root = fresh.AppendChild(fresh.CreateElement("NumberFieldsSetting"));
    root.AppendChild(fresh.CreateElement("MoneyFieldThousand")).SetText("True");
    EXPECT_EQ(fresh.DocumentElement(), root);
    // Given an encoding, Xml writes the declaration, and each top-level node ends with CRLF.
    EXPECT_EQ(fresh.Xml("UTF-8"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- settings -->\r\n"
              "<NumberFieldsSetting><MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>\r\n");
}

TEST_F(XmlNodeTest, NodesOutliveReloadsOfTheirDocument)
{
    const XmlNode ed = doc.SelectSingleNode("//edA");
    // Reloading replaces the tree, yet ed can still read its attribute from the old one.
    ASSERT_TRUE(doc.LoadXml("<Other/>"));
    EXPECT_EQ(ed.GetAttribute("Visible"), "0");
    EXPECT_EQ(doc.DocumentElement().NodeName(), "Other");
    EXPECT_THROW(doc.DocumentElement().AppendChild(ed), EXmlError) << "it belongs to the old tree";
}

}  // namespace
}  // namespace tv
