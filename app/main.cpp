// The fenqar command: the host application of the exporter.
#include "app/describe.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "Usage: fenqar [--help | --version]\n"
                      "       fenqar describe [--db FILE] [--arg VALUE]... [--import FILE]...\n"
                      "                       DEFINITION REQUEST...\n"
                      "\n"
                      "Exports laid-out print reports into spreadsheet workbooks.\n"
                      "\n"
                      "Options:\n"
                      "  --help      show this text and exit\n"
                      "  --version   show the version and exit\n"
                      "\n"
                      "Commands:\n"
                      "  describe    load a report definition (.srd), retrieve it from an SQLite\n"
                      "              database (--db, with --arg retrieval arguments) or import\n"
                      "              tab-separated rows (--import), and print the answer to\n"
                      "              each Describe request, one per line\n";

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string a = argv[1];
    if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a == "describe") return fenqar::app::describe_command(argc - 1, argv + 1);
    if (a == "--version") {
        std::printf("fenqar %s\n", FENQAR_VERSION);
        return 0;
    }
    std::fprintf(stderr, "fenqar: unknown option '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
