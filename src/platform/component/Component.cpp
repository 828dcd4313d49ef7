/*
 * Components form an ownership tree: an owner lists the components it owns, keeps their names
 * unique without regard to case, and frees them when it is destroyed. Free notifications are kept
 * on both sides, so whichever of the two components is destroyed first sends opRemove to the
 * other. When an owner loses a component, it clears its own published field of that name and tells
 * its remaining components.
 */
#include "platform/component/Component.h"

#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

// The first character must be an ASCII letter or underscore, and digits may follow. "btn1" passes,
// while "1btn" and "" fail.
bool IsValidIdent(std::string_view name) {
    if (name.empty() || !IsIdentStart(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); });
}

const TClassInfo& TComponent::StaticClass() {
    static const TClassInfo info = ClassBuilder<TComponent>("TComponent", &TPersistent::StaticClass())
                                       .Text("Name", &TComponent::Name, &TComponent::SetName)
                                       .Int("Tag", &TComponent::Tag, &TComponent::SetTag)
                                       .Build();
    return info;
}

// The component joins its owner while its name is still empty, so the clash check has nothing to
// compare yet.
TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

// The loop walks a copy because RemoveFreeNotification calls back into this component and erases
// from freeNotifies_. Owned components are destroyed before this component leaves its own owner.
TComponent::~TComponent() {
    destroying_ = true;
    for (TComponent* c : std::vector<TComponent*>(freeNotifies_)) {
        c->RemoveFreeNotification(this);
        c->Notification(this, TOperation::opRemove);
    }
    freeNotifies_.clear();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

// When the object is freed through Free, destroying_ becomes true before any destructor runs.
void TComponent::BeforeDestruction() { destroying_ = true; }

// An unchanged name returns without any checks, and an empty name skips the identifier test. The
// owner rejects a clash before the assignment, so a failed rename keeps the old name.
void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_) owner_->ValidateRename(this, name);
    name_ = name;
}

// Renaming a component to its own name in another case passes, because the match found is the
// component itself.
void TComponent::ValidateRename(TComponent* component, const std::string& newName) const {
    if (newName.empty()) return;
    TComponent* other = FindComponent(newName);
    if (other && other != component)
        throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return components_[index];
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
    return it == owner_->components_.end() ? -1 : static_cast<int>(it - owner_->components_.begin());
}

// The search is case-insensitive, and the first match in insertion order wins.
TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

// A component that changes owner is first removed from the old one, which clears that owner's
// field and notifies. If the name then clashes here, it throws and the component is no longer
// owned by either.
void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_) component->owner_->RemoveComponent(component);
    ValidateRename(component, component->name_);
    components_.push_back(component);
    component->owner_ = this;
}

// A component this one does not own is ignored. Otherwise the field with the same name,
// case-insensitive, is set to nullptr, and every remaining owned component gets opRemove.
void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    components_.erase(it);
    component->owner_ = nullptr;
    // A field that held the component must not point at it any more.
    if (!component->name_.empty())
        for (const FieldEntry* f : ClassType().Fields())
            if (SameText(f->name, component->name_)) f->assign(*this, nullptr);
    for (TComponent* c : components_) c->Notification(component, TOperation::opRemove);
}

// Takes the last component each time and rereads the list, so components that leave the list while
// one is being freed are handled too.
void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        RemoveComponent(last);
        Free(last);
    }
}

void TComponent::SetParentComponent(TComponent*) {}

// The link is added on both sides through the recursive call. The other side finds this component
// already listed on its return call, so the recursion stops after one step. Null and self are
// ignored.
void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
        freeNotifies_.push_back(component);
        component->FreeNotification(this);
    }
}

// The mirror of FreeNotification: the recursion stops once the other side no longer lists this
// component.
void TComponent::RemoveFreeNotification(TComponent* component) {
    auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
    if (it == freeNotifies_.end()) return;
    freeNotifies_.erase(it);
    component->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace tv
