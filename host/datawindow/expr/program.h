// The compiled form of an expression (internal to the engine).
#pragma once

#include "host/datawindow/expr/context.h"
#include "host/datawindow/expr/expression.h"
#include "host/datawindow/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace fenqar::host::expr::detail {

enum class Op : uint8_t {
    literal,
    name, // column or computed field, possibly with a relative row
    neg,
    plus,
    not_,
    pow,
    mul,
    div,
    add,
    sub,
    eq,
    ne,
    lt,
    gt,
    le,
    ge,
    and_,
    or_,
    call,
    aggregate,
    case_,
};

enum class Fn : uint8_t {
    if_,
    isnull,
    isnumber,
    isdate,
    istime,
    string,
    number,
    integer,
    long_,
    real,
    dec,
    date,
    datetime,
    time,
    today,
    now,
    year,
    month,
    day,
    hour,
    minute,
    second,
    daysafter,
    secondsafter,
    relativedate,
    relativetime,
    dayname,
    daynumber,
    len,
    left,
    right,
    mid,
    pos,
    trim,
    lefttrim,
    righttrim,
    upper,
    lower,
    wordcap,
    replace,
    fill,
    space,
    char_,
    asc,
    match,
    abs,
    round,
    truncate,
    ceiling,
    int_,
    mod,
    max,
    min,
    sign,
    sqrt,
    log,
    logten,
    exp,
    pi,
    rgb,
    getrow,
    currentrow,
    rowcount,
    page,
    pagecount,
    describe,
    lookupdisplay,
    bitmap,
    rowheight,
};

enum class Agg : uint8_t {
    sum,
    avg,
    count,
    max,
    min,
    first,
    last,
    cumulativesum,
    cumulativepercent,
    percent,
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct CaseArm {
    enum class Kind : uint8_t { values, range, is } kind = Kind::values;
    Op cmp = Op::eq;             // for is
    std::vector<NodePtr> values; // values: any number; range: two; is: one
    NodePtr result;
};

struct Node {
    Op op = Op::literal;
    Fn fn = Fn::if_;
    Agg agg = Agg::sum;
    Scope scope = Scope::none;
    bool distinct = false;
    bool resolved = false; // name: field is set
    int level = 0;         // for group N
    int offset = 0;        // name[offset]
    int id = 0;            // aggregate: its key in the program's cache
    int depth = 1;         // height of the subtree
    std::size_t pos = 0;   // byte offset in the text
    Value literal;
    Field field;
    std::string name; // unresolved name, lower case
    std::vector<NodePtr> kids;
    std::vector<CaseArm> arms; // case_: kids[0] subject, kids[1] else (when present)
};

// Aggregate results kept between evaluations while the context's data version holds.
struct AggregateCache {
    const Context* ctx = nullptr;
    uint64_t version = 0;
    struct Entry {
        Value total;                // sum, avg, count, max, min, first, last
        std::vector<double> prefix; // cumulative sums by row of the range (cumulatives)
        bool has_prefix = false;
    };
    std::map<std::tuple<int, long, long>, Entry> entries;
};

struct Program {
    std::string text;
    Status status = Status::ok;
    std::size_t error_offset = 0;
    NodePtr root;
    int aggregates = 0;
    mutable AggregateCache cache;
};

} // namespace fenqar::host::expr::detail
