/*
 * Gives the tests their folders, scoped environment changes and child processes. run wires three
 * pipes to a child, drain moves the data until both outputs close, and then the exit status is
 * collected. python and read_workbook are built on run and turn a failing child into a test
 * failure.
 */
#include "tests/support/support.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; run copies the array for the child.
extern char** environ;

namespace fenqar::test {

namespace fs = std::filesystem;

// The environment variable wins over the compiled-in path, so a built test can be pointed at
// another source tree.
fs::path source_dir() {
    const char* s = std::getenv("FENQAR_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(FENQAR_TEST_SOURCE_DIR);
}

fs::path bin_dir() {
    const char* s = std::getenv("FENQAR_BIN_DIR");
    return s ? fs::path(s) : fs::path(FENQAR_TEST_BIN_DIR);
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("fenqar-test-" + std::to_string(rd()));
        std::error_code ec;
        // create_directory answers false for a folder that already exists, so a name in use leads
        // to a new number instead of a shared folder.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
    std::error_code ec;
    // path_ is empty when no folder could be made. The error_code overload keeps a failed removal
    // from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The value is copied because the pointer from getenv may not outlive the setenv below. An
    // unset variable leaves old_ without a value, which differs from one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

fs::path written_path(const std::string& name) {
    fs::path dir(FENQAR_WRITTEN_DIR);
    fs::create_directories(dir);
    std::string stem;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        stem = std::string(info->test_suite_name()) + "." + info->name() + ".";
    }
    // Parameterised tests have slashes in their names, which would otherwise point into subfolders
    // that were not created.
    for (char& c : stem)
        if (c == '/') c = '_';
    return dir / (stem + name);
}

namespace {

void drain(int out_fd, int err_fd, int in_fd, const std::string& input, RunResult& r) {
    size_t written = 0;
    // With nothing to send, the input closes at once and the child reads end of file.
    if (in_fd >= 0 && input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    char buf[65536];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        // Each index remembers where its descriptor sits in fds, since closed ones are left out;
        // -1 means not polled this round.
        int io = -1, ie = -1, ii = -1;
        if (out_fd >= 0) fds[io = n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[ie = n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[ii = n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto pump = [&](int idx, int& fd, std::string& to) {
            // POLLHUP can come without POLLIN once the child has closed its end; the read then
            // returns 0 and the descriptor is closed.
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0) {
                to.append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        };
        pump(io, out_fd, r.out);
        pump(ie, err_fd, r.err);
        if (ii >= 0 && (fds[ii].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(in_fd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<size_t>(put);
            if (put < 0 && errno != EINTR) written = input.size();
            if (written >= input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
}

} // namespace

RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const std::vector<std::string>& extra_env) {
    RunResult r;
    if (argv.empty()) return r;
    int out[2], err[2], in[2];
    // O_CLOEXEC keeps the pipe ends out of the started program, which gets just the copies made on
    // 0, 1 and 2. If it inherited in[1], it would hold its own input open and never read end of
    // file.
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(in, O_CLOEXEC)) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);

    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e)
        env_store.emplace_back(*e);
    for (const auto& e : extra_env)
        env_store.push_back(e);
    // The pointers lead into env_store, so they are taken after its last push_back; a reallocation
    // would leave them dangling.
    std::vector<char*> envp;
    for (auto& e : env_store)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this process holds the write ends of out and err, drain would never see end of file on
    // them.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        r.err = "cannot start " + argv[0];
        return r;
    }
    // The pipes are emptied before the wait, because a child blocked on a full output pipe would
    // not exit.
    drain(out[0], err[0], in[1], input, r);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

nlohmann::json read_workbook(const fs::path& file) {
    RunResult r = run({"/usr/bin/python3",
                       (source_dir() / "tests/support/read_workbook.py").string(), file.string()});
    if (r.exit_code != 0) {
        ADD_FAILURE() << "reader failed on " << file << ": " << r.err;
        return nlohmann::json::object();
    }
    // Parsing runs without exceptions: output that is no JSON comes back as a discarded value, not
    // as a throw.
    return nlohmann::json::parse(r.out, nullptr, false);
}

} // namespace fenqar::test
