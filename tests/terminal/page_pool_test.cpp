// The free terminal page and the terminal pool.
#include "harness.h"
#include "views/terminal/page.h"
#include "state/changes.h"
#include "views/terminal/pool.h"

using namespace term_test;
using views::FreeTerminalEvent;
using views::FreeTerminalPage;

namespace {
// `body_json` goes into the route unquoted, so it has to be valid JSON itself. Calling it again
// changes what the page gets at its next load.
void set_terminals(const std::string& body_json) {
  hub().add_route(R"({"method":"GET","path":"/api/terminals","body":)" + body_json + "}");
}
}  // namespace

TEST(FreeTerminalTitle, Table) {
  // Trailing slashes are ignored; a folder with nothing else in it, or an empty one, is shown as
  // "/".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/demo/scratch", "scratch"}, {"/home/demo/scratch///", "scratch"}, {"///", "/"}, {"", "/"}, {"rel", "rel"}};
  for (auto [folder, title] : cases) EXPECT_EQ(views::free_terminal::title(folder), title) << folder;
}

// Hosts the page in a window and records its events in order. A test sets the hub's list first,
// then opens the page, then waits, because the list arrives from another thread.
class FreeTerminalPageTest : public TerminalViewTest {
 protected:
  gui::TestWindow open_page(const std::string& id) {
    page_ = FreeTerminalPage::create(app_, *api_, id);
    // Subscribed before the app runs, so the event caused by the first list is caught. The
    // subscription is kept in a member because it has to outlive this call.
    sub_ = app_.app().subscribe_entity<FreeTerminalEvent>(page_.id(), [this](gui::App&, const FreeTerminalEvent& e) { events_.push_back(e); });
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(700), gui::px(300)}};
    auto w = app_.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(page_); }, o);
    w.draw();
    return w;
  }
  // Picks out the changes of the shown terminal; an empty entry means that there was none left to
  // show.
  std::vector<std::optional<std::string>> showings() {
    std::vector<std::optional<std::string>> out;
    for (auto& e : events_)
      if (auto* s = std::get_if<FreeTerminalEvent::Showing>(&e.v)) out.push_back(s->id);
    return out;
  }
  const FreeTerminalPage& page() { return page_.read(app_); }

  gui::Entity<FreeTerminalPage> page_;
  gui::Subscription sub_;
  std::vector<FreeTerminalEvent> events_;
};

TEST_F(FreeTerminalPageTest, SwitchesToAListedTerminalAndStreamsIt) {
  // Only ft-a has a branch, which the two checks of "free-terminal-branch" below rely on, and its
  // folder ends in a slash, which the title must drop.
  set_terminals(R"([{"id":"ft-a","folder":"/srv/app/","title":"a","branch":"main","tool":"vim"},
                   {"id":"ft-b","folder":"/srv/b","title":"b"}])");
  // No listed terminal has this id, so the page turns to the first one in the list and reports it.
  auto w = open_page("gone");
  ASSERT_TRUE(wait_for(w, [&] { return !page().terminals().empty(); }));
  EXPECT_EQ(showings(), (std::vector<std::optional<std::string>>{"ft-a"}));
  // The pane is named "free:" plus the id, and the log holds the path with the colon escaped. The
  // free function is called because the fixture's wire() looks for `pane_`, which only open()
  // sets.
  ASSERT_TRUE(wait_for(w, [&] { return term_test::wire("free%3Aft-a").opens.size() == 1; }));
  ASSERT_TRUE(w.bounds_of("free-terminal-branch"));
  // The page's header trail: "Terminals", then the folder's last name.
  EXPECT_TRUE(w.bounds_of("crumb-0-Terminals"));
  EXPECT_TRUE(w.bounds_of("crumb-1-app"));
  const auto& view = page().views().at("ft-a");
  EXPECT_TRUE(view.read(app_).focus_handle().is_focused(w.window())) << "the shown terminal takes the keyboard";

  w.simulate_click("free-terminal-close");
  // The first event is the Showing from the load, the second the Close from this click. The click
  // only reports: ft-a stays the shown terminal for the steps below.
  ASSERT_EQ(events_.size(), 2u);
  auto* close = std::get_if<FreeTerminalEvent::Close>(&events_.back().v);
  ASSERT_TRUE(close);
  // The event carries the terminal's data and not just its id.
  EXPECT_EQ(close->terminal.tool, "vim");
  w.simulate_click("free-terminal-space");
  ASSERT_TRUE(std::get_if<FreeTerminalEvent::MakeSpace>(&events_.back().v));

  // Showing the same id again changes nothing; another id reuses nothing and focuses its view.
  page_.update(app_, [](FreeTerminalPage& p, auto& cx) { p.show("ft-a", cx); });
  EXPECT_EQ(showings().size(), 1u);
  page_.update(app_, [](FreeTerminalPage& p, auto& cx) { p.show("ft-b", cx); });
  settle(w, 50ms);
  EXPECT_EQ(showings().back(), "ft-b");
  EXPECT_EQ(page().views().size(), 2u) << "switching keeps the first terminal running";
  EXPECT_FALSE(w.bounds_of("free-terminal-branch"));

  // The hub no longer lists them: the views go and the page reports that none is left.
  set_terminals("[]");
  // The test clock is not advanced here, so the reload has to come from wake() and not from a
  // timer.
  page_.update(app_, [](FreeTerminalPage& p, auto&) { p.wake(); });
  ASSERT_TRUE(wait_for(w, [&] { return page().terminals().empty(); }));
  EXPECT_EQ(showings().back(), std::nullopt);
  EXPECT_TRUE(page().views().empty());
}

TEST_F(FreeTerminalPageTest, TheTerminalsTopicReloadsTheList) {
  set_terminals(R"([{"id":"ft-a","folder":"/srv/app","title":"a"}])");
  auto w = open_page("ft-a");
  ASSERT_TRUE(wait_for(w, [&] { return !page().terminals().empty(); }));
  // The sidebar closed it and moved the topic itself (no event from the hub): the page follows.
  set_terminals("[]");
  changes::bump(changes::ChangeTopic::Terminals);
  // The page notices the topic only as the clock moves, and wait_for never moves it. Each turn
  // advances 250 ms and then gives the hub's answer real time to arrive, for at most one second of
  // test time.
  for (int i = 0; i < 4 && !page().terminals().empty(); ++i) {
    app_.advance_clock(250ms);
    settle(w, 30ms);
  }
  EXPECT_TRUE(page().terminals().empty());
  EXPECT_EQ(showings().back(), std::nullopt);
}

TEST_F(FreeTerminalPageTest, ASpaceFolderOffersToOpenTheSpace) {
  set_terminals(R"([{"id":"ft-a","folder":"/srv/app","title":"a"}])");
  auto w = open_page("ft-a");
  ASSERT_TRUE(wait_for(w, [&] { return !page().terminals().empty(); }));
  EXPECT_TRUE(showings().empty()) << "the shown terminal is listed: nothing changed";
  auto before = w.bounds_of("free-terminal-space");
  // The trailing slash is deliberate: "/srv/app/" has to match the listed "/srv/app".
  page_.update(app_, [](FreeTerminalPage& p, auto& cx) { p.set_space_folders({"/srv/app/"}, cx); });
  settle(w, 30ms);
  auto after = w.bounds_of("free-terminal-space");
  ASSERT_TRUE(before && after);
  // bounds_of gives a place and a size but no text, so the change of label is seen by its width.
  EXPECT_LT(after->size.width.value, before->size.width.value) << "\"Open in space\" is shorter than \"Make this folder a space\"";
}

TEST_F(TerminalViewTest, PoolKeepsWantedViewsAliveAndHidesTheOthers) {
  views::TerminalPool pool;
  auto make = [&](std::string pane) {
    auto api = *api_;
    return views::TerminalView::create(app_, [api, pane](std::uint16_t c, std::uint16_t r) { return api.pane_shell_target(pane, c, r); });
  };
  std::vector<gui::WeakEntity<views::TerminalView>> weak;
  for (int i = 0; i < 9; ++i) {
    auto v = make("pool" + std::to_string(i));
    // The strong handle `v` ends with each turn, which leaves the pool to keep the view alive; a
    // weak handle that no longer upgrades therefore shows that the pool let go.
    weak.push_back(v.downgrade());
    pool.add("shell:" + std::to_string(i), {views::PooledView::Terminal{v}});
  }
  // Nine views were added and eight may stay. shell:8 is wanted, and shell:0 was added longest
  // ago, so it is the one to go.
  pool.sync({"shell:8"}, app_);
  // Lets pending work of the app finish before the weak handles are checked.
  app_.run_until_parked();
  EXPECT_EQ(pool.size(), 8u);
  EXPECT_FALSE(weak[0].upgrade()) << "the least recent view beyond 8 is released";
  EXPECT_TRUE(pool.get("shell:8")->terminal()->read(app_).visible());
  // Kept for later but not wanted now, so it is hidden rather than released.
  EXPECT_FALSE(pool.get("shell:1")->terminal()->read(app_).visible());
  // Replacing an entry releases the old view.
  pool.add("shell:1", {views::PooledView::Terminal{make("pool-x")}});
  app_.run_until_parked();
  EXPECT_FALSE(weak[1].upgrade());
}

TEST_F(TerminalViewTest, PoolDropsAnEndedTerminalOnceItLeftTheScreen) {
  views::TerminalPool pool;
  auto api = *api_;
  auto v = views::TerminalView::create(app_, [api](std::uint16_t c, std::uint16_t r) { return api.pane_shell_target("ended", c, r); });
  auto weak = v.downgrade();
  pool.add("shell:e", {views::PooledView::Terminal{v}});
  pool.sync({"shell:e"}, app_);
  // Hands the close straight to the view, so its end does not depend on a message from the hub.
  v.update(app_, [](views::TerminalView& t, auto& cx) {
    t.apply_output({corvex::api::shell_event::Closed{"the shell ended", true}}, cx);
  });
  // The test's own strong handle has to go, or the last check would still find the view alive.
  v = {};
  pool.sync({"shell:e"}, app_);
  EXPECT_TRUE(pool.get("shell:e")) << "on screen it stays";
  pool.sync({}, app_);
  EXPECT_TRUE(pool.get("shell:e")) << "it was on screen in the step before";
  // An ended view is dropped by a sync only when the sync before it did not want it. The steps run
  // wanted, wanted, not wanted, wanted, so this fourth call is the first to find it off screen.
  pool.sync({"shell:e"}, app_);
  app_.run_until_parked();
  EXPECT_FALSE(pool.get("shell:e")) << "gone, even though wanted again";
  EXPECT_FALSE(weak.upgrade());
}
