/*
 * Holds the customisation document and applies it to live controls and fields. LoadXml parses a
 * text into doc_ and keeps its root and Components element, which the lookup and apply methods
 * then search by exact element name and "ID". ApplyToForm matches each Component element to a
 * control and passes each child's converted text to SetControlProperty. ApplyToGrid does the same
 * for a data set's fields through SetFieldProperty, then replays the Index values in order. Free
 * functions read and write the grid view INI files under GridViewFolder, and read single values
 * from XML texts without raising.
 */
#include "session/MT_Doc.h"

#include <algorithm>

#include "language/CodeConverter.h"
#include "platform/component/Colors.h"
#include "platform/component/DataControl.h"
#include "platform/component/StringList.h"
#include "platform/component/TypInfo.h"
#include "platform/data/DataSet.h"
#include "platform/data/NumericFields.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/text/Strings.h"
#include "platform/ui/Form.h"
#include "platform/ui/PageControl.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// GB texts of the document.
constexpr const char* kEmptyDocument =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<!-- TarvoERP\xD3\xC3\xBB\xA7\xC9\xE8\xD6\xC3 -->\r\n"  // " TarvoERP用户设置 "
    "<MT_User CompanyID=\"\" ProgID=\"\"><Components/></MT_User>\r\n";
constexpr const char* kHeader = "\xB5\xA5\xCD\xB7";  // "单头"
constexpr const char* kFooter = "\xB5\xA5\xCE\xB2";  // "单尾"

// Only element children are kept, so text, comment and whitespace nodes never reach the callers. A
// null parent gives an empty list, which lets lookups chain on a missing node without checking it,
// as GetFieldProperty does.
std::vector<XmlNode> Elements(const XmlNode& parent) {
    std::vector<XmlNode> out;
    if (!parent) return out;
    for (const XmlNode& n : parent.ChildNodes())
        if (n.NodeType() == XmlNodeType::Element) out.push_back(n);
    return out;
}

// The children found by name and "ID" compare exactly, as the element names and the
// attribute of an XPath step would; no identifier is ever spliced into a path.
XmlNode ChildNamed(const XmlNode& parent, std::string_view name) {
    // The first element with the name wins; later elements with the same name are never seen.
    for (const XmlNode& n : Elements(parent))
        if (n.NodeName() == name) return n;
    return {};
}

// The "ID" compare is exact and case-sensitive, and the first match wins.
XmlNode ChildWithId(const XmlNode& parent, std::string_view name, std::string_view id) {
    for (const XmlNode& n : Elements(parent))
        if (n.NodeName() == name && n.GetAttribute("ID") == id) return n;
    return {};
}

// A missing property element gives kNoProperty, two NUL characters, so callers can tell it apart
// from a property whose text is empty.
std::string PropertyText(const XmlNode& owner, std::string_view property) {
    const XmlNode p = ChildNamed(owner, property);
    return p ? p.Text() : kNoProperty;
}

// Null when the property is missing, is not an object property, has no getter, or holds an object
// that is not a TStrings.
TStrings* StringsProp(TComponent& c, std::string_view name) {
    const PropInfo* p = GetPropInfo(&c, name);
    if (!p || p->kind != TypeKind::Object || !p->getObject) return nullptr;
    return dynamic_cast<TStrings*>(p->getObject(c));
}

// A data combo here is any data-aware control that also publishes an "Items" string list.
bool IsDataCombo(TComponent& c) { return dynamic_cast<IDataControl*>(&c) && StringsProp(c, "Items"); }

// A file or user name that stays inside the grid view folder.
bool SafeName(std::string_view name) {
    // Rejects an empty name, any "/" or "\", and any "..", so the joined path cannot climb out of
    // the folder or reach into another folder.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Pos is 1-based and gives 0 when absent. Example: data set "cdsBody1" with bodyIndex 2 gives
// section "cdsBody1_2"; with -1, or for "cdsHead", the plain name is kept.
std::string GridSection(const TDataSet& dataSet, int bodyIndex) {
    std::string name = dataSet.Name();
    if (Pos("CDSBODY", UpperCase(name)) > 0 && bodyIndex >= 0) name += "_" + IntToStr(bodyIndex);
    return name;
}

}  // namespace

// The value is the needle, so any piece of the pattern counts as false: "false", "F", "N" and "0"
// are false, while "-1", "YES" and "NO" are true.
bool CustomBoolean(std::string_view value) { return Pos(UpperCase(value), "N||FALSE||0") == 0; }

// --- the document --------------------------------------------------------------------------

TMT_Doc::TMT_Doc(TCodeConverter* converter) : converter_(converter) { LoadXml(kEmptyDocument); }

// The empty document loads first, so doc_, root_ and components_ are set before the given text
// replaces them.
TMT_Doc::TMT_Doc(std::string_view xml, TCodeConverter* converter) : TMT_Doc(converter) { LoadXml(xml); }

void TMT_Doc::LoadXml(std::string_view xml) {
    // Raises EXmlError with the parser's reason. On success the Components element is created when
    // missing, so components_ is null only when the document has no root.
    if (!doc_.LoadXml(xml)) throw EXmlError(doc_.ParseError().Reason);
    root_ = doc_.DocumentElement();
    components_ = FindChild(root_, "Components", true);
}

// A new element is made only when create is set and the parent exists; it goes after the parent's
// existing children.
XmlNode TMT_Doc::FindChild(XmlNode parent, std::string_view name, bool create) {
    XmlNode node = ChildNamed(parent, name);
    if (!node && create && parent) node = parent.AppendChild(doc_.CreateElement(name));
    return node;
}

// A new element is given the requested "ID", so a second call with the same id finds it instead of
// adding another.
XmlNode TMT_Doc::FindById(XmlNode parent, std::string_view elementName, std::string_view id, bool create) {
    XmlNode node = ChildWithId(parent, elementName, id);
    if (!node && create && parent) {
        node = parent.AppendChild(doc_.CreateElement(elementName));
        node.SetAttribute("ID", id);
    }
    return node;
}

// kNoProperty when either the component or its property element is missing.
std::string TMT_Doc::GetComponentProperty(std::string_view component, std::string_view property) const {
    const XmlNode c = ChildWithId(components_, "Component", component);
    return c ? PropertyText(c, property) : kNoProperty;
}

// The grid is an element name directly under the root, such as "gdBody1"; a missing grid falls
// through to kNoProperty.
std::string TMT_Doc::GetFieldProperty(std::string_view grid, std::string_view field, std::string_view property) const {
    const XmlNode f = ChildWithId(ChildNamed(root_, grid), "Field", field);
    return f ? PropertyText(f, property) : kNoProperty;
}

// Without a converter the GB text passes through unchanged.
std::string TMT_Doc::Display(const std::string& text) const {
    return converter_ ? converter_->ToDisplay(text).AsString() : text;
}

// --- applying ------------------------------------------------------------------------------

void TMT_Doc::ApplyToForm(TForm& form) {
    // A Component whose ID equals the form's name, ignoring case, targets the form itself; IDs
    // naming no component are skipped. Properties apply in document order, each child's tag being
    // the property name.
    for (const XmlNode& component : Elements(components_)) {
        if (component.NodeName() != "Component") continue;
        const std::string id = component.GetAttribute("ID");
        TComponent* control = SameText(id, form.Name()) ? &form : form.FindComponent(id);
        if (!control) continue;
        for (const XmlNode& property : Elements(component))
            SetControlProperty(*control, property.NodeName(), Display(property.Text()));
    }
}

// The generic published-property set runs first, and its failures are swallowed. The special names
// below run afterwards, even when no such published property exists.
void TMT_Doc::SetControlProperty(TComponent& control, std::string_view property, const std::string& value) {
    // An administrator's value that a property cannot take is left out; the rest still apply.
    try {
        if (const PropInfo* p = GetPropInfo(&control, property)) {
            std::int32_t number = 0;
            std::int64_t named = 0;
            switch (p->kind) {
            // An integer takes a decimal text first, else a trimmed identifier that IdentToInt
            // knows; a value matching neither leaves the property unchanged.
            case TypeKind::Integer:
                if (TryStrToInt(value, number))
                    SetOrdProp(&control, property, number);
                else if (IdentToInt(Trim(value), named))
                    SetOrdProp(&control, property, named);
                break;
            case TypeKind::Text:
                if (p->setText) SetStrProp(&control, property, value);
                break;
            case TypeKind::Boolean:
                // Booleans go through CustomBoolean, so the document's "-1" sets true.
                if (p->setOrd) SetOrdProp(&control, property, CustomBoolean(value) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    } catch (const std::exception&) {
    }

    // The target is looked up on the control's owner. The header text or "Header" picks pnlHead,
    // the footer text or "Tail" picks pnlFoot, and any other value picks the first pgHead page
    // whose name matches ignoring case or whose caption matches exactly. No match leaves the
    // parent alone.
    if (SameText(property, "Parent")) {
        auto* moved = dynamic_cast<TControl*>(&control);
        TComponent* owner = control.Owner();
        if (!moved || !owner) return;
        TWinControl* target = nullptr;
        if (value == Display(kHeader) || SameText(value, "Header")) {
            target = owner->Find<TWinControl>("pnlHead");
        } else if (value == Display(kFooter) || SameText(value, "Tail")) {
            target = owner->Find<TWinControl>("pnlFoot");
        } else if (auto* pages = owner->Find<TPageControl>("pgHead")) {
            for (int i = 0; i < pages->PageCount() && !target; ++i)
                if (SameText(pages->Pages(i)->Name(), value) || pages->Pages(i)->Caption() == value)
                    target = pages->Pages(i);
        }
        if (target && target != moved) moved->SetParent(target);
    } else if (SameText(property, "DCVisible")) {
        if (auto* sheet = dynamic_cast<TTabSheet*>(&control))
            sheet->SetTabVisible(CustomBoolean(value));
        else if (auto* c = dynamic_cast<TControl*>(&control))
            c->SetVisible(CustomBoolean(value));
    } else if (SameText(property, "DisplayLabel")) {
        // The label becomes the caption only when the control has a writable "Caption".
        if (const PropInfo* caption = GetPropInfo(&control, "Caption"); caption && caption->setText)
            SetStrProp(&control, "Caption", value);
    } else if (SameText(property, "Items")) {
        TStrings* items = StringsProp(control, "Items");
        // Items are replaced only on data combos whose upper-cased name contains "UDF". Every line
        // break becomes a tab first, so "A\r\nB\nC" is set as "A\tB\tC".
        if (items && IsDataCombo(control) && Pos("UDF", UpperCase(control.Name())) > 0) {
            std::string text = StringReplaceAll(value, "\r\n", "\t");
            std::replace(text.begin(), text.end(), '\n', '\t');
            std::replace(text.begin(), text.end(), '\r', '\t');
            items->SetText(text);
        }
    }
}

// Unknown names are ignored, as are Index or DisplayWidth texts that are not integers;
// DisplayFormat and EditFormat apply only to numeric fields.
void TMT_Doc::SetFieldProperty(TField& field, std::string_view property, const std::string& value) {
    std::int32_t number = 0;
    if (SameText(property, "DisplayLabel")) {
        field.SetDisplayLabel(value);
    } else if (SameText(property, "Visible")) {
        field.SetVisible(CustomBoolean(value));
    } else if (SameText(property, "Required")) {
        field.SetRequired(CustomBoolean(value));
    } else if (SameText(property, "ReadOnly")) {
        field.SetReadOnly(CustomBoolean(value));
    } else if (SameText(property, "Index")) {
        if (TryStrToInt(value, number)) field.SetIndex(number);
    } else if (SameText(property, "DisplayWidth")) {
        if (TryStrToInt(value, number)) field.SetDisplayWidth(number);
    } else if (SameText(property, "EditMask")) {
        field.EditMask = value;
    } else if (auto* numeric = dynamic_cast<TNumericField*>(&field)) {
        if (SameText(property, "DisplayFormat")) numeric->DisplayFormat = value;
        if (SameText(property, "EditFormat")) numeric->EditFormat = value;
    }
}

// Nothing happens when the grid is not an IDataControl or has no data set.
void TMT_Doc::ApplyToGrid(TComponent& grid, std::string_view gridElement) {
    auto* data = dynamic_cast<IDataControl*>(&grid);
    if (TDataSet* dataSet = data ? data->DataControlDataSet() : nullptr) ApplyToGrid(gridElement, *dataSet);
}

void TMT_Doc::ApplyToGrid(std::string_view gridElement, TDataSet& dataSet) {
    const XmlNode gridNode = ChildNamed(root_, gridElement);
    if (!gridNode) return;
    std::vector<TField*> fields;
    // Field pointers are taken before any change, because SetIndex reorders Fields(); walking by
    // position while moving fields would skip or repeat some.
    for (int i = 0; i < dataSet.FieldCount(); ++i) fields.push_back(&dataSet.Fields()[i]);
    std::vector<std::pair<std::string, TField*>> positions;
    for (TField* field : fields) {
        const XmlNode node = ChildWithId(gridNode, "Field", field->FieldName());
        // Memo fields get no properties at all. The Index text is recorded unconverted for the
        // replay below.
        if (!node || field->DataType() == ftMemo) continue;
        for (const XmlNode& property : Elements(node)) {
            if (property.NodeName() == "Index") positions.emplace_back(property.Text(), field);
            SetFieldProperty(*field, property.NodeName(), Display(property.Text()));
        }
    }
    // Then once more in the order of the indexes, so that the moves made while reading do not
    // push a field off its place. Ordered as texts, as the administrator's tool has always
    // ordered them ("10" before "9").
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // When several fields carry the same Index text, the stable sort keeps them in the data set's
    // original field order.
    for (const auto& [index, field] : positions) SetFieldProperty(*field, "Index", index);
}

// Any element under Components is tried, whatever its name. Its "DefaultText" child, matched
// ignoring case, is written unconverted into the combo's field.
void TMT_Doc::ApplyComboDefaults(TForm& form) {
    for (const XmlNode& component : Elements(components_)) {
        TComponent* control = form.FindComponent(component.GetAttribute("ID"));
        if (!control || !IsDataCombo(*control)) continue;
        TField* field = dynamic_cast<IDataControl*>(control)->DataControlField();
        if (!field) continue;
        for (const XmlNode& property : Elements(component))
            if (UpperCase(property.NodeName()) == "DEFAULTTEXT") field->SetAsString(property.Text());
    }
}

// The grid's own name serves as the element name.
void TMT_Doc::ApplyGridUdfDefaults(TComponent& grid) {
    auto* data = dynamic_cast<IDataControl*>(&grid);
    if (TDataSet* dataSet = data ? data->DataControlDataSet() : nullptr) ApplyGridUdfDefaults(grid.Name(), *dataSet);
}

void TMT_Doc::ApplyGridUdfDefaults(std::string_view gridElement, TDataSet& dataSet) {
    for (const XmlNode& node : Elements(ChildNamed(root_, gridElement))) {
        const std::string id = node.GetAttribute("ID");
        // Only Field elements whose ID holds "UDF" (case-sensitive) and whose ControlType is
        // exactly "Combo" qualify. The trimmed DefaultText must be non-empty and the field must
        // exist and be visible.
        if (node.NodeName() != "Field" || Pos("UDF", id) == 0) continue;
        if (PropertyText(node, "ControlType") != "Combo") continue;
        const XmlNode text = ChildNamed(node, "DefaultText");
        const std::string value = text ? Trim(text.Text()) : std::string();
        TField* field = dataSet.FindField(id);
        if (!value.empty() && field && field->Visible()) field->SetAsString(value);
    }
}

// The path is evaluated from the root and the results are joined with ",". Example: "edTK009"
// contributes "TK009", while "TL010" stays whole.
std::string TMT_Doc::ListIds(std::string_view xpath) const {
    std::string out;
    for (const XmlNode& node : root_.SelectNodes(xpath)) {
        const std::string id = node.GetAttribute("ID");
        if (!out.empty()) out += ",";
        out += id.size() > 5 ? id.substr(id.size() - 5) : id;
    }
    return out;
}

// --- grid view files -----------------------------------------------------------------------

std::string GridViewFolder() {
    // The INI setting overrides the default folder only when an INI file is named; the trailing
    // backslash is added in either case.
    const TVeltraneIniC settings;
    std::string folder = settings.ClientPath + "c_Data\\";
    if (!settings.IniFile.empty())
        folder = TIniFile(NativePath(settings.IniFile)).ReadString("Client Components", "GridViewDataPath", folder);
    return IncludeTrailingBackslash(folder);
}

void LoadGridView(const std::string& user, const std::string& fileName, TDataSet& dataSet, int bodyIndex) {
    if (!SafeName(fileName)) return;
    const std::string folder = GridViewFolder();
    std::string path = folder + fileName + ".ugs";
    // The user's own file is used only when the user name passes the same check and that file
    // exists; otherwise the shared file is read.
    if (SafeName(user) && FileExists(NativePath(folder + user + "\\" + fileName + ".ugs")))
        path = folder + user + "\\" + fileName + ".ugs";
    const TIniFile ini(NativePath(path));
    for (const std::string& line : ini.ReadSectionValues(GridSection(dataSet, bodyIndex))) {
        const auto eq = line.find('=');
        TField* field = eq == std::string::npos ? nullptr : dataSet.FindField(line.substr(0, eq));
        if (!field) continue;
        // position;width[;format] - a format may hold ";" between its sections.
        const std::string value = line.substr(eq + 1);
        // "3;80" gives position 3 and width 80 with no format. "3;80;#,##0;-#,##0" keeps
        // everything after the second ";" as the format. Lines with no ";" or with a non-integer
        // position or width are skipped.
        const auto first = value.find(';');
        if (first == std::string::npos) continue;
        const auto second = value.find(';', first + 1);
        std::int32_t position = 0, width = 0;
        if (!TryStrToInt(value.substr(0, first), position) ||
            !TryStrToInt(value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1),
                         width))
            continue;
        field->SetDisplayWidth(width);
        if (auto* numeric = dynamic_cast<TNumericField*>(field); numeric && second != std::string::npos) {
            const std::string format = value.substr(second + 1);
            // A blank format, as SaveGridView writes for a numeric field with no format, keeps the
            // field's current one.
            if (!Trim(format).empty()) numeric->DisplayFormat = format;
        }
        field->SetIndex(position);
    }
}

bool SaveGridView(const std::string& user, const std::string& fileName, const TDataSet& dataSet, int bodyIndex) {
    // An empty user writes the shared file; a non-empty user must pass the name check.
    if (!SafeName(fileName) || (!user.empty() && !SafeName(user))) return false;
    const std::string folder = GridViewFolder() + (user.empty() ? std::string() : user + "\\");
    if (!ForceDirectories(NativePath(folder))) return false;
    try {
        TIniFile ini(NativePath(folder + fileName + ".ugs"));
        const std::string section = GridSection(dataSet, bodyIndex);
        // The section is erased first, so fields no longer in the data set leave no stale lines
        // behind.
        ini.EraseSection(section);
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const TField& field = dataSet.Fields()[i];
            std::string value = IntToStr(field.Index()) + ";" + IntToStr(field.DisplayWidth());
            // Numeric fields always get a third part, even an empty one, giving "index;width;".
            if (const auto* numeric = dynamic_cast<const TNumericField*>(&field)) value += ";" + numeric->DisplayFormat;
            ini.WriteString(section, field.FieldName(), value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- XML texts -----------------------------------------------------------------------------

XmlDocument LoadXmlText(std::string_view text) {
    XmlDocument doc;
    // The load result is ignored, so callers must check ParseError themselves.
    doc.LoadXml(text);
    return doc;
}

std::string ReadXmlValue(std::string_view text, std::string_view path, std::string_view attribute,
                         const std::string& defaultValue) {
    try {
        const XmlDocument doc = LoadXmlText(text);
        // A null document element means the text did not load, and the default is returned.
        if (doc.DocumentElement().IsNull()) return defaultValue;
        const std::string name = Trim(attribute);
        // The attribute is trimmed, so a blank one selects the path itself. Example: path
        // "MT_User" with attribute "ProgID" selects "MT_User/@ProgID".
        const XmlNode node = doc.SelectSingleNode(name.empty() ? std::string(path) : std::string(path) + "/@" + name);
        return node ? node.Text() : defaultValue;
    } catch (const std::exception&) {
        return defaultValue;
    }
}

}  // namespace tv
