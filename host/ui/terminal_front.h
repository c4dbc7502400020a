// The front of the command line: a window shows as one status line on the error output when
// that is a terminal (unless switched off); Esc (when the input is a terminal) and Ctrl-C press
// the top window's Cancel; message boxes are printed on the error output, and a question is
// asked when both the input and the error output are terminals. Without them the policy the
// command line gives answers (No unless it says yes), except the question a Ctrl-C raised:
// the Ctrl-C itself answers Yes, so that an export can always be stopped. Once the top window
// offers no Cancel (the export is saving), a second Ctrl-C ends the process at once (exit 3);
// SIGTERM and SIGHUP end it with 128 + the signal. Either way the staged files of the save are
// removed first, so the file they were to replace stays as it was. A question the command line
// answered Yes is not printed: the user already said so.
#pragma once

#include "host/ui/front.h"

#include <chrono>
#include <signal.h>
#include <string>
#include <termios.h>

namespace fenqar::host::ui {

struct TerminalOptions {
    bool assume_yes = false; // the answer to questions when there is no terminal to ask
    int input_fd = 0;
    int output_fd = 2;
    bool status_line = true; // false: windows draw nothing (Esc and Ctrl-C still work)
    std::string prefix = {}; // begins the front's own lines: warnings, the note below
    // One line after a question that no terminal could ask was answered No; "" for none.
    std::string refused_note = {};
};

class TerminalFront : public Front {
public:
    explicit TerminalFront(TerminalOptions options = {});
    ~TerminalFront() override;
    TerminalFront(const TerminalFront&) = delete;
    TerminalFront& operator=(const TerminalFront&) = delete;

    int message_box(const MessageBoxRequest& box) override;
    void warning(const std::string& text) override;
    void window_opened(Window& window) override;
    void window_closed(Window& window) override;
    std::vector<Input> poll_input(Window* top) override;
    std::optional<Input> wait_input(Window& top) override;
    // A Ctrl-C answers only the question its own delivery raised.
    void input_delivered() override { interrupt_asks_ = false; }

    // A window's status line: its visible texts and bars in reading order, without codes.
    static std::string status_text(const Window& window);
    // The answer given without a terminal: the affirmative button with assume_yes, else the
    // negative one (No, else Cancel, else Abort); the only button of an OK box.
    static int policy_answer(Button buttons, bool assume_yes);

private:
    void begin_keys();
    void end_keys();
    void draw(Window* top, bool force);
    void clear_line();
    void write(const std::string& text);
    std::optional<Input> read_keys(int timeout_ms);
    Input interrupt_input();
    int ask(const MessageBoxRequest& box);

    TerminalOptions options_;
    bool status_ = false; // a status line is drawn: wanted, and the error output is a terminal
    bool ask_ = false;    // questions are asked: the input and the error output are terminals
    bool keys_ = false;   // the input is a terminal
    bool interrupt_asks_ = false; // the input being delivered is a Ctrl-C
    int windows_ = 0;
    bool raw_ = false;
    bool handler_ = false;
    termios saved_{};
    struct sigaction old_interrupt_ {};
    struct sigaction old_terminate_ {};
    struct sigaction old_hangup_ {};
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
};

} // namespace fenqar::host::ui
