/*
 * Checks how icon names turn into drawn SVGs and when the kit's animations ask for further frames.
 * The icon tests install a small resolver through kit::init, draw a page, and read the SVG paths
 * back from the scene or measure where menu labels start. The motion tests advance the test clock
 * by hand, draw, and then ask whether the window still wants a frame. In both groups a draw must
 * come between a change and the check, because bounds and sprites describe the last frame drawn.
 */
#include <gtest/gtest.h>

#include <set>

#include "gui/test_platform.h"
#include "kit/kit.h"

namespace {

using gui::px;

// Hosts whatever element a test supplies. The body is called again on each render, so values it
// reads through references are picked up at the next draw.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().p(px(20)).flex_col().gap(px(10)).child(body(w, cx.app()));
  }
};

// Collects the paths of the SVGs in the last drawn scene. Sprites from any other source fail the
// get_if and are passed over. The set drops order and repeats, so it tells which icons were drawn
// but not how often or where.
std::set<std::string> drawn_svgs(gui::TestWindow& w) {
  std::set<std::string> out;
  for (const auto& s : w.scene().monochrome_sprites())
    if (const auto* k = std::get_if<gui::SvgKey>(&s.source)) out.insert(k->path.str());
  return out;
}

// A resolver with the three answers icon_path has to cope with: a path for "open", an empty string
// for "empty", and no value for any other name.
kit::IconResolver catalogue() {
  return [](std::string_view name) -> std::optional<std::string> {
    if (name == "open") return std::string("icons/open.svg");
    if (name == "empty") return std::string();
    return std::nullopt;
  };
}

TEST(Icons, NamesGoThroughTheResolverAndPathsStandAsTheyAre) {
  gui::TestApp t;
  struct Case {
    const char* icon;
    std::optional<std::string> want;
  };
  // These run before kit::init installs a resolver: a path is usable as it is, while a bare name
  // has nothing to look it up and gives no result.
  const Case before[] = {{"kit/icons/check.svg", "kit/icons/check.svg"}, {"open", std::nullopt}};
  for (const auto& c : before) {
    auto got = kit::icon_path(t.app(), gui::SharedString(std::string(c.icon)));
    EXPECT_EQ(got ? std::optional<std::string>(got->str()) : std::nullopt, c.want) << c.icon << " without a resolver";
  }
  kit::init(t.app(), nullptr, catalogue());
  // The empty string returned for "empty" has to count as no icon. "plain.svg" has no directory,
  // yet it comes back unchanged although the catalogue does not know it, so the .svg ending is
  // enough to bypass the lookup.
  const Case after[] = {{"open", "icons/open.svg"},
                        {"unknown", std::nullopt},
                        {"empty", std::nullopt},
                        {"", std::nullopt},
                        {"kit/icons/check.svg", "kit/icons/check.svg"},
                        {"plain.svg", "plain.svg"}};
  for (const auto& c : after) {
    auto got = kit::icon_path(t.app(), gui::SharedString(std::string(c.icon)));
    EXPECT_EQ(got ? std::optional<std::string>(got->str()) : std::nullopt, c.want) << c.icon;
  }
}

TEST(Icons, MenuRowsAndButtonsDrawNamedIcons) {
  gui::TestApp t;
  kit::init(t.app(), nullptr, catalogue());
  auto page = t.app().new_entity<Page>([&](auto&) {
    return Page{[](gui::Window&, gui::App& cx) {
      return gui::div()
          .child(kit::Button("b", "Save").icon("kit/icons/check.svg").build(cx))
          .child(kit::context_menu(cx, "x", gui::div().size(px(10)), [](gui::Window&, gui::App&) { return std::vector<kit::MenuItem>{}; }));
    }};
  });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  // Puts the page on screen before the menu is opened by key. The builder given to context_menu
  // returns no items, and the rows come from open_menu instead.
  w.draw();
  kit::open_menu("context-menu-x",
                 {kit::MenuItem::action("a", "By name", {}).with_icon("open"),
                  kit::MenuItem::action("b", "By path", {}).with_icon("kit/icons/close.svg"),
                  kit::MenuItem::action("c", "Unknown", {}).with_icon("nope")},
                 {px(10), px(10)}, w.window(), t.app());
  w.draw();
  // The check comes from the button and the other two from the menu rows. "nope" resolves to
  // nothing, so its row adds no path to the set. Comparing the whole set also catches an
  // unexpected extra icon.
  EXPECT_EQ(drawn_svgs(w), (std::set<std::string>{"icons/open.svg", "kit/icons/close.svg", "kit/icons/check.svg"}));
}

TEST(Icons, MenuLabelsShareOneColumnAndChecksAndTheDropdownCaretAreIcons) {
  gui::TestApp t;
  kit::init(t.app(), nullptr, catalogue());
  auto page = t.app().new_entity<Page>([&](auto&) {
    return Page{[](gui::Window&, gui::App& cx) {
      return gui::div()
          .child(gui::div().w(px(200)).child(kit::dropdown(cx, "mode", {{"a", "Alpha"}}, gui::SharedString("a"), "Pick", {})))
          .child(kit::context_menu(cx, "x", gui::div().size(px(10)), [](gui::Window&, gui::App&) { return std::vector<kit::MenuItem>{}; }));
    }};
  });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  w.draw();
  EXPECT_TRUE(drawn_svgs(w).count("kit/icons/chevron-down.svg"));
  // Reads the left edge of a row's label from the last frame. The optional is dereferenced without
  // a check, so the row must have been drawn before this is called.
  auto label_x = [&](const char* id) { return w.bounds_of(std::string("menu-item-") + id + ".label")->origin.x.value; };
  auto row_x = [&](const char* id) { return w.bounds_of(std::string("menu-item-") + id)->origin.x.value; };

  kit::open_menu("context-menu-x",
                 {kit::MenuItem::action("copy", "Copy", {}), kit::MenuItem::checkable("wrap", "Wrap", true, {}),
                  kit::MenuItem::checkable("off", "Off", false, {}), kit::MenuItem::action("open", "Open", {}).with_icon("open")},
                 {px(10), px(10)}, w.window(), t.app());
  w.draw();
  // One row has neither mark nor icon, one is checked, one is unchecked and one has an icon. Equal
  // label positions mean that the space is reserved for the whole menu and not row by row.
  EXPECT_FLOAT_EQ(label_x("copy"), label_x("wrap"));
  EXPECT_FLOAT_EQ(label_x("off"), label_x("wrap"));
  EXPECT_FLOAT_EQ(label_x("open"), label_x("wrap"));
  // The sum is 38: 8 of row padding, then 14 and 16 for the two columns. The comparison is strict,
  // so there must be some gap as well.
  EXPECT_GT(label_x("copy") - row_x("copy"), 8 + 14 + 16);  // room for a check and an icon
  EXPECT_TRUE(drawn_svgs(w).count("kit/icons/check.svg"));

  // Without checks or icons the labels start at the row's padding.
  kit::open_menu("context-menu-x", {kit::MenuItem::action("copy", "Copy", {}), kit::MenuItem::action("cut", "Cut", {})},
                 {px(10), px(10)}, w.window(), t.app());
  // The second open_menu used the same key, so this draw shows the new menu in place of the first,
  // and the labels are measured afresh.
  w.draw();
  EXPECT_FLOAT_EQ(label_x("copy") - row_x("copy"), 8);
  EXPECT_FLOAT_EQ(label_x("cut"), label_x("copy"));
}

// Opens a window around one body and draws it once. The app is declared before the window so that
// the window is destroyed first.
struct MotionFixture {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  explicit MotionFixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body) {
    kit::init(t.app());
    auto page = t.app().new_entity<Page>([&](auto&) { return Page{std::move(body)}; });
    w.emplace(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    w->draw();
  }
  // A frame to draw now, or an animation's on the window's frame clock.
  bool wants_frames() { return w->window().is_dirty() || w->window().next_animation_frame().has_value(); }
};

TEST(Motion, LoadingMarkSpinsUnlessStillFramesAreAsked) {
  for (bool still : {false, true}) {
    MotionFixture f([still](gui::Window&, gui::App& cx) {
      // Set inside the body, ahead of the build, so the flag already holds when the loading button
      // is first drawn.
      kit::set_still_frames(cx, still);
      return kit::Button("save", "Save").loading().build(cx);
    });
    f.w->draw();
    // After the clock has moved and a frame has been drawn, a spinning mark must still ask for the
    // next one, while a still mark must leave the window idle.
    f.t.advance_clock(std::chrono::milliseconds(300));
    f.w->draw();
    EXPECT_EQ(f.wants_frames(), !still) << "still=" << still;
  }
}

TEST(Motion, TooltipFadesInOnEachShowingAndNotUnderReducedMotion) {
  for (bool reduced : {false, true}) {
    MotionFixture f([](gui::Window&, gui::App&) {
      return gui::div().flex_col().child(gui::div().id("tip").size(px(40)).tooltip(kit::tooltip("Save")))
          .child(gui::div().id("away").size(px(40)));
    });
    // Applied after the first draw but before any tooltip is shown, so both showings run under the
    // chosen setting.
    f.t.app().set_reduced_motion(reduced);
    // The second pass matters: a fade whose state outlived the first tooltip would already be
    // finished and would ask for no frames.
    for (int showing = 0; showing < 2; ++showing) {
      f.w->simulate_hover("tip");
      // 500 ms is enough for the tooltip to appear but leaves its fade running. The further 200 ms
      // below carry it past the end. With reduced motion no frames are wanted even at the first
      // check.
      f.t.advance_clock(std::chrono::milliseconds(500));
      f.w->draw();
      ASSERT_TRUE(f.w->bounds_of("kit-tooltip")) << "showing " << showing;
      EXPECT_EQ(f.wants_frames(), !reduced) << "showing " << showing;
      f.t.advance_clock(std::chrono::milliseconds(200));
      f.w->draw();
      EXPECT_FALSE(f.wants_frames()) << "the fade ends";
      // Leaving removes the tooltip by the next draw, with no time passing, so there is no fade
      // out to wait for.
      f.w->simulate_hover("away");
      f.w->draw();
      EXPECT_FALSE(f.w->bounds_of("kit-tooltip"));
    }
  }
}

}  // namespace
