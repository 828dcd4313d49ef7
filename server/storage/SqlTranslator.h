#pragma once
// Turns the T-SQL forms that clients send into portable SQL that SQLite and PostgreSQL both run.
//
//   select top 1 MF001 from CMSMF      ->  select MF001 from CMSMF LIMIT 1
//   ISNULL(a,'')  -> COALESCE(a,'')     GETDATE()  -> CURRENT_TIMESTAMP
//   LEN(x)        -> LENGTH(x)          SUBSTRING( -> SUBSTR(
//   [name]        -> "name"             N'text'    -> 'text'
//   EFJOBQUE(nolock), WITH (NOLOCK)     -> the hint is dropped
//   'a' + TK001   -> 'a' || TK001       (also column + column when both are text columns)
//
// "+" means concatenation in T-SQL only between texts, so it is rewritten only where one side is
// a string literal or a column that the caller reports as text; other "+" stay arithmetic.

#include <functional>
#include <string>
#include <string_view>

namespace tv {

class SqlTranslator {
public:
    using TextColumnTest = std::function<bool(std::string_view column)>;

    explicit SqlTranslator(TextColumnTest isTextColumn = {}) : isTextColumn_(std::move(isTextColumn)) {}

    std::string Translate(std::string_view sql) const;

private:
    TextColumnTest isTextColumn_;
};

}  // namespace tv
