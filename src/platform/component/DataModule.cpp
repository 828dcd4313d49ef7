/*
 * Registers the data module class as creatable, with its two events, and runs its lifetime hooks.
 * After construction it reads resources and then fires OnCreate; before destruction it fires
 * OnDestroy and then frees its components.
 */
#include "platform/component/DataModule.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/ResourceLoader.h"

namespace tv {

const TClassInfo& TDataModule::StaticClass() {
    static const TClassInfo info = ClassBuilder<TDataModule>("TDataModule", &TComponent::StaticClass())
                                       .Creatable()
                                       .Event("OnCreate", &TDataModule::OnCreate)
                                       .Event("OnDestroy", &TDataModule::OnDestroy)
                                       .Build();
    return info;
}

void TDataModule::AfterConstruction() {
    // Passing TDataModule's own class info as base reads only the resources of derived classes.
    // Reading before OnCreate lets the handler see the components and the fields already set.
    InitInheritedComponent(*this, StaticClass());
    OnCreate(this);
}

void TDataModule::BeforeDestruction() {
    if (Destroying()) return;
    TComponent::BeforeDestruction();
    OnDestroy(this);
    DestroyComponents();
}

}  // namespace tv
