/*
 * Shows the top window as one status line, turns Esc and Ctrl-C into cancel input, and answers
 * message boxes by prompt or by a fixed policy. The first window opened installs the signal
 * handlers and sets the keyboard to unbuffered reading; closing the last one restores both. The
 * handlers share file-level flags with the polling code: polling tells them whether Cancel is
 * offered, and they tell it that Ctrl-C came. Those flags exist once per process, so only one
 * front should have windows open at a time.
 */
#include "host/ui/terminal_front.h"

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/ui/window.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fenqar::host::ui {

namespace {

// Raised by on_interrupt and consumed by take_interrupt in ordinary code, so the handler itself
// does no cancelling.
volatile std::sig_atomic_t interrupted = 0;

// What the signal handlers need, in plain storage: whether the top window offers Cancel (once
// it does not, the work is saving), the Ctrl-Cs since, and the terminal settings to restore.
volatile std::sig_atomic_t cancel_offered = 1;
volatile std::sig_atomic_t interrupts_unoffered = 0;
volatile std::sig_atomic_t terminal_raw = 0;
volatile std::sig_atomic_t line_drawn = 0;
int terminal_fd = 0;
int message_fd = 2;
termios terminal_saved{};

void say(const char* text) {
    // Uses write rather than stdio because it runs inside signal handlers, where buffered output
    // is not allowed. A failed write is ignored.
    ssize_t unused = ::write(message_fd, text, std::strlen(text));
    (void)unused;
}

// Leaves at once: staged files removed (the file they were to replace stays as it was), the
// terminal as it was found.
[[noreturn]] void leave(int code, const char* message) {
    base::remove_staged_files();
    // _exit skips destructors, so the work of end_keys and clear_line has to be repeated here from
    // the plain copies.
    if (terminal_raw) tcsetattr(terminal_fd, TCSANOW, &terminal_saved);
    if (line_drawn) say("\r\x1b[K");
    say(message);
    _exit(code);
}

extern "C" void on_interrupt(int) {
    // While nothing can be cancelled (the save), the second Ctrl-C gives up the export.
    if (!cancel_offered) {
        interrupts_unoffered = interrupts_unoffered + 1;
        if (interrupts_unoffered >= 2) leave(3, "fenqar: export cancelled\n");
        return;
    }
    interrupted = 1;
}

extern "C" void on_termination(int signal) {
    // Follows the shell convention for death by signal: SIGTERM, 15, exits with 143.
    leave(128 + signal, "fenqar: export stopped by a signal\n");
}

bool offers_cancel(const Window& window) {
    for (const Control* control : window.Controls())
        if (auto* button = dynamic_cast<const CommandButton*>(control))
            if (button->Cancel && button->Enabled && button->Visible) return true;
    return false;
}

bool take_interrupt() {
    if (interrupted == 0) return false;
    // Cleared on reading, so several Ctrl-Cs before one poll make a single cancel.
    interrupted = 0;
    return true;
}

// Columns a character takes on a terminal: full-width characters take two.
int columns_of(char32_t c) {
    // Characters outside these ranges count as one column, combining marks included.
    bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The text cut to `width` columns, at a character boundary.
std::string fit(const std::string& text, int width) {
    int used = 0;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence. The bytes E4 B8 AD have length 3
        // and decode to 0x4E2D, which takes two columns.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = b < 0x80 ? b : (b & 0x0F);
        for (size_t k = 1; k < len && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (len == 2) c &= 0x7FF;
        int w = columns_of(c);
        // Stops before a character that would only half fit: two wide characters in a width of 3
        // leave just the first.
        if (used + w > width) break;
        used += w;
        i += len;
    }
    // A sequence cut off at the end of the text can carry i past the size.
    return text.substr(0, std::min(i, text.size()));
}

// Line breaks and runs of blanks become one space.
std::string one_line(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Set only once something has been written, so leading blanks vanish, and trailing
            // ones are never followed by the character that would emit the space.
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// Turns CR LF pairs and lone CRs into LF: "a\r\nb\rc" becomes three lines.
std::string lines_of(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

TerminalFront::TerminalFront(TerminalOptions options) : options_(options) {
    const bool output_terminal = isatty(options_.output_fd) == 1;
    keys_ = isatty(options_.input_fd) == 1;
    status_ = output_terminal && options_.status_line;
    // Asking needs a terminal on both sides; with either redirected, policy_answer decides.
    ask_ = output_terminal && keys_;
}

// Also restores the terminal and the handlers when the front goes while windows are open.
TerminalFront::~TerminalFront() {
    clear_line();
    end_keys();
}

void TerminalFront::write(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(options_.output_fd, p, left);
        // A signal may interrupt the write, which is then retried, and a short write continues
        // where it stopped. Other failures drop the rest silently.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void TerminalFront::begin_keys() {
    // handler_ and raw_ are tracked apart, because Ctrl-C must work even when the input is no
    // terminal and no keys can be read.
    if (!handler_) {
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: a question being read gives way to Ctrl-C
        if (sigaction(SIGINT, &action, &old_interrupt_) == 0) handler_ = true;
        action.sa_handler = on_termination;
        sigaction(SIGTERM, &action, &old_terminate_);
        sigaction(SIGHUP, &action, &old_hangup_);
        interrupted = 0;
        cancel_offered = 1;
        interrupts_unoffered = 0;
        message_fd = options_.output_fd;
    }
    if (keys_ && !raw_ && tcgetattr(options_.input_fd, &saved_) == 0) {
        termios raw = saved_;
        // Without ICANON and ECHO a key arrives at once and unseen. ISIG is left alone, so Ctrl-C
        // still raises a signal.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With both at zero a read returns immediately, even with nothing typed.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(options_.input_fd, TCSANOW, &raw) == 0) raw_ = true;
        terminal_fd = options_.input_fd;
        terminal_saved = saved_;
        // Raised after the descriptor and the settings are stored, since leave restores from them
        // as soon as it sees the flag.
        terminal_raw = raw_ ? 1 : 0;
    }
}

void TerminalFront::end_keys() {
    if (raw_) {
        // Lowered first, so a signal from here on does not restore the settings a second time.
        terminal_raw = 0;
        tcsetattr(options_.input_fd, TCSANOW, &saved_);
        raw_ = false;
    }
    if (handler_) {
        sigaction(SIGINT, &old_interrupt_, nullptr);
        sigaction(SIGTERM, &old_terminate_, nullptr);
        sigaction(SIGHUP, &old_hangup_, nullptr);
        handler_ = false;
    }
}

void TerminalFront::clear_line() {
    // Called before other text is printed, which would otherwise run into the status line.
    if (drawn_) write("\r\x1b[K");
    drawn_ = false;
    line_drawn = 0;
}

std::string TerminalFront::status_text(const Window& window) {
    std::vector<const Control*> order(window.Controls().begin(), window.Controls().end());
    // Reading order: top to bottom, then left to right. The stable sort keeps controls at the same
    // place in creation order.
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        return a->Y != b->Y ? a->Y < b->Y : a->X < b->X;
    });
    std::string line;
    auto add = [&line](const std::string& part) {
        if (part.empty()) return;
        if (!line.empty()) line += "  ";
        line += part;
    };
    std::string cancel;
    for (const Control* control : order) {
        if (!control->Visible) continue;
        if (auto* text = dynamic_cast<const StaticText*>(control)) {
            add(one_line(text->Text));
        } else if (auto* bar = dynamic_cast<const HProgressBar*>(control)) {
            // At least 1, so a range with equal ends does not divide by zero. For 0 to 200 at 50
            // this fills 50 * 20 / 200 = 5 cells and shows 25%.
            const int span = std::max(1, bar->MaxPosition() - bar->MinPosition());
            const int done = bar->Position() - bar->MinPosition();
            const int cells = 20;
            const int filled = done * cells / span;
            add("[" + std::string(static_cast<size_t>(filled), '#') +
                std::string(static_cast<size_t>(cells - filled), '-') + "] " +
                std::to_string(done * 100 / span) + "%");
        } else if (auto* button = dynamic_cast<const CommandButton*>(control)) {
            if (button->Cancel && button->Enabled) cancel = one_line(button->Text);
        }
    }
    if (!cancel.empty()) add("(Esc: " + cancel + ")");
    return line;
}

void TerminalFront::draw(Window* top, bool force) {
    if (!status_) return;
    auto now = std::chrono::steady_clock::now();
    // Limits repainting to ten times a second however often the work yields. A line that was
    // cleared is redrawn without waiting.
    if (!force && drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    if (top == nullptr || !top->Visible) {
        clear_line();
        return;
    }
    winsize size{};
    int width = 80;
    if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width = size.ws_col;
    // One column stays free so the cursor does not wrap to a new line, where the carriage return
    // could no longer overwrite the text. The final sequence erases the rest of a longer earlier
    // line.
    write("\r" + fit(status_text(*top), width - 1) + "\x1b[K");
    drawn_ = true;
    line_drawn = 1;
}

// windows_ counts nested windows, so only the outermost one takes over the keyboard and signals.
void TerminalFront::window_opened(Window&) {
    // No frame yet: the window's open event has still to put its texts in.
    if (windows_++ == 0) begin_keys();
}

void TerminalFront::window_closed(Window&) {
    clear_line();
    if (--windows_ == 0) end_keys();
}

// Marks the cancel as coming from Ctrl-C, which message_box treats as consent to the question it
// raises. Esc leaves the mark off.
Input TerminalFront::interrupt_input() {
    interrupt_asks_ = true;
    return Input{Input::Kind::cancel, {}};
}

// The flag is tested before the poll, after it and after the read, because a signal can arrive at
// each of these points and cut the call short.
std::optional<Input> TerminalFront::read_keys(int timeout_ms) {
    if (take_interrupt()) return interrupt_input();
    if (!raw_) return std::nullopt;
    pollfd p{options_.input_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0) {
        if (take_interrupt()) return interrupt_input();
        return std::nullopt;
    }
    char buffer[64];
    // Read as a block so a key's whole sequence arrives together: an arrow key sends Esc and two
    // more bytes, giving n = 3, and is dropped like other keys.
    ssize_t n = read(options_.input_fd, buffer, sizeof buffer);
    if (take_interrupt()) return interrupt_input();
    // A lone Esc; a longer run starting with Esc is a key's escape sequence.
    if (n == 1 && buffer[0] == '\x1b') return Input{Input::Kind::cancel, {}};
    return std::nullopt;
}

std::vector<Input> TerminalFront::poll_input(Window* top) {
    // Refreshed at every poll, so the signal handler learns when the work disables its Cancel
    // button.
    cancel_offered = top == nullptr || offers_cancel(*top) ? 1 : 0;
    std::vector<Input> inputs;
    // A mark from an earlier Ctrl-C must not answer a question raised after this poll.
    interrupt_asks_ = false;
    if (std::optional<Input> input = read_keys(0)) inputs.push_back(*input);
    draw(top, false);
    return inputs;
}

std::optional<Input> TerminalFront::wait_input(Window& top) {
    cancel_offered = offers_cancel(top) ? 1 : 0;
    draw(&top, true);
    interrupt_asks_ = false;
    // No key can arrive here, so only a pending Ctrl-C counts. Otherwise nullopt makes the message
    // loop close the window.
    if (!raw_) {
        interrupt_asks_ = take_interrupt();
        return interrupt_asks_ ? std::optional<Input>(Input{}) : std::nullopt;
    }
    while (true) {
        // The short timeout lets the loop notice a window that is no longer open.
        if (std::optional<Input> input = read_keys(200)) return input;
        if (!top.IsOpen()) return std::nullopt;
    }
}

// Picks by caption in a fixed order of preference. YesNoCancel gives 1 for yes and 2 for no;
// AbortRetryIgnore gives 2, Retry, for yes and 1, Abort, for no.
int TerminalFront::policy_answer(Button buttons, bool assume_yes) {
    std::vector<std::string> captions = button_captions(buttons);
    auto index = [&captions](const char* caption) {
        auto it = std::find(captions.begin(), captions.end(), caption);
        return it == captions.end() ? 0 : static_cast<int>(it - captions.begin()) + 1;
    };
    if (captions.size() == 1) return 1;
    if (assume_yes) {
        for (const char* c : {"Yes", "OK", "Retry"})
            if (int i = index(c)) return i;
    }
    for (const char* c : {"No", "Cancel", "Abort"})
        if (int i = index(c)) return i;
    return 1;
}

int TerminalFront::ask(const MessageBoxRequest& box) {
    std::vector<std::string> captions = button_captions(box.buttons);
    std::string prompt;
    for (size_t i = 0; i < captions.size(); ++i) {
        if (i > 0) prompt += "/";
        prompt += captions[i];
    }
    // Needs a default between 1 and the button count, which MessageBox ensures.
    prompt += " [" + captions[static_cast<size_t>(box.default_button - 1)] + "]? ";
    const bool was_raw = raw_;
    // Back to line input, so the user sees and can edit the answer. terminal_raw stays set, as
    // leave would restore these same settings.
    if (was_raw) tcsetattr(options_.input_fd, TCSANOW, &saved_);
    int answer = 0;
    for (int attempt = 0; attempt < 3 && answer == 0; ++attempt) {
        write(prompt);
        std::string line;
        char c = 0;
        ssize_t n = 0;
        // Byte by byte, so input after the newline stays for the next question. Ctrl-C ends the
        // read with an error, because the handler does not restart it.
        while ((n = read(options_.input_fd, &c, 1)) == 1 && c != '\n')
            line.push_back(c);
        if (n <= 0 && line.empty()) {
            // End of input or Ctrl-C: the answer without a terminal.
            take_interrupt();
            write("\n");
            answer = policy_answer(box.buttons, false);
            break;
        }
        line = one_line(line);
        if (line.empty()) {
            answer = box.default_button;
            break;
        }
        const char first = base::lower_ascii(line[0]);
        // The first letter decides, in either case, and no button set has two captions starting
        // alike. For YesNo "n" gives 2, while "x" matches nothing and asks again, up to three
        // times in all.
        for (size_t i = 0; i < captions.size(); ++i)
            if (base::lower_ascii(captions[i][0]) == first) answer = static_cast<int>(i) + 1;
    }
    if (answer == 0) answer = box.default_button;
    if (was_raw) {
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(options_.input_fd, TCSANOW, &raw);
    }
    return answer;
}

int TerminalFront::message_box(const MessageBoxRequest& box) {
    clear_line();
    const bool question = box.buttons != Button::OK;
    int answer = 1;
    // With assume_yes and no terminal to ask on, the question is answered without printing
    // anything, unless a Ctrl-C raised it.
    if (question && !ask_ && options_.assume_yes && !interrupt_asks_) {
        answer = policy_answer(box.buttons, true);
        interrupt_asks_ = false;
        return answer;
    }
    std::string text;
    if (!box.title.empty()) text += box.title + "\n";
    text += lines_of(box.text);
    if (text.empty() || text.back() != '\n') text += "\n";
    write(text);
    if (question) {
        if (ask_) {
            answer = ask(box);
        } else {
            // The question a Ctrl-C raised is answered by that Ctrl-C.
            answer = policy_answer(box.buttons, interrupt_asks_);
            // Records the chosen caption after the text, as nobody typed it.
            write(button_captions(box.buttons)[static_cast<size_t>(answer - 1)] + "\n");
            if (!interrupt_asks_ && !options_.refused_note.empty())
                write(options_.prefix + options_.refused_note + "\n");
        }
    }
    // The mark serves one box only; a following question is decided on its own.
    interrupt_asks_ = false;
    return answer;
}

void TerminalFront::warning(const std::string& text) {
    clear_line();
    write(options_.prefix + "warning: " + text + "\n");
}

} // namespace fenqar::host::ui
