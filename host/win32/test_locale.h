// A locale for tests: while one is set, GetLocaleInfo answers its items for the user's and the
// system's default locale, in place of the locale the environment names. An empty item answers
// as Windows answers an item that is not set: an empty text.
#pragma once

#include <string>

namespace fenqar::win32 {

struct TestLocale {
    std::string sdecimal = ".", sthousand = ",", idigits = "2", scurrency = "$",
                smondecimalsep = ".", smonthousandsep = ",", icurrdigits = "2", sdate = "/",
                stime = ":", sshortdate = "M/d/yyyy", slongdate = "dddd, MMMM d, yyyy",
                stimeformat = "h:mm:ss tt";
};

// The locale is copied; nullptr goes back to the environment's locale.
void set_test_locale(const TestLocale* locale);

} // namespace fenqar::win32
