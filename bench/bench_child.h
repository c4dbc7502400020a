// What the whole-export benchmarks share: each run in a child process of its own, so that
// each peak resident set is its own, and the database a run reads built by SQL.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace fenqar::bench {

struct Measure {
    double seconds = 0;
    long peak_kib = 0;
    std::string said; // what the child wrote to its pipe
};

// Runs `work` in a child process; the child may write a line of results to `out`.
inline Measure in_child(const std::function<int(FILE* out)>& work) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        int rc = work(out);
        std::fclose(out);
        _exit(rc);
    }
    close(fds[1]);
    Measure m;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        m.said.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = use.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: a run failed (%s)\n", m.said.c_str());
        std::exit(1);
    }
    return m;
}

// Builds `file` from `sql`; 0, or 1 with the reason on stderr.
inline int build_database(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) std::fprintf(stderr, "bench: %s\n", err ? err : "?");
    sqlite3_free(err);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

// The baselines' cell format: Arial 10, centred vertically, with a number format and bold.
inline lxw_format* arial_format(lxw_workbook* wb, const char* num, lxw_format_alignments align,
                                bool bold) {
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 10);
    if (num) format_set_num_format(f, num);
    format_set_align(f, align);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (bold) format_set_bold(f);
    return f;
}

} // namespace fenqar::bench
