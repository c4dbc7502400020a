// One band of one report.
#pragma once

#include <string>

namespace fenqar {

class n_fenqar_band {
public:
    explicit n_fenqar_band(std::string as_name) : is_name(std::move(as_name)) {}
    const std::string& of_getname() const { return is_name; }

private:
    std::string is_name;
};

} // namespace fenqar
