#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace fenqar::test {
namespace {

std::string program() {
    return (bin_dir() / "fenqar").string();
}

TEST(App, HelpAndVersion) {
    RunResult help = run({program(), "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage: fenqar"), std::string::npos);

    RunResult version = run({program(), "--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("fenqar ", 0), 0u);
}

TEST(App, UnknownOptionIsAnError) {
    RunResult r = run({program(), "--no-such-option"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("unknown option"), std::string::npos);
}

} // namespace
} // namespace fenqar::test
