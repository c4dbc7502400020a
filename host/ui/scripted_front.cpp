/*
 * Plays the user from a script: boxes take queued answers or their default, and scheduled input is
 * released by counting polls. Callbacks run inside the call that triggers them, so a test can act
 * mid-run.
 */
#include "host/ui/scripted_front.h"

#include "host/ui/window.h"

namespace fenqar::host::ui {

int ScriptedFront::message_box(const MessageBoxRequest& box) {
    int answer = box.default_button;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back(Box{box.title, box.text, box.icon, box.buttons, box.default_button, answer});
    if (on_box) on_box(boxes_.back());
    return answer;
}

void ScriptedFront::window_opened(Window& window) {
    opened_.push_back(window.ClassName());
    if (on_window_opened) on_window_opened(window);
}

std::vector<Input> ScriptedFront::poll_input(Window*) {
    ++yields_;
    std::vector<Input> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        // Scheduled with n = 2 when yields_ is 3, an entry carries 5 and falls due at the second
        // poll.
        if (it->first <= yields_) {
            due.push_back(std::move(it->second));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

} // namespace fenqar::host::ui
