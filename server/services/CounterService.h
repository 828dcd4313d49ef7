#pragma once
// The counter service: the company's system values (GetSysInfo) and the server procedures the
// programs call through GETCOUNTER(procedure, parameters, (company, database)).
//
//   CounterService counter(session);
//   Variant rows = counter.GetCounter("SimpleSql",
//       VarArrayOf({"SELECT MB002 FROM ADMMB WHERE MB001='RVMI32'", "MB002", "DEMO", "N"}),
//       VarArrayOf({"DEMO", "DEMO"}));

#include <functional>

#include "ServerSession.h"
#include "platform/variant/Variant.h"

namespace tv {

class CounterService {
public:
    explicit CounterService(const ServerSession& session) : session_(session) {}

    // Two rows: names at [0, i], values at [1, i].
    Variant GetSysInfo(std::string_view company);

    // Dispatches a procedure by name (case ignored). Raises EServerError for an unknown
    // procedure, a context naming another company or database, and refused statements.
    Variant GetCounter(std::string_view procedure, const Variant& params, const Variant& context);

    // The procedures, with their parameter arrays as the programs send them.
    Variant SimpleSql(const Variant& params);       // (sql, fields[, database, "N"]) -> rows or empty
    Variant TransactionSql(const Variant& params);  // statements (text or array) -> changed rows
    Variant GetUserDefine(const Variant& params);   // (company, user, program, name) -> text
    Variant SetUserDefine(const Variant& params);   // (company, user, program, path, value) -> empty
    Variant QueryUdfData(const Variant& params);    // (sql, "", database, "N", keys) -> rows or empty
    Variant InsertEfJob(const Variant& params);     // ((job call)) -> 0 done, 1 already queued, 2 bad job
    // (user, form, key condition, code page) -> XML text: the steps of the document's signing
    // with each signer's opinion (ApproveOpinion, escaped as XML text).
    Variant GetEfApprove(const Variant& params);
    Variant CallWebService(const Variant& params);  // (address, method, request, "N") -> answer text
    // (document type, number) of a running-volume document -> 1 when its print count went up,
    // 0 when there is no such document. Open to every user of the company: it changes nothing
    // but the count, and the report programs print for users who may not send statements.
    Variant CountPrint(const Variant& params);

    // Runs in the transaction that queues an e-sign job (program, document key text, action
    // code): the workflow keeps what it was sent.
    std::function<void(Storage&, const std::string& company, const std::string& program, const std::string& key,
                       const std::string& action, const std::string& sender)>
        OnJobQueued;

private:
    std::string Text(const Variant& v) const;  // code-page text of a parameter ("" for empty/null)
    const ServerSession& session_;
};

}  // namespace tv
