#pragma once
// The main provider of a document program ("pvdMain"): headers with their lines nested, read
// with the condition and order the form sent (AS_DataRequest [condition, order]) and the user's
// rights on records, handed out in packets of the size the client asks for; and the resolver
// that applies a change log.
//
// Applying is all or nothing: the whole change log runs in one database transaction, and one
// refused record (changed or deleted by someone else since it was read, a key already taken,
// a right missing, an approved document) rolls everything back and comes back as the reconcile
// error. A new document of a type that numbers automatically gets its number here when the form
// said so (SetIsSeq): the number the client proposed, or the next free one when that is taken.
// Lines always take the keys of their header. Who created and changed a record and when, and
// who approved it, come from the session and the server's date, never from the change log.

#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HubConnection.h"
#include "platform/data/BaseProvider.h"

namespace tv {

class Transaction;

class TDocumentProvider : public TBaseProvider {
public:
    explicit TDocumentProvider(HubConnection& connection);
    ~TDocumentProvider() override;

    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;
    std::string ApplyUpdates(std::string_view delta, int maxErrors, int& errorCount, Variant& ownerData) override;
    // A named change log is remembered with its commit (table ADMAR, per user): a repeat of
    // a committed one answers as the first did (the same number for a new document) without
    // applying anything; a repeat carrying another change log is refused.
    std::string ApplyRequest(const std::string& requestId, std::string_view delta, int maxErrors, int& errorCount,
                             Variant& ownerData) override;
    // [condition, order]: used by the next open; "All" or an empty condition selects everything.
    Variant DataRequest(const Variant& data) override;

protected:
    void BeginApply(Variant& ownerData) override;
    void CommitApply() override;
    void RollbackApply() override;
    void ApplyRecord(const TDeltaRecord& record) override;
    bool CurrentValues(const TDeltaRecord& record, std::vector<Variant>& values) override;

private:
    struct HeaderState {
        std::vector<Variant> keys;  // the header's keys as stored after this change log
        std::string status;         // stored approval code before this change log
        std::string creator, group;
        bool inserted = false;
    };
    using Row = std::vector<Variant>;

    void RunQuery();
    std::string NextPacket(int count);
    // Through a daemon, the next packet is built while the client takes in the last one; it is
    // handed out when asked for with nothing written meanwhile, else given back (DropPrepared).
    void PrepareNext(int count);
    void DropPrepared();
    // The statement that reads the lines of the headers [from, to) in key order (padTo: see
    // LineCondition).
    std::string LineQuery(std::size_t from, std::size_t to, std::size_t padTo, const std::vector<int>& keyAt,
                          SqlParams& params) const;
    std::string SelectList(const DocumentTableDef& t) const;
    void FillLookedUp(const DocumentTableDef& t, Row& row);
    // The columns the provider fills in, each with its source column and the last answer.
    struct Derived {
        int at, from;
        Variant lastFrom, last;
    };
    std::vector<Derived>& DerivedOf(const DocumentTableDef& t);
    // The value of a derived column for its source's value `from` (not blank).
    const Variant& Derive(const ProviderColumn& c, Derived& d, const Variant& from);

    void ApplyHeader(const TDeltaRecord& r);
    void ApplyLine(const TDeltaRecord& r);
    const HeaderState& StateOf(const TDeltaRecord& header);
    bool LoadStored(const DocumentTableDef& t, const std::vector<Variant>& key, Row& stored);
    void RequireUnchanged(const DocumentTableDef& t, const TDeltaRecord& r, const Row& stored);
    std::string AssignNumber(const TDeltaRecord& r, const std::string& proposed);
    // Which columns a new record fills, each from a field of the change log or a forced value.
    struct InsertPlan {
        struct Value {
            int field = -1;  // -1: the forced value
            Variant forced;
        };
        std::string columns;
        std::vector<Value> values;
    };
    InsertPlan PlanInsert(const DocumentTableDef& t, const TDeltaRecord& r, const std::map<std::string, Variant>& forced);
    static SqlParams InsertValues(const InsertPlan& plan, const TDeltaRecord& r);
    void Insert(const DocumentTableDef& t, const TDeltaRecord& r, const std::map<std::string, Variant>& forced);
    // A new line waits in pending_ for the others (see Flush).
    void QueueLine(const DocumentTableDef& t, const TDeltaRecord& r, const HeaderState& h);
    void Update(const DocumentTableDef& t, const TDeltaRecord& r, const std::vector<Variant>& key,
                const std::map<std::string, Variant>& forced);
    // The audit columns of the table as the session stamps a new or a changed record.
    std::map<std::string, Variant> Stamps(const DocumentTableDef& t, bool inserted) const;
    void Delete(const DocumentTableDef& t, const std::vector<Variant>& key);
    std::vector<Variant> KeyOf(const DocumentTableDef& t, const TDeltaRecord& r, bool useNew) const;
    std::string KeyText(const std::vector<Variant>& key) const;
    [[noreturn]] void Refuse(int code, const std::string& message, const std::string& context = {});

    HubConnection& c_;
    TFieldDefs defs_;
    std::string condition_, order_;
    std::vector<Row> rows_;
    std::map<std::pair<const ProviderColumn*, std::string>, Variant> looked_;
    struct DerivedColumns {
        bool prepared = false;
        std::vector<Derived> columns;
    };
    std::map<const DocumentTableDef*, DerivedColumns> derived_;
    std::size_t cursor_ = 0;
    bool queried_ = false;
    struct Prepared {
        int count = 0;
        std::size_t from = 0;      // cursor_ before it
        std::uint64_t writes = 0;  // the connection's WriteCount once it was read
        std::string packet;
    };
    std::optional<Prepared> prepared_;
    // The lines of the headers [from, to), sent ahead for the packet after the last one.
    struct Ahead {
        std::size_t from = 0, to = 0;
        std::unique_ptr<SentQuery> rows;
    } ahead_;

    // New lines wait here and go in through one prepared statement: a thousand-line document
    // is not a thousand statements to parse.
    struct PendingRows {
        std::string table;
        std::string columns;
        std::vector<SqlParams> rows;
    };
    void Flush();

    // The table's stored columns, and where each is in a delta level's fields (-1: absent).
    const std::vector<const ProviderColumn*>& Stored(const DocumentTableDef& t);
    const std::vector<int>& FieldsOf(const DocumentTableDef& t, const TDeltaRecord& r);
    std::map<const DocumentTableDef*, std::vector<const ProviderColumn*>> stored_;
    std::map<std::pair<const DocumentTableDef*, const TFieldDefs*>, std::vector<int>> fieldsOf_;

    std::unique_ptr<Transaction> tx_;
    PendingRows pending_;
    std::set<std::string> newKeys_;  // keys of lines inserted by this change log
    std::map<std::pair<const HeaderState*, const TFieldDefs*>, InsertPlan> linePlans_;
    std::map<const TDeltaRecord*, HeaderState> headers_;
    std::string assigned_;
    struct Request {
        std::string id, digest;
    } request_;  // the change log being applied under a client's id
    bool requestTable_ = false, requestsPurged_ = false;
};

}  // namespace tv
