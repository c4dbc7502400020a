// Character-wise access to UTF-8 text: the runtime counts characters, not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenqar::host::expr::utf8 {

// Decodes the character at byte i and advances i past it. A malformed byte counts as one
// character (U+FFFD) so that no input stalls or splits a later character.
char32_t next(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t c);
std::size_t length(std::string_view s);
// Byte offset of character n (0-based); s.size() when n is at or past the end.
std::size_t offset(std::string_view s, std::size_t n);
// Simple case mapping over Latin, Greek and Cyrillic letters; other characters unchanged.
char32_t to_upper(char32_t c);
char32_t to_lower(char32_t c);
bool is_alpha(char32_t c);
bool is_digit(char32_t c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

} // namespace fenqar::host::expr::utf8
