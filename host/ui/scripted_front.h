// A front for tests: it records every message box, answers from a queue, presses Cancel after a
// given number of yields and keeps a clock the test sets.
#pragma once

#include "host/ui/front.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fenqar::host::ui {

class ScriptedFront : public Front {
public:
    struct Box {
        std::string title, text;
        Icon icon;
        Button buttons;
        int default_button;
        int answer;
    };

    // Answers for the coming boxes, first in first out; a box without one gets its default.
    void answer(int button) { answers_.push_back(button); }
    // The n-th Yield from now (1: the next) presses the top window's Cancel.
    void press_cancel_after_yields(int n) { schedule(n, Input{Input::Kind::cancel, {}}); }
    // The n-th Yield from now presses the named button of the top window.
    void click_after_yields(int n, std::string control) {
        schedule(n, Input{Input::Kind::click, std::move(control)});
    }
    void set_now(std::chrono::system_clock::time_point t) { now_ = t; }
    void advance(std::chrono::seconds s) { now_ += s; }

    const std::vector<Box>& boxes() const { return boxes_; }
    int yields() const { return yields_; }
    const std::vector<Pointer>& pointers() const { return pointers_; }
    const std::vector<std::string>& opened_windows() const { return opened_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Runs when a window opens, before its open event.
    std::function<void(Window&)> on_window_opened;
    // Runs for every box, before its answer is taken (the box is already recorded).
    std::function<void(const Box&)> on_box;

    int message_box(const MessageBoxRequest& box) override;
    void window_opened(Window& window) override;
    void pointer_changed(Pointer pointer) override { pointers_.push_back(pointer); }
    void warning(const std::string& text) override { warnings_.push_back(text); }
    std::vector<Input> poll_input(Window* top) override;
    std::optional<Input> wait_input(Window&) override { return std::nullopt; }
    std::chrono::system_clock::time_point now() override { return now_; }

private:
    void schedule(int n, Input input) { scheduled_.push_back({yields_ + n, std::move(input)}); }

    std::deque<int> answers_;
    std::vector<std::pair<int, Input>> scheduled_; // at which yield count, what
    std::vector<Box> boxes_;
    std::vector<Pointer> pointers_;
    std::vector<std::string> opened_;
    std::vector<std::string> warnings_;
    int yields_ = 0;
    std::chrono::system_clock::time_point now_{};
};

} // namespace fenqar::host::ui
