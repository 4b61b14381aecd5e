// The last action's shared views as drawn: the summary line, the clipped panel with "View more"
// and its dialog, and the command block.
#include <optional>

#include "../support/ui_fixture.h"
#include "state/chat/last_action_colors.h"
#include "theme/tool_colors.h"
#include "views/chat/last_action_views.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using views_test::Fixture;

gui::AnyElement in_width(float width, gui::AnyElement child) {
  return gui::AnyElement(gui::div().id("box").w(px(width)).flex().flex_col().child(std::move(child)));
}

TEST(LastActionSummary, ChipDetailAndTheProductWord) {
  last_action::reset_highlights();
  struct Case {
    const char* text;
    const char* chip;        // the chip's label, none: no chip
    const char* shown;       // what the line shows (without blanks)
    bool mark;               // the product's mark in the line
  } cases[] = {
      {"Bash: echo done", "Bash", "echodone", false},
      {"Bash: cd web && corvex run checks", "Bash", "cdweb&&corvexrunchecks", true},
      {"Bash: make\nmake test", "Bash", "makemaketest", false},  // one line
      {"Read: src/main.cpp", "Read", "src/main.cpp", false},
      {"two words: and more", nullptr, "twowords:andmore", false},  // not a tool name
      {"mcp__files__search: todo", "search", "todo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f([&](gui::Window&, gui::App&) {
      return in_width(600, last_action::summary_line(c.text, ui::pal().fg_faint, 12));
    });
    const std::string text = views_test::all_text(f.w->scene());
    EXPECT_EQ(text, std::string(c.chip ? c.chip : "") + c.shown);
    EXPECT_EQ(views_test::svgs(f.w->scene(), "brand/mark-shape.svg").size(), c.mark ? 1u : 0u);
  }
}

TEST(LastActionSummary, ALongCommandIsCutOnOneLine) {
  last_action::reset_highlights();
  const std::string text = "Bash: echo " + std::string(200, 'x');
  Fixture f([&](gui::Window&, gui::App&) { return in_width(200, last_action::summary_line(text, ui::pal().fg_faint, 12)); });
  const auto box = f.bounds("box");
  EXPECT_LE(box.size.height.value, 20.0f);  // one line, never wrapped
  const std::string shown = views_test::all_text(f.w->scene());
  EXPECT_LT(shown.size(), text.size() - 100);
  EXPECT_NE(shown.back(), 'x') << shown;  // the cut ends in the ellipsis

  // The chip is in the shell colour.
  const gui::Hsla shell = theme::tool_colors(ui::pal())[static_cast<std::size_t>(last_action::ToolCategory::Shell)];
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), box, ui::with_alpha(shell, 0.14f)));
}

// The rows that show the line lay it in a box that cuts with "…"; a line with the product's word is
// cut at the row's end instead, without one.
TEST(LastActionSummary, WithTheProductWordTheCutHasNoEllipsisAlsoInACuttingRow) {
  last_action::reset_highlights();
  const std::string tail = " " + std::string(300, 'x');
  for (const char* word : {"echo", "corvex"}) {
    SCOPED_TRACE(word);
    const std::string text = std::string("Bash: cd /repo && ") + word + tail;
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().id("box").w(px(400)).truncate().child(last_action::summary_line(text, ui::pal().fg_faint, 12)));
    });
    const std::string shown = views_test::all_text(f.w->scene());
    ASSERT_FALSE(shown.empty());
    const bool ellipsis = shown.back() != 'x';  // cut inside the x's: an ellipsis ends it, or the last x shown
    EXPECT_EQ(ellipsis, std::string(word) == "echo") << shown;
  }
}

TEST(LastActionPanel, FadeAndViewMoreOnlyWhenTallerThanTwoLines) {
  last_action::reset_highlights();
  const std::string short_command = "npm test";
  const std::string long_command = "npm run build && npm test && npm run lint && npm run e2e -- --reporter dot --workers 4 "
                                   "&& git status && git diff --stat && echo finished all of it";
  for (const std::string& command : {short_command, long_command}) {
    SCOPED_TRACE(command);
    const std::string text = "Bash: " + command;
    Fixture f([&](gui::Window& w, gui::App&) {
      auto col = gui::div().id("box").w(px(260)).flex().flex_col().child(last_action::panel(text, std::nullopt, w));
      if (auto more = last_action::view_more(text, std::nullopt)) col.child(std::move(*more));
      return gui::AnyElement(std::move(col));
    });
    f.redraw();  // the panel measured itself in the first frame
    const bool tall = command == long_command;
    EXPECT_EQ(last_action::overflows(command), tall);
    EXPECT_EQ(f.w->bounds_of("last-action-more").has_value(), tall);
  }
}

// One command in panels of different widths (the page's context panel and the workbench's details,
// two windows): tall in one, not in the other.
TEST(LastActionPanel, TwoWidthsOfOneCommandSettleAndEachKeepsItsOwnAnswer) {
  last_action::reset_highlights();
  // Each part its own command: the flags outlive a test app, and its window ids come again.
  std::string text;
  auto use = [&](int part) {
    text = "Bash: npm run build && npm test && npm run lint && npm run e2e -- --reporter dot --workers " + std::to_string(part);
  };
  auto column = [&](float width, gui::Window& w) {
    auto col = gui::div().w(px(width)).flex().flex_col().child(last_action::panel(text, std::nullopt, w));
    if (auto more = last_action::view_more(text, std::nullopt)) col.child(std::move(*more));
    return col;
  };
  auto settles = [](gui::TestApp& t, std::vector<gui::TestWindow*> windows) {
    for (int frames = 0; frames < 10; ++frames) {
      t.run_until_parked();
      bool dirty = false;
      for (auto* w : windows) dirty |= w->window().is_dirty();
      if (!dirty) return true;
      for (auto* w : windows) w->draw();
    }
    return false;
  };

  use(1);
  Fixture one([&](gui::Window& w, gui::App&) {
    return gui::AnyElement(gui::div().flex().flex_row().items_start().child(column(240, w)).child(column(900, w)));
  });
  EXPECT_TRUE(settles(one.t, {&*one.w})) << "two panels in one window keep asking for another frame";

  // Two windows, a narrow one and a wide one.
  use(2);
  Fixture f([&](gui::Window& w, gui::App&) { return gui::AnyElement(column(240, w)); });
  auto wide = f.t.app().new_entity<views_test::Page>(
      [&](auto&) { return views_test::Page{[&](gui::Window& w, gui::App&) { return gui::AnyElement(column(900, w)); }}; });
  gui::TestWindow w2 = f.t.open_window([wide](gui::Window&, gui::App&) { return gui::AnyView(wide); });
  EXPECT_TRUE(settles(f.t, {&*f.w, &w2}));
  EXPECT_TRUE(f.w->bounds_of("last-action-more")) << "the narrow panel offers the rest";
  EXPECT_FALSE(w2.bounds_of("last-action-more")) << "the wide one shows it all";

  // A panel back at a width measured before follows it.
  use(3);
  float width = 240;
  Fixture resized([&](gui::Window& w, gui::App&) { return gui::AnyElement(column(width, w)); });
  for (float next : {900.f, 240.f, 900.f}) {
    width = next;
    resized.window().refresh();
    EXPECT_TRUE(settles(resized.t, {&*resized.w}));
    EXPECT_EQ(resized.w->bounds_of("last-action-more").has_value(), next == 240.f) << next;
  }
}

TEST(LastActionPanel, TheDialogShowsAndCopiesTheFullCommandOfAShellAction) {
  last_action::reset_highlights();
  const std::string detail = "npm run everything";
  const std::string command = "npm run everything && npm run build && npm run lint && npm test -- --workers 4 --reporter dot "
                              "&& echo the end of a long command";
  const std::string text = "Bash: " + detail;
  Fixture f([&](gui::Window& w, gui::App&) {
    auto col = gui::div().id("box").w(px(260)).flex().flex_col().child(last_action::panel(text, command, w));
    if (auto more = last_action::view_more(text, command)) col.child(std::move(*more));
    return gui::AnyElement(std::move(col));
  });
  f.redraw();
  ASSERT_TRUE(f.w->bounds_of("last-action-more"));
  f.w->simulate_click("last-action-more");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 1u);
  ASSERT_TRUE(f.w->bounds_of("last-action-full"));
  f.w->simulate_click("last-action-copy");
  f.redraw();
  EXPECT_EQ(f.t.platform().clipboard, command);
  EXPECT_EQ(f.dialogs(), 1u);  // Copy leaves it open
  f.w->simulate_click("last-action-close");
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
}

// The dialog's code box stands out from the dialog around it in the light theme as in the dark one.
TEST(LastActionDialog, TheCodeBoxShowsOnTheDialogInBothThemes) {
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    last_action::reset_highlights();
    const std::string text = "Bash: make";
    const std::string command = "make && make test && make install && make clean && make dist && make check && make more";
    Fixture f([&](gui::Window& w, gui::App&) {
      auto col = gui::div().id("box").w(px(200)).flex().flex_col().child(last_action::panel(text, command, w));
      if (auto more = last_action::view_more(text, command)) col.child(std::move(*more));
      return gui::AnyElement(std::move(col));
    }, light);
    f.redraw();
    f.w->simulate_click("last-action-more");
    f.redraw();
    ASSERT_TRUE(f.w->bounds_of("last-action-full"));
    const auto body = f.bounds("last-action-full");
    // The box: the first fill inside the body; the surface: the last fill under the whole body.
    std::optional<gui::Rgba> box, surface;
    for (const auto& q : f.w->scene().quads()) {
      if (q.background.is_transparent()) continue;
      const bool inside = q.bounds.origin.x >= body.origin.x.value - 0.5f && q.bounds.origin.y >= body.origin.y.value - 0.5f &&
                          q.bounds.origin.x + q.bounds.size.width <= body.right().value + 0.5f;
      const bool under = q.bounds.origin.x < body.origin.x.value && q.bounds.origin.y < body.origin.y.value &&
                         q.bounds.origin.x + q.bounds.size.width > body.right().value;
      if (inside && !box) box = q.background.solid;
      else if (under) surface = q.background.solid;
    }
    ASSERT_TRUE(box && surface);
    EXPECT_GE(gui::contrast_ratio(gui::Hsla::from_rgba(*box), gui::Hsla::from_rgba(*surface)), 1.075f)
        << "a code box as pale as the dialog";
  }
}

TEST(LastActionPanel, EachLineOfACommandIsALineOfItsOwn) {
  last_action::reset_highlights();
  // Three short lines: each fits the width, so only its line breaks make it taller than two lines.
  const std::string command = "npm ci \\\n  && npm test\n\nnpm run lint";
  const std::string text = "Bash: npm ci";
  Fixture f([&](gui::Window& w, gui::App&) {
    auto col = gui::div().id("box").w(px(400)).flex().flex_col().child(last_action::panel(text, command, w));
    if (auto more = last_action::view_more(text, command)) col.child(std::move(*more));
    col.child(gui::div().id("block").child(last_action::command_block(text, command, false, w)));
    return gui::AnyElement(std::move(col));
  });
  f.redraw();
  EXPECT_TRUE(last_action::overflows(command));
  ASSERT_TRUE(f.w->bounds_of("last-action-more"));
  // The block shows four lines of 18 px (the empty one keeps its height) in its 8 px padding.
  EXPECT_NEAR(f.bounds("block").size.height.value, 4 * 18.0f + 16, 0.5f);
  f.w->simulate_click("last-action-more");
  f.redraw();
  ASSERT_TRUE(f.w->bounds_of("last-action-full"));
  EXPECT_NEAR(f.bounds("last-action-full").size.height.value, 4 * 18.0f + 16, 0.5f);
  f.w->simulate_click("last-action-copy");
  EXPECT_EQ(f.t.platform().clipboard, command);
}

TEST(LastActionCommand, WhichTextTheViewsShow) {
  using last_action::split_tool_prefix;
  // A full command is shown for a shell action only; the compact block always shows the detail.
  EXPECT_EQ(last_action::code_text_for(split_tool_prefix("Bash: npm"), std::string("npm test --all")), "npm test --all");
  EXPECT_EQ(last_action::code_text_for(split_tool_prefix("Read: a.txt"), std::string("cat a.txt")), "a.txt");
  EXPECT_EQ(last_action::code_text_for(split_tool_prefix("Bash: npm"), std::string()), "npm");
  Fixture f([&](gui::Window& w, gui::App&) {
    return in_width(400, gui::AnyElement(gui::div().flex().flex_col()
                                             .child(last_action::command_block("Bash: npm", std::string("npm ci"), false, w))
                                             .child(last_action::command_block("Bash: npm", std::string("npm ci"), true, w))));
  });
  EXPECT_EQ(views_test::all_text(f.w->scene()), "Bashnpmci" "Bashnpm");
}

}  // namespace

namespace {
// In a column taller than its room (a scrolled panel), the panel keeps its lines.
TEST(LastActionPanel, AnOverfullColumnDoesNotSqueezeIt) {
  last_action::reset_highlights();
  Fixture f([&](gui::Window& w, gui::App&) {
    return gui::AnyElement(gui::div().w(px(260)).h(px(100)).flex().flex_col().overflow_hidden()
                               .child(gui::div().h(px(30)).flex_none())
                               .child(gui::div().id("box").flex().flex_col().child(last_action::panel("Edited src/app.ts", std::string("npm test"), w)))
                               .child(gui::div().h(px(90)).flex_none()));
  });
  f.redraw();
  EXPECT_EQ(views_test::all_text(f.w->scene()), "Editedsrc/app.ts");
  EXPECT_GE(f.bounds("box").size.height.value, 34.0f);
}
}  // namespace
