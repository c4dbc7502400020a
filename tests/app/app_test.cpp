/*
 * These tests start the built program as a separate process through run() and judge it by exit
 * code, standard output and error output. The first two cover plain calls and a mistyped option.
 * The last runs scripts/run twice in a temporary copy of the source layout: the first call must
 * build, the second must find the result of the first, so their order matters.
 */
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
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
    // rfind with position 0 can match only at the start, so 0 means the output begins with "fenqar
    // ".
    EXPECT_EQ(version.out.rfind("fenqar ", 0), 0u);
}

TEST(App, UnknownOptionIsAnError) {
    RunResult r = run({program(), "--no-such-option"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("unknown option"), std::string::npos);
}

TEST(App, TheRunScriptSaysItBuildsOnFirstUse) {
    // The script in a copy of the repository, with stand-ins for the set-up and for cmake,
    // whose "build" makes a program that prints its arguments.
    namespace fs = std::filesystem;
    TempDir root;
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "tools");
    fs::copy_file(source_dir() / "scripts/run", root / "scripts/run");
    std::ofstream(root / "scripts/setup") << "#!/bin/sh\nexit 0\n";
    // With --build the second argument is the build directory; otherwise the fourth is, and only
    // the cache file is made there.
    std::ofstream(root / "tools/cmake")
        << "#!/bin/sh\n"
           "if [ \"$1\" = --build ]; then\n"
           "  mkdir -p \"$2/bin\" && printf '#!/bin/sh\\necho \"$@\"\\n' > \"$2/bin/fenqar\" &&\n"
           "  chmod +x \"$2/bin/fenqar\"\n"
           "else mkdir -p \"$4\" && touch \"$4/CMakeCache.txt\"; fi\n";
    // Files made through ofstream are not executable, so the mode is set before anything runs.
    for (const char* script : {"scripts/run", "scripts/setup", "tools/cmake"})
        fs::permissions(root / script, fs::perms::owner_all);
    // tools comes first so that its cmake is found before an installed one.
    const std::string path = "PATH=" + (root / "tools").string() + ":/usr/bin:/bin";
    RunResult first = run({(root / "scripts/run").string(), "--version"}, "", {path});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.err,
              "fenqar: building the program on first use (a few minutes); it ends up in " +
                  (root / "build/release/bin/fenqar").string() + "\n");
    EXPECT_EQ(first.out, "--version\n");
    RunResult again = run({(root / "scripts/run").string(), "--version"}, "", {path});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, "--version\n");
}

} // namespace
} // namespace fenqar::test
