#pragma once
// A node of an XmlDocument: element, attribute, text, comment, ... or null.
//
// Nodes are handles: copies name the same node, and a handle keeps its document's tree alive,
// so a node stays usable after the document object is gone or has loaded another text (it then
// belongs to the old tree). Texts in and out are byte strings in the document's code page
// (XmlDocument::CodePage); the tree itself holds Unicode.
//
//   XmlNode row = doc.SelectSingleNode("//Row[@id='2']");
//   if (row) row.SetAttribute("Caption", "\xC9\xE8\xB1\xB8");
//
// Malformed XPath, invalid names and impossible tree changes raise EXmlError.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace tv {

namespace xml_detail {
struct Tree;
}

enum class XmlNodeType { Null, Document, Element, Attribute, Text, CData, Comment, ProcessingInstruction, Declaration };

class XmlNode {
public:
    XmlNode() = default;  // the null node

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    XmlNodeType NodeType() const;
    // Element and attribute names; "#text", "#cdata-section", "#comment", "#document" otherwise.
    std::string NodeName() const;
    // Elements and the document: the text of all descendant text and CDATA nodes; attributes,
    // text nodes and comments: their value.
    std::string Text() const;
    // Elements: replaces all children by one text node. Others: sets the value.
    void SetText(std::string_view text);

    std::string GetAttribute(std::string_view name) const;  // "" when absent
    bool HasAttribute(std::string_view name) const;
    XmlNode AttributeNode(std::string_view name) const;  // null when absent
    void SetAttribute(std::string_view name, std::string_view value);
    bool RemoveAttribute(std::string_view name);
    std::vector<XmlNode> Attributes() const;

    std::vector<XmlNode> ChildNodes() const;
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    // Null for the document, an attribute and a node that is not in the tree.
    XmlNode ParentNode() const;
    // Moves `child` (new, removed or elsewhere in the same document) to the end of this node's
    // children and returns it.
    XmlNode AppendChild(const XmlNode& child);
    // Takes a child out of the tree; the returned handle stays valid and can be appended again.
    XmlNode RemoveChild(const XmlNode& child);

    // XPath 1.0 from this node; results in document order.
    std::vector<XmlNode> SelectNodes(std::string_view xpath) const;
    XmlNode SelectSingleNode(std::string_view xpath) const;

    // The node's own markup, in the document's code page.
    std::string Xml() const;

    friend bool operator==(const XmlNode& a, const XmlNode& b)
    {
        return a.node_ == b.node_ && a.attr_ == b.attr_;
    }

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<xml_detail::Tree> tree, pugi::xml_node_struct* node,
            pugi::xml_attribute_struct* attr = nullptr);

    std::shared_ptr<xml_detail::Tree> tree_;
    pugi::xml_node_struct* node_ = nullptr;       // for an attribute: its element
    pugi::xml_attribute_struct* attr_ = nullptr;  // set only for attribute nodes
};

}  // namespace tv
