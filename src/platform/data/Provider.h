#pragma once
// Providers: where a client data set's records come from and where its delta goes.
//
// TProvider is the interface a client data set talks to. It is answered in this process by a
// provider object (TBaseProvider, TMemoryProvider) or, through TRemoteProvider, by an
// automation object that takes the AS_ calls below. Packets travel as byte strings in C++ and
// as byte-array Variants over automation.
//
//   AS_GetRecords(ProviderName, Count, out RecsOut, Options, CommandText, Params, out OwnerData)
//       -> data packet. Count -1 all remaining, 0 metadata only; Options grReset starts over.
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, out ErrorCount, out OwnerData[, RequestId])
//       -> error packet. MaxErrors -1 allows any number; more errors than allowed roll back.
//       RequestId, when given, names this change log: a provider that remembers applied
//       requests answers a repeat of a committed one with its first answer (ApplyRequest).
//   AS_DataRequest(ProviderName, Data) -> anything the provider answers (the forms send the
//       pair [condition, order] before reopening).
//   AS_GetProviderNames() -> array of names.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/variant/Variant.h"

namespace tv {

inline constexpr int grReset = 1;     // GetRecords: start from the first record again
inline constexpr int grMetaData = 2;  // GetRecords: field definitions only

class TProvider {
public:
    virtual ~TProvider() = default;
    virtual std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                                   const Variant& params, Variant& ownerData) = 0;
    virtual std::string ApplyUpdates(std::string_view delta, int maxErrors, int& errorCount, Variant& ownerData) = 0;
    // ApplyUpdates of a change log the client named: a provider that writes documents keeps the
    // id with the committed save and answers a repeat with the first answer. Providers without
    // such a memory apply it as it comes.
    virtual std::string ApplyRequest(const std::string& requestId, std::string_view delta, int maxErrors,
                                     int& errorCount, Variant& ownerData) {
        (void)requestId;
        return ApplyUpdates(delta, maxErrors, errorCount, ownerData);
    }
    virtual Variant DataRequest(const Variant& data);
};

// The client side of a remote provider: calls the AS_ methods of an automation object.
class TRemoteProvider : public TProvider {
public:
    TRemoteProvider(DispatchPtr server, std::string providerName);
    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;
    std::string ApplyUpdates(std::string_view delta, int maxErrors, int& errorCount, Variant& ownerData) override;
    // Sends the id with the change log, so that the call may be repeated after a lost answer.
    std::string ApplyRequest(const std::string& requestId, std::string_view delta, int maxErrors, int& errorCount,
                             Variant& ownerData) override;
    Variant DataRequest(const Variant& data) override;

private:
    DispatchPtr server_;
    std::string name_;
};

// The server side: providers by name, answering the AS_ calls. An application server object
// hands every AS_ call to Dispatch and answers the others itself.
class TProviderRegistry {
public:
    void Register(std::string name, std::shared_ptr<TProvider> provider);
    TProvider* Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    // Answers name (an AS_ method) with args; false when name is not one of them.
    bool Dispatch(std::string_view name, std::vector<Variant>& args, Variant& result);

private:
    std::map<std::string, std::shared_ptr<TProvider>, std::less<>> providers_;
};

// An automation object that is nothing but a provider registry (tests, simple servers).
class TProviderServer : public IDispatch {
public:
    TProviderRegistry& Registry() { return registry_; }
    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override;

private:
    TProviderRegistry registry_;
};

}  // namespace tv
