#pragma once
// The user's customisation of a program: the document the administrator edits elsewhere and the
// application server keeps per program and company ("GetFormat"), applied to a form, a grid or
// a data set; beside it the workstation's grid view files and plain XML texts read by path.
//
//   <MT_User CompanyID="" ProgID="">
//     <Components>
//       <Component ID="edTK009"><Left>120</Left><Parent>单尾</Parent></Component>
//     </Components>
//     <gdBody1>
//       <Field ID="TL010"><DisplayLabel>本期运转量</DisplayLabel><Required>-1</Required></Field>
//     </gdBody1>
//   </MT_User>
//
//   TMT_Doc doc(serverText, form->Find<TCodeConverter>("KlConverter"));   // raises on bad XML
//   doc.ApplyToForm(*form);
//   doc.ApplyToGrid("gdBody1", cdsBody1);
//   std::string required = doc.ListIds("gdBody1/*[Required='-1']");   // "TL004,TL010"
//
// Texts are GB (code page 936) as the server delivers them; values reach the controls through
// the form's code converter.

#include <string>
#include <string_view>

#include "platform/xml/XmlDocument.h"

namespace tv {

class TCodeConverter;
class TComponent;
class TDataSet;
class TField;
class TForm;

// The text GetComponentProperty and GetFieldProperty answer when there is no such property.
inline const std::string kNoProperty("\0\0", 2);

class TMT_Doc {
public:
    // The empty document; converter may be nullptr (no conversion).
    explicit TMT_Doc(TCodeConverter* converter = nullptr);
    // The empty document, then the text; raises EXmlError when the text cannot be loaded.
    TMT_Doc(std::string_view xml, TCodeConverter* converter);

    void LoadXml(std::string_view xml);
    const XmlDocument& Document() const noexcept { return doc_; }
    XmlNode Root() const noexcept { return root_; }
    XmlNode ComponentsNode() const noexcept { return components_; }
    std::string Xml() const { return doc_.Xml(); }

    XmlNode FindChild(XmlNode parent, std::string_view name, bool create);
    XmlNode FindById(XmlNode parent, std::string_view elementName, std::string_view id, bool create);
    std::string GetComponentProperty(std::string_view component, std::string_view property) const;
    std::string GetFieldProperty(std::string_view grid, std::string_view field, std::string_view property) const;

    void ApplyToForm(TForm& form);
    // The fields of the grid's data set (the grid publishes it through IDataControl).
    void ApplyToGrid(TComponent& grid, std::string_view gridElement);
    void ApplyToGrid(std::string_view gridElement, TDataSet& dataSet);
    void ApplyComboDefaults(TForm& form);
    void ApplyGridUdfDefaults(TComponent& grid);
    void ApplyGridUdfDefaults(std::string_view gridElement, TDataSet& dataSet);
    // The last five characters of the "ID" of every element the path selects from the root.
    std::string ListIds(std::string_view xpath) const;

    // Sets a published property of a control from a text, with the special names "Parent",
    // "DCVisible", "DisplayLabel" and "Items"; a value the property cannot take is skipped.
    void SetControlProperty(TComponent& control, std::string_view property, const std::string& value);
    // The same for a field: DisplayLabel, Visible, Index, DisplayWidth, Required, ReadOnly,
    // DisplayFormat, EditFormat, EditMask.
    static void SetFieldProperty(TField& field, std::string_view property, const std::string& value);

private:
    std::string Display(const std::string& text) const;

    XmlDocument doc_{936};
    XmlNode root_;
    XmlNode components_;
    TCodeConverter* converter_ = nullptr;
};

// False when the upper-cased text occurs in "N||FALSE||0" ("no" is true, "f" false).
bool CustomBoolean(std::string_view value);

// Grid view files "<name>.ugs": per data set, field = position;width[;display format]. A
// user's own file (folder\user\name.ugs) wins over the shared one (folder\name.ugs). Body data
// sets (name containing "CDSBODY") with a body index of 0 or more use the section name_index.
void LoadGridView(const std::string& user, const std::string& fileName, TDataSet& dataSet, int bodyIndex);
// Writes the user's file (creating the user's folder); false when it cannot.
bool SaveGridView(const std::string& user, const std::string& fileName, const TDataSet& dataSet, int bodyIndex);
// The folder of the grid view files: the client setting "Client Components"/"GridViewDataPath",
// else the client path + "c_Data\", with a trailing "\".
std::string GridViewFolder();

// A document loaded from a text in the system code page (check ParseError).
XmlDocument LoadXmlText(std::string_view text);
// The text of path + "/@" + attribute (or of path itself for a blank attribute), or
// defaultValue when the text, the path or the node fails. Never raises.
std::string ReadXmlValue(std::string_view text, std::string_view path, std::string_view attribute,
                         const std::string& defaultValue);

}  // namespace tv
