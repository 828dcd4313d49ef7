/*
 * Loads XML text or files into pugixml trees, checks well-formedness rules that pugixml lets
 * through, and writes documents back out in a chosen encoding. XmlDocument holds a shared State,
 * and every load swaps its tree pointer for a fresh Tree, so XmlNode handles sharing the old tree
 * keep it alive. The code page is stored as set, with 0 resolved to the system code page at each
 * use. Text passed in and error positions are in that code page while the tree holds UTF-8.
 * Created nodes live in the tree's detached area, which serialization and DocumentElement skip.
 */
#include "platform/xml/XmlDocument.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/xml/XmlTree_p.h"

#include <algorithm>

namespace tv {

namespace xml_detail {

// Writes the top-level nodes one per CRLF-terminated line, skipping the detached area. Given an
// encoding, a declaration has its encoding attribute set, with version 1.0 added first if absent;
// a document without a declaration gets one prepended. Given an empty encoding, declarations pass
// through unchanged and none is added.
std::string DocumentMarkup(const Tree& tree, std::string_view encoding)
{
    std::string out;
    bool declared = false;
    for (pugi::xml_node child = tree.doc.first_child(); child; child = child.next_sibling()) {
        if (tree.IsDetachedArea(child)) continue;
        if (child.type() == pugi::node_declaration && !encoding.empty()) {
            // Our own copy of the declaration, so that writing never changes the document.
            pugi::xml_document scratch;
            // The edits are made on a copy in a throwaway document, so the tree's own declaration
            // is untouched.
            pugi::xml_node decl = scratch.append_copy(child);
            if (!decl.attribute("version")) decl.prepend_attribute("version") = "1.0";
            pugi::xml_attribute enc = decl.attribute("encoding");
            if (!enc) enc = decl.insert_attribute_after("encoding", decl.attribute("version"));
            enc.set_value(std::string(encoding).c_str());
            out += RawMarkup(decl);
            declared = true;
        } else {
            declared = declared || child.type() == pugi::node_declaration;
            out += RawMarkup(child);
        }
        out += "\r\n";
    }
    if (!declared && !encoding.empty())
        out.insert(0, "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\r\n");
    return out;
}

}  // namespace xml_detail

namespace {

using xml_detail::Tree;

// Code page for an encoding name, 0 for one the code-page tables do not serve.
int CodePageOfEncoding(std::string_view name)
{
    // Case and surrounding spaces are ignored, so " utf8 " matches; any name outside these aliases
    // answers 0, which Xml refuses.
    const std::string upper = UpperCase(Trim(name));
    if (upper == "UTF-8" || upper == "UTF8") return CP_UTF8;
    if (upper == "GB2312" || upper == "GBK" || upper == "GB18030" || upper == "CP936"
        || upper == "X-GBK" || upper == "WINDOWS-936")
        return CP_GB;
    if (upper == "BIG5" || upper == "BIG-5" || upper == "CP950" || upper == "BIG5-HKSCS" || upper == "X-BIG5")
        return CP_BIG5;
    return 0;
}

// The encoding named by an XML declaration at the start of a byte text, or "".
std::string DeclaredEncoding(std::string_view bytes)
{
    // Skips a UTF-8 byte order mark; the declaration must then start at the very next byte.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.substr(0, 5) != "<?xml") return {};
    // Only the declaration is searched, or the whole text if there is no "?>". For example, <?xml
    // version="1.0" encoding='GBK'?> answers GBK, with either quote style.
    const std::string_view decl = bytes.substr(0, bytes.find("?>"));
    const auto at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    auto pos = decl.find_first_of("\"'", at);
    if (pos == std::string_view::npos) return {};
    const char quote = decl[pos];
    const auto end = decl.find(quote, pos + 1);
    if (end == std::string_view::npos) return {};
    return std::string(decl.substr(pos + 1, end - pos - 1));
}

// pugixml accepts some texts that are not well-formed documents; a document object refuses
// them. Answers the reason, or "" for a sound tree.
std::string WellFormednessProblem(const pugi::xml_document& doc)
{
    int roots = 0;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) ++roots;
        // CDATA among the top-level nodes is refused at once, before the root count is checked.
        if (child.type() == pugi::node_cdata) return "Text is not allowed outside the root element";
    }
    if (roots == 0) return "The document has no root element";
    if (roots > 1) return "Only one top level element is allowed";
    // Each attribute is compared with the ones after it, element by element. Climbing stops at a
    // node with a next sibling; the document node has none and its parent is null, which ends the
    // walk.
    for (pugi::xml_node node = doc.document_element(); node;) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
                if (std::string_view(a.name()) == b.name())
                    return std::string("Duplicate attribute '") + a.name() + "'";
        // Depth-first walk without recursion, so deep documents cannot exhaust the stack.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return {};
}

// Keeps declarations, comments, doctype and processing instructions, but drops whitespace-only
// text nodes.
constexpr unsigned kParseOptions = pugi::parse_full & ~pugi::parse_ws_pcdata;

}  // namespace

struct XmlDocument::State {
    int codePage = 0;  // as set; 0 follows the system code page
    std::shared_ptr<Tree> tree;
    XmlParseError error;

    int Resolved() const { return codePage == 0 ? SystemCodePage() : codePage; }
    // Every load starts a new tree: handles into the old one keep it alive and stay valid.
    bool Parse(const std::string& utf8, pugi::xml_encoding encoding, int errorCodePage);
};

bool XmlDocument::State::Parse(const std::string& buffer, pugi::xml_encoding encoding, int errorCodePage)
{
    // Builds and parses aside; tree is replaced only at the end, whatever the outcome.
    auto fresh = std::make_shared<Tree>(Resolved());
    fresh->doc.reset();
    const pugi::xml_parse_result result =
        fresh->doc.load_buffer(buffer.data(), buffer.size(), kParseOptions, encoding);
    error = XmlParseError{};
    const std::string problem = result ? WellFormednessProblem(fresh->doc) : std::string();
    const bool ok = result && problem.empty();
    // Both failure branches switch to an empty fresh tree, so a failed load discards the previous
    // content too.
    if (!problem.empty()) {
        // The tree gives no position for these.
        fresh = std::make_shared<Tree>(Resolved());
        // These are reported under the no-document-element status, with offset, line and position
        // left at their defaults.
        error.ErrorCode = static_cast<int>(pugi::status_no_document_element);
        error.Reason = problem;
    } else if (!ok) {
        fresh = std::make_shared<Tree>(Resolved());
        error.ErrorCode = static_cast<int>(result.status);
        error.Reason = result.description();
        const std::size_t at = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), buffer.size());
        const std::string_view before(buffer.data(), at);
        // Report the position in the caller's bytes, not in our UTF-8 copy.
        error.Offset = errorCodePage == CP_UTF8 ? at : FromUtf8(before, errorCodePage).size();
        error.Line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        const auto lineStart = before.rfind('\n');
        const std::string_view line = before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
        error.LinePos = 1 + static_cast<int>(errorCodePage == CP_UTF8 ? line.size() : FromUtf8(line, errorCodePage).size());
    } else {
        // A successful tree gets the detached area that the Create methods append to.
        fresh->AddDetachedArea();
    }
    tree = std::move(fresh);
    return ok;
}

XmlDocument::XmlDocument(int codePage) : state_(std::make_shared<State>())
{
    state_->codePage = codePage;
    state_->tree = std::make_shared<Tree>(state_->Resolved());
}

int XmlDocument::CodePage() const { return state_->Resolved(); }

void XmlDocument::SetCodePage(int codePage)
{
    state_->codePage = codePage;
    // Applies the new resolved page to the current tree at once; trees from later loads take it
    // from State when they are built.
    state_->tree->codePage = state_->Resolved();
}

bool XmlDocument::LoadXml(std::string_view text)
{
    const int cp = state_->Resolved();
    // The text is taken to be in the document's code page and converted to UTF-8 for pugixml, and
    // error positions are mapped back through the same page.
    const std::string utf8 = cp == CP_UTF8 ? std::string(text) : ToUtf8(text, cp);
    return state_->Parse(utf8, pugi::encoding_utf8, cp);
}

bool XmlDocument::Load(const std::string& nativePath)
{
    std::string bytes;
    if (!ReadFileBytes(nativePath, bytes)) {
        // An unreadable file also leaves an empty tree and records a file-not-found error.
        state_->tree = std::make_shared<Tree>(state_->Resolved());
        state_->error = XmlParseError{};
        state_->error.ErrorCode = static_cast<int>(pugi::status_file_not_found);
        state_->error.Reason = "The file " + nativePath + " cannot be read";
        return false;
    }
    // pugixml does not decode GB or Big5 itself, so a declaration naming one of them gets the
    // bytes converted here. Anything else goes to pugixml's own detection, with error offsets in
    // raw bytes.
    const int cp = CodePageOfEncoding(DeclaredEncoding(bytes));
    if (cp == CP_GB || cp == CP_BIG5) return state_->Parse(ToUtf8(bytes, cp), pugi::encoding_utf8, cp);
    return state_->Parse(bytes, pugi::encoding_auto, CP_UTF8);
}

bool XmlDocument::Save(const std::string& nativePath) const
{
    std::string encoding = "UTF-8";
    // The last declaration with an encoding attribute decides the output, UTF-8 by default. A name
    // that CodePageOfEncoding does not know makes Xml throw, and Save then answers false.
    for (pugi::xml_node child = state_->tree->doc.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_declaration && child.attribute("encoding"))
            encoding = child.attribute("encoding").value();
    try {
        return WriteFileAtomic(nativePath, Xml(encoding));
    } catch (const EXmlError&) {
        return false;
    }
}

const XmlParseError& XmlDocument::ParseError() const { return state_->error; }

XmlNode XmlDocument::DocumentNode() const
{
    return XmlNode(state_->tree, state_->tree->doc.internal_object());
}

XmlNode XmlDocument::DocumentElement() const
{
    const Tree& tree = *state_->tree;
    // Answers the first element outside the detached area, or an empty node when there is none.
    for (pugi::xml_node child = tree.doc.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && !tree.IsDetachedArea(child))
            return XmlNode(state_->tree, child.internal_object());
    return {};
}

XmlNode XmlDocument::CreateElement(std::string_view name)
{
    Tree& tree = *state_->tree;
    const std::string utf8 = xml_detail::In(tree, name);
    // The name is converted from the document's code page before validation; the error message
    // shows it as given.
    if (!xml_detail::IsValidName(utf8)) throw EXmlError("Invalid element name '" + std::string(name) + "'");
    // The new node stays under the detached area until it is appended elsewhere, and it belongs to
    // whichever tree is current at the call.
    return XmlNode(state_->tree, tree.detached.append_child(utf8.c_str()).internal_object());
}

XmlNode XmlDocument::CreateTextNode(std::string_view text)
{
    Tree& tree = *state_->tree;
    pugi::xml_node node = tree.detached.append_child(pugi::node_pcdata);
    node.set_value(xml_detail::In(tree, text).c_str());
    return XmlNode(state_->tree, node.internal_object());
}

XmlNode XmlDocument::CreateComment(std::string_view text)
{
    Tree& tree = *state_->tree;
    pugi::xml_node node = tree.detached.append_child(pugi::node_comment);
    node.set_value(xml_detail::In(tree, text).c_str());
    return XmlNode(state_->tree, node.internal_object());
}

XmlNode XmlDocument::AppendChild(const XmlNode& child)
{
    return DocumentNode().AppendChild(child);
}

std::vector<XmlNode> XmlDocument::SelectNodes(std::string_view xpath) const
{
    return DocumentNode().SelectNodes(xpath);
}

XmlNode XmlDocument::SelectSingleNode(std::string_view xpath) const
{
    return DocumentNode().SelectSingleNode(xpath);
}

std::string XmlDocument::Xml(std::string_view encoding) const
{
    const Tree& tree = *state_->tree;
    // With no encoding, the markup is encoded for the tree's own code page and declarations stay
    // as they are.
    if (encoding.empty()) return xml_detail::EncodeWithReferences(xml_detail::DocumentMarkup(tree, {}), tree.codePage);
    const int cp = CodePageOfEncoding(encoding);
    if (cp == 0) throw EXmlError("Unsupported encoding '" + std::string(encoding) + "'");
    return xml_detail::EncodeWithReferences(xml_detail::DocumentMarkup(tree, encoding), cp);
}

}  // namespace tv
