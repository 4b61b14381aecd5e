// What the user does in a terminal and what the program receives.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include "state/shell_prefs.h"
#include "state/terminal/prefs.h"
#include "theme/palette.h"

using namespace term_test;

namespace {
gui::Point<gui::Pixels> cell_point(const views::TerminalView& v, std::size_t col, std::size_t row) {
  const auto& g = v.geometry();
  return {g.origin.x + gui::px((col + 0.25f) * g.cell_width), g.origin.y + gui::px((row + 0.5f) * g.line_height)};
}
}  // namespace

TEST_F(TerminalViewTest, KeysGoToTheProgramAndShiftPageUpScrollsTheShell) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  w.simulate_keystrokes("ctrl-c up ctrl-shift-c");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs(), (std::vector<std::string>{"\x03", "\x1b[A"})) << "ctrl-shift-c copies and sends nothing";

  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  output(lines);
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().history_size() > 0; }));
  w.simulate_keystrokes("shift-pageup");
  settle(w, 50ms);
  EXPECT_EQ(view().emulator().display_offset(), view().emulator().screen_lines());
  EXPECT_EQ(inputs().size(), 2u);
  // Typing while scrolled back jumps to the bottom first.
  w.simulate_input("x");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 3; }));
  EXPECT_EQ(view().emulator().display_offset(), 0u);

  // On the alternate screen the program gets shift-pageup.
  output("\x1b[?1049h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kAltScreen); }));
  w.simulate_keystrokes("shift-pageup");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 4; }));
  EXPECT_EQ(inputs().back(), "\x1b[5;2~");
}

TEST_F(TerminalViewTest, AComposedCharacterTypedWithAltHeldIsSentWithoutEscape) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  auto key = [](std::string name, std::string text, bool composed) {
    gui::Keystroke k;
    k.modifiers.alt = true;
    k.key = std::move(name);
    k.key_char = std::move(text);
    return gui::KeyDownEvent{k, false, composed};
  };
  w.simulate_key_down(key("e", "\xe2\x82\xac", true));  // AltGr-e, AltGr read as alt
  w.simulate_key_down(key("e", "\xc3\xa9", true));       // a dead key, then e
  w.simulate_key_down(key("x", "x", false));               // a meta key
  w.simulate_key_down(key("e", "\xc3\xa9", false));
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 4; }));
  EXPECT_EQ(inputs(), (std::vector<std::string>{"\xe2\x82\xac", "\xc3\xa9", "\x1b" "x", "\x1b\xc3\xa9"}));
}

TEST_F(TerminalViewTest, AKeySentAsksForNoFrameSoItsEchoIsDrawnAtOnce) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  settle(w, 50ms);
  ASSERT_FALSE(w.window().is_dirty());
  // A frame drawn for the key itself would hold the echo's frame back by a frame interval.
  w.simulate_keystrokes("q");
  EXPECT_FALSE(w.window().is_dirty());
  w.simulate_input("w");
  EXPECT_FALSE(w.window().is_dirty());
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ qw"); })) << screen();
}

TEST_F(TerminalViewTest, PastesAreBracketedAndControlCharactersWaitForConsent) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.platform().clipboard = "a\nb";
  w.simulate_keystrokes("ctrl-shift-v");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0], "a\rb");

  output("\x1b[?2004h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kBracketedPaste); }));
  app_.platform().clipboard = "rm -rf x\x1b[201~\x03";
  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 50ms);
  EXPECT_EQ(inputs().size(), 1u) << "nothing goes out before the user answers";
  ASSERT_TRUE(w.bounds_of("terminal-paste-prompt"));
  w.simulate_click("terminal-paste-clean");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs()[1], "\x1b[200~rm -rf x[201~\x1b[201~");
  settle(w, 20ms);
  EXPECT_FALSE(w.bounds_of("terminal-paste-prompt"));

  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 20ms);
  w.simulate_click("terminal-paste-raw");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 3; }));
  EXPECT_EQ(inputs()[2], "\x1b[200~rm -rf x\x03\x1b[201~") << "the end marker is still taken out";

  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 20ms);
  w.simulate_click("terminal-paste-cancel");
  settle(w);
  EXPECT_EQ(inputs().size(), 3u);
}

// What the terminal draws over its screen (the paste prompt, the reconnecting badge) is sized
// with the interface zoom, as the rest of the window is.
TEST_F(TerminalViewTest, OverlaysFollowTheInterfaceZoom) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  auto at_zoom = [&](std::uint32_t percent, const char* id) {
    state::zoom::set(percent);
    theme::set_zoom_percent(percent);
    w.window().refresh();
    settle(w, 30ms);
    auto b = w.bounds_of(id);
    state::zoom::set(100);
    theme::set_zoom_percent(100);
    w.window().refresh();
    settle(w, 30ms);
    return b;
  };
  app_.platform().clipboard = "a\x03";
  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 30ms);
  auto prompt = at_zoom(100, "terminal-paste-prompt"), prompt_zoomed = at_zoom(150, "terminal-paste-prompt");
  ASSERT_TRUE(prompt && prompt_zoomed);
  EXPECT_NEAR(prompt_zoomed->origin.x.value - prompt->origin.x.value, 4.f, 0.5f) << "its 8 px inset is 12 px";
  EXPECT_NEAR(prompt_zoomed->origin.y.value - prompt->origin.y.value, 4.f, 0.5f);
  update([](views::TerminalView& v, auto& cx) { v.answer_paste(false, cx); });

  hub_close(1001, "going away");
  ASSERT_TRUE(wait_for(w, [&] { return w.bounds_of("terminal-reconnecting").has_value(); }));
  auto badge = at_zoom(100, "terminal-reconnecting"), badge_zoomed = at_zoom(150, "terminal-reconnecting");
  ASSERT_TRUE(badge && badge_zoomed);
  const float right = 400.f;
  EXPECT_NEAR(right - badge->right().value, 6.f, 0.5f);
  EXPECT_NEAR(right - badge_zoomed->right().value, 9.f, 0.5f) << "its 6 px inset is 9 px";
  EXPECT_NEAR(badge_zoomed->size.height.value, badge->size.height.value * 1.5f, 1.5f);
}

// On a double-width line the pointer meets each character over two cells.
TEST_F(TerminalViewTest, DoubleClickOnADoubleWidthLineSelectsTheWordDrawnThere) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\r\n\x1b#6ab cd\r\nab cd ef gh");
  ASSERT_TRUE(wait_for(w, [&] { return shows("ef gh"); }));
  const std::size_t row = static_cast<std::size_t>(view().emulator().cursor().line) - 1;
  auto at = cell_point(view(), 7, row);  // the doubled "cd" spans cells 6 to 9
  w.simulate_mouse_down(at, gui::MouseButton::Left, 2);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 2);
  settle(w, 20ms);
  EXPECT_EQ(app_.platform().primary, "cd");
}

TEST_F(TerminalViewTest, SelectionCopyAndMiddleClickPaste) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("hello world\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("hello world"); }));
  auto at = cell_point(view(), 8, 2);  // in "world"
  w.simulate_mouse_down(at, gui::MouseButton::Left, 2);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 2);
  settle(w, 20ms);
  EXPECT_EQ(app_.platform().primary, "world");
  EXPECT_TRUE(w.scene().has_quad_with_background(gui::Hsla::from_rgba(theme::palette().terminal_selection_background)))
      << "the selection is drawn";
  w.simulate_keystrokes("ctrl-shift-c");
  EXPECT_EQ(app_.platform().clipboard, "world");
  w.simulate_mouse_down(at, gui::MouseButton::Middle);
  w.simulate_mouse_up(at, gui::MouseButton::Middle);
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0], "world");
}

TEST_F(TerminalViewTest, MouseReportingAndTheWheel) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[?1000h\x1b[?1006h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kSgrMouse); }));
  auto at = cell_point(view(), 3, 1);
  w.simulate_mouse_down(at);
  w.simulate_mouse_up(at);
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs(), (std::vector<std::string>{"\x1b[<0;4;2M", "\x1b[<0;4;2m"}));
  EXPECT_FALSE(view().emulator().has_selection()) << "a reported click does not select";
  // A press whose release lands outside the terminal is still released for the program, at the
  // nearest cell.
  w.simulate_mouse_down(at);
  w.simulate_mouse_up({gui::px(450), at.y});
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 4; }));
  EXPECT_EQ(inputs()[3], "\x1b[<0;" + std::to_string(view().cols()) + ";2m");
  w.simulate_scroll("terminal", gui::ScrollDelta::of_lines(0, 5));  // 15 steps, at most 10 reports
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 14; }));
  for (std::size_t i = 4; i < 14; ++i) EXPECT_EQ(inputs()[i].substr(0, 6), "\x1b[<64;");

  // Alternate screen with alternate scroll and no reporting: arrows.
  output("\x1b[?1000l\x1b[?1049h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kAltScreen); }));
  w.simulate_scroll("terminal", gui::ScrollDelta::of_lines(0, -1));
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 15; }));
  EXPECT_EQ(inputs().back(), "\x1b[B\x1b[B\x1b[B");

  // Button-event tracking: the right button's own code, and a drag with the left one held.
  output("\x1b[?1002h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kMouseDrag); }));
  w.simulate_mouse_down(at, gui::MouseButton::Right);
  w.simulate_mouse_up(at, gui::MouseButton::Right);
  w.simulate_mouse_down(at);
  w.simulate_mouse_move(cell_point(view(), 5, 1), gui::MouseButton::Left);
  w.simulate_mouse_up(cell_point(view(), 5, 1));
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 20; })) << inputs().size();
  const auto got = inputs();
  EXPECT_EQ(std::vector<std::string>(got.begin() + 15, got.end()),
            (std::vector<std::string>{"\x1b[<2;4;2M", "\x1b[<2;4;2m", "\x1b[<0;4;2M", "\x1b[<32;6;2M", "\x1b[<0;6;2m"}));
}

TEST_F(TerminalViewTest, CtrlClickOpensAWebAddress) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("see https://example.org/a_(b)). ok\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("example.org"); }));
  gui::Modifiers ctrl;
  ctrl.control = true;
  auto at = cell_point(view(), 10, 1);
  w.simulate_mouse_down(at, gui::MouseButton::Left, 1, ctrl);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 1, ctrl);
  settle(w, 20ms);
  EXPECT_EQ(app_.platform().opened_urls, std::vector<std::string>{"https://example.org/a_(b)"});
  EXPECT_FALSE(view().emulator().has_selection());
  EXPECT_EQ(view().hover_range(), (views::HoverRange{true, 1, 6, 6 + 25}));
  // The link under the pointer shows the hand; moving without ctrl brings the I-beam back.
  w.draw();
  EXPECT_EQ(app_.platform().cursor, gui::CursorStyle::PointingHand);
  w.simulate_mouse_move(at);
  settle(w, 20ms);
  EXPECT_FALSE(view().hover_range().present);
  EXPECT_EQ(app_.platform().cursor, gui::CursorStyle::IBeam);
}

TEST_F(TerminalViewTest, AnswersQueriesAndReportsTheColourScheme) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[6n");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0].substr(inputs()[0].size() - 3), ";3R") << "the cursor stands after the prompt";
  // The mode sequence split across two messages still turns reporting on.
  output("\x1b[?20");
  settle(w, 30ms);
  output("31h");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs()[1], "\x1b[?997;1n");
  // Hidden views answer nothing.
  update([](views::TerminalView& v, auto& cx) { v.set_visible(false, cx); });
  output("\x1b[6n");
  settle(w);
  EXPECT_EQ(inputs().size(), 2u);
}

TEST_F(TerminalViewTest, ZoomStepsTheFontAndTheGrid) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  auto cols = view().cols();
  w.dispatch_action(terminal::ZoomIn{});
  settle(w, 30ms);
  EXPECT_EQ(view().font_points(), 12);
  EXPECT_LT(view().cols(), cols);
  // The size is kept: a terminal made later (after a restart) starts at it.
  ASSERT_TRUE(wait_for(w, [&] { return terminal_prefs::load() == 12; }));
  auto later = views::TerminalView::create(app_, [](std::uint16_t, std::uint16_t) { return api::ShellTarget{}; });
  EXPECT_EQ(later.read(app_).font_points(), 12);
  w.dispatch_action(terminal::ZoomReset{});
  settle(w, 30ms);
  EXPECT_EQ(view().font_points(), 11);
  EXPECT_EQ(view().cols(), cols);
  ASSERT_TRUE(wait_for(w, [&] { return terminal_prefs::load() == 11; }));
  // A step that changes nothing writes nothing.
  std::filesystem::remove(terminal_prefs::path());
  w.dispatch_action(terminal::ZoomReset{});
  settle(w, 100ms);
  EXPECT_FALSE(std::filesystem::exists(terminal_prefs::path()));

  // A preview of fixed size leaves the zoom keys to its surroundings: its size and the file stay.
  update([](views::TerminalView& v, auto& cx) { v.set_fixed_font(0.5f, cx); });
  w.dispatch_action(terminal::ZoomIn{});
  settle(w, 100ms);
  EXPECT_EQ(view().font_points(), 11);
  EXPECT_EQ(terminal_prefs::load(), 11);
}

TEST_F(TerminalViewTest, ProgramHyperlinksOpenTheirTarget) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b]8;id=x;https://example.org/target\x1b\\docs\x1b]8;;\x1b\\ plain\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("docs plain"); }));
  gui::Modifiers ctrl;
  ctrl.control = true;
  std::size_t row = 0;
  while (row_text(row).find("docs") == std::string::npos) ++row;
  auto at = cell_point(view(), 4, row);  // on "docs", after the prompt
  w.simulate_mouse_down(at, gui::MouseButton::Left, 1, ctrl);
  w.simulate_mouse_up(at, gui::MouseButton::Left, 1, ctrl);
  settle(w, 20ms);
  EXPECT_EQ(app_.platform().opened_urls, std::vector<std::string>{"https://example.org/target"});
  EXPECT_EQ(view().hover_range(), (views::HoverRange{true, row, 2, 6})) << "the link's cells, not the plain text";

  // A target of any other scheme is no link: nothing is handed to the system's handlers.
  output("\x1b]8;;vscode://run?cmd=x\x1b\\evil\x1b]8;;\x1b\\ end\r\n");
  ASSERT_TRUE(wait_for(w, [&] { return shows("evil end"); }));
  while (row_text(row).find("evil") == std::string::npos) ++row;
  auto evil = cell_point(view(), row_text(row).find("evil") + 1, row);
  w.simulate_mouse_down(evil, gui::MouseButton::Left, 1, ctrl);
  w.simulate_mouse_up(evil, gui::MouseButton::Left, 1, ctrl);
  settle(w, 20ms);
  EXPECT_EQ(app_.platform().opened_urls.size(), 1u);
  EXPECT_FALSE(view().hover_range().present);
}

TEST_F(TerminalViewTest, ThemeSwitchReachesAProgramThatAskedForSchemeReports) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[?2031h");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 1; }));
  EXPECT_EQ(inputs()[0], "\x1b[?997;1n");
  auto dark = theme::palette();
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  update([](views::TerminalView&, auto& cx) { cx.notify(); });
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs()[1], "\x1b[?997;2n");
  settle(w);
  EXPECT_EQ(inputs().size(), 2u) << "sent once";
  theme::set_palette(dark);
}

// The scheme-report mode is read from the output however the chunks cut its sequence.
TEST_F(TerminalViewTest, SchemeReportModeIsFoundAcrossChunkEdges) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool reports;
  };
  const std::string text(100, 'x');
  const Case cases[] = {
      {"cut in its number", {"\x1b[?20", "31h"}, true},
      {"cut after the escape", {text + "\x1b", "[?2031h"}, true},
      {"among other modes, deep in a chunk", {text + "\x1b[?1;2031;25h" + text}, true},
      {"cut with a long chunk after", {"ab\x1b[?203", "1h" + text + text}, true},
      {"set and reset in one chunk", {"\x1b[?2031h\x1b[?2031l"}, false},
      {"another mode", {"\x1b[?20", "30h"}, false},
  };
  std::size_t reports = 0;
  for (const auto& c : cases) {
    update([&](views::TerminalView& v, auto&) {
      v.feed("\x1b[?2031l");
      for (const auto& chunk : c.chunks) v.feed(chunk);
    });
    if (c.reports) ++reports;
    auto sent = [&] {
      auto in = inputs();
      return static_cast<std::size_t>(std::count(in.begin(), in.end(), "\x1b[?997;1n"));
    };
    if (c.reports) EXPECT_TRUE(wait_for(w, [&] { return sent() == reports; })) << c.name;
    else settle(w, 100ms);
    EXPECT_EQ(sent(), reports) << c.name;
  }
}

// Colour queries are answered only while the window is active; other queries whatever the window.
// Coming back to the window tells a program that asked for scheme reports the scheme again and
// sends the size once more.
TEST_F(TerminalViewTest, ColourAnswersAndReportsFollowTheWindowsActivation) {
  auto w = open();
  auto set_active = [&](bool on) {
    app_.platform().windows.back()->callbacks.on_active_change(on);
    settle(w, 30ms);
  };
  set_active(true);
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  output("\x1b[?2031h\x1b]11;?\x1b\\");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 2; }));
  EXPECT_EQ(inputs()[0].rfind("\x1b]11;rgb:", 0), 0u) << inputs()[0];
  EXPECT_EQ(inputs()[1], "\x1b[?997;1n");

  set_active(false);
  output("\x1b]11;?\x1b\\\x1b]4;1;?\x1b\\\x1b[6n");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 3; }));
  settle(w);
  ASSERT_EQ(inputs().size(), 3u) << "no colour answers while inactive";
  EXPECT_EQ(inputs()[2].substr(inputs()[2].size() - 1), "R") << "the cursor position is answered";

  const auto sizes = resizes().size();
  set_active(true);
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 4; }));
  EXPECT_EQ(inputs()[3], "\x1b[?997;1n") << "reported again although the scheme did not change";
  EXPECT_EQ(resizes().size(), sizes);
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == sizes + 1; }));
  EXPECT_EQ(resizes().back(), (std::pair<int, int>{view().cols(), view().rows()}));
}

// A canvas card's preview that the user has not focused answers no queries; once focused it does.
TEST_F(TerminalViewTest, AnUnfocusedPreviewAnswersNoQueries) {
  auto w = open();
  app_.platform().windows.back()->callbacks.on_active_change(true);
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  update([](views::TerminalView& v, auto& cx) {
    v.size_on_focus = v.size_always = true;
    cx.notify();
  });
  w.window().blur();
  settle(w);
  output("\x1b[6n\x1b]10;?\x1b\\\x1b[c");
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  settle(w, 300ms);
  EXPECT_TRUE(inputs().empty()) << inputs().size();
  w.window().focus(view().focus_handle());
  settle(w, 30ms);
  output("\x1b]10;?\x1b\\");
  ASSERT_TRUE(wait_for(w, [&] { return !inputs().empty(); }));
  EXPECT_EQ(inputs().back().rfind("\x1b]10;rgb:", 0), 0u) << inputs().back();
}

// A terminal opened again on a stream with a past (the program started anew) is sent that past:
// the queries in it were answered when they were asked, and answering them now would type the
// answers into whatever reads the terminal today. What the program asks from then on is answered.
TEST_F(TerminalViewTest, QueriesInTheReplayedPastAreNotAnsweredAgain) {
  auto first = open();
  first.window().activate();
  ASSERT_TRUE(wait_for(first, [&] { return shows("$ "); }));
  output("\x1b[6n\x1b]11;?\x1b\\\x1b[?2031h");
  ASSERT_TRUE(wait_for(first, [&] { return inputs().size() == 3; }));
  first.window().close();
  auto w = open();
  w.window().activate();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  settle(w, 300ms);
  EXPECT_EQ(inputs().size(), 3u) << "nothing answered for the past";
  output("\x1b[6n");
  ASSERT_TRUE(wait_for(w, [&] { return inputs().size() == 4; }));
  EXPECT_EQ(inputs()[3].substr(inputs()[3].size() - 1), "R");
}

// The paste prompt lies over the grid: a press on its buttons is the prompt's, not the program's
// or the selection's.
TEST_F(TerminalViewTest, PressesOnThePastePromptStayOffTheGrid) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[?1000h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kMouseMode); }));
  app_.platform().clipboard = "ls\x03";
  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 20ms);
  w.simulate_click("terminal-paste-clean");
  ASSERT_TRUE(wait_for(w, [&] { return !inputs().empty(); }));
  settle(w, 50ms);
  EXPECT_EQ(inputs(), std::vector<std::string>{"ls"}) << "no mouse report for the button's press";

  output("\x1b[?1000l");
  ASSERT_TRUE(wait_for(w, [&] { return !view().emulator().has_mode(term::kMouseMode); }));
  w.simulate_keystrokes("ctrl-shift-v");
  settle(w, 20ms);
  auto prompt = w.bounds_of("terminal-paste-prompt");
  ASSERT_TRUE(prompt);
  auto from = gui::Point<gui::Pixels>{prompt->origin.x + gui::px(4), prompt->origin.y + gui::px(8)};
  auto to = gui::Point<gui::Pixels>{prompt->origin.x + gui::px(120), prompt->origin.y + gui::px(8)};
  w.simulate_mouse_down(from, gui::MouseButton::Left, 1, {});
  w.simulate_mouse_move(to, gui::MouseButton::Left);
  w.simulate_mouse_up(to, gui::MouseButton::Left, 1, {});
  settle(w, 20ms);
  EXPECT_FALSE(view().emulator().has_selection()) << "a drag over the prompt selects nothing beneath it";
}
