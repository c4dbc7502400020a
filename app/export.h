// `fenqar export [OPTIONS] DEFINITION... -o FILE`: loads and retrieves every definition, then
// exports them, one worksheet each (or, with --split, one per nested report of a composite),
// into one workbook.
#pragma once

namespace fenqar::app {

// argv[0] is "export". Answers the exit code: 0 exported, 1 refused or failed (a definition,
// the database, a retrieval, a check or the save), 2 wrong usage, 3 cancelled.
int export_command(int argc, char** argv);

} // namespace fenqar::app
