#include "app/describe.h"

#include "host/datawindow/encoding.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::app {

namespace {

const char kUsage[] = "Usage: fenqar describe [--import FILE] DEFINITION [REQUEST...]\n"
                      "  --import FILE   import tab-separated rows from FILE first\n";

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

int describe_command(int argc, char** argv) {
    std::vector<std::string> imports;
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Options come before the requests: right before or after the definition.
        if (a == "--import" && rest.size() <= 1) {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            imports.emplace_back(argv[++i]);
            continue;
        }
        if (a.starts_with("--") && rest.size() <= 1) {
            std::fprintf(stderr, "fenqar: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
        rest.push_back(a);
    }
    if (rest.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::filesystem::path file{std::string(rest[0])};
    std::string text, error;
    if (!host::read_definition_file(file, text, error)) {
        std::fprintf(stderr, "fenqar: %s\n", error.c_str());
        return 1;
    }
    // Definitions that the report names (nested reports) sit beside it.
    auto folder = file.parent_path();
    host::DefinitionLibrary::instance().add_folder(folder.empty() ? "." : folder);
    host::DataStore report;
    if (report.create(text, &error) != 1) {
        std::fprintf(stderr, "fenqar: %s: %s\n", file.string().c_str(), error.c_str());
        return 1;
    }
    for (const std::string& path : imports) {
        std::string rows;
        if (!read_file(path, rows)) {
            std::fprintf(stderr, "fenqar: cannot open '%s'\n", path.c_str());
            return 1;
        }
        long n = report.import_string(rows);
        if (n < 0) {
            std::fprintf(stderr, "fenqar: %s: the rows do not fit the report (%ld)\n", path.c_str(),
                         n);
            return 1;
        }
    }
    for (std::size_t i = 1; i < rest.size(); ++i) {
        std::string answer = report.describe(rest[i]);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

} // namespace fenqar::app

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps what it allocates while reading its configuration for the life of the
// process (text measurement opens it); that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
