// The library of report definitions: the folders the host application names, in which a
// definition `d_x` is the file `d_x.srd`. Assigning a report's DataObject reads from here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host {

class DefinitionLibrary {
public:
    // The process-wide library of the host application.
    static DefinitionLibrary& instance();

    void set_folders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
    void add_folder(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // The file of definition `name`, searched in folder order; a name differing only in
    // letter case is found as well (definition names ignore case). Names that are no plain
    // file name (a path, "..") are refused.
    std::optional<std::filesystem::path> find(std::string_view name) const;
    // Reads and decodes definition `name`; false with a message when it cannot.
    bool load(std::string_view name, std::string& text, std::string& error) const;

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace fenqar::host
