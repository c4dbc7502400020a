// The front of the command line: a window shows as one status line on the error output when
// that is a terminal; Esc (when the input is a terminal) and Ctrl-C press the top window's
// Cancel; message boxes are printed, and a question is answered from the terminal or, without
// one, by the policy the command line gives (No unless it says yes).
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
};

class TerminalFront : public Front {
public:
    explicit TerminalFront(TerminalOptions options = {});
    ~TerminalFront() override;
    TerminalFront(const TerminalFront&) = delete;
    TerminalFront& operator=(const TerminalFront&) = delete;

    int message_box(const MessageBoxRequest& box) override;
    void window_opened(Window& window) override;
    void window_closed(Window& window) override;
    std::vector<Input> poll_input(Window* top) override;
    std::optional<Input> wait_input(Window& top) override;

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
    int ask(const MessageBoxRequest& box);

    TerminalOptions options_;
    bool status_ = false; // the error output is a terminal
    bool keys_ = false;   // the input is a terminal
    int windows_ = 0;
    bool raw_ = false;
    bool handler_ = false;
    termios saved_{};
    struct sigaction old_interrupt_ {};
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
};

} // namespace fenqar::host::ui
