// Loading report definitions for the commands: the definition file, the database connection,
// retrieval with its arguments and imported rows. Shared by `describe` and `export`.
#pragma once

#include "host/datawindow/report.h"

#include <string>
#include <vector>

namespace fenqar::app {

// One DEFINITION of a command line with the --arg and --import options that belong to it.
struct DefinitionArgs {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> imports;
};

// The exit code and message of a failed step; code 0 means done.
struct LoadResult {
    int code = 0; // 1 the definition, database, retrieval or rows failed; 2 wrong arguments
    std::string message;
    bool ok() const { return code == 0; }
};

// Connects the default transaction object to the SQLite database `db`. A missing NAME.db is
// built only from the NAME.sql beside it (the bundled examples' sales.db); any other missing
// file is the connection error it is, and no folder is ever created.
LoadResult connect_database(const std::string& db);

// Reads the definition into `report`, then (when `retrieve`) retrieves it through the default
// transaction object with the DEFINITION's --arg values, unless it reads no rows from a database
// (no statement: its rows are in the definition or imported); then imports its --import rows.
// Definitions that the report names (nested and drop-down reports) are looked up beside it.
LoadResult load_report(host::ReportObject& report, const DefinitionArgs& definition, bool retrieve);

// Whether the report's rows come from a database (a statement, a procedure, a composite's
// nested reports).
bool reads_from_database(host::ReportObject& report);

// Warns once on standard error when shown columns of `report` hold texts over the 32,767
// characters a sheet cell holds: the workbook keeps only their beginning.
void warn_of_long_texts(const host::ReportObject& report, const std::string& path);

// The accepted forms of retrieval arguments, for the commands' help.
extern const char* const argument_forms_help;

} // namespace fenqar::app
