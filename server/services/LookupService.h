#pragma once
// The look-up window's data: for a table and kind, the columns, their titles and the rows that
// match the text the user typed. The window itself (host side) shows them and returns the rows
// the user picks.

#include <string>
#include <vector>

#include "ServerSession.h"
#include "platform/variant/Variant.h"

namespace tv {

struct LookupResult {
    std::vector<std::string> columns;
    std::vector<std::string> titles;  // in the session's code page; English for code page 437
    std::vector<std::vector<Variant>> rows;
    // [columns array, titles array, rows array] as one Variant for the wire.
    Variant ToVariant() const;
};

class LookupService {
public:
    explicit LookupService(const ServerSession& session) : session_(session) {}

    // `filter` is matched as a substring of the look-up's filter columns (LIKE wildcards in it
    // are taken literally); at most `maxRows` rows come back. Raises EServerError for an unknown
    // look-up or a foreign database.
    LookupResult F2GetData(std::string_view table, std::string_view kind, const Variant& params,
                           std::string_view filter, std::string_view database = {}, int uiCodePage = 0,
                           int maxRows = 500);

private:
    const ServerSession& session_;
};

// Escapes "%", "_" and "\" for LIKE ... ESCAPE '\'; give it UTF-8, never double-byte code-page text.
std::string EscapeLike(std::string_view text);

}  // namespace tv
