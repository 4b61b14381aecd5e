#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/pickers/branch_picker.h"

namespace {

corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

class BranchPickerTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  int done = 0;
  std::optional<gui::Entity<branch_picker::BranchPicker>> picker;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    auto blank = t.app().new_entity<Blank>([](auto&) { return Blank{}; });
    root = kit::Root::make(t.app(), gui::AnyView(blank));
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  void TearDown() override { t.run_until_parked(); }
  api::ApiClient client() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    return api::ApiClient(corvex::remote::Connection::create(h));
  }
  // The switch picker of the sidebar (switch mode) or its worktree picker.
  void open(bool switch_mode) {
    branch_picker::SubmitAction submit = [switch_mode](const api::ApiClient& c, const api::BranchSource& s) -> api::Result<void> {
      if (switch_mode) return c.post_space_branch_switch("s-web", s);
      auto made = c.post_space_worktrees("s-web", s);
      if (!made) return made.take_error();
      return {};
    };
    picker = branch_picker::open(client(), "s-web", switch_mode, switch_mode ? "Switch web to another branch" : "New worktree from web",
                        switch_mode ? "Switch" : "Create worktree", submit,
                        [this](gui::Window&, gui::App&) { ++done; }, w->window(), t.app());
    w->draw();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  void click(const std::string& id) {
    w->draw();
    w->simulate_click(id);
    settle();
  }
  void keys(const std::string& k) {
    w->simulate_keystrokes(k);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  std::size_t highlighted() { return picker->read(t.app()).highlighted; }
  std::size_t dialogs() { return root->read(t.app()).dialog_count(); }
  static std::vector<std::string> posts(const std::string& path) {
    std::vector<std::string> out;
    const json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == "POST" && e.find("path")->as_string() == path)
        out.push_back(e.find("body")->is_string() ? e.find("body")->as_string() : "");
    return out;
  }
};

TEST_F(BranchPickerTest, SwitchesToAnExistingBranchAndClosesBeforeTheRefresh) {
  open(true);
  EXPECT_TRUE(shown("branch-skeleton-3"));
  EXPECT_TRUE(shown("scope-Local"));
  EXPECT_FALSE(shown("fetch-remote"));
  keys("down");  // nothing to move over yet
  settle();
  EXPECT_TRUE(has(text("branch-list"), "main current"));
  EXPECT_TRUE(has(text("branch-row-1"), "fix-login open in web-fix"));
  EXPECT_TRUE(has(text("branch-row-2"), "checkout-rounding origin/checkout-rounding"));
  EXPECT_TRUE(has(text("branch-hint"), "Enter to switch"));
  // The search field has the focus; the first row that is not checked out is highlighted.
  w->simulate_input("x");
  w->simulate_keystrokes("backspace");
  settle();
  click("branch-row-0");
  EXPECT_TRUE(posts("/api/spaces/s-web/branch/switch").empty()) << "the checked-out current branch cannot be chosen";
  EXPECT_EQ(highlighted(), 0u) << "the pointer over a row highlights it";
  keys("up");  // from the first row to the last
  EXPECT_EQ(highlighted(), 4u);
  // Both presses land before the answer does: nothing runs between them.
  const gui::KeyDownEvent enter{*gui::Keystroke::parse("enter"), false};
  w->draw();
  w->window().dispatch_input(enter);
  w->window().dispatch_input(enter);
  settle();
  auto sent = posts("/api/spaces/s-web/branch/switch");
  ASSERT_EQ(sent.size(), 1u) << "a second Enter while the first runs sends nothing";
  EXPECT_EQ(sent[0], R"({"source":{"kind":"local","branch":"spike/search-index"}})");
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(done, 1);
}

// A checked-out branch takes the highlight from the pointer but is drawn without its fill, and the
// submit button cannot choose it; a branch that can be chosen is filled.
TEST_F(BranchPickerTest, ACheckedOutRowTakesTheHighlightWithoutItsFill) {
  open(true);
  settle();
  auto filled = [&](const std::string& id) {
    w->draw();
    auto b = w->bounds_of(id);
    if (!b) return false;
    for (const auto& q : w->scene().quads())
      if (q.bounds.origin.x == b->origin.x.value && q.bounds.origin.y == b->origin.y.value && q.bounds.size.width == b->size.width.value &&
          views_test::same_color(q.background.solid, theme::palette().hover))
        return true;
    return false;
  };
  auto hover = [&](const std::string& id) {
    w->draw();
    w->simulate_mouse_move(w->bounds_of(id)->center());
    settle();
  };
  hover("branch-row-2");
  EXPECT_EQ(highlighted(), 2u);
  EXPECT_TRUE(filled("branch-row-2"));
  hover("branch-row-0");  // main, the current branch
  EXPECT_EQ(highlighted(), 0u);
  EXPECT_FALSE(filled("branch-row-0"));
  click("branch-submit");
  keys("enter");
  EXPECT_TRUE(posts("/api/spaces/s-web/branch/switch").empty());
  EXPECT_EQ(dialogs(), 1u);
}

// While the switch is on its way the submit button shows that it is busy: its turning ring.
TEST_F(BranchPickerTest, TheSubmitButtonIsBusyWhileTheSwitchRuns) {
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/branch/switch", "delayMs": 300, "body": {}})");
  open(true);
  settle();
  auto ring = [&] {
    w->draw();
    auto b = w->bounds_of("branch-submit");
    if (!b) return false;
    for (const auto& path : w->scene().paths())
      for (const auto& contour : path.contours)
        for (const auto& pt : contour)
          if (b->contains(gui::Point<gui::Pixels>{gui::px(pt.x), gui::px(pt.y)})) return true;
    return false;
  };
  EXPECT_FALSE(ring());
  picker->update(t.app(), [](branch_picker::BranchPicker& p, gui::Context<branch_picker::BranchPicker>& c) { p.choose(p.highlighted, c); });
  EXPECT_TRUE(ring());
  EXPECT_EQ(dialogs(), 1u);
  settle();
  EXPECT_EQ(posts("/api/spaces/s-web/branch/switch").size(), 1u);
  EXPECT_EQ(dialogs(), 0u);
}

// The submit button looks usable only while the highlighted row can be chosen: not before the
// branches load, not on the current branch, not while the base menu is open.
TEST_F(BranchPickerTest, TheSubmitButtonIsDimmedWhileNothingCanBeChosen) {
  auto dimmed = [&] {
    w->draw();
    auto b = w->bounds_of("branch-submit");
    for (const auto& q : w->scene().quads())
      if (b && std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f && std::abs(q.bounds.origin.y - b->origin.y.value) < 0.5f &&
          std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return q.opacity < 1;
    ADD_FAILURE() << "no submit button";
    return false;
  };
  auto hover = [&](const std::string& id) {
    w->draw();
    w->simulate_mouse_move(w->bounds_of(id)->center());
    settle();
  };
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "delayMs": 200, "times": 1, "body": {"current": "main",
                      "local": [{"name": "main", "checkedOutAt": "/src/web"}, {"name": "feature/a"}, {"name": "feature/b"}], "remotes": []}})");
  open(true);
  EXPECT_TRUE(dimmed()) << "before the list has loaded";
  for (int i = 0; i < 200 && !shown("branch-row-0"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    settle();
  }
  EXPECT_FALSE(dimmed()) << "a branch that is not checked out";
  hover("branch-row-0");  // main, the current branch
  EXPECT_TRUE(dimmed());
  hover("branch-row-2");
  EXPECT_FALSE(dimmed());
  keys("escape");

  open(false);
  settle();
  w->simulate_input("feature/receipts");
  settle();
  EXPECT_FALSE(dimmed()) << "the Create row";
  click("pick-base");
  EXPECT_TRUE(dimmed()) << "while a base is chosen";
}

TEST_F(BranchPickerTest, CreatesAWorktreeOnANewBranchFromAChosenBase) {
  open(false);
  settle();
  EXPECT_TRUE(has(text("branch-row-0"), "main open in web")) << "out of switch mode the current branch names its folder";
  w->simulate_input("feature/receipts");
  settle();
  EXPECT_TRUE(has(text("branch-row-0"), "Create branch"));
  EXPECT_TRUE(has(text("pick-base"), "main"));
  click("pick-base");
  EXPECT_TRUE(has(text("branch-list"), "Start the new branch from"));
  EXPECT_TRUE(posts("/api/spaces/s-web/worktrees").empty()) << "the chip opens the menu, it creates nothing";
  EXPECT_TRUE(has(text("branch-row-1"), "origin/main"));
  keys("down");
  keys("enter");  // the base; the highlight goes back to the Create row
  EXPECT_TRUE(has(text("pick-base"), "origin/main"));
  keys("enter");
  auto sent = posts("/api/spaces/s-web/worktrees");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], R"({"source":{"kind":"new","branch":"feature/receipts","base":"origin/main"}})");
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(done, 1);
}

// The hub switched the branch; an answer in words rather than JSON does not turn that into an error.
TEST_F(BranchPickerTest, ASwitchAnsweredInWordsClosesTheDialog) {
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/branch/switch", "text": "switched"})");
  open(true);
  settle();
  keys("enter");
  EXPECT_EQ(posts("/api/spaces/s-web/branch/switch").size(), 1u);
  EXPECT_FALSE(shown("branch-error")) << text();
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(done, 1);
}

TEST_F(BranchPickerTest, AFailedSwitchKeepsTheDialogWithItsError) {
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/branch/switch", "status": 409,
                      "body": {"error": "Commit or stash your changes first"}})");
  open(true);
  settle();
  keys("enter");
  EXPECT_TRUE(has(text("branch-error"), "Commit or stash your changes first"));
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_EQ(done, 0);
  keys("enter");
  EXPECT_EQ(posts("/api/spaces/s-web/branch/switch").size(), 2u) << "choosing again sends again";
}

TEST_F(BranchPickerTest, RemoteTabsFetchAndForgetTheBase) {
  open(true);
  settle();
  keys("down");
  keys("down");
  ASSERT_EQ(highlighted(), 4u);
  click("scope-origin");
  EXPECT_EQ(highlighted(), 2u) << "another tab highlights its first row that is not checked out";
  EXPECT_TRUE(has(text("fetch-remote"), "Fetch origin"));
  EXPECT_TRUE(has(text("branch-row-0"), "main current"));
  EXPECT_TRUE(has(text("branch-row-2"), "checkout-rounding has a local branch"));
  EXPECT_TRUE(has(text("branch-row-4"), "release/2.4"));
  w->simulate_input("hotfix");
  settle();
  EXPECT_TRUE(has(text("branch-row-0"), "Create branch"));
  EXPECT_TRUE(has(text("pick-base"), "origin/main"));
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": {"current": "main", "local": [{"name": "main"}],
                      "remotes": [{"name": "origin", "branches": ["main", "hotfix"]}]}})");
  click("fetch-remote");
  EXPECT_EQ(posts("/api/spaces/s-web/remotes/origin/fetch").size(), 1u);
  ASSERT_EQ(picker->read(t.app()).visible_rows().size(), 1u);
  EXPECT_TRUE(has(text("branch-row-0"), "hotfix"));
  EXPECT_FALSE(has(text("branch-list"), "Create branch")) << "the fetched branch exists now";
  click("scope-Local");
  EXPECT_FALSE(shown("fetch-remote"));
}

// A fetch says so while it runs; when it fails the list stays as it was, with the failure under it.
TEST_F(BranchPickerTest, AFailedFetchKeepsTheListAndShowsWhy) {
  open(true);
  settle();
  click("scope-origin");
  ASSERT_TRUE(has(text("branch-row-4"), "release/2.4"));
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/remotes/origin/fetch", "status": 502, "delayMs": 200,
                      "body": {"error": "could not reach origin"}})");
  picker->update(t.app(), [](branch_picker::BranchPicker& p, gui::Context<branch_picker::BranchPicker>& c) { p.fetch_remote(c); });
  EXPECT_TRUE(has(text("fetch-remote"), "Fetching"));
  settle();
  EXPECT_TRUE(has(text("branch-error"), "could not reach origin"));
  EXPECT_TRUE(has(text("fetch-remote"), "Fetch origin"));
  EXPECT_TRUE(has(text("branch-row-4"), "release/2.4")) << "the list from before stays";
}

TEST_F(BranchPickerTest, EscapeClosesTheBaseMenuFirstAndEmptyListsSaySo) {
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": {"local": [], "remotes": [{"name": "origin", "branches": []}]}})");
  open(false);
  settle();
  EXPECT_TRUE(has(text("branch-list-note"), "No branches here. Fetch the remote, or type a name."));
  w->simulate_input("   ");
  settle();
  EXPECT_TRUE(has(text("branch-list-note"), "No branch matches."));
  w->simulate_input("spike");
  settle();
  EXPECT_TRUE(has(text("pick-base"), "HEAD"));
  click("pick-base");
  keys("escape");
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_FALSE(has(text("branch-list"), "Start the new branch from"));
  // A press on the dialog's title, outside the picker, leaves the keys with the picker: Escape
  // still closes only the menu.
  click("pick-base");
  ASSERT_TRUE(has(text("branch-list"), "Start the new branch from"));
  click("branch-title");
  keys("escape");
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_FALSE(has(text("branch-list"), "Start the new branch from"));
  // So does a press on the dialog's own edge, which leaves the focus in the search field; the
  // next Escape then closes the dialog.
  click("pick-base");
  ASSERT_TRUE(has(text("branch-list"), "Start the new branch from"));
  const auto frame = w->bounds_of("dialog-" + std::to_string(picker->read(t.app()).dialog));
  ASSERT_TRUE(frame);
  w->simulate_click_at({frame->left() + gui::px(1), frame->top() + frame->size.height * 0.5f});
  settle();
  keys("escape");
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_FALSE(has(text("branch-list"), "Start the new branch from"));
  keys("escape");
  EXPECT_EQ(dialogs(), 0u);
}

// A new branch's name longer than the row is cut short with "…"; the words around it and the base
// chip keep their one line and their width, so the chip stays whole and clickable.
TEST_F(BranchPickerTest, ALongNewBranchNameLeavesTheBaseChipWhole) {
  open(false);
  settle();
  auto chip_width = [&] {
    w->draw();
    auto b = w->bounds_of("pick-base");
    return b ? b->size.width.value : -1.0f;
  };
  w->simulate_input("spike-2");
  settle();
  const float short_width = chip_width();
  ASSERT_GT(short_width, 0);
  w->simulate_input("/receipts-with-partial-refunds-and-a-very-long-description-of-the-work");
  settle();
  EXPECT_FLOAT_EQ(chip_width(), short_width);
  const auto row = w->bounds_of("branch-row-0");
  const auto chip = w->bounds_of("pick-base");
  ASSERT_TRUE(row && chip);
  EXPECT_LE(chip->origin.x.value + chip->size.width.value, row->origin.x.value + row->size.width.value);
  EXPECT_TRUE(has(text("branch-row-0"), "Create branch")) << text("branch-row-0");
  EXPECT_FALSE(has(text("branch-row-0"), "of-the-work")) << "the long name is cut short";
  click("pick-base");
  EXPECT_TRUE(has(text("branch-list"), "Start the new branch from"));
}

// A base whose name is longer than the base menu's row is cut short on its one line.
TEST_F(BranchPickerTest, ALongBaseNameIsCutShortInTheBaseMenu) {
  const std::string long_name = "release/receipts-with-partial-refunds-and-a-very-long-description-of-the-work-done";
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": {"current": ")" + long_name +
                  R"(", "local": [{"name": ")" + long_name + R"("}], "remotes": []}})");
  open(false);
  settle();
  w->simulate_input("spike");
  settle();
  click("pick-base");
  ASSERT_TRUE(has(text("branch-list"), "Start the new branch from"));
  bool seen = false;
  for (int i = 0; i < 4; ++i) {
    const std::string id = "branch-row-" + std::to_string(i);
    if (!has(text(id), "release/receipts")) continue;
    seen = true;
    // One line cut short, not wrapped over the row beneath.
    EXPECT_EQ(text(id).find('\n'), std::string::npos) << text(id);
    EXPECT_EQ(text(id).find("work-done"), std::string::npos) << text(id);
    const auto row = w->bounds_of(id);
    const auto list = w->bounds_of("branch-list");
    ASSERT_TRUE(row && list);
    EXPECT_LE(row->right().value, list->right().value + 0.01f);
  }
  EXPECT_TRUE(seen) << text("branch-list");
}

// On a short window the dialog keeps its footer: the list gives up height and scrolls, so that
// Cancel and the submit button stay inside the dialog with the base menu open.
TEST_F(BranchPickerTest, OnAShortWindowTheFooterStaysInsideTheDialog) {
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(560), gui::px(420)}};
  auto r = *root;
  w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
  w->draw();
  open(false);
  settle();
  w->simulate_input("spike-2");
  settle();
  click("pick-base");
  ASSERT_TRUE(has(text("branch-list"), "Start the new branch from"));
  const auto box = w->bounds_of("dialog-" + std::to_string(picker->read(t.app()).dialog));
  const auto submit = w->bounds_of("branch-submit");
  const auto cancel = w->bounds_of("branch-cancel");
  ASSERT_TRUE(box && submit && cancel);
  const float bottom = box->origin.y.value + box->size.height.value;
  EXPECT_LE(submit->origin.y.value + submit->size.height.value, bottom);
  EXPECT_LE(cancel->origin.y.value + cancel->size.height.value, bottom);
  EXPECT_LE(bottom, 420.0f);
}

// A press on a part of the picker that is no control (the base menu's heading) leaves the typing in
// the search field: Escape still closes only the base menu, and the arrows still move.
TEST_F(BranchPickerTest, APressOnTheListsTextKeepsTheKeysInThePicker) {
  open(false);
  settle();
  w->simulate_input("spike2");
  settle();
  click("pick-base");
  ASSERT_TRUE(shown("branch-base-heading"));
  click("branch-base-heading");
  EXPECT_TRUE(picker->read(t.app()).input.read(t.app()).focus_handle().is_focused(w->window()));
  keys("down");
  EXPECT_EQ(highlighted(), 1u);
  keys("escape");
  EXPECT_EQ(dialogs(), 1u) << "the first Escape closes only the base menu";
  EXPECT_FALSE(picker->read(t.app()).choosing_base);
  EXPECT_EQ(picker->read(t.app()).query, "spike2");
}

// Escape out of the base menu, after moving in it, leaves the Create row highlighted: Enter then
// creates the branch from the base the chip showed.
TEST_F(BranchPickerTest, EscapeFromTheBaseMenuGoesBackToTheCreateRow) {
  open(false);
  settle();
  w->simulate_input("feature/late");
  settle();
  click("pick-base");
  keys("down");
  keys("down");
  keys("escape");
  ASSERT_EQ(dialogs(), 1u);
  keys("enter");
  auto sent = posts("/api/spaces/s-web/worktrees");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], R"({"source":{"kind":"new","branch":"feature/late","base":"main"}})");
}

TEST_F(BranchPickerTest, ALongBranchListScrollsWithItsScrollbar) {
  std::string local;
  for (int i = 0; i < 40; ++i) local += std::string(i ? "," : "") + R"({"name": "feature/b)" + std::to_string(i) + R"("})";
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": {"current": "feature/b0", "local": [)" + local +
                  R"(], "remotes": [{"name": "origin", "branches": []}]}})");
  open(true);
  settle();
  ASSERT_TRUE(shown("branch-list-scroll"));
  EXPECT_TRUE(shown("branch-list-scrollbar")) << "forty rows overflow the list";
}

// The arrows keep the highlighted row in sight in a list longer than its box, at both ends of
// the wrap: Enter never chooses a row the user cannot see.
TEST_F(BranchPickerTest, TheArrowsKeepTheHighlightedRowInSight) {
  std::string local;
  for (int i = 0; i < 30; ++i) local += std::string(i ? "," : "") + R"({"name": "feature/b)" + std::to_string(i) + R"("})";
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": {"local": [)" + local + R"(], "remotes": []}})");
  open(true);
  settle();
  auto in_sight = [&] {
    w->draw();
    const auto list = w->bounds_of("branch-list");
    const auto row = w->bounds_of("branch-row-" + std::to_string(highlighted()));
    return list && row && row->top() >= list->top() - gui::px(0.5f) && row->bottom() <= list->bottom() + gui::px(0.5f);
  };
  ASSERT_EQ(highlighted(), 0u);
  for (int i = 0; i < 14; ++i) keys("down");
  EXPECT_EQ(highlighted(), 14u);
  EXPECT_TRUE(in_sight()) << "moved down past the box";
  keys("down");
  EXPECT_TRUE(in_sight());
  for (int i = 0; i < 15; ++i) keys("down");
  EXPECT_EQ(highlighted(), 0u) << "wrapped to the first";
  EXPECT_TRUE(in_sight()) << "back at the top";
  keys("up");
  EXPECT_EQ(highlighted(), 29u);
  EXPECT_TRUE(in_sight()) << "wrapped to the last";
}

// Relative luminance as contrast ratios take it.
double luminance(gui::Rgba c) {
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(gui::Rgba a, gui::Rgba b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// While the branches load, the four loading rows stand out from the dialog's own surface in the
// light theme as in the dark one: a list that looks empty reads as "no branches".
TEST_F(BranchPickerTest, TheLoadingRowsShowOnTheDialogInBothThemes) {
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "light" : "dark");
    theme::set_palette(theme::build_palette(light ? theme::light_defaults() : theme::dark_defaults(),
                                            light ? theme::PaletteKind::Light : theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    hub().add_route(R"({"path": "/api/spaces/s-web/branches", "delayMs": 400, "times": 1})");
    open(true);
    w->draw();
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE(row);
      const auto b = w->bounds_of("branch-skeleton-" + std::to_string(row));
      ASSERT_TRUE(b);
      auto within = [](const gui::DeviceBounds& q, const gui::Bounds<gui::Pixels>& r) {
        return q.origin.x >= r.origin.x.value - 0.5f && q.origin.y >= r.origin.y.value - 0.5f &&
               q.origin.x + q.size.width <= r.right().value + 0.5f && q.origin.y + q.size.height <= r.bottom().value + 0.5f;
      };
      // The surface: the last filled quad painted under the row that holds the whole row.
      std::optional<gui::Rgba> surface;
      std::uint32_t surface_order = 0;
      std::vector<gui::Rgba> marks;
      for (const auto& q : w->scene().quads()) {
        if (q.background.is_transparent()) continue;
        if (within(q.bounds, *b)) {
          marks.push_back(q.background.solid);
        } else if (q.bounds.origin.x <= b->origin.x.value && q.bounds.origin.y <= b->origin.y.value &&
                   q.bounds.origin.x + q.bounds.size.width >= b->right().value &&
                   q.bounds.origin.y + q.bounds.size.height >= b->bottom().value && (!surface || q.order >= surface_order)) {
          surface = q.background.solid;
          surface_order = q.order;
        }
      }
      ASSERT_TRUE(surface);
      ASSERT_EQ(marks.size(), 2u) << "the block and the line";
      for (const gui::Rgba& m : marks) EXPECT_GE(contrast(m, *surface), 1.15) << "a placeholder as pale as the dialog";
    }
    settle();
    EXPECT_FALSE(shown("branch-skeleton-0"));
    keys("escape");
    ASSERT_EQ(dialogs(), 0u);
  }
}

TEST_F(BranchPickerTest, AFailedLoadShowsItsText) {
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "status": 500, "body": {"error": "not a git repository"}})");
  open(true);
  settle();
  EXPECT_TRUE(has(text("branch-list-note"), "not a git repository"));
  keys("enter");
  EXPECT_TRUE(posts("/api/spaces/s-web/branch/switch").empty());
}

// Branches the hub sent but that cannot be read say so, not the JSON reader's message.
TEST_F(BranchPickerTest, AnUnreadableListSaysSoInPlainWords) {
  hub().add_route(R"({"path": "/api/spaces/s-web/branches", "body": [1]})");
  open(true);
  settle();
  EXPECT_EQ(text("branch-list-note"), no_spaces("Could not load the branches: the server's answer could not be read."));
}


// A press on the dialog's frame, outside the picker, leaves the search field typed into: the arrows
// move the highlight and the typed text lands in the field, with no click on it first.
TEST_F(BranchPickerTest, APressOnTheDialogsFrameKeepsTheSearchFieldTyped) {
  open(true);
  settle();
  const auto frame = w->bounds_of("dialog-" + std::to_string(picker->read(t.app()).dialog));
  ASSERT_TRUE(frame);
  const auto field = w->bounds_of("branch-picker");
  ASSERT_TRUE(field);
  struct Spot { const char* where; gui::Point<gui::Pixels> at; };
  const Spot spots[] = {
      {"left edge", {frame->left() + gui::px(1), frame->top() + frame->size.height * 0.5f}},
      {"side padding", {frame->left() + gui::px(8), field->top() + field->size.height * 0.5f}},
      {"bottom padding", {frame->left() + frame->size.width * 0.5f, frame->bottom() - gui::px(4)}},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.where);
    w->simulate_click_at(s.at);
    settle();
    const std::size_t before = highlighted();
    keys("down");
    EXPECT_NE(highlighted(), before);
    keys("up");
  }
  w->simulate_input("ma");
  settle();
  EXPECT_EQ(picker->read(t.app()).query, "ma");
}

}  // namespace
