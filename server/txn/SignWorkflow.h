#pragma once
// The e-sign workflow as this installation runs it: the job queue (EFJOBQUE) that documents are
// sent into, the history of each job with the signers' opinions (EFJOBLOG), and the answers a
// signer gives. An answer moves the document's e-sign status; the final approval of a job
// carries out the job's action on the document exactly as the window's own commands do
// (approval and its cancellation through the approval transaction, void and cancel void as a
// status change of the header and its lines).
//
//   SignWorkflow::Answer(storage, {"DEMO", "RVMI32", "R503||20240201001", "boss", SignVerdict::Return,
//                                  "the volume is too high"});
//
// An answer is applied only to the document that was sent: the document's fingerprint (its
// stored values apart from counters, audit stamps and the e-sign status) is kept when the job
// is queued, and a document changed, voided or deleted since is refused, logged in the job's
// history and released from the workflow (e-sign status "0"), never approved.

#include <string>
#include <vector>

#include "appserver/HubConnection.h"
#include "appserver/SignQueue.h"

namespace tv {

enum class SignVerdict { Pass, Approve, Return };

struct SignAnswer {
    std::string company, program, documentKey;  // the queued job: the key values joined by "||"
    std::string signer;                          // a user with rights on the program
    SignVerdict verdict = SignVerdict::Approve;
    std::string opinion;                         // UTF-8
};

struct SignAnswerResult {
    bool applied = false;
    std::string signStatus;  // the document's e-sign status afterwards (applied answers)
    std::string reason;      // UTF-8: why it was refused
};

namespace SignWorkflow {

// Pass: signed, the job goes on to the next signer (e-sign status 1, 4, 5 or 6 by action).
// Return: the job ends, the document is returned (2; a returned cancellation stays approved, 3).
// Approve: the job ends with its action carried out (approved 3; cancellations and voids 0).
SignAnswerResult Answer(const StorageFactory& storage, const SignAnswer& answer);

}  // namespace SignWorkflow

}  // namespace tv
