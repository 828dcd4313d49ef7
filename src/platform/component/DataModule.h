#pragma once
// Data modules: non-visual roots that hold data sets and other components, built from their
// class chain's resources. Create them with Construct<T>(owner); OnCreate fires once the
// resources are read, OnDestroy while the module is still whole.

#include "platform/component/Component.h"

namespace tv {

class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
};

}  // namespace tv
