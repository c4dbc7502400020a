// What the user sees and does: the front behind the runtime's windows, message boxes and
// pointer. The terminal front serves the command line; the scripted front serves tests.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fenqar::host::ui {

class Window;

enum class Icon { Information, StopSign, Exclamation, Question, None };
enum class Button { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Pointer { Arrow, HourGlass, Beam, Cross, Hand, Help, SizeNS, SizeWE };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    Icon icon = Icon::Information;
    Button buttons = Button::OK;
    int default_button = 1; // from 1
};

// The captions of the buttons, first to last.
std::vector<std::string> button_captions(Button buttons);

// Something the user did that the message loop delivers to the top window.
struct Input {
    enum class Kind {
        cancel, // Esc, Ctrl-C or a close request: the window's Cancel button
        click,  // a press of the named button
    } kind = Kind::cancel;
    std::string control;
};

class Front {
public:
    virtual ~Front() = default;
    // The number of the button pressed, from 1.
    virtual int message_box(const MessageBoxRequest& box) = 0;
    virtual void window_opened(Window&) {}
    virtual void window_closed(Window&) {}
    virtual void pointer_changed(Pointer) {}
    // The input pending now, without waiting; `top` is the top window (or nullptr), which the
    // front may also repaint. Called by Yield.
    virtual std::vector<Input> poll_input(Window* top) = 0;
    // Waits for input for the top window while its loop has nothing else to do; nullopt when no
    // input can ever come (the loop then closes the window, so its opener resumes).
    virtual std::optional<Input> wait_input(Window& top) = 0;
    // An input has been delivered: what it raised (a question, say) is over.
    virtual void input_delivered() {}
    // Something the runtime could not do and went on without (a picture it cannot read).
    virtual void warning(const std::string&) {}
    virtual std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }
};

// The front in use (a terminal front until one is installed).
Front& front();
// Installs a front; answers the one it replaces.
std::unique_ptr<Front> install_front(std::unique_ptr<Front> front);

} // namespace fenqar::host::ui
