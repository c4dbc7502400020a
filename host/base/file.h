// Reading a whole file into memory, shared by every host library that takes a file in.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::host::base {

enum class read_status { ok, not_opened, not_read };

// The file's bytes in `bytes`; a folder opens but does not read.
inline read_status read_file(const std::string& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return read_status::not_opened;
    bytes.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? read_status::not_read : read_status::ok;
}

// The reason in the words the host's messages use, naming the file.
inline std::string read_fault(const std::string& path, read_status status) {
    return "'" + path +
           (status == read_status::not_opened ? "' could not be opened" : "' could not be read");
}

// Why `path` cannot be opened for reading: "no such file", "permission denied", "is a
// directory", or the system's own words; "" when it opens.
inline std::string open_fault(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return std::strerror(errno);
    }
}

} // namespace fenqar::host::base
