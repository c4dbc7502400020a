// `fenqar describe [--import FILE] DEFINITION REQUEST...`: loads a report definition (and the
// tab-separated rows of FILE) and prints the runtime's answer to each request, one per line.
#pragma once

namespace fenqar::app {

// argv[0] is "describe". Answers the exit code: 0 done, 1 the definition or the rows could not
// be loaded,
// 2 wrong usage.
int describe_command(int argc, char** argv);

} // namespace fenqar::app
