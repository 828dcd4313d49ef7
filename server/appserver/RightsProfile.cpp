/*
 * Parses the comma-separated power data into six elements and the comma-separated group list into
 * bare names, then answers rights questions from single "Y" characters. May first checks the
 * own-record right in element 3. When rights are per record, it then decides by the record's
 * creator and group, using element 4 or element 5. QueryFilter turns the same query rule into an
 * SQL condition plus its parameters.
 */
#include "RightsProfile.h"

#include "platform/text/Strings.h"

namespace tv {

RightsProfile RightsProfile::Parse(std::string_view powerData, std::string_view groupList, std::string user) {
    RightsProfile r;
    r.user_ = std::move(user);
    r.hasPower_ = !Trim(powerData).empty();
    r.elements_ = SplitString(powerData, ',');
    // Padding to six elements lets elements 2 to 5 be indexed even when powerData is short; a
    // missing element is empty, so all its flags read false.
    r.elements_.resize(6);
    r.perRecord_ = r.elements_[2] == "Y" || r.elements_[2] == "y";
    for (const auto& g : SplitString(groupList, ',')) {
        std::string name = Trim(g);
        // Strips one pair of matching quotes, so 'SALES' or "SALES" becomes SALES; a lone or
        // mismatched quote is kept.
        if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        if (!name.empty()) r.groups_.push_back(name);
    }
    return r;
}

bool RightsProfile::Flag(int element, int position) const {
    const std::string& e = elements_[static_cast<std::size_t>(element)];
    // A position past the end reads as false; for example, element "YY" at position 3 is false.
    return position >= 1 && static_cast<std::size_t>(position) <= e.size() && e[static_cast<std::size_t>(position) - 1] == 'Y';
}

bool RightsProfile::Other(int element, RecordRight right) const {
    switch (right) {
        case RecordRight::Query: return Flag(element, 1);
        case RecordRight::Edit: return Flag(element, 2);
        case RecordRight::Delete: return Flag(element, 3);
        case RecordRight::Approve: return Flag(element, 4);
        case RecordRight::CancelApproval: return Flag(element, 5);
        // Void is position 7 in elements 4 and 5 but position 12 in element 3, which May reads.
        case RecordRight::Void: return Flag(element, 7);
    }
    return false;
}

bool RightsProfile::InGroups(std::string_view group) const {
    for (const auto& g : groups_)
        if (g == group) return true;
    return false;
}

bool RightsProfile::May(RecordRight right, std::string_view creator, std::string_view group) const {
    if (!hasPower_) return false;
    bool own = true;
    switch (right) {
        // Querying one's own records needs no flag.
        case RecordRight::Query: own = true; break;
        case RecordRight::Edit: own = Flag(3, 2); break;
        case RecordRight::Delete: own = Flag(3, 3); break;
        case RecordRight::Approve: own = Flag(3, 4); break;
        case RecordRight::CancelApproval: own = Flag(3, 5); break;
        case RecordRight::Void: own = Flag(3, 12); break;
    }
    // When the own right is missing, or rights are not per record, the own flag alone decides for
    // every record.
    if (!own || !perRecord_) return own;
    // A record without a creator is nobody's own: only the rights on its group's records (or
    // other groups') reach it.
    if (!creator.empty() && creator == user_) return true;
    if (InGroups(group)) return Other(4, right);
    return Other(5, right);
}

std::string RightsProfile::QueryFilter(std::string_view alias, SqlParams& params) const {
    if (!hasPower_) return "1=0";
    // Without per-record rights, or with the right to query other groups' records, every row is
    // visible.
    if (!perRecord_ || Other(5, RecordRight::Query)) return "1=1";
    const std::string a(alias);
    std::string f = "(" + a + ".CREATOR = ?";
    params.push_back(Variant(user_));
    // For example, user "clerk" with groups {A, B} and alias EQTTK gives "(EQTTK.CREATOR = ? OR
    // EQTTK.USR_GROUP IN (?,?))" with the parameters clerk, A and B.
    if (Other(4, RecordRight::Query) && !groups_.empty()) {
        f += " OR " + a + ".USR_GROUP IN (";
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            f += i ? ",?" : "?";
            params.push_back(Variant(groups_[i]));
        }
        f += ")";
    }
    return f + ")";
}

}  // namespace tv
