/*
 * Makes the client data set, the data source and the persistent fields creatable from data-module
 * resources. Each class publishes its properties and events by name through a ClassBuilder, and
 * RegisterDataComponentClasses enters them all once. While a resource is read, properties are set
 * and bound handlers are stored in the ev* members. Loaded then copies each bound handler onto the
 * platform object's own event with Wire, so those handlers take effect only after the whole
 * resource is read. References to other components are raw pointers kept under free notification,
 * and Notification clears them when that component goes. A field handle owns its platform field
 * until it is given a data set.
 */
#include "data/DataComponents.h"

#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Fields.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Leaves target untouched when no handler is bound, so a handler assigned in code before Loaded
// survives; otherwise target forwards each call's arguments to the bound method value.
template <class... A>
void Wire(std::function<void(A...)>& target, const TEvent<A...>& event) {
    // A copy of the method value: its object is the module, which outlives the data set's use
    // of it, while this component may be freed before the data set.
    if (event) target = [event](A... args) { event(std::forward<A>(args)...); };
}

// The identifiers a resource may write for FieldKind, built once on first use.
const TEnumInfo& FieldKindInfo() {
    static const TEnumInfo info{{"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"}};
    return info;
}

// The identifiers a resource may write for Alignment, built once on first use.
const TEnumInfo& AlignmentInfo() {
    static const TEnumInfo info{{"taLeftJustify", "taRightJustify", "taCenter"}};
    return info;
}

// One row of the table that gives each platform field type the class name a resource uses for it.
struct FieldClass {
    TFieldType type;
    const char* name;
};
// A type registered by RegisterFieldClasses but missing from this table would be named "TField",
// which is the base class's own name.
constexpr FieldClass kFieldClasses[] = {
    {ftString, "TStringField"},     {ftFixedChar, "TFixedCharField"}, {ftWideString, "TWideStringField"},
    {ftMemo, "TMemoField"},         {ftSmallint, "TSmallintField"},   {ftInteger, "TIntegerField"},
    {ftWord, "TWordField"},         {ftLargeint, "TLargeintField"},   {ftFloat, "TFloatField"},
    {ftCurrency, "TCurrencyField"}, {ftBCD, "TBCDField"},             {ftBoolean, "TBooleanField"},
    {ftDate, "TDateField"},         {ftTime, "TTimeField"},           {ftDateTime, "TDateTimeField"},
    {ftBytes, "TBytesField"},       {ftVarBytes, "TVarBytesField"},   {ftAutoInc, "TAutoIncField"},
    {ftBlob, "TBlobField"},         {ftDataSet, "TDataSetField"},
};

// Linear search that can run at compile time: ftFloat gives "TFloatField", and a type not listed
// gives "TField".
constexpr const char* FieldClassName(TFieldType t) {
    for (const auto& c : kFieldClasses)
        if (c.type == t) return c.name;
    return "TField";
}

// One creatable class per field type, with the type fixed by the template argument. A resource
// naming "TFloatField" therefore constructs a handle whose field is made for ftFloat.
template <TFieldType Type>
class TFieldComponentOf : public TFieldComponent {
public:
    explicit TFieldComponentOf(TComponent* owner) : TFieldComponent(owner, Type) {}
    // Each instantiation registers under its table name with TFieldComponent's class info as its
    // parent.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TFieldComponentOf>(FieldClassName(Type), &TFieldComponent::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Fold expression: registers the class of each listed type, in list order.
template <TFieldType... Types>
void RegisterFieldClasses() {
    (RegisterClass(TFieldComponentOf<Types>::StaticClass()), ...);
}

}  // namespace

// --- TClientDataSetComponent ---

TClientDataSetComponent::TClientDataSetComponent(TComponent* owner) : TComponent(owner) {}

TClientDataSetComponent::~TClientDataSetComponent() = default;

// Ordinal properties are set through the Set*Prop members and the index properties through their
// accessors. Each event name binds an ev* member, which Loaded later wires onto the data set's own
// handler.
const TClassInfo& TClientDataSetComponent::StaticClass() {
    using T = TClientDataSetComponent;
    static const TClassInfo info =
        ClassBuilder<T>("TClientDataSet", &TComponent::StaticClass())
            .Creatable()
            .Text("ProviderName", [](const T& o) { return o.ProviderName; },
                  [](T& o, const std::string& v) { o.ProviderName = v; })
            .Int("PacketRecords", [](const T& o) { return o.PacketRecords; }, &T::SetPacketRecordsProp)
            .Bool("FetchOnDemand", [](const T& o) { return o.FetchOnDemand; }, &T::SetFetchOnDemandProp)
            .Bool("ValidateWithMask", [](const T& o) { return o.ValidateWithMask; }, &T::SetValidateWithMaskProp)
            .Bool("StoreDefs", [](const T& o) { return o.StoreDefs; }, &T::SetStoreDefsProp)
            .Bool("ReadOnly", [](const T& o) { return o.ReadOnly; }, &T::SetReadOnlyProp)
            .Text("IndexFieldNames", [](const T& o) { return o.IndexFieldNames(); },
                  [](T& o, const std::string& v) { o.SetIndexFieldNames(v); })
            .Text("IndexName", [](const T& o) { return o.IndexName(); },
                  [](T& o, const std::string& v) { o.SetIndexName(v); })
            .Text("CommandText", [](const T& o) { return o.CommandText; },
                  [](T& o, const std::string& v) { o.CommandText = v; })
            .Object<TSocketConnection>("RemoteServer", &T::RemoteConnection, &T::SetRemoteConnection)
            .Object<TFieldComponent>("DataSetField", &T::DataSetFieldComponent, &T::SetDataSetFieldComponent)
            .Event("BeforeOpen", &T::evBeforeOpen)
            .Event("AfterOpen", &T::evAfterOpen)
            .Event("BeforeClose", &T::evBeforeClose)
            .Event("AfterClose", &T::evAfterClose)
            .Event("BeforeInsert", &T::evBeforeInsert)
            .Event("AfterInsert", &T::evAfterInsert)
            .Event("BeforeEdit", &T::evBeforeEdit)
            .Event("AfterEdit", &T::evAfterEdit)
            .Event("BeforePost", &T::evBeforePost)
            .Event("AfterPost", &T::evAfterPost)
            .Event("BeforeCancel", &T::evBeforeCancel)
            .Event("AfterCancel", &T::evAfterCancel)
            .Event("BeforeDelete", &T::evBeforeDelete)
            .Event("AfterDelete", &T::evAfterDelete)
            .Event("BeforeScroll", &T::evBeforeScroll)
            .Event("AfterScroll", &T::evAfterScroll)
            .Event("OnNewRecord", &T::evOnNewRecord)
            .Event("OnCalcFields", &T::evOnCalcFields)
            .Event("OnReconcileError", &T::evOnReconcileError)
            .Build();
    return info;
}

// A data-set component carries two names, the component's and the data set's, and both get the
// same value here.
void TClientDataSetComponent::SetName(const std::string& name) {
    TComponent::SetName(name);
    TDataSet::SetName(name);
}

// Moves the free notification from the old connection to the new one, so Notification can clear
// remote_ if the connection is freed first. Passing the same pointer again does nothing.
void TClientDataSetComponent::SetRemoteConnection(TSocketConnection* connection) {
    if (remote_ == connection) return;
    if (remote_) remote_->RemoveFreeNotification(this);
    remote_ = connection;
    if (remote_) remote_->FreeNotification(this);
}

// Besides tracking the handle, this nests the data set under the handle's platform field. A null
// handle, or a field that is not a TDataSetField (dynamic_cast gives null), un-nests it.
void TClientDataSetComponent::SetDataSetFieldComponent(TFieldComponent* field) {
    if (dataSetField_ == field) return;
    if (dataSetField_) dataSetField_->RemoveFreeNotification(this);
    dataSetField_ = field;
    if (dataSetField_) dataSetField_->FreeNotification(this);
    SetDataSetField(field ? dynamic_cast<TDataSetField*>(&field->Field()) : nullptr);
}

// Runs after every resource property has been read, so every handler named in the resource is
// known here. An event with no binding keeps whatever the data set already had.
void TClientDataSetComponent::Loaded() {
    TComponent::Loaded();
    Wire(BeforeOpen, evBeforeOpen);
    Wire(AfterOpen, evAfterOpen);
    Wire(BeforeClose, evBeforeClose);
    Wire(AfterClose, evAfterClose);
    Wire(BeforeInsert, evBeforeInsert);
    Wire(AfterInsert, evAfterInsert);
    Wire(BeforeEdit, evBeforeEdit);
    Wire(AfterEdit, evAfterEdit);
    Wire(BeforePost, evBeforePost);
    Wire(AfterPost, evAfterPost);
    Wire(BeforeCancel, evBeforeCancel);
    Wire(AfterCancel, evAfterCancel);
    Wire(BeforeDelete, evBeforeDelete);
    Wire(AfterDelete, evAfterDelete);
    Wire(BeforeScroll, evBeforeScroll);
    Wire(AfterScroll, evAfterScroll);
    Wire(OnNewRecord, evOnNewRecord);
    Wire(OnCalcFields, evOnCalcFields);
    Wire(OnReconcileError, evOnReconcileError);
}

// Only removals matter here: a freed connection or field handle is forgotten, so its pointer is
// not used at the next open or property read.
void TClientDataSetComponent::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == remote_) remote_ = nullptr;
    // The field belongs to its data set, not to its handle: the nesting stays.
    if (component == dataSetField_) dataSetField_ = nullptr;
}

// Asks the connection for its server object at each open. When AppServer gives no object, the
// remote server is left as it was, and the base open runs either way.
void TClientDataSetComponent::InternalOpen() {
    if (remote_) {
        Variant server = remote_->AppServer();
        if (server.IsObject()) SetRemoteServer(server.AsDispatch());
    }
    TClientDataSet::InternalOpen();
}

// --- TDataSourceComponent ---

TDataSourceComponent::TDataSourceComponent(TComponent* owner) : TComponent(owner) {}

// DataSet accepts only a data-set component; AutoEdit and Enabled go to the platform data source.
const TClassInfo& TDataSourceComponent::StaticClass() {
    using T = TDataSourceComponent;
    static const TClassInfo info =
        ClassBuilder<T>("TDataSource", &TComponent::StaticClass())
            .Creatable()
            .Object<TClientDataSetComponent>("DataSet", &T::DataSetComponent, &T::SetDataSetComponent)
            .Bool("AutoEdit", [](const T& o) { return o.AutoEdit; }, &T::SetAutoEditProp)
            .Bool("Enabled", [](const T& o) { return o.Enabled(); }, &T::SetEnabledProp)
            .Event("OnDataChange", &T::evOnDataChange)
            .Event("OnStateChange", &T::evOnStateChange)
            .Build();
    return info;
}

void TDataSourceComponent::SetName(const std::string& name) {
    TComponent::SetName(name);
    TDataSource::SetName(name);
}

// Uses the same free-notification handover as the connection setter, then points the platform data
// source at the new data set; null detaches it.
void TDataSourceComponent::SetDataSetComponent(TClientDataSetComponent* dataSet) {
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->RemoveFreeNotification(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->FreeNotification(this);
    SetDataSet(dataSet);
}

// Wires the two data-source handlers bound in the resource once it has been read.
void TDataSourceComponent::Loaded() {
    TComponent::Loaded();
    Wire(OnDataChange, evOnDataChange);
    Wire(OnStateChange, evOnStateChange);
}

// When the data set is freed first, the platform data source is detached too, so it keeps no
// reference to the freed object.
void TDataSourceComponent::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dataSet_) {
        dataSet_ = nullptr;
        SetDataSet(nullptr);
    }
}

// --- TFieldComponent ---

TFieldComponent::TFieldComponent(TComponent* owner, TFieldType type) : TComponent(owner) {
    // The field exists from construction on, so resource properties set before DataSet reach a
    // real field. orphan_ owns it, and field_ stays the access path after ownership passes.
    orphan_ = CreateField(type);
    field_ = orphan_.get();
}

// The field is destroyed here only while orphan_ still holds it, that is, when no data set was
// ever assigned.
TFieldComponent::~TFieldComponent() = default;

// Field properties read and write the platform field directly. DisplayFormat and EditFormat go
// through the field's published-property access by name.
const TClassInfo& TFieldComponent::StaticClass() {
    using T = TFieldComponent;
    static const TClassInfo info =
        ClassBuilder<T>("TField", &TComponent::StaticClass())
            .Text("FieldName", [](const T& o) { return o.Field().FieldName(); },
                  [](T& o, const std::string& v) { o.Field().SetFieldName(v); })
            .Object<TClientDataSetComponent>("DataSet", &T::DataSetComponent, &T::SetDataSetComponent)
            .Int("Size", [](const T& o) { return o.Field().Size(); }, &T::SetSizeProp)
            .Text("DisplayLabel", [](const T& o) { return o.Field().DisplayLabel(); },
                  [](T& o, const std::string& v) { o.Field().SetDisplayLabel(v); })
            .Int("DisplayWidth", [](const T& o) { return o.Field().DisplayWidth(); }, &T::SetDisplayWidthProp)
            .Bool("Visible", [](const T& o) { return o.Field().Visible(); }, &T::SetVisibleProp)
            .Bool("ReadOnly", [](const T& o) { return o.Field().ReadOnly(); }, &T::SetReadOnlyProp)
            .Bool("Required", [](const T& o) { return o.Field().Required(); }, &T::SetRequiredProp)
            .Enum("FieldKind", FieldKindInfo(), [](const T& o) { return o.Field().FieldKind(); }, &T::SetFieldKindProp)
            .Enum("Alignment", AlignmentInfo(), [](const T& o) { return o.Field().Alignment; }, &T::SetAlignmentProp)
            .Text("EditMask", [](const T& o) { return o.Field().EditMask; },
                  [](T& o, const std::string& v) { o.Field().EditMask = v; })
            .Text("DisplayFormat", [](const T& o) { return o.Field().GetPublished("DisplayFormat").AsString(); },
                  [](T& o, const std::string& v) { o.Field().SetPublished("DisplayFormat", Variant(v)); })
            .Text("EditFormat", [](const T& o) { return o.Field().GetPublished("EditFormat").AsString(); },
                  [](T& o, const std::string& v) { o.Field().SetPublished("EditFormat", Variant(v)); })
            .Text("Origin", [](const T& o) { return o.Field().Origin; },
                  [](T& o, const std::string& v) { o.Field().Origin = v; })
            .Event("OnGetText", &T::evOnGetText)
            .Event("OnSetText", &T::evOnSetText)
            .Event("OnValidate", &T::evOnValidate)
            .Event("OnChange", &T::evOnChange)
            .Build();
    return info;
}

// Gives an unnamed field the handle's name, then hands the field over. orphan_ releases it first
// so the handle and the data set do not both destroy it. Assigning null only clears dataSet_, and
// the field stays with any earlier data set.
void TFieldComponent::SetDataSetComponent(TClientDataSetComponent* dataSet) {
    if (dataSet_ == dataSet) return;
    dataSet_ = dataSet;
    if (field_->Name().empty()) field_->SetName(Name());
    if (dataSet) {
        (void)orphan_.release();  // the data set owns it from here on
        field_->SetDataSet(dataSet);
    }
}

// Overwrites the field's name with the handle's final name, then wires the four field handlers
// bound in the resource.
void TFieldComponent::Loaded() {
    TComponent::Loaded();
    field_->SetName(Name());
    Wire(field_->OnGetText, evOnGetText);
    Wire(field_->OnSetText, evOnSetText);
    Wire(field_->OnValidate, evOnValidate);
    Wire(field_->OnChange, evOnChange);
}

// Registered only so that resources naming this class can be read.
const TClassInfo& TSimpleObjectBroker::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TSimpleObjectBroker>("TSimpleObjectBroker", &TComponent::StaticClass()).Creatable().Build();
    return info;
}

// The static local's initializer runs once, so repeated calls register nothing twice. Field
// classes are listed in the same order as kFieldClasses.
void RegisterDataComponentClasses() {
    static const bool done = [] {
        RegisterClass(TClientDataSetComponent::StaticClass());
        RegisterClass(TDataSourceComponent::StaticClass());
        RegisterClass(TSimpleObjectBroker::StaticClass());
        RegisterFieldClasses<ftString, ftFixedChar, ftWideString, ftMemo, ftSmallint, ftInteger, ftWord, ftLargeint,
                             ftFloat, ftCurrency, ftBCD, ftBoolean, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
                             ftAutoInc, ftBlob, ftDataSet>();
        RegisterNetClasses();
        return true;
    }();
    (void)done;
}

// Looks up the handle by component name and returns its platform field.
TField* FindFieldComponent(const TComponent& owner, std::string_view name) {
    auto* c = owner.Find<TFieldComponent>(name);
    return c ? &c->Field() : nullptr;
}

}  // namespace tv
