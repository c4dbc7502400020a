// The progress object and its window: the bar's two modes, the closing steps, the
// remaining-time estimate, the clock, Cancel and the window's texts.
#include "host/ui/terminal_front.h"
#include "tests/front/front_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

using namespace std::chrono_literals;
using test::run_in_window;

// Drives the progress object and its window on a scripted front whose clock moves only when told
// to, so bar positions, time estimates and cancelling can be checked exactly. Most checks run
// inside run_in_window, because the window and bar pointers are set only while the window is open.
// There of_intial_progress fixes the scale, of_progress counts reported units and lets the front
// act, and of_stepit makes the closing steps. The estimate weighs the time passed against the
// distance the bar has moved.
class Progress : public test::ScriptedFrontTest {
protected:
    n_fenqar_resource res;
    n_fenqar_progress progress;
    void SetUp() override {
        test::ScriptedFrontTest::SetUp();
        res.of_setlanguage("EN");
    }
};

TEST_F(Progress, Defaults) {
    EXPECT_FALSE(progress.ib_cancel);
    EXPECT_FALSE(progress.ib_writepictures);
    EXPECT_TRUE(progress.ib_writebkcolor);
    EXPECT_TRUE(progress.ib_freezetitles);
    EXPECT_TRUE(progress.ib_processsparse);
    EXPECT_EQ(progress.ii_result, 0);
}

// One table of totals and reserves: the bar after the reports of one unit each, after the
// closing steps, and the bar's maximum.
TEST_F(Progress, BarModes) {
    struct Case {
        long total;
        int reserve;
        int start;       // the bar's position before initialisation
        long units;      // reports of one unit
        int after_units; // the bar's position then
        int steps;       // of_stepit calls
        int after_steps;
        int max;
    } cases[] = {
        {250, 3, 0, 250, 97, 4, 100, 100},  // scaled: every third unit, the jump, 3 steps
        {100, 3, 0, 100, 100, 1, 101, 101}, // direct, maximum total + 1
        {50, 6, 0, 50, 50, 3, 51, 51},
        {50, 100, 0, 5, 5, 2, 5, 100}, // no points left: not initialised, steps ignored
        {50, 3, 97, 2, 99, 2, 99, 100},
        {250, 3, 0, 400, 97, 0, 97, 100}, // reports past the total move the bar no further
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no scale or count carries over from the one before.
        n_fenqar_progress p;
        run_in_window(p, res, [&] {
            // The position has to be set first, because the initialisation works from where the
            // bar stands.
            p.iu_hpb->Position(c.start);
            // The reports share what the reserve and the present position leave of 100. 250/3 from
            // 0 leaves 97 points; at one point per third unit, 249 units give only 83, yet the bar
            // stands at 97 once all 250 are in. 50/3 from 97 leaves none, and two units then
            // simply move it to 99.
            p.of_intial_progress(c.total, c.reserve);
            for (long i = 0; i < c.units; ++i)
                p.of_progress(1);
            EXPECT_EQ(p.iu_hpb->Position(), c.after_units) << c.total << "/" << c.reserve;
            // Steps beyond the maximum have no effect: with 50/6 three steps are made from 50, but
            // the bar stops at 51.
            for (int i = 0; i < c.steps; ++i)
                p.of_stepit();
            EXPECT_EQ(p.iu_hpb->Position(), c.after_steps) << c.total << "/" << c.reserve;
            EXPECT_EQ(p.iu_hpb->MaxPosition(), c.max) << c.total << "/" << c.reserve;
        });
    }
}

TEST_F(Progress, ScaledModeMovesEveryThirdUnit) {
    run_in_window(progress, res, [&] {
        progress.of_intial_progress(250, 3);
        // 100 less the reserve of 3.
        EXPECT_EQ(progress.il_progress_max, 97);
        // 250 units over 97 points are about 2.6 units a point, rounded up to 3 so that the bar
        // cannot run past its share.
        EXPECT_EQ(progress.li_step_count, 3);
        std::vector<int> positions;
        for (int i = 0; i < 7; ++i) {
            progress.of_progress(1);
            positions.push_back(progress.iu_hpb->Position());
        }
        EXPECT_EQ(positions, (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
    });
}

TEST_F(Progress, NothingReportedDoesNotYield) {
    run_in_window(progress, res, [&] {
        progress.of_intial_progress(50, 3);
        const int yields = script->yields();
        progress.of_progress(0);
        progress.of_progress(-5);
        // Zero and negative amounts are dropped before the yield, so such a call gives Cancel no
        // chance to land.
        EXPECT_EQ(script->yields(), yields);
        EXPECT_EQ(progress.iu_hpb->Position(), 0);
        // Two units in one call yield once: the yield belongs to the call, not to the unit.
        progress.of_progress(2);
        EXPECT_EQ(script->yields(), yields + 1);
    });
}

TEST_F(Progress, StepsIgnoredBeforeInitialisation) {
    run_in_window(progress, res, [&] {
        progress.of_stepit();
        EXPECT_EQ(progress.iu_hpb->Position(), 0);
    });
}

// The estimate after `elapsed` seconds with the bar `points` ahead of its start.
std::string estimate(test::ScriptedFrontTest& t, host::ui::ScriptedFront& script,
                     n_fenqar_resource& res, long elapsed, int points) {
    (void)t;
    // An object of its own, so that the waiting time between estimates and the text of an earlier
    // case play no part.
    n_fenqar_progress p;
    std::string text;
    run_in_window(p, res, [&] {
        p.of_intial_progress(100, 0);
        // The bar is placed directly, which gives exact points without going through of_progress.
        p.iu_hpb->Position(points);
        script.advance(std::chrono::seconds(elapsed));
        p.of_calcremaintimes();
        // The text has to be copied here, since the window pointer is null once run_in_window has
        // closed the window.
        text = p.iw_progress->st_remain.Text;
    });
    return text;
}

TEST_F(Progress, RemainingTimeTexts) {
    // The estimate is the time per point so far multiplied by the points left to 100, rounded to
    // the nearest 5 seconds. For 7 s and 3 points that is 7 / 3 * 97, about 226 s, shown as 225 s
    // or 3 minutes 45 seconds.
    struct Case {
        long elapsed;
        int points;
        const char* text;
    } cases[] = {
        {30, 20, "Remaining times:  2 Minutes 0 Seconds"},
        {7, 3, "Remaining times:  3 Minutes 45 Seconds"},
        {3700, 50, "Remaining times:  1 Hour 1 Minute 40 Seconds"},
        {3600, 50, "Remaining times:  1 Hour 0 Minutes 0 Seconds"},
        {98, 98, ""},                            // 2 s rounds to 0: nothing shown
        {97, 97, "Remaining times:  5 Seconds"}, // 3 s shows as 5
        {5, 50, ""},                             // within the first 6 seconds
        {30, 0, ""},                             // the bar has not moved
    };
    for (const Case& c : cases)
        EXPECT_EQ(estimate(*this, *script, res, c.elapsed, c.points), c.text)
            << c.elapsed << " s, " << c.points << " points";
}

TEST_F(Progress, EstimateGateAndEarlierTextStays) {
    run_in_window(progress, res, [&] {
        progress.of_intial_progress(100, 0);
        progress.iu_hpb->Position(20);
        script->advance(30s);
        progress.of_calcremaintimes();
        const auto last = progress.idt_last;
        EXPECT_EQ(progress.iw_progress->st_remain.Text, "Remaining times:  2 Minutes 0 Seconds");
        // Only 4 s have passed since the last estimate, inside the 6 second gate, so the new bar
        // position must not reach the text.
        script->advance(4s);
        progress.iu_hpb->Position(90);
        progress.of_calcremaintimes();
        EXPECT_EQ(progress.idt_last, last); // the gate returned at once
        EXPECT_EQ(progress.iw_progress->st_remain.Text, "Remaining times:  2 Minutes 0 Seconds");
        // 4 and 3 make 7 s since the last estimate, which opens the gate. 37 s for 99 points leave
        // about 0.4 s for the last one, and that rounds to 0.
        script->advance(3s);
        progress.iu_hpb->Position(99); // estimates 0: the gate re-arms, the text stays
        progress.of_calcremaintimes();
        EXPECT_NE(progress.idt_last, last);
        EXPECT_EQ(progress.iw_progress->st_remain.Text, "Remaining times:  2 Minutes 0 Seconds");
    });
}

TEST(ProgressClock, SecondsAfterAcrossDays) {
    using namespace std::chrono;
    // The last day of a year, so that the next day also crosses the month and the year.
    const sys_days day{year{2026} / 12 / 31};
    // The result is signed: an end that lies before the start gives a negative count, also across
    // days.
    struct Case {
        sys_seconds start, end;
        long seconds;
    } cases[] = {
        {day + 23h + 59min + 50s, day + days{1} + 10s, 20},
        {day + 10h, day + days{2} + 10h, 2 * 86400},
        {day + days{1} + 10s, day + 23h + 59min + 50s, -20},
        {day + 10h, day + 10h + 5s, 5},
        {day + 10h, day - days{3} + 9h, -(3 * 86400 + 3600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n_fenqar_progress::of_secondsafter(c.start, c.end), c.seconds);
    // Parts of a second do not count.
    EXPECT_EQ(n_fenqar_progress::of_secondsafter(day + 999ms, day + 1s), 1);
}

TEST_F(Progress, WindowDesignAndTexts) {
    run_in_window(progress, res, [&] {
        w_fenqar_progress& w = *progress.iw_progress;
        std::vector<std::string> order;
        for (const host::ui::Control* c : w.Controls())
            order.push_back(c->ClassName());
        // This fixes the order in which the window holds its controls as well as which ones there
        // are.
        EXPECT_EQ(order,
                  (std::vector<std::string>{"p_1", "cb_cancel", "st_remain", "st_1", "hpb_1"}));
        EXPECT_EQ(w.Width, 1819);
        EXPECT_EQ(w.Height, 496);
        EXPECT_EQ(w.p_1.PictureName, "Res\\fenqar_File.png");
        EXPECT_EQ(w.st_1.Text, "Work in processing .....");
        EXPECT_EQ(w.st_1.FaceName, "Arial");
        EXPECT_EQ(w.cb_cancel.Text, "Cancel");
        EXPECT_EQ(w.cb_cancel.FaceName, "Arial");
        EXPECT_EQ(w.st_remain.FaceName, "Arial");
        EXPECT_EQ(w.st_remain.TextColor, 16711680);
        EXPECT_TRUE(w.cb_cancel.Enabled);
        EXPECT_EQ(progress.iu_hpb, &w.hpb_1);
        // Ten units give the bar a maximum of 11. Five of them are 5 / 11, which the status line
        // shows as 45% and as 9 of its 20 marks.
        progress.of_intial_progress(10, 0);
        progress.of_progress(5);
        // The two blanks in this text come out as one in the status line.
        w.st_remain.Text = "Remaining times:  5 Seconds";
        EXPECT_EQ(host::ui::TerminalFront::status_text(w),
                  "Work in processing .....  [#########-----------] 45%  Remaining times: 5 "
                  "Seconds  (Esc: Cancel)");
    });
    // Closing resets both pointers, so code that runs afterwards can tell that there is no window.
    EXPECT_EQ(progress.iw_progress, nullptr);
    EXPECT_EQ(progress.iu_hpb, nullptr);
}

TEST_F(Progress, OpenWithoutParameterClosesAtOnce) {
    w_fenqar_progress w;
    // With no progress object to serve, the window closes itself during the open call.
    host::ui::OpenWithParm(w, nullptr);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.inv_progress, nullptr);
    // A progress object without a main object opens nothing.
    n_fenqar_progress lone;
    lone.of_open_progress();
    // The one entry comes from the OpenWithParm above; the lone object added none.
    EXPECT_TRUE(script->opened_windows().size() == 1);
    EXPECT_EQ(lone.ii_result, 0);
}

TEST_F(Progress, CancelNoThenYes) {
    // No comes first, for the close request, then Yes for the button.
    script->answer(2);
    script->answer(1);
    run_in_window(progress, res, [&] {
        w_fenqar_progress& w = *progress.iw_progress;
        // A close request does not close the window; it leads to the same question as the button.
        w.CloseRequest(); // Esc, Ctrl-C, the title bar: the cancel question
        ASSERT_EQ(script->boxes().size(), 1u);
        EXPECT_EQ(script->boxes()[0].title, "Tips");
        EXPECT_EQ(script->boxes()[0].text, "Do you want to cancel generate file?");
        EXPECT_EQ(script->boxes()[0].icon, host::ui::Icon::Question);
        // The second button, No, is the default, so accepting the default does not cancel.
        EXPECT_EQ(script->boxes()[0].default_button, 2);
        EXPECT_FALSE(progress.ib_cancel);
        EXPECT_TRUE(w.cb_cancel.Enabled);
        EXPECT_TRUE(w.Visible);
        w.cb_cancel.Press();
        EXPECT_TRUE(progress.ib_cancel);
        EXPECT_FALSE(w.cb_cancel.Enabled);
        EXPECT_FALSE(w.Visible);
        EXPECT_TRUE(w.IsOpen()); // the run closes it
    });
}

TEST_F(Progress, NoCancelOnceDisabled) {
    run_in_window(progress, res, [&] {
        w_fenqar_progress& w = *progress.iw_progress;
        // After this neither the button nor a close request asks anything, so no answer is queued
        // and the window stays open.
        progress.of_disablecancel();
        w.cb_cancel.Press();
        w.CloseRequest();
        EXPECT_TRUE(script->boxes().empty());
        EXPECT_FALSE(progress.ib_cancel);
        EXPECT_TRUE(w.IsOpen());
    });
}

TEST_F(Progress, ScriptedCancelLandsInAYield) {
    script->answer(1);
    // Each of_progress call below yields once, so the press falls into the second call and the
    // first must leave ib_cancel unset.
    script->press_cancel_after_yields(2);
    run_in_window(progress, res, [&] {
        progress.of_intial_progress(10, 3);
        progress.of_progress(1);
        EXPECT_FALSE(progress.ib_cancel);
        progress.of_progress(1);
        EXPECT_TRUE(progress.ib_cancel);
    });
}

TEST_F(Progress, SecondOpenDoesNothingAndCloseEndsEverything) {
    int opened = 0;
    // The closing false keeps run_in_window from closing the window, because the body does so
    // itself.
    run_in_window(
        progress, res,
        [&] {
            // The count is taken before the second open, so the comparison shows that this open
            // added nothing.
            opened = static_cast<int>(script->opened_windows().size());
            progress.of_open_progress();
            EXPECT_EQ(static_cast<int>(script->opened_windows().size()), opened);
            progress.of_close_progress();
            EXPECT_EQ(progress.iw_progress, nullptr);
            // After the close every call does nothing.
            progress.of_progress(5);
            progress.of_stepit();
            progress.of_disablecancel();
            progress.of_close_progress();
        },
        false);
    // opened starts at 0, so a 1 also proves that the body ran.
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace fenqar

namespace fenqar {
namespace {

TEST_F(Progress, WindowTakesTheSelectedLanguage) {
    // This replaces the English chosen in SetUp before the window is opened and takes its texts.
    res.of_setlanguage("BIG5");
    run_in_window(progress, res, [&] {
        w_fenqar_progress& w = *progress.iw_progress;
        EXPECT_EQ(w.st_1.Text, "正在生成Excel文件,請稍侯..... ");
        EXPECT_EQ(w.cb_cancel.Text, "取消");
        EXPECT_EQ(w.st_1.FaceName, "細明體");
        // The blank at the end of the window's text is trimmed, leaving just the two separating
        // blanks before the bar.
        EXPECT_EQ(
            host::ui::TerminalFront::status_text(w).rfind("正在生成Excel文件,請稍侯.....  [", 0),
            0u);
    });
}

} // namespace
} // namespace fenqar
