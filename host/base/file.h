// Reading a whole file into memory, shared by every host library that takes a file in, and
// replacing a file so that it is either the old one or the complete new one, never a part.
#pragma once

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/file.h>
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

// --- replacing a file ---
//
// The new content goes to a staged file beside the target, named ".NAME.fenqar-XXXXXX", so that
// one disk holds both and the final rename cannot cross devices. The staged file is locked
// (flock) while its writer lives: a staged file nobody holds is a leftover of a killed process,
// and the next replacement of the same target removes it. A target that is a symbolic link is
// written through: the file the link leads to is replaced, the link stays.

// The folder part of a path: "." for a bare name, "/" for a file at the root.
inline std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace staged_detail {

constexpr int slots = 16;
constexpr size_t path_max = 4096;

// The staged files of this process, for a signal handler to remove: plain storage, no locks.
struct Registry {
    char path[slots][path_max];
    volatile std::sig_atomic_t used[slots];
};
inline Registry registry{};

inline int enrol(const std::string& path) {
    if (path.size() >= path_max) return -1;
    for (int i = 0; i < slots; ++i) {
        if (registry.used[i]) continue;
        std::memcpy(registry.path[i], path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        registry.used[i] = 1;
        return i;
    }
    return -1;
}

inline void release(int slot) {
    if (slot >= 0) registry.used[slot] = 0;
}

constexpr std::string_view marker = ".fenqar-";
constexpr size_t random_chars = 6;

// The length of the staged name at the start of `name` for the target file name `target`
// (".target.fenqar-XXXXXX"), or 0.
inline size_t staged_prefix(std::string_view name, std::string_view target) {
    const size_t n = 1 + target.size() + marker.size();
    if (name.size() < n + random_chars || name[0] != '.' ||
        name.substr(1, target.size()) != target ||
        name.substr(1 + target.size(), marker.size()) != marker)
        return 0;
    for (size_t i = n; i < n + random_chars; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
    }
    return n + random_chars;
}

// Whether a live writer holds the staged file at `path`.
inline bool held(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

inline std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

inline void fsync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // the rename is done; a folder that cannot be synced changes nothing
    ::close(fd);
}

inline std::string fault(const std::string& what, const std::string& path, int error) {
    return what + " '" + path + "': " + std::strerror(error);
}

} // namespace staged_detail

// The signals that end a run held back for a scope: one arriving meanwhile is handled when the
// scope ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, s);
        ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// Removes every staged file of this process; safe inside a signal handler.
inline void remove_staged_files() noexcept {
    using namespace staged_detail;
    for (int i = 0; i < slots; ++i)
        if (registry.used[i]) ::unlink(registry.path[i]);
}

// The file a path names, through symbolic links of its last part (at most 40, as the system
// follows them); the path itself when it is no link.
inline std::string link_target(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return at;
        to.resize(static_cast<size_t>(n));
        at = to[0] == '/' ? to : staged_detail::join(folder_of(at), to);
    }
    return at;
}

// Removes the staged files of `target` (and what their writers left beside them) that no live
// writer holds.
inline void remove_stale_staged(const std::string& target) {
    using namespace staged_detail;
    const std::string folder = folder_of(target);
    const std::string name = name_of(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        // ".NAME.fenqar-XXXXXX" and what libraries add to it, or a staged file of one of those.
        size_t n = staged_prefix(entry, name);
        std::string_view base = entry.substr(0, n);
        if (n == 0 && entry.size() > 1 && (n = staged_prefix(entry.substr(1), name)) != 0)
            base = entry.substr(1, n);
        if (n == 0) continue;
        const std::string path = join(folder, std::string(entry));
        if (held(path) || held(join(folder, std::string(base)))) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Whether `path` is a staged file a live writer holds: a writer that does not read its target
// may write such a file in place, since its holder alone puts it in its target's place.
inline bool is_held_staged(const std::string& path) {
    using namespace staged_detail;
    const std::string name = name_of(path);
    if (name.size() < 2 + marker.size() + random_chars) return false;
    const std::string target = name.substr(1, name.size() - 1 - marker.size() - random_chars);
    return staged_prefix(name, target) == name.size() && held(path);
}

// A staged file of one target: created (after removing stale ones) with the target's mode,
// written by its owner under path(), then put in the target's place by commit() or removed.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { discard(); }

    bool create(const std::string& target, std::string& why) {
        using namespace staged_detail;
        discard();
        target_ = link_target(target);
        remove_stale_staged(target_);
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            why = fault("cannot write", target, EISDIR);
            return false;
        }
        std::string tmpl =
            join(folder_of(target_), "." + name_of(target_) + std::string(marker) + "XXXXXX");
        {
            // A signal between the file's creation and its enrolment would leave it behind.
            const SignalsHeld held;
            fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
            if (fd_ < 0) {
                why = fault("cannot write beside", target, errno);
                return false;
            }
            slot_ = enrol(tmpl);
            ::flock(fd_, LOCK_EX | LOCK_NB);
        }
        path_ = tmpl;
        const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_mode();
        if (::fchmod(fd_, mode) != 0) {
            why = fault("cannot write", path_, errno);
            discard();
            return false;
        }
        return true;
    }

    const std::string& path() const { return path_; }
    // The descriptor of the empty staged file, for a writer that writes it directly.
    int fd() const { return fd_; }

    // Flushes the staged file to disk and renames it over the target (or, with keep_existing,
    // only where no target exists: false with `why` empty when one did).
    bool commit(std::string& why, bool keep_existing = false) {
        using namespace staged_detail;
        if (path_.empty()) return false;
        // A writer may have replaced the file under the name: sync what the name holds now.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            why = fault("cannot write", target_, errno);
            if (fd >= 0) ::close(fd);
            discard();
            return false;
        }
        ::close(fd);
        int rc = 0;
        if (keep_existing) {
            rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && errno == EEXIST) {
                why.clear();
                discard();
                return false;
            }
        } else {
            rc = ::rename(path_.c_str(), target_.c_str());
        }
        if (rc != 0) {
            why = fault("cannot replace", target_, errno);
            discard();
            return false;
        }
        release(slot_);
        slot_ = -1;
        path_.clear();
        ::close(fd_);
        fd_ = -1;
        fsync_folder(folder_of(target_));
        return true;
    }

    void discard() {
        if (!path_.empty()) ::unlink(path_.c_str());
        staged_detail::release(slot_);
        slot_ = -1;
        path_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    static mode_t new_mode() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }

    std::string target_;
    std::string path_;
    int fd_ = -1;
    int slot_ = -1;
};

// Replaces `target` by what `write(staged_path, why)` writes: false, with the reason in `why`,
// when the writer or the replacement failed, and the target is then as it was. With
// keep_existing an existing target stays (false, `why` empty).
template <class Write>
bool replace_file(const std::string& target, Write&& write, std::string& why,
                  bool keep_existing = false) {
    StagedFile staged;
    if (!staged.create(target, why)) return false;
    if (!write(staged.path(), why)) {
        if (why.empty()) why = "cannot write '" + target + "'";
        staged.discard();
        return false;
    }
    return staged.commit(why, keep_existing);
}

// Writes all of `bytes` to `fd`; false with the reason in `why`.
inline bool write_all(int fd, std::string_view bytes, const std::string& path, std::string& why) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = staged_detail::fault("cannot write", path, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces `target` by `bytes`.
inline bool replace_file(const std::string& target, std::string_view bytes, std::string& why) {
    return replace_file(
        target,
        [&](const std::string& path, std::string& reason) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) {
                reason = staged_detail::fault("cannot write", target, errno);
                return false;
            }
            bool ok = write_all(fd, bytes, target, reason);
            if (::close(fd) != 0 && ok) {
                reason = staged_detail::fault("cannot write", target, errno);
                ok = false;
            }
            return ok;
        },
        why);
}

} // namespace fenqar::host::base
