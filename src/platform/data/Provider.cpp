/*
 * Carries the AS_ calls in both directions. TRemoteProvider packs a provider call into an argument
 * vector for an automation object's Invoke, and TProviderRegistry on the server unpacks the same
 * positions, runs the named provider and answers. Out values travel back through the args vector
 * itself: Dispatch writes args[2] or args[3] and lets the provider change args[6] or args[4] in
 * place, and the client reads those slots after Invoke returns. Both sides therefore depend on the
 * same argument order. Provider names match without regard to case because they are stored
 * upper-cased.
 */
#include "platform/data/Provider.h"

#include "platform/text/Format.h"
#include "platform/variant/VarArray.h"
#include "platform/text/Strings.h"

namespace tv {

// By default a provider answers a data request with an empty Variant.
Variant TProvider::DataRequest(const Variant&) { return Variant(); }

// --- client side ----------------------------------------------------------------------------

TRemoteProvider::TRemoteProvider(DispatchPtr server, std::string providerName)
    : server_(std::move(server)), name_(std::move(providerName)) {}

std::string TRemoteProvider::GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                                        const Variant& params, Variant& ownerData) {
    // Positions follow the AS_GetRecords signature. Slot 2 is a placeholder 0 that the server
    // overwrites with the record count, and slot 6 carries ownerData out and back.
    std::vector<Variant> args{Variant(name_), Variant(count), Variant(0), Variant(options),
                              Variant(commandText), params, ownerData};
    Variant packet = server_->Invoke("AS_GetRecords", InvokeKind::Method, args);
    // A blank out slot counts as zero records.
    recsOut = args[2].IsBlank() ? 0 : args[2].AsInteger();
    ownerData = args[6];
    // A byte-array answer is unpacked to the packet bytes, and any other answer is taken as a
    // string.
    return packet.IsArray() ? VarArray::TakeBytes(packet) : packet.AsString();
}

std::string TRemoteProvider::ApplyUpdates(std::string_view delta, int maxErrors, int& errorCount, Variant& ownerData) {
    // This is ApplyRequest with no id, so only five arguments are sent and the server applies the
    // delta as it comes.
    return ApplyRequest({}, delta, maxErrors, errorCount, ownerData);
}

std::string TRemoteProvider::ApplyRequest(const std::string& requestId, std::string_view delta, int maxErrors,
                                          int& errorCount, Variant& ownerData) {
    std::vector<Variant> args{Variant(name_), Variant::FromBytes(delta), Variant(maxErrors), Variant(0), ownerData};
    // The id is an optional sixth argument. With an empty id only five are sent, and Dispatch then
    // reads the request id as empty.
    if (!requestId.empty()) args.push_back(Variant(requestId));
    Variant result = server_->Invoke("AS_ApplyUpdates", InvokeKind::Method, args);
    // Slot 3 is the out error count filled by the server; a blank slot reads as 0.
    errorCount = args[3].IsBlank() ? 0 : args[3].AsInteger();
    ownerData = args[4];
    return result.IsArray() ? result.Bytes() : result.AsString();
}

Variant TRemoteProvider::DataRequest(const Variant& data) {
    std::vector<Variant> args{Variant(name_), data};
    return server_->Invoke("AS_DataRequest", InvokeKind::Method, args);
}

// --- server side ----------------------------------------------------------------------------

void TProviderRegistry::Register(std::string name, std::shared_ptr<TProvider> provider) {
    // Keys are upper-cased so Find ignores case. Registering an existing name replaces its
    // provider.
    providers_[UpperCase(name)] = std::move(provider);
}

TProvider* TProviderRegistry::Find(std::string_view name) const {
    auto it = providers_.find(UpperCase(name));
    // Returns null for an unknown name, and Need turns that into a dispatch error.
    return it == providers_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TProviderRegistry::Names() const {
    std::vector<std::string> out;
    // Names come back upper-cased, in the map's sorted order.
    for (const auto& [name, p] : providers_) out.push_back(name);
    return out;
}

namespace {

// Looks up the provider named by the first argument, converted to text, and throws an error naming
// it when there is none.
TProvider& Need(const TProviderRegistry& r, const Variant& name) {
    TProvider* p = r.Find(VarToStr(name));
    if (!p) throw EOleException(Format("Provider '%s' not found", {VarToStr(name)}), kDispException);
    return *p;
}

// Checks only the minimum count, so extra arguments pass; AS_ApplyUpdates relies on this for its
// optional request id.
void NeedArgs(const std::vector<Variant>& args, std::size_t n, std::string_view method) {
    if (args.size() < n)
        throw EOleSysError(Format("%s: wrong number of arguments", {std::string(method)}), kBadParamCount);
}

// Accepts a packet either as a byte array or as a string.
std::string PacketBytes(const Variant& v) { return v.IsArray() ? v.Bytes() : v.AsString(); }

}  // namespace

bool TProviderRegistry::Dispatch(std::string_view name, std::vector<Variant>& args, Variant& result) {
    if (SameText(name, "AS_GetRecords")) {
        NeedArgs(args, 7, name);
        TProvider& p = Need(*this, args[0]);
        int recsOut = 0;
        // A blank Options counts as 0. args[6] is passed by reference, so the provider's ownerData
        // change lands in the caller's vector.
        std::string packet = p.GetRecords(args[1].AsInteger(), recsOut, args[3].IsBlank() ? 0 : args[3].AsInteger(),
                                          VarToStr(args[4]), args[5], args[6]);
        args[2] = Variant(recsOut);
        result = VarArray::OfBytes(std::move(packet));
        return true;
    }
    if (SameText(name, "AS_ApplyUpdates")) {
        NeedArgs(args, 5, name);
        TProvider& p = Need(*this, args[0]);
        int errorCount = 0;
        // A sixth argument that is not blank is the request id; otherwise the id is empty.
        const std::string request = args.size() > 5 && !args[5].IsBlank() ? VarToStr(args[5]) : std::string();
        std::string errors = p.ApplyRequest(request, PacketBytes(args[1]), args[2].AsInteger(), errorCount, args[4]);
        args[3] = Variant(errorCount);
        result = Variant::FromBytes(errors);
        return true;
    }
    if (SameText(name, "AS_DataRequest")) {
        NeedArgs(args, 2, name);
        result = Need(*this, args[0]).DataRequest(args[1]);
        return true;
    }
    // This call takes no arguments and no provider name.
    if (SameText(name, "AS_GetProviderNames")) {
        std::vector<Variant> names;
        for (const auto& n : Names()) names.push_back(Variant(n));
        result = Variant::ArrayOf(names);
        return true;
    }
    // Not an AS_ call; the caller answers it itself.
    return false;
}

Variant TProviderServer::Invoke(std::string_view name, InvokeKind, std::vector<Variant>& args) {
    Variant result;
    // Any name Dispatch does not answer raises an unknown-name error.
    if (registry_.Dispatch(name, args, result)) return result;
    throw EOleSysError(Format("Unknown name '%s'", {std::string(name)}), kUnknownName);
}

}  // namespace tv
