// Report display formats rewritten as workbook number formats.
#pragma once

#include <string>

namespace fenqar {

// The user's locale formats, already in the workbook's own notation.
struct LocaleFormats {
    std::string shortdate;
    std::string longdate;
    std::string time;
    std::string decimal;
    std::string currency;
};

// Rewrites the display format `as_format` (in: the report's; out: the workbook's, possibly
// empty) for a column of type `as_coltype` ("char", "date", "decimal(2)", ...). A format given
// as value, tab and expression is split at the tab first: the value part becomes the format and
// the expression, without its enclosing quotes, goes to `as_exp`; without a tab `as_exp` is left
// as it came.
void of_dataformat(std::string& as_format, std::string& as_exp, const std::string& as_coltype,
                   const LocaleFormats& locale);

} // namespace fenqar
