// The one reading of literals and parentheses that Describe, Modify, sort, crosstab and graph
// lists share.
#include "host/datawindow/scan.h"

#include <cctype>
#include <gtest/gtest.h>

namespace fenqar::host::detail {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(DatawindowScan, LiteralsEndAtTheirOwnUnescapedQuote) {
    struct Case {
        std::string_view text;
        std::size_t end;
    } cases[] = {
        {R"("ab" c)", 4},         {R"('a"b' c)", 5}, // the other quote is text
        {R"("a~"b" c)", 6},                          // an escaped quote
        {R"("a~~" c)", 5},                           // an escaped tilde, then the closing quote
        {R"('it~'s' x)", 7},                         // single quotes escape the same way
        {R"("never closed)", 13},                    // runs to the end
        {R"("ends in ~)", 10},                       // a tilde with nothing after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(skip_quoted(c.text, 0), c.end) << c.text;
}

TEST(DatawindowScan, AParenthesisClosesOutsideLiterals) {
    struct Case {
        std::string_view text;
        std::size_t after;
    } cases[] = {
        {"(a) b", 3},           // past its ")"
        {"(f(x), g(y)) z", 12}, // nested pairs
        {"(\")\" + x) y", 9},   // a parenthesis in a literal does not close
        {"('~')') q", 7},       // nor one after an escaped quote
        {"(a (b)", npos},       // never closed
        {"(a \")", npos},       // closed only inside an unclosed literal
    };
    for (const Case& c : cases)
        EXPECT_EQ(skip_parenthesized(c.text, 0), c.after) << c.text;
}

TEST(DatawindowScan, SplitsAtSeparatorsOutsideLiteralsAndParentheses) {
    struct Case {
        std::string_view text;
        std::string_view seps;
        std::string_view strip;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a, b ,c", ",", base::white_space, {"a", "b", "c"}},
        {"f(a, b), 'x, y', \"p~\", q\"",
         ",",
         base::white_space,
         {"f(a, b)", "'x, y'", "\"p~\", q\""}},
        {"a\tb,c", ",\t", base::white_space, {"a", "b", "c"}},
        {" , a,, ,", ",", base::white_space, {"a"}},    // empty pieces dropped
        {"a), b", ",", base::white_space, {"a)", "b"}}, // a stray ")" opens nothing
        {"f(a, b", ",", base::white_space, {"f(a, b"}}, // an open parenthesis keeps the rest
        {"'a, b", ",", base::white_space, {"'a, b"}},   // so does an open literal
        {" \ta , b\t ", ",", base::spaces, {"\ta", "b\t"}},
        {"", ",", base::white_space, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_outside(c.text, c.seps, c.strip), c.pieces) << c.text;
}

TEST(DatawindowScan, RewritesOnlyOutsideLiterals) {
    // Upper-cases what lies outside literals, a word at a time: the step never sees a quote.
    auto upper_words = [](std::string_view text) {
        return rewrite_outside_literals(text, [&](std::size_t i, std::string& out) {
            EXPECT_FALSE(is_quote(text[i])) << text;
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != ' ' && !is_quote(text[j]))
                ++j;
            for (char c : text.substr(i, j - i))
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return j;
        });
    };
    struct Case {
        std::string_view text, out;
    } cases[] = {
        {"ab cd", "AB CD"},
        {"a'b c'd", "A'b c'D"},               // a literal inside a word ends the word
        {R"(x "a~"b" y)", R"(X "a~"b" Y)"},   // an escaped quote does not close
        {R"('it~'s' "q')", R"('it~'s' "q')"}, // the other quote is text; open to the end
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upper_words(c.text), c.out) << c.text;
}

TEST(DatawindowScan, FindCarriesTheOpenParenthesesAcrossCalls) {
    const std::string_view s = "evaluate ('a b', 1) next";
    int depth = 0;
    std::size_t i = find_outside(s, 0, base::white_space, depth);
    EXPECT_EQ(i, 8u);
    EXPECT_EQ(depth, 0);
    i = find_outside(s, 9, base::white_space, depth);
    EXPECT_EQ(s.substr(0, i), "evaluate ('a b', 1)");
    EXPECT_EQ(depth, 0);
    depth = 1; // already inside a parenthesis: blanks do not end it until it closes
    EXPECT_EQ(find_outside("a b) c", 0, " ", depth), 4u);
    EXPECT_EQ(depth, 0);
}

} // namespace
} // namespace fenqar::host::detail
