// libFuzzer target: report expressions (compile and evaluate) and display formats. An input is
// an expression, optionally followed by a NUL byte and a display format.
#include "host/datawindow/expr/format.h"
#include "tests/datawindow/expr/fake_report.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace fenqar::host;
using namespace fenqar::host::expr;

namespace {

// Built on the first call and then shared by all inputs through a const reference. It is never
// deleted, but the static pointer keeps it reachable.
const test::FakeReport& report() {
    static test::FakeReport* r = [] {
        auto* rep = new test::FakeReport;
        rep->columns = {{"region", ValueType::string},
                        {"amount", ValueType::number},
                        {"d", ValueType::date},
                        {"t", ValueType::time}};
        rep->rows = {
            {"East", 10, Date{2024, 1, 15}, Time{8, 30, 0, 0}},
            {"East", Value::null(ValueType::number), Date{2024, 2, 29}, Time{13, 0, 0, 0}},
            {"中文", -2.5, Value::null(ValueType::date), Time{23, 59, 59, 999999}},
        };
        rep->group_column = 1;
        rep->current = 1;
        rep->code_table = {{"East", "E"}};
        rep->add_computed("c_double", "amount * 2");
        // A column that refers to itself: an input naming c_self must still come to an end.
        rep->add_computed("c_self", "c_self + 1");
        return rep;
    }();
    return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const test::FakeReport& r = report();
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    // The view carries its length, so a NUL inside the input is found. Without one, cut is npos
    // and the whole input is the expression.
    const auto cut = in.find('\0');
    const std::string_view text = in.substr(0, cut);

    const Expression e = compile(text, &r);
    // The report has three rows: 1 and 3 are its ends, 0 and 4 lie just outside.
    for (long row : {0L, 1L, 3L, 4L})
        (void)describe_answer(evaluate(e, r, row), r.locale());
    // Compiled without a report, so names first meet its columns during evaluation.
    const Expression late = compile(text);
    (void)evaluate(late, r, 2);

    if (cut != std::string_view::npos) {
        // If the NUL is the last byte, the format is empty and is still tried.
        const std::string_view fmt = in.substr(cut + 1);
        const Value values[] = {Value(1234.5),
                                Value(-0.004),
                                Value(0),
                                Value::null(ValueType::number),
                                Value("5551234"),
                                Value(Date{1998, 1, 30}),
                                Value(DateTime{Date{2024, 7, 4}, Time{15, 7, 9, 1}}),
                                Value(Time{0, 0, 0, 0}),
                                Value(true)};
        // Each value meets the format whatever its type, so mismatched pairs are covered too.
        for (const auto& v : values) {
            (void)format_value(v, fmt, r.locale());
            (void)apply_edit_mask(v, fmt, r.locale());
        }
    }
    return 0;
}
