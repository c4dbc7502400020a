// Replacing a file: the target is the old file or the whole new one at every moment, a writer
// killed before its rename leaves the target as it was and its leftover goes with the next
// replacement, a live writer's staged file is left alone, links are written through.
#include "host/base/file.h"
#include "tests/support/support.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;
namespace base = host::base;

// Runs `work` in a child process and answers how it ended: the exit code, or minus the signal.
int in_child(const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(ReplaceFile, AKillBetweenWriteAndRenameKeepsTheTarget) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const int ended = in_child([&] {
        std::string why;
        base::replace_file(
            target.string(),
            [](const std::string& staged, std::string&) {
                std::ofstream(staged) << "new, written in full";
                raise(SIGKILL); // after the write, before the rename
                return true;
            },
            why);
    });
    ASSERT_EQ(ended, -SIGKILL);
    EXPECT_EQ(contents(target), "old");
    std::vector<std::string> left = listing(dir.path());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].starts_with(".book.xlsx.fenqar-")) << left[0];
    // A leftover of another target's name is not this target's to remove.
    std::ofstream(dir / ".other.xlsx.fenqar-abcdef") << "not ours";
    std::ofstream(dir / ".book.xlsx.fenqar-kept") << "no staged name"; // too short a suffix

    // The next replacement removes the leftover and keeps the target's mode.
    std::string why;
    ASSERT_TRUE(base::replace_file(target.string(), std::string_view("new"), why)) << why;
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{".book.xlsx.fenqar-kept", ".other.xlsx.fenqar-abcdef",
                                        "book.xlsx"}));
}

TEST(ReplaceFile, ALiveWritersStagedFileStays) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        base::StagedFile staged;
        std::string why;
        char c = staged.create(target.string(), why) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1); // held until the parent has replaced the target
        const bool held = base::is_held_staged(staged.path());
        staged.discard();
        _exit(held ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::string why;
    EXPECT_TRUE(base::replace_file(target.string(), std::string_view("mine"), why)) << why;
    EXPECT_EQ(listing(dir.path()).size(), 2u) << "the other writer's staged file stays";
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"book.xlsx"}));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

TEST(ReplaceFile, FailuresLeaveTheTargetAndNothingBeside) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    std::ofstream(target) << "old";
    fs::create_directory(dir / "folder");
    struct Case {
        const char* what;
        fs::path target;
        bool writer_fails;
        const char* says;
    } cases[] = {
        {"the writer fails", target, true, "cannot write"},
        {"a missing folder", dir / "missing" / "x.xlsx", false, "No such file or directory"},
        {"a folder", dir / "folder", false, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(base::replace_file(
            c.target.string(),
            [&](const std::string& staged, std::string&) {
                std::ofstream(staged) << "half";
                return !c.writer_fails;
            },
            why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(contents(target), "old");
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"book.xlsx", "folder"}));
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
}

TEST(ReplaceFile, KeepExistingAndLinks) {
    TempDir dir;
    const fs::path target = dir / "book.db";
    std::string why;
    ASSERT_TRUE(base::replace_file(target.string(), std::string_view("first"), why)) << why;
    auto write_second = [](const std::string& staged, std::string&) {
        std::ofstream(staged) << "second";
        return true;
    };
    EXPECT_FALSE(base::replace_file(target.string(), write_second, why, true));
    EXPECT_TRUE(why.empty()) << "an existing target is no failure: " << why;
    EXPECT_EQ(contents(target), "first");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"book.db"}));

    // Through a link and a relative link to a link: the file they lead to is replaced.
    fs::create_directory(dir / "links");
    fs::create_symlink("../book.db", dir / "links" / "one");
    fs::create_symlink("one", dir / "links" / "two");
    EXPECT_EQ(base::link_target((dir / "links" / "two").string()),
              (dir / "links" / "../book.db").string());
    ASSERT_TRUE(
        base::replace_file((dir / "links" / "two").string(), std::string_view("third"), why))
        << why;
    EXPECT_EQ(contents(target), "third");
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "two"));
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "one"));
    // A dangling link names the file to create.
    fs::create_symlink("made.db", dir / "dangling");
    ASSERT_TRUE(base::replace_file((dir / "dangling").string(), std::string_view("made"), why))
        << why;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(contents(dir / "made.db"), "made");
}

TEST(ReplaceFile, StagedFilesGoWithASignal) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    std::ofstream(target) << "old";
    const int ended = in_child([&] {
        signal(SIGTERM, [](int) {
            base::remove_staged_files();
            _exit(143);
        });
        base::StagedFile a, b;
        std::string why;
        if (!a.create(target.string(), why) || !b.create((dir / "other").string(), why)) _exit(1);
        raise(SIGTERM);
    });
    EXPECT_EQ(ended, 143);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"book.xlsx"}));
    EXPECT_EQ(contents(target), "old");
}

} // namespace
} // namespace fenqar::test
