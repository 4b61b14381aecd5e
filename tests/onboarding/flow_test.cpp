// The onboarding as a user walks it: launch and first loads, moving between stages with the
// primary button, Back and the keyboard, the logo flight, and how it ends in the application.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "onboarding_fixture.h"
#include "views/app/actions.h"
#include "views/app/zoom.h"
#include "views/file_view/imports_panel.h"
#include "views/onboarding/qr.h"

namespace {

using onboarding::Stage;

TEST_F(OnboardingTest, LaunchHandsOverTheWindowsStateAndStartsTheFourLoads) {
  start();
  ASSERT_TRUE(root().onboarding);
  EXPECT_EQ(view().preferred_workspace, std::optional<std::string>("w-demo"));
  EXPECT_EQ(view().connection, connection_);
  EXPECT_TRUE(view().focus.is_focused(window_->window()));
  for (const char* r : {"GET /api/setup", "GET /api/workspaces", "GET /api/machine/capacity", "GET /api/preferences",
                        "GET /api/setup/folders", "GET /api/setup/imports"})
    EXPECT_TRUE(requested(r)) << r;
  // The answers are in: the workspace's name in its field, the setup, the folders, the capacity.
  EXPECT_EQ(view().name_input.read(t_.app()).text(), "Demo workspace");
  EXPECT_EQ(view().workspace, (onboarding::WorkspaceRef{"w-demo", "Demo workspace"}));
  EXPECT_TRUE(std::holds_alternative<onboarding::setup_state::Ready>(view().setup));
  EXPECT_EQ(view().folders.size(), 3u);
  EXPECT_FALSE(view().folders_loading);
  EXPECT_EQ(view().agents_at_once, std::optional<std::uint32_t>(6));
  // The welcome: no Back, no stage bars, no skip link; "Get started".
  EXPECT_TRUE(shown("onboarding"));
  EXPECT_FALSE(shown("onboarding-back"));
  EXPECT_FALSE(shown("onboarding-stages"));
  EXPECT_FALSE(shown("onboarding-skip"));
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "GetstartedEnter");
}

// The welcome's wordmark is the product's drawing in strokes of the text colour, not a line of text.
TEST_F(OnboardingTest, TheWelcomeDrawsTheWordmark) {
  start();
  window_->draw();
  const auto& box = *view().cells[onboarding::kWelcomeWord];
  ASSERT_GT(box.size.width.value, 0);
  EXPECT_NEAR(box.size.width.value / box.size.height.value, 4.417219f, 0.01f);
  const float scale = window_->window().scale_factor();
  std::size_t strokes = 0;
  for (const auto& p : window_->scene().paths()) {
    auto b = p.bounds();
    float cx = (b.origin.x + b.size.width / 2) / scale, cy = (b.origin.y + b.size.height / 2) / scale;
    if (p.mode == gui::Path::Mode::Stroke && box.contains(gui::Point<gui::Pixels>{gui::px(cx), gui::px(cy)})) ++strokes;
  }
  EXPECT_GE(strokes, 1u);
  gui::Bounds<gui::Pixels> area = box;
  std::string painted;
  for (const auto& sprite : window_->scene().monochrome_sprites()) {
    float cx = (sprite.bounds.origin.x + sprite.bounds.size.width / 2) / scale;
    float cy = (sprite.bounds.origin.y + sprite.bounds.size.height / 2) / scale;
    if (std::holds_alternative<gui::RenderGlyphParams>(sprite.source) && area.contains(gui::Point<gui::Pixels>{gui::px(cx), gui::px(cy)}))
      painted += "x";
  }
  EXPECT_EQ(painted, "");
}

// Half a second into the welcome the mark is made of dots: white ones on its white parts and the
// theme's accent on its body; once the intro is over no dot is left.
TEST_F(OnboardingTest, TheWelcomesDotsAreWhiteOnTheMarksWhitePartsAndAccentElsewhere) {
  start();
  const auto& box = *view().cells[onboarding::kWelcomeMark];
  ASSERT_GT(box.size.width.value, 0);
  const float scale = window_->window().scale_factor();
  auto dots = [&](gui::Hsla color) {
    std::size_t n = 0;
    for (const auto& q : window_->scene().quads()) {
      const float side = q.bounds.size.width / scale;
      gui::Point<gui::Pixels> c{gui::px((q.bounds.origin.x + q.bounds.size.width / 2) / scale),
                                gui::px((q.bounds.origin.y + q.bounds.size.height / 2) / scale)};
      const gui::Rgba want = color.to_rgba();
      const gui::Rgba& got = q.background.solid;
      const bool hue = std::abs(got.r - want.r) < 0.01f && std::abs(got.g - want.g) < 0.01f && std::abs(got.b - want.b) < 0.01f;
      n += box.contains(c) && side < 6 && std::abs(q.corner_radii.top_left * 2 - q.bounds.size.width) < 0.01f && hue && got.a > 0.5f;
    }
    return n;
  };
  wait(std::chrono::milliseconds(500));
  EXPECT_GT(dots(gui::Hsla{0, 0, 1, 1}), 5u);
  EXPECT_GT(dots(theme::palette().accent), 100u);
  wait(std::chrono::milliseconds(1000));
  EXPECT_EQ(dots(gui::Hsla{0, 0, 1, 1}) + dots(theme::palette().accent), 0u);
}

TEST_F(OnboardingTest, ASecondLaunchReplacesTheFirst) {
  start();
  auto first = root().onboarding->downgrade();
  launch();
  EXPECT_FALSE(first.upgrade());
  EXPECT_TRUE(root().onboarding_subscription);
}

TEST_F(OnboardingTest, ThePrimaryButtonBackAndTheStageBars) {
  start();
  click("onboarding-primary");
  EXPECT_EQ(view().stage, Stage::Use);
  EXPECT_TRUE(view().delayed_entrance);
  EXPECT_EQ(view().flight, 1);  // the mark flies up into the header
  EXPECT_TRUE(shown("onboarding-skip"));
  EXPECT_TRUE(shown("heading-1"));
  for (int i = 0; i < 3; ++i) click("onboarding-primary");
  ASSERT_EQ(view().stage, Stage::Agents);  // an unchanged workspace and no path: no hub call
  // On stage 4: bars 1-3 passed, 4 wide, 5-7 ahead.
  auto bar = [&](int i) { return window_->bounds_of("stage-bar-" + std::to_string(i)); };
  ASSERT_TRUE(bar(4) && bar(3) && bar(5));
  EXPECT_FLOAT_EQ(bar(4)->size.width.value, 34);
  EXPECT_FLOAT_EQ(bar(3)->size.width.value, 18);
  // Passed bars are subtle, the current one fg, those ahead the line colour.
  auto fill = [&](int i) -> std::optional<gui::Rgba> {
    auto b = bar(i);
    for (const auto& q : window_->scene().quads())
      if (std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f && std::abs(q.bounds.origin.y - b->origin.y.value) < 0.5f &&
          std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return q.background.solid;
    return std::nullopt;
  };
  const auto& pal = theme::palette();
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(fill(i), std::optional<gui::Rgba>((i < 4 ? pal.fg_subtle : i == 4 ? pal.fg : pal.line).to_rgba())) << i;
  click("onboarding-back");
  EXPECT_EQ(view().stage, Stage::Workspace);
  EXPECT_FALSE(view().delayed_entrance);
  // The last stage has Back and the bars but no skip link.
  go_to(Stage::Done);
  EXPECT_TRUE(shown("onboarding-back"));
  EXPECT_TRUE(shown("onboarding-stages"));
  EXPECT_FALSE(shown("onboarding-skip"));
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "StartmyfirstagentEnter");
}

// The footer's three cells share the width equally, so the bars sit in the window's middle; in a
// narrow window, or a wide one at a large zoom, a long primary label takes the room it needs from
// the others instead of covering the bars.
TEST_F(OnboardingTest, TheStageBarsStayClearOfALongPrimaryInANarrowWindow) {
  start();
  go_to(Stage::Done);
  auto right_of = [](const gui::Bounds<gui::Pixels>& b) { return b.origin.x.value + b.size.width.value; };
  auto stages = window_->bounds_of("onboarding-stages");
  ASSERT_TRUE(stages);
  const float width = window_->bounds_of("onboarding")->size.width.value;
  EXPECT_NEAR(stages->origin.x.value + stages->size.width.value / 2, width / 2, 1.0f);
  struct Case {
    float width;
    std::uint32_t zoom;
  };
  for (Case c : {Case{560, 100}, Case{760, 150}}) {
    SCOPED_TRACE(c.width);
    window_->window().platform_window().resize({gui::px(c.width), gui::px(800)});
    app::apply_zoom(t_.app(), c.zoom);
    settle();
    window_->draw();
    auto back = window_->bounds_of("onboarding-back");
    auto bars = window_->bounds_of("onboarding-stages");
    auto primary = window_->bounds_of("onboarding-primary");
    ASSERT_TRUE(back && bars && primary);
    EXPECT_LT(right_of(*back), bars->origin.x.value);
    EXPECT_LT(right_of(*bars), primary->origin.x.value);
    EXPECT_LE(right_of(*primary), c.width);
  }
}

// Each stage opens at its top with its heading, whatever the stage before was scrolled to.
TEST_F(OnboardingTest, AStageOpensAtItsTopAfterALongOneWasScrolled) {
  start();
  window_->window().platform_window().resize({gui::px(560), gui::px(700)});
  go_to(Stage::Workspace);
  window_->simulate_scroll("onboarding-stage", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-2000)));
  window_->draw();
  ASSERT_GT(view().stage_scroll.offset().y.value, 100.0f);
  for (const char* button : {"onboarding-back", "onboarding-primary"}) {
    SCOPED_TRACE(button);
    click(button);
    in_view();
    EXPECT_EQ(view().stage_scroll.offset().y.value, 0.0f);
    auto heading = window_->bounds_of("heading-" + std::to_string(view().entrance));
    auto area = window_->bounds_of("onboarding-stage");
    ASSERT_TRUE(heading && area);
    EXPECT_GE(heading->origin.y.value, area->origin.y.value + 72 - 1);  // under the stage area's top padding
    if (view().stage == Stage::Machine) click("onboarding-primary");
    window_->simulate_scroll("onboarding-stage", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-2000)));
    window_->draw();
  }
}

// Back pressed from the keyboard takes the welcome, which draws no Back: the focus left on it is
// none, and Enter is the welcome's "Get started" as its key cap says.
TEST_F(OnboardingTest, EnterAfterBackFromTheKeyboardGetsStartedAgain) {
  views::install_bindings(t_.app());
  start();
  click("onboarding-primary");
  wait(std::chrono::milliseconds(700));
  ASSERT_EQ(view().stage, Stage::Use);
  auto back = window_->bounds_of("onboarding-back");
  ASSERT_TRUE(back);
  for (int i = 0; i < 10 && window_->window().focused_bounds() != back; ++i) keys("shift-tab");
  ASSERT_EQ(window_->window().focused_bounds(), back) << "Back is reached by Tab";
  keys("enter");
  ASSERT_EQ(view().stage, Stage::Welcome);
  wait(std::chrono::milliseconds(700));
  keys("enter");
  EXPECT_EQ(view().stage, Stage::Use);
}

// Back is the kit's ghost button with its label in fg-subtle; the primary is the kit's primary
// button, which while busy shows the kit's busy state (its turning mark) and takes no click.
TEST_F(OnboardingTest, TheBackLabelIsSubtleAndTheBusyPrimaryShowsTheKitsBusyState) {
  start();
  go_to(Stage::Use);
  auto colors_in = [&](const char* id) {
    std::vector<gui::Rgba> out;
    auto b = window_->bounds_of(id);
    const float scale = window_->window().scale_factor();
    for (const auto& sprite : window_->scene().monochrome_sprites()) {
      gui::Point<gui::Pixels> c{gui::px((sprite.bounds.origin.x + sprite.bounds.size.width / 2) / scale),
                                gui::px((sprite.bounds.origin.y + sprite.bounds.size.height / 2) / scale)};
      if (b && std::holds_alternative<gui::RenderGlyphParams>(sprite.source) && b->contains(c)) out.push_back(sprite.color);
    }
    return out;
  };
  auto back = colors_in("onboarding-back");
  ASSERT_FALSE(back.empty());
  for (const auto& c : back) EXPECT_EQ(c, theme::palette().fg_subtle.to_rgba());

  auto arcs = [&] {
    window_->draw();
    auto b = *window_->bounds_of("onboarding-primary");
    const float scale = window_->window().scale_factor();
    std::size_t n = 0;
    for (const auto& p : window_->scene().paths()) {
      auto pb = p.bounds();
      gui::Point<gui::Pixels> c{gui::px((pb.origin.x + pb.size.width / 2) / scale), gui::px((pb.origin.y + pb.size.height / 2) / scale)};
      if (p.mode == gui::Path::Mode::Stroke && b.contains(c)) ++n;
    }
    return n;
  };
  EXPECT_EQ(arcs(), 0u);
  update([](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    o.primary_busy = true;
    c.notify();
  });
  EXPECT_GE(arcs(), 1u) << "the busy mark";
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "ContinueEnter");
  click("onboarding-primary");
  keys("enter");
  EXPECT_EQ(view().stage, Stage::Use);
}

TEST_F(OnboardingTest, BackToTheWelcomeFliesBackAndAStaleTimerDoesNotLandANewerFlight) {
  start();
  click("onboarding-primary");
  wait(std::chrono::milliseconds(700));
  EXPECT_EQ(view().flight, 2);
  click("onboarding-back");
  EXPECT_EQ(view().stage, Stage::Welcome);
  EXPECT_TRUE(view().intro_played);
  EXPECT_EQ(view().flight, 0);
  click("onboarding-back");  // nothing on the welcome
  EXPECT_EQ(view().stage, Stage::Welcome);
  wait(std::chrono::milliseconds(300));
  click("onboarding-primary");  // forward again within the backward flight
  EXPECT_EQ(view().flight, 1);
  wait(std::chrono::milliseconds(400));  // the backward timer fires: another direction, left alone
  EXPECT_EQ(view().flight, 1);
  wait(std::chrono::milliseconds(300));  // the forward timer lands it 650 ms after it started
  EXPECT_EQ(view().flight, 2);
}

TEST_F(OnboardingTest, EnterInAFieldRunsThePrimaryEscapeLeavesTheFieldShiftEnterDoesNothing) {
  start();
  go_to(Stage::Workspace);
  const auto& name = view().name_input;
  name.read(t_.app()).focus(window_->window());
  keys("escape");
  EXPECT_TRUE(view().focus.is_focused(window_->window()));
  EXPECT_EQ(view().stage, Stage::Workspace);
  name.read(t_.app()).focus(window_->window());
  keys("shift-enter");
  EXPECT_EQ(view().stage, Stage::Workspace);
  keys("enter");
  EXPECT_EQ(view().stage, Stage::Agents);
  // With the view's own focus, Enter is the primary action too.
  window_->window().focus(view().focus);
  keys("enter");
  EXPECT_EQ(view().stage, Stage::Theme);
}

// Shown again from the settings, onboarding covers the page: Escape pressed on it does not leave
// that hidden page, which is still there once onboarding is closed.
TEST_F(OnboardingTest, EscapeOnOnboardingLeavesTheSettingsUnderItAlone) {
  views::install_bindings(t_.app());
  open();
  open_item(state::page::AppSettings{state::AppSettingsSection::General});
  ASSERT_EQ(kind(), app::PageKind::AppSettings);
  launch();
  window_->window().focus(view().focus);
  keys("enter");
  ASSERT_EQ(view().stage, Stage::Use);
  keys("escape");
  ASSERT_TRUE(root().onboarding);
  click("onboarding-skip");
  ASSERT_FALSE(root().onboarding);
  EXPECT_EQ(kind(), app::PageKind::AppSettings);
  // Without onboarding, Escape leaves the settings as before.
  keys("escape");
  EXPECT_NE(kind(), app::PageKind::AppSettings);
}

TEST_F(OnboardingTest, TheUseCardsSetTheModeAndMoveOn) {
  start();
  go_to(Stage::Use);
  auto card = window_->bounds_of("mode-Studio");
  ASSERT_TRUE(card);
  EXPECT_GT(card->size.width.value, 200);  // the two cards share the row
  click("mode-Studio");
  EXPECT_EQ(state::app_mode::current(), api::AppMode::Studio);
  EXPECT_EQ(view().stage, Stage::Machine);
  go_to(Stage::Use);
  click("mode-Dev");
  EXPECT_EQ(state::app_mode::current(), api::AppMode::Dev);
}

// Before any hover the card of the mode in use wears the accent and the other the line colour;
// the primary's key cap is the light one made for an accent button.
TEST_F(OnboardingTest, TheCurrentUseCardIsOutlinedAndThePrimarysKeyCapIsLight) {
  start();
  go_to(Stage::Use);
  const float scale = window_->window().scale_factor();
  auto border = [&](const std::string& id) -> std::optional<gui::Rgba> {
    auto b = window_->bounds_of(id);
    for (const auto& q : window_->scene().quads())
      if (b && q.border_widths.top > 0 && std::abs(q.bounds.origin.x / scale - b->origin.x.value) < 0.5f &&
          std::abs(q.bounds.origin.y / scale - b->origin.y.value) < 0.5f &&
          std::abs(q.bounds.size.width / scale - b->size.width.value) < 0.5f)
        return q.border_colors.top;
    return std::nullopt;
  };
  const bool dev = state::app_mode::current() == api::AppMode::Dev;
  const auto& pal = theme::palette();
  EXPECT_EQ(border("mode-Dev"), std::optional<gui::Rgba>((dev ? pal.accent : pal.line).to_rgba()));
  EXPECT_EQ(border("mode-Studio"), std::optional<gui::Rgba>((dev ? pal.line : pal.accent).to_rgba()));
  const auto primary = window_->bounds_of("onboarding-primary");
  ASSERT_TRUE(primary);
  bool cap = false;
  for (const auto& q : window_->scene().quads()) {
    gui::Point<gui::Pixels> c{gui::px((q.bounds.origin.x + q.bounds.size.width / 2) / scale),
                              gui::px((q.bounds.origin.y + q.bounds.size.height / 2) / scale)};
    cap = cap || (primary->contains(c) && q.border_widths.top > 0 && views_test::same_color(q.border_colors.top, gui::Hsla{0, 0, 1, 0.28f}) &&
                  views_test::same_color(q.background.solid, gui::Hsla{0, 0, 1, 0.18f}));
  }
  EXPECT_TRUE(cap);
}

TEST_F(OnboardingTest, SkipWritesTheMarkerAndEndsWithoutAPairingCall) {
  start();
  go_to(Stage::Machine);
  std::uint32_t reloads = root().sidebar_reloads;
  click("onboarding-skip");
  EXPECT_FALSE(root().onboarding);
  EXPECT_FALSE(root().onboarding_subscription);
  EXPECT_TRUE(std::filesystem::exists(onboarding::marker_path()));
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(root().sidebar_reloads, reloads + 1);
  EXPECT_TRUE(root().focus_handle.is_focused(window_->window()));
  EXPECT_EQ(count_prefix("POST /api/pairing-offers"), 0u);
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers"), 0u);
}

// The marker is written off the frame: while another program holds its lock, ending the
// onboarding still returns at once, and the marker follows when the lock is let go.
TEST_F(OnboardingTest, EndingDoesNotWaitForTheMarkersLock) {
  start();
  go_to(Stage::Use);
  const std::filesystem::path marker = onboarding::marker_path();
  std::filesystem::create_directories(marker.parent_path());
  const std::string lock_path = marker.string() + ".lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::thread other([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::close(fd);
  });
  const auto at = window_->center_of("onboarding-skip");
  window_->simulate_mouse_move(at);
  window_->simulate_mouse_down(at, gui::MouseButton::Left, 1, {});
  // The release is the click; only the frame's own work is timed, not the background's.
  const auto before = std::chrono::steady_clock::now();
  window_->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
  const auto took = std::chrono::steady_clock::now() - before;
  other.join();
  EXPECT_LT(took, std::chrono::milliseconds(200));
  EXPECT_FALSE(root().onboarding);
  settle();
  EXPECT_TRUE(std::filesystem::exists(marker));
}

// On a first start nothing writes the session file while the onboarding is open: a quit half-way
// would otherwise count as onboarded. Its end writes what was held.
TEST_F(OnboardingTest, AFirstStartsSessionWaitsForTheOnboardingsEnd) {
  state::set_first_run(true);
  open();
  settle();
  ASSERT_TRUE(root().onboarding) << "a first start opens the onboarding";
  window_->draw();
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>& c) { me.write_session(c.app()); });
  wait(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  go_to(Stage::Machine);
  click("onboarding-skip");
  ASSERT_FALSE(root().onboarding);
  wait(std::chrono::milliseconds(300));
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  state::set_first_run(false);
}

TEST_F(OnboardingTest, TheRemoteHostLinkOpensTheAddHostDialogOverTheSameStage) {
  start();
  EXPECT_FALSE(shown("onboarding-add-host"));
  go_to(Stage::Machine);
  click("onboarding-add-host");
  EXPECT_TRUE(root().onboarding);
  EXPECT_EQ(view().stage, Stage::Machine);
  EXPECT_FALSE(std::filesystem::exists(onboarding::marker_path()));
  EXPECT_TRUE(shown("prompt-input"));  // the add-host dialog, over the onboarding
  // The phone stage asks its own question; the stages between have no line.
  keys("escape");
  go_to(Stage::Workspace);
  EXPECT_FALSE(shown("onboarding-add-host"));
  go_to(Stage::Phone);
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-add-host")).rfind("Addaremotehost", 0), 0u);
}

TEST_F(OnboardingTest, TheLastStageSumsUpAndItsWaysIn) {
  start();
  go_to(Stage::Done);
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-workspace")), "Demoworkspace");
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-project")), "Noneyet");
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-launcher")), "Throughseats");  // the demo hub says seats
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-limit")), "6");
  EXPECT_NE(no_spaces(scene_text(*window_)).find("OpensanagentinDocuments.ThisiswhatEnterdoes"), std::string::npos);
  click("next-graph");
  EXPECT_FALSE(root().onboarding);
  EXPECT_EQ(kind(), app::PageKind::Graph);
}

TEST_F(OnboardingTest, WithoutASetupAnswerOrAChoiceTheLastStageSaysNothingOfTheLauncher) {
  route(R"({"method": "GET", "path": "/api/setup", "status": 500})");
  start();
  go_to(Stage::Done);
  EXPECT_TRUE(shown("ready-theme"));
  EXPECT_FALSE(shown("ready-launcher"));
}

TEST_F(OnboardingTest, SearchOpensThePaletteAndStartAgentStartsInTheFirstProject) {
  start();
  go_to(Stage::Done);
  click("next-search");
  EXPECT_FALSE(root().onboarding);
  EXPECT_TRUE(root().palette);

  launch();
  update([](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    o.first_project = onboarding::FirstProject{"/home/demo/code/api", "s-api"};
    o.set_stage(Stage::Done, c);
  });
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-project")), "api");
  clear_log();
  keys("enter");
  EXPECT_FALSE(root().onboarding);
  EXPECT_EQ(count_prefix("POST /api/spaces/s-api/tabs"), 1u);
}

// The project added on the first-workspace stage is where the first agent starts, also before the
// sidebar lists it; a start the hub refuses says so, as the home composer's does.
TEST_F(OnboardingTest, StartMyFirstAgentStartsInTheNewProjectAndSaysWhenItCannot) {
  route(R"({"method": "POST", "path": "/api/spaces/s-onboarded/tabs", "status": 500, "body": {"error": "boom"}})");
  start();
  go_to(Stage::Workspace);
  click("folder-0");
  click("onboarding-primary");
  ASSERT_EQ(view().first_project, (onboarding::FirstProject{"/home/demo/code/ledger", "s-onboarded"}));
  go_to(Stage::Done);
  EXPECT_NE(no_spaces(scene_text(*window_)).find("Opensanagentinledger"), std::string::npos);
  clear_log();
  click("onboarding-primary");
  wait(std::chrono::seconds(5));
  EXPECT_FALSE(root().onboarding);
  EXPECT_EQ(count_prefix("POST /api/spaces/s-onboarded/tabs"), 1u);
  EXPECT_EQ(count_prefix("POST /api/spaces/s-web/tabs"), 0u);
  EXPECT_EQ(root().toasts, std::vector<std::string>{"Could not start an agent: the server did not answer."});
}

}  // namespace

namespace {

TEST(OnboardingQrCode, EncodesALinkAndRefusesOneTooLong) {
  auto qr = onboarding::encode_qr("corvex://pair?v=1&url=http%3A%2F%2F127.0.0.1%3A4780&code=FX7H2B9K4M");
  ASSERT_TRUE(qr.ok()) << qr.error().message;
  ASSERT_GE(qr->width, 21u);
  EXPECT_EQ(qr->modules.size(), std::size_t(qr->width) * qr->width);
  // The finder patterns: dark corners at the top left, top right and bottom left.
  EXPECT_EQ(qr->modules[0], 1);
  EXPECT_EQ(qr->modules[qr->width - 1], 1);
  EXPECT_EQ(qr->modules[std::size_t(qr->width - 1) * qr->width], 1);
  auto too_long = onboarding::encode_qr(std::string(8000, 'x'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().message, "data too long");
}

}  // namespace
