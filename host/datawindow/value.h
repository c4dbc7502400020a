// Typed values of the report runtime: the cells of the data buffer and the results of
// expressions. Every value may be null.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace fenqar::host {

struct Date {
    int year = 1900, month = 1, day = 1;
    auto operator<=>(const Date&) const = default;
};

struct Time {
    int hour = 0, minute = 0, second = 0, microsecond = 0;
    auto operator<=>(const Time&) const = default;
};

struct DateTime {
    Date date;
    Time time;
    auto operator<=>(const DateTime&) const = default;
};

// Column and value types as the runtime names them.
enum class ValueType : uint8_t {
    null_type, // a null without a type (the literal null)
    string,
    number,  // long, ulong, int, number, real: held as double
    decimal, // decimal(n): held as double, formatted with its scale
    date,
    time,
    datetime,
    boolean,
};

class Value {
public:
    Value() = default; // untyped null
    static Value null(ValueType t) {
        Value v;
        v.type_ = t;
        return v;
    }
    Value(std::string s) : type_(ValueType::string), data_(std::move(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(double d, ValueType t = ValueType::number) : type_(t), data_(d) {}
    Value(int i) : type_(ValueType::number), data_(static_cast<double>(i)) {}
    Value(bool b) : type_(ValueType::boolean), data_(b) {}
    Value(Date d) : type_(ValueType::date), data_(d) {}
    Value(Time t) : type_(ValueType::time), data_(t) {}
    Value(DateTime dt) : type_(ValueType::datetime), data_(dt) {}

    ValueType type() const { return type_; }
    bool is_null() const { return data_.index() == 0; }
    bool is_numeric() const { return type_ == ValueType::number || type_ == ValueType::decimal; }

    // Accessors of the held alternative; callers check type() and is_null() first.
    const std::string& str() const { return std::get<std::string>(data_); }
    double num() const { return std::get<double>(data_); }
    bool boolean() const { return std::get<bool>(data_); }
    const Date& date() const { return std::get<Date>(data_); }
    const Time& time() const { return std::get<Time>(data_); }
    const DateTime& datetime() const { return std::get<DateTime>(data_); }

    bool operator==(const Value&) const = default;

private:
    ValueType type_ = ValueType::null_type;
    std::variant<std::monostate, std::string, double, bool, Date, Time, DateTime> data_;
};

} // namespace fenqar::host
