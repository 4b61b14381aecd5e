// The command palette over the root view: its chord, the choice it hands back, dismissing it.
#include "root_fixture.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "views/app/actions.h"
#include "views/palette/palette.h"

namespace {

class PaletteRoot : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    views::install_bindings(t_.app());
    palette::Palette::reset_last_query();
  }
  // Opens the palette with its chord and returns it.
  gui::Entity<palette::Palette> press_chord() {
    window_->draw();
    window_->simulate_keystrokes("ctrl-k");
    settle();
    window_->draw();
    EXPECT_TRUE(root().palette.has_value());
    EXPECT_TRUE(window_->bounds_of("palette").has_value());
    return root().palette.value_or(gui::Entity<palette::Palette>{});
  }
  // Chooses the first row whose target is `target`.
  void choose(const palette::PaletteTarget& target) {
    auto view = *root().palette;
    view.update(t_.app(), [&](palette::Palette& p, gui::Context<palette::Palette>& c) {
      for (std::size_t n = 0; n < p.rows().size(); ++n)
        if (p.entries()[p.rows()[n].index].target == target) return p.choose(n, c);
      ADD_FAILURE() << "no row for the target";
    });
    settle();
  }
};

TEST_F(PaletteRoot, TheChordOpensItAndAChoiceOpensItsPage) {
  open();
  press_chord();
  choose(palette::target::Graph{});
  EXPECT_FALSE(root().palette.has_value());
  EXPECT_EQ(location(), state::PageLocation(state::page::Graph{}));
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("palette").has_value());

  // A command that belongs to the app tabs, through the palette; the page left keeps its tab, the
  // window's first, which its pages went into.
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  press_chord();
  choose(palette::target::NewAppTab{});
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(root().session.app_tabs.tabs.front().location.page, state::SavedPage(state::saved::Graph{}));
  EXPECT_EQ(kind(), app::PageKind::Home);
}

// Over the onboarding, dismissing the palette goes back to it; a choice leaves it for the page.
TEST_F(PaletteRoot, AChoiceOverTheOnboardingShowsItsPage) {
  open();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
  settle();
  press_chord();
  window_->simulate_keystrokes("escape");
  settle();
  ASSERT_TRUE(root().onboarding);
  press_chord();
  choose(palette::target::Graph{});
  EXPECT_FALSE(root().onboarding);
  EXPECT_EQ(location(), state::PageLocation(state::page::Graph{}));
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("page.Graph"));
}

// "Open settings" is one command: chosen in the palette it opens what its chord opens, the app's
// settings, even while a workspace is shown.
TEST_F(PaletteRoot, OpenSettingsOpensTheAppSettingsAsItsChordDoes) {
  open();
  ASSERT_TRUE(sidebar().workspace_id.has_value());
  press_chord();
  choose(palette::target::Settings{});
  EXPECT_EQ(location(), state::PageLocation(state::page::AppSettings{state::AppSettingsSection::General}));
  const state::PageLocation chosen = location();
  open_item(state::page::Home{});
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.run_command("settings.open", w, c); });
  settle();
  EXPECT_EQ(location(), chosen);
}

TEST_F(PaletteRoot, EscapeAndTheChordAgainCloseItAndLeaveThePage) {
  // On a settings page Escape closes the palette only, not the settings too.
  open(session_with_page(R"({"kind": "appsettings", "section": "appearance"})"));
  ASSERT_EQ(kind(), app::PageKind::AppSettings);
  auto before = location();
  press_chord();
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_FALSE(root().palette.has_value());
  EXPECT_EQ(location(), before);
  press_chord();
  window_->simulate_keystrokes("ctrl-k");
  settle();
  EXPECT_FALSE(root().palette.has_value());
  EXPECT_EQ(location(), before);
}

// Dismissed, the palette hands the keys back to the field that had them (here the home page's
// composer), so typing goes on there instead of into the root's single-key shortcuts.
TEST_F(PaletteRoot, DismissingItGivesTheKeysBackToTheFieldThatHadThem) {
  open();
  window_->draw();
  const auto before = window_->window().focused();
  ASSERT_TRUE(before.has_value());
  ASSERT_NE(before, root().focus_handle.id());
  for (const char* close : {"escape", "ctrl-k"}) {
    SCOPED_TRACE(close);
    press_chord();
    window_->simulate_keystrokes(close);
    settle();
    ASSERT_FALSE(root().palette.has_value());
    EXPECT_EQ(window_->window().focused(), before);
  }
}

TEST_F(PaletteRoot, ItListsTheSidebarsSpaces) {
  open();
  auto view = press_chord();
  bool listed = false;
  for (const auto& e : view.read(t_.app()).entries())
    if (const auto* c = std::get_if<palette::target::NewConversation>(&e.target); c && c->space == "s-web") listed = true;
  EXPECT_TRUE(listed);
}

// The new-tab search offers the pages of the app's mode: studio mode has no agent list, review
// list or graph to open.
TEST_F(PaletteRoot, TheNewTabSearchListsThePagesOfTheMode) {
  struct Case {
    state::AppMode mode;
    std::vector<std::string> pages;
  };
  for (const Case& c : {Case{state::AppMode::Dev, {"Home", "Issues", "Shipping", "Agents", "Pull requests", "Documents", "Graph", "Settings"}},
                        Case{state::AppMode::Studio, {"Home", "Requests", "Progress", "Documents", "Settings"}}}) {
    SCOPED_TRACE(c.mode == state::AppMode::Studio ? "studio" : "dev");
    state::app_mode::set_current(c.mode);
    open();
    window_->draw();
    window_->simulate_keystrokes("ctrl-t");
    settle();
    window_->draw();
    ASSERT_TRUE(root().palette.has_value());
    std::vector<std::string> pages;
    for (const auto& e : root().palette->read(t_.app()).entries())
      if (e.item.id.rfind("page:", 0) == 0) pages.push_back(e.item.title);
    EXPECT_EQ(pages, c.pages);
    window_.reset();
    root_ = {};
  }
  state::app_mode::set_current(state::AppMode::Dev);
}

}  // namespace
