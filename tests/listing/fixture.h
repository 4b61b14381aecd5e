/*
 * Drives one listing page inside a root view in a test window and supplies sample records for it.
 * Feeds go in through push, the page's requests collect in a vector, and tests read the drawn
 * result back by element id. Pushing, clicking and acting on the page each end in a redraw, so a
 * test can check right after them; a change made directly on the window or page needs its own
 * redraw.
 */
#pragma once
// A listing page in a test window, its preference files in a folder of its own, with feeds built
// the way the root builds them and the requests the page sends to the root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "theme/palette.h"
#include "views/listing/page.h"

namespace listing_test {

using listing::Feeds;
using listing::ListingKind;
using listing::ListingPage;

inline api::SpaceSummary space(std::string id, std::string name, std::optional<std::string> branch = std::nullopt) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  // Built from s.name because name has already been moved from: "web" gives /home/demo/src/web.
  s.path = "/home/demo/src/" + s.name;
  if (branch) {
    // git stays unset without a branch, and has to be emplaced before its fields are written.
    s.git.emplace();
    s.git->branch = branch;
    s.git->repo_name = s.name;
  }
  return s;
}

inline api::ConversationSummary conversation(std::string id, std::string space, std::int64_t at,
                                             api::AgentActivity activity = api::AgentActivity::Working) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  c.title = "Agent " + c.id;
  c.seat = "claude";
  c.last_activity_at = at;
  c.activity = activity;
  c.terminal_open = true;
  return c;
}

// Two spaces with agents in three states.
inline Feeds demo_feeds() {
  Feeds f;
  f.spaces = {space("s-web", "web", "main"), space("s-api", "api")};
  // c-elsewhere is the newest but its space is not in f.spaces, so a page that keeps to its spaces
  // must leave it out.
  f.conversations = {conversation("c-login", "s-web", 3000), conversation("c-rate", "s-api", 2000, api::AgentActivity::Idle),
                     conversation("c-deploy", "s-api", 1000, api::AgentActivity::Blocked),
                     conversation("c-elsewhere", "s-other", 4000)};
  // These edits go by position, so they depend on the order of the list above.
  f.conversations[0].title = "Fix the login redirect";
  f.conversations[0].last_action = "Edited src/app.ts";
  f.conversations[0].tab = api::ConversationTab{"t-web-2", 2, "", api::LabelSource::Agent, 0};
  f.conversations[1].title = "Rate limit the API";
  f.conversations[2].title = "Deploy to staging";
  f.scope_title = "Demo";
  return f;
}

// Members are destroyed in reverse order: the subscription goes before the vector its callback
// fills, and the app goes last.
struct Bench {
  gui::TestApp t;
  // Needs a running test: current_test_info() is null outside one.
  TempFolder dir{"views-listing-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
  std::optional<gui::Entity<ListingPage>> page;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<app::PageRequest> requests;
  std::optional<gui::Subscription> sub;

  explicit Bench(ListingKind kind, std::optional<std::string> folder = std::nullopt, bool filters = true,
                 std::optional<api::ApiClient> client = std::nullopt, bool with_canvas = false) {
    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    ::unsetenv("CX_APP_ID");
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    kit::init_dialogs(t.app());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    ListingPage::Setup s;
    s.kind = kind;
    s.folder_id = std::move(folder);
    s.sections_path = sections_path();
    // Other kinds get no filters path, even with filters left true.
    bool searched = filters && (kind == ListingKind::Agents || kind == ListingKind::PullRequests || kind == ListingKind::Processes);
    if (searched) s.filters_path = filters_path();
    if (kind == ListingKind::Agents) {
      s.agents_view_path = dir / "corvex-desktop.agents-view.json";
      s.canvas = with_canvas;
    }
    s.client = std::move(client);
    page = ListingPage::make(t.app(), std::move(s));
    // Subscribed before the window opens, so requests sent during the first draws are recorded
    // too. The callback holds this, so a Bench must stay where it was built.
    sub = t.app().subscribe_entity<app::PageRequest>(page->id(), [this](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
    root = kit::Root::make(t.app(), gui::AnyView(*page));
    auto r = *root;
    gui::WindowOptions wo;
    wo.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1600), gui::px(800)}};
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, wo));
    redraw();
  }
  // Runs pending tasks while the members they may use still exist.
  ~Bench() { t.run_until_parked(); }

  std::filesystem::path sections_path() const { return dir / "corvex-desktop.sections.json"; }
  std::filesystem::path filters_path() const { return dir / "corvex-desktop.filters.json"; }

  void redraw() {
    // Work queued by one draw runs at the start of the next round and can show in that round's
    // draw.
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
  }
  void push(Feeds f) {
    page->update(t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) { p.set_feeds(std::move(f), c); });
    redraw();
  }
  template <class F>
  void act(F f) {
    page->update(t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) { f(p, c); });
    redraw();
  }
  const ListingPage& state() { return page->read(t.app()); }
  bool shown(std::string_view id) { return w->bounds_of(id).has_value(); }
  void click(std::string_view id) {
    // A failed ASSERT leaves only click; the calling test carries on.
    ASSERT_TRUE(shown(id)) << "no element " << id;
    w->simulate_click(id);
    redraw();
  }
  // Words come back without spaces, so tests look for "Nopullrequests" or pass their text through
  // no_spaces.
  std::string text(std::string_view id = {}) { return scene_text(*w, id); }
  // The ids of the rows drawn, top to bottom, that begin with `prefix`.
  std::vector<std::string> rows(const std::vector<std::string>& ids) {
    // Ids without bounds are left out, and pairs sort by top edge, then by id.
    std::vector<std::pair<float, std::string>> found;
    for (const auto& id : ids)
      if (auto b = w->bounds_of(id)) found.emplace_back(b->origin.y.value, id);
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
  }
};

}  // namespace listing_test
