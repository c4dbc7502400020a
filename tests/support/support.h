// Shared helpers of the test suite: temporary folders, running programs without a shell, and
// reading written workbooks back through the test readers.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fenqar::test {

std::filesystem::path source_dir();
std::filesystem::path bin_dir();

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, for nullptr, clears) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Where a test saves a workbook that LibreOffice must open once the suite has run.
// The name is made unique per test from the running test's name and `name`.
std::filesystem::path written_path(const std::string& name);

struct RunResult {
    int exit_code = -1; // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH when it holds no "/") with the given arguments, feeding
// `input` to its standard input; no shell is involved.
RunResult run(const std::vector<std::string>& argv, const std::string& input = {},
              const std::vector<std::string>& extra_env = {});

// Reads a written .xlsx (openpyxl) or .xls (xlrd) into the shape documented in
// tests/support/read_workbook.py. Fails the running test when the reader fails.
nlohmann::json read_workbook(const std::filesystem::path& file);

// A file's bytes ("" when it cannot be read).
std::string contents(const std::filesystem::path& file);

// The names in a folder, sorted; to show that nothing stray was left there.
std::vector<std::string> listing(const std::filesystem::path& folder);

// Runs a Python snippet with /usr/bin/python3; answers its standard output.
std::string python(const std::string& code, const std::vector<std::string>& args = {});

} // namespace fenqar::test
