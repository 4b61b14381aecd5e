// The shared dialogs as the user meets them: buttons, keys, answers and failures.
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "../support/ui_fixture.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using views_test::Fixture;

// A small page without text of its own, so the text found in the scene comes from the dialogs.
Fixture page() {
  return Fixture([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().size(px(10))); });
}

// A key press without running the queued work after it (the simulate_ calls run everything).
void press(Fixture& f, std::string_view key) {
  // The false marks the key as pressed afresh and not repeated by being held down.
  f.window().dispatch_input(gui::KeyDownEvent{*gui::Keystroke::parse(key), false});
}

template <class F>
void in_window(Fixture& f, F fn) {
  // Opening a dialog needs the window and the app together, which an update provides; the redraw
  // then lays the dialog out so that tests can measure and click it.
  f.t.app().update([&](gui::App& cx) { fn(f.window(), cx); });
  f.redraw();
}

// Searches from 20 down, so the dialog opened last is found first; one with a higher number would
// be missed. With none open it records a failure and returns empty bounds, and the test goes on.
gui::Bounds<gui::Pixels> top_dialog(Fixture& f) {
  // The kit names dialogs "dialog-{n}" in the order they open.
  for (int i = 20; i >= 1; --i)
    if (auto b = f.w->bounds_of("dialog-" + std::to_string(i))) return *b;
  ADD_FAILURE() << "no dialog";
  return {};
}

TEST(Alert, OkOrEnterClosesAndTheWidthFollowsZoom) {
  for (std::uint32_t zoom : {100u, 150u}) {
    views_test::ZoomScope z(zoom);
    Fixture f = page();
    in_window(f, [](gui::Window& w, gui::App& cx) { dialogs::alert(w, cx, "The page could not be opened."); });
    EXPECT_EQ(f.dialogs(), 1u);
    // The width is 440 px at 100 and 660 px at 150.
    EXPECT_EQ(top_dialog(f).size.width, px(440 * zoom / 100.0f));
    EXPECT_NE(views_test::all_text(f.w->scene()).find("Thepagecouldnotbeopened.OK"), std::string::npos);
    EXPECT_FALSE(f.w->bounds_of("dialog-close"));
    // Each zoom closes the alert in its own way, so the button and the Enter key are both covered.
    if (zoom == 100) f.w->simulate_click("alert-ok");
    else f.w->simulate_keystrokes("enter");
    f.redraw();
    EXPECT_EQ(f.dialogs(), 0u);
  }
}

TEST(Confirm, OnlyTheConfirmButtonOrEnterAnswers) {
  struct Case {
    const char* how;
    int calls;
  } cases[] = {{"confirm-ok", 1}, {"enter", 1}, {"confirm-cancel", 0}, {"escape", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Fixture f = page();
    int calls = 0;
    // A start value that no dialog count here reaches, so it is clear whether the callback ever
    // stored one.
    std::size_t open_when_called = 99;
    in_window(f, [&](gui::Window& w, gui::App& cx) {
      dialogs::confirm(w, cx, "Remove host?", "Its agents stop.", "Remove", [&](gui::Window&, gui::App&) {
        ++calls;
        open_when_called = f.dialogs();
      });
    });
    EXPECT_EQ(top_dialog(f).size.width, px(520));
    std::string text = views_test::all_text(f.w->scene());
    EXPECT_NE(text.find("Removehost?"), std::string::npos) << text;
    EXPECT_NE(text.find("Itsagentsstop.CancelRemove"), std::string::npos) << text;
    // Names starting with "confirm-" are buttons to click; the others are keys.
    if (std::string_view(c.how).starts_with("confirm-")) f.w->simulate_click(c.how);
    else f.w->simulate_keystrokes(c.how);
    f.redraw();
    EXPECT_EQ(f.dialogs(), 0u);
    EXPECT_EQ(calls, c.calls);
    // After Cancel or Escape the callback has not run and the value is still 99, so there is
    // nothing to compare.
    if (c.calls) {
      EXPECT_EQ(open_when_called, 0u);  // the dialog closed before the answer
    }
  }
}

TEST(Confirm, AnAlertOpenedByTheAnswerStaysOpen) {
  Fixture f = page();
  in_window(f, [](gui::Window& w, gui::App& cx) {
    // The answer opens an alert while the confirm is being dealt with. If the confirm closed the
    // top dialog only after calling the answer, it would take this alert away instead of itself.
    dialogs::confirm(w, cx, "Stop?", "It runs.", "", [](gui::Window& w, gui::App& cx) { dialogs::alert(w, cx, "Could not stop it."); });
  });
  f.w->simulate_click("confirm-ok");  // an empty label still confirms
  f.redraw();
  EXPECT_EQ(f.dialogs(), 1u);
  EXPECT_TRUE(f.w->bounds_of("alert-ok"));
}

// Stopping a heavy command names the whole command: with a long class path the question still
// fits the window, and both buttons can be pressed.
TEST(Confirm, ALongQuestionKeepsItsButtonsInTheWindow) {
  std::string command = "java -cp";
  // Eighty paths of about 46 characters make a command of some 3,700 characters, far more than the
  // window can show.
  for (int i = 0; i < 80; ++i) command += " /home/u/.m2/repository/org/example/lib" + std::to_string(i) + ".jar:";
  for (const char* how : {"confirm-ok", "confirm-cancel"}) {
    SCOPED_TRACE(how);
    Fixture f = page();
    // The small size is set before the dialog opens, so the question is laid out in 560 px of
    // height from the start.
    f.window().platform_window().resize({px(760), px(560)});
    int calls = 0;
    in_window(f, [&](gui::Window& w, gui::App& cx) {
      dialogs::confirm(w, cx, gui::SharedString("Stop " + command + "?"), gui::SharedString("This sends SIGTERM to " + command + "."),
                       "Stop command", [&](gui::Window&, gui::App&) { ++calls; });
    });
    auto d = top_dialog(f);
    auto button = f.bounds(how);
    EXPECT_LE(d.origin.y.value + d.size.height.value, 560.0f);
    // The checks nest: the dialog ends inside the window, the button inside the dialog, and the
    // message above the button.
    EXPECT_LE(button.origin.y.value + button.size.height.value, d.origin.y.value + d.size.height.value);
    auto message = f.bounds("confirm-message");
    EXPECT_LE(message.origin.y.value + message.size.height.value, button.origin.y.value);
    f.w->simulate_click(how);
    f.redraw();
    EXPECT_EQ(f.dialogs(), 0u);
    EXPECT_EQ(calls, std::string_view(how) == "confirm-ok" ? 1 : 0);
  }
}

TEST(Details, CopyKeepsItOpenAndCloseCloses) {
  Fixture f = page();
  in_window(f, [](gui::Window& w, gui::App& cx) {
    // The text to copy is passed apart from the rows, so the clipboard holds that text and not the
    // labels and values on screen.
    dialogs::show_details(w, cx, "Process", {{"Command", "npm run dev -- --port 5173 --host 0.0.0.0 --strictPort --open false"}, {"PID", "4242"}},
                          "npm run dev\npid 4242");
  });
  EXPECT_TRUE(f.w->bounds_of("dialog-close"));
  EXPECT_NE(views_test::all_text(f.w->scene()).find("PID4242"), std::string::npos);
  // Done twice to show that copying neither closes the dialog nor uses the button up.
  for (int i = 0; i < 2; ++i) {
    f.w->simulate_click("details-copy");
    f.redraw();
    EXPECT_EQ(f.t.platform().clipboard, "npm run dev\npid 4242");
    EXPECT_EQ(f.dialogs(), 1u);
  }
  f.w->simulate_click("details-ok");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
}

TEST(Details, LabelCellKeepsItsWidthWhileValuesWrap) {
  views_test::ZoomScope z(150);
  Fixture f = page();
  in_window(f, [](gui::Window& w, gui::App& cx) {
    dialogs::show_details(w, cx, "Container", {{"Image", "registry.example.org/team/service-with-a-long-name:2026-12-19-build-1234 and more words"}}, "x");
  });
  // 520 px at a zoom of 150.
  EXPECT_EQ(top_dialog(f).size.width, px(780));
  // The value wraps inside the dialog: its glyphs lie on more than one line, within the dialog.
  auto d = top_dialog(f);
  // Collects the heights at which hyphens are drawn. The value has hyphens from its name to its
  // build number, so a single height would mean that it did not wrap.
  std::set<float> lines;
  for (const auto& s : f.w->scene().monochrome_sprites())
    if (auto* g = std::get_if<gui::RenderGlyphParams>(&s.source); g && g->glyph == '-') {
      lines.insert(s.bounds.origin.y);
      // Checks that a hyphen does not start beyond the dialog's right edge.
      EXPECT_LE(s.bounds.origin.x, d.origin.x.value + d.size.width.value);
    }
  EXPECT_GT(lines.size(), 1u);
}

// A process started with a long class path: its name and command run to dozens of lines. The
// dialog stays in the window with its buttons; the rows scroll between the title and the footer.
TEST(Details, ALongCommandScrollsAboveTheButtonsInsideTheWindow) {
  Fixture f = page();
  f.window().platform_window().resize({px(760), px(560)});
  std::string command = "java -cp";
  for (int i = 0; i < 80; ++i) command += " /home/u/.m2/repository/org/example/lib" + std::to_string(i) + ".jar:";
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    // The same long command is the title and a row value, so the title's cut and the rows'
    // scrolling are tested together.
    dialogs::show_details(w, cx, gui::SharedString(command), {{"Command", gui::SharedString(command)}, {"PID", "4242"}}, "x");
  });
  auto d = top_dialog(f);
  auto rows = f.bounds("details-rows");
  auto ok = f.bounds("details-ok");
  EXPECT_LE(d.origin.y.value + d.size.height.value, 560.0f);
  EXPECT_LE(ok.origin.y.value + ok.size.height.value, d.origin.y.value + d.size.height.value);
  // The rows may be taller inside; it is their visible area that has to end above the footer.
  EXPECT_LE(rows.origin.y.value + rows.size.height.value, ok.origin.y.value);
  EXPECT_LT(f.bounds("dialog-title").size.height, px(60));  // the name is cut, the command row has it whole
  f.w->simulate_click("details-ok");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
}

// ---- prompt

struct Calls {
  // The answer function runs off the UI thread, so submits is atomic and texts is guarded by the
  // lock. done is a plain int because it is changed by the done callback, which is given the
  // window and the app.
  std::atomic<int> submits{0};
  std::mutex lock;
  std::vector<std::string> texts;
  int done = 0;
};

// Builds prompt options that note each submission in calls and leave the result to the answer
// passed in. The callbacks hold calls as a shared pointer, so the record is still there when an
// answer comes in after the dialog has closed.
dialogs::PromptOptions prompt(std::shared_ptr<Calls> calls, std::function<api::Result<void>(const std::string&)> answer) {
  return dialogs::PromptOptions::make("Rename space",
                                      [calls, answer](std::string text) {
                                        // Counted before the answer runs, so a submission still
                                        // waiting for its result is counted too.
                                        ++calls->submits;
                                        {
                                          // The inner block frees the lock before answer() is
                                          // called; some answers here wait for the test, and they
                                          // must not hold the lock meanwhile.
                                          std::lock_guard<std::mutex> g(calls->lock);
                                          calls->texts.push_back(text);
                                        }
                                        return answer(text);
                                      })
      .with_done([calls](gui::Window&, gui::App&) { ++calls->done; });
}

TEST(Prompt, FailureKeepsItOpenWithTheTextThenSuccessCloses) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  int attempt = 0;
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [&](const std::string&) -> api::Result<void> {
                           // The first submission sees 0 and fails; the second sees 1 and
                           // succeeds.
                           if (attempt++ == 0) return api::Failure("A space with that name exists.");
                           return {};
                         }).with_placeholder("Space name"),
                         w, cx);
  });
  EXPECT_EQ(top_dialog(f).size.width, px(520));
  EXPECT_NEAR(f.bounds("prompt-input").size.height.value, 36, 0.01);
  EXPECT_GT(f.bounds("prompt-input").size.width, px(400));  // the field spans the dialog
  f.w->simulate_input("  my space ");
  f.w->simulate_keystrokes("enter");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 1u);
  ASSERT_TRUE(f.w->bounds_of("prompt-error"));
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("prompt-error")), "Aspacewiththatnameexists.");
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), f.bounds("prompt-error")), ui::pal().danger));
  // text_in() drops the spaces, so this only shows that the letters stayed; the exact text is
  // compared at the end.
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("prompt-input")), "myspace") << views_test::all_text(f.w->scene());
  // A failure that keeps the dialog open does not count as done.
  EXPECT_EQ(calls->done, 0);
  f.w->simulate_click("prompt-submit");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
  EXPECT_EQ(calls->done, 1);
  // What the user typed reaches the caller exactly, spaces included.
  EXPECT_EQ(calls->texts, (std::vector<std::string>{"  my space ", "  my space "}));
}

TEST(Prompt, SubmittingWhileBusyIsIgnored) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  // Shared between the waiting answer and the test, hence atomic. The answer loops until it turns
  // true, which keeps the prompt busy for as long as the test needs.
  std::atomic<bool> release{false};
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [&](const std::string&) -> api::Result<void> {
                           while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           return {};
                         }).with_value("a"),
                         w, cx);
  });
  press(f, "enter");
  // press() runs no queued work, so the second Enter arrives while the first submission is
  // unanswered.
  press(f, "enter");
  f.window().refresh();
  f.w->draw();
  // Must come before the click: simulate_click() runs the queued work, and the answer does not
  // return until this is set.
  release = true;
  f.w->simulate_click("prompt-submit");
  f.redraw();
  // Two key presses and a click still make one submission.
  EXPECT_EQ(calls->submits.load(), 1);
  EXPECT_EQ(calls->done, 1);
}

TEST(Prompt, CancelledWhileTheHubAnswersLeavesTheDialogBelowOpen) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  std::atomic<bool> release{false};
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    // Opened first, so it lies under the prompt when Escape is pressed.
    dialogs::alert(w, cx, "Below");
    dialogs::open_prompt(prompt(calls, [&](const std::string&) -> api::Result<void> {
                           while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           return {};
                         }).with_value("a"),
                         w, cx);
  });
  press(f, "enter");
  press(f, "escape");  // cancelled while the hub still works on it
  // The prompt goes at once on Escape, without waiting for the answer.
  EXPECT_EQ(f.dialogs(), 1u);
  release = true;
  // Lets the late answer come in with the prompt already gone. Closing whatever dialog is on top
  // at that point would take the alert instead.
  f.redraw();
  EXPECT_EQ(calls->submits.load(), 1);
  EXPECT_EQ(f.dialogs(), 1u);  // the alert the prompt was opened over
  EXPECT_TRUE(f.w->bounds_of("alert-ok"));
  EXPECT_EQ(calls->done, 1);  // the change was made: the caller still learns of it
}

TEST(Prompt, ClearSubmitsTheEmptyTextAndCancelRunsNothing) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [](const std::string&) { return api::Result<void>(); }).with_value("Build").with_clear_label("Restore"), w, cx);
  });
  // The clear button sits at the far left, under the input's start; Cancel and the confirm stay right.
  EXPECT_EQ(f.bounds("prompt-clear").left(), f.bounds("prompt-input").left());
  EXPECT_EQ(f.bounds("prompt-submit").right(), f.bounds("prompt-input").right());
  f.w->simulate_click("prompt-clear");
  f.redraw();
  // The empty text is sent, not the "Build" that stood in the field.
  EXPECT_EQ(calls->texts, std::vector<std::string>{""});
  EXPECT_EQ(f.dialogs(), 0u);
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    // The second prompt shares the same record, so the counts must stay at the 1 that the clear
    // button left.
    dialogs::open_prompt(prompt(calls, [](const std::string&) { return api::Result<void>(); }), w, cx);
  });
  f.w->simulate_input("x");
  f.w->simulate_click("prompt-cancel");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
  EXPECT_EQ(calls->submits.load(), 1);
  EXPECT_EQ(calls->done, 1);
}

TEST(Prompt, SelectAllThenTypingReplaces) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [](const std::string&) { return api::Result<void>(); }).with_value("Old name").with_select_all(), w, cx);
  });
  f.w->simulate_input("New");
  f.w->simulate_keystrokes("enter");
  f.redraw();
  // The typed text takes the place of "Old name" instead of being added to it.
  EXPECT_EQ(calls->texts, std::vector<std::string>{"New"});
}

TEST(Prompt, ApplyFirstClosesAtOnceAndReportsAFailureAsANotice) {
  // Both outcomes must close the prompt and apply the text at once; only the notice differs.
  for (bool fail : {true, false}) {
    Fixture f = page();
    auto calls = std::make_shared<Calls>();
    std::vector<std::string> applied;
    in_window(f, [&](gui::Window& w, gui::App& cx) {
      dialogs::open_prompt(prompt(calls, [fail](const std::string&) -> api::Result<void> {
                             if (fail) return api::Failure("the server did not answer.");
                             return {};
                           })
                               .with_value("Team")
                               .with_apply_now("Group name not saved", [&](const std::string& t, gui::Window&, gui::App&) { applied.push_back(t); }),
                           w, cx);
    });
    // The text is applied on Enter, before the outcome is known, so applied is filled in the
    // failing round too.
    f.w->simulate_keystrokes("enter");
    EXPECT_EQ(f.dialogs(), 0u);  // closed before the hub answered
    EXPECT_EQ(applied, std::vector<std::string>{"Team"});
    // The answer is taken in here, and with it the notice if it failed.
    f.redraw();
    auto notes = f.root.read(f.t.app()).notifications();
    EXPECT_EQ(notes.size(), fail ? 1u : 0u);
    if (fail) {
      // "Group name not saved" is 20 characters long; what follows it in the notice is left open.
      EXPECT_EQ(notes[0].view().substr(0, 20), "Group name not saved");
    }
    // With apply-first the done callback runs after a failure as well, unlike in the plain prompt,
    // where a failure leaves it uncalled.
    EXPECT_EQ(calls->done, 1);
  }
}

TEST(Prompt, AWindowClosedBeforeTheAnswerGetsNothing) {
  Fixture f = page();
  auto calls = std::make_shared<Calls>();
  std::atomic<bool> release{false};
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [&](const std::string&) -> api::Result<void> {
                           while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           // A failure with apply-first would normally put up a notice, so this
                           // answer has something to deliver to a window that is gone.
                           return api::Failure("late");
                         }).with_value("a").with_apply_now("Not saved", [](const std::string&, gui::Window&, gui::App&) {}),
                         w, cx);
  });
  press(f, "enter");
  // Closed while the answer is still looping. release may be set only afterwards, or the answer
  // could arrive in an open window.
  f.t.app().close_window(f.window().id());
  release = true;
  f.t.run_until_parked();
  EXPECT_EQ(calls->submits.load(), 1);
  // Closing only the prompt still lets done run; closing the whole window does not, although the
  // submission itself went out.
  EXPECT_EQ(calls->done, 0);
}

}  // namespace

namespace {

TEST(Prompt, EscapeCancelsAndGivesTheFocusBack) {
  // Made on the first render, since it needs the app, and kept for later ones so that its text and
  // focus survive each redraw.
  std::optional<gui::Entity<kit::TextEditor>> field;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!field) field = kit::TextEditor::make(cx, kit::EditorOptions::input("Page field"));
    return gui::AnyElement(gui::div().w(px(200)).child(gui::AnyView(*field)));
  });
  // The page's field takes the focus before the prompt opens; without that there would be nothing
  // to hand back.
  f.window().focus(field->read(f.t.app()).focus_handle());
  f.redraw();
  ASSERT_TRUE(field->read(f.t.app()).focus_handle().is_focused(f.window()));
  auto calls = std::make_shared<Calls>();
  in_window(f, [&](gui::Window& w, gui::App& cx) {
    dialogs::open_prompt(prompt(calls, [](const std::string&) { return api::Result<void>(); }), w, cx);
  });
  // The focus is in the dialog: typing goes to the prompt, not to the page.
  f.w->simulate_input("abc");
  f.redraw();
  // The three letters must not have reached the page behind the dialog.
  EXPECT_EQ(field->read(f.t.app()).text(), "");
  f.w->simulate_keystrokes("escape");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
  EXPECT_EQ(calls->submits.load(), 0);
  EXPECT_EQ(calls->done, 0);
  // Closing the prompt returns the focus to the field that had it, so typing goes on where it was.
  EXPECT_TRUE(field->read(f.t.app()).focus_handle().is_focused(f.window()));
}

}  // namespace

namespace {

TEST(Confirm, AnOpenDialogFollowsAZoomChange) {
  Fixture f = page();
  // No answer is passed, as this dialog is only measured and never confirmed.
  in_window(f, [](gui::Window& w, gui::App& cx) { dialogs::confirm(w, cx, "Close tab?", "It runs.", "Close", {}); });
  EXPECT_EQ(top_dialog(f).size.width, px(520));
  {
    // The zoom changes while the dialog is already open, and the next redraw must turn 520 px into
    // 780.
    views_test::ZoomScope z(150);
    f.redraw();
    EXPECT_EQ(top_dialog(f).size.width, px(780));
  }
}

}  // namespace
