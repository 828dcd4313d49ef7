#pragma once
// Internals shared by XmlDocument and XmlNode: the pugixml tree behind a document.

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace tv::xml_detail {

// One parsed tree. Nodes that are created but not yet placed, or taken out of the tree, live
// under `detached`, the last child of the document node, because pugixml moves nodes only
// within one document and frees what it removes; handles to them must stay valid.
struct Tree {
    explicit Tree(int cp);
    void AddDetachedArea();
    bool IsDetachedArea(const pugi::xml_node& node) const { return node == detached; }
    // True when the node is under the detached area (not part of the document as written).
    bool IsDetached(pugi::xml_node node) const;

    pugi::xml_document doc;
    pugi::xml_node detached;
    int codePage;  // resolved code page of the texts handed in and out
};

// Texts between the caller's code page and the tree's UTF-8.
std::string In(const Tree& tree, std::string_view text);
std::string Out(const Tree& tree, std::string_view utf8);
// UTF-8 to a code page; characters the code page lacks become character references.
std::string EncodeWithReferences(std::string_view utf8, int codePage);
// XML Name production, loosely: no markup characters, blanks or leading digits.
bool IsValidName(std::string_view utf8);
// The node's markup without indentation (pugixml's raw format).
std::string RawMarkup(const pugi::xml_node& node);
// The whole document in UTF-8, top-level nodes separated by CR LF. A non-empty encoding
// replaces (or adds) the declaration's encoding.
std::string DocumentMarkup(const Tree& tree, std::string_view encoding);

}  // namespace tv::xml_detail
