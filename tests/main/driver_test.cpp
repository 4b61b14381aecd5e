/*
 * Tests the driver that turns lines of text into window input. parse_line makes steps or a mark
 * from a line, apply_step carries out one step on a window, run takes lines from a channel and
 * plays them to the window with a given id, and read_script fills such a channel from a file or a
 * pipe. The tests go from parsing to real threads, with Recorder as the window's view to log what
 * arrives. Zoom and theme belong to the whole process, so the test that changes them sets them
 * again before it ends.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/theme.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace {

using namespace driver;
using gui::MouseButton;
using gui::px;
using namespace std::chrono_literals;

gui::Point<gui::Pixels> at(float x, float y) { return {px(x), px(y)}; }

TEST(DriverCommands, ClicksAndMoves) {
  // A missing coordinate reads as 0, so "click 10" lands at (10, 0). The move comes first, so the
  // pointer is in place before the press.
  EXPECT_EQ(parse_line("click 10").steps, (std::vector<Step>{step::MouseMove{at(10, 0), std::nullopt},
                                                              step::MouseDown{MouseButton::Left, at(10, 0), 1},
                                                              step::MouseUp{MouseButton::Left, at(10, 0), 1}}));
  // Six steps are two clicks of move, press and release, so index 4 is the second press, and it
  // carries click count 2.
  auto dclick = parse_line("dclick 5 6").steps;
  ASSERT_EQ(dclick.size(), 6u);
  EXPECT_EQ(dclick[4], Step(step::MouseDown{MouseButton::Left, at(5, 6), 2}));
  EXPECT_EQ(parse_line("rclick 1 2").steps[1], Step(step::MouseDown{MouseButton::Right, at(1, 2), 1}));
  EXPECT_EQ(parse_line("mclick 1 2").steps[2], Step(step::MouseUp{MouseButton::Middle, at(1, 2), 1}));
  EXPECT_EQ(parse_line("back 1 2").steps[1], Step(step::MouseDown{MouseButton::Back, at(1, 2), 1}));
  EXPECT_EQ(parse_line("forward 1 2").steps[1], Step(step::MouseDown{MouseButton::Forward, at(1, 2), 1}));
  // A move with the left button held: between "press" and "release" lines it lets a script spell
  // out a drag by hand.
  EXPECT_EQ(parse_line("hold 3 4").steps, (std::vector<Step>{step::MouseMove{at(3, 4), MouseButton::Left}}));
  // A word that isn't a number reads as 0, like a missing one.
  EXPECT_EQ(parse_line("move x 4").steps, (std::vector<Step>{step::MouseMove{at(0, 4), std::nullopt}}));
  EXPECT_EQ(parse_line("press 3 4").steps.size(), 2u);
  EXPECT_EQ(parse_line("release 3 4").steps, (std::vector<Step>{step::MouseUp{MouseButton::Left, at(3, 4), 1}}));
  EXPECT_EQ(parse_line("cscroll 1 2 -3").steps[1], Step(step::Scroll{at(1, 2), -3, true}));
  EXPECT_EQ(parse_line("scroll 1 2 0.5").steps[1], Step(step::Scroll{at(1, 2), 0.5f, false}));
  EXPECT_EQ(parse_line("pscroll 1 2 40").steps[1], Step(step::PixelScroll{at(1, 2), 40}));
  EXPECT_EQ(parse_line("resize 800 600").steps, (std::vector<Step>{step::Resize{800, 600}}));
  // The keystroke is the first word; the rest of the line is dropped.
  EXPECT_EQ(parse_line("key ctrl-s extra").steps, (std::vector<Step>{step::Keystroke{"ctrl-s"}}));
  // An unknown command or a missing argument gives no steps rather than an error, so a bad line in
  // a script is passed over.
  for (const char* nothing : {"", "   ", "frobnicate 1 2", "key", "quit"})
    EXPECT_TRUE(parse_line(nothing).steps.empty()) << nothing;
}

TEST(DriverCommands, DragMovesInTwelveStepsWithWaits) {
  auto steps = parse_line("drag 0 0 120 0").steps;
  // 27 is the move to the start, the press, twelve pairs of move and wait, and the release.
  ASSERT_EQ(steps.size(), 27u);
  EXPECT_EQ(steps[1], Step(step::MouseDown{MouseButton::Left, at(0, 0), 1}));
  for (int i = 1; i <= 12; ++i) {
    // Move i sits at index 2i and its wait at 2i + 1. The 120 px split into twelve parts of 10, so
    // move 3 is step 6 at x = 30, and move 12 is step 24 at the end point.
    EXPECT_EQ(steps[static_cast<std::size_t>(2 * i)], Step(step::MouseMove{at(10.0f * i, 0), MouseButton::Left}));
    EXPECT_EQ(steps[static_cast<std::size_t>(2 * i + 1)], Step(step::Wait{16}));
  }
  EXPECT_EQ(steps.back(), Step(step::MouseUp{MouseButton::Left, at(120, 0), 1}));
}

TEST(DriverCommands, WaitsTypingAndMarks) {
  EXPECT_EQ(parse_line("wait 1500").steps, (std::vector<Step>{step::Wait{1500}}));
  // Values outside the range are held at its ends: below zero gives 0, and 1e30 gives the largest
  // 64-bit count instead of wrapping round.
  EXPECT_EQ(parse_line("wait -5").steps, (std::vector<Step>{step::Wait{0}}));
  EXPECT_EQ(parse_line("wait 1e30").steps, (std::vector<Step>{step::Wait{UINT64_MAX}}));
  EXPECT_EQ(parse_line("wait soon").steps, (std::vector<Step>{step::Wait{0}}));

  auto typed = parse_line("type Hello World").steps;
  ASSERT_EQ(typed.size(), 11u);
  EXPECT_EQ(typed[0], Step(step::TypeChar{U'H'}));
  EXPECT_EQ(typed[5], Step(step::TypeChar{U' '}));
  EXPECT_EQ(parse_line("type  two").steps.size(), 4u);  // spaces after the first one are typed
  // A broken sequence types one replacement character and leaves the next character whole.
  EXPECT_EQ(parse_line("type \xC3(").steps, (std::vector<Step>{step::TypeChar{U'\uFFFD'}, step::TypeChar{U'('}}));

  EXPECT_EQ(parse_line("mark ready").mark, "ready");
  EXPECT_EQ(parse_line("mark").mark, "");
  // One space after the command is the separator; further spaces, the trailing one too, belong to
  // the mark.
  EXPECT_EQ(parse_line("mark  two words ").mark, " two words ");
  EXPECT_TRUE(parse_line("mark ready").steps.empty());
}

TEST(DriverTyping, KeysForCharacters) {
  // A capital becomes its lower-case key with shift, while key_char keeps the character to be
  // typed. The same holds beyond ASCII, as É shows.
  auto h = keystroke_for(U'H');
  EXPECT_EQ(h.key, "h");
  EXPECT_TRUE(h.modifiers.shift);
  EXPECT_EQ(h.key_char, "H");
  auto space = keystroke_for(U' ');
  EXPECT_EQ(space.key, "space");
  EXPECT_EQ(space.key_char, " ");
  auto e_acute = keystroke_for(U'É');
  EXPECT_EQ(e_acute.key, "é");
  EXPECT_TRUE(e_acute.modifiers.shift);
  EXPECT_EQ(e_acute.key_char, "É");
  auto lower = keystroke_for(U'ü');
  EXPECT_EQ(lower.key, "ü");
  EXPECT_FALSE(lower.modifiers.shift);
  // '!' has no lower-case form, so it stays its own key without shift, though many keyboards need
  // shift to type it.
  auto bang = keystroke_for(U'!');
  EXPECT_EQ(bang.key, "!");
  EXPECT_FALSE(bang.modifiers.shift);
}

// A view filling the window that writes one line of text per key press, left press or scroll. The
// vector belongs to the test and has to live as long as events can arrive.
struct Recorder {
  std::vector<std::string>* log;
  gui::AnyElement render(gui::Window&, gui::Context<Recorder>&) {
    // The handlers run after render has returned, so they copy this pointer instead of holding on
    // to anything local.
    auto* l = log;
    return gui::div()
        .size_full()
        .on_key_down([l](const gui::KeyDownEvent& e, gui::Window&, gui::App&) {
          // A key that types nothing leaves key_char empty, and the entry then ends in a space, as
          // in "key ctrl-s ".
          l->push_back("key " + e.keystroke.text() + " " + e.keystroke.key_char.value_or(""));
        })
        .on_mouse_down(MouseButton::Left,
                       [l](const gui::MouseDownEvent& e, gui::Window&, gui::App&) {
                         l->push_back("down " + std::to_string(int(e.position.x.value)) + "," +
                                      std::to_string(int(e.position.y.value)) + " x" + std::to_string(e.click_count));
                       })
        .on_scroll_wheel([l](const gui::ScrollWheelEvent& e, gui::Window&, gui::App&) {
          l->push_back(std::string("scroll ") + (e.delta.kind == gui::ScrollDelta::Kind::Lines ? "lines " : "pixels ") +
                       (e.modifiers.control ? "ctrl" : "plain"));
        });
  }
};

TEST(DriverSteps, ReachTheWindowAsInput) {
  gui::TestApp t;
  std::vector<std::string> log;
  auto root = t.app().new_entity<Recorder>([&](gui::Context<Recorder>&) { return Recorder{&log}; });
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(400), px(300)}};
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(root); }, options);
  t.run_until_parked();

  // The last line holds no valid keystroke. Six lines go in and five entries are expected, so it
  // must be ignored without upsetting anything.
  for (const char* line : {"click 10 20", "key ctrl-s", "type A", "cscroll 5 5 1", "pscroll 5 5 3", "key not-a-key-"}) {
    for (const auto& s : parse_line(line).steps) apply_step(w.window(), s);
  }
  t.run_until_parked();
  // "type A" arrives as shift-a with "A" as its character, the way keystroke_for builds it.
  EXPECT_EQ(log, (std::vector<std::string>{"down 10,20 x1", "key ctrl-s ", "key shift-a A", "scroll lines ctrl",
                                           "scroll pixels plain"}));

  apply_step(w.window(), step::Resize{320, 200});
  t.run_until_parked();
  EXPECT_EQ(w.window().platform_window().content_size(), (gui::Size<gui::Pixels>{px(320), px(200)}));
}

// The tour's zoom and theme lines change the whole program, as the zoom keys and the settings do.
TEST(DriverSteps, ZoomAndThemeChangeTheProgram) {
  EXPECT_EQ(parse_line("zoom 150").steps, (std::vector<Step>{step::Zoom{150}}));
  EXPECT_EQ(parse_line("theme light").steps, (std::vector<Step>{step::Theme{"light"}}));
  for (const char* nothing : {"zoom", "theme"}) EXPECT_TRUE(parse_line(nothing).steps.empty()) << nothing;

  gui::TestApp t;
  std::vector<std::string> log;
  auto root = t.app().new_entity<Recorder>([&](gui::Context<Recorder>&) { return Recorder{&log}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(root); });
  t.run_until_parked();
  apply_step(w.window(), t.app(), step::Zoom{150});
  // Each value is read right after its step and checked at the end, because the steps that restore
  // dark and 100 % would overwrite it.
  const std::uint32_t zoomed = state::zoom::current();
  const float kit_size = kit::theme(t.app()).font_size.value;
  apply_step(w.window(), t.app(), step::Theme{"light"});
  const bool light = !theme::palette().is_dark;
  // Light is active here, so if an unknown name fell back to dark, kept would be false.
  apply_step(w.window(), t.app(), step::Theme{"no-such-theme"});
  const bool kept = !theme::palette().is_dark;
  apply_step(w.window(), t.app(), step::Theme{"dark"});
  apply_step(w.window(), t.app(), step::Zoom{100});
  EXPECT_EQ(zoomed, 150u);
  EXPECT_FLOAT_EQ(kit_size, 24.0f) << "the kit's text follows";
  EXPECT_TRUE(light);
  EXPECT_TRUE(kept) << "an unknown name changes nothing";
  EXPECT_TRUE(theme::palette().is_dark);
  EXPECT_EQ(state::zoom::current(), 100u);
}

TEST(DriverRun, WaitsPauseTheLineAndLaterLinesQueue) {
  gui::TestApp t;
  std::vector<std::string> log;
  auto root = t.app().new_entity<Recorder>([&](gui::Context<Recorder>&) { return Recorder{&log}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(root); });
  t.run_until_parked();

  auto [tx, rx] = gui::channel<std::string>();
  // The task gets the window's id rather than a reference to it, and takes over the receiving end
  // of the channel.
  auto task = t.app().spawn([rx = std::move(rx), id = w.id()](gui::AsyncApp cx) mutable { return run(cx, std::move(rx), id); });
  tx.send("wait 1500");
  tx.send("click 1 1");
  // Lets run take the first line and start its wait before the clock moves; the click stays queued
  // behind it.
  t.run_until_parked();
  // One millisecond short of the wait, so a click logged now would have come too early.
  t.advance_clock(1499ms);
  EXPECT_TRUE(log.empty());
  t.advance_clock(1ms);
  // Extra time, so the test doesn't demand the click in the very tick that ends the wait.
  t.advance_clock(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"down 1,1 x1"}));
}

TEST(DriverReader, ReadsARegularFileOnceAndAPipeAgainForEachWriter) {
  // The process id in the name keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("corvex-driver-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(dir / "script") << "mark a\nclick 1 2\n";
  auto [tx, rx] = gui::channel<std::string>();
  read_script((dir / "script").string(), tx);  // returns at the end of a regular file
  EXPECT_EQ(rx.try_recv(), "mark a");
  EXPECT_EQ(rx.try_recv(), "click 1 2");
  // The final line feed ends the second line and doesn't start an empty third one.
  EXPECT_EQ(rx.try_recv(), std::nullopt);

  auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto [ptx, prx] = gui::channel<std::string>();
  // A pipe is opened again after each writer, so this call doesn't return at a writer's end and
  // needs a thread. It is detached because it stops only once a send fails.
  std::thread(read_script, fifo.string(), ptx).detach();
  // Writers that follow each other closely: one that opens while the reader meets the previous
  // one's end must neither lose its line nor be stopped by SIGPIPE. The last has no line feed.
  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) {
    sent.push_back("line " + std::to_string(i));
    // Each pass opens, writes and closes, which makes 200 separate writers. Opening a pipe for
    // writing blocks until a reader has it open.
    std::ofstream(fifo) << sent.back() << (i < 199 ? "\n" : "");
  }
  std::vector<std::string> got;
  // Lines arrive from another thread, hence the polling. At most 1000 turns of 5 ms limit the
  // sleeping to about 5 s, so a lost line fails the comparison instead of hanging the test.
  for (int i = 0; i < 1000 && got.size() < sent.size(); ++i) {
    if (auto l = prx.try_recv()) got.push_back(*l);
    else std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(got, sent);
  { auto gone = std::move(prx); }  // the reader ends at its next send
  // The reader notices the closed channel when it tries to send, so it needs one more line to end.
  std::ofstream(fifo) << "three\n";
  std::filesystem::remove_all(dir);
}

TEST(DriverReader, APathThatNeverReadsEndsTheReaderAndADirectorySaysSo) {
  auto dir = std::filesystem::temp_directory_path() / ("corvex-driver-dir-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // /dev/null is neither a regular file nor a pipe and reports its end at once; opening it again
  // and again like a pipe would loop forever.
  for (std::string path : {dir.string(), std::string("/dev/null")}) {
    testing::internal::CaptureStderr();
    auto [tx, rx] = gui::channel<std::string>();
    // Shared with the thread, so the promise still exists if the reader finishes after the test
    // has stopped waiting.
    auto done = std::make_shared<std::promise<void>>();
    std::thread([path, tx = std::move(tx), done]() mutable {
      read_script(path, std::move(tx));
      done->set_value();
    }).detach();
    // A reader that never returns fails the check after two seconds; joining the thread would hang
    // the test instead.
    bool ended = done->get_future().wait_for(2s) == std::future_status::ready;
    // Collected after the wait, so a message written by the thread is complete by then.
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended) << path;
    EXPECT_EQ(rx.try_recv(), std::nullopt) << path;
    EXPECT_EQ(said, path == "/dev/null" ? "" : "CX_DRIVER: " + path + " is a directory, not a script or a pipe; the test driver is off\n");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
