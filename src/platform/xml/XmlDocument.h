#pragma once
// An XML document object (DOM with XPath), the stand-in for the documents the system loads
// from texts and files.
//
//   XmlDocument doc(936);                      // texts in and out are GB bytes
//   if (!doc.LoadXml(text)) log(doc.ParseError().Reason);
//   for (const XmlNode& n : doc.SelectNodes("//Component")) ...
//   std::string out = doc.Xml("GB2312");       // GB bytes with encoding="GB2312" declared
//
// Code pages: a text handed to LoadXml or any node operation is a byte string in the
// document's code page (0, the default, is the system code page; 65001 is UTF-8), as a string
// handed to a document object always is; an encoding declaration inside such a text is kept
// but not used for decoding. Files are different: Load decodes by the file's declaration
// (UTF-8 when none; GB2312/GBK/GB18030 and BIG5 through the code-page tables; UTF-16 by its
// byte-order mark), and Save writes in the declared encoding.

#include "platform/xml/XmlNode.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct XmlParseError {
    int ErrorCode = 0;  // 0 when the last load succeeded
    std::string Reason;
    // Where parsing stopped: byte offset into the text or file, 1-based line and byte column;
    // all 0 for faults found after parsing (a second root element, a duplicate attribute).
    std::size_t Offset = 0;
    int Line = 0;
    int LinePos = 0;
};

class XmlDocument {
public:
    explicit XmlDocument(int codePage = 0);
    // Copies share the document, like references to one document object.

    int CodePage() const;  // resolved: never 0
    void SetCodePage(int codePage);

    // A failed load leaves the document empty and describes the failure in ParseError.
    bool LoadXml(std::string_view text);
    bool Load(const std::string& nativePath);
    // Writes Xml(declared encoding, else "UTF-8") to the file; false when it cannot.
    bool Save(const std::string& nativePath) const;
    const XmlParseError& ParseError() const;

    XmlNode DocumentNode() const;
    XmlNode DocumentElement() const;  // null when there is none
    XmlNode CreateElement(std::string_view name);
    XmlNode CreateTextNode(std::string_view text);
    XmlNode CreateComment(std::string_view text);
    // At the document level: adds a top-level node (the root element, a comment).
    XmlNode AppendChild(const XmlNode& child);
    std::vector<XmlNode> SelectNodes(std::string_view xpath) const;
    XmlNode SelectSingleNode(std::string_view xpath) const;

    // The whole document as text. Without an encoding: in the document's code page, with the
    // declaration as it stands. With one ("UTF-8", "GB2312", "GBK", "BIG5"): in that encoding,
    // with a declaration naming it. Characters the target cannot hold are written as character
    // references. EXmlError for an encoding other than those.
    std::string Xml(std::string_view encoding = {}) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tv
