// `fenqar describe [--db FILE] [--arg VALUE]... [--import FILE]... DEFINITION REQUEST...`: loads
// a report definition, retrieves it from the SQLite database FILE with the arguments given (and
// imports the tab-separated rows of FILE) and prints the runtime's answer to each request, one
// per line.
#pragma once

namespace fenqar::app {

// argv[0] is "describe". Answers the exit code: 0 done, 1 the definition, the database or the
// rows could not be loaded, 2 wrong usage.
int describe_command(int argc, char** argv);

} // namespace fenqar::app
