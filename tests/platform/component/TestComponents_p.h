/*
 * Declares test component classes whose ClassBuilder descriptions publish one property of each
 * kind: integer, text, boolean, enum, set, float, read-only text, owned sub-object, component
 * reference, string list, collection, and two event shapes. The getters and setters are plain
 * accessors over public fields. Tests can therefore write values through published names and check
 * the fields directly. TGadget can also append its destruction and Loaded calls to a shared log.
 */
#pragma once
// Small Qt-free component classes that exercise every kind of published property.

#include <string>
#include <vector>

#include "platform/component/ClassBuilder.h"
#include "platform/component/Collection.h"
#include "platform/component/Component.h"
#include "platform/component/DataModule.h"
#include "platform/component/StringList.h"

namespace tv::test {

enum TShape { shCircle, shSquare, shTriangle };
// Names are listed in declaration order, so a name's position is its TShape value; shSquare is 1.
inline const TEnumInfo kShapes{{"shCircle", "shSquare", "shTriangle"}};
// Each name's position is its bit number: opBold is bit 0, opWide bit 1 and opLocked bit 2. So
// [opBold,opLocked] is 0b101, and 2 is [opWide].
inline const TEnumInfo kOptions{{"opBold", "opWide", "opLocked"}};

class TGadget;

// The item type of TGadget's Items collection. Width, its only published property, is what item
// blocks in a resource set.
class TWidgetItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TWidgetItem>("TWidgetItem", &TCollectionItem::StaticClass())
                                           .Int("Width", &TWidgetItem::Width, &TWidgetItem::SetWidth)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int Width() const { return width; }
    void SetWidth(int v) { width = v; }
    int width = 0;
};

// Published as TGadget's Sub, so dotted names like Sub.Name and Sub.Size write into this object.
class TSub : public TPersistent {
public:
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TSub>("TSub", &TPersistent::StaticClass())
                                           .Text("Name", &TSub::Name, &TSub::SetName)
                                           .Int("Size", &TSub::Size, &TSub::SetSize)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& Name() const { return name; }
    void SetName(const std::string& v) { name = v; }
    int Size() const { return size; }
    void SetSize(int v) { size = v; }
    std::string name;
    int size = 0;
};

// Every kind of property, plus a log of its life.
class TGadget : public TComponent {
public:
    // The factory makes a TWidgetItem for each new collection item. Tests can therefore
    // static_cast the items that a resource creates.
    explicit TGadget(TComponent* owner) : TComponent(owner), items([](TCollection* c) { return std::make_unique<TWidgetItem>(c); }) {}
    // This body runs before the base destructor frees owned components, so an owner's entry comes
    // before those of its components.
    ~TGadget() override {
        if (log) log->push_back("free " + Name());
    }
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TGadget>("TGadget", &TComponent::StaticClass())
                .Creatable()
                .Int("Count", &TGadget::Count, &TGadget::SetCount)
                .Text("Caption", &TGadget::Caption, &TGadget::SetCaption)
                .Bool("Enabled", &TGadget::Enabled, &TGadget::SetEnabled)
                .Enum("Shape", kShapes, &TGadget::Shape, &TGadget::SetShape)
                .Set("Options", kOptions, &TGadget::Options, &TGadget::SetOptions)
                .Float("Ratio", &TGadget::Ratio, &TGadget::SetRatio)
                .Text("Serial", &TGadget::Caption, nullptr)
                .Object<TSub>("Sub", [](const TGadget& g) { return const_cast<TSub*>(&g.sub); }, nullptr)
                .Object<TGadget>("Partner", &TGadget::Partner, &TGadget::SetPartner)
                .Object<TStrings>("Lines", [](const TGadget& g) { return const_cast<TStringList*>(&g.lines); }, nullptr)
                .Object<TCollection>("Items", [](const TGadget& g) { return const_cast<TCollection*>(&g.items); }, nullptr)
                .Event("OnPing", &TGadget::OnPing)
                .Event("OnAsk", &TGadget::OnAsk)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int Count() const { return count; }
    void SetCount(int v) { count = v; }
    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& v) { caption = v; }
    bool Enabled() const { return enabled; }
    void SetEnabled(bool v) { enabled = v; }
    TShape Shape() const { return shape; }
    void SetShape(TShape v) { shape = v; }
    std::uint32_t Options() const { return options; }
    void SetOptions(std::uint32_t v) { options = v; }
    double Ratio() const { return ratio; }
    void SetRatio(double v) { ratio = v; }
    TGadget* Partner() const { return partner; }
    void SetPartner(TGadget* p) { partner = p; }
    // The base Loaded runs before the log entry is written.
    void Loaded() override {
        TComponent::Loaded();
        if (log) log->push_back("loaded " + Name());
    }

    int count = 0;
    std::string caption;
    bool enabled = true;
    TShape shape = shCircle;
    std::uint32_t options = 0;
    double ratio = 0;
    TGadget* partner = nullptr;
    TSub sub;
    TStringList lines;
    TCollection items;
    TNotifyEvent OnPing;
    TEvent<TObject*, bool&> OnAsk;
    // Null by default. When set, it must outlive the gadget, because the destructor still writes
    // to it.
    std::vector<std::string>* log = nullptr;
};

}  // namespace tv::test
