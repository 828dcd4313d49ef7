#pragma once
// Collections of published items (the panels of a status bar). Resources fill them with
// "Panels = < item ... end >"; a resource that names a collection replaces all its items.

#include <functional>
#include <memory>
#include <vector>

#include "platform/component/ClassInfo.h"

namespace tv {

class TCollection;

class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection) : collection_(collection) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    TCollection* Collection() const noexcept { return collection_; }
    int Index() const;

protected:
    void Changed();

private:
    TCollection* collection_;
};

class TCollection : public TPersistent {
public:
    using ItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection*)>;
    explicit TCollection(ItemFactory factory) : factory_(std::move(factory)) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;  // EListError out of range
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    // Fires after an item is added, removed or changed.
    std::function<void()> OnUpdate;

private:
    friend class TCollectionItem;
    void Update();
    ItemFactory factory_;
    std::vector<std::unique_ptr<TCollectionItem>> items_;
};

}  // namespace tv
