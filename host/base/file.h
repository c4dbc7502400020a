// Reading a whole file into memory, shared by every host library that takes a file in.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::host::base {

enum class read_status { ok, not_opened, not_read, not_regular, too_large, no_memory };

// The most a file that the user names as input (a definition, imported rows) may hold.
inline constexpr std::size_t input_limit = std::size_t{256} << 20;

// The file's bytes in `bytes`, when it holds at most `limit` of them. Only a regular file is
// read: a device, a pipe or a socket could give bytes without end or wait for a writer for
// ever; a folder opens but does not read.
inline read_status read_file(const std::string& path, std::string& bytes,
                             std::size_t limit = SIZE_MAX) {
    struct stat st {};
    // Refused before opening it: opening a device may already do something.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? read_status::not_read : read_status::not_regular;
    // Without O_NONBLOCK a FIFO put in the file's place meanwhile would block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return read_status::not_opened;
    read_status status = read_status::ok;
    if (::fstat(fd, &st) != 0) {
        status = read_status::not_read;
    } else if (!S_ISREG(st.st_mode)) {
        status = S_ISDIR(st.st_mode) ? read_status::not_read : read_status::not_regular;
    } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        status = read_status::too_large;
    } else {
        try {
            bytes.clear();
            bytes.reserve(static_cast<std::size_t>(st.st_size));
            char buf[65536];
            while (true) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) status = read_status::not_read;
                if (n <= 0) break;
                // A file that grows while it is read is held to the limit as well.
                if (bytes.size() + static_cast<std::size_t>(n) > limit) {
                    status = read_status::too_large;
                    break;
                }
                bytes.append(buf, static_cast<std::size_t>(n));
            }
        } catch (const std::bad_alloc&) {
            status = read_status::no_memory;
        }
    }
    ::close(fd);
    if (status != read_status::ok) std::string().swap(bytes);
    return status;
}

// Why the file was not read, after the file's name: "is no regular file", "could not be read".
inline std::string read_reason(read_status status, std::size_t limit = input_limit) {
    switch (status) {
    case read_status::ok:
        return {};
    case read_status::not_opened:
        return "could not be opened";
    case read_status::not_read:
        return "could not be read";
    case read_status::not_regular:
        return "is no regular file (a device, pipe or socket is not read)";
    case read_status::too_large:
        return "is larger than " + std::to_string(limit >> 20) + " MiB, the most that is read";
    case read_status::no_memory:
        return "could not be held in memory";
    }
    return {};
}

// The reason in the words the host's messages use, naming the file.
inline std::string read_fault(const std::string& path, read_status status) {
    return "'" + path + "' " + read_reason(status);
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
