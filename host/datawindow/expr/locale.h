// The host locale's patterns that named display formats ([shortdate], [currency] ...) and the
// default text of dates stand for. Patterns are written in the runtime's own display-format
// notation; the defaults are those of en-US.
#pragma once

#include <array>
#include <string>

namespace fenqar::host::expr {

struct Locale {
    std::string short_date = "m/d/yyyy";
    std::string long_date = "dddd, mmmm d, yyyy";
    std::string time = "h:mm:ss AM/PM";
    std::string decimal_separator = ".";
    std::string thousands_separator = ",";
    // [currency]: positive;negative sections as the runtime's number format.
    std::string currency = "$#,##0.00;($#,##0.00)";
    std::string am = "AM";
    std::string pm = "PM";
    std::array<std::string, 12> month_names{"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
    std::array<std::string, 12> month_abbrevs{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Sunday first, as DayNumber counts.
    std::array<std::string, 7> day_names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> day_abbrevs{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

// The en-US patterns, shared by contexts that bring no locale of their own.
const Locale& default_locale();

} // namespace fenqar::host::expr
