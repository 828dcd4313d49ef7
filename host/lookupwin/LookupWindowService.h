#pragma once
// The host's look-up service with windows: the object a program obtains through the host's
// "Com_F2Window". It answers the five calls of the look-up service by showing a dialog
// (modally, through the modal service) over the caller's window:
//
//   "F2GetData"(request)                     the look-up window; the chosen rows or unassigned
//   "ShowInputDay"((roc, "YYYYMMDD", db))    the date picker; "YYYYMMDD" or "" when cancelled
//   "GetPhrase2"(user, company, hwnd, text)  the user's common phrases; 1 with the text replaced,
//                                            -1 when cancelled
//   "ShowCharaters"(user, company, value, mode, hwnd)  the item characteristics; (value,
//                                            description) or unassigned
//   "GetCalcValue"(text, hwnd)               the calculator; the value's text or ""
//
// Its data come through automation objects only, so it works over the in-process services and
// over remote ones alike: the plain look-up object's "F2Data"(table, kind, parameters, filter,
// database) -> [columns, titles, rows], and the counter's "GETCOUNTER" for the phrases, which
// are kept per user and company as the every-program setting "CommonPhrases".
//
//   THostServices services(user, company);
//   services.SetLookupWindow(Variant(CreateLookupWindowService(
//       {services.Lookup(), services.Counter(), user, company, database, 936})));
//
// The look-up request (indices as the programs fill them): 0 table, 1 kind, 2 parameters,
// 3 several rows may be chosen, 4 the field's text, 5 company and 18 user (a request for
// another company or user is refused), 6 database, 7 the window to centre on, 9 the field's
// text starts the filter (else it only places the cursor), 11 the columns each answered row
// carries (comma-separated; empty: all), 12 the column the field's text is looked for in
// (empty: the first), 13 a name shown in the caption, 14 "Y" notes that only records the user
// may use are listed (the server filters them). 8, 10, 15, 16 and 17 change nothing here: the
// server's look-ups hold no guarded columns and the window opens no other program.

#include <string>

#include "platform/automation/Dispatch.h"

namespace tv {

struct TLookupWindowContext {
    Variant lookup;   // the plain look-up object ("F2Data")
    Variant counter;  // the counter service ("GETCOUNTER")
    std::string user;
    std::string company;
    std::string database;
    int dataCodePage = 936;  // of the texts the services exchange
};

DispatchPtr CreateLookupWindowService(TLookupWindowContext context);

// The look-up answering a program's item characteristics.
inline constexpr const char* kCharacteristicsTable = "INVMT";
inline constexpr const char* kCharacteristicsKind = "01";
// The setting that holds a user's common phrases (every program).
inline constexpr const char* kPhraseSetting = "CommonPhrases";

}  // namespace tv
