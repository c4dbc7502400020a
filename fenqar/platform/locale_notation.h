// The user's locale items turned into the workbook's locale-independent number-format notation:
// "." as decimal point, "," for grouping, AM/PM, quoted literal texts. A decimal comma or a
// currency such as CHF would otherwise read as grouping, hours or seconds in the workbook.
#pragma once

#include <string>
#include <string_view>

namespace fenqar {

// A Windows date or time pattern ("dd.MM.yyyy", "h:mm:ss tt", "yyyy'年'M'月'd'日'").
std::string workbook_datetime_pattern(std::string_view pattern);

// "0" followed, for digits > 0, by the point and that many zeros.
std::string workbook_decimal_format(int digits);

// The currency symbol, quoted, before a grouped number with `digits` decimals; `grouped` is
// false when the locale's monetary thousands separator is empty.
std::string workbook_currency_format(std::string_view symbol, bool grouped, int digits);

} // namespace fenqar
