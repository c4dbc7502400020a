// The host locale in the runtime's display-format notation: the patterns that [shortdate],
// [longdate], [time] and [currency] stand for and the default text of dates follow.
#pragma once

#include "host/datawindow/expr/locale.h"

#include <string>
#include <string_view>

namespace fenqar::host {

// The user's locale as the operating system gives it (GetLocaleInfoW, LOCALE_USER_DEFAULT).
// The answer stays valid for the life of the process.
const expr::Locale& host_locale();

// A Windows date or time picture ("M/d/yyyy", "h:mm:ss tt", "yyyy'年'M'月'd'日'") in the
// runtime's display-format notation ("m/d/yyyy", "h:mm:ss AM/PM", "yyyy\"年\"m\"月\"d\"日\"").
std::string format_from_windows_picture(std::string_view picture);

} // namespace fenqar::host
