#pragma once
// The client data set, the data source and the fields as components, so that data-module
// resources create them, set their properties and bind their events to the module's handlers
// by name:
//
//   object cdsMain: TClientDataSet
//     RemoteServer = MIDAS
//     BeforePost = cdsMainBeforePost
//   end
//   object cdsMainTK003: TStringField
//     FieldName = 'TK003'
//     DataSet = cdsMain
//     Size = 8
//     OnGetText = DateFieldGetText
//   end
//
// A data-set or data-source component is the platform's object itself (TClientDataSet&,
// TDataSource&), with the owner and name of a component. A field component is a handle: it
// makes the platform field of its class, hands it to its data set (which owns it from then
// on) and puts the handlers bound in the resource on it once the resource is read. Code that
// assigns a field's handlers directly works on the platform field as usual.

#include <memory>
#include <string>

#include "platform/component/Component.h"
#include "platform/component/Method.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/ReconcileError.h"

namespace tv {

class TSocketConnection;
class TFieldComponent;

class TClientDataSetComponent : public TComponent, public TClientDataSet {
public:
    explicit TClientDataSetComponent(TComponent* owner);
    ~TClientDataSetComponent() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    using TComponent::Name;
    void SetName(const std::string& name) override;  // the data set takes the same name

    // The connection whose server object answers the provider calls; taken at every open,
    // so a connection made after the resource was read serves the data set.
    TSocketConnection* RemoteConnection() const { return remote_; }
    void SetRemoteConnection(TSocketConnection* connection);
    TFieldComponent* DataSetFieldComponent() const { return dataSetField_; }
    void SetDataSetFieldComponent(TFieldComponent* field);

    TEvent<TDataSet&> evBeforeOpen, evAfterOpen, evBeforeClose, evAfterClose;
    TEvent<TDataSet&> evBeforeInsert, evAfterInsert, evBeforeEdit, evAfterEdit;
    TEvent<TDataSet&> evBeforePost, evAfterPost, evBeforeCancel, evAfterCancel;
    TEvent<TDataSet&> evBeforeDelete, evAfterDelete, evBeforeScroll, evAfterScroll;
    TEvent<TDataSet&> evOnNewRecord, evOnCalcFields;
    TEvent<TDataSet&, EReconcileError&, TUpdateKind, TReconcileAction&> evOnReconcileError;

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    // Setters of the published ordinal properties (resources set them by name).
    void SetPacketRecordsProp(int v) { PacketRecords = v; }
    void SetFetchOnDemandProp(bool v) { FetchOnDemand = v; }
    void SetValidateWithMaskProp(bool v) { ValidateWithMask = v; }
    void SetStoreDefsProp(bool v) { StoreDefs = v; }
    void SetReadOnlyProp(bool v) { ReadOnly = v; }

protected:
    void InternalOpen() override;

private:
    TSocketConnection* remote_ = nullptr;
    TFieldComponent* dataSetField_ = nullptr;
};

class TDataSourceComponent : public TComponent, public TDataSource {
public:
    explicit TDataSourceComponent(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    using TComponent::Name;
    void SetName(const std::string& name) override;

    TClientDataSetComponent* DataSetComponent() const { return dataSet_; }
    void SetDataSetComponent(TClientDataSetComponent* dataSet);

    TEvent<TDataSource&, TField*> evOnDataChange;
    TEvent<TDataSource&> evOnStateChange;

    void SetAutoEditProp(bool v) { AutoEdit = v; }
    void SetEnabledProp(bool v) { SetEnabled(v); }

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TClientDataSetComponent* dataSet_ = nullptr;
};

// The handle of one persistent field. The resource class names the field class
// ("TStringField", "TFloatField", "TDataSetField", ...).
class TFieldComponent : public TComponent {
public:
    TFieldComponent(TComponent* owner, TFieldType type);
    ~TFieldComponent() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TField& Field() const { return *field_; }
    TClientDataSetComponent* DataSetComponent() const { return dataSet_; }
    void SetDataSetComponent(TClientDataSetComponent* dataSet);

    TEvent<TField&, std::string&, bool> evOnGetText;
    TEvent<TField&, const std::string&> evOnSetText;
    TEvent<TField&> evOnValidate;
    TEvent<TField&> evOnChange;

    // Setters of the published ordinal properties.
    void SetSizeProp(int v) { field_->SetSize(v); }
    void SetDisplayWidthProp(int v) { field_->SetDisplayWidth(v); }
    void SetVisibleProp(bool v) { field_->SetVisible(v); }
    void SetReadOnlyProp(bool v) { field_->SetReadOnly(v); }
    void SetRequiredProp(bool v) { field_->SetRequired(v); }
    void SetFieldKindProp(TFieldKind v) { field_->SetFieldKind(v); }
    void SetAlignmentProp(TAlignment v) { field_->Alignment = v; }

    void Loaded() override;

private:
    TField* field_ = nullptr;               // owned by its data set once it has one
    std::unique_ptr<TField> orphan_;        // until then, by the handle
    TClientDataSetComponent* dataSet_ = nullptr;
};

// The simple object broker of a data module: published for resources, never used.
class TSimpleObjectBroker : public TComponent {
public:
    explicit TSimpleObjectBroker(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Registers the classes above, every field class and the socket connection (idempotent).
void RegisterDataComponentClasses();

// The field component of that name among owner's components, or nullptr.
TField* FindFieldComponent(const TComponent& owner, std::string_view name);

}  // namespace tv
