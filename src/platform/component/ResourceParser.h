#pragma once
// The readable text format of form and data-module resources.
//
//   object frmDemo: TfrmDemo            // a root, or "inherited frmDemo: TfrmDemo" to modify
//     Caption = '设备运转量'              // the base class's resource
//     Font.Charset = GB2312_CHARSET
//     OnShow = FormShow                  // events name the root's handlers
//     object btnOk: TButton              // nested: btnOk's parent is the enclosing control
//       Caption = #30830#23450           // character codes; '+' joins pieces
//       Anchors = [akRight, akBottom]
//     end
//     object cboKind: TComboBox
//       Items.Strings = ('A' 'B')
//     end
//     object sbMain: TStatusBar
//       Panels = <
//         item
//           Width = 120
//         end>
//     end
//   end
//
// The file is UTF-8; string values are kept in UTF-8 here and converted to the resource's code
// page when loaded. "//" starts a comment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Exceptions.h"

namespace tv {

TV_DECLARE_EXCEPTION(EParserError, Exception)

struct ResourceProperty;

struct ResourceValue {
    enum class Kind { Integer, Float, String, Ident, Set, List, Collection };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;                 // String (UTF-8) or Ident
    std::vector<std::string> names;   // Set
    std::vector<ResourceValue> list;  // List
    std::vector<std::vector<ResourceProperty>> items;  // Collection
};

struct ResourceProperty {
    std::string name;  // may be dotted: Font.Name
    ResourceValue value;
    int line = 0;
};

struct ResourceNode {
    bool inherited = false;
    std::string name;
    std::string className;
    std::vector<ResourceProperty> properties;
    std::vector<ResourceNode> children;
    int line = 0;
};

// Raises EParserError "Line N: ..." for malformed text.
ResourceNode ParseResource(std::string_view text);

}  // namespace tv
