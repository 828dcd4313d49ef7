#pragma once
// A late-bound automation object: everything the system calls outside itself (host services,
// application servers, the spreadsheet application) answers Invoke by name.
//
// Names compare without regard to case. Arguments are in call order; a callee may write to an
// argument to return an out parameter. Errors are raised as EOleException (a server's message)
// or EOleSysError with kUnknownName for a name the object does not have.

#include <string_view>
#include <vector>

#include "platform/variant/Variant.h"

namespace tv {

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class IDispatch : public std::enable_shared_from_this<IDispatch> {
public:
    virtual ~IDispatch() = default;
    virtual Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) = 0;
};

}  // namespace tv
