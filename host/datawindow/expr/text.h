// Values as the runtime shows and orders them.
#pragma once

#include "host/datawindow/value.h"

#include <string>

namespace fenqar::host::expr {

struct Locale;

// The value's text without a format, as String(value) and Describe("Evaluate(...)") give it:
// numbers without needless zeros (1.5, 3, -0.25, 1e+20), dates in the locale's short date,
// times as hh:mm:ss (with .ffffff when there are microseconds), date-times as both joined by a
// blank, booleans as "true"/"false", null as "".
std::string default_text(const Value& v, const Locale& loc);
std::string number_text(double d);

// Ordering for Sort and the relational operators: nulls first (all nulls are equal), then by
// value. Numbers compare numerically; strings alphabetically ignoring case, ties broken by
// lower case before upper case and then by code point, so only identical texts compare equal;
// dates, times and date-times chronologically (a date is the date-time at midnight); false
// before true. Values of unrelated types order by type, so sorting never fails.
int compare(const Value& a, const Value& b);

// Whether Find and Filter take a row: true, or a non-zero number. Null, false, zero and every
// other value are false.
bool truthy(const Value& v);

} // namespace fenqar::host::expr
