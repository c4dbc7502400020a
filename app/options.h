// Command-line options in the GNU conventions: long options as --name=VALUE or --name VALUE,
// short ones as -x VALUE or -xVALUE (flags may be grouped: -yh), options anywhere among the
// operands and read in order, and "--" ending the options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenqar::app {

struct OptionDef {
    std::string_view long_name; // without "--"
    char short_name = 0;        // 0: none
    bool takes_value = false;
    int id = 0;
};

// One option or operand, in the order given; operands have the id `operand`.
struct ParsedArg {
    static constexpr int operand = -1;
    int id = operand;
    std::string value;
    std::string spelling; // as written, for messages: "--sheet", "-s"
};

struct ParsedArgs {
    std::vector<ParsedArg> items;
    std::string error; // empty when the command line follows the conventions
};

// Reads argv[first] .. argv[argc - 1].
ParsedArgs parse_options(int argc, char** argv, int first, const std::vector<OptionDef>& specs);

} // namespace fenqar::app
