/*
 * Turns parsed resource trees into components under a root form or module. InitInheritedComponent
 * parses each resource of the root's class chain, oldest first, and hands each tree to a fresh
 * Reader. The Reader creates or finds each component and sets its properties by their type-info
 * kind. It binds events to the root's methods and queues component references until the whole tree
 * is read. Then it fills the root's fields and calls Loaded. Failures surface as EReadError
 * prefixed with a location.
 */
#include "platform/component/ResourceLoader.h"

#include <vector>

#include "platform/component/Collection.h"
#include "platform/component/Colors.h"
#include "platform/component/DataModule.h"
#include "platform/component/StringList.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// One Reader handles one resource tree. loaded_ collects every component the tree creates or
// touches, in read order, and fixups_ collects references that wait until every component exists.
class Reader {
public:
    Reader(TComponent& root, int codePage) : root_(root), codePage_(codePage) {}

    void Read(const ResourceNode& node) {
        // Every resource of the chain names the root, so the most derived one wins; a second
        // module or form of one class on one owner is told apart by a suffix.
        if (!node.name.empty() && !SameText(root_.Name(), node.name)) root_.SetName(UniqueRootName(node.name));
        // Loading stays set on the root and on each component read until the Loaded calls at the
        // end; the base Loaded clears it.
        root_.SetLoading(true);
        Apply(root_, node.properties);
        for (const ResourceNode& child : node.children) ReadChild(child, root_);
        // References are resolved only after all children are read, so a property may name a
        // component declared further down the resource.
        ResolveFixups();
        // Each field entry of the root's class receives the owned component of the same name, or
        // nullptr when the root owns none by that name.
        for (const FieldEntry* f : root_.ClassType().Fields()) f->assign(root_, root_.FindComponent(f->name));
        // loaded_ lists a parent before its children because ReadChild records a component before
        // reading its nested nodes; the root is told last.
        for (TComponent* c : loaded_) c->Loaded();
        root_.Loaded();
    }

private:
    // A queued reference. target is the object whose property is set, which may be a sub-object or
    // collection item rather than the component. where is kept for the error message.
    struct Fixup {
        TComponent* component;
        TObject* target;
        const PropInfo* prop;
        std::string name;
        std::string where;
    };

    // Appends _1, _2 and so on until no other component of the root's owner has the name, so a
    // second dmMain on one owner becomes dmMain_1. Without an owner the name comes back unchanged.
    std::string UniqueRootName(const std::string& name) const {
        const TComponent* owner = root_.Owner();
        auto taken = [&](const std::string& n) {
            const TComponent* other = owner ? owner->FindComponent(n) : nullptr;
            return other && other != &root_;
        };
        std::string unique = name;
        for (int i = 1; taken(unique); ++i) unique = name + "_" + IntToStr(i);
        return unique;
    }

    [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
        throw EReadError("Error reading " + where + ": " + what);
    }

    // Builds the location text. For root frmMain, component btnOk and property Caption this gives
    // frmMain.btnOk.Caption; for the root itself it gives frmMain.Caption. An unnamed component
    // shows its class name.
    std::string Where(const TComponent& c, const std::string& prop) const {
        std::string owner = &c == &root_ ? std::string() : root_.Name() + ".";
        std::string name = c.Name().empty() ? c.ClassName() : c.Name();
        return owner + name + "." + prop;
    }

    // An inherited node must match a component created by an earlier resource of the chain; any
    // other node creates a new one. Both lookups go through the root because it owns every
    // component, however deeply nested.
    void ReadChild(const ResourceNode& node, TComponent& parent) {
        TComponent* c = nullptr;
        if (node.inherited) {
            c = root_.FindComponent(node.name);
            if (!c)
                throw EReadError("Line " + IntToStr(node.line) + ": Ancestor for '" + node.name + "' not found");
        } else {
            const TClassInfo* cls = GetClass(node.className);
            if (!cls) throw EReadError("Line " + IntToStr(node.line) + ": Class " + node.className + " not found");
            if (root_.FindComponent(node.name))
                throw EReadError("Line " + IntToStr(node.line) + ": A component named " + node.name + " already exists");
            // The owner is always the root while the parent is the enclosing node, so nesting sets
            // the parent without changing ownership.
            c = cls->Create(&root_);
            c->SetName(node.name);
            c->SetParentComponent(&parent);
        }
        c->SetLoading(true);
        loaded_.push_back(c);
        Apply(*c, node.properties);
        for (const ResourceNode& child : node.children) ReadChild(child, *c);
    }

    void Apply(TComponent& c, const std::vector<ResourceProperty>& props) {
        for (const ResourceProperty& p : props) ApplyOne(c, c, p.name, p.value, Where(c, p.name));
    }

    // A dotted path walks object properties: Font.Name reads the Font sub-object and applies Name
    // to it. owner and where stay those of the component, so fixups and messages refer to it.
    void ApplyOne(TComponent& owner, TObject& obj, std::string_view path, const ResourceValue& v, const std::string& where) {
        std::size_t dot = path.find('.');
        if (dot != std::string_view::npos) {
            std::string head(path.substr(0, dot));
            const PropInfo* p = obj.ClassType().FindProperty(head);
            if (!p || p->kind != TypeKind::Object) Fail(where, "Property " + head + " does not exist");
            TObject* sub = p->getObject(obj);
            if (!sub) Fail(where, "Property " + head + " is not assigned");
            return ApplyOne(owner, *sub, path.substr(dot + 1), v, where);
        }
        // A string list's content is written as its Strings pseudo-property.
        if (auto* strings = dynamic_cast<TStrings*>(&obj); strings && SameText(path, "Strings"))
            return strings->SetVector(Lines(v, where));
        const PropInfo* p = obj.ClassType().FindProperty(path);
        if (!p) Fail(where, "Property " + std::string(path) + " does not exist");
        // Errors that already carry a location are rethrown unchanged; any other library exception
        // raised by a setter is wrapped so it gains the location.
        try {
            Set(owner, obj, *p, v, where);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            Fail(where, e.Message());
        }
    }

    std::vector<std::string> Lines(const ResourceValue& v, const std::string& where) const {
        if (v.kind != ResourceValue::Kind::List) Fail(where, "List of strings expected");
        std::vector<std::string> lines;
        for (const ResourceValue& item : v.list) {
            if (item.kind != ResourceValue::Kind::String) Fail(where, "String expected");
            lines.push_back(Text(item.text));
        }
        return lines;
    }

    std::string Text(const std::string& utf8) const { return FromUtf8(utf8, codePage_); }

    // Each kind first requires a setter, so a read-only property fails even when its value is well
    // formed. Then it checks the value's shape.
    void Set(TComponent& owner, TObject& obj, const PropInfo& p, const ResourceValue& v, const std::string& where) {
        using K = ResourceValue::Kind;
        auto requireSetter = [&](bool has) {
            if (!has) Fail(where, "Property " + p.name + " is read-only");
        };
        switch (p.kind) {
            case TypeKind::Integer: {
                requireSetter(static_cast<bool>(p.setOrd));
                std::int64_t value = v.integer;
                if (v.kind == K::Ident) {
                    if (!IdentToInt(v.text, value)) Fail(where, "Invalid property value " + v.text);
                } else if (v.kind != K::Integer) {
                    Fail(where, "Integer expected");
                }
                return p.setOrd(obj, value);
            }
            case TypeKind::Boolean:
                requireSetter(static_cast<bool>(p.setOrd));
                if (v.kind != K::Ident || (!SameText(v.text, "True") && !SameText(v.text, "False")))
                    Fail(where, "True or False expected");
                return p.setOrd(obj, SameText(v.text, "True") ? 1 : 0);
            case TypeKind::Enumeration: {
                requireSetter(static_cast<bool>(p.setOrd));
                // The ordinal comes from the property's enumeration info. Missing info, a value
                // that is not an identifier, or an unknown name gives -1 and fails.
                int value = v.kind == K::Ident && p.enumInfo ? p.enumInfo->ValueOf(v.text) : -1;
                if (value < 0) Fail(where, "Invalid property value " + v.text);
                return p.setOrd(obj, value);
            }
            case TypeKind::Set: {
                requireSetter(static_cast<bool>(p.setOrd));
                if (v.kind != K::Set) Fail(where, "Set expected");
                // Each name sets the bit of its ordinal: names with ordinals 0 and 2 give 1 | 4 =
                // 5, and an empty set gives 0.
                std::int64_t mask = 0;
                for (const std::string& n : v.names) {
                    int bit = p.enumInfo ? p.enumInfo->ValueOf(n) : -1;
                    if (bit < 0) Fail(where, "Invalid property value " + n);
                    mask |= std::int64_t{1} << bit;
                }
                return p.setOrd(obj, mask);
            }
            case TypeKind::Text:
                requireSetter(static_cast<bool>(p.setText));
                if (v.kind != K::String) Fail(where, "String expected");
                return p.setText(obj, Text(v.text));
            case TypeKind::Float:
                requireSetter(static_cast<bool>(p.setFloat));
                if (v.kind != K::Float && v.kind != K::Integer) Fail(where, "Number expected");
                // An integer is accepted for a float property and widened, so 3 is stored as 3.0.
                return p.setFloat(obj, v.kind == K::Float ? v.number : static_cast<double>(v.integer));
            case TypeKind::Variant:
                requireSetter(static_cast<bool>(p.setVariant));
                if (v.kind == K::String) return p.setVariant(obj, Variant(Text(v.text)));
                if (v.kind == K::Integer) return p.setVariant(obj, Variant(static_cast<long long>(v.integer)));
                if (v.kind == K::Float) return p.setVariant(obj, Variant(v.number));
                Fail(where, "Invalid property value");
            case TypeKind::Object: return SetObject(owner, obj, p, v, where);
            case TypeKind::Method: return SetMethod(obj, p, v, where);
        }
    }

    // The object a property holds is never created here. A list fills an existing string list, a
    // collection refills an existing collection, and an identifier either sets nil at once or
    // queues a reference.
    void SetObject(TComponent& owner, TObject& obj, const PropInfo& p, const ResourceValue& v, const std::string& where) {
        using K = ResourceValue::Kind;
        TObject* current = p.getObject(obj);
        if (v.kind == K::List) {
            auto* strings = dynamic_cast<TStrings*>(current);
            if (!strings) Fail(where, "Property " + p.name + " is not a string list");
            return strings->SetVector(Lines(v, where));
        }
        if (v.kind == K::Collection) {
            auto* collection = dynamic_cast<TCollection*>(current);
            if (!collection) Fail(where, "Property " + p.name + " is not a collection");
            // Clearing first means a later inherited resource replaces the collection's items
            // rather than appending to them.
            collection->Clear();
            for (const auto& itemProps : v.items) {
                TCollectionItem* item = collection->Add();
                for (const ResourceProperty& ip : itemProps) ApplyOne(owner, *item, ip.name, ip.value, where + "." + ip.name);
            }
            return;
        }
        if (v.kind != K::Ident || !p.setObject) Fail(where, "Invalid property value");
        if (SameText(v.text, "nil")) return p.setObject(obj, nullptr);
        fixups_.push_back({&owner, &obj, &p, v.text, where});
    }

    // Handlers are looked up in the root's method table, not obj's, and bound to the root. The
    // signature must equal the event's exactly.
    void SetMethod(TObject& obj, const PropInfo& p, const ResourceValue& v, const std::string& where) {
        if (v.kind != ResourceValue::Kind::Ident) Fail(where, "Method name expected");
        const MethodEntry* m = root_.ClassType().FindMethod(v.text);
        if (!m) Fail(where, "Method '" + v.text + "' not found in " + root_.ClassName());
        if (m->signature != p.signature)
            Fail(where, "Method '" + v.text + "' does not fit event " + p.name);
        p.setMethod(obj, m->bind(root_));
    }

    // The root's own components first, then those of the data modules it owns: a form names
    // its data module's data sources as if they were its own.
    TComponent* FindReference(const std::string& name) const {
        if (SameText(name, root_.Name())) return &root_;
        if (TComponent* own = root_.FindComponent(name)) return own;
        // Only data modules the root owns directly are searched, one level deep and in the root's
        // order; the first match wins.
        for (int i = 0; i < root_.ComponentCount(); ++i)
            if (auto* module = dynamic_cast<TDataModule*>(root_.Components(i)))
                if (TComponent* found = module->FindComponent(name)) return found;
        return nullptr;
    }

    // Fails on the first name that resolves to nothing; a setter that rejects the target is
    // reported with that fixup's location.
    void ResolveFixups() {
        for (const Fixup& f : fixups_) {
            TComponent* target = FindReference(f.name);
            if (!target) Fail(f.where, "Component '" + f.name + "' not found");
            try {
                f.prop->setObject(*f.target, target);
            } catch (const Exception& e) {
                Fail(f.where, e.Message());
            }
        }
        fixups_.clear();
    }

    TComponent& root_;
    int codePage_;
    std::vector<TComponent*> loaded_;
    std::vector<Fixup> fixups_;
};

}  // namespace

void ReadComponentResource(TComponent& root, const ResourceNode& node, int codePage) {
    Reader(root, codePage).Read(node);
}

void ReadComponentResource(TComponent& root, std::string_view text, int codePage) {
    ReadComponentResource(root, ParseResource(text), codePage);
}

// Walks from the root's class up to, but not including, base, and keeps classes that have a
// resource. Each is inserted at the front, so for TfrmB derived from TfrmA the order is TfrmA then
// TfrmB.
void InitInheritedComponent(TComponent& root, const TClassInfo& base, int codePage) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &root.ClassType(); c && c != &base; c = c->Parent())
        if (c->Resource()) chain.insert(chain.begin(), c);
    bool first = true;
    for (const TClassInfo* c : chain) {
        ResourceNode node;
        try {
            node = ParseResource(c->Resource());
        } catch (const EParserError& e) {
            throw EReadError("Resource of " + c->Name() + ": " + e.Message());
        }
        // The first resource must create, with object or inline, and every later one must modify,
        // with inherited; a mismatch in either direction fails.
        if (node.inherited == first)
            throw EReadError("Resource of " + c->Name() +
                             (first ? " must start with 'object'" : " must start with 'inherited'"));
        ReadComponentResource(root, node, codePage);
        first = false;
    }
}

}  // namespace tv
