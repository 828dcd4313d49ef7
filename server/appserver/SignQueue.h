#pragma once
// The e-sign job queue's record of what was sent: each job of a document (EFJOBQUE) and the
// steps of its history with the signers' opinions (EFJOBLOG). When a job is queued the
// document's fingerprint is kept: its stored values apart from counters, audit stamps and the
// e-sign status, so that an answer of the workflow is applied only to the document that was sent.
//
//   SignQueue::RecordSent(db, "DEMO", "RVMI32", "R503||20240201001", "0", "admin");
//   SignQueue::Queued(db, "DEMO");   // jobs waiting for the workflow, oldest first

#include <string>
#include <vector>

#include "ProgramCatalogue.h"
#include "storage/Storage.h"

namespace tv {

struct SignJobRow {
    std::string program, documentKey, action, status, sender, queuedAt, form;
    std::string pictureSizes;  // of the printed pages sent with the job, joined by ";" ("" none)
};

namespace SignQueue {

// The document's e-sign status field and the fields that change without the document changing.
inline constexpr const char* kSignStatusField = "TK008";

// The fingerprint of a document of the program; empty when there is no such document.
std::string Fingerprint(Storage& db, const ProgramDef& program, const std::string& documentKey);
// Keeps the fingerprint of a document just queued as the job's first step and marks the
// document as being transferred (e-sign status "S"), in the caller's transaction.
void RecordSent(Storage& db, const std::string& company, const std::string& program, const std::string& documentKey,
                const std::string& action, const std::string& sender);
// Sets one header column of the document and moves its counter (FLAG), so that a window still
// holding the old document reads it again before it can save.
void SetHeaderColumn(Storage& db, const ProgramDef& program, const std::string& documentKey, const std::string& column,
                     const std::string& value);
// Appends a step to the job's history; the opinion is UTF-8.
void Log(Storage& db, const std::string& company, const std::string& program, const std::string& documentKey,
         const std::string& action, const std::string& step, const std::string& who, const std::string& opinionUtf8,
         const std::string& fingerprint = {});
// Jobs waiting for the workflow (queued or being signed) of the company, oldest first.
std::vector<SignJobRow> Queued(Storage& db, const std::string& company);
// "A||B" -> {"A", "B"}.
std::vector<std::string> KeyValues(const std::string& documentKey);

}  // namespace SignQueue

}  // namespace tv
