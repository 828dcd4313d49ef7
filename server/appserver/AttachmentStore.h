#pragma once
// Files attached to the documents of one connection's program, kept beside the documents: the
// company's ATTACH table lists them (the forms read it for their attachment marks) and
// ANXTF, which client SQL cannot read, holds their bytes. They reach every client that
// reaches the server, in-process and through hubsrvd alike.
//
//   AttachmentStore files(connection);
//   files.Put("RVMI32", "R501||20240110001", "meter.jpg", bytes, "reading");
//   Variant list = files.List("RVMI32", "R501||20240110001");   // [[name, title, type, text, size]...]
//
// A document is named by its key values joined by "||", as the forms build it. Every call
// serves the connection's own company and program and a document that the user may query;
// adding and removing also need the right to edit that document. A file over the server's
// limit (AttachmentMaxMB) and names that are not one plain file name are refused with
// EServerError before anything is written.

#include <cstdint>
#include <string>

#include "HubConnection.h"
#include "platform/variant/Variant.h"

namespace tv {

class AttachmentStore {
public:
    explicit AttachmentStore(HubConnection& connection) : c_(connection) {}

    // The largest file that may be attached, in bytes.
    std::int64_t Limit() const;
    // One row per file, ordered by file name: [FileName, DocName, DocType, Description, size].
    Variant List(const std::string& program, const std::string& key);
    // Stores the file, replacing one of the same name on that document.
    void Put(const std::string& program, const std::string& key, const std::string& fileName,
             const std::string& bytes, const std::string& description);
    std::string Get(const std::string& program, const std::string& key, const std::string& fileName);
    // False when the document has no file of that name.
    bool Remove(const std::string& program, const std::string& key, const std::string& fileName);

private:
    enum class Need { Query, Edit };
    // Refuses another program, a key that is not a document of it, or one the user may not
    // reach as need asks.
    void CheckDocument(const std::string& program, const std::string& key, Need need);

    HubConnection& c_;
};

// True for one plain file name: not empty, no path separator, not "." or "..", no control
// character, at most 255 bytes.
bool IsAttachmentName(const std::string& name);

}  // namespace tv
