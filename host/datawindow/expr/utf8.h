// Character-wise access to UTF-8 text: the runtime counts characters, not bytes.
#pragma once

#include "host/base/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fenqar::host::expr::utf8 {

using base::utf8::append;
using base::utf8::length;
using base::utf8::next;
using base::utf8::offset;

// Simple case mapping over Latin, Greek and Cyrillic letters; other characters unchanged.
char32_t to_upper(char32_t c);
char32_t to_lower(char32_t c);
bool is_alpha(char32_t c);
bool is_digit(char32_t c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

} // namespace fenqar::host::expr::utf8
