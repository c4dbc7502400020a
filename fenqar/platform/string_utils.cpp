/*
 * Searches, splits, joins and replaces UTF-8 text by bytes, turning byte offsets into character
 * positions only where a position is taken or answered. The number readers build on one another:
 * the reader for values before a TAB cuts the text and hands it to the whole-number reader, which
 * relies on the common parser. The scanner for parentheses uses the literal scanner to jump over
 * quoted text. Nothing is kept between calls.
 */
#include "fenqar/platform/string_utils.h"

#include "host/base/number.h"
#include "host/base/text.h"
#include "host/base/utf8.h"

#include <charconv>
#include <cmath>

namespace fenqar {

namespace {

using host::base::utf8::is_lead;

// Byte offset where character number `chars` (from 0) begins; the size when past the end.
size_t byte_offset(std::string_view s, long chars) {
    long n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (is_lead(s[i])) {
            // For "aéb" and character 2 this returns 3, because é takes bytes 1 and 2 and only its
            // first byte is counted.
            if (n == chars) return i;
            ++n;
        }
    }
    return s.size();
}

} // namespace

long char_length(std::string_view text) {
    return static_cast<long>(host::base::utf8::lead_count(text));
}

std::optional<long> of_parsetoarray(const ostring& as_source, const ostring& as_delimiter,
                                    std::vector<std::string>& as_array) {
    as_array.clear();
    if (!as_source || !as_delimiter) return std::nullopt;
    const std::string& src = *as_source;
    if (host::base::trim(src, host::base::spaces).empty()) return 0;
    // Upper-casing ASCII only keeps byte positions of both texts aligned.
    std::string usrc = host::base::upper_ascii(src), udel = host::base::upper_ascii(*as_delimiter);
    // An empty delimiter counts as not found, so the whole source becomes the single entry;
    // searching for it would match at every position without advancing.
    size_t at = udel.empty() ? std::string::npos : usrc.find(udel);
    if (at == std::string::npos) {
        as_array.push_back(src);
        return 1;
    }
    size_t start = 0;
    while (at != std::string::npos) {
        // Offsets found in the upper-cased copy cut the original, so entries keep their letter
        // case.
        as_array.push_back(src.substr(start, at - start));
        start = at + udel.size();
        at = usrc.find(udel, start);
    }
    // "a,,b" gives three entries, the middle one empty, while "a,b," gives two because nothing
    // follows the last delimiter.
    if (start < src.size()) as_array.push_back(src.substr(start));
    return static_cast<long>(as_array.size());
}

std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target,
                               std::optional<long> al_start) {
    if (!as_source || !as_target || !al_start) return std::nullopt;
    const std::string& src = *as_source;
    if (src.empty() || as_target->empty() || *al_start < 0) return 0;
    long len = char_length(src);
    long start = (*al_start == 0 || *al_start > len) ? len : *al_start;
    // Positions count from 1 and byte_offset from 0, hence the minus one. The limit bounds where a
    // match begins, so its end may lie beyond it. In "é-b-c" with target "-" and start 3, the
    // limit is byte 3, the match is at byte 2, and the answer is position 2.
    size_t limit = byte_offset(src, start - 1);
    size_t found = src.rfind(*as_target, limit);
    if (found == std::string::npos) return 0;
    return char_length(std::string_view(src).substr(0, found)) + 1;
}

std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target) {
    if (!as_source) return std::nullopt;
    return of_lastpos(as_source, as_target, char_length(*as_source));
}

long of_arraytostring(const std::vector<ostring>& as_source, const ostring& as_delimiter,
                      std::string& as_ref_string) {
    if (!as_delimiter || as_source.empty()) return -1;
    as_ref_string.clear();
    for (const ostring& e : as_source) {
        if (!e || e->empty()) continue;
        // Testing the result rather than the index avoids a leading delimiter when the first
        // entries are skipped. If all are skipped, the result is empty and the return is still 1.
        if (!as_ref_string.empty()) as_ref_string += *as_delimiter;
        as_ref_string += *e;
    }
    return 1;
}

ostring of_replaceall(const ostring& as_oldstr, const ostring& as_findstr,
                      const ostring& as_repstr) {
    if (!as_oldstr) return std::nullopt;
    if (!as_findstr || as_findstr->empty()) return as_oldstr;
    std::string s = *as_oldstr;
    size_t at = s.find(*as_findstr);
    if (at == std::string::npos) return s;
    // An absent replacement makes the result absent only when there is something to replace;
    // without a match the source has already been returned.
    if (!as_repstr) return std::nullopt;
    std::string out;
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(s, from, at - from);
        out += *as_repstr;
        // Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
        from = at + as_findstr->size();
        at = s.find(*as_findstr, from);
    }
    out.append(s, from, std::string::npos);
    return out;
}

std::optional<double> number_of(std::string_view text) {
    return host::base::parse_number(host::base::trim(text, host::base::spaces));
}

bool is_number(std::string_view text) {
    return number_of(text).has_value();
}

long whole_number(std::string_view text) {
    std::optional<double> d = number_of(text);
    // The bound keeps the cast within a 32-bit long; larger magnitudes give 0. The cast drops the
    // fraction towards zero, so -2.7 gives -2.
    if (!d || std::fabs(*d) > 2e9) return 0;
    return static_cast<long>(*d);
}

long whole_number_before_tab(std::string_view text) {
    return whole_number(text.substr(0, text.find('\t')));
}

size_t literal_end(std::string_view s, size_t at) {
    const char q = s[at];
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] == '~') {
            // Stepping over the escaped character keeps "a~"b" one literal: from index 0 the
            // result is 6, not 4.
            ++i;
        } else if (s[i] == q) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

size_t closing_paren(std::string_view s, size_t at) {
    int depth = 0;
    for (size_t i = at; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\'') {
            const size_t end = literal_end(s, i);
            if (end == std::string_view::npos) return end;
            // The loop's own increment then lands on the first character after the literal.
            i = end - 1;
        } else if (s[i] == '(') {
            // The "(" at `at` must be the first one counted, raising the depth to 1, so that its
            // partner brings it back to 0. In (a ")" (b)) the quoted parenthesis is skipped and
            // the answer is index 10.
            ++depth;
        } else if (s[i] == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace fenqar
