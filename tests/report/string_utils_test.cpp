/*
 * Checks four string helpers against literal results, with null (std::nullopt) kept apart from the
 * empty string. Two of them answer through an output argument beside a return value, so their
 * tests fill that argument first to show whether a call replaced it. Positions count from 1, and 0
 * means not found.
 */
#include "fenqar/platform/string_utils.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

using Strings = std::vector<std::string>;

// A trailing delimiter adds no empty entry, so "a;b;" gives 2, while a leading or doubled one
// does: "a;;b" gives 3.
TEST(StringUtils, ParseToArray) {
    struct Case {
        ostring source, delimiter;
        std::optional<long> count;
        Strings entries;
    } cases[] = {
        {"a;b;", ";", 2, {"a", "b"}},
        {";a", ";", 2, {"", "a"}},
        {"a;;b", ";", 3, {"a", "", "b"}},
        {" a b ", ";", 1, {" a b "}}, // no delimiter: the text itself, blanks kept
        {"   ", ";", 0, {}},
        {"aXbxc", "x", 3, {"a", "b", "c"}}, // either letter case
        {"a~tb", "~T", 2, {"a", "b"}},
        {"中文;字", ";", 2, {"中文", "字"}},
        {std::nullopt, ";", std::nullopt, {}},
        {"a;b", std::nullopt, std::nullopt, {}},
        {"abc", "", 1, {"abc"}}, // an empty delimiter occurs nowhere
    };
    for (const Case& c : cases) {
        // Entries already in the list must not survive, not even for a null source or delimiter.
        Strings out = {"left", "over", "from", "before"};
        EXPECT_EQ(of_parsetoarray(c.source, c.delimiter, out), c.count)
            << c.source.value_or("null");
        EXPECT_EQ(out, c.entries) << c.source.value_or("null");
    }
}

TEST(StringUtils, LastPos) {
    EXPECT_EQ(of_lastpos("abab", "ab"), 3);
    // The start limits where a match begins: from 2 the one at 3 is out of reach, so the answer is
    // 1.
    EXPECT_EQ(of_lastpos("abab", "ab", 2L), 1);
    EXPECT_EQ(of_lastpos("abab", "ab", 3L), 3); // may end past the start
    EXPECT_EQ(of_lastpos("abab", "ab", 0L), 3);
    EXPECT_EQ(of_lastpos("abab", "ab", 99L), 3);
    EXPECT_EQ(of_lastpos("abab", "ab", -1L), 0);
    EXPECT_EQ(of_lastpos("", "ab"), 0);
    EXPECT_EQ(of_lastpos("abc", "x"), 0);
    EXPECT_EQ(of_lastpos("a\\b\\c", "\\"), 4);
    EXPECT_EQ(of_lastpos("a\\b\\c", "\\", 3L), 2);
    EXPECT_EQ(of_lastpos("中\\文\\字", "\\"), 4); // characters, not bytes
    EXPECT_EQ(of_lastpos("ABab", "ab"), 3);       // letter case counts
    EXPECT_EQ(of_lastpos(std::nullopt, "a"), std::nullopt);
    EXPECT_EQ(of_lastpos("a", std::nullopt), std::nullopt);
    EXPECT_EQ(of_lastpos("a", "a", std::nullopt), std::nullopt);
}

TEST(StringUtils, ArrayToString) {
    std::string out = "kept";
    EXPECT_EQ(of_arraytostring({"a", "", std::nullopt, "b"}, ",", out), 1);
    EXPECT_EQ(out, "a,b");
    out = "kept";
    // An empty list or a null delimiter gives -1 and leaves the output alone; a list of just empty
    // and null entries succeeds and writes "".
    EXPECT_EQ(of_arraytostring({}, ",", out), -1);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(of_arraytostring({"a"}, std::nullopt, out), -1);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(of_arraytostring({"", std::nullopt}, ",", out), 1);
    EXPECT_EQ(out, "");
}

TEST(StringUtils, ReplaceAll) {
    // The scan goes left to right without overlap: the first two letters become b and the last a
    // stays.
    EXPECT_EQ(of_replaceall("aaa", "aa", "b"), "ba");
    // The replacement contains the searched text, so the scan has to go on behind it.
    EXPECT_EQ(of_replaceall("a\rb\rc", "\r", "\r\n"), "a\r\nb\r\nc"); // ends
    EXPECT_EQ(of_replaceall("xaxbx", "x", ""), "ab");
    EXPECT_EQ(of_replaceall("abc", "", "z"), "abc");
    EXPECT_EQ(of_replaceall("abc", std::nullopt, "z"), "abc");
    EXPECT_EQ(of_replaceall(std::nullopt, "a", "z"), std::nullopt);
    EXPECT_EQ(of_replaceall("abc", "b", std::nullopt), std::nullopt);
    EXPECT_EQ(of_replaceall("abc", "x", std::nullopt), "abc"); // nothing found, nothing lost
}

} // namespace
} // namespace fenqar
