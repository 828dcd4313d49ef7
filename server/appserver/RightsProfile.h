#pragma once
// A user's rights on one program, read from the power record the same way the forms read
// POWER_DATA, so that the server refuses what the forms would not offer:
//   element 2 "Y": rights per record (own records, the group's records, other groups' records);
//   element 3: 2 edit, 3 delete, 4 approve, 5 cancel approval, 9 add, 12 void;
//   elements 4 and 5: 1 query, 2 edit, 3 delete, 4 approve, 5 cancel approval, 7 void on the
//   records of other users of the group (4) and of other groups (5).
// A user without a power record has no rights at all. A record without a creator is nobody's
// own record.
//
//   RightsProfile r = RightsProfile::Parse(powerData, groupList, "admin");
//   if (!r.May(RecordRight::Edit, creator, group)) refuse();

#include <string>
#include <string_view>
#include <vector>

#include "storage/Storage.h"

namespace tv {

enum class RecordRight { Query, Edit, Delete, Approve, CancelApproval, Void };

class RightsProfile {
public:
    static RightsProfile Parse(std::string_view powerData, std::string_view groupList, std::string user);

    bool HasPowerRecord() const { return hasPower_; }
    bool MayAdd() const { return hasPower_ && Flag(3, 9); }
    // A right on a stored record with its CREATOR and USR_GROUP.
    bool May(RecordRight right, std::string_view creator, std::string_view group) const;
    bool PerRecord() const { return perRecord_; }

    // A condition over `alias`.CREATOR/USR_GROUP selecting the records the user may query, with
    // its parameters; "1=1" when every record is visible.
    std::string QueryFilter(std::string_view alias, SqlParams& params) const;

private:
    bool Flag(int element, int position) const;  // character `position` (1-based) is "Y"
    bool Other(int element, RecordRight right) const;
    bool InGroups(std::string_view group) const;

    bool hasPower_ = false;
    bool perRecord_ = false;
    std::vector<std::string> elements_;
    std::vector<std::string> groups_;
    std::string user_;
};

}  // namespace tv
