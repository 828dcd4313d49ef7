#include "RightsMask.h"

#include "platform/text/Strings.h"

namespace tv {

int RightsMaskOf(const std::string& powerData) {
    if (Trim(powerData).empty()) return 0;
    const std::vector<std::string> elements = SplitString(powerData, ',');
    // Element 3 holds the document rights by position (1-based): 2 edit, 3 delete, 4 confirm,
    // 5 cancel confirmation, 6 print, 9 add, 12 void. A record that exists lets the user query.
    const std::string doc = elements.size() > 3 ? elements[3] : std::string();
    auto yes = [&doc](std::size_t position) { return doc.size() >= position && doc[position - 1] == 'Y'; };
    int mask = rbQuery;
    if (yes(9)) mask |= rbAdd;
    if (yes(3)) mask |= rbDelete;
    if (yes(2)) mask |= rbEdit;
    if (yes(6)) mask |= rbPrint;
    if (yes(4)) mask |= rbConfirm;
    if (yes(5)) mask |= rbUnconfirm;
    if (yes(12)) mask |= rbVoid;
    return mask;
}

}  // namespace tv
