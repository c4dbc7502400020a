// The picture files a report names: found beside its definition, else in the working directory,
// and read once per report to tell a picture from what is none.
#include "host/automation/server.h"
#include "host/base/file.h"
#include "host/datawindow/report.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fenqar::host {

namespace {

namespace fs = std::filesystem;

// Why `path` holds no picture, or "" when it does.
std::string picture_fault(const std::string& path) {
    if (std::string fault = base::open_fault(path); !fault.empty()) return fault;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "not a regular file";
    automation::detail::Image image;
    std::string why;
    if (automation::detail::read_image(path, image, why)) return {};
    return "not a picture (PNG, JPEG, GIF or BMP)";
}

} // namespace

void ReportObject::set_definition_folder(std::string folder) {
    folder_ = std::move(folder);
    pictures_.clear();
}

std::optional<std::string> ReportObject::picture_file(std::string name) const {
    if (auto known = pictures_.find(name); known != pictures_.end()) return known->second;
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A name with a drive-like ":" is another system's absolute path: it stands as it is.
    if (!path.empty() && path.front() != '/' && path.find(':') == std::string::npos &&
        !folder_.empty()) {
        const std::string beside = (fs::path(folder_) / path).string();
        std::error_code ec;
        if (fs::exists(beside, ec) || !fs::exists(path, ec)) path = beside;
    }
    std::optional<std::string> file;
    if (const std::string fault = picture_fault(path); fault.empty())
        file = path;
    else
        ui::Warn("picture '" + path + "': " + fault + "; left out");
    pictures_.emplace(std::move(name), file);
    return file;
}

} // namespace fenqar::host
