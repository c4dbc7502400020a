// Any retrieve= text: the placeholder scan, the PBSELECT translation and argument binding never
// crash or hang, and every placeholder found lies inside the text.
#include "host/datawindow/sql/pbselect.h"
#include "host/datawindow/sql/statement.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fenqar::host::sql;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Placeholder> found;
    std::string why;
    scan_placeholders(text, found, why);
    for (const Placeholder& p : found)
        if (p.offset + p.length > text.size() || p.length < 2) __builtin_trap();
    translate_pbselect(text);
    Statement st =
        Statement::from_retrieve(text, {{"a", "string"}, {"b", "number"}, {"c", "datelist"}});
    if (st.ok()) {
        BoundText bound;
        bind_text(st,
                  {Argument("x'); drop table t; --"), Argument(3),
                   Argument::list({fenqar::host::Value("2024-01-02")})},
                  bound, why);
    }
    return 0;
}
