/*
 * A dispatch object that serves late-bound calls from a case-insensitive table of named members.
 * Subclasses fill the table with AddMethod, AddProcedure and AddProperty. Invoke finds the member
 * by name, has Resolve pick the handler matching the invoke kind and check the argument count,
 * then runs the handler and turns its failures into EOleException carrying the object's name.
 */
#include "platform/automation/AutoObject.h"

#include "platform/text/Strings.h"

namespace tv {

namespace {

[[noreturn]] void BadParamCount() { throw EOleSysError("Invalid number of parameters", kBadParamCount); }

void CheckCount(const TAutoObject::Args& args, int expected) {
    // kAnyCount turns the check off.
    if (expected != TAutoObject::kAnyCount && static_cast<int>(args.size()) != expected) BadParamCount();
}

}  // namespace

TAutoObject::TAutoObject(std::string objectName) : objectName_(std::move(objectName)) {}

void TAutoObject::AddMethod(std::string_view name, Handler handler, int argCount) {
    Member m;
    m.name = std::string(name);
    m.method = std::move(handler);
    m.argCount = argCount;
    // The key is upper-cased while m.name keeps the given spelling for messages; adding a name
    // again, in any case, replaces the earlier member.
    members_[UpperCase(name)] = std::move(m);
}

void TAutoObject::AddProcedure(std::string_view name, Procedure procedure, int argCount) {
    // The procedure is wrapped so that every call answers an empty Variant.
    AddMethod(
        name, [p = std::move(procedure)](Args& args) { p(args); return Variant(); }, argCount);
}

void TAutoObject::AddProperty(std::string_view name, Handler getter, Procedure setter, int indexCount) {
    Member m;
    m.name = std::string(name);
    m.getter = std::move(getter);
    // Without a setter the member's setter stays empty, which Resolve reports as read-only.
    if (setter) {
        m.setter = [s = std::move(setter)](Args& args) { s(args); return Variant(); };
    }
    // For a property, argCount holds the index count; Resolve adds one for a put.
    m.argCount = indexCount;
    m.isProperty = true;
    members_[UpperCase(name)] = std::move(m);
}

bool TAutoObject::HasMember(std::string_view name) const { return members_.count(UpperCase(name)) > 0; }

const TAutoObject::Member& TAutoObject::Find(std::string_view name) const {
    auto it = members_.find(UpperCase(name));
    if (it == members_.end()) throw EOleSysError("Unknown name", kUnknownName);
    return it->second;
}

const TAutoObject::Handler& TAutoObject::Resolve(const Member& m, InvokeKind kind, const Args& args) const {
    if (!m.isProperty) {
        // A method answers both Method and PropertyGet calls, so only a put is refused.
        if (kind == InvokeKind::PropertyPut) {
            throw EOleSysError("Member not found: " + m.name + " is a method", kMemberNotFound);
        }
        CheckCount(args, m.argCount);
        return m.method;
    }
    if (kind == InvokeKind::PropertyPut) {
        if (!m.setter) throw EOleSysError("Member not found: " + m.name + " is read-only", kMemberNotFound);
        // A put needs at least the new value, even when the count is kAnyCount.
        if (args.empty()) BadParamCount();
        // With indexCount 1 a put takes exactly 2 arguments, such as index and value.
        CheckCount(args, m.argCount == kAnyCount ? kAnyCount : m.argCount + 1);
        return m.setter;
    }
    // A get, or a call naming an indexed property as late binding writes obj.Items(i).
    if (!m.getter) throw EOleSysError("Member not found: " + m.name + " is write-only", kMemberNotFound);
    CheckCount(args, m.argCount);
    return m.getter;
}

Variant TAutoObject::Invoke(std::string_view name, InvokeKind kind, Args& args) {
    // Refusals of the call itself keep their codes; only the handler's failures are wrapped.
    const Handler handler = Resolve(Find(name), kind, args);  // a copy: handlers may change the table
    try {
        return handler(args);
    } catch (const EOleException&) {
        throw;
    } catch (const std::exception& e) {
        // A standard exception keeps its message but takes kDispException and this object's name
        // as source.
        throw EOleException(e.what(), kDispException, objectName_);
    } catch (...) {
        throw EOleException("Exception in automation object " + objectName_, kDispException, objectName_);
    }
}

}  // namespace tv
