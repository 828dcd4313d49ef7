/*
 * Implements XmlNode as a handle onto the pugixml tree that an XmlDocument keeps in a shared
 * xml_detail::Tree, together with the Tree helpers for code pages, names and markup. Each text
 * coming in passes through In, from the caller's code page to UTF-8, and each text going out
 * passes through Out or EncodeWithReferences. Nodes taken out of the tree are never freed: SetText
 * and RemoveChild move them under the tree's detached element, and the navigation methods hide
 * that element. Each non-null handle holds the Tree's shared_ptr, so the pugixml document lives as
 * long as any handle to it.
 */
#include "platform/xml/XmlNode.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlTree_p.h"

#include <sstream>

namespace tv {

namespace xml_detail {

// The detached area is made with the tree; document-level AppendChild inserts before it, so it
// stays the document node's last child.
Tree::Tree(int cp) : codePage(cp) { AddDetachedArea(); }

// It is an ordinary element of the pugixml document; the code tells it apart by identity with
// `detached`, not by its name.
void Tree::AddDetachedArea() { detached = doc.append_child("tv-detached"); }

// Walks from the node up through its ancestors, so the detached element itself and everything
// below it count as detached; a null node ends the loop at once and gives false.
bool Tree::IsDetached(pugi::xml_node node) const
{
    for (; node; node = node.parent())
        if (node == detached) return true;
    return false;
}

std::string In(const Tree& tree, std::string_view text)
{
    // A UTF-8 document takes the bytes unchanged; any other code page goes through ToUtf8.
    return tree.codePage == CP_UTF8 ? std::string(text) : ToUtf8(text, tree.codePage);
}

std::string Out(const Tree& tree, std::string_view utf8)
{
    // The mirror of In: UTF-8 is returned as it is, any other code page goes through FromUtf8.
    return tree.codePage == CP_UTF8 ? std::string(utf8) : FromUtf8(utf8, tree.codePage);
}

// Splits the UTF-8 text into characters by lead byte and converts each multi-byte character on its
// own, so a character missing from the code page can be replaced alone. A "?" from FromUtf8 is
// taken to mean the character is missing.
std::string EncodeWithReferences(std::string_view utf8, int codePage)
{
    if (codePage == CP_UTF8) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Lead byte below 0x80 gives 1 byte, 0xC0 and up 2, 0xE0 and up 3, 0xF0 and up 4; a stray
        // continuation byte (0x80 to 0xBF) counts as 1 and is copied as it is.
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Clamps a sequence cut off at the end: lead 0xE4 with only one byte left gives len 1, so
        // that byte is copied and nothing is read past the text.
        len = std::min(len, utf8.size() - i);
        const std::string_view ch = utf8.substr(i, len);
        i += len;
        if (len == 1) {
            out.push_back(ch[0]);
            continue;
        }
        std::string converted = FromUtf8(ch, codePage);
        if (converted == "?") {
            // Rebuilds the code point from the payload bits: C3 A9 gives 0x03, then (0x03 << 6) |
            // 0x29 = 0xE9, written as "&#xE9;".
            char32_t cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
            std::ostringstream ref;
            ref << "&#x" << std::uppercase << std::hex << static_cast<unsigned long>(cp) << ';';
            converted = ref.str();
        }
        out += converted;
    }
    return out;
}

bool IsValidName(std::string_view utf8)
{
    // Empty names are rejected; every byte of 0x80 and above passes unchecked, so any non-ASCII
    // character is accepted. "2x" and "a b" fail, "ns:item-1" passes.
    if (utf8.empty()) return false;
    const auto first = static_cast<unsigned char>(utf8[0]);
    if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) continue;
        const bool ok = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                        || b == '_' || b == ':' || b == '-' || b == '.';
        if (!ok) return false;
    }
    return true;
}

std::string RawMarkup(const pugi::xml_node& node)
{
    std::ostringstream out;
    // Raw format writes no indentation or line breaks, and the output is UTF-8 whatever the
    // document's code page; callers convert afterwards.
    node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

}  // namespace xml_detail

namespace {

using xml_detail::In;
using xml_detail::Out;

// Depth-first in child order: text and CDATA values are appended, elements are descended into, and
// comments and processing instructions add nothing.
void GatherText(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
        else if (child.type() == pugi::node_element) GatherText(child, out);
    }
}

}  // namespace

// A null node pointer drops the tree and the attribute, so a null handle keeps no tree alive and
// compares equal to a default-constructed one.
XmlNode::XmlNode(std::shared_ptr<xml_detail::Tree> tree, pugi::xml_node_struct* node,
                 pugi::xml_attribute_struct* attr)
    : tree_(node ? std::move(tree) : nullptr), node_(node), attr_(node ? attr : nullptr)
{
}

XmlNodeType XmlNode::NodeType() const
{
    if (!node_) return XmlNodeType::Null;
    // Checked before the node's type because for an attribute node_ is its owning element.
    if (attr_) return XmlNodeType::Attribute;
    switch (pugi::xml_node(node_).type()) {
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    case pugi::node_declaration: return XmlNodeType::Declaration;
    // Every pugixml type not listed above, such as a doctype, is reported as a processing
    // instruction.
    default: return XmlNodeType::ProcessingInstruction;
    }
}

std::string XmlNode::NodeName() const
{
    switch (NodeType()) {
    case XmlNodeType::Null: return {};
    case XmlNodeType::Attribute: return Out(*tree_, pugi::xml_attribute(attr_).name());
    case XmlNodeType::Document: return "#document";
    case XmlNodeType::Text: return "#text";
    case XmlNodeType::CData: return "#cdata-section";
    case XmlNodeType::Comment: return "#comment";
    // Elements, declarations and processing instructions report pugixml's own name for the node.
    default: return Out(*tree_, pugi::xml_node(node_).name());
    }
}

std::string XmlNode::Text() const
{
    if (!node_) return {};
    if (attr_) return Out(*tree_, pugi::xml_attribute(attr_).value());
    const pugi::xml_node node(node_);
    // For the document, only top-level elements other than the detached area are gathered, so text
    // of removed or unplaced nodes never shows up in the document's text.
    if (node.type() == pugi::node_element || node.type() == pugi::node_document) {
        std::string text;
        if (node.type() == pugi::node_document) {
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element && !tree_->IsDetachedArea(child)) GatherText(child, text);
        } else {
            GatherText(node, text);
        }
        return Out(*tree_, text);
    }
    // Text, CDATA, comment and other nodes give their stored value.
    return Out(*tree_, node.value());
}

void XmlNode::SetText(std::string_view text)
{
    if (!node_) throw EXmlError("SetText on a null node");
    const std::string value = In(*tree_, text);
    if (attr_) {
        pugi::xml_attribute(attr_).set_value(value.c_str());
        return;
    }
    pugi::xml_node node(node_);
    // A non-element node takes the value directly; pugixml refuses a value on a node kind that
    // holds none, and that refusal becomes EXmlError.
    if (node.type() != pugi::node_element) {
        if (!node.set_value(value.c_str())) throw EXmlError("This node has no text");
        return;
    }
    pugi::xml_node only = node.first_child();
    // When the element's single child is a text node and the new text is not empty, that node is
    // reused, so a handle to it keeps naming the element's text.
    if (only && !only.next_sibling() && only.type() == pugi::node_pcdata && !value.empty()) {
        only.set_value(value.c_str());
        return;
    }
    // Old children move aside rather than being freed, so handles to them stay valid.
    while (pugi::xml_node child = node.first_child()) tree_->detached.append_move(child);
    // No text node is added for "", so SetText("") leaves the element with no children.
    if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(value.c_str());
}

XmlNode XmlNode::AttributeNode(std::string_view name) const
{
    // An attribute handle has no attributes of its own, so it gives the null node like a null
    // handle does.
    if (!node_ || attr_) return {};
    const pugi::xml_attribute attr = pugi::xml_node(node_).attribute(In(*tree_, name).c_str());
    return attr ? XmlNode(tree_, node_, attr.internal_object()) : XmlNode();
}

std::string XmlNode::GetAttribute(std::string_view name) const
{
    // An absent attribute gives a null handle whose Text is "", so absent and empty values read
    // the same; use HasAttribute to tell them apart.
    return AttributeNode(name).Text();
}

bool XmlNode::HasAttribute(std::string_view name) const
{
    return !AttributeNode(name).IsNull();
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value)
{
    if (NodeType() != XmlNodeType::Element) throw EXmlError("Only an element has attributes");
    const std::string key = In(*tree_, name);
    // The name is checked after conversion, on its UTF-8 bytes.
    if (!xml_detail::IsValidName(key)) throw EXmlError("Invalid attribute name '" + std::string(name) + "'");
    pugi::xml_node node(node_);
    pugi::xml_attribute attr = node.attribute(key.c_str());
    // An existing attribute keeps its place and only its value changes; a new one is added after
    // the others.
    if (!attr) attr = node.append_attribute(key.c_str());
    attr.set_value(In(*tree_, value).c_str());
}

bool XmlNode::RemoveAttribute(std::string_view name)
{
    if (NodeType() != XmlNodeType::Element) return false;
    // False for anything but an element, and otherwise whatever pugixml reports, which is false
    // when no attribute has that name.
    return pugi::xml_node(node_).remove_attribute(In(*tree_, name).c_str());
}

std::vector<XmlNode> XmlNode::Attributes() const
{
    std::vector<XmlNode> list;
    if (NodeType() != XmlNodeType::Element) return list;
    for (pugi::xml_attribute a = pugi::xml_node(node_).first_attribute(); a; a = a.next_attribute())
        list.push_back(XmlNode(tree_, node_, a.internal_object()));
    return list;
}

std::vector<XmlNode> XmlNode::ChildNodes() const
{
    std::vector<XmlNode> list;
    if (!node_ || attr_) return list;
    for (pugi::xml_node c = pugi::xml_node(node_).first_child(); c; c = c.next_sibling())
        if (!tree_->IsDetachedArea(c)) list.push_back(XmlNode(tree_, c.internal_object()));
    return list;
}

XmlNode XmlNode::FirstChild() const
{
    if (!node_ || attr_) return {};
    pugi::xml_node c = pugi::xml_node(node_).first_child();
    // Also covers a node with no children: the null pugixml node is not the detached area, and the
    // constructor turns it into the null handle.
    if (tree_->IsDetachedArea(c)) return {};
    return XmlNode(tree_, c.internal_object());
}

XmlNode XmlNode::NextSibling() const
{
    if (!node_ || attr_) return {};
    const pugi::xml_node node(node_);
    // A node directly under the detached area reports no sibling, so walking a removed node never
    // reaches other removed ones.
    if (tree_->IsDetachedArea(node.parent())) return {};
    pugi::xml_node next = node.next_sibling();
    // The detached area being the document's last child, the last real top-level node stops here.
    if (tree_->IsDetachedArea(next)) return {};
    return XmlNode(tree_, next.internal_object());
}

XmlNode XmlNode::ParentNode() const
{
    if (!node_ || attr_) return {};
    pugi::xml_node parent = pugi::xml_node(node_).parent();
    // Children of the detached area get no parent, which is how a removed or unplaced node appears
    // to be outside the tree.
    if (tree_->IsDetachedArea(parent)) return {};
    return XmlNode(tree_, parent.internal_object());
}

XmlNode XmlNode::AppendChild(const XmlNode& child)
{
    if (!node_ || attr_ || !child.node_ || child.attr_ || child.tree_ != tree_)
        throw EXmlError("The node cannot be appended here");
    pugi::xml_node parent(node_);
    pugi::xml_node moving(child.node_);
    // At the document level the node goes just before the detached area, so that area stays last
    // and the new node follows the other top-level nodes.
    pugi::xml_node placed = parent.type() == pugi::node_document
                                ? parent.insert_move_before(moving, tree_->detached)
                                : parent.append_move(moving);
    // pugixml returns an empty node when the move is not allowed, such as into the node's own
    // subtree or under a text node.
    if (!placed) throw EXmlError("The node cannot be appended here");
    return child;
}

XmlNode XmlNode::RemoveChild(const XmlNode& child)
{
    if (!node_ || !child.node_ || child.attr_ || child.tree_ != tree_
        || pugi::xml_node(child.node_).parent() != pugi::xml_node(node_))
        throw EXmlError("The node to remove is not a child of this node");
    // The child is moved, not freed, to the end of the detached area, so the returned handle can
    // be appended again.
    tree_->detached.append_move(pugi::xml_node(child.node_));
    return child;
}

std::vector<XmlNode> XmlNode::SelectNodes(std::string_view xpath) const
{
    std::vector<XmlNode> list;
    if (!node_) throw EXmlError("SelectNodes on a null node");
    // The expression is converted like any other text, so names in it match the tree's UTF-8
    // names.
    const std::string query = In(*tree_, xpath);
    pugi::xpath_node_set found;
#ifndef PUGIXML_NO_EXCEPTIONS
    try {
#endif
        pugi::xpath_query compiled(query.c_str());
        // A compile error is reported here when pugixml is built without exceptions, and through
        // xpath_exception below when it is built with them; both become EXmlError.
        if (!compiled) throw EXmlError(std::string("XPath: ") + compiled.result().description());
        // Expressions such as count(...) or string(...) compile but give no nodes, so they are
        // refused rather than giving an empty list.
        if (compiled.return_type() != pugi::xpath_type_node_set)
            throw EXmlError("XPath: expression does not select nodes");
        const pugi::xpath_node context = attr_ ? pugi::xpath_node(pugi::xml_attribute(attr_), pugi::xml_node(node_))
                                               : pugi::xpath_node(pugi::xml_node(node_));
        found = compiled.evaluate_node_set(context);
#ifndef PUGIXML_NO_EXCEPTIONS
    } catch (const pugi::xpath_exception& e) {
        throw EXmlError(std::string("XPath: ") + e.what());
    }
#endif
    // pugixml's set is sorted into document order, which the header promises.
    found.sort();
    // From a context inside the detached area every hit is kept; from anywhere else hits under
    // that area are dropped, so "//x" from the document never returns removed nodes.
    const bool contextDetached = tree_->IsDetached(pugi::xml_node(node_));
    for (const pugi::xpath_node& hit : found) {
        // For an attribute hit the owner is its element, matching how attribute handles store
        // node_.
        pugi::xml_node owner = hit.attribute() ? hit.parent() : hit.node();
        if (!contextDetached && (tree_->IsDetached(owner))) continue;
        list.push_back(XmlNode(tree_, owner.internal_object(),
                               hit.attribute() ? hit.attribute().internal_object() : nullptr));
    }
    return list;
}

XmlNode XmlNode::SelectSingleNode(std::string_view xpath) const
{
    // Evaluates the whole set and takes the first node in document order; XPath errors propagate
    // as from SelectNodes.
    std::vector<XmlNode> list = SelectNodes(xpath);
    return list.empty() ? XmlNode() : list.front();
}

std::string XmlNode::Xml() const
{
    if (!node_) return {};
    if (attr_) {
        pugi::xml_attribute a(attr_);
        pugi::xml_document scratch;
        // The attribute is copied onto a scratch element so pugixml applies its own escaping:
        // value 1<2 prints as <x a="1&lt;2"/>, trimmed to a="1&lt;2".
        scratch.append_child("x").append_attribute(a.name()).set_value(a.value());
        std::string markup = xml_detail::RawMarkup(scratch.first_child());
        // "<x name="value"/>" -> "name="value""
        markup = markup.substr(3, markup.size() - 3 - 2);
        return xml_detail::EncodeWithReferences(markup, tree_->codePage);
    }
    const pugi::xml_node node(node_);
    // The document node goes through DocumentMarkup with no encoding, so its declaration stays as
    // it is.
    const std::string markup = node.type() == pugi::node_document ? xml_detail::DocumentMarkup(*tree_, {})
                                                                  : xml_detail::RawMarkup(node);
    return xml_detail::EncodeWithReferences(markup, tree_->codePage);
}

}  // namespace tv
