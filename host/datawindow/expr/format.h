// Display formats and edit masks of the runtime.
#pragma once

#include "host/datawindow/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host::expr {

struct Locale;

struct Formatted {
    std::string text;
    std::optional<long> color; // from a [RED] or [255] prefix of the section used
};

// String(value, format) for display. Sections are separated by ";" outside quotes: numbers
// take positive;negative;zero;null, strings, dates and times take format;null. A section may
// begin with [color]; [General] gives the default text; [currency], [shortdate], [longdate],
// [date] and [time] stand for the locale's patterns. Text in double or single quotes and
// characters after "\" are shown as they stand.
Formatted format_value(const Value& v, std::string_view format, const Locale& loc);

// The text an EditMask column shows: for strings "#" takes a digit, "a" a letter or digit,
// "x" any character, "!" any character in upper case, "^" in lower case, every other mask
// character stands for itself; numbers, dates and times use the mask as a display format.
std::string apply_edit_mask(const Value& v, std::string_view mask, const Locale& loc);

} // namespace fenqar::host::expr
