// Small text helpers of the database layer.
#pragma once

#include "host/base/text.h"

#include <string_view>

namespace fenqar::host::sql {

inline bool iequal(std::string_view a, std::string_view b) {
    return base::iequal_ascii(a, b);
}

// Connection and statement texts: blanks and tabs removed at both ends.
inline std::string_view trim(std::string_view s) {
    return base::trim(s, base::blanks);
}

} // namespace fenqar::host::sql
