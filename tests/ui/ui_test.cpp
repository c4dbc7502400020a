// The runtime's services through the scripted front: events, the modal loop, Yield and Cancel,
// message boxes, controls, user objects, units and the environment.
#include "host/ui/runtime.h"
#include "host/ui/scripted_front.h"
#include "host/win32/win32.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ui = fenqar::host::ui;
using ui::EventArg;
using ui::EventArgs;

namespace {

// The scripted front stands in for the real one while a test runs. install_front takes ownership
// of the new front and hands back the one it replaces, which the fixture keeps so that TearDown
// can put it back and later tests start from the same state.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = std::make_unique<ui::ScriptedFront>();
        // The raw pointer has to be taken before std::move empties f; afterwards the runtime owns
        // the front.
        script = f.get();
        previous = ui::install_front(std::move(f));
    }
    void TearDown() override { ui::install_front(std::move(previous)); }

    // Not owned. It is valid from SetUp until TearDown replaces the front.
    ui::ScriptedFront* script = nullptr;
    std::unique_ptr<ui::Front> previous;
};

// A worker that the window's open event posts its work to, as a response window does.
class Worker : public ui::NonVisualObject {
public:
    // Steps in the order they ran. Tests compare the whole vector, so an extra, missing or swapped
    // step fails.
    std::vector<std::string> log;
};

// A window like the progress window: a bar, a text and a Cancel button that asks first.
class ProgressLike : public ui::Window {
public:
    // The handlers capture this, so the window must stay at one address once it is built. The
    // controls are members with initialisers and exist before this body touches them.
    ProgressLike() : ui::Window("w_progress_like") {
        cb_cancel.Text = "Cancel";
        cb_cancel.Cancel = true;
        // Button 2 (No) is the default and leaves the window as it was. Any other answer disables
        // the button, sets the flag and hides the window without closing it: the worker has to
        // notice the flag and call Close itself.
        cb_cancel.define_event("clicked", [this](EventArgs&) {
            int answer = ui::MessageBox("Tips", "Do you want to cancel?", ui::Icon::Question,
                                        ui::Button::YesNo, 2);
            if (answer == 2) return 0L;
            cb_cancel.Enabled = false;
            cancelled = true;
            Hide();
            return 0L;
        });
        // Runs while the window opens. The parameter is copied out of the shared Message object
        // into the window's own field, where tests can still read it after the window has closed.
        define_event("open", [this](EventArgs&) {
            parm = ui::Message.PowerObjectParm;
            if (parm == nullptr) {
                ui::Close(*this);
                return 0L;
            }
            st_1.Text = "Working";
            // Posting instead of triggering lets the open event return first; the work then runs
            // from the modal loop, with the window already open.
            ui::PostEvent(parm, "ue_Process"); // names match without regard to case
            return 0L;
        });
    }

    ui::Picture p_1{*this, "p_1"};
    ui::CommandButton cb_cancel{*this, "cb_cancel"};
    ui::StaticText st_1{*this, "st_1"};
    ui::HProgressBar hpb_1{*this, "hpb_1"};
    // Not owned. Null before the open event and also when the window was opened without a
    // parameter.
    ui::HostObject* parm = nullptr;
    // Set by the clicked handler alone, during a Yield of the worker, which polls it between
    // steps.
    bool cancelled = false;
};

} // namespace

// Two results are kept apart: TriggerEvent itself returns 1 because the event ran, while the
// handler's own value, here the length 3 of "abc", comes back through the last pointer.
TEST_F(UiFixture, TriggeredEventsByNameWithValueAndReferenceArguments) {
    ui::NonVisualObject receiver;
    receiver.define_event("ue_savesheet", [](EventArgs& args) {
        if (args.size() != 3) return -1L;
        *args[0].get<uint32_t>() += 1; // by reference: the caller sees it
        *args[1].get<long>() = 99;     // by value: the event's own copy
        return static_cast<long>(args[2].get<std::string>()->size());
    });
    uint32_t sheet = 7;
    long index = 2;
    std::string name = "abc";
    long result = 0;
    EXPECT_EQ(ui::TriggerEvent(&receiver, "UE_SaveSheet",
                               {EventArg::ref(sheet), EventArg::value(index), EventArg::ref(name)},
                               &result),
              1);
    // The handler raised sheet from 7 to 8 through the reference; its 99 went into a copy, so
    // index is still 2.
    EXPECT_EQ(sheet, 8u);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(result, 3);
    // Arguments of another type are not there.
    EventArgs args{EventArg::value(1.5)};
    // The type must match exactly. A double asked for as long gives null, not a converted 1, so a
    // handler that cannot be sure of its argument types must test the pointer before using it.
    EXPECT_EQ(args[0].get<long>(), nullptr);
    EXPECT_NE(args[0].get<double>(), nullptr);
}

// A missing event and a null receiver both give -1, and the result variable is not written: the
// caller's 42 survives and can serve as its default.
TEST_F(UiFixture, EventsMissingOnTheReceiverAreAcceptedSilently) {
    ui::NonVisualObject plain;
    long result = 42;
    uint32_t sheet = 1;
    EXPECT_EQ(ui::TriggerEvent(&plain, "ue_savesheet", {EventArg::ref(sheet)}, &result), -1);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(sheet, 1u);
    EXPECT_EQ(ui::TriggerEvent(nullptr, "ue_savesheet"), -1);
    EXPECT_EQ(ui::PostEvent(&plain, "ue_savesheet"), -1);
    EXPECT_EQ(ui::PostEvent(nullptr, "ue_savesheet"), -1);
    // Yield reports whether it ran something, so false shows that the refused posts above left no
    // entry in the queue.
    EXPECT_FALSE(ui::Yield()); // nothing was queued
    EXPECT_TRUE(script->boxes().empty());
}

TEST_F(UiFixture, PostedEventsRunAfterTheCurrentEventAndNeverOnADeadObject) {
    Worker worker;
    worker.define_event("ue_later", [&worker](EventArgs& args) {
        worker.log.push_back("later " + std::to_string(*args[0].get<int>()));
        return 0L;
    });
    worker.define_event("ue_now", [&worker](EventArgs&) {
        // PostEvent returns 1 at once and the handler goes on, which is why "now" is logged before
        // "later 1".
        EXPECT_EQ(ui::PostEvent(&worker, "ue_later", {EventArg::value(1)}), 1);
        worker.log.push_back("now");
        return 0L;
    });
    ui::TriggerEvent(&worker, "ue_now");
    EXPECT_EQ(worker.log, (std::vector<std::string>{"now"}));
    int local = 5;
    // A posted event may run after the caller's variables are gone, so a reference argument is
    // refused and nothing is queued. The Yield below therefore logs a single "later 1".
    EXPECT_EQ(ui::PostEvent(&worker, "ue_later", {EventArg::ref(local)}), -1); // would dangle
    EXPECT_TRUE(ui::Yield());
    EXPECT_EQ(worker.log, (std::vector<std::string>{"now", "later 1"}));

    auto doomed = std::make_unique<Worker>();
    bool ran = false;
    doomed->define_event("ue_later", [&ran](EventArgs&) {
        ran = true;
        return 0L;
    });
    ui::PostEvent(doomed.get(), "ue_later");
    // The receiver dies between the post and the Yield. Its queued event is dropped without
    // running, and Yield returns false as for an empty queue.
    doomed.reset();
    EXPECT_FALSE(ui::Yield());
    EXPECT_FALSE(ran);
}

// The full path of a response window: the open event posts the work, the modal loop picks it up,
// the work closes the window, and only then does OpenWithParm return.
TEST_F(UiFixture, ModalLoopRunsThePostedEventThatClosesTheWindow) {
    ProgressLike window;
    Worker worker;
    worker.define_event("ue_process", [&](EventArgs&) {
        worker.log.push_back(window.IsOpen() ? "run in open window" : "run without window");
        window.hpb_1.Position(window.hpb_1.MaxPosition());
        // Close does not cut the running handler short: "after close" is still logged, and before
        // "returned".
        ui::Close(window);
        worker.log.push_back("after close");
        return 0L;
    });
    // The callback uses locals of this test, so they must outlive both openings below.
    script->on_window_opened = [&](ui::Window& w) {
        worker.log.push_back("opened " + w.ClassName());
    };
    EXPECT_EQ(ui::OpenWithParm(window, &worker), 1);
    worker.log.push_back("returned");
    EXPECT_EQ(worker.log, (std::vector<std::string>{"opened w_progress_like", "run in open window",
                                                    "after close", "returned"}));
    EXPECT_EQ(window.parm, &worker);
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(window.st_1.Text, "Working");
    // Opening without a parameter: the open event closes it, and nothing is posted.
    ProgressLike empty;
    // The call still answers 1 when the window closes itself in its open event; callers can't tell
    // the two cases apart by the result.
    EXPECT_EQ(ui::OpenWithParm(empty, nullptr), 1);
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_FALSE(ui::Yield());
}

// With no events, controls or posted work, a modal loop would wait forever. The scripted front
// ends it instead, closing the window, so an unattended run can finish.
TEST_F(UiFixture, AWindowNothingCanCloseDoesNotHangItsOpener) {
    ui::Window idle("w_idle");
    EXPECT_EQ(ui::Open(idle), 1);
    EXPECT_FALSE(idle.IsOpen());
}

// A press of Cancel reaches the window only while the worker yields. It fires the clicked event,
// whose box takes the scripted answer: 1 goes through with the cancel, 2 keeps working.
TEST_F(UiFixture, CancelIsDeliveredThroughYield) {
    struct Case {
        int answer;
        bool cancelled;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        ProgressLike window;
        Worker worker;
        int yields_until_cancel = 0;
        worker.define_event("ue_process", [&](EventArgs&) {
            // With answer 1 the third Yield sets the flag, the counter becomes 3 and the condition
            // ends the loop. With answer 2 the flag stays false and all 10 rounds run.
            for (int i = 1; i <= 10 && !window.cancelled; ++i) {
                ui::Yield();
                yields_until_cancel = i;
            }
            // Needed after a cancel too, because the clicked handler only hid the window and the
            // modal loop is still waiting for it to close.
            ui::Close(window);
            return 0L;
        });
        // The script has to be set up first: OpenWithParm does not return until the window is
        // closed.
        script->press_cancel_after_yields(3);
        script->answer(c.answer);
        ui::OpenWithParm(window, &worker);
        EXPECT_EQ(window.cancelled, c.cancelled);
        EXPECT_EQ(yields_until_cancel, c.cancelled ? 3 : 10);
        EXPECT_EQ(window.cb_cancel.Enabled, !c.cancelled);
        // The list grows over both cases, so back() is the newest box. The assert keeps back()
        // from being called on an empty list.
        ASSERT_FALSE(script->boxes().empty());
        const auto& box = script->boxes().back();
        EXPECT_EQ(box.title, "Tips");
        EXPECT_EQ(box.text, "Do you want to cancel?");
        EXPECT_EQ(box.icon, ui::Icon::Question);
        EXPECT_EQ(box.buttons, ui::Button::YesNo);
        EXPECT_EQ(box.default_button, 2);
        EXPECT_EQ(box.answer, c.answer);
    }
}

TEST_F(UiFixture, ADisabledCancelIgnoresPressesAndCloseRequests) {
    ProgressLike window;
    Worker worker;
    worker.define_event("ue_process", [&](EventArgs&) {
        // Disabled before the first Yield, so both scripted inputs find the button already off.
        window.cb_cancel.Enabled = false; // saving: the export can no longer be cancelled
        ui::Yield();
        ui::Yield();
        EXPECT_TRUE(window.IsOpen());
        ui::Close(window);
        return 0L;
    });
    // Two routes to the same button: a cancel press at the first Yield and a click by name at the
    // second. No box and no flag mean the clicked event ran for neither.
    script->press_cancel_after_yields(1);
    script->click_after_yields(2, "cb_cancel");
    ui::OpenWithParm(window, &worker);
    EXPECT_TRUE(script->boxes().empty());
    EXPECT_FALSE(window.cancelled);
}

// Without a Cancel button, a cancel press becomes a request to close the window, and closequery
// decides: 1 keeps it open, 0 lets it go.
TEST_F(UiFixture, CloseRequestWithoutACancelButton) {
    ui::Window plain("w_plain");
    Worker worker;
    // Captured by reference, so the worker can change the answer between the two presses.
    long refuse = 1;
    plain.define_event("closequery", [&](EventArgs&) { return refuse; });
    worker.define_event("ue_run", [&](EventArgs&) {
        ui::Yield();
        EXPECT_TRUE(plain.IsOpen()); // closequery refused
        refuse = 0;
        // The count starts at this call, not at the start of the test: the press comes with the
        // next Yield.
        script->press_cancel_after_yields(1);
        ui::Yield();
        EXPECT_FALSE(plain.IsOpen());
        return 0L;
    });
    // The event returns the 1 from PostEvent. That value does not stop the opening, as the worker
    // then finds the window open.
    plain.define_event(
        "open", [&](EventArgs&) { return static_cast<long>(ui::PostEvent(&worker, "ue_run")); });
    script->press_cancel_after_yields(1);
    ui::Open(plain);
    EXPECT_FALSE(plain.IsOpen());
}

TEST_F(UiFixture, MessageBoxesAreRecordedAndAnsweredFromTheQueue) {
    script->answer(1);
    EXPECT_EQ(ui::MessageBox("warning", "The file exists", ui::Icon::Question, ui::Button::YesNo),
              1);
    // The first box used up the queued answer. This one names no buttons, is recorded as an OK box
    // and answers its default, 1.
    EXPECT_EQ(ui::MessageBox("warning", "Could not create", ui::Icon::StopSign), 1);
    // An empty queue answers the default button; a default outside the buttons is the first.
    EXPECT_EQ(ui::MessageBox("t", "q", ui::Icon::Question, ui::Button::YesNo, 2), 2);
    // YesNo has two buttons, so 7 is replaced by 1 before the box is recorded; boxes()[3] below
    // shows 1, not 7.
    EXPECT_EQ(ui::MessageBox("t", "q", ui::Icon::Question, ui::Button::YesNo, 7), 1);
    // An answer that is no button gives the default.
    script->answer(5);
    EXPECT_EQ(ui::MessageBox("t", "q", ui::Icon::Question, ui::Button::YesNoCancel, 3), 3);
    ASSERT_EQ(script->boxes().size(), 5u);
    EXPECT_EQ(script->boxes()[0].title, "warning");
    EXPECT_EQ(script->boxes()[0].text, "The file exists");
    EXPECT_EQ(script->boxes()[1].icon, ui::Icon::StopSign);
    EXPECT_EQ(script->boxes()[1].buttons, ui::Button::OK);
    EXPECT_EQ(script->boxes()[3].default_button, 1);
    EXPECT_EQ(ui::button_captions(ui::Button::YesNoCancel),
              (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

// The position is kept inside the range: setting 150 gives 100, setting -3 gives 0, and narrowing
// the range pulls the position along.
TEST_F(UiFixture, ProgressBar) {
    ui::Window w("w");
    ui::HProgressBar bar(w, "hpb_1");
    EXPECT_EQ(bar.MinPosition(), 0);
    EXPECT_EQ(bar.MaxPosition(), 100);
    EXPECT_EQ(bar.SetStep(), 1);
    bar.Position(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.Position(-3);
    EXPECT_EQ(bar.Position(), 0);
    bar.MaxPosition(51);
    // One step of 1 from 50 reaches the new maximum of 51.
    bar.Position(50);
    EXPECT_EQ(bar.StepIt(), 51);
    EXPECT_EQ(bar.StepIt(), 51); // a full bar stays full
    bar.SetStep(10);
    // The position stood at 51 and drops to the new maximum of 20.
    EXPECT_EQ(bar.SetRange(0, 20), 1);
    EXPECT_EQ(bar.Position(), 20);
    // An empty range is refused and the old one, 0 to 20, stays.
    EXPECT_EQ(bar.SetRange(5, 5), -1);
    EXPECT_EQ(bar.MaxPosition(), 20);
    bar.Position(0);
    // From 0 the step of 10 gives 10, so the step survived the range change.
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(w.Controls().size(), 1u);
}

TEST_F(UiFixture, UserObjectsOnAnOpenWindow) {
    // A plain type with no base class, which counts its destructions so the test can see exactly
    // when the window lets go of it.
    struct Probe {
        explicit Probe(int* d) : destroyed(d) {}
        ~Probe() { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    ui::Window w("w_host");
    w.Width = 1819;
    EXPECT_EQ(w.OpenUserObject(std::make_unique<Probe>(&destroyed), 0, 0), nullptr);
    EXPECT_EQ(destroyed, 1); // refused: the window is not open
    w.define_event("open", [&](EventArgs&) {
        // 1819 - 40 = 1779, the x that is read back below.
        Probe* first = w.OpenUserObject(std::make_unique<Probe>(&destroyed), w.Width - 40, 0);
        EXPECT_NE(first, nullptr);
        // The start values differ from the expected 1779 and 0, so a position that was not written
        // would show.
        int x = 0, y = -1;
        EXPECT_TRUE(w.UserObjectPosition(first, &x, &y));
        EXPECT_EQ(x, 1779);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(w.CloseUserObject(first), 1);
        EXPECT_EQ(destroyed, 2);
        // The object is gone and the pointer is used only for comparison; the second close finds
        // no match and gives -1.
        EXPECT_EQ(w.CloseUserObject(first), -1);
        w.OpenUserObject(std::make_unique<Probe>(&destroyed), 0, 0);
        EXPECT_EQ(w.UserObjectCount(), 1u);
        ui::Close(w); // closing the window destroys what is still open on it
        EXPECT_EQ(destroyed, 3);
        return 0L;
    });
    ui::Open(w);
}

// SetPointer returns the pointer it replaces, so a caller can restore it later. The front logs
// both changes in order.
TEST_F(UiFixture, PointerAndClock) {
    EXPECT_EQ(ui::SetPointer(ui::Pointer::HourGlass), ui::Pointer::Arrow);
    EXPECT_EQ(ui::SetPointer(ui::Pointer::Arrow), ui::Pointer::HourGlass);
    EXPECT_EQ(script->pointers(),
              (std::vector<ui::Pointer>{ui::Pointer::HourGlass, ui::Pointer::Arrow}));
    auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // The scripted clock stands still until advance is called, which allows exact comparison of
    // times.
    script->set_now(t);
    EXPECT_EQ(ui::Now(), t);
    script->advance(std::chrono::seconds(30));
    EXPECT_EQ(ui::Now() - t, std::chrono::seconds(30));
}

TEST(UiUnits, ConversionsRoundToNearest) {
    // Conversions depend on this variable, so the table below needs it unset: there 32 units are 7
    // pixels across and 4 units are 1 pixel down.
    unsetenv("FENQAR_DPI");
    using ui::ConvertType;
    struct Case {
        int value;
        ConvertType type;
        int expected;
    } cases[] = {
        {7, ConvertType::XPixelsToUnits, 32},         {1, ConvertType::XPixelsToUnits, 5},
        {96, ConvertType::XPixelsToUnits, 439},       {-7, ConvertType::XPixelsToUnits, -32},
        {3, ConvertType::YPixelsToUnits, 12},         {32, ConvertType::XUnitsToPixels, 7},
        {100, ConvertType::XUnitsToPixels, 22},       {1819, ConvertType::XUnitsToPixels, 398},
        {10, ConvertType::YUnitsToPixels, 3},         {-10, ConvertType::YUnitsToPixels, -3},
        {9, ConvertType::YUnitsToPixels, 2},          {496, ConvertType::YUnitsToPixels, 124},
        {100000, ConvertType::YUnitsToPixels, 25000},
    };
    // Halves round away from zero: 10 / 4 = 2.5 gives 3 and -10 gives -3, while 9 / 4 = 2.25 gives
    // 2. Across, 96 * 32 / 7 = 438.9 gives 439.
    for (const Case& c : cases) {
        bool to_units =
            c.type == ConvertType::XPixelsToUnits || c.type == ConvertType::YPixelsToUnits;
        int got =
            to_units ? ui::PixelsToUnits(c.value, c.type) : ui::UnitsToPixels(c.value, c.type);
        EXPECT_EQ(got, c.expected) << c.value << " " << static_cast<int>(c.type);
    }
    // A conversion type of the opposite direction is refused with -1.
    EXPECT_EQ(ui::PixelsToUnits(7, ConvertType::XUnitsToPixels), -1);
    EXPECT_EQ(ui::UnitsToPixels(7, ConvertType::YPixelsToUnits), -1);
    // At 120 DPI the pixels grow by 120 / 96: 384 units are 96 pixels by default and 120 here. The
    // new value takes effect at once, so it is not cached from the calls above.
    setenv("FENQAR_DPI", "120", 1);
    EXPECT_EQ(ui::UnitsToPixels(384, ConvertType::YUnitsToPixels), 120);
    EXPECT_EQ(ui::PixelsToUnits(120, ConvertType::YPixelsToUnits), 384);
    unsetenv("FENQAR_DPI");
}

TEST(UiEnvironment, VersionProgramHandleAndFiles) {
    ui::Environment env;
    EXPECT_EQ(ui::GetEnvironment(env), 1);
    EXPECT_EQ(env.PBMajorRevision, 12);
    EXPECT_EQ(env.PBMinorRevision, 6);
    EXPECT_TRUE(env.PBUnicode);
    uint32_t handle = ui::ApplicationHandle();
    EXPECT_NE(handle, 0u);
    char path[4096];
    ASSERT_GT(fenqar::win32::GetModuleFileNameW(handle, path, sizeof path), 0u);
    // The kernel's own link to the running program serves as the independent answer.
    EXPECT_EQ(std::string(path), std::filesystem::read_symlink("/proc/self/exe").string());

    // The process id keeps runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("fenqar_ui_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the link and the checks.
    std::ofstream(dir / "file.txt") << "x";
    std::filesystem::create_symlink(dir / "file.txt", dir / "link.txt");
    EXPECT_TRUE(ui::FileExists((dir / "file.txt").string()));
    EXPECT_TRUE(ui::FileExists((dir / "link.txt").string()));
    // Links to files count as files, but a folder does not, although the path exists.
    EXPECT_FALSE(ui::FileExists(dir.string()));
    EXPECT_FALSE(ui::FileExists((dir / "missing").string()));
    EXPECT_FALSE(ui::FileExists(""));
    std::filesystem::remove_all(dir);
}
