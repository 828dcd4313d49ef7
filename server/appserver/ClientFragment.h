#pragma once
// Conditions and orders that the forms send (a WHERE clause without the keyword, an ORDER BY
// list) are pasted into the provider's own statement, inside the parentheses after the user's
// rights filter. Whatever the client sends must stay one closed expression there on every back
// end, so a fragment is held to what both databases' tokenizers read alike: names, numbers,
// 'literals', "names", [names], $$TABLE, operators and balanced parentheses. Comments,
// `backticks`, parameters, E'..' literals, statement separators, control characters and any
// character outside that list are refused rather than interpreted: they have no use in a
// condition, and they are where the back ends' lexers differ (nested comments, comment ends,
// quoting, variables). The check runs on the text as the database will read it (UTF-8), not
// on the code-page bytes, whose second bytes may look like brackets. The finished statement
// then runs read-only over the tables clients may read, so a fragment can narrow a query but
// never widen it.

#include <string>
#include <string_view>

namespace tv {

// The fragment (in `codePage`) translated to the server's dialect, in the same code page;
// raises EServerError saying what is refused.
std::string CheckedFragment(std::string_view fragment, std::string_view what, int codePage);

}  // namespace tv

namespace tv {

class Variant;

// The pair [condition, order] a form sends before it reopens a provider's data set, checked and
// translated; "All" and an empty text select every document.
void ReadConditionRequest(const Variant& data, int codePage, std::string& condition, std::string& order);

}  // namespace tv
