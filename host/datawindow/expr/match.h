// The pattern engine of Match(): ^ $ . [set] [^set] * + ? and \ escapes, over characters.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace fenqar::host::expr::detail {

class Pattern {
public:
    // False for a pattern the runtime refuses (a repeat with nothing before it, an open set).
    bool compile(std::string_view p);
    // 1 on a match, 0 on none, -1 when `budget` steps were spent first; no input runs long.
    int search(std::string_view s, long& budget);

private:
    struct Atom {
        bool any = false, negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
        int min = 1, max = 1; // max -1: unbounded
    };
    std::vector<Atom> atoms_;
    std::vector<char32_t> text_;
    bool anchored_start_ = false, anchored_end_ = false;
    long* budget_ = nullptr;

    bool one(const Atom& a, char32_t c) const;
    int here(std::size_t ai, std::size_t ti);
};

} // namespace fenqar::host::expr::detail
