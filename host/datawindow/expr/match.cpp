/*
 * Compiles a pattern into a list of atoms, each a character test with a repeat count, and matches
 * it by backtracking over decoded characters. A successful compile() has to come before search(),
 * and since compile() appends to the atoms, one object serves one pattern. search() leaves the
 * decoded text and the budget pointer in members for the recursive matcher to use.
 */
#include "host/datawindow/expr/match.h"

#include "host/datawindow/expr/utf8.h"

namespace fenqar::host::expr::detail {

bool Pattern::compile(std::string_view p) {
    std::vector<char32_t> cs;
    for (std::size_t i = 0; i < p.size();)
        cs.push_back(utf8::next(p, i));
    std::size_t i = 0;
    if (i < cs.size() && cs[i] == '^') {
        anchored_start_ = true;
        ++i;
    }
    while (i < cs.size()) {
        // The matcher recurses once per repeated atom, so capping the atoms also caps its stack
        // depth.
        if (atoms_.size() > 2000) return false;
        Atom a;
        const char32_t c = cs[i];
        // Only a final "$" is an anchor; in "a$b" it falls through to the literal case.
        if (c == '$' && i + 1 == cs.size()) {
            anchored_end_ = true;
            ++i;
            break;
        }
        // Repeats are consumed along with their atom below, so one seen here has nothing to
        // repeat, as in "*a" or "a**".
        if (c == '*' || c == '+' || c == '?') return false;
        if (c == '.') {
            a.any = true;
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= cs.size()) return false;
            a.ranges.push_back({cs[i + 1], cs[i + 1]});
            i += 2;
        } else if (c == '[') {
            ++i;
            if (i < cs.size() && cs[i] == '^') {
                a.negate = true;
                ++i;
            }
            bool closed = false;
            // A "]" right after the opening is a member of the set, so "[]a]" takes "]" or "a".
            bool first = true;
            while (i < cs.size()) {
                char32_t lo = cs[i];
                if (lo == ']' && !first) {
                    closed = true;
                    ++i;
                    break;
                }
                first = false;
                if (lo == '\\' && i + 1 < cs.size()) lo = cs[++i];
                char32_t hi = lo;
                // A "-" just before the closing "]" is an ordinary member: "[a-]" takes "a" or
                // "-".
                if (i + 2 < cs.size() && cs[i + 1] == '-' && cs[i + 2] != ']') {
                    hi = cs[i + 2];
                    if (hi == '\\' && i + 3 < cs.size()) {
                        hi = cs[i + 3];
                        ++i;
                    }
                    i += 2;
                }
                a.ranges.push_back({lo, hi});
                ++i;
            }
            if (!closed) return false;
        } else {
            a.ranges.push_back({c, c});
            ++i;
        }
        if (i < cs.size() && (cs[i] == '*' || cs[i] == '+' || cs[i] == '?')) {
            a.min = cs[i] == '+' ? 1 : 0;
            a.max = cs[i] == '?' ? 1 : -1;
            ++i;
        }
        atoms_.push_back(std::move(a));
    }
    return true;
}

int Pattern::search(std::string_view s, long& budget) {
    text_.clear();
    for (std::size_t i = 0; i < s.size();)
        text_.push_back(utf8::next(s, i));
    budget_ = &budget;
    // The start may equal the length, so that an empty match is found in empty text.
    for (std::size_t start = 0; start <= text_.size(); ++start) {
        const int r = here(0, start);
        if (r != 0) return r;
        if (anchored_start_) break;
    }
    return 0;
}

bool Pattern::one(const Atom& a, char32_t c) const {
    if (a.any) return true;
    bool in = false;
    for (const auto& r : a.ranges)
        if (c >= r.first && c <= r.second) in = true;
    return in != a.negate;
}

int Pattern::here(std::size_t ai, std::size_t ti) {
    while (ai < atoms_.size()) {
        // The caller's budget is shared by all starts and branches, and -1 passes straight up
        // through every level.
        if (--*budget_ < 0) return -1;
        const Atom& a = atoms_[ai];
        if (a.min == 1 && a.max == 1) {
            if (ti >= text_.size() || !one(a, text_[ti])) return 0;
            ++ai;
            ++ti;
            continue;
        }
        std::size_t k = 0;
        const std::size_t limit = a.max < 0 ? text_.size() - ti : 1;
        while (k < limit && ti + k < text_.size() && one(a, text_[ti + k]))
            ++k;
        // Longest run first, then shorter ones: "a*ab" on "aab" fails with two characters taken
        // and matches with one.
        for (long m = static_cast<long>(k); m >= a.min; --m) {
            const int r = here(ai + 1, ti + static_cast<std::size_t>(m));
            if (r != 0) return r;
        }
        return 0;
    }
    return (!anchored_end_ || ti == text_.size()) ? 1 : 0;
}

} // namespace fenqar::host::expr::detail
