// Definition files come in the encodings the report painter exports: UTF-8 with or without a
// byte-order mark, UTF-16LE with a mark (or, saved by other tools, without one), and 8-bit text
// whose non-ASCII characters are written as $$HEX<n>$$...$$ENDHEX$$ escapes. Inside, everything is
// UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fenqar::host {

// Converts the bytes of a definition file to UTF-8 text: byte-order marks are honoured and
// dropped, UTF-16 without a mark is told by its NUL bytes in every second place, $$HEX
// escapes decoded, and 8-bit bytes that are not valid UTF-8 are read in the
// system code page. Malformed input turns into U+FFFD, never into a failure.
std::string decode_definition(std::string_view bytes);

// Decodes every $$HEX<n>$$<UTF-16LE code units in hex>$$ENDHEX$$ escape of `text`.
std::string decode_hex_escapes(std::string_view text);

// The 8-bit code page of the system locale (LC_ALL, LC_CTYPE, LANG): "GBK" for a Chinese
// locale, "WINDOWS-1252" otherwise.
std::string system_code_page();

// Converts 8-bit text in `code_page` to UTF-8; bytes it cannot map become U+FFFD.
std::string from_code_page(std::string_view bytes, const std::string& code_page);

bool is_valid_utf8(std::string_view s);

// Reads and decodes a definition file. Answers false with a message when it cannot be read.
bool read_definition_file(const std::filesystem::path& file, std::string& text, std::string& error);

} // namespace fenqar::host
