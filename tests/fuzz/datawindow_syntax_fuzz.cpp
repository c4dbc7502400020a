// Any bytes: decoding and parsing never crash or hang, and what parses writes a canonical form
// that reads back to the same form; a report built from it (Create refusing only what is no
// report definition: no datawindow declaration, or bytes that are no text) answers its own
// syntax unchanged.
#include "host/datawindow/encoding.h"
#include "host/datawindow/report.h"
#include "host/datawindow/syntax.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fenqar::host;
    std::string text =
        decode_definition(std::string_view(reinterpret_cast<const char*>(data), size));
    SyntaxError err;
    auto def = parse_definition(text, err);
    if (!def) {
        if (err.line < 1 || err.column < 1) __builtin_trap();
        return 0;
    }
    std::string once = write_definition(*def, true);
    auto again = parse_definition(once, err);
    if (!again || write_definition(*again, true) != once) __builtin_trap();

    // Create refuses only what parses yet is no report definition.
    DataStore ds;
    std::string refusal;
    if (ds.create(text, &refusal) != 1) {
        if (refusal.find("not a report definition (binary file)") == std::string::npos &&
            refusal.find("no datawindow(...) declaration") == std::string::npos)
            __builtin_trap();
        return 0;
    }
    std::string syntax = ds.describe("DataWindow.Syntax");
    ds.describe("DataWindow.Objects DataWindow.Bands DataWindow.Data DataWindow.Table.Arguments");
    DataStore copy;
    if (copy.create(syntax + ds.describe("DataWindow.Syntax.Data")) != 1) __builtin_trap();
    if (copy.describe("DataWindow.Syntax") != syntax) __builtin_trap();
    if (copy.describe("DataWindow.Data") != ds.describe("DataWindow.Data")) __builtin_trap();
    return 0;
}
