// Text utilities shared by the exporter's folders. Absent (null) texts are std::nullopt;
// positions and lengths count characters from 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar {

using ostring = std::optional<std::string>;

// Splits `as_source` at every `as_delimiter` (letter case ignored) into `as_array`, which is
// emptied first. Empty entries stay, except a last one; a source of blanks gives 0 entries.
// Absent when either text is absent.
std::optional<long> of_parsetoarray(const ostring& as_source, const ostring& as_delimiter,
                                    std::vector<std::string>& as_array);

// Position of the last occurrence of `as_target` that begins at or before `al_start` (0: the
// end of the text), 0 when there is none; absent when an argument is absent.
std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target,
                               std::optional<long> al_start);
std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target);

// Joins the entries that are neither absent nor empty with `as_delimiter` into
// `as_ref_string`: 1, or -1 (string untouched) without a delimiter or entries.
long of_arraytostring(const std::vector<ostring>& as_source, const ostring& as_delimiter,
                      std::string& as_ref_string);

// Every occurrence of `as_findstr` replaced by `as_repstr`, left to right; inserted text is not
// searched again.
ostring of_replaceall(const ostring& as_oldstr, const ostring& as_findstr,
                      const ostring& as_repstr);

// Number of characters of UTF-8 text.
long char_length(std::string_view text);

// The host's number grammar (host/base/number.h) with blanks (32) around it, as Describe
// answers have them.
std::optional<double> number_of(std::string_view text);
bool is_number(std::string_view text);
// The text read as a whole number, as the host converts it; 0 when it is no number.
long whole_number(std::string_view text);
// The same of the value in front of a TAB: a property given by an expression answers
// value<TAB>"expression".
long whole_number_before_tab(std::string_view text);

// Report text (definitions, expressions): literals open with " or ', and ~ escapes the character
// after it inside them.
// The index just past the literal whose quote stands at `at`, or npos when it never closes.
size_t literal_end(std::string_view s, size_t at);
// The index of the ")" that closes the "(" at `at`, outside literals; npos when none.
size_t closing_paren(std::string_view s, size_t at);

} // namespace fenqar
