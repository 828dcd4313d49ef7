#pragma once
// Conditions and orders that the forms send (a WHERE clause without the keyword, an ORDER BY
// list) are pasted into the provider's own statement. Before that they must be one closed
// expression: parentheses balanced and never closed beyond the fragment, no statement
// separator, no literal or comment left open. The finished statement then runs read-only over
// the tables clients may read, so a fragment can narrow a query but never widen it.

#include <string>
#include <string_view>

namespace tv {

// The fragment translated to the server's dialect; raises EServerError when it is not closed.
std::string CheckedFragment(std::string_view fragment, std::string_view what);

}  // namespace tv

namespace tv {

class Variant;

// The pair [condition, order] a form sends before it reopens a provider's data set, checked and
// translated; "All" and an empty text select every document.
void ReadConditionRequest(const Variant& data, std::string& condition, std::string& order);

}  // namespace tv
