#pragma once
// Components: objects with an owner and a name.
//
// The owner keeps the components it owns in creation order, finds them by name without regard
// to case, and frees them (last created first) when it is freed. Ownership is independent of
// where a control sits on the screen (its parent); a resource nests components to give
// controls their parent, but the form or data module owns them all.
//
//   auto* form = Construct<TfrmDemo>(nullptr);
//   auto* ok = form->Find<TButton>("btnOk");
//   Free(form);                                  // frees btnOk and every other component
//
// Components must be freed through Free() so that BeforeDestruction runs while they are whole.

#include <string>
#include <string_view>
#include <vector>

#include "platform/component/ClassInfo.h"

namespace tv {

TV_DECLARE_EXCEPTION(EComponentError, Exception)

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    const std::string& Name() const noexcept { return name_; }
    // Raises EComponentError for a name that is not an identifier or that another component of
    // the same owner already has.
    virtual void SetName(const std::string& name);
    int Tag() const noexcept { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TComponent* Owner() const noexcept { return owner_; }
    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;  // EListError out of range
    int ComponentIndex() const;               // position in the owner's list, -1 without owner
    TComponent* FindComponent(std::string_view name) const;  // nullptr when none
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    // State while a resource is read into the component and while it is being freed.
    bool Loading() const noexcept { return loading_; }
    bool Destroying() const noexcept { return destroying_; }
    void SetLoading(bool on) { loading_ = on; }
    // Called once the resource that created or changed the component has been read.
    virtual void Loaded() { loading_ = false; }

    // Nesting in resources: a control's parent, a menu item's menu, a tab sheet's page control.
    virtual void SetParentComponent(TComponent* parent);
    virtual TComponent* GetParentComponent() const { return nullptr; }

    // Asks to be told (Notification with opRemove) when component is freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    virtual void Notification(TComponent* component, TOperation operation);

    void BeforeDestruction() override;

private:
    void ValidateRename(TComponent* component, const std::string& newName) const;

    TComponent* owner_ = nullptr;
    std::string name_;
    int tag_ = 0;
    bool loading_ = false;
    bool destroying_ = false;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

bool IsValidIdent(std::string_view name);

}  // namespace tv
