/*
 * The collection owns its items through unique_ptr and makes each one with the factory given at
 * construction. Add, Delete and Clear change the list and then fire OnUpdate. Items hold a back
 * pointer so that Changed can report to their collection.
 */
#include "platform/component/Collection.h"

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"

namespace tv {

const TClassInfo& TCollectionItem::StaticClass() {
    static const TClassInfo info = ClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClass()).Build();
    return info;
}

// Compares pointers one by one and returns -1 when the item is not in its collection's list.
int TCollectionItem::Index() const {
    for (int i = 0; i < collection_->Count(); ++i)
        if (collection_->Items(i) == this) return i;
    return -1;
}

// An item without a collection reports nothing.
void TCollectionItem::Changed() {
    if (collection_) collection_->Update();
}

const TClassInfo& TCollection::StaticClass() {
    static const TClassInfo info = ClassBuilder<TCollection>("TCollection", &TPersistent::StaticClass()).Build();
    return info;
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[index].get();
}

TCollectionItem* TCollection::Add() {
    items_.push_back(factory_(this));
    Update();
    return items_.back().get();
}

// Items is called only for its range check, so a bad index raises EListError before anything is
// erased.
void TCollection::Delete(int index) {
    Items(index);
    items_.erase(items_.begin() + index);
    Update();
}

// Clearing an empty collection fires no update.
void TCollection::Clear() {
    if (items_.empty()) return;
    items_.clear();
    Update();
}

void TCollection::Update() {
    if (OnUpdate) OnUpdate();
}

}  // namespace tv
