// The input method, focus, key bindings of the "Terminal" context, and paths checked by the hub.
#include "harness.h"

using namespace term_test;

namespace {
// An action that stands for a shortcut owned by the application: the view does not handle it, so a
// run counted through the application's on_action means the keystroke got past the terminal.
GUI_ACTION(term_test, AppShortcut);
// Columns and rows count from zero. The point lies a quarter of the way into the cell and halfway
// down its row, clear of the edges, so rounding cannot move it to a neighbour: column 6, row 2
// gives 6.25 cell widths and 2.5 line heights from the grid's origin.
gui::Point<gui::Pixels> cell_point(const views::TerminalView& v, std::size_t col, std::size_t row) {
  const auto& g = v.geometry();
  return {g.origin.x + gui::px((col + 0.25f) * g.cell_width), g.origin.y + gui::px((row + 0.5f) * g.line_height)};
}
// Counts over the hub's whole log, so the result is a running total for the test and not the
// number since the last call. Fetching a picture is a GET on "/path-image" and does not count.
int path_requests() {
  int n = 0;
  // A named copy keeps the array alive for the whole loop and fixes what is counted, whatever
  // arrives meanwhile.
  json::Value log = hub().requests();
  for (const auto& e : log.as_array())
    if (e.find("method")->as_string() == "POST" && e.find("path")->as_string().find("/paths") != std::string::npos) ++n;
  return n;
}
}  // namespace

TEST_F(TerminalViewTest, InputMethodComposesAtTheCursorAndCommitsAsInput) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  auto* handler = w.window().input_handler();
  ASSERT_TRUE(handler);
  // One character of three UTF-8 bytes but a single UTF-16 unit, which is why the marked range
  // below is 0 to 1. Text that is still being composed must stay in the view: the single input
  // counted after the commit shows that none of it was sent.
  handler->replace_and_mark_text_in_range(std::nullopt, "\xe6\x97\xa5", std::nullopt);
  EXPECT_EQ(view().preedit, "\xe6\x97\xa5");
  EXPECT_EQ(handler->marked_text_range(), (gui::Utf16Range{0, 1}));
  auto box = handler->bounds_for_range({0, 0});
  ASSERT_TRUE(box);
  const auto& g = view().geometry();
  auto cur = view().emulator().cursor();
  // The prompt "$ " leaves the cursor in column 2, so the box starts two cell widths from the
  // grid's origin.
  EXPECT_FLOAT_EQ(box->origin.x.value, g.origin.x.value + cur.column * g.cell_width);
  EXPECT_FLOAT_EQ(box->origin.y.value, g.origin.y.value + cur.line * g.line_height);
  // The commit replaces the composed text, clears the preedit and reaches the program as one input
  // of six bytes.
  handler->replace_text_in_range(std::nullopt, "\xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_FALSE(view().preedit);
  handler = nullptr;  // each frame registers the handler afresh
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0], "\xe6\x97\xa5\xe6\x9c\xac");
  // The handler is fetched again because frames may have been drawn during the wait, and the
  // pointer taken at the start may no longer be the registered one.
  w.window().input_handler()->replace_text_in_range(std::nullopt, "");
  settle(w, 30ms);
  EXPECT_EQ(inputs().size(), 1u) << "an empty commit sends nothing";

  // Scrolled back, the candidate box follows the cursor's row down the screen.
  std::string lines;
  // Enough lines to push some into history; without at least three there, the scroll below could
  // not reach an offset of 3.
  for (int i = 0; i < 30; ++i) lines += "l\r\n";
  output(lines);
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().history_size() >= 3; }));
  w.simulate_scroll("terminal", gui::ScrollDelta::of_lines(0, 1));  // three lines back
  settle(w, 30ms);
  ASSERT_EQ(view().emulator().display_offset(), 3u);
  cur = view().emulator().cursor();
  box = w.window().input_handler()->bounds_for_range({0, 0});
  // The cursor's line is counted on the live screen, so the display offset is added to get the row
  // where it appears. With output already spilling into history the cursor is on the last row, so
  // the expected box lies three rows below the screen and is not clamped to it.
  EXPECT_FLOAT_EQ(box->origin.y.value, g.origin.y.value + (cur.line + 3) * g.line_height);
}

TEST_F(TerminalViewTest, RegainingFocusResendsTheSize) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  // Lets delayed work from opening the view run out first, so that a resize seen later belongs to
  // the focus change. The list is never reset, so the check for emptiness below covers the opening
  // as well.
  app_.advance_clock(400ms);
  settle(w);
  w.window().blur();
  settle(w, 20ms);
  app_.advance_clock(200ms);
  settle(w, 20ms);
  EXPECT_TRUE(resizes().empty()) << "losing focus sends nothing";
  w.window().focus(view().focus_handle());
  settle(w, 20ms);
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 1; }));
}

TEST_F(TerminalViewTest, TerminalKeyContextKeepsAppShortcutsFromThePrograms) {
  int runs = 0;
  app_.app().actions().add<AppShortcut>();
  app_.app().on_action<AppShortcut>([&](const AppShortcut&, gui::App&) { ++runs; });
  std::vector<gui::KeyBinding> keys;
  // One stroke of each kind: alt-x means something to a program (escape, then x), while
  // ctrl-shift-k is left to the application. Both are bound to the same action, so the counter
  // tells which of them got through.
  for (auto stroke : {"alt-x", "ctrl-shift-k"}) {
    auto b = gui::KeyBinding::create(stroke, std::make_unique<AppShortcut>());
    keys.push_back(std::move(*b));
  }
  app_.app().bind_keys(std::move(keys));
  // The terminal's own bindings are added after the application's, on top of strokes that are
  // already taken.
  views::TerminalView::register_keys(app_);
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  w.simulate_keystrokes("alt-x");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0], "\x1bx");
  EXPECT_EQ(runs, 0);
  w.simulate_keystrokes("ctrl-shift-k");
  settle(w, 30ms);
  EXPECT_EQ(runs, 1) << "ctrl-shift shortcuts stay with the application";
  // Zooming is a binding of the terminal itself: the font goes from 11 to 12 points, and the input
  // count stays at 1, so the program sees neither this stroke nor ctrl-shift-k.
  w.simulate_keystrokes("ctrl-=");
  settle(w, 30ms);
  EXPECT_EQ(view().font_points(), 12);
  EXPECT_EQ(inputs().size(), 1u);
}

TEST_F(TerminalViewTest, PathsUnderTheFingerAreCheckedOnceAndOpened) {
  // The answer names just one of the two paths that will be on the line. A path left out of the
  // answer counts as checked and not found.
  hub().add_route(R"({"method":"POST","path":"/api/panes/{id}/paths","body":[
      {"text":"src/main.rs","path":"/w/src/main.rs","kind":"file","openable":true,"editable":true,"conversationId":"c1"}]})");
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  std::vector<std::tuple<std::string, std::optional<std::string>, bool>> opened;
  views::PathContext ctx;
  ctx.pane_id = pane_;
  ctx.api = *api_;
  ctx.open_path = [&](const std::string& p, const std::optional<std::string>& conv, bool edit, gui::Window&, gui::App&) {
    opened.emplace_back(p, conv, edit);
  };
  update([&](views::TerminalView& v, auto&) { v.set_path_context(ctx); });
  output("err src/main.rs:12:5: nope lib/other.c\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("src/main.rs"); }));
  auto at = cell_point(view(), 6, 2);
  // The first hover starts the check and the view lights up by itself when the answer comes, with
  // no second movement of the pointer.
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(true, at, cx); });
  EXPECT_FALSE(view().hovered_path()) << "nothing lights up before the hub confirms";
  ASSERT_TRUE(wait_for(w, [&] { return view().hovered_path().has_value(); })) << "the resting pointer lights up";
  // The range takes in the position suffix: "src/main.rs" is 11 cells and ":12:5" another 5, so it
  // runs from 6 up to, but not including, 22.
  EXPECT_EQ(view().hover_range(), (views::HoverRange{true, 2, 6, 6 + 16})) << "after the prompt and \"err \"";
  EXPECT_EQ(path_requests(), 1);
  json::Value log = hub().requests();
  for (const auto& e : log.as_array()) {
    if (e.find("path")->as_string().find("/paths") != std::string::npos) {
      // One hover asks for both paths on the row in a single request, sorted by name and not by
      // place on the line, and without the ":12:5" suffix.
      EXPECT_EQ(e.find("body")->as_string(), R"({"paths":["lib/other.c","src/main.rs"]})");
    }
  }
  // Known paths, answered or not, are not asked again.
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(true, cell_point(v, 30, 2), cx); });
  // Gives a wrongly repeated request time to reach the log; without the pause the count could pass
  // too early. Column 30 is the second character of "lib/other.c", which starts at 29.
  settle(w);
  EXPECT_EQ(path_requests(), 1);
  EXPECT_FALSE(view().hovered_path()) << "lib/other.c is unknown to the hub";
  gui::Modifiers m;
  m.control = true;
  m.shift = true;
  w.simulate_mouse_down(at, gui::MouseButton::Left, 1, m);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 1, m);
  ASSERT_EQ(opened.size(), 1u);
  // The callback gets the hub's full path and conversation, not the text on the screen, and shift
  // held with ctrl sets the edit flag. It has run by the time the button is released, so no wait
  // is needed.
  EXPECT_EQ(opened[0], (std::tuple<std::string, std::optional<std::string>, bool>{"/w/src/main.rs", "c1", true}));
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(false, at, cx); });
  EXPECT_FALSE(view().hover_range().present);
}

// A check the hub failed is not remembered: the pointer resting there again asks once more.
TEST_F(TerminalViewTest, AFailedPathCheckIsAskedAgain) {
  hub().add_route(R"({"method":"POST","path":"/api/panes/{id}/paths","body":[
      {"text":"src/main.rs","path":"/w/src/main.rs","kind":"file","openable":true,"editable":true}]})");
  // Registered second and good for one request, this failure is expected to answer first; the next
  // request then falls through to the successful route above.
  hub().add_route(R"({"method":"POST","path":"/api/panes/{id}/paths","status":500,"times":1,"body":{"error":"x"}})");
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  views::PathContext ctx;
  ctx.pane_id = pane_;
  ctx.api = *api_;
  update([&](views::TerminalView& v, auto&) { v.set_path_context(ctx); });
  output("err src/main.rs:12:5: nope\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("src/main.rs"); }));
  std::size_t row = 0;
  for (std::size_t r = 0; r < view().emulator().screen_lines(); ++r)
    if (row_text(r).find("src/main.rs") != std::string::npos) row = r;
  auto at = cell_point(view(), static_cast<int>(row_text(row).find("src/main.rs")) + 1, static_cast<int>(row));
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(true, at, cx); });
  ASSERT_TRUE(wait_for(w, [&] { return path_requests() >= 1; })) << path_requests();
  // The request is logged before its answer is handled, so the failure must be let through before
  // the view is checked.
  settle(w);
  EXPECT_FALSE(view().hovered_path()) << path_requests();
  // The same point as before: the check has to start again although the pointer did not move.
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(true, at, cx); });
  ASSERT_TRUE(wait_for(w, [&] { return view().hovered_path().has_value(); }));
  // Exactly two: the view does not retry on its own after the failure, it waits for the next
  // hover.
  EXPECT_EQ(path_requests(), 2);
}

TEST_F(TerminalViewTest, ImagePathsOpenAPreview) {
  hub().add_route(R"({"method":"POST","path":"/api/panes/{id}/paths","body":[
      {"text":"./shot.png","path":"/w/out/shot.png","kind":"image","openable":true,"mtimeMs":0}]})");
  hub().add_route(R"({"method":"GET","path":"/api/panes/{id}/path-image","contentType":"image/png",
      "base64":"iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII="})");
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  std::vector<std::string> opened;
  views::PathContext ctx;
  ctx.pane_id = pane_;
  ctx.api = *api_;
  ctx.open_path = [&](const std::string& p, const std::optional<std::string>&, bool edit, gui::Window&, gui::App&) {
    // The edit flag is folded into the string, so the comparison at the end also proves that the
    // preview's open button asks for plain opening.
    opened.push_back(p + (edit ? " edit" : ""));
  };
  update([&](views::TerminalView& v, auto&) { v.set_path_context(ctx); });
  output("see ./shot.png\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("shot.png"); }));
  std::size_t row = 0;
  while (row_text(row).find("shot.png") == std::string::npos) ++row;
  // The name starts in column 6, after "$ see ", so column 8 is the "s" of "shot.png".
  auto at = cell_point(view(), 8, row);
  update([&](views::TerminalView& v, auto& cx) { v.update_hover(true, at, cx); });
  // The click must come after the hub's answer, since that answer is what marks the path as an
  // image.
  ASSERT_TRUE(wait_for(w, [&] { return view().hovered_path().has_value(); }));
  gui::Modifiers ctrl;
  ctrl.control = true;
  w.simulate_mouse_down(at, gui::MouseButton::Left, 1, ctrl);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 1, ctrl);
  ASSERT_TRUE(wait_for(w, [&] { return w.bounds_of("terminal-image-preview").has_value(); }));
  // The title is the file name alone, without the "/w/out/" directory the hub reported.
  EXPECT_EQ(view().image_preview()->title, "shot.png");
  EXPECT_TRUE(opened.empty()) << "an image is previewed, not opened";
  w.simulate_click("terminal-image-open");
  EXPECT_EQ(opened, std::vector<std::string>{"/w/out/shot.png"});
  w.simulate_click("terminal-image-close");
  settle(w, 20ms);
  EXPECT_FALSE(w.bounds_of("terminal-image-preview"));
}
