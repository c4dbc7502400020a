// The fenqar command: the host application of the exporter.
#include "app/describe.h"
#include "app/export.h"

#include <cstdio>
#include <string>

namespace {

// Goes to standard output when asked for with --help, and to standard error after a wrong command
// line, so that redirected output does not pick it up by mistake.
const char kUsage[] =
    "Usage: fenqar [--help | --version]\n"
    "       fenqar export [OPTIONS] DEFINITION... -o FILE\n"
    "       fenqar describe [OPTIONS] DEFINITION [REQUEST...]\n"
    "\n"
    "Exports laid-out print reports into spreadsheet workbooks.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Commands:\n"
    "  export       load report definitions (.srd), retrieve them from an SQLite database\n"
    "               (--db, with --arg retrieval arguments) or import rows (--import), and\n"
    "               write one worksheet per report into an .xlsx or .xls workbook (-o FILE)\n"
    "  describe     load a report definition the same way and print the answer to each\n"
    "               Describe request, one per line (line breaks, tabs and backslashes\n"
    "               escaped as \\n, \\r, \\t and \\\\)\n"
    "\n"
    "'fenqar COMMAND --help' describes every option of a command and its exit codes.\n";

} // namespace

// Decides by the first argument alone; a command's return value becomes the exit code. Asking for
// help or the version ends with 0, a missing or unknown first argument with 2.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string a = argv[1];
    if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a == "--version") {
        std::printf("fenqar %s\n", FENQAR_VERSION);
        return 0;
    }
    // The shift makes the command's name its argv[0]: for `fenqar export a.srd -o b.xlsx` the
    // command gets argc 4, and its argv[1] is a.srd.
    if (a == "export") return fenqar::app::export_command(argc - 1, argv + 1);
    if (a == "describe") return fenqar::app::describe_command(argc - 1, argv + 1);
    // Both branches end with code 2 and differ only in the wording; an empty argument is reported
    // as a command.
    if (a.starts_with("-"))
        std::fprintf(stderr, "fenqar: unknown option '%s'\n\n%s", argv[1], kUsage);
    else
        std::fprintf(stderr, "fenqar: unknown command '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
