// The terminal front: printed message boxes, the answer policy without a terminal, the status
// line, and Esc and Ctrl-C reaching the window's Cancel (on a pseudo-terminal).
#include "host/base/file.h"
#include "host/ui/runtime.h"
#include "host/ui/terminal_front.h"
#include "tests/support/support.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ui = fenqar::host::ui;
using ui::EventArgs;

namespace {

std::string drain(int fd) {
    std::string out;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

struct Pipe {
    Pipe() {
        EXPECT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

class Status : public ui::Window {
public:
    Status() : ui::Window("w_status") {
        st_1.Text = "Work in\r\nprocessing .....";
        st_1.Y = 96;
        hpb_1.Y = 200;
        st_remain.Y = 288;
        st_remain.Text = "";
        cb_cancel.Y = 284;
        cb_cancel.Text = "Cancel";
        cb_cancel.Cancel = true;
        cb_cancel.define_event("clicked", [this](EventArgs&) {
            ++presses;
            return 0L;
        });
    }
    // Declared out of reading order: the line follows the positions.
    ui::CommandButton cb_cancel{*this, "cb_cancel"};
    ui::StaticText st_remain{*this, "st_remain"};
    ui::StaticText st_1{*this, "st_1"};
    ui::HProgressBar hpb_1{*this, "hpb_1"};
    int presses = 0;
};

// Runs `work` inside the modal loop of `window` with `front` installed.
void run_in_window(std::unique_ptr<ui::Front> front, ui::Window& window,
                   std::function<void()> work) {
    auto previous = ui::install_front(std::move(front));
    ui::NonVisualObject worker;
    worker.define_event("ue_work", [&](EventArgs&) {
        work();
        ui::Close(window);
        return 0L;
    });
    window.define_event(
        "open", [&](EventArgs&) { return static_cast<long>(ui::PostEvent(&worker, "ue_work")); });
    ui::Open(window);
    ui::install_front(std::move(previous));
}

} // namespace

TEST(UiTerminal, MessageBoxesArePrintedAndQuestionsFollowThePolicy) {
    Pipe in, out;
    const std::string printed = "warning\nThe file a.xlsx already exists,\nOverwrite?\n";
    const std::string note = "prog: no terminal: answered No\n";
    struct Case {
        bool assume_yes;
        ui::Button buttons;
        int expected;
        std::string shown; // what follows the printed box
        bool box_printed = true;
    } cases[] = {
        {false, ui::Button::YesNo, 2, "No\n" + note},
        {true, ui::Button::YesNo, 1, "", false}, // answered by the command line: not printed
        {false, ui::Button::OKCancel, 2, "Cancel\n" + note},
        {true, ui::Button::OKCancel, 1, "", false},
        {false, ui::Button::YesNoCancel, 2, "No\n" + note},
        {false, ui::Button::OK, 1, ""},
        {true, ui::Button::OK, 1, ""}, // a message is no question: always printed
    };
    for (const Case& c : cases) {
        ui::TerminalOptions options{c.assume_yes, in.fds[0], out.fds[1]};
        options.prefix = "prog: ";
        options.refused_note = "no terminal: answered No";
        ui::TerminalFront front(options);
        ui::MessageBoxRequest box{"warning", "The file a.xlsx already exists,\r\nOverwrite?",
                                  ui::Icon::Question, c.buttons, 2};
        EXPECT_EQ(front.message_box(box), c.expected);
        EXPECT_EQ(drain(out.fds[0]), (c.box_printed ? printed : "") + c.shown);
    }
    // Warnings carry the prefix.
    ui::TerminalOptions options{false, in.fds[0], out.fds[1]};
    options.prefix = "prog: ";
    ui::TerminalFront front(options);
    front.warning("picture 'x.png': no such file");
    EXPECT_EQ(drain(out.fds[0]), "prog: warning: picture 'x.png': no such file\n");
    EXPECT_EQ(ui::TerminalFront::policy_answer(ui::Button::AbortRetryIgnore, false), 1);
    EXPECT_EQ(ui::TerminalFront::policy_answer(ui::Button::RetryCancel, true), 1);
    EXPECT_EQ(ui::TerminalFront::policy_answer(ui::Button::RetryCancel, false), 2);
}

TEST(UiTerminal, StatusLineText) {
    Status window;
    window.hpb_1.MaxPosition(51);
    window.hpb_1.Position(17);
    EXPECT_EQ(ui::TerminalFront::status_text(window),
              "Work in processing .....  [######--------------] 33%  (Esc: Cancel)");
    window.st_remain.Text = "Remaining times: 2 Minutes 0 Seconds";
    window.cb_cancel.Enabled = false;
    window.hpb_1.Visible = false;
    EXPECT_EQ(ui::TerminalFront::status_text(window),
              "Work in processing .....  Remaining times: 2 Minutes 0 Seconds");
}

TEST(UiTerminal, NoStatusLineWithoutATerminalButCtrlCStillPressesCancel) {
    Pipe in, out;
    Status window;
    run_in_window(
        std::make_unique<ui::TerminalFront>(ui::TerminalOptions{false, in.fds[0], out.fds[1]}),
        window, [&] {
            ui::Yield();
            std::raise(SIGINT);
            ui::Yield();
        });
    EXPECT_EQ(window.presses, 1);
    EXPECT_EQ(drain(out.fds[0]), "");
    // The program's own Ctrl-C handling is back once the window has closed.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(UiTerminal, OnATerminalTheStatusLineShowsAndEscPressesCancel) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    Status window;
    run_in_window(std::make_unique<ui::TerminalFront>(ui::TerminalOptions{false, slave, slave}),
                  window, [&] {
                      window.hpb_1.Position(50);
                      ui::Yield();
                      ASSERT_EQ(write(master, "\x1b", 1), 1);
                      usleep(20000);
                      ui::Yield();
                      EXPECT_EQ(window.presses, 1);
                      ASSERT_EQ(write(master, "\x1b[A", 3), 3); // an arrow key is no Esc
                      usleep(20000);
                      ui::Yield();
                  });
    EXPECT_EQ(window.presses, 1);
    std::string shown = drain(master);
    EXPECT_NE(shown.find("Work in processing ....."), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\x1b[K"), std::string::npos); // the line is cleared at the end
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag); // the terminal's modes are restored
    close(master);
    close(slave);
}

namespace {

// A Cancel button that asks first, as the progress window's does.
class Asking : public Status {
public:
    Asking() {
        cb_cancel.define_event("clicked", [this](EventArgs&) {
            answers.push_back(
                ui::MessageBox("Tips", "Cancel?", ui::Icon::Question, ui::Button::YesNo, 2));
            return 0L;
        });
    }
    std::vector<int> answers;
};

} // namespace

TEST(UiTerminal, WithoutATerminalCtrlCAnswersItsOwnQuestion) {
    Pipe in, out;
    Asking window;
    run_in_window(
        std::make_unique<ui::TerminalFront>(ui::TerminalOptions{false, in.fds[0], out.fds[1]}),
        window, [&] {
            std::raise(SIGINT);
            ui::Yield();
            // A question no Ctrl-C raised keeps the policy's No.
            window.cb_cancel.Press();
        });
    EXPECT_EQ(window.answers, (std::vector<int>{1, 2}));
}

TEST(UiTerminal, ACtrlCThatRaisedNoQuestionAnswersNoLaterOne) {
    Pipe in, out;
    Asking window;
    run_in_window(
        std::make_unique<ui::TerminalFront>(ui::TerminalOptions{false, in.fds[0], out.fds[1]}),
        window, [&] {
            // Cancel is disabled, as in the closing steps of an export: the Ctrl-C goes nowhere.
            window.cb_cancel.Enabled = false;
            std::raise(SIGINT);
            ui::Yield();
            // The next question (the offer to open the file) keeps the policy's No.
            window.answers.push_back(
                ui::MessageBox("Tips", "Open it?", ui::Icon::Question, ui::Button::YesNo));
        });
    EXPECT_EQ(window.answers, (std::vector<int>{2}));
}

TEST(UiTerminal, QuestionsNeedBothTerminals) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Pipe in;
    // The error output is a terminal, the input is not: the policy answers, nothing is read.
    ui::TerminalFront front(ui::TerminalOptions{true, in.fds[0], slave});
    ui::MessageBoxRequest box{"warning", "Overwrite?", ui::Icon::Question, ui::Button::YesNo, 2};
    EXPECT_EQ(front.message_box(box), 1);
    EXPECT_EQ(drain(master), ""); // the command line answered it
    ui::TerminalFront refusing(ui::TerminalOptions{false, in.fds[0], slave});
    EXPECT_EQ(refusing.message_box(box), 2);
    EXPECT_NE(drain(master).find("Overwrite?"), std::string::npos);
    close(master);
    close(slave);
}

TEST(UiTerminal, NoStatusLineWhenSwitchedOff) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Status window;
    ui::TerminalOptions options{false, slave, slave};
    options.status_line = false;
    run_in_window(std::make_unique<ui::TerminalFront>(options), window, [&] {
        window.hpb_1.Position(50);
        ui::Yield();
        ASSERT_EQ(write(master, "\x1b", 1), 1);
        usleep(20000);
        ui::Yield();
    });
    EXPECT_EQ(window.presses, 1); // Esc still cancels
    EXPECT_EQ(drain(master).find("Work in processing"), std::string::npos);
    close(master);
    close(slave);
}

// While the work offers no Cancel (an export saving), the first Ctrl-C is ignored and the second
// ends the process at once with 3; SIGTERM and SIGHUP end it with 128 + the signal. The staged
// files go first, so the file they were to replace stays as it was.
TEST(UiTerminal, SignalsWhileSavingLeaveTheOldFile) {
    namespace fs = std::filesystem;
    fenqar::test::TempDir dir;
    const fs::path target = dir / "book.xlsx";
    struct Case {
        int signal;
        int times;
        int exit_code;
    } cases[] = {{SIGINT, 2, 3}, {SIGTERM, 1, 128 + SIGTERM}, {SIGHUP, 1, 128 + SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        std::ofstream(target) << "old";
        Pipe in, out;
        const pid_t pid = fork();
        if (pid == 0) {
            Status window;
            run_in_window(std::make_unique<ui::TerminalFront>(
                              ui::TerminalOptions{false, in.fds[0], out.fds[1]}),
                          window, [&] {
                              window.cb_cancel.Enabled = false;
                              ui::Yield(); // the front sees that nothing can be cancelled now
                              fenqar::host::base::StagedFile staged;
                              std::string why;
                              if (!staged.create(target.string(), why)) _exit(10);
                              std::ofstream(staged.path()) << "half a workbook";
                              for (int i = 0; i < c.times; ++i)
                                  std::raise(c.signal);
                              _exit(11); // the signals must have ended the process
                          });
            _exit(12);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"book.xlsx"}));
        std::ifstream old(target);
        std::string text;
        std::getline(old, text);
        EXPECT_EQ(text, "old");
    }
}
