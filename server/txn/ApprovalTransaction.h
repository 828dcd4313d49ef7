#pragma once
// Approving a running-volume document and cancelling the approval, in one transaction: the
// header's status, approver and approval date, each line's status, the equipment master's
// cumulative volume and last cut-off moved forward (approve) or back (cancel). A line whose meter
// rolled over or was replaced moves the master to the line's end reading, and back again.
//
// Refusals, each a coded message with its arguments:
//   000009 the document was changed since it was read (its FLAG differs)
//   200905/200906 no right to approve / cancel the approval of this record
//   200909/200910 the status does not allow it
//   200911 approve: the equipment has moved on (its last cut-off or volume is not what the line
//          started from)
//   200912 cancel: the equipment has a later reading or an approved maintenance since this one
//   200913 the approval date is before the document date
//   200914 no such document; 200916 no such equipment

#include <string>
#include <vector>

#include "appserver/HubConnection.h"

namespace tv {

struct ApprovalRequest {
    bool approve = true;             // "DO"; false: "UNDO"
    std::vector<Variant> key;        // the header's key values
    int flag = 0;                    // FLAG of the document as the client read it
    std::string approvalDate;        // "YYYYMMDD"; empty: today
};

struct ApprovalAnswer {
    bool ok = false;
    std::string code;                // the coded message of a refusal
    std::vector<std::string> args;
    std::string text;                // the message with its arguments, in the session's code page
};

ApprovalAnswer RunApproval(HubConnection& connection, const ApprovalRequest& request);
// Every check of RunApproval, nothing written: what the change would answer now.
ApprovalAnswer CheckApproval(HubConnection& connection, const ApprovalRequest& request);
ApprovalAnswer RunApproval(HubConnection& connection, const ApprovalRequest& request, bool write);

}  // namespace tv
