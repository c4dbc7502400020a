#include "app/describe.h"

#include "host/datawindow/encoding.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fenqar::app {

int describe_command(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: fenqar describe DEFINITION [REQUEST...]\n", stderr);
        return 2;
    }
    std::filesystem::path file = argv[1];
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
    for (int i = 2; i < argc; ++i) {
        std::string answer = report.describe(argv[i]);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

} // namespace fenqar::app
