// A tiny automation server library, loaded by AutomationTest through a registration file.
#include "platform/automation/AutoObject.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"

#include <stdexcept>

namespace {

int created = 0;  // lives once per loaded copy of this library

class TEcho : public tv::TAutoObject {
public:
    explicit TEcho(std::string name) : TAutoObject(std::move(name))
    {
        ++created;
        AddProperty("ClassName", [this](Args&) { return tv::Variant(ObjectName()); });
        AddProperty("Created", [](Args&) { return tv::Variant(created); });
        AddMethod("Swap", [](Args& a) { std::swap(a[0], a[1]); return tv::Variant(true); }, 2);
        AddProcedure("Fail", [](Args&) { throw std::runtime_error("disk full"); });
    }
};

}  // namespace

TV_AUTOMATION_ENTRY(className)
{
    if (tv::SameText(className, "Test.Echo") || tv::SameText(className, "Test.Other")) {
        return new TEcho(className);
    }
    return nullptr;
}
