#pragma once
// Reads resources into a root component (a form or data module).
//
// The root's class chain is read from the oldest ancestor that has a resource to the root's own
// class: the first resource creates components ("object"), the later ones modify them
// ("inherited") and may add more. Every component a resource creates is owned by the root;
// nesting gives controls their parent. Events are bound to the root's handlers by name (its
// class's method table); a handler that does not exist, or whose shape does not fit the event,
// fails the load with EReadError naming the component, the event and the handler. References
// to other components (a data source) are resolved by name once the whole resource is read:
// among the root's components, then among those of the data modules the root owns.
// After a load, fields named like components receive them, then every component read gets
// Loaded(), the root last.

#include <string_view>

#include "platform/component/Component.h"
#include "platform/component/ResourceParser.h"

namespace tv {

TV_DECLARE_EXCEPTION(EReadError, Exception)

// Code page of the texts of this system's resources: they are written in GB.
inline constexpr int kResourceCodePage = 936;

// Reads every resource of root's class chain below (not including) base.
void InitInheritedComponent(TComponent& root, const TClassInfo& base, int codePage = kResourceCodePage);
// Reads one resource into root.
void ReadComponentResource(TComponent& root, std::string_view text, int codePage = kResourceCodePage);
void ReadComponentResource(TComponent& root, const ResourceNode& node, int codePage = kResourceCodePage);

}  // namespace tv
