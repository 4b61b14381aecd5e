// The footer's heavy-queue button, its tooltip lines and its dialog on the demo hub.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "state/sidebar/heavy_queue.h"
#include "running_support.h"
#include "views/sidebar/heavy_queue.h"

namespace {

using running_test::hub;
using sidebar::Sidebar;
namespace heavy = sidebar::heavy;

// The id is repeated in the command text to tell rows apart. No conversation is set, and the pid
// defaults to 0, so several commands can share it.
api::HeavyCommand command(std::string id, std::string state, std::int64_t queued, std::uint32_t pid = 0) {
  api::HeavyCommand c;
  c.id = std::move(id);
  c.state = std::move(state);
  c.queued_at = queued;
  c.pid = pid;
  c.command = "make " + c.id;
  c.cwd = "/home/demo/src/api";
  return c;
}

// Adds two helpers to the running tests' fixture: one puts a queue of the test's own in place of
// the hub's, the other reads drawn text.
class HeavyDialog : public running_test::RunningTest {
 protected:
  void set_queue(std::optional<api::HeavyQueue> q) {
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) { s.heavy = std::move(q); });
  }
  // Draws first so the text is current, and removes line breaks so a wrapped sentence can be found
  // in one piece. Expected texts with spaces go through no_spaces, because the scene's text has
  // none.
  std::string text_of(std::string_view id) {
    draw();
    std::string text = scene_text(*window, id);
    std::erase(text, '\n');
    return text;
  }
};

TEST_F(HeavyDialog, RowsKnowWhoQueuedACommandAndWhereItRuns) {
  start();
  const Sidebar& s = read();
  ASSERT_TRUE(s.heavy);
  auto split = heavy_queue::sorted_entries(s.heavy);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->running.size(), 2u);
  ASSERT_EQ(split->waiting.size(), 2u);

  // The last argument is the place in the waiting line, counted from 1; a running command has
  // none.
  auto by_agent = heavy::row_entry(s, split->running[0], std::nullopt);
  EXPECT_EQ(by_agent.title, "Review checkout flow");
  EXPECT_EQ(by_agent.space_name, "web");
  EXPECT_EQ(by_agent.place, std::nullopt);  // in its space's own folder
  EXPECT_EQ(by_agent.open_target, "c-checkout");
  EXPECT_TRUE(by_agent.agent_known);

  // A command that belongs to no conversation has no agent, so there is neither a tool to show nor
  // anything to open.
  auto by_hand = heavy::row_entry(s, split->running[1], std::nullopt);
  EXPECT_EQ(by_hand.title, "Started by hand");
  EXPECT_FALSE(by_hand.tool);
  EXPECT_FALSE(by_hand.open_target);

  auto below = heavy::row_entry(s, split->waiting[1], 2u);
  EXPECT_EQ(below.place, "crates/ledger");  // a subfolder of its space

  // A conversation id that matches nothing is a different case from having none: the row says the
  // agent is unknown instead of claiming it was started by hand.
  api::HeavyCommand unknown = split->waiting[0];
  unknown.conversation_id = "c-gone";
  auto lost = heavy::row_entry(s, unknown, 1u);
  EXPECT_EQ(lost.title, "Unknown agent");
  EXPECT_FALSE(lost.agent_known);
  EXPECT_FALSE(lost.open_target);

  // The time given is 65 s after queueing, yet the line reads 1m 01s: the running time counts from
  // the start, 4 s later. Two running commands and one line for all the waiting ones make three
  // lines.
  auto lines = heavy::tooltip_lines(*split, s, split->running[0].queued_at + 65000);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "npm run build \xC2\xB7 Review checkout flow in web \xC2\xB7 1m 01s");
  EXPECT_EQ(lines[2], "2 waiting");
  EXPECT_EQ(heavy::tooltip_lines(heavy_queue::Split{}, s, 0),
            (std::vector<std::string>{"Nothing running yet", "Nothing waiting"}));
}

// The arc around the button's icon turns twelve steps a second on the window's frame clock, asking
// for frames itself (the sidebar is not redrawn for it), and stands still under reduced motion.
TEST_F(HeavyDialog, TheQueueArcTurnsAtItsOwnRate) {
  start();
  ASSERT_TRUE(shown("heavy-queue"));
  gui::Window& w = window->window();
  t.app().set_frame_meter(true);
  // Throws away what start-up drew, so the count below covers only the steps that follow.
  w.take_frame_meter_count();
  // Within the meter's first second (it hands the count over each second).
  for (int i = 0; i < 45; ++i) t.advance_clock(std::chrono::milliseconds(20));
  auto count = w.take_frame_meter_count();
  ASSERT_TRUE(count.causes.count("animation heavy-arc"));
  // The loop covers 45 * 20 = 900 ms. The lower bound proves the arc turns; the upper bound on
  // frames, 13 against 45 clock steps, proves it does not draw on every step.
  EXPECT_GE(count.causes.at("animation heavy-arc"), 8u);  // about eleven ticks of 83 ms
  EXPECT_LE(count.frames, 13u) << "the queue's ticks redraw nothing: the arc's frames and a feed's answer at most";

  t.app().set_reduced_motion(true);
  // Lets a frame asked for before the change finish, so it is not counted against the still arc.
  t.run_until_parked();
  const uint64_t still = w.frame_count();
  // One full second, in which a turning arc would have made about twelve steps.
  for (int i = 0; i < 50; ++i) t.advance_clock(std::chrono::milliseconds(20));
  EXPECT_LE(w.frame_count(), still + 1) << "at most a feed's answer";
  // No drawn frames could also mean one is still to come; this shows that none is scheduled.
  EXPECT_FALSE(w.next_animation_frame());
  t.app().set_frame_meter(false);
}

TEST_F(HeavyDialog, OpensFromTheFooterAndFoldsOutARow) {
  start();
  click("heavy-queue");
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_TRUE(shown("heavy-queue-list"));
  const std::string all = text_of("heavy-queue-dialog");
  EXPECT_NE(all.find(no_spaces("Builds run through corvex heavy, 2 at a time at low priority; the rest wait their turn.")),
            std::string::npos);
  // The heading and its count are separate texts that run together when read from the scene.
  EXPECT_NE(all.find(no_spaces("Running2 of 2 slots")), std::string::npos);
  EXPECT_NE(all.find(no_spaces("Waiting2")), std::string::npos);
  EXPECT_FALSE(shown("heavy-open-h-docs-lint"));  // started by hand
  // Forgets earlier events, so only this click can supply the OpenSpace looked for. If several
  // came, the last one would decide.
  events.clear();
  click("heavy-open-h-web-build");
  bool opened = false;
  for (const auto& e : events)
    if (const auto* o = std::get_if<sidebar::OpenSpace>(&e)) opened = o->space_id == "s-web" && o->conversation_id == "c-checkout";
  EXPECT_TRUE(opened);

  EXPECT_FALSE(shown("heavy-details-h-api-test"));
  click("heavy-toggle-h-api-test");
  EXPECT_TRUE(shown("heavy-details-h-api-test"));
  const std::string details = text_of("heavy-details-h-api-test");
  EXPECT_NE(details.find("Queued"), std::string::npos);
  EXPECT_EQ(details.find("Priority"), std::string::npos);  // only for running commands
  click("heavy-toggle-h-api-test");
  EXPECT_FALSE(shown("heavy-details-h-api-test"));

  // It follows the feed: an emptied queue shows the empty state.
  set_queue(api::HeavyQueue{3, {}});
  EXPECT_TRUE(shown("heavy-queue-empty"));
  EXPECT_NE(text_of("heavy-queue-dialog").find(no_spaces("3 at a time")), std::string::npos);
}

TEST_F(HeavyDialog, AllWaitingAndOnlyRunning) {
  start();
  // Given in the wrong order on purpose: a was queued at 10 and b at 20, so a must be numbered
  // first. With one slot the wording is also singular.
  set_queue(api::HeavyQueue{1, {command("b", "queued", 20), command("a", "queued", 10)}});
  click("heavy-queue");
  EXPECT_TRUE(shown("heavy-nothing-running"));
  EXPECT_NE(text_of("heavy-queue-list").find(no_spaces("Running0 of 1 slot")), std::string::npos);
  // Numbered from 1 in queue order.
  EXPECT_EQ(text_of("heavy-position-a"), "1");
  EXPECT_EQ(text_of("heavy-position-b"), "2");

  // The dialog is still open while its queue is replaced, so the sections have to appear and
  // disappear in place.
  set_queue(api::HeavyQueue{2, {command("a", "running", 10)}});
  EXPECT_FALSE(shown("heavy-nothing-running"));
  EXPECT_EQ(text_of("heavy-queue-list").find("Waiting"), std::string::npos);
}

TEST_F(HeavyDialog, RemovingAWaitingCommandTakesOnlyThatOne) {
  start();
  click("heavy-queue");
  // Both waiting commands have pid 0: only the one removed goes.
  click("heavy-stop-h-api-test");
  // The question opens above the queue's dialog, which stays open beneath it.
  ASSERT_EQ(dialogs(), 2u);
  const std::string question = text_of("");
  EXPECT_NE(question.find(no_spaces("Take it out of the queue?")), std::string::npos);
  EXPECT_NE(question.find(no_spaces("cargo test --workspace never runs; the agent sees it fail.")), std::string::npos);
  click("confirm-ok");
  // The command is addressed by its id, which is what keeps the other one with pid 0 in the queue.
  EXPECT_EQ(requests("POST", "/api/heavy"), (std::vector<std::string>{"/api/heavy/h-api-test/stop"}));
  EXPECT_FALSE(shown("heavy-row-h-api-test"));
  EXPECT_TRUE(shown("heavy-row-h-api-release"));

  // A refused removal shows its notice and keeps the command.
  hub().add_route(R"({"method":"POST","path":"/api/heavy/{id}/stop","status":500})");
  // The hub now answers every stop request with 500. The row must stay, because the command is
  // still queued there.
  click("heavy-stop-h-api-release");
  click("confirm-ok");
  EXPECT_TRUE(shown("heavy-row-h-api-release"));
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(notices()[0].starts_with("Could not take it out of the queue")) << notices()[0];

  // Stopping a running one asks with its own words.
  click("heavy-stop-h-web-build");
  // This command is running, so the question names the signal and the processes it reaches. It is
  // left unanswered, and nothing is sent.
  const std::string stop = text_of("");
  EXPECT_NE(stop.find(no_spaces("Stop this heavy command?")), std::string::npos);
  EXPECT_NE(stop.find(no_spaces("This sends SIGTERM to npm run build and every process it started")), std::string::npos);
}

}  // namespace

namespace {

// The open dialog redraws itself once a second through a timer. Counting pending timers shows that
// it neither piles them up while open nor leaves one behind when closed.
TEST_F(HeavyDialog, ItsOnceASecondRedrawEndsWithTheDialog) {
  start();
  click("heavy-queue");
  ASSERT_EQ(dialogs(), 1u);
  auto& timers = t.dispatcher();
  // Two separate seconds, each followed by the pending work, give a repeating timer the chance to
  // run and set its successor before anyone counts.
  auto settle = [&] {
    for (int i = 0; i < 2; ++i) {
      t.advance_clock(std::chrono::seconds(1));
      t.run_until_parked();
    }
  };
  settle();
  const std::size_t open = timers.pending_timers();  // the sidebar's own, and the dialog's next second
  settle();
  EXPECT_EQ(timers.pending_timers(), open);
  click("dialog-close");
  ASSERT_EQ(dialogs(), 0u);
  settle();
  // Exactly one fewer: the dialog's timer is gone and the sidebar's own remain.
  EXPECT_EQ(timers.pending_timers(), open - 1);
}

}  // namespace

// Every row's controls are tab stops: Enter folds a row out and asks before stopping a command.
TEST_F(HeavyDialog, TabReachesEachRowsControls) {
  start();
  std::vector<gui::KeyBinding> keys;
  // The test app gets its own binding for tab, since the walk below depends on it.
  if (auto k = gui::KeyBinding::create("tab", std::make_unique<gui::FocusNext>(), "")) keys.push_back(std::move(*k));
  t.app().bind_keys(std::move(keys));
  click("heavy-queue");
  ASSERT_EQ(dialogs(), 1u);
  // Presses tab up to 30 times from wherever the focus is and recognises the control by its
  // bounds. The first check matters: without it, no focus and a missing element would compare as
  // two equal empty values.
  auto tab_to = [&](std::string_view id) {
    for (int i = 0; i < 30; ++i) {
      window->simulate_keystrokes("tab");
      draw();
      if (window->window().focused_bounds() && window->window().focused_bounds() == window->bounds_of(id)) return true;
    }
    return false;
  };
  ASSERT_TRUE(tab_to("heavy-toggle-h-api-test"));
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  EXPECT_TRUE(shown("heavy-details-h-api-test"));
  ASSERT_TRUE(tab_to("heavy-open-h-web-build"));
  ASSERT_TRUE(tab_to("heavy-stop-h-api-test"));
  // Enter on the stop button only asks; the command is untouched until the question is confirmed.
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 2u);  // the confirmation
}
