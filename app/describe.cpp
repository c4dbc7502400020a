/*
 * Loads one report and prints its answer to each request, one escaped line apiece on standard
 * output. The command line is first gathered into a definition path, a database name and lists,
 * and combinations that cannot work are refused before anything is opened. The database is
 * connected before the report is loaded, since loading retrieves through that connection. Messages
 * about faults go to standard error, so standard output holds answers or the help text.
 */
#include "app/describe.h"

#include "app/loader.h"
#include "app/options.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fenqar::app {

namespace {

// Each value is the last field of an entry in options and comes back as the id of a parsed item;
// an item with none of these ids is taken as a plain word.
enum Option { help, db, arg, import };

const std::vector<OptionDef> options = {
    {"help", 'h', false, help},
    {"db", 0, true, db},
    {"arg", 0, true, arg},
    {"import", 0, true, import},
};

void usage(std::FILE* to) {
    std::fputs(
        "Usage: fenqar describe [OPTIONS] DEFINITION [REQUEST...]\n"
        "\n"
        "Loads a report definition (.srd, as the report painter exports it), retrieves and\n"
        "imports its rows when asked, and prints the report runtime's answer to each Describe\n"
        "request, one per line (\"!\" for what does not exist, \"?\" for what has no value).\n"
        "So that every answer keeps to its line, a line feed in it is printed as \\n, a\n"
        "carriage return as \\r, a tab as \\t and a backslash as \\\\.\n"
        "\n"
        "Options (anywhere on the line; \"--\" ends them):\n"
        "  --db=FILE       connect to the SQLite database FILE and retrieve the report (one\n"
        "                  without a retrieve statement keeps its rows); a missing NAME.db\n"
        "                  is built only from the NAME.sql beside it (as examples/sales.db\n"
        "                  from examples/sales.sql)\n"
        "  --arg=VALUE     a retrieval argument, in the order the definition declares them\n"
        "                  (needs --db; every declared argument must be given)\n"
        "  --import=FILE   import tab-separated rows from FILE, after retrieving\n"
        "  -h, --help      show this text and exit\n"
        "\n",
        to);
    std::fputs(argument_forms_help, to);
    std::fputs("\nExit codes: 0 answered, 1 the definition, the database, the retrieval or the\n"
               "rows failed, 2 wrong usage or retrieval arguments.\n",
               to);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "fenqar: %s\nTry 'fenqar describe --help'.\n", message.c_str());
    return 2;
}

// The answer on one line: line breaks, tabs and backslashes escaped as C writes them.
std::string one_line(const std::string& answer) {
    std::string out;
    // Escaping only adds characters, so the answer's own size is the least the result needs.
    out.reserve(answer.size());
    for (char c : answer) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // Without this case a backslash followed by n in the answer would print just as a line
        // feed does; with it the backslash is doubled and the two stay apart.
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

int describe_command(int argc, char** argv) {
    ParsedArgs parsed = parse_options(argc, argv, 1, options);
    if (!parsed.error.empty()) return usage_error(parsed.error);
    DefinitionArgs definition;
    std::string database;
    std::vector<std::string> requests;
    bool have_definition = false;
    for (const ParsedArg& p : parsed.items) {
        switch (p.id) {
        // Help ends the run as soon as it is reached, but a fault found by parse_options has
        // already won.
        case help:
            usage(stdout);
            return 0;
        // A repeated --db replaces the earlier one, and an empty value counts as no --db at all.
        case db:
            database = p.value;
            break;
        case arg:
            definition.args.push_back(p.value);
            break;
        case import:
            definition.imports.push_back(p.value);
            break;
        default:
            // The first plain word is the definition and the rest are requests, in order, even
            // with options between them.
            if (!have_definition) {
                definition.path = p.value;
                have_definition = true;
            } else {
                requests.push_back(p.value);
            }
        }
    }
    if (!have_definition) return usage_error("no DEFINITION given");
    if (database.empty() && !definition.args.empty()) return usage_error("--arg needs --db");
    if (!database.empty()) {
        LoadResult c = connect_database(database);
        if (!c.ok()) {
            std::fprintf(stderr, "fenqar: %s\n", c.message.c_str());
            return c.code;
        }
    }
    host::DataStore report;
    // The code may be 2 as well as 1: the loader answers 2 when the retrieval arguments are too
    // many, too few or of the wrong type.
    LoadResult r = load_report(report, definition, !database.empty());
    if (!r.ok()) {
        std::fprintf(stderr, "fenqar: %s\n", r.message.c_str());
        return r.code;
    }
    // With no request nothing is printed and the code is still 0; an answer of "!" or "?" does not
    // change the code either.
    for (const std::string& request : requests) {
        const std::string answer = one_line(report.describe(request));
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
// The program's error output is part of its interface: no report of suppressed leaks on it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
