// The scripted front installed for one test, and a run of code inside an open progress window.
#pragma once

#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/front/n_fenqar_resource.h"
#include "fenqar/front/w_fenqar_progress.h"
#include "host/ui/runtime.h"
#include "host/ui/scripted_front.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fenqar::test {

class ScriptedFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = std::make_unique<host::ui::ScriptedFront>();
        script = f.get();
        script->set_now(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                        std::chrono::hours{9});
        previous = host::ui::install_front(std::move(f));
    }
    void TearDown() override { host::ui::install_front(std::move(previous)); }

    host::ui::ScriptedFront* script = nullptr;
    std::unique_ptr<host::ui::Front> previous;
};

// Opens the progress window of `progress` and runs `body` as the posted export run; the window
// is closed afterwards unless the body closed it.
inline void run_in_window(n_fenqar_progress& progress, n_fenqar_resource& res,
                          const std::function<void()>& body, bool close = true) {
    host::ui::NonVisualObject requestor;
    requestor.define_event("ue_process_export", [&](host::ui::EventArgs&) {
        body();
        if (close) progress.of_close_progress();
        return 0L;
    });
    progress.of_setrequestor(&requestor, &res);
    progress.of_open_progress();
}

} // namespace fenqar::test
