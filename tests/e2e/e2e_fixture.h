// What the end-to-end tests share: the bundled examples, one database built for the program,
// the fenqar command run without a terminal, and the workbook checker.
#pragma once

#include "host/datawindow/sql/database.h"
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fenqar::test {

namespace fs = std::filesystem;

inline fs::path examples() {
    return source_dir() / "examples";
}
inline fs::path here() {
    return source_dir() / "tests" / "e2e";
}
inline std::string fenqar_command() {
    return (bin_dir() / "fenqar").string();
}

// One database for the whole program, built from the bundled SQL text outside the source tree.
class E2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        std::string error;
        ASSERT_TRUE(host::sql::ensure_database(examples() / "sales.sql", *dir_ / "sales.db", error))
            << error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string db() { return (*dir_ / "sales.db").string(); }
    static fs::path lost_record() { return *dir_ / "lost_values.txt"; }

    // Each test starts with no record of lost values.
    void SetUp() override { fs::remove(lost_record()); }

    // Runs `fenqar export` with the arguments; "{db}" and "{examples}" are filled in. No
    // terminal, so every question takes the answer the command line gives. The workbook
    // library records every sheet's lost values (see lost_values()).
    static RunResult export_with(const std::vector<std::string>& args,
                                 const std::string& input = {}) {
        std::vector<std::string> argv = {fenqar_command(), "export", "--no-progress"};
        for (std::string a : args) {
            for (auto [key, value] : {std::pair<std::string, std::string>{"{db}", db()},
                                      {"{examples}", examples().string()}}) {
                for (size_t at; (at = a.find(key)) != std::string::npos;)
                    a.replace(at, key.size(), value);
            }
            argv.push_back(std::move(a));
        }
        return run(argv, input, {"FENQAR_LOST_VALUES=" + lost_record().string()});
    }

    // The sheets written since the test began that lost a value (one written over another, or
    // inside another object's merge), one line each: "" when every value is in a visible
    // cell of its own; "no sheet" when no export wrote one.
    static std::string lost_values() {
        std::ifstream in(lost_record());
        std::string line, lost;
        bool any = false;
        while (std::getline(in, line)) {
            any = true;
            if (!line.ends_with("\t0\t0")) lost += line + "\n";
        }
        return any ? lost : "no sheet";
    }

    static inline TempDir* dir_ = nullptr;
};

// Runs check_workbook.py; answers what it found wrong, "" when nothing.
inline std::string check(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", (here() / "check_workbook.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = run(argv);
    return r.exit_code == 0 ? std::string()
                            : r.out + r.err + "(exit " + std::to_string(r.exit_code) + ")";
}

} // namespace fenqar::test
